#include "widgets/kit_secret_panel.h"

#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "platform/gui/widget_access.h"
#include "tests/support/fake_timer_clock.h"
#include "tests/support/gui_support.h"
#include "widgets/kit_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <initializer_list>
#include <memory>

namespace {

class TPanelForm final : public TForm {
public:
    TPanelForm()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 260, 140);
        Panel = MakeControl<TSecretPanel>(this, this, "Panel", 10, 10, 240, 120);
    }

    TSecretPanel* Panel;
};

TStringList LinesOf(std::initializer_list<const char*> lines)
{
    TStringList list;
    for (const char* line : lines)
        list.Add(line);
    return list;
}

std::unique_ptr<TBitmap> SampleGlyph()
{
    auto glyph = std::make_unique<TBitmap>(16, 16);
    TCanvas& c = glyph->GetCanvas();
    c.GetBrush().SetColor(clFuchsia);
    c.FillRect(Rect(0, 0, 16, 16));
    c.GetBrush().SetColor(clNavy);
    c.FillRect(Rect(3, 3, 13, 13));
    return glyph;
}

// Steps the pass n times through the fake clock; the panel paints in the
// timer thread, so only the last stop needs the loop.
void Step(TFakeTimerClock& clock, int n)
{
    for (int i = 0; i < n; ++i) {
        clock.WaitNextSleep();
        clock.Elapse();
    }
}

}

TEST(SecretPanel, LeadingBlankLinesAreSkippedAndThePassIsAsLongAsTheText)
{
    TFakeTimerClock clock;
    TPanelForm form;
    TSecretPanel& panel = *form.Panel;
    panel.SetLines(LinesOf({ "", "   ", "A", "B" }));
    panel.Play();
    EXPECT_EQ(panel.GetFirstLine(), 2);
    TRect r = panel.GetPaintRect();
    EXPECT_EQ(r, Rect(4, 4, 236, 116));
    EXPECT_EQ(panel.GetClientArea(), Rect(1, 1, 239, 119));
    EXPECT_EQ(panel.GetMaxScroll(), (r.Bottom - r.Top) + 2 * panel.GetLineHeight());
    panel.SetScrollDirection(sdHorizontal);
    EXPECT_GT(panel.GetMaxScroll(), r.Right - r.Left);
    // Two lines centred across the height.
    TRect h = panel.GetPaintRect();
    EXPECT_EQ((h.Top - r.Top) - (r.Bottom - h.Bottom), 0);
    EXPECT_LE(h.Bottom - h.Top - 2 * panel.GetLineHeight(), 1);
    panel.Stop();
}

TEST(SecretPanel, GlyphTakesItsPlaceBesideTheText)
{
    struct TCase {
        TGlyphLayout Layout;
        TPoint Origin;
        TRect PaintRect;
    };
    // A 240 × 120 panel with a lowered bevel of 1: the text keeps 3 more
    // pixels, the glyph (16 × 16) 3 pixels from that edge.
    const TCase cases[] = {
        { glGlyphLeft, { 7, 52 }, Rect(27, 4, 236, 116) },
        { glGlyphRight, { 217, 52 }, Rect(4, 4, 213, 116) },
        { glGlyphTop, { 112, 7 }, Rect(4, 30, 236, 116) },
        { glGlyphBottom, { 112, 97 }, Rect(4, 4, 236, 90) },
    };
    TFakeTimerClock clock;
    TPanelForm form;
    TSecretPanel& panel = *form.Panel;
    panel.SetGlyph(*SampleGlyph());
    panel.SetLines(LinesOf({ "A" }));
    panel.Play();
    for (const TCase& c : cases) {
        panel.SetGlyphLayout(c.Layout);
        EXPECT_EQ(panel.GetGlyphOrigin(), c.Origin) << c.Layout;
        EXPECT_EQ(panel.GetPaintRect(), c.PaintRect) << c.Layout;
    }
}

