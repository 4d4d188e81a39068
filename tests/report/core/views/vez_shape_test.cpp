/*
 * Draws shapes of the various kinds into small bitmaps and compares them pixel by pixel, either
 * with the same figures drawn by hand on a second canvas or with a rule worked out per pixel. The
 * fixture registers the report classes first, then a helper makes a shape with kind, bounds and a
 * black frame, and each test adds what it needs before drawing. Right and bottom edges given to
 * the canvas are one past the last inked pixel, so a shape at 2 that is 24 wide becomes 2 to 27.
 * The last test checks nothing and only saves a picture to look at.
 */
#include "report/core/model/vez_shape.h"

#include "platform/gdi/shape_pixels.h"
#include "tests/report/core/views/view_pixels.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// Registration runs in SetUp, before a test body makes its first view. The report is a member, so
// each test starts with a fresh one.
class Shapes : public testing::Test {
protected:
    void SetUp() override { RegisterTestReportClasses(); }

    // The black frame gives the outline a known colour that Grid shows as '#'. Frame width and
    // style stay at their defaults unless the test sets them.
    TvezShapeView* Shape(TvezShapeKind kind, Extended left, Extended top, Extended width, Extended height)
    {
        auto* shape = new TvezShapeView(&FReport);
        shape->SetShape(kind);
        shape->SetBounds(left, top, width, height);
        shape->GetFrame().SetColor(clBlack);
        return shape;
    }

    TTestReport FReport;
};

// The canvas's own figures at coordinates worked out by hand.
using TFigures = std::function<void(TCanvas&)>;

// Takes exactly four points: a diamond uses them all as corners, while a triangle repeats its
// first corner as the fourth to close the outline.
void Polygon(TCanvas& c, std::array<TPoint, 4> points) { c.Polygon(points); }

// Whether the end point is inked is left to the canvas, so an expected diagonal follows the same
// rule as the drawn one.
void Line(TCanvas& c, int x, int y, int x1, int y1)
{
    c.MoveTo(x, y);
    c.LineTo(x1, y1);
}

// Rectangle, rounded rectangle and ellipse move in by 2w on each side: left 2 + 2 = 4, width 24 -
// 4 = 20, so the right edge passed is 4 + 20 + 1 = 25; likewise 4 + 16 + 1 = 21 at the bottom.
TEST_F(Shapes, DoubleFrameDrawsEachKindAgainShrunkByItsRule)
{
    // The object is at (2, 2), 24 x 20, frame width 1: the first figure on
    // (2, 2)-(26, 22); the second on the bounds shrunk by the kind's rule.
    struct Case {
        TvezShapeKind Kind;
        TFigures Expected;
    };
    const Case cases[] = {
        { TvezShapeKind::skRectangle, [](TCanvas& c) { c.Rectangle(2, 2, 27, 23); c.Rectangle(4, 4, 25, 21); } },
        // Corners of a quarter of the smaller side: 20 / 4, then 16 / 4.
        { TvezShapeKind::skRoundRectangle,
          [](TCanvas& c) { c.RoundRect(2, 2, 27, 23, 5, 5); c.RoundRect(4, 4, 25, 21, 4, 4); } },
        { TvezShapeKind::skEllipse, [](TCanvas& c) { c.Ellipse(2, 2, 27, 23); c.Ellipse(4, 4, 25, 21); } },
        // Left + 4w, Top + 4w, Width - 8w, Height - 6w.
        { TvezShapeKind::skTriangle,
          [](TCanvas& c) {
              // The apex is at half the width, 2 + 12 = 14, on the top edge; the base runs along y
              // = 22.
              Polygon(c, { { { 26, 22 }, { 2, 22 }, { 14, 2 }, { 26, 22 } } });
              // Left 2 + 4 = 6 and width 24 - 8 = 16 end at x = 22; top 6 and height 20 - 6 = 14
              // end at y = 20. The apex stays at 6 + 8 = 14.
              Polygon(c, { { { 22, 20 }, { 6, 20 }, { 14, 6 }, { 22, 20 } } });
          } },
        // Left + 3w, Top + 3w, Width - 6w, Height - 6w.
        { TvezShapeKind::skDiamond,
          [](TCanvas& c) {
              // The corners are the middles of the four sides: x = 2 + 12 = 14 and y = 2 + 10 =
              // 12.
              Polygon(c, { { { 14, 2 }, { 26, 12 }, { 14, 22 }, { 2, 12 } } });
              // Left 5 and width 18 end at 23, top 5 and height 14 end at 19; the centre (14, 12)
              // does not move.
              Polygon(c, { { { 14, 5 }, { 23, 12 }, { 14, 19 }, { 5, 12 } } });
          } },
        // Diagonals only move right by 2w.
        { TvezShapeKind::skDiagonal1, [](TCanvas& c) { Line(c, 2, 22, 26, 2); Line(c, 4, 22, 28, 2); } },
        { TvezShapeKind::skDiagonal2, [](TCanvas& c) { Line(c, 2, 2, 26, 22); Line(c, 4, 2, 28, 22); } },
    };
    for (const Case& c : cases) {
        TvezShapeView* shape = Shape(c.Kind, 2, 2, 24, 20);
        shape->GetFrame().SetStyle(TvezFrameStyle::fsDouble);
        auto drawn = Render(*shape, 32, 26);
        // The bitmap has to hold the diagonal that is moved right, which reaches x = 28, and both
        // bitmaps must be the same size for the grids to match.
        TBitmap expected(32, 26);
        // The expected figures are outlines alone; a filling brush would let a later figure paint
        // over what an earlier one left.
        expected.GetCanvas().GetBrush().SetStyle(bsClear);
        c.Expected(expected.GetCanvas());
        // Comparing text grids makes a failure print both pictures; the number added is the kind's
        // ordinal.
        EXPECT_EQ(Grid(*drawn), Grid(expected)) << static_cast<int>(c.Kind);
        // The frame and the bounds are as they were.
        EXPECT_EQ(shape->GetFrame().GetStyle(), TvezFrameStyle::fsDouble);
        // The style is also read back through one side's line, so a style changed for the drawing
        // and put back on the frame alone would be noticed.
        EXPECT_EQ(shape->GetFrame().GetLeftLine().GetStyle(), TvezFrameStyle::fsDouble);
        // The second figure is drawn on smaller or moved bounds, and none of that may remain in
        // the object.
        EXPECT_EQ(shape->GetLeft(), 2);
        EXPECT_EQ(shape->GetTop(), 2);
        EXPECT_EQ(shape->GetWidth(), 24);
        EXPECT_EQ(shape->GetHeight(), 20);
        delete shape;
    }
}

