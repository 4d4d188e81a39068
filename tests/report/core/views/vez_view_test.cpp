/*
 * Checks what a view draws and what it carries: frames, fills and shadows as pixel grids, the
 * device coordinates behind them, expressions in its texts, its delta against another view and its
 * link to a data source. Drawing tests set up a view, render it to a bitmap and compare that with
 * rectangles painted in order into a text grid. Printing follows the order BeforePrint, GetData,
 * AfterPrint, the last of which brings the typed texts back. Views are made against the fixture's
 * report, while a few are made without one to show what then stays unchanged.
 */
#include "report/core/model/vez_view.h"

#include "report/core/model/vez_data_set.h"

#include "tests/report/core/views/view_pixels.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// The report member supplies the values for expressions and the data sources looked up by name, so
// both are separate for each test.
class Views : public testing::Test {
protected:
    void SetUp() override { RegisterTestReportClasses(); }

    // Sets the bounds alone; a test that needs ink or a fill has to choose frame sides and colours
    // itself.
    TvezView* View(Extended left, Extended top, Extended width, Extended height)
    {
        auto* view = new TvezView(&FReport);
        view->SetBounds(left, top, width, height);
        return view;
    }

    TTestReport FReport;
};

// One row of the table. Setup runs on a view that already has its bounds and black frame, so it
// may replace either of them.
struct FrameCase {
    const char* Name;
    // The view is at (2, 2), 6 x 4, frame black and solid unless set here.
    std::function<void(TvezView&)> Setup;
    // Used both across and down.
    Extended Scale;
    // Width and Height are the bitmap's size in device pixels. They must equal the size given to
    // Painted, since a grid holds a line break per row and differs as soon as the sizes do.
    int Width;
    int Height;
    std::string Expected;
};

// The four bits together make 15, which is how the delta text further down shows them.
const TvezFrameTypes AllSides = ftLeft | ftRight | ftTop | ftBottom;

