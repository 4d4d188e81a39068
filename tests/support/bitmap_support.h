#pragma once

#include "platform/gdi/bitmap.h"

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