// With Curve 0 the corner is min(width, height) / 4 in device pixels: 40 / 4 = 10 at scale 1 and
// 80 / 4 = 20 at scale 2. Otherwise it is Curve * 10 * scale, so Curve 2 at scale 1 and Curve 1 at
// scale 2 both give 20.
TEST_F(Shapes, RoundedCornersFollowCurveOrAQuarterOfTheSmallerSide)
{
    struct Case {
        int Curve;
        Extended Scale;
        // In device pixels, with the scale already applied; it serves as both width and height of
        // the corner's ellipse.
        int Corner;
    };
    // 100 x 40 pixels: a quarter of 40 is 10; Curve counts ten pixels a
    // unit at the scale across.
    const Case cases[] = { { 0, 1, 10 }, { 2, 1, 20 }, { 1, 2, 20 }, { 0, 2, 20 } };
    for (const Case& c : cases) {
        TvezShapeView* shape = Shape(TvezShapeKind::skRoundRectangle, 0, 0, 100, 40);
        shape->SetCurve(c.Curve);
        shape->SetColor(clYellow);
        auto drawn = Render(*shape, 210, 90, c.Scale);
        TBitmap expected(210, 90);
        TCanvas& canvas = expected.GetCanvas();
        canvas.GetBrush().SetColor(clYellow);
        // The pen is the frame's width at the scale across.
        canvas.GetPen().SetWidth(static_cast<int>(c.Scale));
        // Far edges in device pixels, 200 and 80 at scale 2. The 210 x 90 bitmap leaves room for
        // them and for the two pixel wide pen.
        const int x1 = static_cast<int>(100 * c.Scale);
        const int y1 = static_cast<int>(40 * c.Scale);
        canvas.RoundRect(0, 0, x1 + 1, y1 + 1, c.Corner, c.Corner);
        EXPECT_EQ(Grid(*drawn), Grid(expected)) << c.Curve << " at " << static_cast<double>(c.Scale);
        // The corner pixel is outside the figure; the side's middle is ink.
        EXPECT_EQ(drawn->GetPixel(0, 0), clWhite);
        // The top side's middle, x = 50 or 100, lies well clear of the rounded corners.
        EXPECT_EQ(drawn->GetPixel(x1 / 2, 0), clBlack);
        delete shape;
    }
}