// With the view at (2, 2), 6 x 4, the edges are X = 2, Y = 2, X1 = 8 and Y1 = 6. The right side is
// then x = 8, y 2 to 5, and the bottom y = 6, x 2 to 8; that one extra pixel fills the corner (8,
// 6), which neither the right side nor the top reaches.
TEST_F(Views, FramesDrawEachSideFromTheirFormulas)
{
    const FrameCase cases[] = {
        // The left side runs down to Y1 excluded, the right likewise, the
        // top to X1 excluded, the bottom one pixel further to X1.
        { "left", [](TvezView& v) { v.GetFrame().SetTyp(ftLeft); }, 1, 11, 9, Painted(11, 9, { { { 2, 2, 3, 6 }, '#' } }) },
        { "right", [](TvezView& v) { v.GetFrame().SetTyp(ftRight); }, 1, 11, 9, Painted(11, 9, { { { 8, 2, 9, 6 }, '#' } }) },
        { "top", [](TvezView& v) { v.GetFrame().SetTyp(ftTop); }, 1, 11, 9, Painted(11, 9, { { { 2, 2, 8, 3 }, '#' } }) },
        { "bottom", [](TvezView& v) { v.GetFrame().SetTyp(ftBottom); }, 1, 11, 9, Painted(11, 9, { { { 2, 6, 9, 7 }, '#' } }) },
        { "all sides", [](TvezView& v) { v.GetFrame().SetTyp(AllSides); }, 1, 11, 9,
          Painted(11, 9, { { { 2, 2, 9, 7 }, '#' }, { { 3, 3, 8, 6 }, '.' } }) },
        { "all sides over a fill",
          [](TvezView& v) {
              // The frame is drawn over the fill, so yellow remains only inside the ring, x 3 to 7
              // and y 3 to 5.
              v.GetFrame().SetTyp(AllSides);
              v.SetColor(clYellow);
          },
          1, 11, 9, Painted(11, 9, { { { 2, 2, 9, 7 }, '#' }, { { 3, 3, 8, 6 }, 'y' } }) },
        { "all sides at scale 2, width 0.5",
          [](TvezView& v) {
              v.GetFrame().SetTyp(AllSides);
              // 0.5 * 2 gives a line of one device pixel. The edges become 4, 4, 16 and 12, so the
              // ring ends before 17 and 13.
              v.GetFrame().SetWidth(0.5);
          },
          2, 22, 18, Painted(22, 18, { { { 4, 4, 17, 13 }, '#' }, { { 5, 5, 16, 12 }, '.' } }) },
        // Three one-pixel dotted lines: three on, three off from X.
        { "dotted top three wide",
          [](TvezView& v) {
              // The wide line is centred on y = 3 and covers rows 2 to 4. X1 is 2 + 14 = 16, which
              // cuts the third dot to two pixels, x 14 and 15.
              v.SetBounds(2, 3, 14, 4);
              v.GetFrame().SetTyp(ftTop);
              v.GetFrame().SetStyle(TvezFrameStyle::fsDot);
              v.GetFrame().SetWidth(3);
          },
          1, 20, 8, Painted(20, 8, { { { 2, 2, 5, 5 }, '#' }, { { 8, 2, 11, 5 }, '#' }, { { 14, 2, 16, 5 }, '#' } }) },
        // Width 0 draws no side; the shadow (right x 8..9 from Y + 2, bottom
        // y 6..7 from X + 2) is drawn and the fill shrinks by its width.
        { "width 0 with a shadow",
          [](TvezView& v) {
              // X1 is 2 + 8 - 2 = 8 and Y1 is 2 + 6 - 2 = 6: the shadow is taken out of the bounds
              // and not added outside them.
              v.SetBounds(2, 2, 8, 6);
              v.SetColor(clRed);
              v.GetFrame().SetTyp(AllSides);
              v.GetFrame().SetWidth(0);
              v.GetFrame().SetDropShadow(true);
              v.GetFrame().SetShadowWidth(2);
              v.GetFrame().SetShadowColor(clBlue);
          },
          1, 12, 10, Painted(12, 10, { { { 2, 2, 8, 6 }, 'r' }, { { 8, 4, 10, 6 }, 'b' }, { { 4, 6, 10, 8 }, 'b' } }) },
        { "shadow at scale 2",
          [](TvezView& v) {
              // The shadow's width scales too: X1 = 20 - 4 = 16 and Y1 = 16 - 4 = 12, and the
              // shadow starts 4 pixels in, at 8. No sides are chosen, so none are drawn.
              v.SetBounds(2, 2, 8, 6);
              v.SetColor(clRed);
              v.GetFrame().SetDropShadow(true);
              v.GetFrame().SetShadowWidth(2);
              v.GetFrame().SetShadowColor(clBlue);
          },
          2, 24, 20,
          Painted(24, 20, { { { 4, 4, 16, 12 }, 'r' }, { { 16, 8, 20, 12 }, 'b' }, { { 8, 12, 20, 16 }, 'b' } }) },
        // Outer lines meet at the corners of (2, 2)-(12, 10), inner ones
        // at (4, 4)-(10, 8).
        { "double on all sides",
          [](TvezView& v) {
              // The edges are 3, 3, 11 and 9. Each side is drawn one frame width outside and one
              // inside its edge: 2 and 4 on the left, 12 and 10 on the right. The view starts at 3
              // so that the outer lines have room.
              v.SetBounds(3, 3, 8, 6);
              v.GetFrame().SetTyp(AllSides);
              v.GetFrame().SetStyle(TvezFrameStyle::fsDouble);
          },
          1, 15, 13,
          Painted(15, 13, { { { 2, 2, 13, 11 }, '#' }, { { 3, 3, 12, 10 }, '.' }, { { 4, 4, 11, 9 }, '#' },
                            { { 5, 5, 10, 8 }, '.' } }) },
        // The middle lines in the view's colour clear the space between.
        { "double over a fill",
          [](TvezView& v) {
              v.SetBounds(3, 3, 8, 6);
              // Compared with the case before, the ring between the two lines turns yellow as well
              // as the inside.
              v.SetColor(clYellow);
              v.GetFrame().SetTyp(AllSides);
              v.GetFrame().SetStyle(TvezFrameStyle::fsDouble);
          },
          1, 15, 13,
          Painted(15, 13, { { { 2, 2, 13, 11 }, '#' }, { { 3, 3, 12, 10 }, 'y' }, { { 4, 4, 11, 9 }, '#' },
                            { { 5, 5, 10, 8 }, 'y' } }) },
        { "transparent frame colour", [](TvezView& v) {
              v.GetFrame().SetTyp(AllSides);
              // A transparent frame leaves no ink even with all four sides chosen, so the expected
              // grid has no rectangles at all.
              v.GetFrame().SetColor(clTransparent);
          }, 1, 11, 9, Painted(11, 9, {}) },
    };
    for (const FrameCase& c : cases) {
        TvezView* view = View(2, 2, 6, 4);
        // Black goes in before Setup, otherwise the case with a transparent frame would be
        // overwritten.
        view->GetFrame().SetColor(clBlack);
        c.Setup(*view);
        auto bitmap = Render(*view, c.Width, c.Height, c.Scale);
        EXPECT_EQ(Grid(*bitmap), c.Expected) << c.Name;
        delete view;
    }
}

