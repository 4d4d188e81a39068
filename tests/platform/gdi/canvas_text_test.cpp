#include "platform/gdi/bitmap.h"
#include "platform/gdi/measure_canvas.h"
#include "tests/support/bitmap_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Where pictures for a person to look at go.
std::string GrabCanvasFile(const std::string& name)
{
    const char* dir = std::getenv("VESK_GRAB_DIR");
    return std::string(dir ? dir : testing::TempDir().c_str()) + "/" + name;
}

bool IsInk(TColor c) { return c != clWhite; }

// The first column of each run of columns holding ink in rows top..bottom.
std::vector<int> InkColumnStarts(TBitmap& b, int top, int bottom)
{
    std::vector<int> starts;
    bool before = false;
    for (int x = 0; x < b.GetWidth(); ++x) {
        bool ink = false;
        for (int y = top; y < bottom && !ink; ++y)
            ink = IsInk(b.GetPixel(x, y));
        if (ink && !before)
            starts.push_back(x);
        before = ink;
    }
    return starts;
}

void UseReportFont(TCanvas& c, int pixels, int orientation = 0)
{
    c.GetFont().SetName("Arial");
    c.GetFont().SetHeight(-pixels);
    c.GetFont().SetColor(clBlack);
    c.GetFont().SetOrientation(orientation);
    c.GetBrush().SetStyle(bsClear);
}

}

TEST(Font, AHeightSetInPixelsReadsBackExactly)
{
    // A printer page or the measuring canvas sets heights no 96-dpi point
    // size gives; they must not be rounded through points.
    for (int pixels = 1; pixels <= 700; ++pixels) {
        TFont f;
        f.SetHeight(-pixels);
        ASSERT_EQ(f.GetHeight(), -pixels);
        f.SetHeight(pixels);
        ASSERT_EQ(f.GetHeight(), -pixels) << "a positive height is the same character height";
    }
    for (int size = 1; size <= 500; ++size) {
        TFont f;
        f.SetSize(size);
        ASSERT_EQ(f.GetSize(), size);
    }
}

TEST(CanvasText, EachCharacterLandsWhereItsAdvanceSays)
{
    TBitmap b(200, 60);
    Fill(b, clWhite);
    TCanvas& c = b.GetCanvas();
    UseReportFont(c, 40);
    const int advances[] = { 60, 25, 0 };
    c.ExtTextOut(10, 5, 0, nullptr, u"III", advances);
    std::vector<int> starts = InkColumnStarts(b, 0, 60);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1] - starts[0], 60);
    EXPECT_EQ(starts[2] - starts[1], 25);
    EXPECT_EQ(c.GetPenPos(), (TPoint { 95, 5 }));

    // Without advances each character takes its own width, as measured.
    Fill(b, clWhite);
    c.ExtTextOut(10, 5, 0, nullptr, u"III");
    std::vector<int> own = c.PartialTextExtents(u"III");
    starts = InkColumnStarts(b, 0, 60);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1] - starts[0], own[0]);
    EXPECT_EQ(c.GetPenPos(), (TPoint { 10 + own[2], 5 }));
}

TEST(CanvasText, TheCellsTopIsAtTheGivenPointAndTheBrushFillsIt)
{
    TBitmap b(200, 80);
    Fill(b, clWhite);
    TCanvas& c = b.GetCanvas();
    UseReportFont(c, 40);
    c.ExtTextOut(20, 10, 0, nullptr, u"H");
    TRect ink = InkBox(b);
    // A capital stands on the base line 36 pixels down (Liberation Sans:
    // ascent 1854 / 2048 of the em) and is 1409 / 2048 of it tall.
    EXPECT_EQ(ink.Bottom, 10 + 36);
    EXPECT_NEAR(ink.Height(), 1409 * 40 / 2048.0, 1.0);

    Fill(b, clWhite);
    c.GetBrush().SetStyle(bsSolid);
    c.GetBrush().SetColor(clYellow);
    c.ExtTextOut(20, 10, 0, nullptr, u"H");
    int width = c.PartialTextExtents(u"H")[0];
    EXPECT_EQ(InkBox(b), Rect(20, 10, 20 + width, 10 + 36 + 8)); // descent 434 / 2048
    EXPECT_EQ(b.GetPixel(21, 11), clYellow);
}

TEST(CanvasText, ClippedTextStaysInItsRectangleAndTheCanvasClipIsKept)
{
    TBitmap b(200, 60);
    Fill(b, clWhite);
    TCanvas& c = b.GetCanvas();
    UseReportFont(c, 40);
    c.ExtTextOut(10, 5, 0, nullptr, u"MMMM");
    TRect whole = InkBox(b);
    ASSERT_LT(whole.Left, 30);
    ASSERT_GT(whole.Right, 100);
    Fill(b, clWhite);
    TRect clip = Rect(30, 0, 60, 60);
    c.ExtTextOut(10, 5, ETO_CLIPPED, &clip, u"MMMM");
    TRect ink = InkBox(b);
    EXPECT_EQ(ink.Left, 30);
    EXPECT_EQ(ink.Right, 60);

    // Unclipped output afterwards is cut by the canvas's own clip only.
    Fill(b, clWhite);
    c.SaveClip();
    c.IntersectClipRect(Rect(0, 0, 100, 60));
    c.ExtTextOut(10, 5, ETO_CLIPPED, &clip, u"MMMM");
    c.ExtTextOut(10, 5, 0, &clip, u"MMMM");
    EXPECT_EQ(InkBox(b).Left, whole.Left);
    EXPECT_EQ(InkBox(b).Right, 100);
    c.RestoreClip();
}

