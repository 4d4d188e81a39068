#pragma once

#include "platform/gui/controls.h"

class QObject;

// A control that paints itself and handles its own input: it takes the
// focus on a click and with Tab, and its mouse buttons, mouse wheel, keys
// and typed characters reach the handlers below, each inside the exception
// barrier. The base of grids.
class TCustomInputControl : public TCustomControl {
public:
    ~TCustomInputControl() override;

    // Client coordinates. The button pressed keeps the mouse until released.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    // Fires OnMouseUp.
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // The second press of a double click: a press, then OnDblClick.
    virtual void MouseDoubleClicked(TShiftState shift, int x, int y);
    virtual void DblClick();
    // One notch of the wheel; true when handled.
    virtual bool DoMouseWheelDown(TShiftState shift, int x, int y);
    virtual bool DoMouseWheelUp(TShiftState shift, int x, int y);
    // A key went down; a handler that sets Key to 0 has used it up. Tab
    // left non-zero moves the focus on. Fires OnKeyDown.
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    // A character was typed; fires OnKeyPress.
    virtual void KeyPress(char32_t& Key);
    // The focus came or went: repaints.
    virtual void FocusChanged();

    TNotifyEvent OnDblClick;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

protected:
    explicit TCustomInputControl(TComponent* AOwner);

private:
    QObject* FRouter { nullptr };
};
