/*
 * Draws line objects into bitmaps and compares them pixel by pixel with pictures built from plain
 * canvas calls at points worked out by hand. A drawing test makes a line on the report, sets its
 * flags and renders it, then draws the expected segments and heads on a second bitmap of the same
 * size. Other tests check what drawing does to the object itself, since a straight line changes
 * its own size and frame sides when drawn, and how creation flags choose the variant. The last one
 * only saves a picture and expects nothing.
 */
#include "report/core/model/vez_line.h"

#include "tests/report/core/views/view_pixels.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

class Lines : public testing::Test {
protected:
    void SetUp() override { RegisterTestReportClasses(); }

    // The colour is set on the frame, which is where a line takes its drawing colour from.
    TvezLineView* Line(Extended left, Extended top, Extended width, Extended height)
    {
        auto* line = new TvezLineView(&FReport);
        line->SetBounds(left, top, width, height);
        line->GetFrame().SetColor(clBlack);
        return line;
    }

    TTestReport FReport;
};

void Segment(TCanvas& c, int x, int y, int x1, int y1)
{
    c.MoveTo(x, y);
    c.LineTo(x1, y1);
}

// An open head: wing, tip, wing.
void Head(TCanvas& c, TPoint wing1, TPoint tip, TPoint wing2)
{
    c.MoveTo(wing1.X, wing1.Y);
    c.LineTo(tip.X, tip.Y);
    c.LineTo(wing2.X, wing2.Y);
}

struct LineCase {
    const char* Name;
    TBounds Bounds;
    std::function<void(TvezLineView&)> Setup;
    // The same picture from the canvas's own calls at points worked out by
    // hand from the head's formulas.
    std::function<void(TCanvas&)> Expected;
};

