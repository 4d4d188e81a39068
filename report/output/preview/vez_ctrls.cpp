/*
 * Mixes two colours component by component for the flat controls, and provides a plain tool-bar
 * panel that picks its alignment whenever it is given a parent.
 */
#include "report/output/preview/vez_ctrls.h"

#include <algorithm>
#include <cstdint>

namespace {

int Blend(int64_t c1, int64_t c2, int64_t a, int64_t b)
{
    // Adding b / 2 rounds to the nearest value: 255 over 0 at 30 in 100 is (7650 + 50) / 100 = 77.
    return static_cast<int>(std::clamp<int64_t>((c1 * a + c2 * (b - a) + b / 2) / b, 0, 255));
}

}

TColor BlendColors(TColor c1, TColor c2, int a)
{
    const uint32_t rgb1 = ColorToRGB(c1);
    const uint32_t rgb2 = ColorToRGB(c2);
    // The scale changes at 100 itself: 99 means 99 in 100, but 100 means 100 in 1000, a tenth.
    const int64_t b = a < 100 ? 100 : 1000;
    auto part = [&](int shift) { return Blend((rgb1 >> shift) & 0xFF, (rgb2 >> shift) & 0xFF, a, b); };
    return RGB(part(0), part(8), part(16));
}

TvezTBPanel::TvezTBPanel(TComponent* AOwner)
    : TPanel(AOwner)
{
    SetAlign(alLeft);
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    SetCaption("");
    SetBounds(0, 0, 8, 8);
}

void TvezTBPanel::SetParent(TWinControl* parent)
{
    TPanel::SetParent(parent);
    if (!parent)
        return;
    // A panel inside a bar at the window's side stacks its rows downwards.
    TWinControl* outer = parent->GetParent();
    // The parent's own parent decides, so the bar has to stand in its place before the panel is
    // put on it.
    const bool onSideBar = dynamic_cast<TPanel*>(parent) && outer
        && (outer->GetAlign() == alLeft || outer->GetAlign() == alRight);
    SetAlign(onSideBar ? alTop : alLeft);
}

void TvezTBPanel::Paint()
{
    TCanvas& canvas = GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clBtnFace);
    canvas.FillRect(GetClientRect());
}
