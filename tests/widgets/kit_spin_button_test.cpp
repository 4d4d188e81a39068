/*
 * Tests a button that a diagonal splits into a top and a bottom half, where the pressed half fires
 * at once and repeats while held. A small form writes "top" or "bottom" into one list, so both the
 * order and the number of clicks can be compared. Presses and releases go through Qt to the shown
 * widget, while pointer moves and most timer ticks are called directly, which keeps the number of
 * steps predictable. The last tests cover the arrow glyphs and the picture drawn for each state.
 */
#include "widgets/kit_spin_button.h"

#include "platform/core/exception.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "tests/support/gui_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds one 20 x 20 button whose two handlers append to the same list.
class TButtonForm final : public TForm {
public:
    TButtonForm()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 100, 60);
        Button = new TKitSpinButton(this);
        Button->SetParent(this);
        Button->SetBounds(10, 10, 20, 20);
        Button->OnTopClick = [this](TObject*) { Clicks.push_back("top"); };
        Button->OnBottomClick = [this](TObject*) { Clicks.push_back("bottom"); };
    }

    // Leaves the button held until Release is called. The point is in the button's own
    // coordinates, and the form must have been shown.
    void Press(int x, int y)
    {
        QTest::mousePress(WidgetOf(Button), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
    void Release(int x, int y)
    {
        QTest::mouseRelease(WidgetOf(Button), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }

    TKitSpinButton* Button;
    std::vector<std::string> Clicks;
};

// The rows of a 6 × 6 glyph, '#' for black.
std::vector<std::string> Rows(TBitmap& glyph)
{
    std::vector<std::string> rows;
    for (int y = 0; y < glyph.GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < glyph.GetWidth(); ++x)
            row += glyph.GetPixel(x, y) == clBlack ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

}

// The border runs from the bottom left to the top right. For this 20 x 20 button the cases fit the
// rule that x + y up to 20 is the top half: (10, 10) adds up to 20 and is top, (10, 11) to 21 and
// is bottom.
TEST(KitSpinButton, TheDiagonalSplitsTheHalves)
{
    TButtonForm form;
    EXPECT_EQ(TKitSpinButton(nullptr).GetWidth(), 20);
    struct Case {
        int x, y;
        TSpinButtonState half;
    };
    const Case cases[] = {
        { 15, 15, sbBottomDown },
        { 5, 5, sbTopDown },
        { 10, 10, sbTopDown }, // on the diagonal
        { 10, 11, sbBottomDown },
        { 0, 19, sbTopDown },
        { 1, 20, sbBottomDown },
        { 19, 0, sbTopDown },
        { 19, 2, sbBottomDown },
    };
    for (const Case& c : cases)
        EXPECT_EQ(form.Button->HalfAt(c.x, c.y), c.half) << c.x << "," << c.y;
}

// The click comes with the press, not with the release. GetDown is the half shown as pressed and
// follows the pointer, while GetLastDown remembers which half the press began on.
TEST(KitSpinButton, ThePressedHalfClicksAndShowsPressedWhileThePointerIsOverIt)
{
    TButtonForm form;
    TKitSpinButton& b = *form.Button;
    form.Show();
    form.Press(15, 15);
    EXPECT_EQ(form.Clicks, (std::vector<std::string> { "bottom" }));
    EXPECT_EQ(b.GetDown(), sbBottomDown);
    EXPECT_EQ(b.GetLastDown(), sbBottomDown);
    EXPECT_TRUE(b.GetDragging());
    ASSERT_NE(b.GetRepeatTimer(), nullptr);
    // The first wait is 400; the repeat test shows it drop to 100 after a tick.
    EXPECT_EQ(b.GetRepeatTimer()->GetInterval(), 400);
    struct Move {
        int x, y;
        TSpinButtonState shown;
    };
    const Move moves[] = {
        { 5, 5, sbNotDown },       // over the other half
        { 16, 16, sbBottomDown },  // back
        { 40, 40, sbNotDown },     // outside
        { 18, 18, sbBottomDown },
    };
    // The press began on the bottom half. (5, 5) is in the top half and (40, 40) outside, so
    // nothing shows as down there, but the drag goes on and returning shows the half pressed
    // again.
    for (const Move& m : moves) {
        b.MouseMove(0, m.x, m.y);
        EXPECT_EQ(b.GetDown(), m.shown) << m.x << "," << m.y;
    }
    form.Release(18, 18);
    EXPECT_EQ(b.GetDown(), sbNotDown);
    EXPECT_EQ(b.GetLastDown(), sbNotDown);
    EXPECT_FALSE(b.GetDragging());
    form.Press(5, 5);
    form.Release(5, 5);
    // Two entries for two presses: neither the moves back over the half nor the releases added a
    // click.
    EXPECT_EQ(form.Clicks, (std::vector<std::string> { "bottom", "top" }));
}

TEST(KitSpinButton, AHeldHalfRepeatsUntilReleased)
{
    TButtonForm form;
    TKitSpinButton& b = *form.Button;
    form.Show();
    form.Press(5, 5);
    // Each tick steps while the half is held; the pace quickens after the
    // first.
    b.TimerExpired();
    b.TimerExpired();
    // One click from the press and one from each of the two ticks.
    EXPECT_EQ(form.Clicks.size(), 3u);
    EXPECT_EQ(b.GetRepeatTimer()->GetInterval(), 100);
    // Over the other half nothing is down: the ticks do nothing.
    b.MouseMove(0, 15, 15);
    b.TimerExpired();
    EXPECT_EQ(form.Clicks.size(), 3u);
    b.MouseMove(0, 5, 5);
    // The timer itself fires too.
    ASSERT_TRUE(PumpUntil([&] { return form.Clicks.size() >= 5; }));
    form.Release(5, 5);
    // How many ticks the real timer managed varies from run to run, so the count is noted and must
    // then not grow.
    size_t released = form.Clicks.size();
    b.TimerExpired();
    EXPECT_EQ(form.Clicks.size(), released);
    EXPECT_EQ(form.Clicks, std::vector<std::string>(released, "top"));
}

// The handler is swapped after the press, so the tick is what throws. Calling TimerExpired
// directly lets the exception reach the test without crossing Qt's event loop.
TEST(KitSpinButton, AFailingRepeatStopsTheTimer)
{
    TButtonForm form;
    TKitSpinButton& b = *form.Button;
    form.Show();
    form.Press(5, 5);
    b.OnTopClick = [](TObject*) { throw Exception("no more"); };
    EXPECT_THROW(b.TimerExpired(), Exception);
    EXPECT_FALSE(b.GetRepeatTimer()->GetEnabled());
    b.OnTopClick = nullptr;
    form.Release(5, 5);
}

// Covers a click from code. No press is under way, so no release will follow to raise the half,
// and TopClick has to do that itself.
TEST(KitSpinButton, AClickWithoutTheButtonHeldComesUpAtOnce)
{
    TButtonForm form;
    TKitSpinButton& b = *form.Button;
    b.SetDown(sbTopDown);
    b.TopClick();
    EXPECT_EQ(b.GetDown(), sbNotDown);
    EXPECT_EQ(form.Clicks, (std::vector<std::string> { "top" }));
}

TEST(KitSpinButton, ThePressFocusesItsControl)
{
    TButtonForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(40, 10, 50, 21);
    form.Button->SetFocusControl(edit);
    form.Show();
    WidgetOf(form)->activateWindow();
    form.Press(5, 5);
    EXPECT_TRUE(PumpUntil([&] { return edit->Focused(); }));
    form.Release(5, 5);
    // A disabled button takes no press.
    form.Button->SetEnabled(false);
    form.Press(5, 5);
    form.Release(5, 5);
    // The one click is from the press before the button was disabled.
    EXPECT_EQ(form.Clicks.size(), 1u);
}

// Null is a valid glyph: it brings back the built-in 6 x 6 arrow. The 4 x 4 bitmap makes the two
// easy to tell apart by width.
TEST(KitSpinButton, TheKitArrowsAndTheirReplacements)
{
    TButtonForm form;
    TKitSpinButton& b = *form.Button;
    EXPECT_EQ(Rows(b.GetUpGlyph()),
        (std::vector<std::string> { "..##..", ".####.", "######", "..##..", "..##..", "..##.." }));
    EXPECT_EQ(Rows(b.GetDownGlyph()),
        (std::vector<std::string> { "..##..", "..##..", "..##..", "######", ".####.", "..##.." }));
    TBitmap mine(4, 4);
    b.SetUpGlyph(&mine);
    EXPECT_EQ(b.GetUpGlyph().GetWidth(), 4);
    b.SetUpGlyph(nullptr);
    EXPECT_EQ(b.GetUpGlyph().GetWidth(), 6);
}

// Pixel (1, 5) lies on the left edge just inside the frame and stands for the upper half, (10, 18)
// on the bottom edge and stands for the lower one.
TEST(KitSpinButton, DrawsEachStateWithTheArrowsInTheirHalves)
{
    TButtonForm form;
    TKitSpinButton& b = *form.Button;
    b.SetBounds(0, 0, 20, 20);
    struct Case {
        TSpinButtonState state;
        TPoint upArrowTip;
        TColor upperEdge;
        TColor lowerEdge;
    };
    // The up arrow's tip (top row, third column) moves one pixel right and
    // down when its half is pressed; the edges swap light and shade.
    const Case cases[] = {
        { sbNotDown, { 5, 3 }, clBtnHighlight, clBtnShadow },
        { sbTopDown, { 6, 4 }, clBtnShadow, clBtnShadow },
        { sbBottomDown, { 5, 3 }, clBtnHighlight, clBtnHighlight },
    };
    for (const Case& c : cases) {
        TBitmap image;
        b.DrawBitmap(image, c.state);
        EXPECT_EQ(image.GetWidth(), 20);
        EXPECT_EQ(image.GetPixel(0, 0), ColorToRGB(clWindowFrame)) << c.state;
        // The tip is column 2 of the glyph's top row, so a tip at (5, 3) puts the glyph at (3, 3).
        // The pixel to its left must be plain face, which fixes the position exactly.
        EXPECT_EQ(image.GetPixel(c.upArrowTip.X, c.upArrowTip.Y), clBlack) << c.state;
        EXPECT_EQ(image.GetPixel(c.upArrowTip.X - 1, c.upArrowTip.Y), ColorToRGB(clBtnFace)) << c.state;
        EXPECT_EQ(image.GetPixel(1, 5), ColorToRGB(c.upperEdge)) << c.state;
        EXPECT_EQ(image.GetPixel(10, 18), ColorToRGB(c.lowerEdge)) << c.state;
        // The down arrow's tip, bottom row of the glyph.
        EXPECT_EQ(image.GetPixel(13, 16), clBlack) << c.state;
        EXPECT_EQ(image.GetPixel(12, 16), ColorToRGB(clBtnFace)) << c.state;
    }
}
