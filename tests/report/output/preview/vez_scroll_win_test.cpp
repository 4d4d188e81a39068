/*
 * Drives a scrolling window through a subclass that records the positions its change hooks see.
 * Positions arrive by setter, by scroll code or through a bar's own widget entry, and the tests
 * compare the clamped result with the bars and the record. The last case checks where bars and
 * client area fall inside the border.
 */
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "report/output/preview/vez_scroll_win.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Counts the position changes it hears, as the preview's workspace would
// move its pages.
class TCountingScrollWin final : public TvezScrollWin {
public:
    using TvezScrollWin::TvezScrollWin;
    std::vector<int> HorzChanges;
    std::vector<int> VertChanges;

protected:
    void OnHScrollChange() override { HorzChanges.push_back(GetHorzPosition()); }
    void OnVScrollChange() override { VertChanges.push_back(GetVertPosition()); }
};

}

TEST(vezScrollWin, PositionsStayWithinRangeLessPage)
{
    TCountingScrollWin win(nullptr);
    win.SetBounds(0, 0, 300, 200);
    win.SetHorzRange(1000);
    win.SetHorzPage(300);
    // The furthest position is range less page, 1000 - 300 = 700, so 701 and INT_MAX both land
    // there and negative values land on 0.
    const struct {
        int Set;
        int Expected;
    } cases[] = {
        { 100, 100 }, { 700, 700 }, { 701, 700 }, { 5000, 700 }, { -1, 0 }, { INT_MIN, 0 }, { INT_MAX, 700 },
    };
    for (const auto& c : cases) {
        win.SetHorzPosition(c.Set);
        EXPECT_EQ(win.GetHorzPosition(), c.Expected) << c.Set;
        EXPECT_EQ(win.GetHorzScrollBar().GetPosition(), c.Expected) << c.Set << ": the bar follows";
    }
    // Seven sets give four entries: 701 and 5000 find the window already at 700, and INT_MIN finds
    // it at 0.
    EXPECT_EQ(win.HorzChanges, (std::vector<int> { 100, 700, 0, 700 })) << "only changes are told";

    // A range smaller than the page leaves nothing to scroll.
    win.SetVertRange(150);
    win.SetVertPage(200);
    win.SetVertPosition(50);
    EXPECT_EQ(win.GetVertPosition(), 0);
    EXPECT_EQ(win.GetVertScrollBar().GetMax(), 0);
    EXPECT_FALSE(win.GetVertScrollBar().GetVisible());
    EXPECT_TRUE(win.VertChanges.empty());
    EXPECT_TRUE(win.GetHorzScrollBar().GetVisible());
    EXPECT_EQ(win.GetHorzScrollBar().GetMax(), 1000);
    EXPECT_EQ(win.GetHorzScrollBar().GetPageSize(), 300);
}

TEST(vezScrollWin, BarActionsMoveByLinePageOrThumb)
{
    TCountingScrollWin win(nullptr);
    win.SetBounds(0, 0, 300, 200);
    win.SetVertRange(500);
    win.SetVertPage(100);
    win.SetVertPosition(200);
    // Each case starts where the one before it ended, so their order matters. A line moves 1 and a
    // page action 10, not the page size of 100. The end is 500 - 100 = 400, which also caps the
    // thumb at 900.
    const struct {
        TScrollCode Code;
        int Thumb;
        int Expected;
    } cases[] = {
        { scLineDown, 0, 201 }, { scLineUp, 0, 200 }, { scPageDown, 0, 210 }, { scPageUp, 0, 200 },
        { scTrack, 333, 333 }, { scPosition, 50, 50 }, { scBottom, 0, 400 }, { scTop, 0, 0 },
        { scLineUp, 0, 0 }, { scEndScroll, 250, 0 }, { scTrack, 900, 400 },
    };
    for (const auto& c : cases) {
        win.Scroll(sbVertical, c.Code, c.Thumb);
        EXPECT_EQ(win.GetVertPosition(), c.Expected) << c.Code;
    }

    // The user's action on the bar itself takes the same road.
    win.GetVertScrollBar().WidgetScrolled(scPageUp, 0);
    EXPECT_EQ(win.GetVertPosition(), 390);
}

TEST(vezScrollWin, BarsSitInsideTheBorder)
{
    TForm form(nullptr);
    auto* win = MakeControl<TCountingScrollWin>(&form, &form, "Workspace", 0, 0, 300, 200);
    win->SetHorzRange(1000);
    win->SetHorzPage(200);
    win->SetVertRange(1000);
    win->SetVertPage(100);
    // The border takes 2 on each side and a bar 17, leaving 279 by 179, so the upright bar starts
    // at x = 281.
    EXPECT_EQ(win->GetClientWidth(), 300 - 4 - 17);
    EXPECT_EQ(win->GetClientHeight(), 200 - 4 - 17);
    EXPECT_EQ(win->GetVertScrollBar().GetBoundsRect(), Rect(2 + 279, 2, 2 + 279 + 17, 2 + 179));
    win->SetBorderStyle(bsNone);
    EXPECT_EQ(win->GetClientWidth(), 300 - 17);
    EXPECT_EQ(win->GetHorzScrollBar().GetBoundsRect(), Rect(0, 183, 283, 200));
}
