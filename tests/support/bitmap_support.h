#pragma once

#include "platform/gdi/bitmap.h"

#include <algorithm>

// Fills r of the bitmap (all of it when r is empty) with a solid colour:
// the known background that pixel checks compare against.
inline void Fill(TBitmap& b, TColor color, TRect r = {})
{
    if (r.Width() == 0)
        r = Rect(0, 0, b.GetWidth(), b.GetHeight());
    b.GetCanvas().GetBrush().SetStyle(bsSolid);
    b.GetCanvas().GetBrush().SetColor(color);
    b.GetCanvas().FillRect(r);
}

// The smallest rectangle of area (all of the bitmap when area is empty)
// holding every pixel that is not white; empty when there is none.
inline TRect InkBox(TBitmap& b, TRect area = {})
{
    if (area.Width() == 0)
        area = Rect(0, 0, b.GetWidth(), b.GetHeight());
    TRect box { area.Right, area.Bottom, area.Left, area.Top };
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (b.GetPixel(x, y) != clWhite) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box.Right > box.Left ? box : TRect {};
}
