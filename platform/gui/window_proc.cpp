/*
 * Lets a window procedure take over a control's Qt events as Windows-style messages. A filter on
 * the control's widget translates each event that has a message, calls the procedure and holds the
 * event back from the widget. If the procedure asks for the default handling, the filter sends the
 * same event to the widget again and lets it through. A static map finds the filter of a control;
 * the entry goes when the filter is destroyed with its widget. Perform sends messages from code,
 * among them the question about size limits.
 */
#include "platform/gui/window_proc.h"

#include "platform/loop/event_loop.h"
#include "platform/gui/widget_access.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

namespace {

// Puts x in the low 16 bits and y in the next 16: (-1, 5) becomes 0x0005FFFF. Without the masks
// the sign bits of a negative x would spill into y.
intptr_t PackPoint(int x, int y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

unsigned MouseMessage(const QMouseEvent& event, bool press)
{
    switch (event.button()) {
    case Qt::RightButton:
        return press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case Qt::MiddleButton:
        return press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
        return press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

// The message a window event stands for; false for events that have none.
bool MessageOf(QEvent& event, TMessage& message)
{
    switch (event.type()) {
    case QEvent::Close:
        message.Msg = WM_CLOSE;
        return true;
    case QEvent::Show:
    case QEvent::Hide:
        message.Msg = WM_SHOWWINDOW;
        message.WParam = event.type() == QEvent::Show ? 1 : 0;
        return true;
    case QEvent::Move: {
        auto& move = static_cast<QMoveEvent&>(event);
        message.Msg = WM_MOVE;
        message.LParam = PackPoint(move.pos().x(), move.pos().y());
        return true;
    }
    case QEvent::Resize: {
        auto& resize = static_cast<QResizeEvent&>(event);
        message.Msg = WM_SIZE;
        message.LParam = PackPoint(resize.size().width(), resize.size().height());
        return true;
    }
    case QEvent::FocusIn:
        message.Msg = WM_SETFOCUS;
        return true;
    case QEvent::FocusOut:
        message.Msg = WM_KILLFOCUS;
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        message.Msg = event.type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
        message.WParam = VirtualKeyOf(static_cast<QKeyEvent&>(event).key());
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto& mouse = static_cast<QMouseEvent&>(event);
        QPoint at = mouse.position().toPoint();
        message.Msg = event.type() == QEvent::MouseMove ? WM_MOUSEMOVE
            : event.type() == QEvent::MouseButtonDblClick ? WM_LBUTTONDBLCLK
                                                           : MouseMessage(mouse, event.type() == QEvent::MouseButtonPress);
        message.LParam = PackPoint(at.x(), at.y());
        return true;
    }
    case QEvent::Paint:
        message.Msg = WM_PAINT;
        return true;
    default:
        return false;
    }
}

// Sits on a control's window while a procedure replaces the control's own
// handling, and turns the window's events into messages for it. The
// default handling of a message hands the very event back to the window
// (through the other filters too); the filter then lets that one pass.
class TProcFilter final : public QObject {
public:
    // The widget is the filter's QObject parent and deletes it, so the map needs no ownership.
    TProcFilter(TControl& control)
        : QObject(WidgetOf(control))
        , FControl(control)
    {
        WidgetOf(control)->installEventFilter(this);
    }
    ~TProcFilter() override;

    TWindowProc* Proc { nullptr };
    QEvent* Current { nullptr };
    QEvent* Passing { nullptr };

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Lets through what belongs to another object, the event now handed back by PassOn, and
        // everything while no procedure is set.
        if (watched != WidgetOf(FControl) || event == Passing || !Proc)
            return false;
        TMessage message;
        if (!MessageOf(*event, message))
            return false;
        // The procedure may cause further events that arrive here before it returns, so the outer
        // event is kept and put back.
        QEvent* outer = Current;
        Current = event;
        bool wasShow = event->type() == QEvent::Show;
        CallGuarded([&] { Proc->WndProc(message); });
        Current = outer;
        if (wasShow)
            CallGuarded([&] { ApplyMinMaxInfo(FControl); });
        // Stops the event here: the control's own handling runs if the procedure passes the
        // message on with CallDefaultWindowProc.
        return true;
    }

    void PassOn(QEvent* event)
    {
        // Only this one event passes; others that arise while it is handled still become messages.
        // Calls can nest, hence the saved value.
        QEvent* outer = Passing;
        Passing = event;
        QCoreApplication::sendEvent(WidgetOf(FControl), event);
        Passing = outer;
    }

private:
    TControl& FControl;
};

std::unordered_map<const TControl*, TProcFilter*>& Filters()
{
    static std::unordered_map<const TControl*, TProcFilter*> filters;
    return filters;
}

TProcFilter::~TProcFilter()
{
    // Erased before the procedure is told, so a lookup made from WindowGone finds no filter.
    Filters().erase(&FControl);
    if (Proc)
        Proc->WindowGone();
}

TProcFilter* FilterOf(const TControl& control)
{
    auto it = Filters().find(&control);
    return it == Filters().end() ? nullptr : it->second;
}

} // namespace

TWindowProc* GetWindowProc(const TControl& control)
{
    TProcFilter* filter = FilterOf(control);
    return filter ? filter->Proc : nullptr;
}

void SetWindowProc(TControl& control, TWindowProc* proc)
{
    TProcFilter* filter = FilterOf(control);
    if (!filter) {
        if (!proc)
            return;
        filter = new TProcFilter(control);
        Filters()[&control] = filter;
    }
    // With a null proc the filter stays installed but lets every event through, ready for a later
    // procedure.
    filter->Proc = proc;
    // Limits set by a former procedure are replaced too: without one, those from InitMinMaxInfo
    // apply unchanged.
    ApplyMinMaxInfo(control);
}

void CallDefaultWindowProc(TControl& control, TMessage& message)
{
    TProcFilter* filter = FilterOf(control);
    if (!filter || !filter->Current)
        return;
    TMessage current;
    // Passes on the event being handled, and only for its own message. The event itself goes back,
    // so changes the procedure made to the message's parameters do not reach it.
    if (MessageOf(*filter->Current, current) && current.Msg == message.Msg)
        filter->PassOn(filter->Current);
}

intptr_t Perform(TControl& control, unsigned msg, intptr_t wParam, intptr_t lParam)
{
    TMessage message { msg, wParam, lParam, 0 };
    TProcFilter* filter = FilterOf(control);
    if (filter && filter->Proc) {
        // A message sent in code stands for no window event.
        QEvent* outer = filter->Current;
        // While this is null, CallDefaultWindowProc does nothing, so the sent message cannot pass
        // on an event still being handled further out.
        filter->Current = nullptr;
        filter->Proc->WndProc(message);
        filter->Current = outer;
    }
    return message.Result;
}

void ApplyMinMaxInfo(TControl& control)
{
    // Only a window of its own that the user may size has limits to ask.
    auto* sized = dynamic_cast<const ISizeLimitedWindow*>(&control);
    TMinMaxInfo info;
    if (!sized || !sized->InitMinMaxInfo(info))
        return;
    // The address of info travels in the message, and the procedure edits it in place. The call
    // returns before info goes out of scope.
    Perform(control, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    QWidget* window = WidgetOf(control);
    // A negative minimum counts as 0 and a maximum of 0 or less as no limit: a maximum of (800, 0)
    // caps the width at 800 and leaves the height free.
    window->setMinimumSize(std::max(info.ptMinTrackSize.X, 0), std::max(info.ptMinTrackSize.Y, 0));
    window->setMaximumSize(info.ptMaxTrackSize.X > 0 ? info.ptMaxTrackSize.X : QWIDGETSIZE_MAX,
                           info.ptMaxTrackSize.Y > 0 ? info.ptMaxTrackSize.Y : QWIDGETSIZE_MAX);
}
