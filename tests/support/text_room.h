/*
 * Measures each shown widget's text against its place in the window and collects the misfits as
 * plain records. ClippedTexts builds a walk for one window; its Run passes the window and its
 * descendants to Visit, which picks the measuring method by widget kind. These methods work out
 * the pixels needed and the pixels available, and Check appends a record to the shared FFound when
 * the first exceeds the second. Widths are cut by the enclosing controls through VisibleWidth,
 * while heights count the control alone. Positions and sizes are read as they stand at the call,
 * so the window must already have its final layout.
 */
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/graphics.h"
#include "platform/gui/control_bridge.h"
#include "widgets/kit_speed_button.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

// Finds the texts a window cuts off: every label, check box, radio button,
// push button, group caption, list item and navigation button caption whose
// text is wider (or, broken into lines, taller) than the room its control
// gives it on screen. The room is what the control's style leaves for the
// text, cut further by every enclosing control: a label running past the
// edge of its frame is clipped there. Only what the window shows is walked.
struct TClippedText {
    std::string Window;
    std::string Control;
    std::string Text;
    int Needed { 0 };
    int Room { 0 };
    // Tells which way Needed and Room were measured: true for height, false for width. One control
    // can yield a record of each.
    bool Height { false };

    std::string Describe() const
    {
        return Window + ": " + Control + " \"" + Text + "\" needs " + std::to_string(Needed) + " px "
            + (Height ? "of height" : "of width") + ", has " + std::to_string(Room);
    }
};

class TTextRoomWalk final {
public:
    // The window is borrowed, not owned, and must outlive the walk.
    TTextRoomWalk(QWidget* window, std::string windowName)
        : FWindow(window)
        , FWindowName(std::move(windowName))
    {
    }

