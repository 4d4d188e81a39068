/*
 * Drives the speed button through direct calls to its mouse methods and through Qt mouse events,
 * then compares its state, its clicks and its pixels with expected values. Most tests build a
 * small form whose buttons push themselves onto one shared click list, so a test presses, releases
 * and then reads that list beside the button's own state. Direct calls such as MouseDown work on a
 * form that was never shown, whereas the tests that send Qt events or activate the window call
 * Show first. Painting is checked on a bitmap filled by PaintTo, on a canvas passed to the frame
 * function, or on a PNG grabbed from the whole form.
 */
#include "widgets/kit_speed_button.h"

#include "platform/gdi/raster.h"
#include "platform/gui/desktop.h"
#include "platform/gui/image_list.h"
#include "tests/support/gui_support.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Two panels side by side give the tests two parents, so the same group index can be used under
// both. Panels and buttons get the form as their owner and nothing in the class deletes them.
class TSpeedButtonForm final : public TForm {
public:
    TSpeedButtonForm()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 300, 200);
        left = new TPanel(this);
        left->SetParent(this);
        left->SetBounds(0, 0, 150, 200);
        right = new TPanel(this);
        right->SetParent(this);
        right->SetBounds(150, 0, 150, 200);
    }

    // Makes a 30 x 25 button, so its last column is 29 and its last row 24; the hit-test and
    // painting tests count on this size. Callers step the left position by 40, which leaves a gap
    // of 10 between neighbours. The parameter left hides the panel member of the same name inside
    // this method.
    TKitSpeedButton* Add(TPanel* parent, int groupIndex, int left = 0)
    {
        auto* b = new TKitSpeedButton(this);
        b->SetParent(parent);
        b->SetBounds(left, 10, 30, 25);
        b->SetGroupIndex(groupIndex);
        // The handler captures the form, so a button must not fire after the form has gone. Group
        // index 0 makes a plain button, any other index used here one that latches.
        b->OnClick = [this](TObject* sender) { clicks.push_back(sender); };
        return b;
    }

    TPanel* left;
    TPanel* right;
    // Senders in the order they fired. The pointers are compared by identity and not owned.
    std::vector<TObject*> clicks;
};

// Presses at the fixed point (5, 5), inside the button, and releases at (x, y) in the button's own
// coordinates. Varying just the release point lets a test ask whether letting go there still
// counts as a click.
void Click(TKitSpeedButton& b, int x = 5, int y = 5)
{
    b.MouseDown(mbLeft, 0, 5, 5);
    b.MouseUp(mbLeft, 0, x, y);
}

}

// Latching is scoped by group index and parent together. Two buttons with index 1 share the left
// panel; a third index 1 button on the right panel and an index 2 button beside them must stay
// untouched.
TEST(KitSpeedButton, LatchesOneButtonPerGroupAndParent)
{
    TSpeedButtonForm form;
    auto* a = form.Add(form.left, 1);
    auto* b = form.Add(form.left, 1, 40);
    auto* other = form.Add(form.left, 2, 80);
    auto* elsewhere = form.Add(form.right, 1);
    auto* plain = form.Add(form.left, 0, 120);
    // These two are latched before anything happens in group 1 on the left, so a release that
    // spread too far would show in the checks after b goes down.
    other->SetDown(true);
    elsewhere->SetDown(true);
    a->SetDown(true);
    EXPECT_TRUE(a->GetDown());
    EXPECT_EQ(a->GetState(), rbsExclusive);
    // Latching b releases a without a mouse event: SetDown alone enforces that one button of the
    // group is down.
    b->SetDown(true);
    EXPECT_FALSE(a->GetDown());
    EXPECT_EQ(a->GetState(), rbsUp);
    EXPECT_TRUE(b->GetDown());
    EXPECT_TRUE(other->GetDown());
    EXPECT_TRUE(elsewhere->GetDown());
    // A plain button never stays down.
    plain->SetDown(true);
    EXPECT_FALSE(plain->GetDown());
    // Without AllowAllUp a latched button stays down, and still clicks.
    b->SetDown(false);
    EXPECT_TRUE(b->GetDown());
    Click(*b);
    EXPECT_TRUE(b->GetDown());
    // One entry, from Click alone: none of the SetDown calls above counted as a click. The
    // assertion is fatal because the next line reads element 0.
    ASSERT_EQ(form.clicks.size(), 1u);
    EXPECT_EQ(form.clicks[0], b);
    // Clicking the other button latches it and releases b.
    Click(*a);
    EXPECT_TRUE(a->GetDown());
    EXPECT_FALSE(b->GetDown());
    EXPECT_EQ(b->GetState(), rbsUp);
    // AllowAllUp set on one reaches the group: a latched button comes up.
    b->SetAllowAllUp(true);
    EXPECT_TRUE(a->GetAllowAllUp());
    // The same index under the other parent is a different group, so the setting stops at the
    // panel.
    EXPECT_FALSE(elsewhere->GetAllowAllUp());
    Click(*a);
    EXPECT_FALSE(a->GetDown());
    EXPECT_EQ(a->GetState(), rbsUp);
}

