#pragma once

#include "platform/gui/controls.h"

class QObject;

// A control that draws itself as part of its parent's picture and holds no
// children (a speed button, a shape). Here it has a window of its own laid
// over the parent that paints opaquely; the mouse reaches it through the
// handlers below, each inside the exception barrier, and a click is what
// the control itself decides (a release alone clicks nothing).
class TGraphicControl : public TCustomControl {
public:
    ~TGraphicControl() override;

    // Called with the window's mouse events, in client coordinates.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    // Fires OnMouseUp; controls that click on release click first.
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // The mouse came over the window, or left it.
    virtual void MouseEntered() {}
    virtual void MouseLeft() {}
    // The second press of a double click: a press (MouseDown) and then
    // DblClick, unless a control decides otherwise.
    virtual void MouseDoubleClicked(TShiftState shift, int x, int y);
    virtual void DblClick();

    // True while the left button pressed on this control is held.
    bool GetMouseCapture() const;

    TNotifyEvent OnDblClick;

protected:
    explicit TGraphicControl(TComponent* AOwner);

private:
    QObject* FRouter { nullptr };
};
