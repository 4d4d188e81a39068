/*
 * Draws on small bitmaps and reads the pixels back to check colours, shapes, text placement and
 * measuring, then covers font sizes and the bitmap itself. Two helpers turn pixels into something
 * easy to compare: Span gives the extent of a colour in one row, Inked the box around what is not
 * white. Both rely on a new bitmap being white. Rectangles exclude their right and bottom edges
 * throughout.
 */
#include "platform/gdi/bitmap.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The columns of row y whose colour is c, as "first..last", or "none".
std::string Span(TBitmap& b, int y, TColor c)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < b.GetWidth(); ++x) {
        if (b.GetPixel(x, y) == c) {
            if (first < 0)
                first = x;
            // Gaps between the first and last match go unnoticed: a row with the colour at columns
            // 8 and 12 alone still gives "8..12".
            last = x;
        }
    }
    return first < 0 ? "none" : std::to_string(first) + ".." + std::to_string(last);
}

// Bounding box of the pixels that are not white.
TRect Inked(TBitmap& b)
{
    // Starts inside out, so the first inked pixel sets all four sides. A blank bitmap keeps Right
    // at -1, which callers can test for.
    TRect r { b.GetWidth(), b.GetHeight(), -1, -1 };
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            if (b.GetPixel(x, y) != clWhite) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                // One past the pixel, in keeping with rectangles that exclude their right edge.
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r;
}

}

