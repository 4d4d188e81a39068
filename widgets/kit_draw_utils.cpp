/*
 * Drawing helpers for the kit's controls: hit tests, masked and embossed bitmaps, cell text,
 * gradients, picture loading and drawing on the screen's picture. The masked routines share one
 * scheme: copy the picture, let MakeMonochrome turn one colour white and the rest black, then
 * combine that mask with the target through raster operations. The transparent drawing calls end
 * in StretchBltTransparent, and the cell text calls end in WriteText. Two pieces of state outlive
 * a call: the off-screen bitmap that WriteText reuses, and the screen picture, whose drawing
 * origin TScreenCanvas moves and puts back.
 */
#include "widgets/kit_draw_utils.h"

#include "platform/core/text_case.h"
#include "platform/gdi/resources.h"

#include "platform/gui/desktop.h"
#include "platform/gui/graphic_control.h"
#include "platform/gui/image_list.h"
#include "platform/gui/image_list_mask.h"

#include <algorithm>
#include <array>
#include <cstdlib>

// The right and bottom edges count here, while Width() and the fills leave them out: a rectangle
// from 0 to 10 is 10 pixels wide when filled, yet a point at X = 10 is still a hit.
bool PointInRect(const TPoint& p, const TRect& r)
{
    return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

bool PointInPolyRgn(const TPoint& p, const std::vector<TPoint>& points)
{
    if (points.size() < 3)
        return false;
    // The winding number around the pixel's centre, as a filled region
    // holds the pixels whose centres it covers.
    double px = p.X + 0.5;
    // Corners have whole coordinates, so a centre at one half never lies level with a corner and
    // no edge is counted twice there.
    double py = p.Y + 0.5;
    int winding = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TPoint& a = points[i];
        const TPoint& b = points[(i + 1) % points.size()];
        // The sign tells on which side of the edge a to b the centre lies. Only edges to the right
        // of the centre count: downward ones add 1, upward ones take 1 away. In the square (0,0),
        // (10,0), (10,10), (0,10) the pixel (5,5) gets 45 for the right edge, which goes down, so
        // winding becomes 1; the left edge goes up but gives 55, which is not below 0, and is
        // passed over.
        double cross = (b.X - a.X) * (py - a.Y) - (px - a.X) * (b.Y - a.Y);
        if (a.Y <= py) {
            if (b.Y > py && cross > 0)
                ++winding;
        } else if (b.Y <= py && cross < 0)
            --winding;
    }
    return winding != 0;
}

TColor PaletteColor(TColor color) { return ColorToRGB(color) | 0x02000000; }

// source and dest must be two different bitmaps, because dest is resized before the cell is read
// from source.
void AssignBitmapCell(TBitmap* source, TBitmap* dest, int cols, int rows, int index)
{
    if (!source || !dest || source->Empty())
        return;
    // Raising both counts to at least 1 also keeps the divisions below from dividing by zero.
    cols = std::max(1, cols);
    rows = std::max(1, rows);
    index = std::max(0, index);
    // A cell past the last one would be read from outside the picture.
    if (static_cast<int64_t>(index) >= static_cast<int64_t>(cols) * rows)
        return;
    // Whole division: a strip 50 pixels wide with 4 columns gives cells of 12, and its last 2
    // pixel columns belong to no cell.
    int cellWidth = source->GetWidth() / cols;
    int cellHeight = source->GetHeight() / rows;
    if (cellWidth < 1 || cellHeight < 1)
        return;
    // Cells run left to right, then down: with 4 columns, index 5 is column 1 of row 1.
    int col = index % cols;
    int row = index / cols;
    dest->SetSize(cellWidth, cellHeight);
    BitBlt(*dest, 0, 0, cellWidth, cellHeight, source, col * cellWidth, row * cellHeight, SRCCOPY);
    dest->SetPixelFormat(source->GetPixelFormat());
    dest->SetTransparentColor(source->GetTransparentColor());
    dest->SetTransparent(source->GetTransparent());
}

namespace {

// Copies the pixels and the pixel format but not the transparency settings. The callers turn the
// copy into a mask, which would destroy the picture if it were done on the bitmap itself.
std::unique_ptr<TBitmap> CopyOf(TBitmap& bitmap)
{
    auto copy = std::make_unique<TBitmap>(bitmap.GetWidth(), bitmap.GetHeight());
    BitBlt(*copy, 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), &bitmap, 0, 0, SRCCOPY);
    copy->SetPixelFormat(bitmap.GetPixelFormat());
    return copy;
}

}

