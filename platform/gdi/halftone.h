#pragma once

#include "platform/gdi/graphics.h"

class TBitmap;
class TCanvas;

// Stretches bitmap onto r averaging the pixels each device pixel covers,
// the half-tone stretching a picture printed at a higher resolution wants,
// where TCanvas::StretchDraw repeats or leaves out whole pixels. The
// canvas's copy mode applies as for Draw. Nothing for an empty rectangle.
void StretchDrawHalftone(TCanvas& canvas, const TRect& r, TBitmap& bitmap);
