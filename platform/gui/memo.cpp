/*
 * Keeps a multi-line text in two forms, CR LF in the caption and LF in the box, and converts on
 * each crossing. CaptionChanged carries a text set in code to the box with FShowing set, which
 * silences the box's change signal; an edit by the user comes the other way through
 * WidgetTextEdited. Both end in OnChange.
 */
#include "platform/gui/memo.h"

#include "platform/core/string_list.h"
#include "platform/gdi/canvas.h"
#include "platform/gui/control_bridge.h"
#include "platform/gui/controls_start.h"

#include <QPlainTextEdit>

namespace {

// The box breaks lines with LF alone; the program's texts with CR LF.
QString ToBox(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    // CR LF and a lone CR each become one LF: "a\r\nb\rc" turns into "a\nb\nc".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            plain += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            plain += text[i];
        }
    }
    return QString::fromStdString(plain);
}

std::string FromBox(const QString& text)
{
    std::string plain = text.toStdString();
    std::string crlf;
    crlf.reserve(plain.size());
    for (char c : plain) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

}

TMemo::TMemo(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        // Runs before the widget is made, since Qt allows no widget without its application
        // object.
        StartControls();
        return new TControlWindow<QPlainTextEdit>();
    }())
{
    QObject::connect(Editor(), &QPlainTextEdit::textChanged, [this] {
        if (!FShowing)
            CallGuarded([&] { WidgetTextEdited(FromBox(Editor()->toPlainText())); });
    });
    SetColor(clWindow);
    SetBounds(0, 0, 185, 89);
}

QPlainTextEdit* TMemo::Editor() const { return static_cast<QPlainTextEdit*>(GetWidget()); }

void TMemo::GetLines(TStrings& lines) const { lines.SetText(GetText()); }

void TMemo::SetLines(const TStrings& lines)
{
    std::string text = lines.GetText();
    // One final break goes, no more: "a\r\nb\r\n" becomes "a\r\nb", while an empty last line keeps
    // the break before it.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    SetText(text);
}

bool TMemo::GetReadOnly() const { return Editor()->isReadOnly(); }

void TMemo::SetReadOnly(bool value) { Editor()->setReadOnly(value); }

void TMemo::SetWordWrap(bool value)
{
    FWordWrap = value;
    Editor()->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::CaptionChanged()
{
    FShowing = true;
    Editor()->setPlainText(ToBox(GetCaption()));
    FShowing = false;
    // The signal was silenced above, so the event is run here.
    if (OnChange)
        OnChange(this);
}

void TMemo::WidgetTextEdited(const std::string& text)
{
    // QPlainTextEdit also signals changes of formatting, which leave the text the same and must
    // not count as an edit.
    if (text == GetText())
        return;
    // Nothing is written to the box here: setPlainText would reset the cursor and clear the undo
    // history while the user types.
    StoreCaption(text);
    if (OnChange)
        OnChange(this);
}

void TMemo::ColorChanged()
{
    QPalette palette = Editor()->palette();
    // Base is the palette role the text area's background is painted with; the other colors stay.
    palette.setColor(QPalette::Base, TCanvas::ToQColor(GetColor()));
    Editor()->setPalette(palette);
}