    // Finds are added to FFound, which is not emptied first, so a second Run on the same walk
    // would repeat them.
    std::vector<TClippedText> Run()
    {
        // Polishing lets the style settle fonts and palette before anything is measured.
        FWindow->ensurePolished();
        Visit(FWindow);
        for (QWidget* w : FWindow->findChildren<QWidget*>())
            if (w->isVisibleTo(FWindow))
                Visit(w);
        return FFound;
    }

private:
    // The caption as it is drawn: a single "&" marks the access key.
    static QString Shown(QString text)
    {
        // Doubled ampersands are parked as \x01 so that removing the single ones leaves them
        // alone: "Save && E&xit" becomes "Save & Exit".
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return text;
    }
    // Width of the longest line. Carriage returns are dropped first so that a CR LF break adds no
    // width of its own.
    static int Widest(const QFontMetrics& metrics, const QString& text)
    {
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(QString(line).remove(QLatin1Char('\r'))));
        return widest;
    }
    std::string NameOf(QWidget* w) const
    {
        std::string name = w->objectName().toStdString();
        if (name.empty())
            name = w->metaObject()->className();
        // Adds the nearest named ancestor below the window, so that controls with like names can
        // be told apart, as in "Panel2.Label1". Names starting with "qt_" are Qt's own inner
        // widgets and would tell the reader nothing.
        for (QWidget* p = w->parentWidget(); p && p != FWindow; p = p->parentWidget())
            if (!p->objectName().isEmpty() && !p->objectName().startsWith(QStringLiteral("qt_")))
                return p->objectName().toStdString() + "." + name;
        return name;
    }
    // The width left of rect (in w's coordinates) once every enclosing
    // control has cut it.
    int VisibleWidth(QWidget* w, QRect rect) const
    {
        // Everything is compared in the window's coordinates. A text room from x 90 to 140 inside
        // a frame that ends at 100 keeps 10 pixels; one wholly outside would come out negative and
        // counts as 0.
        QPoint origin = w->mapTo(FWindow, rect.topLeft());
        int left = origin.x();
        int right = left + rect.width();
        for (QWidget* p = w; p; p = p->parentWidget()) {
            int pLeft = p == FWindow ? 0 : p->mapTo(FWindow, QPoint(0, 0)).x();
            left = std::max(left, pLeft);
            right = std::min(right, pLeft + p->width());
            if (p == FWindow)
                break;
        }
        return std::max(0, right - left);
    }
    void Check(const std::string& control, const QString& text, int needed, int room, bool height = false)
    {
        // A text that fills its room exactly still fits.
        if (needed > room)
            FFound.push_back({ FWindowName, control, text.toStdString(), needed, room, height });
    }
    void Visit(QWidget* w)
    {
        // Speed buttons come first because their caption is held by the control behind the widget,
        // not by a Qt text property. Widgets of no listed kind are passed over.
        if (auto* window = dynamic_cast<IControlWindow*>(w))
            if (auto* button = dynamic_cast<TKitSpeedButton*>(window->Control)) {
                VisitSpeedButton(w, *button);
                return;
            }
        if (auto* label = qobject_cast<QLabel*>(w))
            VisitLabel(label);
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            VisitButton(check, QStyle::SE_CheckBoxContents);
        else if (auto* radio = qobject_cast<QRadioButton*>(w))
            VisitButton(radio, QStyle::SE_RadioButtonContents);
        else if (auto* push = qobject_cast<QPushButton*>(w))
            VisitButton(push, QStyle::SE_PushButtonContents);
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            VisitGroupBox(box);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            VisitComboBox(combo);
        else if (auto* list = qobject_cast<QAbstractItemView*>(w))
            VisitList(list);
    }
    void VisitLabel(QLabel* label)
    {
        QString text = Shown(label->text());
        if (text.trimmed().isEmpty() || label->textFormat() == Qt::RichText)
            return;
        QFontMetrics metrics(label->font());
        QRect room = label->contentsRect();
        int margin = label->margin();
        room.adjust(margin, margin, -margin, -margin);
        if (label->wordWrap()) {
            // The rectangle is as wide as the label's room but practically endless in height, so
            // the result tells how tall the wrapped text would grow.
            QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text);
            Check(NameOf(label), text, needed.height(), room.height(), true);
            return;
        }
        Check(NameOf(label), text, Widest(metrics, text), VisibleWidth(label, room));
    }
    void VisitButton(QAbstractButton* button, QStyle::SubElement contents)
    {
        QString text = Shown(button->text());
        if (text.trimmed().isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(button);
        // The style gets the raw text with its ampersands, as the button itself would pass it;
        // only the measuring uses the shown form.
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QRect room = button->style()->subElementRect(contents, &option, button);
        // A push button keeps its text off the frame by the style's margin.
        if (contents == QStyle::SE_PushButtonContents)
            room.adjust(1, 0, -1, 0);
        Check(NameOf(button), text, Widest(QFontMetrics(button->font()), text), VisibleWidth(button, room));
    }
    void VisitGroupBox(QGroupBox* box)
    {
        QString text = Shown(box->title());
        if (text.trimmed().isEmpty())
            return;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.textAlignment = box->alignment();
        QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        // Takes only the left edge, top and height from the style's label rectangle, and leaves
        // the same gap at the right as at the left: a box 200 wide with its label at 9 has 200 -
        // 18 + 1 = 183 pixels.
        QRect room(label.left(), label.top(), box->width() - 2 * label.left() + 1, label.height());
        Check(NameOf(box), text, QFontMetrics(box->font()).horizontalAdvance(text), VisibleWidth(box, room));
    }
    void VisitComboBox(QComboBox* combo)
    {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        field.adjust(1, 0, -1, 0);
        int room = VisibleWidth(combo, field);
        QFontMetrics metrics(combo->font());
        // Every item is checked, not just the current one, since any of them may be chosen into
        // the field.
        for (int i = 0; i < combo->count(); ++i)
            Check(NameOf(combo) + "[" + std::to_string(i) + "]", combo->itemText(i),
                metrics.horizontalAdvance(combo->itemText(i)), room);
    }
    void VisitList(QAbstractItemView* list)
    {
        QAbstractItemModel* model = list->model();
        if (!model)
            return;
        QWidget* viewport = list->viewport();
        int room = VisibleWidth(viewport, viewport->rect());
        QScrollBar* across = list->horizontalScrollBar();
        // What can be scrolled into view counts as room: a viewport of 120 with a scroll maximum
        // of 80 gives 200.
        if (list->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && across)
            room += across->maximum();
        // The item's text keeps off the edges by the style's focus frame.
        int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        QFontMetrics metrics(list->font());
        for (int row = 0; row < model->rowCount(); ++row) {
            QString text = model->data(model->index(row, 0)).toString();
            Check(NameOf(list) + "[" + std::to_string(row) + "]", text,
                metrics.horizontalAdvance(text) + 2 * margin, room);
        }
    }
    void VisitSpeedButton(QWidget* w, TKitSpeedButton& button)
    {
        QString text = Shown(QString::fromStdString(button.GetCaption()));
        if (text.trimmed().isEmpty())
            return;
        // Measured as the button draws: its own font on its own canvas,
        // inside the two pixels a flat button keeps free at each edge.
        TBitmap scratch;
        // The bitmap's size does not matter; it only supplies a canvas to measure on.
        scratch.SetSize(4, 4);
        TCanvas& canvas = scratch.GetCanvas();
        canvas.GetFont().Assign(button.GetFont());
        int inside = 4;
        int roomWidth = button.GetWidth() - inside;
        int widest = 0;
        int height = 0;
        if (button.GetWordWrap()) {
            TRect measured = Rect(0, 0, roomWidth, 0);
            // DT_CALCRECT draws nothing but resizes the rectangle to the wrapped text, so its
            // width and height are the need.
            canvas.DrawText(text.toStdString(), measured, DT_CALCRECT | DT_CENTER | DT_WORDBREAK);
            widest = measured.Width();
            height = measured.Height();
        } else {
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                widest = std::max(widest, canvas.TextWidth(line.toStdString()));
                // Each line, even a blank one, counts the same height, taken from a sample with an
                // ascender and a descender.
                height += canvas.TextHeight("Ag");
            }
        }
        int glyph = button.GetGlyph().GetHeight();
        int margin = std::max(0, button.GetMargin());
        int spacing = std::max(0, button.GetSpacing());
        // The glyph is taken as stacked with the caption, so it uses up height: 60 high with a
        // glyph of 24, margin 4 and spacing 4 leaves 60 - 4 - 24 - 4 - 4 = 24. Negative margin or
        // spacing counts as 0 and so adds no room.
        int roomHeight = button.GetHeight() - inside - glyph - margin - spacing;
        std::string name = NameOf(w);
        Check(name, text, widest, VisibleWidth(w, QRect(inside / 2, 0, roomWidth, button.GetHeight())));
        Check(name, text, height, roomHeight, true);
    }

    QWidget* FWindow;
    std::string FWindowName;
    std::vector<TClippedText> FFound;
};

// An empty result means no measured text was cut off. The window must not be null, as Run uses it
// at once.
inline std::vector<TClippedText> ClippedTexts(QWidget* window, const std::string& windowName)
{
    return TTextRoomWalk(window, windowName).Run();
}
