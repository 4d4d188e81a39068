/*
 * Draws on bitmaps in software with Windows-style ternary raster operations, combining brush
 * pattern, source and destination bit by bit. BitBlt hands over to StretchBlt, which brings both
 * pictures to 32-bit pixels, picks the operation from the rop code and lets Blend walk the pixels.
 * Colours pass through ToRgb32 on the way, so that they can be compared and combined with masked
 * pixels. Monochrome pictures are kept as 32-bit black and white too and are told apart by their
 * pixel format alone.
 */
#include "platform/gdi/raster.h"

#include <QImage>

#include <algorithm>
#include <limits>
#include <vector>

// Multiplies in 64 bits, so only the final quotient can fail to fit. A zero divisor or a quotient
// beyond 32 bits gives -1, which is also a possible true result, so a caller cannot tell them
// apart.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    int64_t product = static_cast<int64_t>(a) * b;
    int64_t quotient = product / c;
    int64_t remainder = product % c;
    // Halves and more round away from zero: compare twice the remainder with
    // the divisor, both as magnitudes.
    uint64_t r2 = static_cast<uint64_t>(remainder < 0 ? -remainder : remainder) * 2;
    uint64_t cm = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : static_cast<int64_t>(c));
    // For 5 * 1 / 2 the quotient is 2 and the remainder 1, so 2 >= 2 moves it to 3; -5 gives -3.
    // The direction comes from the operands, because a quotient of 0 has no sign: -1 * 1 / 2 must
    // still become -1.
    if (r2 >= cm)
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    if (quotient > std::numeric_limits<int32_t>::max() || quotient < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(quotient);
}

TRasterBrush TRasterBrush::Solid(TColor color)
{
    TRasterBrush b;
    b.Color = color;
    return b;
}

TRasterBrush TRasterBrush::Mono(const std::array<uint8_t, 8>& pattern, TColor textColor, TColor bkColor)
{
    TRasterBrush b;
    b.HasPattern = true;
    b.Pattern = pattern;
    b.TextColor = textColor;
    b.BkColor = bkColor;
    return b;
}

// A set bit gives BkColor and a clear one TextColor; the highest bit of a row is its leftmost
// pixel.
TColor TRasterBrush::At(int x, int y) const
{
    if (!HasPattern)
        return ColorToRGB(Color);
    // Adding 8 before the second remainder keeps negative coordinates in the pattern: y = -1 gives
    // -1, then 7, the last row.
    uint8_t row = Pattern[static_cast<size_t>(((y % 8) + 8) % 8)];
    bool set = (row >> (7 - ((x % 8) + 8) % 8)) & 1;
    return ColorToRGB(set ? BkColor : TextColor);
}

namespace {

// Gives 0x00RRGGBB, the layout of a Format_RGB32 pixel with its top byte cleared. Compare it only
// with pixels masked by 0xFFFFFF.
uint32_t ToRgb32(TColor c)
{
    c = ColorToRGB(c);
    return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8
        | static_cast<uint32_t>(GetBValue(c));
}

// Evaluates the ternary operation on every bit of p, s and d.
uint32_t Rop3(uint8_t table, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t result = 0;
    for (int index = 0; index < 8; ++index) {
        if (!((table >> index) & 1))
            continue;
        // Bit number index of the table answers for pattern * 4 + source * 2 + destination. Table
        // 0xCC has bits 2, 3, 6 and 7 set, just the cases where the source bit is 1, so the result
        // is s.
        uint32_t pm = (index & 4) ? p : ~p;
        uint32_t sm = (index & 2) ? s : ~s;
        uint32_t dm = (index & 1) ? d : ~d;
        result |= pm & sm & dm;
    }
    // The complements above also set bits in the top byte, which is no part of the colour.
    return result & 0xFFFFFF;
}

// The mask 0x33 picks the four cases with a source bit of 0, and the shift by 2 brings their
// partners with a 1 onto them. If the halves agree, the source has no effect: 0xF0 gives 0x30 both
// times, while 0xCC gives 0x33 against 0.
bool UsesSource(uint8_t table) { return ((table >> 2) & 0x33) != (table & 0x33); }

}

