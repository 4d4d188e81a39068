#pragma once

class TBitmap;
class TCanvas;
class TImageList;
class TPicture;
struct TRect;

// Cuts an image strip into cells of width × height, left to right and then
// row by row, and adds each cell to list with its own bottom-left colour as
// the transparent one. With disabled given, each cell is followed in the
// strip by its disabled form, which goes to disabled. Only whole cells of a
// row are taken; cutting stops at the first row below the strip.
void vezAssignImages(TBitmap& bitmap, int width, int height, TImageList* disabled, TImageList* list);

// Draws bitmap with its transparent colour left out; nothing for null.
void vezDrawTransparent(TCanvas& canvas, int x, int y, TBitmap* bitmap);

// Draws graphic stretched onto r. A metafile, or any picture when smooth is
// off, is stretched directly, pixels repeated or left out. With smooth the
// picture is first drawn into a 32-bit bitmap of its own size (white
// paper under an icon's see-through pixels), which is then resampled onto
// r by half-tone stretching, as a printer wants. Nothing for null or an
// empty picture.
void vezDrawGraphic(TCanvas& canvas, const TRect& r, const TPicture* graphic, bool smooth);