TEST(Color, SystemColoursResolveThroughTheClassicTable)
{
    struct Case {
        TColor color;
        TColor expected;
    };
    // System colours are looked up, while a plain RGB value and clNone come back unchanged. Red is
    // the lowest byte, so RGB(1, 2, 3) is 0x030201.
    const Case cases[] = {
        { clBtnFace, RGB(192, 192, 192) },
        { clBtnShadow, RGB(128, 128, 128) },
        { clBtnHighlight, clWhite },
        { clInactiveCaption, RGB(128, 128, 128) },
        { clInactiveCaptionText, RGB(192, 192, 192) },
        { clActiveCaption, clNavy },
        { clHighlight, clNavy },
        { clWindow, clWhite },
        { clWindowText, clBlack },
        { clInfoBk, RGB(255, 255, 225) },
        { SystemColor(200), clBlack },
        { RGB(1, 2, 3), 0x030201 },
        { clNone, clNone },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorToRGB(c.color), c.expected) << std::hex << c.color;
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

TEST(Font, SizeAndHeightConvertAtNinetySixPixelsPerInchAndOnlyChangesNotify)
{
    struct Case {
        int size;
        int height;
    };
    // A point is 1/72 inch, so the height is size * 96 / 72, rounded and negated: 8 gives 10.67
    // and so -11, 10 gives 13.33 and so -13. Going back, 11 * 72 / 96 is 8.25, which rounds to 8
    // again.
    const Case cases[] = { { 8, -11 }, { 9, -12 }, { 10, -13 }, { 12, -16 }, { 14, -19 } };
    for (const auto& c : cases) {
        TFont f;
        f.SetSize(c.size);
        EXPECT_EQ(f.GetHeight(), c.height) << c.size;
        TFont g;
        g.SetHeight(c.height);
        EXPECT_EQ(g.GetSize(), c.size) << c.height;
    }
    TFont font;
    int changes = 0;
    font.OnChange = [&](TObject*) { ++changes; };
    font.SetStyle(fsBold);
    font.SetStyle(fsBold);
    font.SetColor(font.GetColor());
    // Setting the same style twice, or the colour the font already has, must not notify; the first
    // SetStyle accounts for the single change.
    EXPECT_EQ(changes, 1);
    TFont other;
    other.SetName("Arial");
    other.SetSize(12);
    font.Assign(other);
    // Assign alters both name and size here but notifies once.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(font.SameAs(other));
}

TEST(Canvas, RectanglesAndLinesExcludeTheirFarEdges)
{
    TBitmap b(20, 12);
    TCanvas& c = b.GetCanvas();
    c.GetBrush().SetColor(clRed);
    // Covers columns 2 to 5 and rows 1 to 2.
    c.FillRect(Rect(2, 1, 6, 3));
    c.GetPen().SetColor(clBlue);
    c.GetBrush().SetColor(clLime);
    // The pen draws the border inside the given box, on columns 8 to 12 and rows 1 to 4, and the
    // brush fills columns 9 to 11 between.
    c.Rectangle(8, 1, 13, 5);
    c.GetPen().SetColor(clBlack);
    c.MoveTo(1, 8);
    // The end point is not drawn: from 1 to 7 the line covers columns 1 to 6.
    c.LineTo(7, 8);
    c.MoveTo(15, 2);
    c.LineTo(15, 6);
    c.GetBrush().SetColor(clNavy);
    // The frame takes the brush colour, not the black of the pen.
    c.FrameRect(Rect(14, 8, 18, 11));
    struct Case {
        int y;
        TColor color;
        const char* span;
    };
    const Case cases[] = {
        { 0, clRed, "none" }, { 1, clRed, "2..5" }, { 2, clRed, "2..5" }, { 3, clRed, "none" },
        { 1, clBlue, "8..12" }, { 2, clBlue, "8..12" }, { 2, clLime, "9..11" }, { 4, clBlue, "8..12" },
        { 5, clBlue, "none" }, { 8, clBlack, "1..6" }, { 5, clBlack, "15..15" }, { 6, clBlack, "none" },
        { 8, clNavy, "14..17" }, { 9, clNavy, "14..17" }, { 10, clNavy, "14..17" },
    };
    for (const auto& k : cases)
        EXPECT_EQ(Span(b, k.y, k.color), k.span) << "row " << k.y << " colour " << std::hex << k.color;
    // Span cannot tell a frame from a filled box, so this pixel inside the frame shows that the
    // interior was left alone.
    EXPECT_EQ(b.GetPixel(15, 9), clWhite);
}

TEST(Canvas, Frame3DPaintsTopLeftAndBottomRightAndShrinksTheRectangle)
{
    TBitmap b(10, 8);
    TRect r = Rect(1, 1, 9, 7);
    // Each call paints a ring one pixel wide and moves r inward by one on every side, so the
    // second ring lies just within the first: (1, 1, 9, 7) becomes (2, 2, 8, 6) and then (3, 3, 7,
    // 5).
    Frame3D(b.GetCanvas(), r, clWhite, clGray, 1);
    Frame3D(b.GetCanvas(), r, clRed, clBlue, 1);
    EXPECT_EQ(r, Rect(3, 3, 7, 5));
    EXPECT_EQ(Span(b, 1, clWhite), "0..9"); // white background plus the top edge
    EXPECT_EQ(b.GetPixel(8, 1), clGray);     // top-right corner: bottom colour
    EXPECT_EQ(b.GetPixel(1, 6), clGray);     // bottom-left corner: bottom colour
    EXPECT_EQ(Span(b, 6, clGray), "1..8");
    // Stops at column 6 because the top-right corner, at column 7, belongs to the bottom colour.
    EXPECT_EQ(Span(b, 2, clRed), "2..6");
    EXPECT_EQ(b.GetPixel(7, 2), clBlue);
    EXPECT_EQ(Span(b, 5, clBlue), "2..7");
    EXPECT_EQ(b.GetPixel(4, 4), clWhite);
}

TEST(Canvas, DrawTextPlacesTextByItsFlags)
{
    const TRect box = Rect(0, 0, 120, 40);
    struct Case {
        unsigned flags;
        bool rightHalf;
        bool leftHalf;
        bool centredVertically;
    };
    const Case cases[] = {
        { DT_LEFT | DT_SINGLELINE | DT_VCENTER, false, true, true },
        { DT_RIGHT | DT_SINGLELINE | DT_VCENTER, true, false, true },
        { DT_CENTER | DT_SINGLELINE, true, true, false },
    };
    for (const auto& k : cases) {
        TBitmap b(box.Right, box.Bottom);
        TCanvas& c = b.GetCanvas();
        // Without a background fill, the ink found later comes from the letters alone.
        c.GetBrush().SetStyle(bsClear);
        TRect r = box;
        c.DrawText("WWW", r, k.flags);
        TRect ink = Inked(b);
        // A blank bitmap would have Right at -1 and make the checks below meaningless.
        ASSERT_GT(ink.Right, 0) << k.flags;
        EXPECT_EQ(ink.Right > 60, k.rightHalf) << k.flags;
        EXPECT_EQ(ink.Left < 60, k.leftHalf) << k.flags;
        // The box is 40 high, so centred text has its middle near 20; the tolerance of 4 allows
        // for letters not filling their cell evenly. Without DT_VCENTER the text stays at the top
        // and must miss that band.
        int middle = (ink.Top + ink.Bottom) / 2;
        EXPECT_EQ(std::abs(middle - 20) <= 4, k.centredVertically) << k.flags << " middle " << middle;
    }
}

TEST(Canvas, MeasuringFollowsTheFlagsAndTheFont)
{
    TBitmap b(4, 4);
    TCanvas& c = b.GetCanvas();
    int one = c.TextHeight("W");
    ASSERT_GT(one, 0);
    TRect r = Rect(0, 0, 0, 0);
    c.DrawText("ab\ncd", r, DT_CALCRECT);
    EXPECT_GE(r.Height(), 2 * one);
    r = Rect(0, 0, 0, 0);
    // With DT_SINGLELINE the line break takes the width of a blank, so the result is one line as
    // wide as "ab cd".
    EXPECT_EQ(c.DrawText("ab\ncd", r, DT_CALCRECT | DT_SINGLELINE), one);
    EXPECT_EQ(r.Width(), c.TextWidth("ab cd"));
    TRect tabs = Rect(0, 0, 0, 0);
    c.DrawText("a\tb", tabs, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    EXPECT_GT(tabs.Width(), c.TextWidth("a b") * 2);
    // Measured before the font changes, as is the height in one; both serve as the baseline for
    // the larger bold font.
    int plain = c.TextWidth("Карточки");
    c.GetFont().SetStyle(fsBold);
    c.GetFont().SetSize(16);
    EXPECT_GT(c.TextWidth("Карточки"), plain);
    EXPECT_GT(c.TextHeight("W"), one);
}

TEST(Bitmap, KeepsPixelsOnResizeAndRoundTripsThroughAFile)
{
    TBitmap b(3, 2);
    b.GetCanvas().GetBrush().SetColor(RGB(10, 20, 30));
    b.GetCanvas().FillRect(Rect(0, 0, 3, 2));
    b.SetSize(5, 4);
    // Growing keeps the old pixels at the top left and fills the new area with white.
    EXPECT_EQ(b.GetPixel(2, 1), RGB(10, 20, 30));
    EXPECT_EQ(b.GetPixel(4, 3), clWhite);
    // Columns run from 0 to 4, so 5 is the first one outside; reading there gives clNone instead
    // of failing.
    EXPECT_EQ(b.GetPixel(5, 0), clNone);
    EXPECT_EQ(b.GetPixel(-1, 0), clNone);
    TTempFolder folder("veskcfg-bmp");
    b.SaveToFile(folder.File("p.png"));
    TBitmap loaded;
    loaded.LoadFromFile(folder.File("p.png"));
    EXPECT_EQ(loaded.GetWidth(), 5);
    EXPECT_EQ(loaded.GetPixel(1, 1), RGB(10, 20, 30));
    EXPECT_THROW(loaded.LoadFromFile(folder.File("missing.png")), EInvalidOperation);
}

TEST(Bitmap, ItsCanvasReportsThePixelFormatAsColourDepthAndAnEmptyOneRefusesDrawing)
{
    struct Case {
        TPixelFormat format;
        int depth;
    };
    const Case cases[] = { { pf8bit, 8 }, { pf16bit, 16 }, { pf24bit, 24 }, { pf32bit, 32 }, { pfDevice, 32 } };
    for (const auto& k : cases) {
        TBitmap b(2, 2);
        b.SetPixelFormat(k.format);
        EXPECT_EQ(b.GetCanvas().GetColorDepth(), k.depth);
    }
    TBitmap empty;
    // A bitmap without a size has nothing to paint on, and drawing must report that by an
    // exception.
    EXPECT_THROW(empty.GetCanvas().FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
}

TEST(Bitmap, WidthAndHeightSetOneAfterTheOtherMakeAPicture)
{
    TBitmap b;
    b.SetWidth(20);
    EXPECT_EQ(b.GetWidth(), 20);
    EXPECT_EQ(b.GetHeight(), 0);
    // A width alone makes no picture, but it has to be remembered so that SetHeight can complete
    // it to 20 by 10.
    EXPECT_TRUE(b.Empty());
    b.SetHeight(10);
    EXPECT_EQ(b.GetWidth(), 20);
    EXPECT_EQ(b.GetHeight(), 10);
    EXPECT_FALSE(b.Empty());
    b.GetCanvas().GetBrush().SetColor(clRed);
    b.GetCanvas().FillRect(Rect(0, 0, 20, 10));
    EXPECT_EQ(b.GetPixel(19, 9), clRed);
}