// The two scales and two offsets all differ, so a mix-up of the axes shows in the numbers.
TEST_F(Views, DrawingStateFollowsScaleOffsetAndShadow)
{
    TvezView* view = View(10, 20, 30, 40);
    view->GetFrame().SetDropShadow(true);
    view->GetFrame().SetShadowWidth(4);
    view->GetFrame().SetWidth(1.5);
    // One pixel is enough, because only the computed state is read and no picture is compared.
    TBitmap bitmap(1, 1);
    view->BeginDraw(bitmap.GetCanvas(), 2, 3, 5, 7);
    // 10 * 2 + 5 = 25 across and 20 * 3 + 7 = 67 down.
    EXPECT_EQ(view->GetX(), 25);
    EXPECT_EQ(view->GetY(), 67);
    // The far edge (10 + 30) * 2 + 5 = 85 less the shadow of 4 * 2; below, (20 + 40) * 3 + 7 = 187
    // less 4 * 3.
    EXPECT_EQ(view->GetX1(), 85 - 8);
    EXPECT_EQ(view->GetY1(), 187 - 12);
    // The sizes are the differences of the edges after the shadow is taken off, 52 and 108.
    EXPECT_EQ(view->GetDX(), 77 - 25);
    EXPECT_EQ(view->GetDY(), 175 - 67);
    // The frame's width goes by the scale across, 1.5 * 2 = 3; the scale down would have given
    // 4.5.
    EXPECT_EQ(view->GetDeviceFrameWidth(), 3);
}

// Sizes far past any bitmap, NaN and negative numbers must all end up within the device limit. A
// dashed side or a hatch stepped pixel by pixel over such a length would otherwise hardly come to
// an end, so returning from Draw is part of the check.
TEST_F(Views, AbsurdGeometryDrawsClampedAndNeverDividesOrRunsAway)
{
    // NaN compares false with everything, so a plain test against a lower and an upper limit lets
    // it through.
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    struct Case {
        const char* Name;
        Extended Left, Top, Width, Height, FrameWidth, ShadowWidth;
    };
    const Case cases[] = {
        { "huge width", 0, 0, 1e300L, 5, 1, 4 },
        { "NaN bounds", nan, nan, nan, nan, nan, nan },
        { "huge frame and shadow", 2, 2, 10, 10, 1e12L, 1e12L },
        { "negative sizes", 5, 5, -1e9L, -3, -4, -1e9L },
    };
    for (const Case& c : cases) {
        TvezView* view = View(c.Left, c.Top, c.Width, c.Height);
        view->SetColor(clYellow);
        // Hatch, dashes and shadow are all switched on so that each of them meets the absurd
        // sizes.
        view->SetBrushStyle(bsCross);
        view->GetFrame().SetTyp(AllSides);
        view->GetFrame().SetStyle(TvezFrameStyle::fsDash);
        view->GetFrame().SetWidth(c.FrameWidth);
        view->GetFrame().SetDropShadow(true);
        view->GetFrame().SetShadowWidth(c.ShadowWidth);
        TBitmap bitmap(16, 16);
        view->Draw(bitmap.GetCanvas(), 1, 1, 0, 0);
        EXPECT_LE(std::abs(view->GetX()), vezMaxDeviceCoordinate) << c.Name;
        EXPECT_LE(std::abs(view->GetX1()), vezMaxDeviceCoordinate) << c.Name;
        EXPECT_LE(std::abs(view->GetDeviceFrameWidth()), vezMaxDeviceCoordinate) << c.Name;
        // A double frame places its lines by the frame's width, so the same sizes are drawn once
        // more with it.
        view->GetFrame().SetStyle(TvezFrameStyle::fsDouble);
        view->Draw(bitmap.GetCanvas(), 1, 1, 0, 0);
        delete view;
    }
}


