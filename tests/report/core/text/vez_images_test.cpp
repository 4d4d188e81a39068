/*
 * Draws small bitmaps, a JPEG, an icon and metafiles through vezDrawGraphic and reads pixels back
 * to see where the colours landed. Drawing starts from yellow paper, so a pixel that is still
 * yellow was not touched. The last argument chooses between plain stretching and resampling; the
 * tests pin down how the two differ, and that metafiles are not resampled. Rectangles exclude
 * their right and bottom edges, which is why checks just outside use those very coordinates.
 */
#include "report/core/text/vez_images.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/picture.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/picture_files.h"
#include "tests/support/picture_support.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// These hold red in the high byte, for the picture-building helpers. TColor holds red in the low
// byte, so results are compared with clRed and its kin, not with these.
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Green = 0x00FF00;
constexpr uint32_t Blue = 0x0000FF;
constexpr uint32_t White = 0xFFFFFF;

// A canvas of a colour no picture here has, so that every pixel a drawing
// leaves alone is known.
void Paper(TBitmap& b) { Fill(b, clYellow); }

// True for black as well, whose three channels are equal too.
bool IsGreyOrWhite(TColor c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }

TEST(DrawGraphic, StretchesABitmapOntoTheRectangleAndNothingBeyond)
{
    TPicture picture;
    picture.LoadFromBytes(Bitmap24({ { Red, Green }, { Blue, White } }), "two.bmp");
    for (bool smooth : { false, true }) {
        TBitmap b(9, 9);
        Paper(b);
        // The rectangle spans columns 2 to 5 and rows 3 to 6, so a 2 x 2 picture is enlarged
        // exactly twofold.
        vezDrawGraphic(b.GetCanvas(), Rect(2, 3, 6, 7), &picture, smooth);
        // Corners of the rectangle hold the picture's corners.
        const std::tuple<int, int, TColor> corners[] = {
            { 2, 3, clRed }, { 5, 3, clLime }, { 2, 6, clBlue }, { 5, 6, clWhite },
            { 1, 3, clYellow }, { 6, 3, clYellow }, { 2, 2, clYellow }, { 2, 7, clYellow }, { 6, 7, clYellow },
        };
        for (auto [x, y, colour] : corners)
            EXPECT_EQ(b.GetPixel(x, y), colour) << "smooth " << smooth << " at " << x << "," << y;
        if (smooth) {
            // Resampled: the pixel next to the red corner takes some green.
            EXPECT_NE(b.GetPixel(3, 3), clRed);
            EXPECT_GT(GetGValue(b.GetPixel(3, 3)), 0);
        } else {
            // Each picture pixel becomes a 2 x 2 block.
            EXPECT_EQ(b.GetPixel(3, 4), clRed);
            EXPECT_EQ(b.GetPixel(4, 4), clLime);
            EXPECT_EQ(b.GetPixel(3, 5), clBlue);
        }
    }
}

TEST(DrawGraphic, SmoothShrinkingAveragesWhatPlainShrinkingLeavesOut)
{
    // Black and white columns, eight of them, shrunk onto four pixels.
    std::vector<uint32_t> row;
    for (int x = 0; x < 8; ++x)
        row.push_back(x % 2 ? White : 0);
    TPicture picture;
    picture.LoadFromBytes(Bitmap24({ row, row }), "stripes.bmp");
    TBitmap plain(6, 3);
    Paper(plain);
    vezDrawGraphic(plain.GetCanvas(), Rect(1, 1, 5, 2), &picture, false);
    TBitmap smooth(6, 3);
    Paper(smooth);
    vezDrawGraphic(smooth.GetCanvas(), Rect(1, 1, 5, 2), &picture, true);
    // One black and one white source column fall on each target pixel, so the average is 255 / 2 =
    // 127.5, hence 128 give or take 2. Plain drawing must keep a pure column, but which one is
    // left open. Both rows are equal, so halving the height adds no blending.
    for (int x = 1; x < 5; ++x) {
        TColor kept = plain.GetPixel(x, 1);
        EXPECT_TRUE(kept == clBlack || kept == clWhite) << x << ": " << kept;
        TColor averaged = smooth.GetPixel(x, 1);
        EXPECT_TRUE(IsGreyOrWhite(averaged)) << x << ": " << averaged;
        EXPECT_NEAR(GetRValue(averaged), 128, 2) << x;
    }
    EXPECT_EQ(smooth.GetPixel(0, 1), clYellow);
    EXPECT_EQ(smooth.GetPixel(5, 1), clYellow);
    EXPECT_EQ(smooth.GetPixel(1, 2), clYellow);
}

