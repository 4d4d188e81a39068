#pragma once

#include "platform/gui/graphic_control.h"
#include "platform/gui/std_controls.h"

#include <string>

class TvezDockSite;

// The bar beside a dock site: dragged, it resizes the site; pressed at its
// middle grip (the hand), it folds the site away or brings it back.
class TDockSplitter final : public TGraphicControl {
public:
    // The thickness of the bar and how far from its middle the grip reaches.
    static constexpr int Thickness = 6;
    static constexpr int GripReach = 20;
    static constexpr int GripLength = 29;
    static constexpr TColor GripColor = 0xC0D0D0;

    TDockSplitter(TComponent* AOwner, TvezDockSite& site);

    // True for a point within the grip's reach of the middle.
    bool OverGrip(int x, int y) const;
    bool GetResizing() const { return FResizing; }

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void Paint() override;

private:
    bool Horizontal() const;

    TvezDockSite& FSite;
    bool FResizing { false };
    int FDownX { 0 };
    int FDownY { 0 };
};

// A panel at a window's edge that docked windows share, with a splitter
// on its inner side once something is docked. DragSize is the size of the
// last window dragged over it, SavedSize its own size before it folded.
class TvezDockSite final : public TPanel {
public:
    explicit TvezDockSite(TComponent* AOwner);

    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;

    TDockSplitter& GetSplitter() { return *FSplitter; }
    int GetDragSize() const { return FDragSize; }
    int GetSavedSize() const { return FSavedSize; }
    void SetSavedSize(int value) { FSavedSize = value; }
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value) { FAutoSize = value; }
    // The site's extent across its edge: height at the top or bottom,
    // width at the left or right.
    int GetSize() const;
    void SetSize(int value);

    // A window dragged over the site: its extent becomes DragSize.
    void DockOver(TControl& control);
    // The window dropped on the site: docked, grown to DragSize when the
    // site is smaller, and the splitter shown.
    void DockDrop(TControl& control);
    // Takes a window out; the splitter goes with the last one.
    void Undock(TControl& control);
    int GetDockClientCount() const;

    // The docked windows by name, one per line, in order: what the
    // position store keeps. Loading docks each window found by name among
    // the forms and data modules; names not found are passed over, and so
    // are the site itself and the windows it stands in.
    std::string SaveLayout() const;
    void LoadLayout(const std::string& layout);

    // Puts the splitter on the inner side when the site's alignment changed.
    void PlaceSplitter();

    // The splitter may go first when the window is taken down.
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void ControlRemoved(TControl* control) override;
    // Aligned by its parent, the site may have changed sides.
    void SizeChanged() override;

private:
    TDockSplitter* FSplitter { nullptr };
    int FDragSize { 0 };
    int FSavedSize { 100 };
    bool FAutoSize { true };
};
