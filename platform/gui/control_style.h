#pragma once

#include <QProxyStyle>

// The toolkit's style, with what the windows need of it drawn their way:
//
// - An enabled check box, radio button or edit box has its outline in the
//   window text colour whatever the colour of the ground it stands on. The
//   toolkit draws the outline a shade darker than the ground, which on the
//   white rows of the item frames is a pale grey that made enabled boxes
//   look disabled. A disabled one keeps the toolkit's own look, so that the
//   two stay apart.
// - An edit box with a password character shows that character (the
//   toolkit's own rule would show its default bullet): its window says
//   which, as an IPasswordCharWindow.
class TControlStyle final : public QProxyStyle {
public:
    // Over the style of that name.
    explicit TControlStyle(const QString& base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
        QStyleHintReturn* returnData = nullptr) const override;
};

// A window that hides its text behind a character of its own (the window of
// an edit box, platform/gui/edit_controls.h): the style draws that one.
class IPasswordCharWindow {
public:
    virtual ~IPasswordCharWindow() = default;
    // 0 leaves the toolkit's own.
    virtual char32_t PasswordChar() const = 0;
};