// Only bits 16 to 23 of rop count: SRCCOPY, 0x00CC0020, gives table 0xCC.
uint32_t RasterOp(uint32_t rop, uint32_t p, uint32_t s, uint32_t d)
{
    return Rop3(static_cast<uint8_t>((rop >> 16) & 0xFF), p, s, d);
}

bool IsMonochrome(const TBitmap& bitmap) { return bitmap.GetPixelFormat() == pf1bit; }

// Pixels exactly equal to bkColor turn white and all others black, even those one shade away.
void MakeMonochrome(TBitmap& bitmap, TColor bkColor)
{
    int depth = 0;
    QImage* image = bitmap.PaintDevice(depth);
    if (!image->isNull() && image->format() != QImage::Format_RGB32)
        *image = image->convertToFormat(QImage::Format_RGB32);
    uint32_t bk = ToRgb32(bkColor);
    for (int y = 0; y < image->height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image->scanLine(y));
        for (int x = 0; x < image->width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) == bk ? 0xFFFFFFFFu : 0xFF000000u;
    }
    // IsMonochrome goes by this format, so it is set once the pixels hold nothing but black and
    // white.
    bitmap.SetPixelFormat(pf1bit);
}

namespace {

// The raster operation over the clipped rectangles, f giving a pixel's
// result from pattern, source and destination. Pictures are walked through
// their lines: TBitmap keeps 32-bit pixels, whose top byte reads as opaque.
template <typename TOp>
void Blend(QImage& dst, bool monoDest, const QImage* src, bool monoSource, const TRect& destRect,
    const TRect& sourceRect, const TRasterBrush& brush, uint32_t text, uint32_t back, TOp f)
{
    int dw = destRect.Width();
    int dh = destRect.Height();
    int sw = sourceRect.Width();
    int sh = sourceRect.Height();
    // The brush aligns to the destination's (0, 0) and repeats every 8
    // pixels both ways; only pixels at or right of and below it are drawn.
    uint32_t pattern[8][8];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern[y][x] = ToRgb32(brush.At(x, y));
    // Where the destination's pixels map in the source, once per column.
    std::vector<int> sourceX;
    // Rounding down repeats or leaves out columns: 4 source columns on 8 give 0, 0, 1, 1, 2, 2, 3,
    // 3, and 8 on 4 give 0, 2, 4, 6. The product is taken in 64 bits, and dw must not be 0, which
    // StretchBlt sees to.
    if (src) {
        sourceX.resize(static_cast<size_t>(dw));
        for (int i = 0; i < dw; ++i)
            sourceX[static_cast<size_t>(i)] = sourceRect.Left + static_cast<int>(static_cast<int64_t>(i) * sw / dw);
    }
    for (int j = 0; j < dh; ++j) {
        int y = destRect.Top + j;
        // Clipping skips pixels and leaves the rectangles as they are, so the scale of the visible
        // part does not change.
        if (y < 0 || y >= dst.height())
            continue;
        const uint32_t* sourceLine = nullptr;
        if (src) {
            int sy = sourceRect.Top + static_cast<int>(static_cast<int64_t>(j) * sh / dh);
            // Where the source has no pixel, the destination keeps its own.
            if (sy < 0 || sy >= src->height())
                continue;
            sourceLine = reinterpret_cast<const uint32_t*>(src->constScanLine(sy));
        }
        auto* line = reinterpret_cast<uint32_t*>(dst.scanLine(y));
        const uint32_t* patternRow = pattern[y & 7];
        for (int i = 0; i < dw; ++i) {
            int x = destRect.Left + i;
            if (x < 0 || x >= dst.width())
                continue;
            uint32_t s = 0;
            if (sourceLine) {
                int sx = sourceX[static_cast<size_t>(i)];
                if (sx < 0 || sx >= src->width())
                    continue;
                s = sourceLine[sx] & 0xFFFFFF;
                // On a colour destination a monochrome source's white becomes the background
                // colour and its black the text colour. Between two monochrome pictures the pixels
                // pass unchanged.
                if (monoSource && !monoDest)
                    s = (s == 0xFFFFFF) ? back : text;
            }
            uint32_t r = f(patternRow[x & 7], s, line[x] & 0xFFFFFF) & 0xFFFFFF;
            // A monochrome picture holds only black and white.
            if (monoDest)
                r = (r == 0xFFFFFF) ? 0xFFFFFF : 0;
            line[x] = 0xFF000000u | r;
        }
    }
}

}