std::unique_ptr<TBitmap> ChangeBitmapColor(TBitmap& bitmap, TColor color, TColor newColor)
{
    auto result = std::make_unique<TBitmap>(bitmap.GetWidth(), bitmap.GetHeight());
    if (bitmap.Empty())
        return result;
    result->GetCanvas().GetBrush().SetColor(newColor);
    result->GetCanvas().FillRect(Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    // The mask is white where the replaced colour is; the picture goes
    // through where it is black.
    auto mask = CopyOf(bitmap);
    MakeMonochrome(*mask, color);
    // The picture has to be in result before the next step, since that operation keeps the
    // destination wherever the mask is black. It computes ((destination XOR brush) AND mask) XOR
    // destination: a white mask pixel yields the brush, a black one the destination.
    BitBlt(*result, 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), &bitmap, 0, 0, SRCCOPY);
    BitBlt(*result, 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), mask.get(), 0, 0, ROP_DSPDxax,
        TRasterBrush::Solid(newColor));
    return result;
}

std::unique_ptr<TBitmap> CreateDisabledBitmapEx(TBitmap& bitmap, TColor outlineColor, TColor backColor,
    TColor highlightColor, TColor shadowColor, bool drawHighlight)
{
    int w = bitmap.GetWidth();
    int h = bitmap.GetHeight();
    auto result = std::make_unique<TBitmap>(w, h);
    if (bitmap.Empty())
        return result;
    // The figure: white where the outline colour is, black elsewhere.
    auto work = CopyOf(bitmap);
    MakeMonochrome(*work, IsMonochrome(bitmap) ? ColorToRGB(outlineColor) : outlineColor);
    result->GetCanvas().GetBrush().SetColor(backColor);
    result->GetCanvas().FillRect(Rect(0, 0, w, h));
    // The colours that the mask's black and white bits take when they meet the colour bitmap. Here
    // they keep their sense, so the brush lands on the white figure; ImageListDrawDisabled swaps
    // the two because its mask is black where the picture is.
    TRasterColors colors { clBlack, clWhite };
    // The highlight goes first so that the shadow covers it where they meet. With figure pixels at
    // (3,3) and (4,4), the highlight of the first falls on (4,4) and is then painted over by the
    // shadow of the second; only (5,5) keeps the highlight. Highlight pixels pushed past the right
    // or bottom edge are lost.
    if (drawHighlight)
        BitBlt(*result, 1, 1, w, h, work.get(), 0, 0, ROP_DSPDxax, TRasterBrush::Solid(highlightColor), colors);
    BitBlt(*result, 0, 0, w, h, work.get(), 0, 0, ROP_DSPDxax, TRasterBrush::Solid(shadowColor), colors);
    return result;
}

std::unique_ptr<TBitmap> CreateDisabledBitmap(TBitmap& bitmap, TColor outlineColor)
{
    return CreateDisabledBitmapEx(bitmap, outlineColor, clBtnFace, clBtnHighlight, clBtnShadow, true);
}