TEST(SecretPanel, ActivationHidesOnlyTheVisibleChildrenAndDeactivationShowsThemAgain)
{
    TFakeTimerClock clock;
    TPanelForm form;
    TSecretPanel& panel = *form.Panel;
    auto* shown = MakeControl<TEdit>(&form, &panel, "Shown", 5, 5, 50, 20);
    auto* hidden = MakeControl<TEdit>(&form, &panel, "Hidden", 5, 30, 50, 20);
    auto* freed = MakeControl<TEdit>(&form, &panel, "Freed", 5, 55, 50, 20);
    hidden->Hide();
    std::vector<std::string> events;
    panel.OnStartPlay = [&](TObject*) { events.push_back("start"); };
    panel.OnStopPlay = [&](TObject*) { events.push_back("stop"); };
    panel.SetLines(LinesOf({ "A" }));
    panel.Play();
    EXPECT_FALSE(shown->GetVisible());
    EXPECT_FALSE(freed->GetVisible());
    EXPECT_EQ(panel.GetHiddenControls().size(), 2u);
    // A child freed while hidden is forgotten, not shown again.
    delete freed;
    panel.Stop();
    EXPECT_TRUE(shown->GetVisible());
    EXPECT_FALSE(hidden->GetVisible());
    EXPECT_TRUE(panel.GetHiddenControls().empty());
    EXPECT_EQ(events, (std::vector<std::string> { "start", "stop" }));
}

TEST(SecretPanel, PassStopsByItselfAfterMaxScrollStepsAndShowsTheChildren)
{
    TFakeTimerClock clock;
    TPanelForm form;
    TSecretPanel& panel = *form.Panel;
    panel.SetBounds(10, 10, 60, 30);
    auto* child = MakeControl<TEdit>(&form, &panel, "Child", 2, 2, 20, 10);
    int stops = 0;
    panel.OnStopPlay = [&](TObject*) { ++stops; };
    panel.SetLines(LinesOf({ "A" }));
    panel.Play();
    int max = panel.GetMaxScroll();
    ASSERT_GT(max, 0);
    Step(clock, max);
    clock.WaitNextSleep();
    EXPECT_EQ(panel.GetScrollCount(), max);
    EXPECT_TRUE(panel.GetActive());
    // The next step ends the pass through the loop's thread.
    clock.Elapse();
    ASSERT_TRUE(PumpUntil([&] { return !panel.GetActive(); }));
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(child->GetVisible());
    EXPECT_TRUE(clock.WaitNoneAsleep());
}

TEST(SecretPanel, CycledPassStartsAgainAtZero)
{
    TFakeTimerClock clock;
    TPanelForm form;
    TSecretPanel& panel = *form.Panel;
    panel.SetBounds(10, 10, 60, 30);
    panel.SetAsyncDrawing(false);
    panel.SetCycled(true);
    panel.SetLines(LinesOf({ "A" }));
    panel.Play();
    int max = panel.GetMaxScroll();
    for (int i = 1; i <= max + 2; ++i) {
        clock.WaitNextSleep();
        clock.Elapse();
        int expected = i <= max ? i : i - max - 1;
        ASSERT_TRUE(PumpUntil([&] { return panel.GetScrollCount() == expected; })) << "step " << i;
    }
    EXPECT_TRUE(panel.GetActive());
}

TEST(SecretPanel, DeactivationWaitsForAStepThatPaintsAndNoStepPaintsAfterIt)
{
    TFakeTimerClock clock;
    TPanelForm form;
    TSecretPanel& panel = *form.Panel;
    std::promise<void> entered;
    std::promise<void> go;
    auto goSignal = go.get_future().share();
    std::atomic<int> paints { 0 };
    std::atomic<bool> blocking { true };
    panel.OnPaintClient = [&](TObject*, TCanvas& canvas, const TRect& rect) {
        canvas.FillRect(rect);
        if (++paints == 1 && blocking) {
            entered.set_value();
            goSignal.wait();
        }
    };
    panel.SetLines(LinesOf({ "A", "B" }));
    panel.Play();
    Step(clock, 1);
    entered.get_future().wait();
    // The step holds the image; deactivation waits for it to finish.
    go.set_value();
    panel.Stop();
    int after = paints;
    clock.Elapse();
    EXPECT_FALSE(PumpUntil([&] { return paints > after; }, 100));

    // Stopping and starting while steps run, again and again.
    blocking = false;
    for (int i = 0; i < 30; ++i) {
        panel.Play();
        Step(clock, 2);
        panel.Stop();
    }
    EXPECT_GT(paints, after);
}

TEST(SecretPanel, FreedWhileTheLastStepWaitsForTheLoopToStopIt)
{
    TFakeTimerClock clock;
    auto form = std::make_unique<TPanelForm>();
    TSecretPanel& panel = *form->Panel;
    panel.SetBounds(10, 10, 40, 20);
    int stops = 0;
    panel.OnStopPlay = [&](TObject*) { ++stops; };
    panel.SetLines(LinesOf({ "A" }));
    panel.Play();
    Step(clock, panel.GetMaxScroll() + 1);
    // The thread asks the loop to stop the panel; the loop frees it instead.
    ASSERT_TRUE(clock.WaitNoneAsleep());
    form.reset();
    ProcessMessages();
    EXPECT_EQ(stops, 0);
}

