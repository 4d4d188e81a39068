#pragma once

#include "platform/gdi/bitmap.h"

class TImageList;

// The mask of picture index of list: a monochrome bitmap of the list's
// size, white where the picture is transparent and black where it is
// opaque. An index outside the list gives an all-white mask.
void GetImageMask(TImageList& list, int index, TBitmap& mask);
