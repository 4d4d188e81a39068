#include "platform/gdi/raster.h"
#include "tests/support/bitmap_support.h"

#include <gtest/gtest.h>

#include <climits>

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
    MakeMonochrome(mono, clRed);
    EXPECT_EQ(mono.GetPixel(0, 0), clBlack);
    EXPECT_EQ(mono.GetPixel(1, 0), clWhite);
    TBitmap d(2, 1);
    Fill(d, clGreen);
    BitBlt(d, 0, 0, 2, 1, &mono, 0, 0, SRCCOPY, {}, TRasterColors { clBlue, clYellow });
    EXPECT_EQ(d.GetPixel(0, 0), clBlue);
    EXPECT_EQ(d.GetPixel(1, 0), clYellow);
}

TEST(Raster, PatternBrushAlignsToTheDestinationAndNothingOutsideIsTouched)
{
    TBitmap d(10, 3);
    Fill(d, clWhite);
    std::array<uint8_t, 8> pattern { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 };
    // From x = -2: the blit is clipped to the picture; pixel (x, y) takes
    // pattern bit x of row y whatever the blit's origin.
    BitBlt(d, -2, 0, 20, 2, nullptr, 0, 0, PATCOPY, TRasterBrush::Mono(pattern, clWhite, clBlack));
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
    BitBlt(e, 0, 0, 4, 1, &src, 1, 0, SRCCOPY);
    EXPECT_EQ(e.GetPixel(0, 0), clBlue);
    EXPECT_EQ(e.GetPixel(1, 0), clWhite);
    EXPECT_EQ(e.GetPixel(3, 0), clWhite);
}