// The pattern repeats every 2 pixels and 8 is a multiple of 2, so tiles laid side by side join
// without a seam.
std::unique_ptr<TBitmap> CreateTwoColorsBrushPattern(TColor color1, TColor color2)
{
    auto result = std::make_unique<TBitmap>(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            SetPixel(*result, x, y, (x % 2) == (y % 2) ? color2 : color1);
    return result;
}

void StretchBltTransparent(TBitmap& dest, int dstX, int dstY, int dstW, int dstH, TBitmap& source, int srcX, int srcY,
    int srcW, int srcH, TColor transparentColor)
{
    if (dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0 || source.Empty())
        return;
    // The source area alone; what lies outside the source stays black in
    // the colour copy and counts as opaque nowhere (the mask is white there).
    TBitmap colour(srcW, srcH);
    // Filling with the transparent colour first makes every pixel that the copy below does not
    // reach transparent. The AND takes off the mark that PaletteColor adds and leaves the plain
    // RGB value.
    colour.GetCanvas().GetBrush().SetColor(PaletteColor(transparentColor) & 0xFFFFFF);
    colour.GetCanvas().FillRect(Rect(0, 0, srcW, srcH));
    BitBlt(colour, 0, 0, srcW, srcH, &source, srcX, srcY, SRCCOPY);
    TBitmap mask(srcW, srcH);
    BitBlt(mask, 0, 0, srcW, srcH, &colour, 0, 0, SRCCOPY);
    MakeMonochrome(mask, PaletteColor(transparentColor) & 0xFFFFFF);
    TBitmap inverseMask(srcW, srcH);
    inverseMask.SetPixelFormat(pf1bit);
    BitBlt(inverseMask, 0, 0, srcW, srcH, &mask, 0, 0, NOTSRCCOPY);
    TBitmap work(dstW, dstH);
    // The steps are combined on a copy of the destination area, so dest is written once, with the
    // finished pixels.
    BitBlt(work, 0, 0, dstW, dstH, &dest, dstX, dstY, SRCCOPY);
    // The white mask keeps the destination and the black mask clears a hole for the opaque pixels.
    // An opaque red pixel over blue: blue AND black is black, red AND white stays red, and black
    // OR red is red. A transparent pixel over blue: blue AND white stays blue, the colour copy
    // becomes black, and the OR leaves blue.
    StretchBlt(work, Rect(0, 0, dstW, dstH), &mask, Rect(0, 0, srcW, srcH), SRCAND);
    // Transparent pixels must be black before the OR, or their colour would mix into the
    // destination. This works at source size; the mask and the picture are then stretched between
    // the same rectangles, so they stay aligned.
    BitBlt(colour, 0, 0, srcW, srcH, &inverseMask, 0, 0, SRCAND);
    StretchBlt(work, Rect(0, 0, dstW, dstH), &colour, Rect(0, 0, srcW, srcH), SRCPAINT);
    BitBlt(dest, dstX, dstY, dstW, dstH, &work, 0, 0, SRCCOPY);
}

void StretchBitmapRectTransparent(TBitmap& dest, int dstX, int dstY, int dstW, int dstH, const TRect& sourceRect,
    TBitmap& bitmap, TColor transparentColor)
{
    if (bitmap.Empty())
        return;
    TRect src = sourceRect;
    if (src.Width() < 1 || src.Height() < 1)
        src = Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
    // One side below 1 replaces both: a 16 × 16 source asked for at 40 × 0 is drawn at 16 × 16,
    // not 40 × 16.
    if (dstW < 1 || dstH < 1) {
        dstW = src.Width();
        dstH = src.Height();
    }
    if (transparentColor == clNone) {
        StretchBlt(dest, Rect(dstX, dstY, dstX + dstW, dstY + dstH), &bitmap, src, SRCCOPY);
        return;
    }
    // The special values are sorted out before ColorToRGB, which is meant for real colours.
    // clDefault is tested ahead of the monochrome case, so a monochrome bitmap drawn with
    // clDefault also takes its bottom-left pixel.
    if (transparentColor == clDefault)
        transparentColor = bitmap.GetPixel(0, bitmap.GetHeight() - 1);
    else if (IsMonochrome(bitmap))
        transparentColor = clWhite;
    else
        transparentColor = ColorToRGB(transparentColor);
    StretchBltTransparent(dest, dstX, dstY, dstW, dstH, bitmap, src.Left, src.Top, src.Width(), src.Height(),
        transparentColor);
}

void DrawBitmapRectTransparent(TBitmap& dest, int dstX, int dstY, const TRect& sourceRect, TBitmap& bitmap,
    TColor transparentColor)
{
    // The rectangle is settled here as well because its size is passed on as the destination size,
    // which makes the drawing unstretched.
    TRect src = sourceRect;
    if (src.Width() < 1 || src.Height() < 1)
        src = Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
    StretchBitmapRectTransparent(dest, dstX, dstY, src.Width(), src.Height(), src, bitmap, transparentColor);
}

void DrawTransparentBitmap(TBitmap& dest, TBitmap& bitmap, int dstX, int dstY, TColor transparentColor)
{
    StretchBltTransparent(dest, dstX, dstY, bitmap.GetWidth(), bitmap.GetHeight(), bitmap, 0, 0, bitmap.GetWidth(),
        bitmap.GetHeight(), transparentColor);
}

void DrawBitmapTransparent(TBitmap& dest, int dstX, int dstY, TBitmap& bitmap, TColor transparentColor)
{
    StretchBitmapRectTransparent(dest, dstX, dstY, bitmap.GetWidth(), bitmap.GetHeight(),
        Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), bitmap, transparentColor);
}

namespace {

// The off-screen picture of wrapped cell texts: grown, never shrunk.
TBitmap& TextBitmap()
{
    // One bitmap serves all calls and still holds earlier texts, so a user must fill the area it
    // needs first. It must not be used from two threads at once.
    static TBitmap bitmap;
    return bitmap;
}

}

