/*
 * Hands the mouse events of a control's window to the control's own virtual methods, through an
 * event filter that consumes presses, releases, moves and double clicks. Enter and leave are
 * reported too but still go on to the window. The filter also remembers whether the left button is
 * down, which is all GetMouseCapture reports. It calls back through a raw pointer, so it must be
 * gone before the control is.
 */
#include "platform/gui/graphic_control.h"

#include "platform/gui/control_bridge.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>

namespace {

// Takes the window's mouse events before the window does, so that the
// control alone decides what a press and a release mean.
class TMouseRouter final : public QObject {
public:
    explicit TMouseRouter(TGraphicControl* control)
        : FControl(control)
    {
    }

    bool LeftHeld { false };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(event);
            QPoint p = m->position().toPoint();
            TShiftState shift = ShiftStateOf(m->modifiers());
            TGraphicControl* c = FControl;
            if (event->type() == QEvent::MouseButtonPress) {
                // Updated before the handler runs, so GetMouseCapture is already true inside
                // MouseDown and already false inside MouseUp.
                if (m->button() == Qt::LeftButton)
                    LeftHeld = true;
                CallGuarded([=] { c->MouseDown(MouseButtonOf(m->button()), shift, p.x(), p.y()); });
            } else if (event->type() == QEvent::MouseButtonRelease) {
                if (m->button() == Qt::LeftButton)
                    LeftHeld = false;
                CallGuarded([=] { c->MouseUp(MouseButtonOf(m->button()), shift, p.x(), p.y()); });
            } else if (event->type() == QEvent::MouseMove)
                CallGuarded([=] { c->MouseMove(shift, p.x(), p.y()); });
            else if (m->button() == Qt::LeftButton) {
                // Qt sends a double click in place of the second press, so the button has to be
                // marked as held here as well.
                LeftHeld = true;
                CallGuarded([=] { c->MouseDoubleClicked(shift, p.x(), p.y()); });
            }
            // Consumes double clicks of other buttons too, though no handler is called for them.
            return true;
        }
        case QEvent::Enter:
            CallGuarded([c = FControl] { c->MouseEntered(); });
            break;
        case QEvent::Leave:
            CallGuarded([c = FControl] { c->MouseLeft(); });
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TGraphicControl* FControl;
};

}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TCustomControl(AOwner)
{
    auto* router = new TMouseRouter(this);
    router->setParent(GetWidget());
    router->setObjectName(QStringLiteral("mouseRouter"));
    GetWidget()->installEventFilter(router);
    // Without tracking, Qt reports moves only while a button is down, and MouseMove would miss
    // plain hovering.
    GetWidget()->setMouseTracking(true);
    FRouter = router;
}

TGraphicControl::~TGraphicControl()
{
    // The window outlives this part of the control: the events it gets
    // while it goes (the pointer leaving it) reach no handler.
    GetWidget()->removeEventFilter(FRouter);
    delete FRouter;
}

void TGraphicControl::MouseDown(TMouseButton, TShiftState, int, int) {}

void TGraphicControl::MouseMove(TShiftState, int, int) {}

void TGraphicControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    WidgetMouseReleased(button, shift, x, y);
}

void TGraphicControl::MouseDoubleClicked(TShiftState shift, int x, int y)
{
    // A double click counts as a press as well: a control sees MouseDown, MouseUp, MouseDown,
    // DblClick and MouseUp, so each release has its press.
    MouseDown(mbLeft, shift, x, y);
    DblClick();
}

void TGraphicControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

bool TGraphicControl::GetMouseCapture() const
{
    return static_cast<TMouseRouter*>(FRouter)->LeftHeld;
}