// Rectangles of zero or negative size draw nothing; they are not mirrored. If the operation
// ignores the source, source may be null and sourceRect is not checked.
void StretchBlt(TBitmap& dest, const TRect& destRect, TBitmap* source, const TRect& sourceRect, uint32_t rop,
    const TRasterBrush& brush, const TRasterColors& colors)
{
    auto table = static_cast<uint8_t>((rop >> 16) & 0xFF);
    int dw = destRect.Width();
    int dh = destRect.Height();
    int sw = sourceRect.Width();
    int sh = sourceRect.Height();
    bool withSource = UsesSource(table);
    if (dw <= 0 || dh <= 0 || (withSource && (!source || sw <= 0 || sh <= 0)))
        return;
    int depth = 0;
    // A copy of the source, so that the destination may be the source too:
    // the copy shares the pixels until the destination is written.
    QImage src;
    bool monoSource = false;
    if (withSource) {
        src = source->PaintDevice(depth)->convertToFormat(QImage::Format_RGB32);
        monoSource = IsMonochrome(*source);
    }
    QImage* dst = dest.PaintDevice(depth);
    if (dst->format() != QImage::Format_RGB32)
        *dst = dst->convertToFormat(QImage::Format_RGB32);
    bool monoDest = IsMonochrome(dest);
    uint32_t text = ToRgb32(colors.TextColor);
    uint32_t back = ToRgb32(colors.BkColor);
    const QImage* from = withSource ? &src : nullptr;
    // Blend is instantiated anew for each operation passed in, so the table is chosen once per
    // call and not once per pixel.
    auto blend = [&](auto f) { Blend(*dst, monoDest, from, monoSource, destRect, sourceRect, brush, text, back, f); };
    // The operations the drawing code uses most, without the truth table.
    switch (table) {
    // The codes follow from the tables of the operands, 0xF0 for pattern, 0xCC for source and 0xAA
    // for destination: 0xCC & 0xAA is 0x88, and ~0xCC & 0xAA is 0x22.
    case 0xCC:
        blend([](uint32_t, uint32_t s, uint32_t) { return s; });
        break;
    case 0x88:
        blend([](uint32_t, uint32_t s, uint32_t d) { return s & d; });
        break;
    case 0xEE:
        blend([](uint32_t, uint32_t s, uint32_t d) { return s | d; });
        break;
    case 0x66:
        blend([](uint32_t, uint32_t s, uint32_t d) { return s ^ d; });
        break;
    case 0x22:
        blend([](uint32_t, uint32_t s, uint32_t d) { return ~s & d; });
        break;
    case 0xF0:
        blend([](uint32_t p, uint32_t, uint32_t) { return p; });
        break;
    default:
        blend([table](uint32_t p, uint32_t s, uint32_t d) { return Rop3(table, p, s, d); });
        break;
    }
}

// Both rectangles get the same size, so StretchBlt's mapping gives each column and row its own
// source pixel.
void BitBlt(TBitmap& dest, int x, int y, int width, int height, TBitmap* source, int sourceX, int sourceY, uint32_t rop,
    const TRasterBrush& brush, const TRasterColors& colors)
{
    StretchBlt(dest, Rect(x, y, x + width, y + height), source, Rect(sourceX, sourceY, sourceX + width, sourceY + height),
        rop, brush, colors);
}

void SetPixel(TBitmap& bitmap, int x, int y, TColor color)
{
    int depth = 0;
    QImage* image = bitmap.PaintDevice(depth);
    // The bounds come from the image itself, so an empty one, with width and height 0, refuses
    // every position.
    if (x < 0 || y < 0 || x >= image->width() || y >= image->height())
        return;
    TColor c = ColorToRGB(color);
    image->setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
}