TEST_F(Lines, LinesAndHeadsLandWhereTheFormulasPutThem)
{
    auto none = [](TvezLineView&) { };
    // Without the diagonal flag the smaller dimension is dropped: 100 x 3 ends at (105, 5), not at
    // (105, 8).
    const LineCase cases[] = {
        { "100 x 3 is a top side", { 5, 5, 100, 3 }, none, [](TCanvas& c) { Segment(c, 5, 5, 105, 5); } },
        { "3 x 100 is a left side", { 5, 5, 3, 100 }, none, [](TCanvas& c) { Segment(c, 5, 5, 5, 105); } },
        // k = 0: the base 20 before the tip, wings 5 above and below.
        { "horizontal, head at the end", { 10, 20, 100, 3 }, [](TvezLineView& l) { l.SetArrowEnd(true); },
          [](TCanvas& c) {
              // The tip is at 10 + 100 = 110, the base at 110 - 20 = 90, and the wings at 20 - 5
              // and 20 + 5.
              Segment(c, 10, 20, 110, 20);
              Head(c, { 90, 15 }, { 110, 20 }, { 90, 25 });
          } },
        // Near vertical: wings level, on the side of the other end; the
        // start's base first falls above the line and is taken below.
        { "vertical, both heads", { 50, 10, 3, 100 },
          [](TvezLineView& l) {
              l.SetArrowStart(true);
              l.SetArrowEnd(true);
          },
          [](TCanvas& c) {
              Segment(c, 50, 10, 50, 110);
              Head(c, { 45, 30 }, { 50, 10 }, { 55, 30 });
              Head(c, { 45, 90 }, { 50, 110 }, { 55, 90 });
          } },
        { "near-vertical diagonal", { 50, 10, 6, 100 },
          [](TvezLineView& l) {
              l.SetDiagonal(true);
              l.SetArrowEnd(true);
          },
          [](TCanvas& c) {
              // The line leans by 6, but the wings stay level at 110 - 20 = 90 and lie 5 either
              // side of the tip's x of 56.
              Segment(c, 50, 10, 56, 110);
              Head(c, { 51, 90 }, { 56, 110 }, { 61, 90 });
          } },
        // Slope 4/3: the base (58, 74), sin 0.8, cos 0.6.
        { "diagonal", { 10, 10, 60, 80 },
          [](TvezLineView& l) {
              l.SetDiagonal(true);
              l.SetArrowEnd(true);
          },
          [](TCanvas& c) {
              // The line is 100 long, so 20 back from (70, 90) is 12 across and 16 up: (58, 74).
              // The wings stand off from there by 5 * 0.8 = 4 in x and 5 * 0.6 = 3 in y: (62, 71)
              // and (54, 77).
              Segment(c, 10, 10, 70, 90);
              Head(c, { 62, 71 }, { 70, 90 }, { 54, 77 });
          } },
        // The circle of 50 about the tip meets the line at 140 and 40: 140
        // lies beyond both ends.
        { "head longer than the line", { 60, 20, 30, 3 },
          [](TvezLineView& l) {
              l.SetArrowEnd(true);
              l.SetArrowLength(50);
          },
          [](TCanvas& c) {
              // The base at 90 - 50 = 40 lies before the line's start at 60; the head is drawn in
              // full all the same.
              Segment(c, 60, 20, 90, 20);
              Head(c, { 40, 15 }, { 90, 20 }, { 40, 25 });
          } },
        { "solid head", { 10, 20, 100, 3 },
          [](TvezLineView& l) {
              l.SetArrowEnd(true);
              l.SetArrowSolid(true);
          },
          [](TCanvas& c) {
              Segment(c, 10, 20, 110, 20);
              // The brush has to be set before the polygon, which is filled with it; the first
              // point is repeated to close the outline.
              c.GetBrush().SetStyle(bsSolid);
              c.GetBrush().SetColor(clBlack);
              const std::array<TPoint, 4> head { { { 110, 20 }, { 90, 15 }, { 90, 25 }, { 110, 20 } } };
              c.Polygon(head);
          } },
        { "transparent colour draws nothing", { 10, 20, 100, 3 },
          [](TvezLineView& l) {
              l.SetArrowEnd(true);
              l.SetArrowStart(true);
              l.GetFrame().SetColor(clTransparent);
          },
          [](TCanvas&) { } },
        { "diagonal of width 0 draws nothing, heads included", { 10, 10, 60, 80 },
          [](TvezLineView& l) {
              l.SetDiagonal(true);
              l.SetArrowEnd(true);
              l.GetFrame().SetWidth(0);
          },
          [](TCanvas&) { } },
    };
    for (const LineCase& c : cases) {
        TvezLineView* line = Line(c.Bounds.Left, c.Bounds.Top, c.Bounds.Width, c.Bounds.Height);
        c.Setup(*line);
        auto drawn = Render(*line, 130, 120);
        TBitmap expected(130, 120);
        c.Expected(expected.GetCanvas());
        EXPECT_EQ(Grid(*drawn), Grid(expected)) << c.Name;
        delete line;
    }
}

TEST_F(Lines, AStraightLineKeepsTheSideItBecame)
{
    TvezLineView* wide = Line(5, 5, 100, 3);
    // Only the effect on the object matters here, so the bitmap may be smaller than the line.
    Render(*wide, 8, 8);
    EXPECT_EQ(wide->GetHeight(), 0);
    EXPECT_EQ(wide->GetWidth(), 100);
    EXPECT_EQ(wide->GetFrame().GetTyp(), ftTop);
    TvezLineView* tall = Line(5, 5, 3, 100);
    Render(*tall, 8, 8);
    EXPECT_EQ(tall->GetWidth(), 0);
    EXPECT_EQ(tall->GetHeight(), 100);
    EXPECT_EQ(tall->GetFrame().GetTyp(), ftLeft);
    TvezLineView* diagonal = Line(5, 5, 3, 100);
    diagonal->SetDiagonal(true);
    Render(*diagonal, 8, 8);
    EXPECT_EQ(diagonal->GetWidth(), 3);
    EXPECT_EQ(diagonal->GetFrame().GetTyp(), 0u);
}