// The click area of a 30 x 25 button is x from 0 to 29 and y from 0 to 25: the right bound is
// exclusive but the bottom bound is inclusive. So a release at (12, 25) clicks although the last
// row is 24, while (30, 12) does not.
TEST(KitSpeedButton, HitTestTakesTheBottomRowButNotTheRightColumn)
{
    struct TCase {
        int x, y;
        bool inside;
    };
    const TCase cases[] = {
        { 0, 0, true },
        { 29, 12, true }, // last column
        { 30, 12, false }, // one past it
        { 12, 25, true }, // the row below the last counts
        { 12, 26, false },
        { -1, 12, false },
        { 12, -1, false },
    };
    // A new form for each case, because a latched button or an old click would otherwise carry
    // over into the next.
    for (const auto& c : cases) {
        TSpeedButtonForm form;
        auto* plain = form.Add(form.left, 0);
        auto* grouped = form.Add(form.left, 3, 40);
        Click(*plain, c.x, c.y);
        Click(*grouped, c.x, c.y);
        // Both buttons got the same release point, so the count is 2 inside and 0 outside.
        EXPECT_EQ(form.clicks.size(), c.inside ? 2u : 0u) << c.x << "," << c.y;
        EXPECT_EQ(grouped->GetDown(), c.inside) << c.x << "," << c.y;
        // Holds for a release outside as well: the press ends and the button comes up even when no
        // click follows.
        EXPECT_EQ(plain->GetState(), rbsUp);
        EXPECT_FALSE(plain->GetDragging());
    }
}

// Dragging and state are separate. Dragging lasts from the press until the left button is
// released, while the state shows down just while the pointer is over the button.
TEST(KitSpeedButton, DraggingOutAndBackShowsThePress)
{
    TSpeedButtonForm form;
    auto* b = form.Add(form.left, 0);
    b->MouseDown(mbLeft, 0, 5, 5);
    EXPECT_EQ(b->GetState(), rbsDown);
    EXPECT_TRUE(b->GetDragging());
    // x = 40 is past the last column, 29, so the button looks up although the press goes on.
    b->MouseMove(0, 40, 5);
    EXPECT_EQ(b->GetState(), rbsUp);
    b->MouseMove(0, 6, 6);
    EXPECT_EQ(b->GetState(), rbsDown);
    b->MouseUp(mbRight, 0, 6, 6); // only the left button ends the press
    EXPECT_TRUE(b->GetDragging());
    b->MouseUp(mbLeft, 0, 6, 6);
    // The right-button release in between did not click; the one entry comes from the left press
    // and release.
    EXPECT_EQ(form.clicks.size(), 1u);
    // A disabled button takes no press.
    b->SetEnabled(false);
    b->MouseDown(mbLeft, 0, 5, 5);
    EXPECT_FALSE(b->GetDragging());
}

