/*
 * Lets outside handlers hear a control's input before its window does, through an event filter
 * installed on that window. Qt hands each event to the filter, which calls the matching handler
 * and then either lets the event through or uses it up; key, paint and resize events can be used
 * up, mouse, enter, leave and activation events go on to the window. Two members keep the filter
 * from answering its own doings: the event it is sending on and the resize it is carrying out. The
 * free functions paint a control into a bitmap and make or release its native window.
 */
#include "platform/gui/control_hooks.h"

#include "platform/gui/control_bridge.h"
#include "platform/gui/widget_access.h"
#include "platform/loop/event_loop.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>

class TControlInputHook::TFilter final : public QObject {
public:
    // The control's window becomes the filter's parent: it deletes the filter when it goes, and
    // parent() gives the watched window back in the methods below. The hook is held by reference,
    // so its destructor has to delete the filter.
    TFilter(TControlInputHook& hook, TControl& control)
        : QObject(WidgetOf(control))
        , FHook(hook)
        , FControl(control)
    {
        WidgetOf(control)->installEventFilter(this);
        // Moves with no button held reach the window only when it asks for
        // them.
        WidgetOf(control)->setMouseTracking(true);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event this filter is sending itself goes straight to the window. Without this test
        // KeyPressed and Painted would meet their own events here and call their handlers again
        // without end.
        if (watched != parent() || event == FPassing)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return KeyPressed(static_cast<QKeyEvent&>(*event));
        case QEvent::KeyRelease:
            return KeyReleased(static_cast<QKeyEvent&>(*event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            Mouse(static_cast<QMouseEvent&>(*event));
            return false;
        case QEvent::Enter:
            if (FHook.OnMouseEnter)
                CallGuarded([&] { FHook.OnMouseEnter(&FControl); });
            return false;
        case QEvent::Leave:
            if (FHook.OnMouseLeave)
                CallGuarded([&] { FHook.OnMouseLeave(&FControl); });
            return false;
        case QEvent::WindowActivate:
            if (FHook.OnActivate)
                CallGuarded([&] { FHook.OnActivate(&FControl); });
            return false;
        case QEvent::WindowDeactivate:
            if (FHook.OnDeactivate)
                CallGuarded([&] { FHook.OnDeactivate(&FControl); });
            return false;
        case QEvent::Paint:
            return Painted(*event);
        case QEvent::Resize:
            return Resized(static_cast<QResizeEvent&>(*event));
        default:
            return false;
        }
    }

private:
    // OnKeyDown has the key first, then OnKeyPress has the character it types. Returning true
    // keeps the original key from the window.
    bool KeyPressed(QKeyEvent& event)
    {
        if (FHook.OnKeyDown) {
            WORD key = VirtualKeyOf(event.key(), event.modifiers());
            // A key without a virtual code skips OnKeyDown but may still type a character for
            // OnKeyPress.
            if (key != 0) {
                CallGuarded([&] { FHook.OnKeyDown(&FControl, key, ShiftStateOf(event.modifiers())); });
                // A key used up here does not reach OnKeyPress either.
                if (key == 0)
                    return true;
            }
        }
        char32_t typed = TypedCharOf(event);
        if (!FHook.OnKeyPress || typed == 0)
            return false;
        char32_t replaced = typed;
        CallGuarded([&] { FHook.OnKeyPress(&FControl, replaced); });
        // If the handler turns ',' into '.', the two differ and a new key press typing '.' is sent
        // in place of the old one; if it sets 0, nothing is sent and the key is dropped.
        if (replaced == typed)
            return false;
        if (replaced != 0) {
            // The window gets the same key typing the replacement.
            char32_t text[] = { replaced };
            QKeyEvent changed(QEvent::KeyPress, event.key(), event.modifiers(), QString::fromUcs4(text, 1));
            // sendEvent returns only when the event has been handled, so the event can live on the
            // stack and FPassing is needed just for the call.
            FPassing = &changed;
            QCoreApplication::sendEvent(parent(), &changed);
            FPassing = nullptr;
        }
        return true;
    }

    bool KeyReleased(QKeyEvent& event)
    {
        if (!FHook.OnKeyUp)
            return false;
        WORD key = VirtualKeyOf(event.key(), event.modifiers());
        if (key == 0)
            return false;
        CallGuarded([&] { FHook.OnKeyUp(&FControl, key, ShiftStateOf(event.modifiers())); });
        // The release is used up only when the handler has cleared the key.
        return key == 0;
    }

    // The window paints itself first; the handler's drawing goes over it.
    bool Painted(QEvent& event)
    {
        if (!FHook.OnPaint)
            return false;
        auto* widget = static_cast<QWidget*>(parent());
        // Sending the same event again from inside the filter makes the window paint now, before
        // the handler draws.
        FPassing = &event;
        QCoreApplication::sendEvent(widget, &event);
        FPassing = nullptr;
        TCanvas& canvas = FHook.GetCanvas();
        TPaintSession session(canvas, widget, widget->depth());
        // The canvas is kept from one paint to the next, so what an earlier handler left in these
        // settings is put back first.
        canvas.GetFont().Assign(FControl.GetFont());
        canvas.GetBrush().SetStyle(bsSolid);
        canvas.GetBrush().SetColor(FControl.GetColor());
        canvas.GetPen().SetStyle(psSolid);
        canvas.GetPen().SetMode(pmCopy);
        canvas.GetPen().SetWidth(1);
        CallGuarded([&] { FHook.OnPaint(&FControl); });
        // The window has painted already; letting the event through would paint it again over the
        // handler's drawing.
        return true;
    }

    // The window has its new size already: a size the handler changes or
    // refuses is given to it at once, and the size it was first given never
    // reaches the window's own handling.
    bool Resized(QResizeEvent& event)
    {
        auto* widget = static_cast<QWidget*>(parent());
        // A resize without a valid old size passes unasked, as a refusal would have no size to go
        // back to.
        if (!FHook.OnCanResize || FResizing || !widget->isWindow() || !event.oldSize().isValid())
            return false;
        int width = event.size().width();
        int height = event.size().height();
        bool resize = true;
        CallGuarded([&] { FHook.OnCanResize(&FControl, width, height, resize); });
        // Going from 400x300 to 500x300, a handler that sets the width to 450 gives a target of
        // 450x300, and one that refuses gives 400x300. Either differs from the event's size, so
        // the window is resized and this event is used up.
        QSize target = resize ? QSize(std::max(width, 0), std::max(height, 0)) : event.oldSize();
        if (target == event.size())
            return false;
        // The event that this resize causes must reach the window without the handler being asked
        // about it again.
        FResizing = true;
        widget->resize(target);
        FResizing = false;
        return true;
    }

    // A double click calls OnMouseDown and then OnDblClick; a move calls OnMouseMove alone.
    void Mouse(QMouseEvent& event)
    {
        QPoint at = event.position().toPoint();
        TShiftState shift = ShiftStateOf(event.modifiers());
        if (event.type() == QEvent::MouseMove) {
            if (FHook.OnMouseMove)
                CallGuarded([&] { FHook.OnMouseMove(&FControl, shift, at.x(), at.y()); });
            return;
        }
        // A double click is a press too.
        if (FHook.OnMouseDown)
            CallGuarded([&] { FHook.OnMouseDown(&FControl, MouseButtonOf(event.button()), shift, at.x(), at.y()); });
        if (event.type() == QEvent::MouseButtonDblClick && FHook.OnDblClick)
            CallGuarded([&] { FHook.OnDblClick(&FControl); });
    }

    TControlInputHook& FHook;
    TControl& FControl;
    // Compared by address only, and set just while sendEvent runs.
    QEvent* FPassing { nullptr };
    bool FResizing { false };
};

struct TControlInputHook::TState {
    // Deleted with the control's window when that goes first.
    QPointer<TFilter> Filter;
    TCanvas Canvas;
};

TControlInputHook::TControlInputHook(TControl& control)
    : FState(std::make_unique<TState>())
{
    FState->Filter = new TFilter(*this, control);
}

TControlInputHook::~TControlInputHook()
{
    // The pointer is null when the window went first and took the filter with it. Otherwise the
    // filter must go now, since it refers to this hook.
    if (FState->Filter)
        delete FState->Filter.data();
}

TCanvas& TControlInputHook::GetCanvas() { return FState->Canvas; }

void PaintControlTo(TControl& control, TBitmap& bitmap)
{
    QWidget* widget = WidgetOf(control);
    bitmap.SetSize(control.GetWidth(), control.GetHeight());
    TCanvas& canvas = bitmap.GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clBtnFace);
    canvas.FillRect(TRect { 0, 0, control.GetWidth(), control.GetHeight() });
    int depth = 0;
    QImage* image = bitmap.PaintDevice(depth);
    // A control that was never shown may not have been given its style yet, and would be drawn
    // without it.
    widget->ensurePolished();
    widget->render(image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
}

namespace {

// QWidget::create and destroy are for QWidget's descendants: their
// addresses taken inside one of them may be called on any window.
class TWindowHandle final : public QWidget {
public:
    static void Create(QWidget& widget)
    {
        // A window id of 0 makes Qt create a new native window instead of taking over an existing
        // one.
        void (QWidget::*create)(WId, bool, bool) = &TWindowHandle::create;
        (widget.*create)(0, true, true);
    }
    static void Release(QWidget& widget)
    {
        void (QWidget::*release)(bool, bool) = &TWindowHandle::destroy;
        (widget.*release)(true, true);
    }
};

}

bool HandleAllocated(const TControl& control)
{
    // This is Qt's own flag, so a window made by showing it counts as much as one made by
    // HandleNeeded.
    return WidgetOf(control)->testAttribute(Qt::WA_WState_Created);
}

void HandleNeeded(TControl& control)
{
    QWidget* widget = WidgetOf(control);
    if (!widget->testAttribute(Qt::WA_WState_Created))
        TWindowHandle::Create(*widget);
}

void DestroyHandle(TControl& control)
{
    QWidget* widget = WidgetOf(control);
    // A shown window is left alone without an error, so HandleAllocated can still be true after
    // the call.
    if (widget->testAttribute(Qt::WA_WState_Created) && !widget->isVisible())
        TWindowHandle::Release(*widget);
}
