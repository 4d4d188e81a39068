/*
 * Pixel combining is checked at three levels: the rounding arithmetic of MulDiv, the free
 * functions that blit between bitmaps with a raster code, and the canvas calls that take their
 * operation from the copy mode. Small bitmaps are painted in known colours, an operation runs, and
 * pixels are read back. Many operations read the destination too, so it is filled before the blit
 * and the loops over operations build a new one for each case. Expected colours are written out
 * for the raster codes and computed through Combine for the copy modes.
 */
#include "platform/gdi/raster.h"
#include "platform/gdi/halftone.h"
#include "platform/core/exception.h"
#include "tests/support/bitmap_support.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

// Failure is reported as -1, both for a zero divisor and for a quotient beyond 32 bits. It is also
// an ordinary result, as -1 * 1 / 2 = -0.5 rounds to -1, so a caller cannot tell the two apart
// from the return value alone.
TEST(MulDiv, RoundsHalvesAwayFromZeroWithAWideProduct)
{
    struct TCase {
        int32_t a, b, c, expected;
    };
    const TCase cases[] = {
        { 10, 3, 4, 8 }, // 7.5 -> 8
        { -10, 3, 4, -8 }, // -7.5 -> -8
        { 10, -3, 4, -8 },
        { -10, -3, -4, -8 },
        { 10, 3, -4, -8 },
        { 7, 1, 3, 2 }, // 2.33 -> 2
        { 5, 1, 3, 2 }, // 1.67 -> 2
        { -5, 1, 3, -2 },
        { 1, 1, 2, 1 }, // 0.5 -> 1
        { -1, 1, 2, -1 },
        { 0, 5, 7, 0 },
        { 100000, 100000, 100000, 100000 }, // the product needs 64 bits
        { INT_MAX, INT_MAX, INT_MAX, INT_MAX },
        { 3, 4, 0, -1 }, // no divisor
        { INT_MAX, 2, 1, -1 }, // does not fit
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Raster, TernaryOperationsCombineBitByBit)
{
    TBitmap src(2, 1);
    Fill(src, RGB(0xF0, 0x0F, 0x33));
    struct TCase {
        uint32_t rop;
        TColor expected;
    };
    const TColor dst = RGB(0xCC, 0xAA, 0x0F);
    const TColor brush = RGB(0x12, 0x34, 0x56);
    // ROP_DSPDxax is D xor (S and (P xor D)) in postfix order. For red, 0x12 xor 0xCC is 0xDE,
    // masked by 0xF0 is 0xD0, and xor 0xCC again is 0x1C, the same as the bitwise choice written
    // in the table.
    const TCase cases[] = {
        { SRCCOPY, RGB(0xF0, 0x0F, 0x33) },
        { SRCAND, RGB(0xC0, 0x0A, 0x03) },
        { SRCPAINT, RGB(0xFC, 0xAF, 0x3F) },
        { SRCINVERT, RGB(0x3C, 0xA5, 0x3C) },
        { NOTSRCCOPY, RGB(0x0F, 0xF0, 0xCC) },
        { DSTINVERT, RGB(0x33, 0x55, 0xF0) },
        { PATCOPY, brush },
        { ROP_PDa, RGB(0x12 & 0xCC, 0x34 & 0xAA, 0x56 & 0x0F) },
        // brush where the source bit is 1, destination where it is 0
        { ROP_DSPDxax, RGB((0x12 & 0xF0) | (0xCC & 0x0F), (0x34 & 0x0F) | (0xAA & 0xF0), (0x56 & 0x33) | (0x0F & 0xCC)) },
    };
    for (const auto& c : cases) {
        TBitmap d(2, 1);
    Fill(d, dst);
        BitBlt(d, 0, 0, 2, 1, &src, 0, 0, c.rop, TRasterBrush::Solid(brush));
        EXPECT_EQ(d.GetPixel(1, 0), c.expected) << std::hex << c.rop;
    }
}

TEST(Raster, MonochromeSourceTakesTextAndBackgroundColours)
{
    TBitmap mono(2, 1);
    SetPixel(mono, 0, 0, clBlack);
    SetPixel(mono, 1, 0, clRed);
    // Pixels equal to the given colour become white and others black, so red turns white here and
    // black stays black.
    MakeMonochrome(mono, clRed);
    EXPECT_EQ(mono.GetPixel(0, 0), clBlack);
    EXPECT_EQ(mono.GetPixel(1, 0), clWhite);
    TBitmap d(2, 1);
    Fill(d, clGreen);
    // A monochrome source supplies no colours of its own: its black pixels take the first colour
    // of TRasterColors and its white ones the second. Pixel 0 is black and becomes blue, pixel 1
    // is white and becomes yellow.
    BitBlt(d, 0, 0, 2, 1, &mono, 0, 0, SRCCOPY, {}, TRasterColors { clBlue, clYellow });
    EXPECT_EQ(d.GetPixel(0, 0), clBlue);
    EXPECT_EQ(d.GetPixel(1, 0), clYellow);
}

TEST(Raster, PatternBrushAlignsToTheDestinationAndNothingOutsideIsTouched)
{
    TBitmap d(10, 3);
    Fill(d, clWhite);
    // One byte per row with the highest bit leftmost, so the eight rows form a diagonal from the
    // top left. Set bits take the last colour passed to Mono, clear bits the one before it.
    std::array<uint8_t, 8> pattern { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 };
    // From x = -2: the blit is clipped to the picture; pixel (x, y) takes
    // pattern bit x of row y whatever the blit's origin.
    BitBlt(d, -2, 0, 20, 2, nullptr, 0, 0, PATCOPY, TRasterBrush::Mono(pattern, clWhite, clBlack));
    // Aligned to the blit's origin at x = -2, this pixel would take bit 2 of 0x80, which is clear,
    // and come out white. Column 8 repeats column 0 since the pattern is 8 wide.
    EXPECT_EQ(d.GetPixel(0, 0), clBlack);
    EXPECT_EQ(d.GetPixel(1, 0), clWhite);
    EXPECT_EQ(d.GetPixel(1, 1), clBlack);
    EXPECT_EQ(d.GetPixel(8, 0), clBlack);
    EXPECT_EQ(d.GetPixel(1, 2), clWhite); // row 2 lies outside the blit
}

TEST(Raster, StretchRepeatsAndDropsWholePixelsAndSourceOutsideIsNotRead)
{
    TBitmap src(2, 1);
    SetPixel(src, 0, 0, clRed);
    SetPixel(src, 1, 0, clBlue);
    TBitmap d(4, 1);
    Fill(d, clWhite);
    StretchBlt(d, Rect(0, 0, 4, 1), &src, Rect(0, 0, 2, 1), SRCCOPY);
    EXPECT_EQ(d.GetPixel(0, 0), clRed);
    EXPECT_EQ(d.GetPixel(1, 0), clRed);
    EXPECT_EQ(d.GetPixel(2, 0), clBlue);
    EXPECT_EQ(d.GetPixel(3, 0), clBlue);
    TBitmap e(4, 1);
    Fill(e, clWhite);
    // Of the source columns 1..4 asked for, only column 1 exists. It lands on destination column
    // 0, and the columns with no source behind them keep their white.
    BitBlt(e, 0, 0, 4, 1, &src, 1, 0, SRCCOPY);
    EXPECT_EQ(e.GetPixel(0, 0), clBlue);
    EXPECT_EQ(e.GetPixel(1, 0), clWhite);
    EXPECT_EQ(e.GetPixel(3, 0), clWhite);
}

namespace {

// A 2 × 2 picture from four colours, row by row.
void Paint2x2(TBitmap& b, const std::array<TColor, 4>& colors)
{
    for (int i = 0; i < 4; ++i)
        SetPixel(b, i % 2, i / 2, colors[static_cast<size_t>(i)]);
}

// Red, green and blue can be handled separately because the modes are bitwise and nothing carries
// into a neighbouring channel.
TColor Combine(TColor p, TColor s, TColor d, uint8_t (*op)(uint8_t, uint8_t, uint8_t))
{
    return RGB(op(GetRValue(p), GetRValue(s), GetRValue(d)), op(GetGValue(p), GetGValue(s), GetGValue(d)),
        op(GetBValue(p), GetBValue(s), GetBValue(d)));
}

}

TEST(CopyMode, EachModeCombinesSourceDestinationAndBrushPixelByPixel)
{
    // In the first pixel red is 0xF0 over 0xCC, which holds all four pairs of source and
    // destination bit, so modes that differ in any one pair give different results.
    const std::array<TColor, 4> source { RGB(0xF0, 0x0F, 0x33), RGB(0x00, 0xFF, 0x55), RGB(0xFF, 0x00, 0xAA),
        RGB(0x3C, 0xC3, 0x99) };
    const std::array<TColor, 4> dest { RGB(0xCC, 0xAA, 0x0F), RGB(0x55, 0x55, 0x55), RGB(0x00, 0x00, 0x00),
        RGB(0xFF, 0xFF, 0xFF) };
    const TColor brush = RGB(0x12, 0x34, 0x56);
    using TOp = uint8_t (*)(uint8_t, uint8_t, uint8_t);
    struct TCase {
        TCopyMode mode;
        const char* name;
        TOp op; // per colour byte: pattern, source, destination
    };
    // The operands are promoted to int, so ~s has its upper bits set until the uint8_t return type
    // cuts them off: ~0xF0 comes back as 0x0F. For the first pixel's red, PatPaint gives 0x12 |
    // 0x0F | 0xCC = 0xDF.
    const TCase cases[] = {
        { cmSrcCopy, "SrcCopy", [](uint8_t, uint8_t s, uint8_t) -> uint8_t { return s; } },
        { cmSrcPaint, "SrcPaint", [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return s | d; } },
        { cmSrcAnd, "SrcAnd", [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return s & d; } },
        { cmSrcInvert, "SrcInvert", [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return s ^ d; } },
        { cmSrcErase, "SrcErase", [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return s & ~d; } },
        { cmNotSrcCopy, "NotSrcCopy", [](uint8_t, uint8_t s, uint8_t) -> uint8_t { return ~s; } },
        { cmNotSrcErase, "NotSrcErase", [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return ~(s | d); } },
        { cmMergeCopy, "MergeCopy", [](uint8_t p, uint8_t s, uint8_t) -> uint8_t { return p & s; } },
        { cmMergePaint, "MergePaint", [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return ~s | d; } },
        { cmPatCopy, "PatCopy", [](uint8_t p, uint8_t, uint8_t) -> uint8_t { return p; } },
        { cmPatPaint, "PatPaint", [](uint8_t p, uint8_t s, uint8_t d) -> uint8_t { return p | ~s | d; } },
        { cmPatInvert, "PatInvert", [](uint8_t p, uint8_t, uint8_t d) -> uint8_t { return p ^ d; } },
        { cmDstInvert, "DstInvert", [](uint8_t, uint8_t, uint8_t d) -> uint8_t { return ~d; } },
        { cmBlackness, "Blackness", [](uint8_t, uint8_t, uint8_t) -> uint8_t { return 0; } },
        { cmWhiteness, "Whiteness", [](uint8_t, uint8_t, uint8_t) -> uint8_t { return 0xFF; } },
    };
    TBitmap src(2, 2);
    Paint2x2(src, source);
    // StretchDraw and CopyRect are given rectangles of the source's own size, so the three ways
    // must agree pixel for pixel.
    enum TWay { wDraw, wStretchDraw, wCopyRect };
    for (const auto& c : cases)
        for (TWay way : { wDraw, wStretchDraw, wCopyRect }) {
            TBitmap d(2, 2);
            Paint2x2(d, dest);
            TCanvas& canvas = d.GetCanvas();
            canvas.GetBrush().SetColor(brush);
            canvas.SetCopyMode(c.mode);
            if (way == wDraw)
                canvas.Draw(0, 0, src);
            else if (way == wStretchDraw)
                canvas.StretchDraw(Rect(0, 0, 2, 2), src);
            else
                canvas.CopyRect(Rect(0, 0, 2, 2), src.GetCanvas(), Rect(0, 0, 2, 2));
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(d.GetPixel(i % 2, i / 2), Combine(brush, source[static_cast<size_t>(i)],
                                                         dest[static_cast<size_t>(i)], c.op))
                    << c.name << " way " << way << " pixel " << i;
        }
}

TEST(CopyMode, PlainCopyByDefaultAndOnlyPicturesFollowTheMode)
{
    TBitmap d(3, 1);
    Fill(d, clWhite);
    TCanvas& canvas = d.GetCanvas();
    EXPECT_EQ(canvas.GetCopyMode(), cmSrcCopy);
    // cmDstInvert ignores the source. A fill that followed the mode would leave black instead of
    // red, and the blue picture drawn below only marks which pixel is inverted.
    canvas.SetCopyMode(cmDstInvert);
    canvas.GetBrush().SetColor(clRed);
    canvas.FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(d.GetPixel(0, 0), clRed); // shapes are not raster-combined
    TBitmap src(1, 1);
    Fill(src, clBlue);
    canvas.Draw(1, 0, src);
    EXPECT_EQ(d.GetPixel(1, 0), clBlack); // white inverted
    EXPECT_EQ(d.GetPixel(2, 0), clWhite);
}

TEST(CopyMode, StretchedAndSelfOverlappingCopiesReadTheSourceBeforeWriting)
{
    TBitmap d(4, 2);
    Fill(d, clWhite);
    SetPixel(d, 0, 0, clRed);
    SetPixel(d, 1, 0, clBlue);
    TCanvas& canvas = d.GetCanvas();
    canvas.SetCopyMode(cmSrcAnd);
    // Row 0 columns 0..1 doubled onto columns 1..4 (the last falls outside)
    // of the same picture: every pixel reads the source as it was.
    canvas.CopyRect(Rect(1, 0, 5, 1), canvas, Rect(0, 0, 2, 1));
    // Columns 1 and 2 read source column 0, and column 3 reads source column 1. Copied in place,
    // column 1 could already be black when column 3 read it, and column 3 would end black instead
    // of blue.
    EXPECT_EQ(d.GetPixel(0, 0), clRed);
    EXPECT_EQ(d.GetPixel(1, 0), RGB(0, 0, 0)); // red AND the blue it replaces
    EXPECT_EQ(d.GetPixel(2, 0), clRed); // red AND white
    EXPECT_EQ(d.GetPixel(3, 0), clBlue); // blue AND white
    EXPECT_EQ(d.GetPixel(0, 1), clWhite); // row 1 untouched
    // With a window origin the rectangles are in drawing coordinates.
    TBitmap e(2, 1);
    Fill(e, clWhite);
    e.GetCanvas().SetWindowOrigin(TPoint { 5, 0 });
    e.GetCanvas().SetCopyMode(cmNotSrcCopy);
    TBitmap one(1, 1);
    Fill(one, clWhite);
    // Column 6 less the origin 5 is device column 1, and the inverse of white is black.
    e.GetCanvas().Draw(6, 0, one);
    EXPECT_EQ(e.GetPixel(0, 0), clWhite);
    EXPECT_EQ(e.GetPixel(1, 0), clBlack);
}

TEST(CopyMode, CopyingFromACanvasWithoutPixelsIsRefused)
{
    TBitmap d(1, 1);
    // A default-constructed canvas has no bitmap behind it, so there is nothing to read.
    TCanvas bare;
    EXPECT_THROW(d.GetCanvas().CopyRect(Rect(0, 0, 1, 1), bare, Rect(0, 0, 1, 1)), EInvalidOperation);
}

TEST(StretchDrawHalftone, AveragesWhatStretchDrawRepeatsOrLeavesOut)
{
    // Black and white columns, shrunk to half.
    TBitmap src(4, 1);
    for (int x = 0; x < 4; ++x)
        Fill(src, x % 2 ? clWhite : clBlack, Rect(x, 0, x + 1, 1));
    // Over a black destination xor leaves the source unchanged (s ^ 0 = s), so both modes can
    // share the same expectations.
    for (uint32_t mode : { cmSrcCopy, cmSrcInvert }) {
        TBitmap coarse(2, 1);
        Fill(coarse, clBlack);
        coarse.GetCanvas().SetCopyMode(mode);
        coarse.GetCanvas().StretchDraw(Rect(0, 0, 2, 1), src);
        TBitmap halftone(2, 1);
        Fill(halftone, clBlack);
        halftone.GetCanvas().SetCopyMode(mode);
        StretchDrawHalftone(halftone.GetCanvas(), Rect(0, 0, 2, 1), src);
        for (int x = 0; x < 2; ++x) {
            TColor kept = coarse.GetPixel(x, 0);
            EXPECT_TRUE(kept == clBlack || kept == clWhite) << mode << " " << x << ": " << kept;
            TColor grey = halftone.GetPixel(x, 0);
            // Each half-size pixel covers one black and one white column, which average (0 + 255)
            // / 2 = 127.5; the margin of 2 leaves room for rounding.
            EXPECT_NEAR(GetRValue(grey), 128, 2) << mode << " " << x;
            EXPECT_EQ(GetRValue(grey), GetBValue(grey)) << mode << " " << x;
        }
    }
    // A picture of the rectangle's own size lands as it is, at its place;
    // an empty rectangle takes nothing.
    TBitmap same(6, 2);
    Fill(same, clRed);
    StretchDrawHalftone(same.GetCanvas(), Rect(1, 1, 5, 2), src);
    StretchDrawHalftone(same.GetCanvas(), Rect(0, 0, 0, 1), src);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(same.GetPixel(x, 0), clRed) << x;
        // The picture begins at column 1, so column x shows source column x - 1 and odd columns
        // are black. Columns 0 and 5 lie outside the rectangle and stay red.
        EXPECT_EQ(same.GetPixel(x, 1), x == 0 || x == 5 ? clRed : (x % 2 ? clBlack : clWhite)) << x;
    }
}