// Sends the press and release through the Qt widget instead of calling the methods, so it also
// covers the way from Qt event to OnClick. The click copies the button's modal result to the form.
TEST(KitSpeedButton, RealMouseClickClicksOnceAndCopiesTheModalResult)
{
    TSpeedButtonForm form;
    auto* b = form.Add(form.left, 0);
    b->SetModalResult(mrOk);
    form.Show();
    QTest::mouseClick(WidgetOf(b), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(form.clicks.size(), 1u);
    EXPECT_EQ(form.GetModalResult(), mrOk);
}

// The timer first waits for the initial pause (20) and then changes its interval to the repeat
// interval (10). The button is held from mousePress to mouseRelease, so the later clicks come from
// the timer.
TEST(KitSpeedButton, RepeatsItsClickWhileHeld)
{
    TSpeedButtonForm form;
    auto* b = form.Add(form.left, 0);
    b->SetAllowTimer(true);
    b->SetInitPause(20);
    b->SetRepeatInterval(10);
    form.Show();
    QTest::mousePress(WidgetOf(b), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Fatal, because the next line dereferences the timer.
    ASSERT_NE(b->GetRepeatTimer(), nullptr);
    EXPECT_EQ(b->GetRepeatTimer()->GetInterval(), 20);
    EXPECT_TRUE(PumpUntil([&] { return form.clicks.size() >= 3; }));
    EXPECT_EQ(b->GetRepeatTimer()->GetInterval(), 10);
    QTest::mouseRelease(WidgetOf(b), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Releasing stops the timer but keeps the object; it goes when AllowTimer is switched off.
    EXPECT_FALSE(b->GetRepeatTimer()->GetEnabled());
    // Switching the repeat off frees the timer.
    b->SetAllowTimer(false);
    EXPECT_EQ(b->GetRepeatTimer(), nullptr);
}

// A zero in either setting turns repeating off, even with AllowTimer on. The first pair has no
// pause and an interval of 100, the second a pause of 500 and no interval.
TEST(KitSpeedButton, ZeroPauseOrIntervalRepeatsNothing)
{
    for (auto [pause, interval] : { std::pair { 0, 100 }, std::pair { 500, 0 } }) {
        TSpeedButtonForm form;
        auto* b = form.Add(form.left, 0);
        b->SetAllowTimer(true);
        b->SetInitPause(pause);
        b->SetRepeatInterval(interval);
        b->MouseDown(mbLeft, 0, 5, 5);
        // Accepts a timer that was never made as well as one that is not running. The null test
        // must come first, since the second half dereferences the pointer.
        EXPECT_TRUE(b->GetRepeatTimer() == nullptr || !b->GetRepeatTimer()->GetEnabled());
        b->MouseUp(mbLeft, 0, 5, 5);
    }
}

// When OnClick throws during a repeat, the exception reaches the caller and the timer is stopped,
// so a held button does not raise the same error again and again.
TEST(KitSpeedButton, FailingRepeatedClickStopsTheTimer)
{
    TSpeedButtonForm form;
    auto* b = form.Add(form.left, 0);
    b->SetAllowTimer(true);
    form.Show();
    QTest::mousePress(WidgetOf(b), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Replaced after the press, so nothing in the press itself can throw. TimerExpired is then
    // called directly because an exception must not travel through Qt's event loop.
    b->OnClick = [](TObject*) { throw Exception("no more"); };
    EXPECT_THROW(b->TimerExpired(), Exception);
    EXPECT_FALSE(b->GetRepeatTimer()->GetEnabled());
    // Cleared before the release, which would otherwise run the throwing handler.
    b->OnClick = nullptr;
    QTest::mouseRelease(WidgetOf(b), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// ButtonClick is the click made from code. It ends with a plain button up, toggles a grouped one,
// lets an exception from OnClick through after restoring the state, and does nothing on a disabled
// button.
TEST(KitSpeedButton, ButtonClickPressesVisiblyAndTogglesInAGroup)
{
    TSpeedButtonForm form;
    auto* plain = form.Add(form.left, 0);
    auto* grouped = form.Add(form.left, 1, 40);
    plain->ButtonClick();
    EXPECT_EQ(form.clicks.size(), 1u);
    EXPECT_EQ(plain->GetState(), rbsUp);
    grouped->ButtonClick();
    EXPECT_TRUE(grouped->GetDown());
    EXPECT_EQ(form.clicks.size(), 2u);
    // A failing click still leaves the button up.
    plain->OnClick = [](TObject*) { throw Exception("failed"); };
    EXPECT_THROW(plain->ButtonClick(), Exception);
    EXPECT_EQ(plain->GetState(), rbsUp);
    plain->SetEnabled(false);
    // Puts back a recording handler, so that a click on the disabled button would raise the count
    // above 2.
    plain->OnClick = [&](TObject* s) { form.clicks.push_back(s); };
    plain->ButtonClick();
    EXPECT_EQ(form.clicks.size(), 2u);
}

// The anchor is computed from position, alignment and button size alone, here 30 x 25. Below the
// button, left alignment gives x = -1, right alignment 30 + 1 = 31 and centre 30 / 2 = 15, with y
// at the height, 25. To the right, left alignment gives (30, -1), right alignment moves to the
// button's left side at (-1, -1), and centre falls back to the place below, (15, 25).
TEST(KitSpeedButton, DropDownMenuAnchor)
{
    struct TCase {
        TKitDropDownMenuPos position;
        TPopupAlignment alignment;
        TPoint expected;
    };
    const TCase cases[] = {
        { dmpBottom, paLeft, { -1, 25 } },
        { dmpBottom, paRight, { 31, 25 } },
        { dmpBottom, paCenter, { 15, 25 } },
        { dmpRight, paLeft, { 30, -1 } },
        { dmpRight, paRight, { -1, -1 } },
        { dmpRight, paCenter, { 15, 25 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropDownMenuAnchor(c.position, c.alignment, 30, 25), c.expected) << c.position << " " << c.alignment;
}

// Bad values are met in different ways: a margin below -1 throws and leaves the old one, too many
// glyphs are cut to 5, and zero glyphs are ignored.
TEST(KitSpeedButton, PropertiesRefuseOrClampBadValues)
{
    TKitSpeedButton b(nullptr);
    EXPECT_EQ(b.GetWidth(), 25);
    EXPECT_EQ(b.GetHeight(), 25);
    EXPECT_THROW(b.SetMargin(-2), EInvalidOperation);
    EXPECT_EQ(b.GetMargin(), -1);
    b.SetMargin(4);
    EXPECT_EQ(b.GetMargin(), 4);
    b.SetNumGlyphs(7);
    EXPECT_EQ(b.GetNumGlyphs(), 5);
    // Zero is not raised to 1; the count of 5 from the call before stays.
    b.SetNumGlyphs(0);
    EXPECT_EQ(b.GetNumGlyphs(), 5);
    // From here on the values were never set in this test, so these are the defaults of a new
    // button.
    EXPECT_EQ(b.GetLayout(), blGlyphTop);
    EXPECT_TRUE(b.GetGrayedInactive());
    EXPECT_TRUE(b.GetMarkDropDown());
    EXPECT_EQ(b.GetSpacing(), 1);
}

// OnMouseEnter and OnMouseLeave fire on a change of the hot state, not on each call. A press in
// progress holds back the leave event, and a disabled button never becomes hot.
TEST(KitSpeedButton, HotTrackingFiresEnterAndLeave)
{
    TSpeedButtonForm form;
    auto* b = form.Add(form.left, 0);
    b->SetFlat(true);
    int entered = 0;
    int left = 0;
    b->OnMouseEnter = [&](TObject*) { ++entered; };
    b->OnMouseLeave = [&](TObject*) { ++left; };
    form.Show();
    WidgetOf(form)->activateWindow();
    ASSERT_TRUE(PumpUntil([] { return IsForegroundTask(); }));
    b->MouseEntered();
    // The second enter finds the button already hot, so the count stays at 1.
    b->MouseEntered();
    EXPECT_TRUE(b->GetMouseInControl());
    EXPECT_EQ(entered, 1);
    // Not while the button is held.
    b->MouseDown(mbLeft, 0, 5, 5);
    b->MouseLeft();
    EXPECT_EQ(left, 0);
    // x = 50 is outside the 30 pixel width, so the press ends away from the button. The enter and
    // leave that follow then run with no press under way.
    b->MouseUp(mbLeft, 0, 50, 5);
    b->MouseEntered();
    b->MouseLeft();
    EXPECT_FALSE(b->GetMouseInControl());
    // At least one, not exactly one: the test leaves open whether the release outside counted as a
    // leave too.
    EXPECT_GE(left, 1);
    // Disabled: no hot state.
    b->SetEnabled(false);
    b->MouseEntered();
    EXPECT_FALSE(b->GetMouseInControl());
}

namespace {

// A fuchsia 16 x 16 bitmap with a 10 x 10 square of the given colour at pixels 3 to 12 both ways,
// as FillRect leaves out the right and bottom edge. The caller owns the result.
std::unique_ptr<TBitmap> Glyph16(TColor color)
{
    auto b = std::make_unique<TBitmap>(16, 16);
    b->GetCanvas().GetBrush().SetColor(clFuchsia);
    b->GetCanvas().FillRect(Rect(0, 0, 16, 16));
    b->GetCanvas().GetBrush().SetColor(color);
    b->GetCanvas().FillRect(Rect(3, 3, 13, 13));
    return b;
}

}

// Paints buttons of 30 x 25 and probes chosen pixels: (0, 0) and (29, 24) are the outer frame's
// corners, (1, 1) and (28, 23) lie on the ring inside it, and (15, 12) is the middle, where the
// glyph's coloured square sits.
TEST(KitSpeedButtonPaint, FramesByStateAndFlatness)
{
    // System colours are symbolic values, while GetPixel returns a real colour, so they are
    // resolved before comparing. Plain colours such as clRed can be compared as they are.
    const TColor face = ColorToRGB(clBtnFace);
    const TColor highlight = ColorToRGB(clBtnHighlight);
    const TColor frame = ColorToRGB(clWindowFrame);
    const TColor shadow = ColorToRGB(clBtnShadow);
    TSpeedButtonForm form;
    auto* up = form.Add(form.left, 0);
    auto* latched = form.Add(form.left, 1, 40);
    latched->SetDown(true);
    auto* flat = form.Add(form.left, 0, 80);
    flat->SetFlat(true);
    auto glyph = Glyph16(clRed);
    for (auto* b : { up, latched, flat })
        b->SetGlyph(glyph.get());
    TBitmap image;
    up->PaintTo(image);
    EXPECT_EQ(image.GetPixel(0, 0), highlight);
    EXPECT_EQ(image.GetPixel(29, 24), frame);
    EXPECT_EQ(image.GetPixel(28, 23), shadow);
    EXPECT_EQ(image.GetPixel(15, 12), clRed);
    latched->PaintTo(image);
    // Compared with the raised button the corners swap: the dark frame is now at the top left and
    // the highlight at the bottom right.
    EXPECT_EQ(image.GetPixel(0, 0), frame);
    EXPECT_EQ(image.GetPixel(29, 24), highlight);
    EXPECT_EQ(image.GetPixel(1, 1), shadow);
    // The dither of the latched face: face and highlight in turn.
    EXPECT_NE(image.GetPixel(3, 3), image.GetPixel(4, 3));
    EXPECT_TRUE(image.GetPixel(3, 3) == face || image.GetPixel(3, 3) == highlight);
    // A flat button that is not hot: no frame, glyph in grey.
    flat->PaintTo(image);
    EXPECT_EQ(image.GetPixel(0, 0), face);
    EXPECT_EQ(image.GetPixel(29, 24), face);
    // Grey value of pure red: 77 * 255 = 19635, and shifted right by 8 that is 76, so the middle
    // pixel is RGB(76, 76, 76).
    int g = (77 * 255) >> 8;
    EXPECT_EQ(image.GetPixel(15, 12), RGB(g, g, g));
    // The grey comes from GrayedInactive; with it off the same button, still not hot, keeps its
    // glyph in colour.
    flat->SetGrayedInactive(false);
    flat->PaintTo(image);
    EXPECT_EQ(image.GetPixel(15, 12), clRed);
    // A flat transparent button shows the parent behind it.
    form.left->SetColor(clTeal);
    flat->SetTransparent(true);
    flat->PaintTo(image);
    EXPECT_EQ(image.GetPixel(0, 0), clTeal);
    EXPECT_EQ(image.GetPixel(29, 24), clTeal);
    // Disabled: the embossed glyph, made from the glyph's black pixels.
    auto black = Glyph16(clBlack);
    up->SetGlyph(black.get());
    up->SetEnabled(false);
    up->PaintTo(image);
    EXPECT_EQ(up->GetState(), rbsDisabled);
    EXPECT_EQ(image.GetPixel(15, 12), shadow);
}

// One row per mix of pressed, style and flat. The canvas starts out yellow, so yellow expected in
// the inner columns means that no second ring was drawn there. The flat rows have one ring yet
// still return a rectangle inset by 2.
TEST(KitSpeedButtonPaint, ButtonFrameTable)
{
    const TColor face = ColorToRGB(clBtnFace);
    const TColor hi = ColorToRGB(clBtnHighlight);
    const TColor wf = ColorToRGB(clWindowFrame);
    const TColor sh = ColorToRGB(clBtnShadow);
    struct TCase {
        bool pressed;
        TButtonStyle style;
        bool flat;
        // Outer frame top-left / bottom-right, then the second ring's.
        TColor outerTL, outerBR, innerTL, innerBR;
        int inset;
    };
    const TCase cases[] = {
        { false, bsNew, false, hi, wf, face, sh, 3 },
        { false, bsAutoDetect, true, hi, sh, clYellow, clYellow, 2 },
        { false, bsWin31, false, wf, wf, hi, sh, 3 },
        { false, bsWin31, true, hi, wf, clYellow, clYellow, 2 },
        { true, bsNew, false, wf, hi, sh, face, 3 },
        { true, bsNew, true, wf, hi, clYellow, clYellow, 2 },
        { true, bsWin31, false, wf, wf, sh, clYellow, 2 },
        { true, bsWin31, true, wf, hi, clYellow, clYellow, 2 },
    };
    for (const auto& c : cases) {
        TBitmap b(10, 10);
        b.GetCanvas().GetBrush().SetColor(clYellow);
        b.GetCanvas().FillRect(Rect(0, 0, 10, 10));
        // The returned rectangle is the room left for the contents: an inset of 3 in the 10 x 10
        // square gives (3, 3, 7, 7).
        TRect inner = DrawButtonFrame(b.GetCanvas(), Rect(0, 0, 10, 10), c.pressed, c.flat, c.style);
        std::string name = std::to_string(c.pressed) + std::to_string(c.style) + std::to_string(c.flat);
        EXPECT_EQ(inner, Rect(c.inset, c.inset, 10 - c.inset, 10 - c.inset)) << name;
        // Row 3 is clear of the corners, where the lines of two sides meet. Columns 0 and 9 cross
        // the outer ring, columns 1 and 8 the second one.
        EXPECT_EQ(b.GetPixel(0, 3), c.outerTL) << name;
        EXPECT_EQ(b.GetPixel(9, 3), c.outerBR) << name;
        EXPECT_EQ(b.GetPixel(1, 3), c.innerTL) << name;
        EXPECT_EQ(b.GetPixel(8, 3), c.innerBR) << name;
    }
}

// Draws seven buttons, each set up differently, into one picture and compares where the blue of
// their glyphs lands. Buttons 4 and 5 are both flat and differ in that 5 is made hot, which
// decides between grey and colour.
TEST(KitSpeedButtonPaint, RowOfButtonsInEveryStateToPng)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 488, 60);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetAlign(alClient);
    auto glyph = Glyph16(clBlue);
    const char* captions[] = { "Карты", "Нажата", "Выбрана", "Выкл.", "Плоская", "Горячая", "Меню" };
    std::vector<TKitSpeedButton*> buttons;
    for (int i = 0; i < 7; ++i) {
        auto* b = new TKitSpeedButton(&form);
        b->SetParent(panel);
        // A pitch of 68 is the width of 64 plus a gap of 4, so button i starts at 5 + 68 * i; the
        // last one covers x from 413 to 476.
        b->SetBounds(5 + i * 68, 5, 64, 48);
        b->SetCaption(captions[i]);
        b->SetGlyph(glyph.get());
        buttons.push_back(b);
    }
    buttons[1]->MouseDown(mbLeft, 0, 5, 5); // held down
    buttons[2]->SetGroupIndex(1);
    buttons[2]->SetDown(true);
    buttons[3]->SetEnabled(false);
    buttons[4]->SetFlat(true);
    buttons[5]->SetFlat(true);
    buttons[6]->SetDropDownMenu(new TPopupMenu(&form));
    form.Show();
    WidgetOf(form)->activateWindow();
    ASSERT_TRUE(PumpUntil([] { return IsForegroundTask(); }));
    buttons[5]->MouseEntered();
    std::string file = testing::TempDir() + "kit_speed_buttons.png";
    GrabToPng(form, file);
    TBitmap grabbed;
    grabbed.LoadFromFile(file);
    EXPECT_EQ(grabbed.GetWidth(), 488);
    // The held button's glyph moved one pixel right and down from the plain one's.
    auto firstBlue = [&](int left) {
        for (int y = 0; y < 60; ++y)
            for (int x = left; x < left + 64; ++x)
                if (grabbed.GetPixel(x, y) == clBlue)
                    return TPoint { x - left, y };
        return TPoint { -1, -1 };
    };
    TPoint plain = firstBlue(5);
    TPoint held = firstBlue(5 + 68);
    // Without this check a missing glyph would give (-1, -1) and make the comparisons below
    // meaningless.
    ASSERT_NE(plain.X, -1);
    EXPECT_EQ(held, (TPoint { plain.X + 1, plain.Y + 1 }));
    EXPECT_EQ(firstBlue(5 + 4 * 68).X, -1); // flat, not hot: grey
    EXPECT_EQ(firstBlue(5 + 5 * 68), plain); // flat and hot: in colour
    // Ends the press begun before the form was shown, so the button is not still held when the
    // form is destroyed.
    buttons[1]->MouseUp(mbLeft, 0, 5, 5);
}

// With a menu attached, a press opens the menu instead of starting a click. The test follows the
// press, the release, a click from code and finally the deletion of the menu.
TEST(KitSpeedButtonMenu, PressShowsTheMenuAtItsAnchorAndClicksNothing)
{
    struct TCase {
        TKitDropDownMenuPos position;
        TPoint anchor;
    };
    const TCase cases[] = { { dmpBottom, { -1, 25 } }, { dmpRight, { 30, -1 } } };
    for (const auto& c : cases) {
        TSpeedButtonForm form;
        auto* b = form.Add(form.left, 0);
        auto* menu = new TPopupMenu(&form);
        auto* item = new TMenuItem(&form);
        item->SetCaption("Пункт");
        menu->GetItems()->Add(item);
        // Without a menu there is no anchor to compute and the position is (0, 0).
        EXPECT_EQ(b->GetDropDownMenuPos(), (TPoint { 0, 0 }));
        b->SetDropDownMenu(menu);
        b->SetMenuPosition(c.position);
        EXPECT_EQ(b->GetDropDownMenuPos(), c.anchor);
        form.Show();
        // MouseDown returns with the menu still open, which is why the test can look at it
        // straight away.
        b->MouseDown(mbLeft, 0, 5, 5);
        EXPECT_TRUE(menu->Handle()->isVisible());
        // The anchor is in the button's coordinates and the popup's position in screen
        // coordinates, so it has to be converted first.
        TPoint screen = ClientToScreen(*b, c.anchor);
        EXPECT_EQ(menu->Handle()->pos(), QPoint(screen.X, screen.Y));
        // The button is up again, took no click, and the release that
        // follows does nothing more.
        EXPECT_FALSE(b->GetDragging());
        EXPECT_FALSE(b->GetMenuTracking());
        EXPECT_EQ(b->GetState(), rbsUp);
        b->MouseUp(mbLeft, 0, 5, 5);
        EXPECT_TRUE(form.clicks.empty());
        menu->Handle()->close();
        // A drop-down button is not clicked from code either.
        b->ButtonClick();
        EXPECT_TRUE(form.clicks.empty());
        // The menu going clears the button's reference.
        delete menu;
        // The button outlives its menu here. If it kept the old pointer, the next press would use
        // a deleted object.
        EXPECT_EQ(b->GetDropDownMenu(), nullptr);
        EXPECT_FALSE(b->CheckBtnMenuDropDown());
    }
}

// Paints the same button three times: without a menu, with one, and with one but the mark switched
// off. The last picture must equal the first.
TEST(KitSpeedButtonMenu, TheDropDownMarkFollowsTheGlyph)
{
    TSpeedButtonForm form;
    auto* b = form.Add(form.left, 0);
    b->SetBounds(0, 0, 40, 30);
    auto glyph = Glyph16(clRed);
    b->SetGlyph(glyph.get());
    TBitmap without;
    b->PaintTo(without);
    auto* menu = new TPopupMenu(&form);
    b->SetDropDownMenu(menu);
    TBitmap with;
    b->PaintTo(with);
    // The glyph widens by 6 and moves 3 left; the triangle follows it.
    int changed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            changed += with.GetPixel(x, y) != without.GetPixel(x, y);
    EXPECT_GT(changed, 0);
    bool mark = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 30; x < 40; ++x)
            mark = mark || with.GetPixel(x, y) == ColorToRGB(clBtnText);
    EXPECT_TRUE(mark);
    b->SetMarkDropDown(false);
    TBitmap unmarked;
    b->PaintTo(unmarked);
    // Fatal on the first differing pixel, so a mismatch does not print up to 40 * 30 = 1200
    // failures.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(unmarked.GetPixel(x, y), without.GetPixel(x, y)) << x << "," << y;
}

// A button tied to an action takes over its caption, its check as the latched state, and its
// picture as the glyph, both when the action is set and when it changes later.
TEST(KitSpeedButtonAction, FollowsItsActionsCaptionCheckAndPicture)
{
    TSpeedButtonForm form;
    auto* images = new TImageList(&form);
    images->SetSize(8, 8);
    TBitmap picture(8, 8);
    picture.GetCanvas().GetBrush().SetColor(clLime);
    picture.GetCanvas().FillRect(Rect(0, 0, 8, 8));
    images->Add(picture, nullptr);
    auto* list = new TActionList(&form);
    list->SetImages(images);
    auto* action = new TAction(&form);
    action->SetActionList(list);
    action->SetCaption("Карты");
    action->SetImageIndex(0);
    int executed = 0;
    action->OnExecute = [&](TObject*) { ++executed; };
    auto* page = form.Add(form.left, 1);
    auto* other = form.Add(form.left, 1, 40);
    // Latched before the action is checked, so that checking the action has to release it through
    // the group.
    other->SetDown(true);
    // Add installed a handler that records clicks. It is removed before the action is set, so the
    // click below runs the action's OnExecute.
    page->OnClick = nullptr;
    page->SetAction(action);
    EXPECT_EQ(page->GetCaption(), "Карты");
    EXPECT_EQ(page->GetGlyph().GetWidth(), 8);
    EXPECT_EQ(page->GetGlyph().GetPixel(3, 3), clLime);
    // The picture list gave no fuchsia pixel here; the glyph is still given fuchsia as its
    // transparent colour, so the lime picture stays fully visible.
    EXPECT_EQ(page->GetGlyphObject().GetTransparentColor(), clFuchsia);
    action->SetChecked(true);
    EXPECT_TRUE(page->GetDown());
    EXPECT_FALSE(other->GetDown());
    Click(*page);
    EXPECT_EQ(executed, 1);
    action->SetCaption("Считыватели");
    EXPECT_EQ(page->GetCaption(), "Считыватели");
    // A glyph of its own is kept; an index outside the list gives none.
    action->SetImageIndex(5);
    EXPECT_EQ(page->GetGlyph().GetPixel(3, 3), clLime);
    // Gets the action while its image index is already 5, in a list holding one picture. With no
    // earlier glyph to keep, its glyph stays empty.
    auto* plain = form.Add(form.left, 0, 80);
    plain->SetAction(action);
    EXPECT_TRUE(plain->GetGlyph().Empty());
    // The action is checked, but a button with group index 0 cannot latch.
    EXPECT_FALSE(plain->GetDown());
}
