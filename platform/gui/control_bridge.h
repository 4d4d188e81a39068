#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/widget_access.h"
#include "platform/loop/event_loop.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>

// True when key is the shortcut of an enabled action of the window that
// holds focus (set on focus or on one of its parents): the action then has
// the key before the control, as a menu's shortcut has on the platform the
// windows were made for, even where the control would use the key itself
// (Ctrl+A selects all in an edit box, and here is Save As).
bool IsActionShortCut(const QWidget* focus, const QKeyEvent& key);

// A box that steps its value with the wheel (a list's choice, a date) takes
// the wheel only while it has the focus, as on the platform the windows
// were made for: turned over a box it passes, the wheel goes on to the page
// under it, which scrolls, and the box's value stays. Nor does the wheel
// give the box the focus.
void WheelOnlyWhenFocused(QWidget& window);

// Bounds as a Qt window can hold them. A control keeps whatever bounds it
// is given (a report's dialog page may say any Left), but Qt works out the
// right edge as left + width - 1 in int and limits sizes: positions beyond
// a billion pixels and sizes beyond Qt's limit are brought in on the way.
inline QRect WidgetRect(int left, int top, int width, int height)
{
    constexpr int kFar = 1 << 30;
    return QRect(std::clamp(left, -kFar, kFar), std::clamp(top, -kFar, kFar), std::clamp(width, 0, QWIDGETSIZE_MAX),
                 std::clamp(height, 0, QWIDGETSIZE_MAX));
}

inline TMouseButton MouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

// What every window of a control knows: the control it shows. The control
// clears it before the window is deleted, so no late event reaches a
// control that is gone.
class IControlWindow {
public:
    virtual ~IControlWindow() = default;
    TControl* Control { nullptr };
};

// A Qt window class made to report its events to its control, each inside
// the exception barrier: no exception ever reaches Qt.
template<typename Base>
class TControlWindow : public Base, public IControlWindow {
public:
    using Base::Base;

    // Set for windows whose control paints itself.
    bool PaintsItself { false };
    // Set for windows whose click is a mouse release inside them (panels,
    // labels); buttons report clicks through their own signal.
    bool ClicksOnRelease { false };

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (PaintsItself && Control) {
            CallGuarded([this] { Control->WidgetPainted(); });
            return;
        }
        Base::paintEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        Base::resizeEvent(event);
        if (Control)
            CallGuarded([this] { Control->WidgetResized(); });
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        Base::mouseReleaseEvent(event);
        if (!Control)
            return;
        QPoint p = event->position().toPoint();
        if (ClicksOnRelease && event->button() == Qt::LeftButton && this->rect().contains(p))
            CallGuarded([this] { Control->Click(); });
        TMouseButton button = MouseButtonOf(event->button());
        TShiftState shift = ShiftStateOf(event->modifiers());
        CallGuarded([this, button, shift, p] { Control->WidgetMouseReleased(button, shift, p.x(), p.y()); });
    }
};