void WriteText(TCanvas& canvas, const TRect& rect, int dx, int dy, const std::string& text, TAlignment alignment,
    bool wordWrap, bool rightToLeft)
{
    int textWidth = canvas.TextWidth(text);
    // On the direct path dx matters for left alignment only. In a cell from 10 to 110, a text 40
    // wide starts at 67 when right-aligned and at 10 + 50 - 20 = 40 when centred.
    int fastX = rect.Left + dx;
    if (alignment == taRightJustify)
        fastX = rect.Right - textWidth - 3;
    else if (alignment == taCenter)
        fastX = rect.Left + (rect.Right - rect.Left) / 2 - textWidth / 2;
    // Text that starts left of the cell would leak out of it: it takes the
    // off-screen path too, which clips on every side.
    bool slow = wordWrap || text.find('\r') != std::string::npos || fastX < rect.Left;
    if (!slow) {
        TBrushStyle style = canvas.GetBrush().GetStyle();
        // The larger of the two right edges keeps the box from turning inside out when the text
        // would start beyond the cell; the box then has no width.
        TRect box = Rect(fastX, rect.Top + dy, std::max(fastX, rect.Right), rect.Bottom);
        // A clear brush means that the background already in the cell stays.
        if (style != bsClear)
            canvas.FillRect(rect);
        // Text is drawn with a clear brush so that it does not paint its own background; the
        // caller's style is put back afterwards.
        canvas.GetBrush().SetStyle(bsClear);
        canvas.DrawText(text, box, DT_SINGLELINE | DT_NOPREFIX | (rightToLeft ? DT_RTLREADING : 0));
        canvas.GetBrush().SetStyle(style);
        return;
    }
    int w = std::max(0, rect.Width());
    int h = std::max(0, rect.Height());
    if (w == 0 || h == 0)
        return;
    TBitmap& bitmap = TextBitmap();
    // Each side grows on its own: after a 100 × 20 cell, one of 60 × 40 makes the bitmap 100 × 40.
    bitmap.SetSize(std::max(bitmap.GetWidth(), w), std::max(bitmap.GetHeight(), h));
    TCanvas& bc = bitmap.GetCanvas();
    bc.GetFont().Assign(canvas.GetFont());
    bc.GetBrush().SetColor(canvas.GetBrush().GetColor());
    // The previous call left this brush clear, so it has to be solid again before the fill. This
    // path paints the background even when the caller's brush is clear, unlike the direct path.
    bc.GetBrush().SetStyle(bsSolid);
    bc.FillRect(Rect(0, 0, w, h));
    bc.GetBrush().SetStyle(bsClear);
    unsigned flags = DT_EXPANDTABS | DT_NOPREFIX;
    if (alignment == taRightJustify)
        flags |= DT_RIGHT;
    else if (alignment == taCenter)
        flags |= DT_CENTER;
    if (wordWrap)
        flags |= DT_WORDBREAK;
    if (rightToLeft)
        flags |= DT_RTLREADING;
    TRect box = Rect(dx, dy, w - 1, h - 1);
    bc.DrawText(text, box, flags);
    // The shared bitmap can be larger than the cell, so exactly w × h is cut out of it. This cut
    // is what clips the text on the right and at the bottom.
    TBitmap cell(w, h);
    BitBlt(cell, 0, 0, w, h, &bitmap, 0, 0, SRCCOPY);
    canvas.Draw(rect.Left, rect.Top, cell);
}

void DrawCellTextEx(TCanvas& canvas, int, int, const std::string& s, const TRect& rect, TAlignment align,
    TVertAlignment vertAlign, bool wordWrap, bool rightToLeft)
{
    // The height of a single line sets the offset, so wrapped text is placed by its first line and
    // runs down from there. In a cell 20 high with a line of 13, dy is 2 at the top, (20 - 13) / 2
    // = 3 in the centre and 7 at the bottom. The lower limits keep tall text from starting above
    // the cell.
    int dy = 2;
    int height = rect.Height();
    if (vertAlign == vaCenter)
        dy = std::max(1, (height - canvas.TextHeight("W")) / 2);
    else if (vertAlign == vaBottomJustify)
        dy = std::max(2, height - canvas.TextHeight("W"));
    WriteText(canvas, rect, 2, dy, s, align, wordWrap, rightToLeft);
}

void DrawCellText(TCanvas& canvas, int aCol, int aRow, const std::string& s, const TRect& rect, TAlignment align,
    TVertAlignment vertAlign, bool rightToLeft)
{
    DrawCellTextEx(canvas, aCol, aRow, s, rect, align, vertAlign, align == taCenter, rightToLeft);
}

