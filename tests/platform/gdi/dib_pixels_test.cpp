/*
 * Checks that a bitmap's pixels convert to device-independent bitmaps of 1 to 32 bits and survive
 * being saved as BMP files. A tiny picture of ten colours, painted through the canvas, feeds each
 * test; its pixels are then taken with GetDibPixels, or reduced in place, and compared with known
 * values. A ramp of 4096 colours exercises the cut to a 256-entry palette. Saved files are read
 * back by PIL as well as by TBitmap, so the writer is not judged by its own reader alone.
 */
#include "platform/gdi/dib_pixels.h"

#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

namespace {

// Six colours on a 5 x 2 picture: the bottom row differs from the top, so
// the order of the stored rows shows.
constexpr uint32_t Colors[2][5] = { { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000 },
    { 0x804020, 0xF0F0F0, 0x101010, 0xFFFF00, 0x808080 } };

// Paints the table one pixel at a time: the right and bottom edges of a filled rectangle are left
// out, so (x, y, x + 1, y + 1) covers a single pixel. The caller owns the bitmap.
std::unique_ptr<TBitmap> Sample()
{
    auto sample = std::make_unique<TBitmap>(5, 2);
    TBitmap& bitmap = *sample;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            // The table keeps red in the high byte, while RGB() puts red in the low one, so the
            // channels are taken apart and passed singly.
            const uint32_t c = Colors[y][x];
            bitmap.GetCanvas().GetBrush().SetStyle(bsSolid);
            bitmap.GetCanvas().GetBrush().SetColor(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
            bitmap.GetCanvas().FillRect(Rect(x, y, x + 1, y + 1));
        }
    return sample;
}

}

TEST(DibPixels, EachDepthHoldsTheColoursItCanBottomRowFirst)
{
    struct TCase {
        int BitCount;
        // Rows are padded to a multiple of four bytes: five pixels of 4 bits need 3 bytes and take
        // 4, and at 24 bits 15 bytes become 16.
        size_t RowBytes;
        uint32_t Expected[2][5];
    };
    // At 16 bits each channel keeps five bits: 0x80 becomes 16 of 31 and widens to (16 << 3) | (16
    // >> 2) = 0x84. At 1 bit, pure green and mid grey turn white, pure red and pure blue black.
    const TCase cases[] = {
        { 1, 4, { { 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000 }, { 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF } } },
        { 4, 4, { { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000 }, { 0x800000, 0xFFFFFF, 0x000000, 0xFFFF00, 0x808080 } } },
        { 8, 8, { { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000 }, { 0x804020, 0xF0F0F0, 0x101010, 0xFFFF00, 0x808080 } } },
        { 16, 12, { { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000 }, { 0x844221, 0xF7F7F7, 0x101010, 0xFFFF00, 0x848484 } } },
        { 24, 16, { { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000 }, { 0x804020, 0xF0F0F0, 0x101010, 0xFFFF00, 0x808080 } } },
        { 32, 20, { { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000 }, { 0x804020, 0xF0F0F0, 0x101010, 0xFFFF00, 0x808080 } } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.BitCount);
        const TDibPixels dib = GetDibPixels(*Sample(), c.BitCount);
        EXPECT_EQ(dib.Width, 5);
        EXPECT_EQ(dib.Height, 2);
        EXPECT_EQ(dib.RowBytes(), c.RowBytes);
        EXPECT_EQ(dib.Bits.size(), 2 * c.RowBytes);
        // The bottom row of the picture is the first one in memory.
        EXPECT_EQ(dib.Row(1), dib.Bits.data());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(DibColor(dib, x, y), c.Expected[y][x]) << x << "," << y;
            }
        // The palette has its full 256 entries even though the picture uses ten colours.
        if (c.BitCount == 8) {
            EXPECT_EQ(dib.Palette.size(), 256u);
        }
    }
}

