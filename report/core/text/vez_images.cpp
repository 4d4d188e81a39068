/*
 * Fills image lists from strips of equal cells, and draws pictures either with a colour left out
 * or resampled through a bitmap for smooth scaling.
 */
#include "report/core/text/vez_images.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/halftone.h"
#include "platform/gdi/picture.h"
#include "platform/gui/image_list.h"

namespace {

// The colour value of a cell's bottom-left pixel, without the flag that
// marks a colour as taken from the picture.
constexpr TColor kPlainColorMask = 0x00FFFFFF;

void AddCell(TBitmap& strip, int x, int y, int width, int height, TImageList& list)
{
    TBitmap cell(width, height);
    cell.GetCanvas().CopyRect(TRect { 0, 0, width, height }, strip.GetCanvas(),
                              TRect { x, y, x + width, y + height });
    list.AddMasked(cell, cell.GetPixel(0, height - 1) & kPlainColorMask);
}

}

void vezAssignImages(TBitmap& bitmap, int width, int height, TImageList* disabled, TImageList* list)
{
    if (!list || width <= 0 || height <= 0)
        return;
    const int stripWidth = bitmap.GetWidth();
    const int stripHeight = bitmap.GetHeight();
    for (int y = 0; y < stripHeight; y += height) {
        int x = 0;
        while (x + width <= stripWidth) {
            AddCell(bitmap, x, y, width, height, *list);
            x += width;
            if (disabled) {
                // A row may end on a normal cell without a partner. With cells 16 wide in a strip
                // of 80, list gets three cells of the row and disabled gets two.
                if (x + width > stripWidth)
                    break;
                AddCell(bitmap, x, y, width, height, *disabled);
                x += width;
            }
        }
    }
}

void vezDrawTransparent(TCanvas& canvas, int x, int y, TBitmap* bitmap)
{
    if (!bitmap)
        return;
    // The bitmap belongs to the caller, so its own setting is put back after drawing.
    bool wasTransparent = bitmap->GetTransparent();
    bitmap->SetTransparent(true);
    canvas.Draw(x, y, *bitmap);
    bitmap->SetTransparent(wasTransparent);
}

void vezDrawGraphic(TCanvas& canvas, const TRect& r, const TPicture* graphic, bool smooth)
{
    if (!graphic || graphic->Empty())
        return;
    const TPictureKind kind = graphic->GetKind();
    // A metafile is a list of drawing commands replayed at the size of r; a detour over a bitmap
    // would tie it to that bitmap's pixels.
    if (kind == TPictureKind::Metafile || kind == TPictureKind::EnhMetafile || !smooth) {
        graphic->Draw(canvas, r, TPictureOutput::Screen);
        return;
    }
    // Drawing at the picture's own size leaves the scaling to the half-tone step alone.
    TBitmap bitmap(graphic->GetWidth(), graphic->GetHeight());
    bitmap.SetPixelFormat(pf32bit);
    graphic->Draw(bitmap.GetCanvas(), TRect { 0, 0, bitmap.GetWidth(), bitmap.GetHeight() }, TPictureOutput::Screen);
    StretchDrawHalftone(canvas, r, bitmap);
}