void DrawCellBitmap(TCanvas& canvas, int, int, TBitmap& bitmap, const TRect& rect)
{
    if (bitmap.Empty())
        return;
    // A 16 pixel bitmap between 10 and 50 starts at (60 - 16) / 2 = 22, which leaves 12 on both
    // sides. A bitmap larger than rect sticks out evenly, as nothing is clipped here.
    canvas.Draw((rect.Left + rect.Right - bitmap.GetWidth()) / 2, (rect.Top + rect.Bottom - bitmap.GetHeight()) / 2,
        bitmap);
}

namespace {

// The byte offsets where each UTF-8 character starts.
std::vector<size_t> CharStarts(const std::string& text)
{
    std::vector<size_t> starts;
    // Bytes of the form 10xxxxxx continue a character and are passed over: for the two bytes C3 A9
    // only the position of C3 is kept.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    return starts;
}

}

std::string MinimizeText(const std::string& text, TCanvas& canvas, int maxWidth)
{
    std::string result = text;
    std::vector<size_t> starts = CharStarts(text);
    int length = static_cast<int>(starts.size());
    // Each round cuts the original text anew, so the dots never pile up. "Hello" becomes "Hel...",
    // "He...", "H..." and at last "...". An empty text never enters the loop and comes back empty,
    // whatever maxWidth is.
    for (int i = 2; i - 1 <= length && canvas.TextWidth(result) > maxWidth; ++i) {
        int keep = std::max(0, length - i);
        size_t bytes = keep < length ? starts[static_cast<size_t>(keep)] : text.size();
        result = text.substr(0, bytes) + "...";
    }
    return result;
}

TSize GetAveCharSize(TCanvas& canvas)
{
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    TSize size = canvas.TextExtent(letters);
    // The sample has 52 letters; the division rounds down, so an extent of 370 gives 7. The height
    // is that of the whole line.
    return TSize { size.cx / 52, size.cy };
}

// The canvas keeps the brush, and past the single-colour case the pen settings, that are made
// here; a caller that needs its own must set them again.
void GradientFillRect(TCanvas& canvas, const TRect& rect, TColor startColor, TColor endColor,
    TFillDirection direction, int colors)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    if (colors < 2) {
        canvas.GetBrush().SetStyle(bsSolid);
        canvas.GetBrush().SetColor(startColor);
        canvas.FillRect(rect);
        return;
    }
    TColor start = ColorToRGB(startColor);
    TColor end = ColorToRGB(endColor);
    // The bands are always painted from the top or left. A backward direction only swaps the two
    // end colours.
    bool forward = direction == fdTopToBottom || direction == fdLeftToRight;
    bool vertical = direction == fdTopToBottom || direction == fdBottomToTop;
    TColor from = forward ? start : end;
    TColor to = forward ? end : start;
    int dr = GetRValue(to) - GetRValue(from);
    int dg = GetGValue(to) - GetGValue(from);
    int db = GetBValue(to) - GetBValue(from);
    int extent = vertical ? rect.Height() : rect.Width();
    // Not more bands than pixels, so that a band is at least one pixel, and not fewer than 2,
    // because the colour steps divide by n - 1. An extent of 1 still gives n = 2 and a band of 0:
    // the loop is skipped and the remainder fills the whole rectangle.
    int n = std::max(2, std::min(colors, extent));
    int band = extent / n;
    canvas.GetPen().SetStyle(psSolid);
    canvas.GetPen().SetMode(pmCopy);
    canvas.GetBrush().SetStyle(bsSolid);
    if (band > 0)
        for (int i = 0; i < n; ++i) {
            // Dividing by n - 1 makes the first band exactly from and the last exactly to. For red
            // falling from 255 to 0 in 8 bands, band 1 is 255 - 36 = 219.
            canvas.GetBrush().SetColor(RGB(GetRValue(from) + MulDiv(i, dr, n - 1), GetGValue(from) + MulDiv(i, dg, n - 1),
                GetBValue(from) + MulDiv(i, db, n - 1)));
            if (vertical)
                canvas.FillRect(Rect(rect.Left, rect.Top + i * band, rect.Right, rect.Top + (i + 1) * band));
            else
                canvas.FillRect(Rect(rect.Left + i * band, rect.Top, rect.Left + (i + 1) * band, rect.Bottom));
        }
    // The pixels left over by the division extend the last band in the same colour: 100 pixels in
    // 8 bands of 12 leave 4 at the bottom or right edge.
    int remainder = extent % n;
    if (remainder > 0) {
        canvas.GetBrush().SetColor(forward ? endColor : startColor);
        if (vertical)
            canvas.FillRect(Rect(rect.Left, rect.Bottom - remainder, rect.Right, rect.Bottom));
        else
            canvas.FillRect(Rect(rect.Right - remainder, rect.Top, rect.Right, rect.Bottom));
    }
}

