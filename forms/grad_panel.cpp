#include "forms/grad_panel.h"

#include <algorithm>

TGradPanel::TGradPanel(TComponent* AOwner)
    : TPanel(AOwner)
{
}

void TGradPanel::SetGColor(TColor color)
{
    if (color == FGColor)
        return;
    FGColor = color;
    Invalidate();
}

void TGradPanel::SetGType(TGradType type)
{
    if (type == FGType)
        return;
    FGType = type;
    Invalidate();
}

void TGradPanel::SetGDirect(TGradDirect direct)
{
    if (direct == FGDirect)
        return;
    FGDirect = direct;
    Invalidate();
}

TColor TGradPanel::ColorStep(int i, int n) const
{
    if (n < 2)
        return GetColor();
    TColor back = ColorToRGB(GetColor());
    TColor fore = ColorToRGB(FGColor);
    const long long h = n / 2;
    auto channel = [&](int b, int f) {
        long long v = b;
        // Products before the division, which truncates towards zero.
        switch (FGType) {
        case gtBF:
            v = b + static_cast<long long>(f - b) * i / n;
            break;
        case gtFB:
            v = f + static_cast<long long>(b - f) * i / n;
            break;
        case gtBFB:
            v = i < h ? b + static_cast<long long>(f - b) * i / h : b + static_cast<long long>(f - b) * (n - i) / h;
            break;
        case gtFBF:
            v = i < h ? f + static_cast<long long>(b - f) * i / h : f + static_cast<long long>(b - f) * (n - i) / h;
            break;
        case gtNone:
            break;
        }
        // With an odd count the middle line of the there-and-back shapes
        // may step one unit past the far colour.
        return static_cast<int>(std::clamp(v, 0LL, 255LL));
    };
    return RGB(channel(GetRValue(back), GetRValue(fore)), channel(GetGValue(back), GetGValue(fore)),
        channel(GetBValue(back), GetBValue(fore)));
}

void TGradPanel::DrawGradient()
{
    TRect r = GetClientRect();
    // The border counts only together with an inner bevel, so without one
    // the gradient covers the border frame too.
    int inset = (GetBevelOuter() != bvNone ? GetBevelWidth() : 0)
        + (GetBevelInner() != bvNone ? GetBevelWidth() + GetBorderWidth() : 0);
    InflateRect(r, -inset, -inset);
    TCanvas& canvas = GetCanvas();
    TPen& pen = canvas.GetPen();
    pen.SetMode(pmCopy);
    pen.SetStyle(psSolid);
    pen.SetWidth(1);
    if (FGDirect == gdVert) {
        int n = r.Bottom - r.Top;
        for (int i = 0; i < n; ++i) {
            pen.SetColor(ColorStep(i, n));
            canvas.MoveTo(r.Left, r.Top + i);
            canvas.LineTo(r.Right, r.Top + i);
        }
    } else {
        int n = r.Right - r.Left;
        for (int i = 0; i < n; ++i) {
            pen.SetColor(ColorStep(i, n));
            canvas.MoveTo(r.Left + i, r.Top);
            canvas.LineTo(r.Left + i, r.Bottom);
        }
    }
}

void TGradPanel::Paint()
{
    TRect r = GetClientRect();
    PaintFrame(r);
    // Few colours make a gradient into bands: paint flat there.
    if (GetCanvas().GetColorDepth() <= 8 || FGType == gtNone) {
        GetCanvas().GetBrush().SetStyle(bsSolid);
        GetCanvas().GetBrush().SetColor(GetColor());
        GetCanvas().FillRect(r);
    } else {
        DrawGradient();
    }
    PaintCaption(r);
}
