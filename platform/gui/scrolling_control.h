#pragma once

#include "platform/gui/controls.h"

class QScrollArea;
class TScrollingWinControl;

// The vertical scroll bar of a control that may scroll what it holds: Range
// is the height of what the control holds, Position the first row shown.
// A control without a scroll area (a form, which shows all it holds at
// once) has one at rest: its range is its client height and its position
// stays 0.
class TControlScrollBar final : public TPersistent {
public:
    explicit TControlScrollBar(TScrollingWinControl& control)
        : FControl(control)
    {
    }
    int GetPosition() const;
    // Clamped to 0 .. Range - the control's client height.
    void SetPosition(int position);
    int GetRange() const;
    bool GetTracking() const { return FTracking; }
    void SetTracking(bool tracking);

private:
    TScrollingWinControl& FControl;
    bool FTracking { false };
};

// A windowed control that may scroll what it holds: what scroll boxes and
// forms have in common. It is made only as one of them.
class TScrollingWinControl : public TWinControl {
public:
    TControlScrollBar& GetVertScrollBar() { return FVertScrollBar; }
    // The area the scroll bar moves; null for a control that shows all it
    // holds at once.
    virtual QScrollArea* ScrollArea() const { return nullptr; }

protected:
    TScrollingWinControl(TComponent* AOwner, QWidget* widget)
        : TWinControl(AOwner, widget)
    {
    }

private:
    TControlScrollBar FVertScrollBar { *this };
};