TEST(DibPixels, AtMost256ColoursKeepTheirOwnAndMoreAreCutToANearPalette)
{
    const TDibPixels exact = GetDibPixels(*Sample(), 8);
    // In the order they first appear, the rest of the palette zero.
    EXPECT_EQ(exact.Palette[0], 0xFF0000u);
    // Entry 5 is the first pixel of the lower row: colours are collected from the top row down,
    // although the rows are stored bottom first.
    EXPECT_EQ(exact.Palette[5], 0x804020u);
    for (size_t i = 10; i < 256; ++i)
        ASSERT_EQ(exact.Palette[i], 0u) << i;

    // 4096 colours of a smooth ramp.
    TBitmap ramp(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Red and green each depend on one coordinate, so no two of the 64 x 64 pixels share a
            // colour.
            ramp.GetCanvas().GetBrush().SetColor(RGB(x * 4, y * 4, (x + y) * 2));
            ramp.GetCanvas().FillRect(Rect(x, y, x + 1, y + 1));
        }
    const TDibPixels cut = GetDibPixels(ramp, 8);
    // A set drops duplicates, so 256 members mean that no palette entry is wasted on a repeat.
    EXPECT_EQ(std::set<uint32_t>(cut.Palette.begin(), cut.Palette.end()).size(), 256u);
    const TPictureDifference d = Compare(FromDib(cut), FromBitmap(ramp));
    ASSERT_TRUE(d.SameSize);
    EXPECT_LT(d.MeanChannel, 4.0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The mean could hide a few bad pixels, so red and green are also bounded at each
            // pixel, to 16 steps of 255.
            const uint32_t c = DibColor(cut, x, y);
            ASSERT_LE(std::abs(static_cast<int>((c >> 16) & 0xFF) - x * 4), 16) << x << "," << y;
            ASSERT_LE(std::abs(static_cast<int>((c >> 8) & 0xFF) - y * 4), 16) << x << "," << y;
        }
}

TEST(DibPixels, BmpFilesOfEveryDepthReadBackAsTheirPixels)
{
    TTempFolder folder;
    for (TPixelFormat format : { pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit }) {
        SCOPED_TRACE(static_cast<int>(format));
        std::unique_ptr<TBitmap> sample = Sample();
        TBitmap& bitmap = *sample;
        bitmap.SetPixelFormat(format);
        // Taken after the format is set, so this is what the file should hold at that depth.
        const TRgbPicture want = FromDib(GetDibPixels(bitmap));
        TMemoryStream stream;
        bitmap.SaveToStream(stream);
        const std::string path = folder.File("sample" + std::to_string(static_cast<int>(format)) + ".bmp");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // PIL opens it.
        std::ofstream(path, std::ios::binary) << stream.Bytes();
        const TRgbPicture read = DecodedByPil(path);
        EXPECT_EQ(read.Format, "BMP");
        TBitmap again;
        ASSERT_TRUE(again.LoadFromBytes(stream.Bytes()));
        for (const TRgbPicture& got : { read, FromBitmap(again) }) {
            const TPictureDifference d = Compare(got, want);
            ASSERT_TRUE(d.SameSize);
            // Readers widen five bits to eight each their own way.
            if (format == pf16bit)
                EXPECT_LE(d.MeanChannel, 1.0);
            else
                EXPECT_EQ(d.Differing, 0u);
        }
    }
    // A bitmap with no picture writes no bytes at all, not even a header.
    TBitmap empty;
    TMemoryStream nothing;
    empty.SaveToStream(nothing);
    EXPECT_EQ(nothing.GetSize(), 0);
}

TEST(DibPixels, ReducingToOneBitLeavesBlackAndWhite)
{
    std::unique_ptr<TBitmap> sample = Sample();
    TBitmap& bitmap = *sample;
    bitmap.SetPixelFormat(pf1bit);
    // Takes its target from the format set just before, and changes the bitmap's own pixels, which
    // GetPixel then reads.
    ReduceToPixelFormat(bitmap);
    EXPECT_EQ(bitmap.GetPixel(0, 0), clBlack);
    EXPECT_EQ(bitmap.GetPixel(1, 0), clWhite);
    EXPECT_EQ(bitmap.GetPixel(4, 1), clWhite);
    EXPECT_EQ(bitmap.GetPixel(2, 1), clBlack);
}