// The bounds (1, 1), 20 x 14 put the outline on x = 1 and 21 and on y = 1 and 15. The hatch takes
// the frame's colour, and where it has a gap the white bitmap shows through.
TEST_F(Shapes, CrossHatchOverTransparentShowsOnlyTheHatchAndTheOutline)
{
    TvezShapeView* shape = Shape(TvezShapeKind::skRectangle, 1, 1, 20, 14);
    shape->SetBrushStyle(bsCross);
    shape->GetFrame().SetColor(clBlue);
    auto drawn = Render(*shape, 24, 18);
    // Eight rows of eight bits, the highest bit being the leftmost pixel. The pattern is anchored
    // at the bitmap's origin and not at the shape's corner, hence y % 8 and x % 8 below.
    const std::array<uint8_t, 8> pattern = HatchPattern(bsCross);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 24; ++x) {
            // The first half covers the two upright sides, the second the two level ones; both
            // include the corners.
            const bool outline = (x == 1 || x == 21) && y >= 1 && y <= 15 ? true
                : (y == 1 || y == 15) && x >= 1 && x <= 21;
            const bool inside = x > 1 && x < 21 && y > 1 && y < 15;
            // For x = 10 the bit tested is 0x80 >> 2 = 0x20. Pixels on the outline are left out,
            // as the frame covers them whatever the pattern says.
            const bool hatch = inside && (pattern[static_cast<size_t>(y % 8)] & (0x80 >> (x % 8)));
            EXPECT_EQ(drawn->GetPixel(x, y), outline || hatch ? clBlue : clWhite) << x << "," << y;
        }
}

// Here the shape has a colour of its own, so the gaps between the hatch lines are yellow instead
// of showing the bitmap.
TEST_F(Shapes, HatchOverAColourShowsTheColourInItsGaps)
{
    TvezShapeView* shape = Shape(TvezShapeKind::skRectangle, 0, 0, 15, 15);
    shape->SetBrushStyle(bsHorizontal);
    shape->SetColor(clYellow);
    auto drawn = Render(*shape, 16, 16);
    const std::array<uint8_t, 8> pattern = HatchPattern(bsHorizontal);
    // The outline lies on 0 and 15, so 1 to 14 is the whole inside.
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x) {
            const bool line = pattern[static_cast<size_t>(y % 8)] & (0x80 >> (x % 8));
            EXPECT_EQ(drawn->GetPixel(x, y), line ? clBlack : clYellow) << x << "," << y;
        }
}

// The flags given by a designer are the kind's ordinal, 0 to 6, so reordering the enumeration
// would change what each flag makes.
TEST_F(Shapes, MadeForADesignerTheFlagsPickTheKind)
{
    for (uint16_t flags = 0; flags <= 6; ++flags) {
        auto* shape = static_cast<TvezShapeView*>(TClassRef::Of<TvezShapeView>().CreateDesigning(&FReport, flags));
        EXPECT_EQ(static_cast<int>(shape->GetShape()), flags);
        delete shape;
    }
    auto* plain = new TvezShapeView(&FReport);
    EXPECT_EQ(plain->GetShape(), TvezShapeKind::skRectangle);
    // A shape made the ordinary way lacks this style bit, although a plain view carries it.
    EXPECT_FALSE(plain->GetObjectStyle() & csDefaultDiff);
    delete plain;
}

// Seven columns of 70 pixels, one per kind, and two rows: plain single frames above, yellow
// hatched ones with double frames below. The last column starts at 10 + 6 * 70 = 430 and ends at
// 490, inside the 500 pixel page.
TEST_F(Shapes, GrabAllKinds)
{
    TBitmap page(7 * 70 + 10, 160);
    for (int kind = 0; kind <= 6; ++kind)
        for (int row = 0; row < 2; ++row) {
            TvezShapeView* shape = Shape(static_cast<TvezShapeKind>(kind), 10 + kind * 70, 10 + row * 75, 60, 60);
            shape->SetColor(row ? clYellow : clTransparent);
            shape->SetBrushStyle(row ? bsDiagCross : bsSolid);
            shape->GetFrame().SetWidth(2);
            shape->GetFrame().SetStyle(row ? TvezFrameStyle::fsDouble : TvezFrameStyle::fsSolid);
            shape->Draw(page.GetCanvas(), 1, 1, 0, 0);
            delete shape;
        }
    page.SaveToFile(GrabFile("report_shapes.png"));
}

}