void ShadeRect(TBitmap& bitmap, const TRect& rect)
{
    static const std::array<uint8_t, 8> hatch { 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88 };
    // The operation needs only the brush and the destination, hence no source. White brush pixels
    // leave the destination as it is and black ones clear it.
    BitBlt(bitmap, rect.Left, rect.Top, rect.Width(), rect.Height(), nullptr, 0, 0, ROP_PDa,
        TRasterBrush::Mono(hatch, clWhite, clBlack));
}

void CopyParentImage(TControl* control, TBitmap& dest)
{
    if (!control || !control->GetParent())
        return;
    TWinControl* parent = control->GetParent();
    // The parent's background, then its own painting.
    TBitmap behind(parent->GetClientWidth(), parent->GetClientHeight());
    if (!behind.Empty()) {
        behind.GetCanvas().GetBrush().SetColor(parent->GetColor());
        behind.GetCanvas().FillRect(Rect(0, 0, behind.GetWidth(), behind.GetHeight()));
        // A parent that is not a TCustomControl gives just its plain background colour.
        if (auto* painted = dynamic_cast<TCustomControl*>(parent))
            painted->PaintTo(behind);
        // The control's position is relative to the parent's client area, so it serves directly as
        // the offset into behind.
        BitBlt(dest, 0, 0, control->GetWidth(), control->GetHeight(), &behind, control->GetLeft(), control->GetTop(),
            SRCCOPY);
    }
    TRect bounds = control->GetBoundsRect();
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* child = parent->GetControl(i);
        // Controls are painted in list order, so those after this one lie in front of it and do
        // not belong in its background.
        if (child == control)
            break;
        auto* graphic = dynamic_cast<TGraphicControl*>(child);
        if (!graphic || !graphic->GetVisible())
            continue;
        TRect r = graphic->GetBoundsRect();
        // Rectangles that merely touch do not overlap: a sibling whose Right equals this control's
        // Left is skipped.
        if (r.Right <= bounds.Left || r.Left >= bounds.Right || r.Bottom <= bounds.Top || r.Top >= bounds.Bottom)
            continue;
        TBitmap sibling;
        graphic->PaintTo(sibling);
        // From parent coordinates to the control's own: for a control at 20, a sibling at 30 lands
        // at 10 and one at 10 lands at -10, so that only its overlapping part reaches dest.
        BitBlt(dest, r.Left - bounds.Left, r.Top - bounds.Top, sibling.GetWidth(), sibling.GetHeight(), &sibling, 0, 0,
            SRCCOPY);
    }
}

void ResourceNotFound(const std::string& name) { throw EResNotFound("Resource " + name + " not found"); }

void ResourceNotFound(int id) { ResourceNotFound(std::to_string(id)); }

namespace {

// A missing picture, as one that holds no image, gives none.
template <class TPicture>
std::unique_ptr<TPicture> LoadPictureResource(const std::string& moduleName, TResourceKind kind,
    const std::string& resourceName)
{
    const TPictureResource* found = FindResource(moduleName, kind, resourceName);
    auto picture = std::make_unique<TPicture>();
    if (!found || !picture->LoadFromBytes(found->Bytes))
        return nullptr;
    return picture;
}

}

std::unique_ptr<TBitmap> MakeModuleBitmap(const std::string& moduleName, const std::string& resourceName)
{
    return LoadPictureResource<TBitmap>(moduleName, rkBitmap, resourceName);
}

std::unique_ptr<TBitmap> MakeModuleBitmap(const std::string& moduleName, int resourceId)
{
    // Numbered pictures are found through a name made from the number, so both kinds share one
    // lookup.
    return LoadPictureResource<TBitmap>(moduleName, rkBitmap, ResourceIdName(resourceId));
}

std::unique_ptr<TBitmap> MakeBitmap(const std::string& resourceName) { return MakeModuleBitmap(MainInstance, resourceName); }

std::unique_ptr<TBitmap> MakeBitmapID(int resourceId) { return MakeModuleBitmap(MainInstance, resourceId); }

std::unique_ptr<TIcon> MakeModuleIcon(const std::string& moduleName, const std::string& resourceName)
{
    return LoadPictureResource<TIcon>(moduleName, rkIcon, resourceName);
}