// Bracketed expressions in TagStr and URL are replaced by their values in GetData, and AfterPrint
// puts the typed text back. An opening bracket without a closing one, or an empty pair, leaves the
// text unchanged.
TEST_F(Views, TagStrAndURLCarryTheirValuesWhilePrinted)
{
    FReport.Values["Count"] = TVariant(42);
    FReport.Values["Name"] = TVariant(std::string("Ёлка"));
    // This value looks like an expression itself, which shows whether inserted text is scanned
    // again: "[Bracket]" must print as "[Count]" and not as 42.
    FReport.Values["Bracket"] = TVariant(std::string("[Count]"));
    struct Case {
        std::string Typed;
        std::string Printed;
    };
    const Case cases[] = {
        { "n=[Count];[Name]!", "n=42;Ёлка!" },
        // The scan goes on behind an inserted value.
        { "[Bracket][Count]", "[Count]42" },
        { "no expression", "no expression" },
        { "open [ only", "open [ only" },
        { "empty [] stops", "empty [] stops" },
        { "quoted ['a]'] and [Count]", "quoted ['a]'] and [Count]" },
    };
    for (const Case& c : cases) {
        TvezView* view = View(0, 0, 10, 10);
        view->SetTagStr(c.Typed);
        // The same text goes into both properties, with a fixed prefix here, so an expression is
        // also found away from the start.
        view->SetURL("http://host/" + c.Typed);
        view->BeforePrint();
        // The one case with a bracket inside quotes is picked out by its typed text.
        if (c.Typed.find("'a]'") != std::string::npos) {
            // An expression the report cannot work out stops the build.
            EXPECT_THROW(view->GetData(), Exception);
        } else {
            view->GetData();
            EXPECT_EQ(view->GetTagStr(), c.Printed);
            EXPECT_EQ(view->GetURL(), "http://host/" + c.Printed);
        }
        // Runs after the exception too: a failed GetData must not keep the typed texts from coming
        // back.
        view->AfterPrint();
        EXPECT_EQ(view->GetTagStr(), c.Typed);
        EXPECT_EQ(view->GetURL(), "http://host/" + c.Typed);
        delete view;
    }
    // Without a report the texts stay as typed.
    TvezView alone(nullptr);
    // The fixture's report does know Count, but this view has no report to ask.
    alone.SetTagStr("[Count]");
    alone.GetData();
    EXPECT_EQ(alone.GetTagStr(), "[Count]");
}

// Diff lists the properties in which a view differs from the one passed in, as attributes ready
// for XML, and gives an empty text when there are none.
TEST_F(Views, DeltaOfAViewAndAShape)
{
    TvezView* twin = View(1, 2, 3, 4);
    TvezView* view = View(1, 2, 3, 4);
    EXPECT_EQ(view->Diff(twin), "");
    view->SetBrushStyle(bsCross);
    view->SetAlign(TvezAlign::baCenter);
    view->SetColor(255);
    view->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    view->SetCursor(crHand);
    view->SetPrintable(false);
    // The two texts hold characters that XML reserves; they come out as numeric references, & as
    // &#38; and < as &#60;.
    view->SetTagStr("a&b");
    view->SetURL("<u>");
    view->SetHeight(5);
    // The order is Diff's own and not that of the calls: the height was set last yet comes first.
    // Enumerations and sets are written as numbers, the four sides as 15 and false as 0, so
    // renumbering them would change the text.
    EXPECT_EQ(view->Diff(twin), " h=\"5\" BrushStyle=\"6\" Align=\"3\" Color=\"255\" Frame.Typ=\"15\" Cursor=\"150\""
                                " Printable=\"0\" TagStr=\"a&#38;b\" URL=\"&#60;u&#62;\"");
    EXPECT_TRUE(view->GetObjectStyle() & csDefaultDiff);
}


