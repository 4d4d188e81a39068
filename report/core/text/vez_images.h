#pragma once

class TBitmap;
class TCanvas;
class TImageList;

// Cuts an image strip into cells of width × height, left to right and then
// row by row, and adds each cell to list with its own bottom-left colour as
// the transparent one. With disabled given, each cell is followed in the
// strip by its disabled form, which goes to disabled. Only whole cells of a
// row are taken; cutting stops at the first row below the strip.
void vezAssignImages(TBitmap& bitmap, int width, int height, TImageList* disabled, TImageList* list);

// Draws bitmap with its transparent colour left out; nothing for null.
void vezDrawTransparent(TCanvas& canvas, int x, int y, TBitmap* bitmap);