TEST(SecretPanel, LineHeightOfAVeryTallFontIsKeptWhole)
{
    TFakeTimerClock clock;
    TPanelForm form;
    TSecretPanel& panel = *form.Panel;
    panel.GetFont().SetHeight(-300);
    panel.SetLines(LinesOf({ "A" }));
    panel.Play();
    // Kept in a byte, the height would wrap to a few pixels.
    EXPECT_GT(panel.GetLineHeight(), 255);
}

TEST(SecretPanel, FrameLooksRight)
{
    TFakeTimerClock clock;
    TPanelForm form;
    TSecretPanel& panel = *form.Panel;
    panel.SetGlyph(*SampleGlyph());
    panel.SetTextStyle(bvLowered);
    panel.GetFont().SetStyle(fsBold);
    panel.SetLines(LinesOf({ "", "Титры", "Первая строка", "Вторая строка", "Третья" }));
    form.Show();
    panel.Play();
    Step(clock, 90);
    clock.WaitNextSleep();
    ASSERT_TRUE(PumpUntil([&] { return panel.GetScrollCount() == 90; }));
    ProcessMessages();
    TBitmap frame;
    panel.PaintTo(frame);
    // Text was drawn into the panel's picture: something other than the
    // background shows in the middle of the text column.
    int inked = 0;
    TRect r = panel.GetPaintRect();
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (frame.GetPixel(x, y) != frame.GetPixel(r.Left, r.Top))
                ++inked;
    EXPECT_GT(inked, 50);
    GrabToPng(panel, testing::TempDir() + "kit_secret_panel.png");
}

TEST(SecretPanel, RightToLeftReadingMirrorsTheHorizontalPass)
{
    // After a few steps of a horizontal pass the text block shows at the
    // edge it enters from: the right one read left to right, the left one
    // read right to left. The lines are left-aligned, which read right to
    // left means at the block's right end, so the short second line shows
    // beside the long one there.
    struct TCase {
        TBiDiMode Mode;
        bool FromRight;
    };
    const TCase cases[] = { { bdLeftToRight, true }, { bdRightToLeft, false } };
    constexpr int Steps = 20;
    for (const TCase& c : cases) {
        TFakeTimerClock clock;
        TPanelForm form;
        TSecretPanel& panel = *form.Panel;
        EXPECT_EQ(panel.GetBiDiMode(), bdLeftToRight);
        panel.SetBiDiMode(c.Mode);
        EXPECT_EQ(panel.GetBiDiMode(), c.Mode);
        panel.SetScrollDirection(sdHorizontal);
        panel.SetAlignment(taLeftJustify);
        panel.SetLines(LinesOf({ "WWWWWWWWWWWW", "W" }));
        form.Show();
        panel.Play();
        TRect r = panel.GetPaintRect();
        int lineHeight = panel.GetLineHeight();
        ASSERT_GT(panel.GetMaxScroll() - (r.Right - r.Left), 3 * Steps) << "the long line is wider than the steps";
        Step(clock, Steps);
        clock.WaitNextSleep();
        ASSERT_TRUE(PumpUntil([&] { return panel.GetScrollCount() == Steps; }));
        ProcessMessages();
        TBitmap frame;
        panel.PaintTo(frame);
        if (c.Mode == bdRightToLeft)
            GrabToPng(panel, testing::TempDir() + "kit_secret_panel_rtl.png");
        const TColor background = frame.GetPixel((r.Left + r.Right) / 2, r.Top);
        for (int line = 0; line < 2; ++line) {
            int minX = r.Right;
            int maxX = r.Left - 1;
            for (int y = r.Top + line * lineHeight; y < r.Top + (line + 1) * lineHeight; ++y)
                for (int x = r.Left; x < r.Right; ++x)
                    if (frame.GetPixel(x, y) != background) {
                        minX = std::min(minX, x);
                        maxX = std::max(maxX, x);
                    }
            ASSERT_LE(minX, maxX) << "line " << line << " shows, mode " << c.Mode;
            if (c.FromRight) {
                EXPECT_GE(minX, r.Right - Steps) << "line " << line;
                if (line == 0) {
                    EXPECT_GE(maxX, r.Right - 3);
                }
            } else {
                EXPECT_LE(maxX, r.Left + Steps) << "line " << line;
                // The long line runs in from the left edge; the short one
                // ends where the block ends.
                if (line == 0)
                    EXPECT_LE(minX, r.Left + 2);
                else
                    EXPECT_GE(maxX, r.Left + Steps - 4);
            }
        }
        panel.Stop();
    }
}