std::unique_ptr<TIcon> MakeModuleIcon(const std::string& moduleName, int resourceId)
{
    return LoadPictureResource<TIcon>(moduleName, rkIcon, ResourceIdName(resourceId));
}

std::unique_ptr<TIcon> MakeIcon(const std::string& resourceName) { return MakeModuleIcon(MainInstance, resourceName); }

std::unique_ptr<TIcon> MakeIconID(int resourceId) { return MakeModuleIcon(MainInstance, resourceId); }

std::unique_ptr<TBitmap> CreateBitmapFromIcon(const TIcon& icon, TColor backColor)
{
    if (icon.Empty())
        throw EInvalidOperation("Cannot make a bitmap of an empty icon");
    auto bitmap = std::make_unique<TBitmap>(icon.GetWidth(), icon.GetHeight());
    TCanvas& canvas = bitmap->GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(backColor);
    // The fill must come before the icon, so that backColor shows through the icon's transparent
    // parts. Pixels of the icon that have this very colour become transparent too, so backColor
    // should be one that the icon does not use.
    canvas.FillRect(Rect(0, 0, icon.GetWidth(), icon.GetHeight()));
    canvas.Draw(0, 0, icon);
    bitmap->SetTransparentColor(backColor);
    bitmap->SetTransparent(true);
    return bitmap;
}

std::unique_ptr<TIcon> CreateIconFromBitmap(TBitmap& bitmap, TColor transparentColor)
{
    if (bitmap.Empty())
        throw EInvalidOperation("Cannot make an icon of an empty bitmap");
    // clDefault is replaced by a real colour before the image list compares pixels with it.
    if (transparentColor == clDefault)
        transparentColor = bitmap.GetTransparentColor();
    // The image list's mask is the one place that turns a colour into
    // see-through pixels.
    TImageList list(nullptr);
    // With the list's image size equal to the bitmap's, the whole bitmap becomes one image, the
    // one at index 0.
    list.SetSize(bitmap.GetWidth(), bitmap.GetHeight());
    list.AddMasked(bitmap, transparentColor);
    auto icon = std::make_unique<TIcon>();
    icon->Assign(list.Image(0));
    return icon;
}

int PaletteEntries(const TBitmap&) { return 0; }

TScreenCanvas::~TScreenCanvas() { FreeHandle(); }

TCanvas& TScreenCanvas::GetCanvas()
{
    CreateHandle();
    return FDeviceContext->GetCanvas();
}

void TScreenCanvas::CreateHandle()
{
    // The picture belongs to the platform; this class only borrows the pointer and never deletes
    // it.
    if (!FDeviceContext)
        FDeviceContext = &ScreenImage();
}

void TScreenCanvas::FreeHandle()
{
    // The picture is shared with other screen drawing, so an origin left behind would shift
    // whatever is drawn through its canvas later. The test allows repeated calls, as when the
    // destructor follows an explicit FreeHandle.
    if (FDeviceContext)
        FDeviceContext->GetCanvas().SetWindowOrigin(TPoint {});
    FDeviceContext = nullptr;
}

// The window origin is subtracted from drawing coordinates, hence the minus signs: with x = 100
// the origin is -100 and a point at 0 lands at 0 - (-100) = 100. GetCanvas attaches the picture if
// need be.
void TScreenCanvas::SetOrigin(int x, int y) { GetCanvas().SetWindowOrigin(TPoint { -x, -y }); }

void PaintInverseRect(const TPoint& rectOrg, const TPoint& rectEnd)
{
    // Corners (50,40) and (10,60) give left 10, top 40 and a size of 40 × 20. Inverting the same
    // rectangle a second time restores it.
    int left = std::min(rectOrg.X, rectEnd.X);
    int top = std::min(rectOrg.Y, rectEnd.Y);
    BitBlt(ScreenImage(), left, top, std::abs(rectEnd.X - rectOrg.X), std::abs(rectEnd.Y - rectOrg.Y), nullptr, 0, 0,
        DSTINVERT);
}

