/*
 * Keeps a range, a page size and a position for each axis and mirrors them in two child scroll
 * bars. Bar events go through Scroll, which turns them into a target, and then through
 * SetPosition, as positions set by code do; it clamps, updates the bar and calls the change method
 * for that axis. A bar is visible only while its range exceeds its page, and as it takes room from
 * the client area, showing or hiding it lays the controls out again.
 */
#include "report/output/preview/vez_scroll_win.h"

#include <algorithm>
#include <cstdint>

TvezScrollWin::TvezScrollWin(TComponent* AOwner)
    : TCustomInputControl(AOwner)
{
    FHorzBar = new TScrollBar(this);
    FHorzBar->SetName("HorzScrollBar");
    FHorzBar->SetKind(sbHorizontal);
    FHorzBar->SetParent(this);
    FHorzBar->OnScroll = [this](TObject*, TScrollCode code, int pos) { Scroll(sbHorizontal, code, pos); };
    FVertBar = new TScrollBar(this);
    FVertBar->SetName("VertScrollBar");
    FVertBar->SetKind(sbVertical);
    FVertBar->SetParent(this);
    FVertBar->OnScroll = [this](TObject*, TScrollCode code, int pos) { Scroll(sbVertical, code, pos); };
    UpdateBar(sbHorizontal);
    UpdateBar(sbVertical);
}

void TvezScrollWin::SetBorderStyle(TBorderStyle style)
{
    // Any style other than bsNone is stored as bsSingle.
    FBorderStyle = style == bsNone ? bsNone : bsSingle;
    AlignControls();
    Invalidate();
}

void TvezScrollWin::SetHorzRange(int value)
{
    // The position is left as it stands, even beyond a shorter range; the next SetPosition clamps
    // it.
    FHorz.Range = value;
    UpdateBar(sbHorizontal);
}

void TvezScrollWin::SetHorzPage(int value)
{
    FHorz.Page = value;
    UpdateBar(sbHorizontal);
}

void TvezScrollWin::SetVertRange(int value)
{
    FVert.Range = value;
    UpdateBar(sbVertical);
}

void TvezScrollWin::SetVertPage(int value)
{
    FVert.Page = value;
    UpdateBar(sbVertical);
}

void TvezScrollWin::SetHorzPosition(int value) { SetPosition(sbHorizontal, value); }

void TvezScrollWin::SetVertPosition(int value) { SetPosition(sbVertical, value); }

void TvezScrollWin::SetPosition(TScrollBarKind kind, int value)
{
    TAxis& axis = Axis(kind);
    // A range of 1000 with a page of 300 allows positions 0 to 700; a page larger than the range
    // allows only 0. The 64-bit subtraction cannot overflow.
    const int64_t last = std::max<int64_t>(0, int64_t { axis.Range } - axis.Page);
    value = static_cast<int>(std::clamp<int64_t>(value, 0, last));
    if (value == axis.Position)
        return;
    // Stored before the change method runs, so an override already reads the new position.
    axis.Position = value;
    UpdateBar(kind);
    if (kind == sbHorizontal)
        OnHScrollChange();
    else
        OnVScrollChange();
}

void TvezScrollWin::Scroll(TScrollBarKind kind, TScrollCode code, int position)
{
    const TAxis& axis = Axis(kind);
    // Held in 64 bits so that a step near the limits of int does not wrap before the clamp below.
    int64_t target = axis.Position;
    switch (code) {
    case scLineUp:
        target -= FSmallChange;
        break;
    case scLineDown:
        target += FSmallChange;
        break;
    case scPageUp:
        target -= FLargeChange;
        break;
    case scPageDown:
        target += FLargeChange;
        break;
    case scPosition:
    case scTrack:
        target = position;
        break;
    case scTop:
        target = 0;
        break;
    case scBottom:
        // Overshoots on purpose: SetPosition cuts it back to the range less one page.
        target = axis.Range;
        break;
    case scEndScroll:
        return;
    }
    SetPosition(kind, static_cast<int>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
}

void TvezScrollWin::UpdateBar(TScrollBarKind kind)
{
    const TAxis& axis = Axis(kind);
    TScrollBar* bar = kind == sbHorizontal ? FHorzBar : FVertBar;
    const int max = axis.Range < axis.Page ? 0 : axis.Range;
    bar->SetParams(0, max, axis.Page, axis.Position);
    // A range equal to the page fits entirely, so it needs no bar.
    const bool visible = axis.Range > axis.Page;
    if (bar->GetVisible() != visible) {
        bar->SetVisible(visible);
        AlignControls();
    }
}

int TvezScrollWin::GetClientWidth() const
{
    const int bar = FVertBar && FVertBar->GetVisible() ? BarSize : 0;
    return std::max(0, GetWidth() - 2 * BorderWidth() - bar);
}

int TvezScrollWin::GetClientHeight() const
{
    const int bar = FHorzBar && FHorzBar->GetVisible() ? BarSize : 0;
    return std::max(0, GetHeight() - 2 * BorderWidth() - bar);
}

void TvezScrollWin::AlignControls()
{
    TCustomInputControl::AlignControls();
    // Guards a layout requested before the constructor has made both bars.
    if (!FHorzBar || !FVertBar)
        return;
    const int b = BorderWidth();
    const int w = GetClientWidth();
    const int h = GetClientHeight();
    // Both bars lie just outside the client area, and when both show, the square where they would
    // meet stays free.
    FHorzBar->SetBounds(b, b + h, w, BarSize);
    FVertBar->SetBounds(b + w, b, BarSize, h);
}

void TvezScrollWin::Paint()
{
    TCanvas& canvas = GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(GetColor());
    // Fills the whole control, including the border and the corner between the bars.
    canvas.FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    if (FBorderStyle != bsSingle)
        return;
    // A sunken edge, two pixels deep.
    auto edge = [&](int inset, TColor topLeft, TColor bottomRight) {
        const int r = GetWidth() - 1 - inset;
        const int btm = GetHeight() - 1 - inset;
        canvas.GetPen().SetColor(topLeft);
        canvas.MoveTo(inset, btm);
        canvas.LineTo(inset, inset);
        canvas.LineTo(r, inset);
        canvas.GetPen().SetColor(bottomRight);
        canvas.LineTo(r, btm);
        // LineTo leaves out its end point, so the line runs one pixel further to cover the bottom
        // left corner.
        canvas.LineTo(inset - 1, btm);
    };
    canvas.GetPen().SetStyle(psSolid);
    edge(0, clBtnShadow, clBtnHighlight);
    edge(1, cl3DDkShadow, cl3DLight);
}
