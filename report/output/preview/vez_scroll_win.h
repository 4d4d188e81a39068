#pragma once

#include "platform/gui/input_control.h"
#include "platform/gui/scroll_bar.h"
#include "platform/gui/std_controls.h"

// A window that scrolls something drawn by a descendant (the preview's
// workspace): each direction has a range (the size of what is shown), a
// page (how much of it fits) and a position, 0 … range − page. The
// descendant hears each change of position.
class TvezScrollWin : public TCustomInputControl {
public:
    static constexpr int SmallChange = 1;
    static constexpr int LargeChange = 10;
    // The width of a vertical bar and the height of a horizontal one.
    static constexpr int BarSize = 17;

    explicit TvezScrollWin(TComponent* AOwner);

    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    // bsNone or bsSingle (a sunken edge).
    void SetBorderStyle(TBorderStyle style);
    int GetHorzRange() const { return FHorz.Range; }
    void SetHorzRange(int value);
    int GetHorzPage() const { return FHorz.Page; }
    void SetHorzPage(int value);
    int GetHorzPosition() const { return FHorz.Position; }
    // Held to 0 … range − page; a change moves the bar and calls
    // OnHScrollChange.
    void SetHorzPosition(int value);
    int GetVertRange() const { return FVert.Range; }
    void SetVertRange(int value);
    int GetVertPage() const { return FVert.Page; }
    void SetVertPage(int value);
    int GetVertPosition() const { return FVert.Position; }
    void SetVertPosition(int value);

    // What a line step and a page step of a bar move by.
    int GetSmallChange() const { return FSmallChange; }
    void SetSmallChange(int value) { FSmallChange = value; }
    int GetLargeChange() const { return FLargeChange; }
    void SetLargeChange(int value) { FLargeChange = value; }

    // The user scrolled with a bar: a line or a page up or down, the thumb
    // (to position), the top or the bottom.
    void Scroll(TScrollBarKind kind, TScrollCode code, int position);

    TScrollBar& GetHorzScrollBar() { return *FHorzBar; }
    TScrollBar& GetVertScrollBar() { return *FVertBar; }
    // The area inside the border and the bars.
    int GetClientWidth() const override;
    int GetClientHeight() const override;
    void AlignControls() override;

protected:
    // The position changed; the workspace moves what it shows.
    virtual void OnHScrollChange() {}
    virtual void OnVScrollChange() {}
    void Paint() override;

private:
    struct TAxis {
        int Range { 0 };
        int Page { 0 };
        int Position { 0 };
    };
    void UpdateBar(TScrollBarKind kind);
    void SetPosition(TScrollBarKind kind, int value);
    TAxis& Axis(TScrollBarKind kind) { return kind == sbHorizontal ? FHorz : FVert; }
    int BorderWidth() const { return FBorderStyle == bsSingle ? 2 : 0; }

    TBorderStyle FBorderStyle { bsSingle };
    int FSmallChange { SmallChange };
    int FLargeChange { LargeChange };
    TAxis FHorz;
    TAxis FVert;
    TScrollBar* FHorzBar { nullptr };
    TScrollBar* FVertBar { nullptr };
};