TEST_F(Lines, AtScaleTwoEverythingDoublesAndThePenWidens)
{
    TvezLineView* line = Line(10, 20, 100, 3);
    line->SetArrowEnd(true);
    auto drawn = Render(*line, 240, 60, 2);
    TBitmap expected(240, 60);
    TCanvas& c = expected.GetCanvas();
    c.GetPen().SetWidth(2);
    // Positions are doubled: 10 and 20 become 20 and 40, the end 110 becomes 220, and the head's
    // 20 and 5 become 40 and 10.
    Segment(c, 20, 40, 220, 40);
    Head(c, { 180, 30 }, { 220, 40 }, { 180, 50 });
    EXPECT_EQ(Grid(*drawn), Grid(expected));
}

// A zero head far from the origin: the discriminant is zero in exact
// arithmetic but comes out just below it, which once made the base point
// not a number.
TEST_F(Lines, RegressionNegativeDiscriminantOfAZeroHead)
{
    TvezLineView* line = Line(0, 0, 97, 7);
    line->SetDiagonal(true);
    line->SetArrowEnd(true);
    line->SetArrowLength(0);
    TBitmap drawn(20, 20);
    // The origin shifts the visible window, so the tip at x 250097 falls on pixel 7 of a 20-pixel
    // bitmap.
    drawn.GetCanvas().SetWindowOrigin(TPoint { 250090, 200000 });
    line->Draw(drawn.GetCanvas(), 1, 1, 250000, 200000);
    TBitmap expected(20, 20);
    TCanvas& c = expected.GetCanvas();
    c.SetWindowOrigin(TPoint { 250090, 200000 });
    Segment(c, 250000, 200000, 250097, 200007);
    // With length 0 the base is the tip itself. The line is almost level, so the wings move 5 * 7
    // / 97.25, about 0.36, in x, which rounds away, and nearly 5 in y.
    Head(c, { 250097, 200002 }, { 250097, 200007 }, { 250097, 200012 });
    EXPECT_EQ(Grid(drawn), Grid(expected));
}

TEST_F(Lines, MadeForADesignerTheFlagsPickTheVariant)
{
    struct Case {
        uint16_t Flags;
        bool Diagonal, End, Start;
    };
    const Case cases[] = { { 0, false, false, false }, { 1, true, false, false }, { 2, true, true, false },
                           { 3, true, false, true }, { 4, true, true, true } };
    for (const Case& c : cases) {
        // The object is made through its class reference, which passes the flags on; 0 leaves a
        // plain line, and 1 to 4 are all diagonal.
        auto* line = static_cast<TvezLineView*>(TClassRef::Of<TvezLineView>().CreateDesigning(&FReport, c.Flags));
        EXPECT_EQ(line->GetDiagonal(), c.Diagonal) << c.Flags;
        EXPECT_EQ(line->GetArrowEnd(), c.End) << c.Flags;
        EXPECT_EQ(line->GetArrowStart(), c.Start) << c.Flags;
        delete line;
    }
}

TEST_F(Lines, GrabLinesAndHeads)
{
    TBitmap page(260, 200);
    const struct {
        TBounds B;
        bool Diagonal, Solid;
    } lines[] = { { { 10, 10, 200, 3 }, false, false }, { { 10, 40, 3, 150 }, false, true },
                  { { 40, 40, 200, 150 }, true, false }, { { 40, 40, 200, 30 }, true, true } };
    for (const auto& l : lines) {
        TvezLineView* line = Line(l.B.Left, l.B.Top, l.B.Width, l.B.Height);
        line->SetDiagonal(l.Diagonal);
        line->SetArrowSolid(l.Solid);
        line->SetArrowStart(true);
        line->SetArrowEnd(true);
        line->GetFrame().SetWidth(2);
        line->Draw(page.GetCanvas(), 1, 1, 0, 0);
        delete line;
    }
    // Nothing is compared; four lines with both heads, two straight and two diagonal, open and
    // solid, are saved to be looked at.
    page.SaveToFile(GrabFile("report_lines.png"));
}

}
