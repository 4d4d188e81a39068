/*
 * Canvas shapes are drawn on small bitmaps and compared with pictures written as text, so a change
 * of one pixel shows up in the failure message. Grid turns pixels into characters and Joined puts
 * the rows into one string. The comparisons rely on a new bitmap being white and its pen being
 * black, solid and one pixel wide, since the tests set only what they change. Some expectations
 * come from a second drawing or from LinePixels, HatchPattern and OutlineRects instead. The final
 * test draws a sheet of samples, saves it to a file and reads it back.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/shape_pixels.h"
#include "tests/support/bitmap_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The pixels of r as rows of characters: '#' the ink colour, '.' white,
// 'o' any other colour.
std::vector<std::string> Grid(TBitmap& b, const TRect& r,
    TColor ink = clBlack)
{
    std::vector<std::string> rows;
    // Right and Bottom are exclusive, as in the shapes themselves. The ink comparison comes first,
    // so an ink of clWhite would show as '#'.
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::string row;
        for (int x = r.Left; x < r.Right; ++x) {
            TColor c = b.GetPixel(x, y);
            row += c == ink ? '#' : c == clWhite ? '.'
                                                 : 'o';
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Grid(TBitmap& b, TColor ink = clBlack)
{
    return Grid(b, Rect(0, 0, b.GetWidth(), b.GetHeight()), ink);
}

// Ending each row with a newline makes one multi-line string, for which the test library prints a
// line by line difference.
std::string Joined(const std::vector<std::string>& rows)
{
    std::string s;
    for (const std::string& r : rows)
        s += r + "\n";
    return s;
}

// Where pictures for a person to look at go.
std::string GrabFile(const std::string& name)
{
    // The directory is copied into a std::string within the return expression, because the pointer
    // from TempDir().c_str() is valid only until that expression ends.
    const char* dir = std::getenv("VESK_GRAB_DIR");
    return std::string(dir ? dir : testing::TempDir().c_str()) + "/" + name;
}

} // namespace

TEST(Shapes, EllipseAndRectangleLeaveOutTheirRightAndBottomEdges)
{
    TBitmap b(12, 10);
    TCanvas& c = b.GetCanvas();
    c.GetBrush().SetStyle(bsClear);
    // Spans columns 1 to 10 and rows 1 to 8: the corner (11, 9) is one past the last pixel on both
    // axes.
    c.Ellipse(1, 1, 11, 9);
    EXPECT_EQ(Joined(Grid(b)), "............\n"
                               "....####....\n"
                               "..##....##..\n"
                               ".##......##.\n"
                               ".#........#.\n"
                               ".#........#.\n"
                               ".##......##.\n"
                               "..##....##..\n"
                               "....####....\n"
                               "............\n");
    TBitmap r(8, 6);
    r.GetCanvas().GetBrush().SetColor(clRed);
    // Sorted, the corners are (1, 1) and (6, 4), so the shape covers columns 1 to 5 and rows 1 to
    // 3.
    r.GetCanvas().Rectangle(6, 4, 1, 1); // corners in either order
    EXPECT_EQ(Joined(Grid(r)), "........\n"
                               ".#####..\n"
                               ".#ooo#..\n"
                               ".#####..\n"
                               "........\n"
                               "........\n");
    // The inside in the brush, the outline over it.
    TBitmap f(6, 6);
    f.GetCanvas().GetBrush().SetColor(clRed);
    f.GetCanvas().Ellipse(0, 0, 6, 6);
    EXPECT_EQ(Joined(Grid(f)), ".####.\n"
                               "##oo##\n"
                               "#oooo#\n"
                               "#oooo#\n"
                               "##oo##\n"
                               ".####.\n");
}

TEST(Shapes, AOnePixelLineLeavesOutItsEndPoint)
{
    struct Case {
        TPoint from;
        TPoint to;
        // The final pixel painted, one step short of the end along the longer axis. From (0, 7) to
        // (8, 3) that is column 7, where the exact height 7 - 7 * 0.5 = 3.5 becomes row 3; from
        // (1, 0) to (3, 8) it is row 7, where 1 + 7 * 0.25 = 2.75 becomes column 3.
        TPoint last;
    };
    const Case cases[] = {
        { { 1, 1 }, { 8, 1 }, { 7, 1 } },
        { { 8, 2 }, { 1, 2 }, { 2, 2 } },
        { { 3, 0 }, { 3, 7 }, { 3, 6 } },
        { { 4, 7 }, { 4, 0 }, { 4, 1 } },
        { { 0, 0 }, { 6, 6 }, { 5, 5 } },
        { { 0, 7 }, { 8, 3 }, { 7, 3 } },
        { { 1, 0 }, { 3, 8 }, { 3, 7 } },
    };
    for (const auto& k : cases) {
        TBitmap b(10, 10);
        b.GetCanvas().MoveTo(k.from.X, k.from.Y);
        b.GetCanvas().LineTo(k.to.X, k.to.Y);
        std::vector<TPoint> pixels = LinePixels(k.from, k.to);
        // Calling back() on an empty vector is undefined, so the test has to stop here.
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(pixels.back(), k.last) << k.to.X << "," << k.to.Y;
        EXPECT_EQ(b.GetPixel(k.last.X, k.last.Y), clBlack)
            << k.to.X << "," << k.to.Y;
        EXPECT_EQ(b.GetPixel(k.to.X, k.to.Y), clWhite) << k.to.X << "," << k.to.Y;
        EXPECT_EQ(b.GetPixel(k.from.X, k.from.Y), clBlack)
            << k.to.X << "," << k.to.Y;
        // The pen moves to the end point although that pixel is not painted. A following LineTo
        // starts there and paints it, so joined lines leave no gap.
        EXPECT_EQ(b.GetCanvas().GetPenPos(), k.to);
    }
}

TEST(Shapes, EachDashStyleRunsItsPatternAndStartsAfreshAtEachLine)
{
    struct Case {
        TPenStyle style;
        const char* row;
    };
    // Two lines end to end, 30 pixels each: the second starts its pattern
    // again at x = 30.
    const Case cases[] = {
        { psSolid, "############################################################" },
        { psDash, "##################......########################......######" },
        { psDot, "###...###...###...###...###...###...###...###...###...###..." },
        { psDashDot,
            "#########......###......###############......###......######" },
        { psDashDotDot,
            "#########...###...###...###############...###...###...######" },
    };
    // A dash is 18 on and 6 off, a dot 3 and 3, dash-dot 9, 6, 3, 6. With psDash the first line
    // ends 6 pixels into its second dash and the new line adds a full 18, which makes the run of
    // 24 in the middle. Dots repeat every 6 pixels, a divisor of 30, so their restart leaves no
    // trace.
    for (const auto& k : cases) {
        TBitmap b(60, 1);
        TCanvas& c = b.GetCanvas();
        c.GetPen().SetStyle(k.style);
        c.MoveTo(0, 0);
        c.LineTo(30, 0);
        c.LineTo(60, 0);
        EXPECT_EQ(Grid(b)[0], k.row) << k.style;
    }
    // An outline is one run of the pattern, clockwise from the top-left.
    TBitmap r(10, 6);
    r.GetCanvas().GetPen().SetStyle(psDot);
    r.GetCanvas().GetBrush().SetStyle(bsClear);
    // The walk covers 2 * (10 + 6) - 4 = 28 pixels, and corners do not reset it. The top row ends
    // one pixel into a gap, so the right side begins with the other two pixels of that gap and ink
    // returns at row 3.
    r.GetCanvas().Rectangle(0, 0, 10, 6);
    EXPECT_EQ(Joined(Grid(r)), "###...###.\n"
                               "..........\n"
                               "#.........\n"
                               "#........#\n"
                               "#........#\n"
                               "...###...#\n");
    // A wider pen draws solid.
    TBitmap w(12, 3);
    w.GetCanvas().GetPen().SetStyle(psDot);
    w.GetCanvas().GetPen().SetWidth(2);
    w.GetCanvas().GetBrush().SetStyle(bsClear);
    w.GetCanvas().Rectangle(0, 0, 12, 3);
    EXPECT_EQ(Joined(Grid(w)), "############\n############\n############\n");
}

TEST(Shapes, HatchBrushesDrawTheirLinesInTheBrushColourOverTheBackground)
{
    struct Case {
        TBrushStyle style;
        // The view starts at (1, 1), so the picture's row or column 8, where the 8 pixel pattern
        // begins again, is index 7 in these strings. The bsBDiagonal line lies where x + y is 7 or
        // 15, so the first string (y = 1) has it at index 5 (x = 6).
        const char* pixels;
    };
    const Case cases[] = {
        { bsHorizontal, "ooooooooo\n"
                        "ooooooooo\n"
                        "ooooooooo\n"
                        "ooooooooo\n"
                        "ooooooooo\n"
                        "ooooooooo\n"
                        "ooooooooo\n"
                        "#########\n"
                        "ooooooooo\n" },
        { bsVertical, "ooooooo#o\n"
                      "ooooooo#o\n"
                      "ooooooo#o\n"
                      "ooooooo#o\n"
                      "ooooooo#o\n"
                      "ooooooo#o\n"
                      "ooooooo#o\n"
                      "ooooooo#o\n"
                      "ooooooo#o\n" },
        { bsFDiagonal, "#ooooooo#\n"
                       "o#ooooooo\n"
                       "oo#oooooo\n"
                       "ooo#ooooo\n"
                       "oooo#oooo\n"
                       "ooooo#ooo\n"
                       "oooooo#oo\n"
                       "ooooooo#o\n"
                       "#ooooooo#\n" },
        { bsBDiagonal, "ooooo#ooo\n"
                       "oooo#oooo\n"
                       "ooo#ooooo\n"
                       "oo#oooooo\n"
                       "o#ooooooo\n"
                       "#ooooooo#\n"
                       "ooooooo#o\n"
                       "oooooo#oo\n"
                       "ooooo#ooo\n" },
        { bsCross, "ooooooo#o\n"
                   "ooooooo#o\n"
                   "ooooooo#o\n"
                   "ooooooo#o\n"
                   "ooooooo#o\n"
                   "ooooooo#o\n"
                   "ooooooo#o\n"
                   "#########\n"
                   "ooooooo#o\n" },
        { bsDiagCross, "#oooo#oo#\n"
                       "o#oo#oooo\n"
                       "oo##ooooo\n"
                       "oo##ooooo\n"
                       "o#oo#oooo\n"
                       "#oooo#oo#\n"
                       "oooooo##o\n"
                       "oooooo##o\n"
                       "#oooo#oo#\n" },
    };
    for (const auto& k : cases) {
        TBitmap b(10, 10);
        Fill(b, clBlue);
        TCanvas& c = b.GetCanvas();
        // Blue underneath, yellow behind and black lines keep three cases apart: untouched pixels,
        // painted gaps and the hatch. Grid shows both blue and yellow as 'o', hence the separate
        // colour check below.
        c.SetBackColor(clYellow);
        c.GetBrush().SetStyle(k.style);
        c.GetBrush().SetColor(clBlack);
        c.FillRect(Rect(1, 1, 10, 10));
        // Inside the rectangle every pixel is the hatch or the background;
        // the pattern is aligned to the picture's corner, not the rectangle's.
        std::string grid = Joined(Grid(b, Rect(1, 1, 10, 10)));
        for (int y = 1; y < 10; ++y)
            for (int x = 1; x < 10; ++x) {
                TColor p = b.GetPixel(x, y);
                EXPECT_TRUE(p == clBlack || p == clYellow)
                    << k.style << " at " << x << "," << y;
            }
        EXPECT_EQ(b.GetPixel(0, 0), clBlue);
        EXPECT_EQ(grid, k.pixels) << k.style;
    }
}

TEST(Shapes, HatchGapsWithoutABackColourKeepWhatIsUnder)
{
    const TBrushStyle styles[] = { bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
    for (TBrushStyle style : styles) {
        TBitmap b(16, 16);
        Fill(b, clYellow);
        TCanvas& c = b.GetCanvas();
        c.SetBackColor(clNone);
        c.GetBrush().SetStyle(style);
        c.GetBrush().SetColor(clBlue);
        c.FillRect(Rect(0, 0, 16, 16));
        const std::array<uint8_t, 8> pattern = HatchPattern(style);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Bytes are rows and the highest bit is the leftmost column: for x = 10 the mask
                // is 0x80 >> 2 = 0x20. Sixteen pixels each way hold two periods, so the repeat is
                // checked as well.
                const bool line = pattern[static_cast<size_t>(y % 8)] & (0x80 >> (x % 8));
                EXPECT_EQ(b.GetPixel(x, y), line ? clBlue : clYellow) << style << " at " << x << "," << y;
            }
    }
}

TEST(Shapes, HatchesStayOnTheDevicesGridWhenTheOriginMoves)
{
    TBitmap a(16, 16);
    a.GetCanvas().GetBrush().SetStyle(bsDiagCross);
    a.GetCanvas().Rectangle(0, 0, 16, 16);
    TBitmap b(16, 16);
    // With the origin at (3, 5) the rectangle (3, 5, 19, 21) lands on device pixels 0 to 15, the
    // same as in the first bitmap. A hatch counted from drawing coordinates would be shifted and
    // the grids would differ.
    b.GetCanvas().SetWindowOrigin(TPoint { 3, 5 });
    b.GetCanvas().GetBrush().SetStyle(bsDiagCross);
    b.GetCanvas().Rectangle(3, 5, 19, 21);
    EXPECT_EQ(Joined(Grid(a)), Joined(Grid(b)));
}

TEST(Shapes, ARoundedRectangleHasAnRByRCorner)
{
    TBitmap b(14, 10);
    b.GetCanvas().GetBrush().SetStyle(bsClear);
    // The last two arguments are the full size of the corner ellipse, not a radius. The corner
    // reads .## then ##. then #.. and so matches the top left quarter of the 6 by 6 ellipse in the
    // first test.
    b.GetCanvas().RoundRect(1, 1, 13, 9, 6, 6);
    EXPECT_EQ(Joined(Grid(b)), "..............\n"
                               "..##########..\n"
                               ".##........##.\n"
                               ".#..........#.\n"
                               ".#..........#.\n"
                               ".#..........#.\n"
                               ".#..........#.\n"
                               ".##........##.\n"
                               "..##########..\n"
                               "..............\n");
}

TEST(Shapes, AWidePenHasRoundEndCaps)
{
    TBitmap b(16, 9);
    TCanvas& c = b.GetCanvas();
    // Half the width reaches past both ends: columns 4 - 2 = 2 to 11 + 2 = 13, over rows 2 to 6.
    // Unlike with a one pixel line, the end point is painted. The rounding shows in the outermost
    // rows, one pixel shorter at each end.
    c.GetPen().SetWidth(5);
    c.MoveTo(4, 4);
    c.LineTo(11, 4);
    EXPECT_EQ(Joined(Grid(b)), "................\n"
                               "................\n"
                               "...##########...\n"
                               "..############..\n"
                               "..############..\n"
                               "..############..\n"
                               "...##########...\n"
                               "................\n"
                               "................\n");
}

// A template may carry a pen width in the millions: the outline is the same
// as that many nested one-pixel outlines, which fill the shape once the width
// reaches half its size, and it is drawn in one call.
TEST(Shapes, APenWiderThanTheShapePaintsWhatNestedOnePixelOutlinesWould)
{
    TBitmap nested(20, 12);
    TCanvas& n = nested.GetCanvas();
    n.GetBrush().SetStyle(bsClear);
    // Each pass moves in by one pixel on all sides, so the pen of width 3 below must grow inwards
    // from the rectangle's edge, not to both sides of it.
    for (int i = 0; i < 3; ++i)
        n.Rectangle(2 + i, 1 + i, 18 - i, 11 - i);
    TBitmap wide(20, 12);
    wide.GetCanvas().GetBrush().SetStyle(bsClear);
    wide.GetCanvas().GetPen().SetWidth(3);
    wide.GetCanvas().Rectangle(2, 1, 18, 11);
    EXPECT_EQ(Joined(Grid(wide)), Joined(Grid(nested)));

    struct Case {
        const char* shape;
        std::function<void(TCanvas&)> draw;
    };
    const Case cases[] = {
        { "rectangle", [](TCanvas& c) { c.Rectangle(2, 1, 18, 11); } },
        { "ellipse", [](TCanvas& c) { c.Ellipse(2, 1, 18, 11); } },
        { "rounded rectangle",
            [](TCanvas& c) { c.RoundRect(2, 1, 18, 11, 8, 8); } },
    };
    for (const auto& k : cases) {
        TBitmap huge(20, 12);
        huge.GetCanvas().GetBrush().SetStyle(bsClear);
        huge.GetCanvas().GetPen().SetWidth(50'000'000);
        k.draw(huge.GetCanvas());
        TBitmap filled(20, 12);
        filled.GetCanvas().GetBrush().SetColor(clBlack);
        // Without an outline the brush alone must fill the shape to its edges, which makes this
        // the reference for the huge pen.
        filled.GetCanvas().GetPen().SetStyle(psClear);
        k.draw(filled.GetCanvas());
        EXPECT_EQ(Joined(Grid(huge)), Joined(Grid(filled))) << k.shape;
    }
    // However wide the pen, one rectangle per run of equal rows.
    EXPECT_LE(OutlineRects(Rect(0, 0, 4000, 3000), 4000, 3000, 50'000'000).size(),
        3000u);
    // A plain rectangle has equal rows throughout, so one rectangle is enough, while the curved
    // outline above may need up to one for each of its 3000 rows.
    EXPECT_EQ(OutlineRects(Rect(0, 0, 4000, 3000), 0, 0, 50'000'000).size(), 1u);

    TBitmap polygon(20, 12);
    polygon.GetCanvas().GetPen().SetWidth(50'000'000);
    const TPoint triangle[] = { { 5, 2 }, { 12, 2 }, { 8, 8 } };
    // The pen's reach is limited: ink goes 3 pixels beyond the corners, to columns 5 - 3 = 2 and
    // 12 + 3 = 15 and to row 8 + 3 = 11, while the full width would cover the whole bitmap.
    polygon.GetCanvas().Polygon(triangle);
    EXPECT_EQ(Joined(Grid(polygon)), "..##############....\n"
                                     "..##############....\n"
                                     "..##############....\n"
                                     "..##############....\n"
                                     "..##############....\n"
                                     "...############.....\n"
                                     "...############.....\n"
                                     "....##########......\n"
                                     "....#########.......\n"
                                     ".....########.......\n"
                                     ".....#######........\n"
                                     "......#####.........\n");
}

TEST(Shapes, APolygonFillsItsInsideAndOutlinesThroughEveryPoint)
{
    TBitmap b(12, 10);
    TCanvas& c = b.GetCanvas();
    c.GetBrush().SetColor(clRed);
    // The outline is closed from the last point back to the first, which draws the left side. The
    // points themselves are painted, so (10, 8) is ink, unlike the far corner of a Rectangle. The
    // point (5, 4) makes a notch, and the pixels below it stay white.
    const TPoint points[] = { { 1, 1 }, { 10, 1 }, { 10, 8 }, { 5, 4 }, { 1, 8 } };
    c.Polygon(points);
    EXPECT_EQ(Joined(Grid(b)), "............\n"
                               ".##########.\n"
                               ".#oooooooo#.\n"
                               ".#oooooooo#.\n"
                               ".#ooo#oooo#.\n"
                               ".#oo#.#ooo#.\n"
                               ".#o#...##o#.\n"
                               ".##......##.\n"
                               ".#........#.\n"
                               "............\n");
}

TEST(Shapes, ANarrowedClipIsRestoredAfterwards)
{
    TBitmap b(12, 6);
    TCanvas& c = b.GetCanvas();
    c.GetBrush().SetColor(clBlack);
    c.SaveClip();
    c.IntersectClipRect(Rect(2, 1, 10, 5));
    // Clips nest like a stack: each RestoreClip undoes the latest SaveClip, and IntersectClipRect
    // can only shrink the clip in force.
    c.SaveClip();
    c.IntersectClipRect(Rect(6, 0, 12, 3));
    c.FillRect(Rect(0, 0, 12, 6)); // both clips: 6..9 by 1..2
    c.RestoreClip();
    c.GetPen().SetColor(clRed);
    c.MoveTo(0, 4);
    c.LineTo(12, 4); // the outer clip: 2..9
    c.RestoreClip();
    c.MoveTo(0, 5);
    c.LineTo(12, 5); // no clip
    EXPECT_EQ(Joined(Grid(b)), "............\n"
                               "......####..\n"
                               "......####..\n"
                               "............\n"
                               "..oooooooo..\n"
                               "oooooooooooo\n");
}

TEST(Shapes, FramesAndHatchesGrabbedToAPicture)
{
    const TPenStyle styles[] = { psSolid, psDash, psDot, psDashDot, psDashDotDot };
    const TBrushStyle hatches[] = { bsHorizontal, bsVertical, bsFDiagonal,
        bsBDiagonal, bsCross, bsDiagCross };
    TBitmap b(420, 250);
    TCanvas& c = b.GetCanvas();
    for (int i = 0; i < 5; ++i) {
        c.GetPen().SetStyle(styles[i]);
        c.GetBrush().SetStyle(bsClear);
        int x = 10 + i * 80;
        c.Rectangle(x, 10, x + 70, 60);
        c.Ellipse(x, 70, x + 70, 120);
        c.RoundRect(x + 5, 75, x + 65, 115, 16, 16);
        c.MoveTo(x, 130);
        c.LineTo(x + 70, 150);
    }
    // The loop above leaves the pen on psDashDotDot.
    c.GetPen().SetStyle(psSolid);
    for (int i = 0; i < 6; ++i) {
        c.SetBackColor(i % 2 ? clYellow : clWhite);
        c.GetBrush().SetStyle(hatches[i]);
        c.GetBrush().SetColor(i % 2 ? clBlue : clRed);
        c.GetPen().SetWidth(i + 1);
        int x = 10 + i * 68;
        if (i % 3 == 0)
            c.Rectangle(x, 170, x + 60, 240);
        else if (i % 3 == 1)
            c.Ellipse(x, 170, x + 60, 240);
        else
            c.RoundRect(x, 170, x + 60, 240, 20, 20);
    }
    std::string file = GrabFile("shapes.png");
    b.SaveToFile(file);
    TBitmap shot;
    shot.LoadFromFile(file);
    // A picture that did not load would make the pixel checks below meaningless, so the test ends
    // here.
    ASSERT_EQ(shot.GetWidth(), 420);
    EXPECT_EQ(shot.GetPixel(10, 10), clBlack);
    EXPECT_EQ(shot.GetPixel(79, 10), clBlack);
    EXPECT_EQ(shot.GetPixel(80, 10),
        clWhite); // the rectangle's right edge is left out
}