TEST(CanvasText, TurnedTextLiesOnItsSideOfThePoint)
{
    // The line turns counter-clockwise about the cell's top-left corner:
    // at 90 degrees it reads upwards with the cell's top on the left.
    struct Case {
        int Degrees;
        bool Wide;
        bool Right; // ink to the right of the point, else to the left
        bool Below; // ink below the point, else above
    };
    const Case cases[] = {
        { 0, true, true, true },
        { 90, false, true, false },
        { 180, true, false, false },
        { 270, false, false, true },
    };
    const int cx = 210, cy = 210;
    int length = 0;
    for (const Case& c : cases) {
        TBitmap b(420, 420);
        Fill(b, clWhite);
        TCanvas& canvas = b.GetCanvas();
        UseReportFont(canvas, 30, c.Degrees * 10);
        canvas.ExtTextOut(cx, cy, 0, nullptr, u"Отчёт Report");
        b.SaveToFile(GrabCanvasFile("turned_text_" + std::to_string(c.Degrees) + ".png"));
        TRect ink = InkBox(b);
        SCOPED_TRACE(c.Degrees);
        ASSERT_GT(ink.Width(), 0);
        ASSERT_TRUE(ink.Left > 0 && ink.Top > 0 && ink.Right < 420 && ink.Bottom < 420) << "all of it shows";
        int along = c.Wide ? ink.Width() : ink.Height();
        int across = c.Wide ? ink.Height() : ink.Width();
        EXPECT_GT(along, 4 * across);
        if (length == 0)
            length = along;
        EXPECT_NEAR(along, length, 2) << "the same line at every right angle";
        EXPECT_TRUE(c.Right ? ink.Left >= cx - 2 : ink.Right <= cx + 2) << ink.Left << ".." << ink.Right;
        EXPECT_TRUE(c.Below ? ink.Top >= cy - 2 : ink.Bottom <= cy + 2) << ink.Top << ".." << ink.Bottom;
    }
}

TEST(CanvasText, ObliqueTextClimbsAtItsAngle)
{
    TBitmap b(300, 300);
    Fill(b, clWhite);
    TCanvas& c = b.GetCanvas();
    UseReportFont(c, 30, 450);
    c.ExtTextOut(50, 250, 0, nullptr, u"IIIIIIIIIIIIIIII");
    b.SaveToFile(GrabCanvasFile("turned_text_45.png"));
    TRect ink = InkBox(b);
    ASSERT_GT(ink.Width(), 0);
    // Along a 45-degree line the box is about square; the first character
    // sits low on the left, the last high on the right.
    EXPECT_NEAR(ink.Width(), ink.Height(), 0.15 * ink.Width());
    EXPECT_GE(ink.Left, 48);
    TRect lowLeft = InkBox(b, Rect(ink.Left, (ink.Top + ink.Bottom) / 2, (ink.Left + ink.Right) / 2, ink.Bottom));
    TRect highRight = InkBox(b, Rect((ink.Left + ink.Right) / 2, ink.Top, ink.Right, (ink.Top + ink.Bottom) / 2));
    TRect highLeft = InkBox(b, Rect(ink.Left, ink.Top, (ink.Left + ink.Right) / 2 - 20, (ink.Top + ink.Bottom) / 2 - 20));
    EXPECT_GT(lowLeft.Width(), 0);
    EXPECT_GT(highRight.Width(), 0);
    EXPECT_EQ(highLeft.Width(), 0);
}

TEST(CanvasText, UnderlineAndStrikeOutAreDrawnUnderTheirAdvances)
{
    TBitmap b(300, 60);
    Fill(b, clWhite);
    TCanvas& c = b.GetCanvas();
    UseReportFont(c, 40);
    c.GetFont().SetStyle(fsUnderline | fsStrikeOut);
    const int advances[] = { 100, 100 };
    c.ExtTextOut(10, 5, 0, nullptr, u"..", advances);
    b.SaveToFile(GrabCanvasFile("underlined_text.png"));
    // Both lines run from the start of the first cell to the end of the
    // last, across the gap between the dots: the strike-out above the base
    // line (36 pixels down), the underline below it.
    TRect above = InkBox(b, Rect(0, 5, 300, 5 + 33));
    TRect below = InkBox(b, Rect(0, 5 + 37, 300, 60));
    EXPECT_EQ(above.Left, 10);
    EXPECT_EQ(above.Right, 210);
    EXPECT_EQ(below.Left, 10);
    EXPECT_EQ(below.Right, 210);
    EXPECT_LE(below.Height(), 4);
}
