/*
 * Sits between the widgets and a base Qt style and changes two things on the way: the window
 * colour that enabled boxes are drawn with, and the password character of an edit box. What
 * matches neither case goes to the base style as it came.
 */
#include "platform/gui/control_style.h"

#include "platform/gdi/canvas.h"
#include "platform/gdi/graphics.h"

#include <QStyleFactory>
#include <QStyleOption>

#include <functional>

namespace {

// The colour the outline of an enabled box is derived from: the toolkit
// darkens the ground for it, and the window text colour gives an outline in
// that colour, as the boxes have on the classic button face.
QColor OutlineGround() { return TCanvas::ToQColor(clWindowText); }

bool OutlinedBox(QStyle::PrimitiveElement element)
{
    switch (element) {
    case QStyle::PE_IndicatorCheckBox:
    case QStyle::PE_IndicatorRadioButton:
    case QStyle::PE_FrameLineEdit:
        return true;
    default:
        return false;
    }
}

// Draws with a changed copy, as the option belongs to the caller. False means the option is of
// another type and nothing was drawn, so the caller can try the next type.
template<typename TOption>
bool DrawWithGround(const QStyleOption* option, const std::function<void(const QStyleOption&)>& draw)
{
    const auto* typed = qstyleoption_cast<const TOption*>(option);
    if (!typed)
        return false;
    TOption copy(*typed);
    // The Disabled group keeps its own colour.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        copy.palette.setColor(group, QPalette::Window, OutlineGround());
    draw(copy);
    return true;
}

}

TControlStyle::TControlStyle(const QString& base)
    : QProxyStyle(QStyleFactory::create(base))
{
}

void TControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    if (option && (option->state & State_Enabled) && OutlinedBox(element)) {
        auto draw = [&](const QStyleOption& changed) {
            QProxyStyle::drawPrimitive(element, &changed, painter, widget);
        };
        // Button options are tried first, then frame options; an option of neither type falls
        // through to the plain drawing below.
        if (DrawWithGround<QStyleOptionButton>(option, draw) || DrawWithGround<QStyleOptionFrame>(option, draw))
            return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int TControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
    QStyleHintReturn* returnData) const
{
    // A null widget fails the cast, and a character of 0 fails the test; both get the base style's
    // answer.
    if (hint == SH_LineEdit_PasswordCharacter)
        if (auto* window = dynamic_cast<const IPasswordCharWindow*>(widget); window && window->PasswordChar())
            return static_cast<int>(window->PasswordChar());
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