TEST(DrawGraphic, JpegKeepsItsHalvesWhereverItIsPlaced)
{
    TBitmap source(16, 8);
    Fill(source, clRed, Rect(0, 0, 8, 8));
    Fill(source, clBlue, Rect(8, 0, 16, 8));
    TPicture picture;
    picture.LoadFromBytes(PictureFileBytes(source, ".jpg"), "halves.jpg");
    // Without this, a picture loaded as another kind could pass the colour checks and leave JPEG
    // drawing untested.
    ASSERT_EQ(picture.GetKind(), TPictureKind::Jpeg);
    for (bool smooth : { false, true }) {
        TBitmap b(40, 20);
        Paper(b);
        vezDrawGraphic(b.GetCanvas(), Rect(4, 2, 36, 18), &picture, smooth);
        // JPEG blurs colours a little: the halves by their main component.
        TColor left = b.GetPixel(8, 10);
        // At twofold scale the seam falls at x = 4 + 16 = 20; columns 8 and 32 show source columns
        // 2 and 14, well clear of it.
        TColor right = b.GetPixel(32, 10);
        EXPECT_GT(GetRValue(left), 200) << smooth;
        EXPECT_LT(GetBValue(left), 60) << smooth;
        EXPECT_GT(GetBValue(right), 200) << smooth;
        EXPECT_LT(GetRValue(right), 60) << smooth;
        EXPECT_EQ(b.GetPixel(3, 10), clYellow) << smooth;
        EXPECT_EQ(b.GetPixel(36, 10), clYellow) << smooth;
        EXPECT_EQ(b.GetPixel(20, 1), clYellow) << smooth;
        EXPECT_EQ(b.GetPixel(20, 18), clYellow) << smooth;
    }
}

TEST(DrawGraphic, AnIconSeesThroughWhenDrawnDirectlyAndLiesOnWhitePaperWhenResampled)
{
    TPicture picture;
    picture.LoadFromBytes(IconFile({ MonoIconImage(16, Green) }), "half.ico");
    ASSERT_EQ(picture.GetKind(), TPictureKind::Icon);
    TBitmap direct(32, 32);
    Paper(direct);
    vezDrawGraphic(direct.GetCanvas(), Rect(0, 0, 32, 32), &picture, false);
    // Column 4 comes from source column 2, in the icon's see-through half, and column 28 from
    // column 14, in the green half.
    EXPECT_EQ(direct.GetPixel(4, 16), clYellow);
    EXPECT_EQ(direct.GetPixel(28, 16), clLime);
    TBitmap resampled(32, 32);
    Paper(resampled);
    vezDrawGraphic(resampled.GetCanvas(), Rect(0, 0, 32, 32), &picture, true);
    // The same spot is white here: resampling works on an opaque copy with a white ground, so the
    // canvas no longer shows through.
    EXPECT_EQ(resampled.GetPixel(4, 16), clWhite);
    EXPECT_EQ(resampled.GetPixel(28, 16), clLime);
}

TEST(DrawGraphic, MetafilesAreStretchedDirectlyEvenWhenSmooth)
{
    for (const std::string& bytes : { PlaceableMetafile(2880, 1440, 1440), EnhancedMetafile(5080, 2540) }) {
        TPicture picture;
        picture.LoadFromBytes(bytes, "picture.wmf");
        TBitmap b(20, 12);
        Paper(b);
        vezDrawGraphic(b.GetCanvas(), Rect(2, 3, 18, 10), &picture, true);
        // The placeholder frame on r; inside, the paper shows, as no
        // intermediate bitmap was drawn.
        EXPECT_EQ(b.GetPixel(2, 3), PlaceholderFrameColor);
        EXPECT_EQ(b.GetPixel(17, 9), PlaceholderFrameColor);
        EXPECT_EQ(b.GetPixel(10, 6), clYellow);
        EXPECT_EQ(b.GetPixel(1, 3), clYellow);
    }
}

TEST(DrawGraphic, NothingForNoPicture)
{
    TBitmap b(4, 4);
    Paper(b);
    TPicture empty;
    vezDrawGraphic(b.GetCanvas(), Rect(0, 0, 4, 4), nullptr, true);
    vezDrawGraphic(b.GetCanvas(), Rect(0, 0, 4, 4), &empty, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(b.GetPixel(i % 4, i / 4), clYellow) << i;
    TPicture picture;
    picture.LoadFromBytes(Bitmap24({ { Red } }), "one.bmp");
    // The same canvas still takes a real picture, so the untouched pixels above were due to the
    // missing pictures. A single pixel has no neighbours to blend with, so even the far corner is
    // pure red.
    vezDrawGraphic(b.GetCanvas(), Rect(0, 0, 4, 4), &picture, true);
    EXPECT_EQ(b.GetPixel(3, 3), clRed);
}

}