// Six styles across and two rows down, for looking at only. The upper row is plain with thin
// frames; the lower has a yellow hatched fill, a frame of width 2 and a grey shadow. The last view
// ends at 10 + 5 * 60 + 50 = 360 on a page 370 wide.
TEST_F(Views, GrabFramesOfEveryStyle)
{
    TBitmap page(6 * 60 + 10, 130);
    for (int style = 0; style <= 5; ++style)
        for (int row = 0; row < 2; ++row) {
            TvezView* view = View(10 + style * 60, 10 + row * 60, 50, 50);
            view->SetColor(row ? clYellow : clTransparent);
            view->SetBrushStyle(row ? bsBDiagonal : bsSolid);
            view->GetFrame().SetTyp(AllSides);
            view->GetFrame().SetStyle(static_cast<TvezFrameStyle>(style));
            view->GetFrame().SetWidth(row ? 2 : 1);
            view->GetFrame().SetDropShadow(row == 1);
            view->GetFrame().SetShadowColor(clGray);
            view->Draw(page.GetCanvas(), 1, 1, 0, 0);
            delete view;
        }
    page.SaveToFile(GrabFile("report_frames.png"));
}


// A name is looked up without regard to case among the sources of the view's own report, while
// SetDataSet takes a source directly, whichever report it was made for.
TEST_F(Views, ADataSourceIsFoundByItsNameAmongTheReportsOwn)
{
    FReport.SetName("Mine");
    auto* events = new TvezUserDataSet(&FReport);
    events->SetName("Events");
    TTestReport other;
    other.SetName("Other");
    auto* foreign = new TvezUserDataSet(&other);
    foreign->SetName("Cards");
    TvezView* view = View(0, 0, 10, 10);
    view->SetDataField("Name");
    // A field name by itself does not make a data field; a source has to be set as well.
    EXPECT_FALSE(view->IsDataField());
    view->SetDataSetName("events");
    EXPECT_EQ(view->GetDataSet(), events);
    // The name read back is the source's own spelling, not the "events" that was typed.
    EXPECT_EQ(view->GetDataSetName(), "Events");
    EXPECT_TRUE(view->IsDataField());
    // Another report's source and an unknown name keep the current one.
    view->SetDataSetName("Cards");
    EXPECT_EQ(view->GetDataSet(), events);
    view->SetDataSetName("Nothing");
    EXPECT_EQ(view->GetDataSet(), events);
    // An empty name is the one that lets go of the source, unlike an unknown one.
    view->SetDataSetName("");
    EXPECT_EQ(view->GetDataSet(), nullptr);
    EXPECT_EQ(view->GetDataSetName(), "");
    view->SetDataSet(foreign);
    EXPECT_EQ(view->GetDataSetName(), "Cards");
    // A freed source leaves no reference behind; its name stays.
    delete foreign;
    // The view has to learn of the deletion, or it would be left pointing at freed memory.
    EXPECT_EQ(view->GetDataSet(), nullptr);
    EXPECT_EQ(view->GetDataSetName(), "Cards");
    // The field name is still set, but with the source gone the view no longer counts as a data
    // field.
    EXPECT_FALSE(view->IsDataField());
    // Without a report the name is kept and the source stays as it was.
    TvezView alone(nullptr);
    alone.SetDataSet(events);
    alone.SetDataSetName("Other");
    EXPECT_EQ(alone.GetDataSet(), events);
    // While a source is set, its name is reported in place of the one typed.
    EXPECT_EQ(alone.GetDataSetName(), "Events");
    alone.SetDataSet(nullptr);
    // Setting the source to null clears the name, whereas freeing the source above left it in
    // place.
    EXPECT_EQ(alone.GetDataSetName(), "");
}

}
