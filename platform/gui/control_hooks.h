#pragma once

#include "platform/gui/controls.h"

#include <memory>

// The mouse moved over the control to (X, Y), its client coordinates.
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Hears the input that reaches a control's window before the window handles
// it, whatever kind of control it is: a wrapper that forwards a control's
// events (a report's dialog control, a script's procedure) needs them from
// buttons, edits and lists alike. A key-down handler that sets Key to 0 uses
// the key up, and the control never sees it; a key-press handler may
// replace the character the key types or drop it. The hook also hears the
// window become the active one or stop being it, and lets a handler draw
// over what the window painted. Each handler runs inside the exception
// barrier. The hook goes quiet when the control's window goes.
class TControlInputHook final {
public:
    explicit TControlInputHook(TControl& control);
    ~TControlInputHook();
    TControlInputHook(const TControlInputHook&) = delete;
    TControlInputHook& operator=(const TControlInputHook&) = delete;

    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    // The mouse came over the window, or left it.
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    // A top-level window became the active one, or stopped being it.
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    // The window has painted itself; the handler draws over it on Canvas.
    TNotifyEvent OnPaint;
    // A top-level window is about to take a new size, from the user or the
    // program: the handler may change the size or refuse it. A control
    // inside a window changes size only in code, where its bounds are
    // already set: it does not ask.
    TCanResizeEvent OnCanResize;
    // Draws on the window while OnPaint runs, starting in the control's
    // font and colour. At any other time drawing on it raises, as nothing
    // would show what was drawn; measuring text works always.
    TCanvas& GetCanvas();

private:
    class TFilter;
    struct TState;
    std::unique_ptr<TState> FState;
};

// Paints control and its children into bitmap, which takes the control's
// size, over the button-face colour: a picture of a control that need not be
// shown (a dialog control drawn on a designer's page).
void PaintControlTo(TControl& control, TBitmap& bitmap);

// The window system's side of a control's window: made when the window is
// first shown, or at once by HandleNeeded; DestroyHandle gives it up (not
// while the window is shown) until the window is needed again. The control
// and its window stay.
bool HandleAllocated(const TControl& control);
void HandleNeeded(TControl& control);
void DestroyHandle(TControl& control);
