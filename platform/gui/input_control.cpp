/*
 * Routes a widget's mouse, wheel, key and focus events to virtual handlers of the control. An
 * event filter installed by the constructor sees each event first, translates it and calls the
 * handler through CallGuarded. Its result decides whether the widget still gets the event: true
 * ends it there. The base handlers do little beyond firing events, so derived controls override
 * those they need.
 */
#include "platform/gui/input_control.h"

#include "platform/gui/control_bridge.h"
#include "platform/loop/event_loop.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWheelEvent>
#include <QWidget>

namespace {

// Takes the window's input events before the window does, so that the
// control alone decides what they mean.
class TInputRouter final : public QObject {
public:
    explicit TInputRouter(TCustomInputControl* control)
        : FControl(control)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        TCustomInputControl* c = FControl;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick:
            Mouse(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::Wheel: {
            auto* w = static_cast<QWheelEvent*>(event);
            // One call per notch (120 units); a fine-grained wheel adds up.
            FWheel += w->angleDelta().y();
            QPoint p = w->position().toPoint();
            TShiftState shift = ShiftStateOf(w->modifiers());
            // The remainder stays in FWheel for later events: three steps of 50 make 150, which
            // gives one call and leaves 30. Turning back first uses up that remainder.
            while (FWheel >= 120 || FWheel <= -120) {
                bool up = FWheel > 0;
                FWheel += up ? -120 : 120;
                CallGuarded([=] { up ? c->DoMouseWheelUp(shift, p.x(), p.y()) : c->DoMouseWheelDown(shift, p.x(), p.y()); });
            }
            return true;
        }
        case QEvent::KeyPress:
            return Key(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            CallGuarded([=] { c->FocusChanged(); });
            // Not consumed: the widget still needs the focus event for its own handling.
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Mouse(QMouseEvent* m)
    {
        TCustomInputControl* c = FControl;
        QPoint p = m->position().toPoint();
        TShiftState shift = ShiftStateOf(m->modifiers());
        TMouseButton button = MouseButtonOf(m->button());
        switch (m->type()) {
        case QEvent::MouseButtonPress:
            CallGuarded([=] { c->MouseDown(button, shift, p.x(), p.y()); });
            break;
        case QEvent::MouseButtonRelease:
            CallGuarded([=] { c->MouseUp(button, shift, p.x(), p.y()); });
            break;
        case QEvent::MouseMove:
            CallGuarded([=] { c->MouseMove(shift, p.x(), p.y()); });
            break;
        default:
            // Only a double click gets here, since eventFilter passes on just four types. For
            // other buttons the second press counts as a plain press.
            if (m->button() == Qt::LeftButton)
                CallGuarded([=] { c->MouseDoubleClicked(shift, p.x(), p.y()); });
            else
                CallGuarded([=] { c->MouseDown(button, shift, p.x(), p.y()); });
            break;
        }
    }

    bool Key(QKeyEvent* k)
    {
        TCustomInputControl* c = FControl;
        WORD code = VirtualKeyOf(k->key(), k->modifiers());
        TShiftState shift = ShiftStateOf(k->modifiers());
        // Qt reports Shift+Tab as a key of its own; handlers get VK_TAB and tell the direction
        // from shift.
        if (k->key() == Qt::Key_Backtab)
            code = VK_TAB;
        if (code != 0) {
            // Captured by reference, so that a handler's change to code is seen by the tests
            // below.
            CallGuarded([&] { c->KeyDown(code, shift); });
            // Returning false lets the widget have the key, and Qt then moves the focus. A handler
            // that zeroes Tab keeps the focus here.
            if (code == VK_TAB)
                return false;
            if (code == 0)
                return true;
        }
        QString text = k->text();
        // Going by UCS-4 gives one call for a character that takes two UTF-16 units. Of the
        // control characters only 8, 13 and 27 pass; Ctrl+A, which yields 1, is dropped.
        for (char32_t ch : text.toUcs4()) {
            if (ch == 0 || (ch < 0x20 && ch != 8 && ch != 13 && ch != 27))
                continue;
            CallGuarded([&] { c->KeyPress(ch); });
        }
        // Keys without text or a handler end here too and do not travel on to the parent widget.
        return true;
    }

    TCustomInputControl* FControl;
    int FWheel { 0 };
};

}

TCustomInputControl::TCustomInputControl(TComponent* AOwner)
    : TCustomControl(AOwner)
{
    auto* router = new TInputRouter(this);
    router->setParent(GetWidget());
    router->setObjectName(QStringLiteral("inputRouter"));
    GetWidget()->installEventFilter(router);
    // Without tracking, Qt reports moves only while a button is held.
    GetWidget()->setMouseTracking(true);
    GetWidget()->setFocusPolicy(Qt::StrongFocus);
    // With input methods off, text arrives as key presses, the only source of characters that the
    // router reads.
    GetWidget()->setAttribute(Qt::WA_InputMethodEnabled, false);
    FRouter = router;
}

TCustomInputControl::~TCustomInputControl()
{
    // The router holds a bare pointer to this control, so it must go before the base destructor
    // runs. Deleting it also takes it off the widget's list of children, so it is not deleted
    // twice.
    GetWidget()->removeEventFilter(FRouter);
    delete FRouter;
}

void TCustomInputControl::MouseDown(TMouseButton, TShiftState, int, int) {}

void TCustomInputControl::MouseMove(TShiftState, int, int) {}

void TCustomInputControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    WidgetMouseReleased(button, shift, x, y);
}

void TCustomInputControl::MouseDoubleClicked(TShiftState shift, int x, int y)
{
    // Qt sends a double click in place of the second press, so the press is supplied here before
    // DblClick.
    MouseDown(mbLeft, shift, x, y);
    DblClick();
}

void TCustomInputControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

bool TCustomInputControl::DoMouseWheelDown(TShiftState, int, int)
{
    return false;
}

bool TCustomInputControl::DoMouseWheelUp(TShiftState, int, int)
{
    return false;
}

void TCustomInputControl::KeyDown(WORD& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TCustomInputControl::KeyPress(char32_t& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TCustomInputControl::FocusChanged()
{
    Invalidate();
}