namespace {

// Pattern XOR destination.
constexpr uint32_t PATINVERT = 0x005A0049;

// A dotted frame: the pixels whose column and row add up to an even number
// inverted, each pixel of the frame once (the corners are not inverted
// twice, which would take them out again).
void FocusFrame(TBitmap& bitmap, const TRect& r)
{
    static const std::array<uint8_t, 8> dots { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 };
    TRasterBrush brush = TRasterBrush::Mono(dots, clBlack, clWhite);
    int w = r.Width();
    int h = r.Height();
    BitBlt(bitmap, r.Left, r.Top, w, 1, nullptr, 0, 0, PATINVERT, brush);
    // In a frame one pixel high the top and bottom rows are the same, and a second inversion would
    // undo the first.
    if (h > 1)
        BitBlt(bitmap, r.Left, r.Bottom - 1, w, 1, nullptr, 0, 0, PATINVERT, brush);
    if (h > 2) {
        // The sides leave out the rows already done. A 5 × 4 frame takes 5 + 5 pixels for the rows
        // and 2 + 2 for the sides, which is its 14 border pixels once each.
        BitBlt(bitmap, r.Left, r.Top + 1, 1, h - 2, nullptr, 0, 0, PATINVERT, brush);
        if (w > 1)
            BitBlt(bitmap, r.Right - 1, r.Top + 1, 1, h - 2, nullptr, 0, 0, PATINVERT, brush);
    }
}

}

void DrawInvertFrame(const TRect& screenRect, int width)
{
    TBitmap& screen = ScreenImage();
    for (int i = 0; i < width; ++i) {
        TRect r = Rect(screenRect.Left + i, screenRect.Top + i, screenRect.Right - i, screenRect.Bottom - i);
        // Stops once the frames have shrunk to nothing: in a 4 × 4 rectangle with width 3, the
        // frames are 4 × 4 and 2 × 2, and the third is empty.
        if (r.Width() <= 0 || r.Height() <= 0)
            break;
        FocusFrame(screen, r);
    }
}

void ImageListDrawDisabled(TImageList& images, TBitmap& dest, int x, int y, int index, TColor highlightColor,
    TColor grayColor, bool drawHighlight)
{
    if (index < 0 || index >= images.GetCount() || images.GetWidth() <= 0 || images.GetHeight() <= 0)
        return;
    // White where transparent, black where opaque; on the destination the
    // opaque bits take the text colour (white), so the brush goes there.
    TBitmap work;
    GetImageMask(images, index, work);
    TRasterColors colors { clWhite, clBlack };
    int w = images.GetWidth();
    int h = images.GetHeight();
    if (drawHighlight)
        BitBlt(dest, x + 1, y + 1, w, h, &work, 0, 0, ROP_DSPDxax, TRasterBrush::Solid(highlightColor), colors);
    // Transparent pixels leave dest untouched, as no background is filled here, unlike in
    // CreateDisabledBitmapEx. The gray goes last so that it covers the highlight where they
    // overlap.
    BitBlt(dest, x, y, w, h, &work, 0, 0, ROP_DSPDxax, TRasterBrush::Solid(grayColor), colors);
}

std::unique_ptr<TFont> CreateRotatedFont(const TFont& font, int angle)
{
    auto rotated = std::make_unique<TFont>();
    rotated->Assign(font);
    if (SameText(font.GetName(), "Default"))
        rotated->SetName(TFont().GetName());
    // The orientation is in tenths of a degree: 45 becomes 450.
    rotated->SetOrientation(angle * 10);
    return rotated;
}

std::string GlyphPictureText(std::span<const char* const> rows, std::initializer_list<TGlyphInk> inks)
{
    // The width comes from the first row alone. The other rows must be as long, or the number of
    // pixels will not agree with the size in the header.
    const size_t width = rows.empty() ? 0 : std::char_traits<char>::length(rows.front());
    std::string out = "P3\n" + std::to_string(width) + " " + std::to_string(rows.size()) + "\n255\n";
    for (const char* row : rows) {
        for (const char* p = row; *p; ++p) {
            const char* rgb = "255 0 255";
            // The search runs through all the inks, so the last one wins if a letter is named
            // twice. With X as "0 0 0", the row "X." gives "0 0 0 255 0 255 ".
            for (const TGlyphInk& ink : inks)
                if (ink.Letter == *p)
                    rgb = ink.Rgb;
            out += rgb;
            out += ' ';
        }
        out += '\n';
    }
    return out;
}

std::unique_ptr<TBitmap> KitResourceBitmap(const char* name, const std::function<std::string()>& text)
{
    // text is called only while the name is not registered, so the picture is normally built on
    // first use and later calls find the entry. Each call still loads a separate bitmap, which the
    // caller owns.
    if (!FindResource(MainInstance, rkBitmap, name))
        RegisterResource(MainInstance, rkBitmap, name, TPictureResource { text(), {} });
    std::unique_ptr<TBitmap> b = MakeBitmap(name);
    return b ? std::move(b) : std::make_unique<TBitmap>();
}
