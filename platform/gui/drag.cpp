/*
 * Runs the one control drag that can be going on and keeps mouse events and Escape from the
 * windows while it lasts. DragPreview feeds widget mouse events into the shared TDragState, which
 * records the mouse position even with no drag on, so that BeginDrag knows where it starts. A drag
 * is first pending, then started once the mouse has moved far enough, and Done or Forget ends it.
 * Handlers of the source and the target run from inside these steps, so the state is set before
 * they are called.
 */
#include "platform/gui/drag.h"

#include "platform/gui/controls.h"
#include "platform/loop/event_loop.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

#include <cstdlib>

// The one drag that may go on: the mouse has a single button to hold.
class TDragState final {
public:
    static TDragState& Current()
    {
        static TDragState state;
        return state;
    }

    bool Active() const { return FSource != nullptr; }
    TControl* Source() const { return FSource; }
    QPoint MousePos() const { return FMousePos; }

    void Begin(TControl* source, bool immediate, int threshold)
    {
        FSource = source;
        FStart = FMousePos;
        // A negative threshold stands for the platform's own drag distance; zero is a real value
        // and starts the drag at the first pixel of movement.
        FThreshold = threshold < 0 ? DragThreshold() : threshold;
        FStarted = false;
        if (immediate)
            Start();
    }

    void Forget(const TControl* control)
    {
        if (FSource != control)
            return;
        FSource = nullptr;
        RestoreCursor();
    }

    void Moved(QPoint pos)
    {
        FMousePos = pos;
        if (!Active())
            return;
        // Either axis alone is enough, and the distance must be exceeded: with a threshold of 10
        // and a start at x 100, x 110 still waits and x 111 starts the drag.
        if (!FStarted && (std::abs(pos.x() - FStart.x()) > FThreshold || std::abs(pos.y() - FStart.y()) > FThreshold))
            Start();
        if (!FStarted)
            return;
        bool accepted = TargetAt(pos) != nullptr;
        QGuiApplication::changeOverrideCursor(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    }

    // The drag ends: dropped on what takes it where the mouse is, or
    // canceled. A drag that never moved far enough drops nowhere.
    void Done(bool drop)
    {
        TControl* source = FSource;
        if (!source)
            return;
        // TargetAt hands FSource to OnDragOver, so the target has to be found before FSource is
        // cleared.
        TControl* target = drop && FStarted ? TargetAt(FMousePos) : nullptr;
        // Cleared before the handlers run: one that calls EndDrag finds no drag to end, and one
        // that calls BeginDrag can start a new one.
        FSource = nullptr;
        RestoreCursor();
        TPoint at { 0, 0 };
        if (target) {
            QPoint local = ClientWindowOf(target)->mapFromGlobal(FMousePos);
            at = TPoint { local.x(), local.y() };
            CallGuarded([&] {
                if (target->OnDragDrop)
                    target->OnDragDrop(target, source, at.X, at.Y);
            });
        } else {
            CallGuarded([&] { source->DragCanceled(); });
        }
        // The source hears of the end in both cases; after a cancel the target is null and the
        // point is 0, 0.
        CallGuarded([&] {
            if (source->OnEndDrag)
                source->OnEndDrag(source, target, at.X, at.Y);
        });
    }

private:
    // The window whose corner is the control's client origin: a list's
    // items sit in its viewport, inside the frame.
    static QWidget* ClientWindowOf(TControl* control)
    {
        QWidget* widget = control->GetWidget();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            return area->viewport();
        return widget;
    }

    void Start()
    {
        FStarted = true;
        QGuiApplication::setOverrideCursor(Qt::ForbiddenCursor);
        FCursorSet = true;
    }

    void RestoreCursor()
    {
        // Qt stacks override cursors, so each one set by Start is taken off exactly once. A drag
        // that was still pending has set none.
        if (FCursorSet)
            QGuiApplication::restoreOverrideCursor();
        FCursorSet = false;
    }

    // The control under the screen point, when its OnDragOver takes the
    // drag there.
    TControl* TargetAt(QPoint pos) const
    {
        QWidget* widget = QApplication::widgetAt(pos);
        TControl* control = nullptr;
        // The widget under the mouse may be an inner part of a control, so the search climbs to
        // the nearest control. If that one refuses, its parents are not asked.
        for (; widget && !control; widget = widget->parentWidget())
            control = TControl::FromWidget(widget);
        if (!control || !control->OnDragOver)
            return nullptr;
        QPoint local = ClientWindowOf(control)->mapFromGlobal(pos);
        // Acceptance is the default; an OnDragOver handler refuses by clearing the flag.
        bool accept = true;
        CallGuarded([&] { control->OnDragOver(control, FSource, local.x(), local.y(), accept); });
        return accept ? control : nullptr;
    }

    TControl* FSource { nullptr };
    QPoint FStart;
    QPoint FMousePos;
    int FThreshold { 0 };
    bool FStarted { false };
    bool FCursorSet { false };
};

bool DragPreview(QObject* receiver, QEvent* event)
{
    if (!receiver->isWidgetType())
        return false;
    TDragState& drag = TDragState::Current();
    switch (event->type()) {
    case QEvent::MouseMove:
        drag.Moved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return drag.Active();
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Recorded ahead of the control's own press handling, so a BeginDrag called from there
        // measures from this press.
        drag.Moved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        if (!drag.Active())
            return false;
        // Another button while the left one drags.
        drag.Done(false);
        return true;
    case QEvent::MouseButtonRelease:
        drag.Moved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        // Releasing another button leaves the drag going, but the event is still kept from the
        // windows.
        if (!drag.Active() || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return drag.Active();
        drag.Done(true);
        return true;
    case QEvent::KeyPress:
        if (!drag.Active() || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        drag.Done(false);
        return true;
    default:
        return false;
    }
}

void ForgetDragOf(const TControl* control) { TDragState::Current().Forget(control); }

TPoint LastMousePos()
{
    QPoint p = TDragState::Current().MousePos();
    return TPoint { p.x(), p.y() };
}

int DragThreshold() { return QGuiApplication::styleHints()->startDragDistance(); }

void TControl::BeginDrag(bool immediate, int threshold)
{
    TDragState& drag = TDragState::Current();
    // A second BeginDrag is ignored until the current drag has ended.
    if (!drag.Active())
        drag.Begin(this, immediate, threshold);
}

bool TControl::Dragging() const { return TDragState::Current().Source() == this; }

void TControl::EndDrag(bool drop)
{
    if (Dragging())
        TDragState::Current().Done(drop);
}
