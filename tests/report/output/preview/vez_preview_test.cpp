/*
 * Drives a preview on a real form, mostly with fake pages that record what is drawn, printed and
 * clicked, and checks zoom, scrolling, page turning, search and editing. A test opens the form,
 * fills the pages and then attaches them, after which it acts through the preview's methods or
 * through Qt events sent to the workspace's widget. Page numbers count from 1, with 0 for no
 * pages, while page indexes in the lists count from 0. The search tests read their result from a
 * find state shared by the whole program. The progress tests play the report's part themselves,
 * calling start, progress and stop in that order under a fake clock.
 */
#include "report/output/preview/vez_preview.h"

#include "platform/gdi/bitmap.h"
#include "platform/gui/forms.h"
#include "platform/gui/tree_view.h"
#include "platform/gui/widget_access.h"
#include "report/core/text/vez_utils.h"
#include "report/output/preview/vez_preview_workspace.h"
#include "tests/report/output/pages/pages_support.h"
#include "tests/report/output/preview/fake_pages.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A preview filling a shown form of the given client size.
class TPreviewTest : public testing::Test {
protected:
    // May be called again within one test: the new form replaces the old one and its preview. The
    // page handler is set after Show, so PageChanges holds nothing from the form's first layout.
    void Open(int width = 800, int height = 600)
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, width, height);
        Preview = new TvezPreview(Form.get());
        Preview->SetParent(Form.get());
        Preview->SetAlign(alClient);
        Form->Show();
        Preview->OnPageChanged = [this](TObject*, int pageNo) { PageChanges.push_back(pageNo); };
    }
    // The pages are handed over before Init, after which the tests read the page lists. Fill the
    // pages first; sizes changed later are picked up only by calls that look at the pages again.
    void Attach(TvezCustomPreviewPages& pages)
    {
        Preview->SetPreviewPages(&pages);
        Preview->Init();
    }
    TvezPreviewWorkspace& Workspace() { return Preview->GetWorkspace(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(WidgetOf(Workspace()), key, modifiers);
    }
    // Sends a wheel event to the workspace; a negative count turns the wheel towards the user,
    // which scrolls down. Qt counts 120 units for one notch, so Wheel(-2) sends -240.
    void Wheel(int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* w = WidgetOf(Workspace());
        QWheelEvent event(QPointF(50, 50), w->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120 * notches),
            Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    }

    TStartedEngine Engine;
    std::unique_ptr<TForm> Form;
    TvezPreview* Preview { nullptr };
    // The page numbers reported so far, oldest first. Tests clear it before the step they want to
    // watch.
    std::vector<int> PageChanges;
};

TEST_F(TPreviewTest, DrawsOnlyFortyPagesEitherSideOfTheTopOne)
{
    // 120 small pages, 60 a row: the top page is the first row's last
    // (index 59), so pages 19 to 99 are drawn although all are visible.
    Open(1243, 400);
    TFakePages pages;
    pages.Add(120, { 10, 100 });
    Attach(pages);
    // Where the rows break depends on the exact width. Less the 17 and 26 pixels that the fitting
    // tests also take off, 1243 leaves 1200, or 20 for each of the 60 pages in a row.
    ASSERT_EQ(Workspace().GetWidth(), 1243);
    ASSERT_EQ(Workspace().GetPageList().GetItems(59).Y, 10);
    // Forgets pages drawn while the form was shown, so that only the next PaintTo is counted.
    pages.Drawn.clear();
    TBitmap bitmap;
    Workspace().PaintTo(bitmap);
    // From 59 - 40 = 19 to 59 + 40 = 99 makes 81 pages, both ends included.
    ASSERT_EQ(pages.Drawn.size(), 81u);
    EXPECT_EQ(pages.Drawn.front(), 19);
    EXPECT_EQ(pages.Drawn.back(), 99);
}

TEST_F(TPreviewTest, ZoomIsHeldBetweenFloorAndCeiling)
{
    Open();
    TFakePages pages;
    pages.Add(3);
    Attach(pages);
    const std::vector<std::pair<Extended, Extended>> cases = {
        { 0.1, 0.25 }, { 0.25, 0.25 }, { 1.5, 1.5 }, { 20, 20 }, { 50, 20 }, { 1e300, 20 }, { -4, 0.25 },
    };
    for (auto [asked, zoom] : cases) {
        // Leaves the default mode first, so that finding zmDefault afterwards proves SetZoom
        // itself ended the fitting mode.
        Preview->SetZoomMode(TvezZoomMode::zmPageWidth);
        Preview->SetZoom(asked);
        // Exact comparison works because 0.25, 1.5 and 20 have exact binary forms and a value out
        // of range is replaced by the limit itself.
        EXPECT_EQ(Preview->GetZoom(), zoom) << static_cast<double>(asked);
        EXPECT_EQ(Workspace().GetZoom(), zoom);
        EXPECT_EQ(Preview->GetZoomMode(), TvezZoomMode::zmDefault);
    }
    // The largest page at the largest zoom stays within the page list.
    Preview->SetZoom(20);
    EXPECT_EQ(Workspace().GetPageList().GetItems(0).Height, 1123 * 20);
}

TEST_F(TPreviewTest, CtrlWheelZoomsDownToItsOwnFloor)
{
    Open();
    TFakePages pages;
    pages.Add(3);
    Attach(pages);
    Preview->SetZoom(0.45);
    Wheel(-1, Qt::ControlModifier);
    EXPECT_NEAR(static_cast<double>(Preview->GetZoom()), 0.35, 1e-9);
    // A full step of 0.1 would lead from 0.35 to 0.25, which SetZoom accepts; the wheel stops at
    // 0.3 instead.
    Wheel(-1, Qt::ControlModifier);
    EXPECT_NEAR(static_cast<double>(Preview->GetZoom()), 0.3, 1e-9);
    Wheel(-1, Qt::ControlModifier);
    EXPECT_NEAR(static_cast<double>(Preview->GetZoom()), 0.3, 1e-9);
    Preview->SetZoom(19.95);
    // 19.95 and a step of 0.1 would make 20.05, so the common ceiling of 20 holds here.
    Wheel(1, Qt::ControlModifier);
    EXPECT_EQ(Preview->GetZoom(), 20);
    // Without Ctrl the wheel scrolls by 20 pixels a notch, here from the
    // first page's top.
    Preview->SetZoom(1);
    Preview->First();
    ASSERT_EQ(Workspace().GetVertPosition(), 0);
    Wheel(-2);
    EXPECT_EQ(Workspace().GetVertPosition(), 40);
    Wheel(1);
    EXPECT_EQ(Workspace().GetVertPosition(), 20);
}

TEST_F(TPreviewTest, FittingZoomsNeedRoomAndAPage)
{
    Open(800, 600);
    TFakePages pages;
    pages.Add(2, { 794, 1123 });
    Attach(pages);
    // The size is read from the workspace and not taken as 800 by 600, since fitting works with
    // the room the workspace really has.
    const int width = Workspace().GetWidth();
    const int height = Workspace().GetHeight();
    Preview->SetZoomMode(TvezZoomMode::zmPageWidth);
    // 17 pixels go to the scroll bar and 26 to the room beside the page. A workspace 800 wide
    // leaves 757, a zoom of about 0.953.
    EXPECT_NEAR(static_cast<double>(Preview->GetZoom()), (width - 17 - 26) / 794.0, 1e-9);
    Preview->SetZoomMode(TvezZoomMode::zmWholePage);
    EXPECT_NEAR(static_cast<double>(Preview->GetZoom()), std::max(0.25, (height - 26) / 1123.0), 1e-9);

    // A window not laid out yet leaves the zoom alone.
    Preview->SetZoom(1.5);
    // The client alignment has to go first, or the preview would fill the form again and lose the
    // small bounds. At 20 pixels wide the room is 20 - 43 = -23, and the zoom must stay at 1.5
    // instead of dropping to the floor.
    Preview->SetAlign(alNone);
    Preview->SetBounds(0, 0, 20, 20);
    Preview->SetZoomMode(TvezZoomMode::zmPageWidth);
    EXPECT_EQ(Preview->GetZoom(), 1.5);
    Preview->SetZoomMode(TvezZoomMode::zmWholePage);
    EXPECT_EQ(Preview->GetZoom(), 1.5);

    // Nor does a page without width; one far too big fits at the floor.
    Preview->SetAlign(alClient);
    Preview->SetZoom(1.5);
    // A width of 0 would be the divisor of the fit, so the zoom is left as it is.
    pages.Pages[0].Size = { 0, 1123 };
    Preview->SetPageNo(1);
    Preview->SetZoomMode(TvezZoomMode::zmPageWidth);
    EXPECT_EQ(Preview->GetZoom(), 1.5);
    pages.Pages[0].Size = { 2000000, 1123 };
    // The mode was already asked for above, so setting the same mode again has to fit anew. About
    // 757 / 2000000 is far below 0.25, and the floor applies.
    Preview->SetZoomMode(TvezZoomMode::zmPageWidth);
    EXPECT_EQ(Preview->GetZoom(), 0.25);
}

// Whole page shows all of the page: a landscape page in a tall window is
// fitted by its width, not by its height.
TEST_F(TPreviewTest, WholePageFitsThePageBothWays)
{
    struct TCase {
        int Width, Height;
        TPoint Page;
    };
    // Both page shapes are bound once by height and once by width. At 1200 by 500 the landscape
    // page gets min(1157 / 1123, 474 / 794), about 0.597 from the height; at 600 by 900 it gets
    // min(557 / 1123, 874 / 794), about 0.496 from the width.
    for (const TCase& c : { TCase { 1200, 500, { 1123, 794 } }, TCase { 600, 900, { 1123, 794 } },
             TCase { 800, 600, { 794, 1123 } }, TCase { 500, 1400, { 794, 1123 } } }) {
        Open(c.Width, c.Height);
        TFakePages pages;
        pages.Add(2, c.Page);
        Attach(pages);
        Preview->SetZoomMode(TvezZoomMode::zmWholePage);
        const int roomX = Workspace().GetWidth() - TvezPreviewWorkspace::BarSize - TvezPreviewWorkspace::SideRoom;
        const int roomY = Workspace().GetHeight() - TvezPreviewWorkspace::SideRoom;
        const double zoom = std::max(0.25, std::min(static_cast<double>(roomX) / c.Page.X,
                                               static_cast<double>(roomY) / c.Page.Y));
        EXPECT_NEAR(static_cast<double>(Preview->GetZoom()), zoom, 1e-9) << c.Width << "x" << c.Height;
        const TRect page = Workspace().GetPageBounds(0);
        EXPECT_LE(page.Width(), Workspace().GetClientWidth()) << c.Width << "x" << c.Height;
        EXPECT_LE(page.Height(), Workspace().GetClientHeight()) << c.Width << "x" << c.Height;
        // The preview was given the address of pages, which ends with this pass of the loop, so
        // the form and its preview go first.
        Form.reset();
    }
}

TEST_F(TPreviewTest, PageNumberIsHeldToThePages)
{
    Open();
    TFakePages pages;
    pages.Add(7);
    Attach(pages);
    const std::vector<std::pair<int, int>> cases = { { 0, 1 }, { 5, 5 }, { 99, 7 }, { -3, 1 }, { 7, 7 } };
    for (auto [asked, shown] : cases) {
        PageChanges.clear();
        Preview->SetPageNo(asked);
        EXPECT_EQ(Preview->GetPageNo(), shown) << asked;
        EXPECT_EQ(Workspace().GetPageNo(), shown);
        EXPECT_EQ(Preview->GetThumbnail().GetPageNo(), shown);
        // Calling back() on an empty vector is undefined, so the test stops here if no change was
        // reported.
        ASSERT_FALSE(PageChanges.empty());
        EXPECT_EQ(PageChanges.back(), shown);
    }
    // The pages are emptied without telling the preview, so SetPageNo has to ask for the count
    // again and settle on 0.
    pages.Pages.clear();
    Preview->SetPageNo(3);
    EXPECT_EQ(Preview->GetPageNo(), 0);
}

// The last pages of a report whose pages are lower than the view cannot be
// scrolled to its top: going to one still makes it the current page, while
// scrolling by hand makes the page at the top the current one.
TEST_F(TPreviewTest, APageTurnedToStaysCurrentWhereTheViewStopsShortOfIt)
{
    Open(800, 600);
    TFakePages pages;
    // Four pages of 250 take little more than 1000 pixels, so a view of about 600 can scroll only
    // some 400 down, while the fourth page starts beyond 750.
    pages.Add(4, { 700, 250 });
    Attach(pages);
    const std::vector<std::pair<const char*, std::function<void()>>> turns = {
        { "Last", [this] { Preview->Last(); } },
        { "SetPageNo", [this] { Preview->SetPageNo(4); } },
        { "SetPosition", [this] { Preview->SetPosition(4, 0); } },
        { "End", [this] { Key(Qt::Key_End); } },
    };
    for (const auto& [name, turn] : turns) {
        // Going back to the start gives every way of turning the same distance to cover, and none
        // can pass on the result of the one before.
        Preview->First();
        ASSERT_EQ(Workspace().GetVertPosition(), 0);
        PageChanges.clear();
        turn();
        EXPECT_EQ(Preview->GetPageNo(), 4) << name;
        EXPECT_EQ(Workspace().GetPageNo(), 4) << name;
        ASSERT_FALSE(PageChanges.empty()) << name;
        EXPECT_EQ(PageChanges.back(), 4) << name;
        // The view went as far as it goes.
        EXPECT_GT(Workspace().GetVertPosition(), 0) << name;
        // A page's top less 10 is where the view stands when the page can reach the top; ending
        // short of it shows that the current page was not worked out from the position.
        EXPECT_LT(Workspace().GetVertPosition(), Workspace().GetPageBounds(3).Top - 10) << name;
    }
    Preview->First();
    // Five pixels into the second page makes it the top one, and scrolling reports the change just
    // as turning does.
    Workspace().SetVertPosition(Workspace().GetPageBounds(1).Top + 5);
    EXPECT_EQ(Preview->GetPageNo(), 2);
    EXPECT_EQ(PageChanges.back(), 2);
}

TEST_F(TPreviewTest, KeysScrollAndTurnPages)
{
    Open();
    TFakePages pages;
    pages.Add(10);
    Attach(pages);
    Workspace().SetFocus();
    Key(Qt::Key_Down);
    EXPECT_EQ(Workspace().GetVertPosition(), 8);
    // The arrow moves 8 pixels and the page key 300: 0, 8, 308, and then back to 300.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Workspace().GetVertPosition(), 308);
    Key(Qt::Key_Up);
    EXPECT_EQ(Workspace().GetVertPosition(), 300);
    // At zoom 1 the page fits the width of the view. At 3 it is far wider, which gives the
    // sideways keys room to scroll.
    Preview->SetZoom(3);
    Key(Qt::Key_Right);
    EXPECT_EQ(Workspace().GetHorzPosition(), 8);
    Key(Qt::Key_Left);
    EXPECT_EQ(Workspace().GetHorzPosition(), 0);
    Key(Qt::Key_End);
    EXPECT_EQ(Preview->GetPageNo(), 10);
    // With Ctrl the page keys turn whole pages, from 10 to 9 here, instead of scrolling by 300
    // pixels.
    Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(Preview->GetPageNo(), 9);
    Key(Qt::Key_Home);
    EXPECT_EQ(Preview->GetPageNo(), 1);
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Preview->GetPageNo(), 2);
    // The page's top is 10 pixels below the area's top.
    EXPECT_EQ(Workspace().GetVertPosition(), Workspace().GetPageBounds(1).Top - 10);
    Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(pages.Prints, 1);
    // Printing starts out from the page current at the time, which is page 2 after the last key.
    EXPECT_EQ(pages.PrintedFrom, 2);
}

// Three pages: the first holds "Alpha" twice, the second nothing, the
// third "alpha" and a Cyrillic line.
class TFindTest : public TPreviewTest {
protected:
    void SetUp() override
    {
        Open();
        Pages.Add(3);
        // LastFoundRecord is an index into these lines, counted afresh on each page: "Alpha three"
        // is record 2 of page 0, and "alpha four" is record 0 of page 2.
        Pages.Pages[0].Lines = { { 100, 100, "Alpha one" }, { 100, 300, "two" }, { 100, 500, "Alpha three" } };
        Pages.Pages[2].Lines = { { 100, 700, "alpha four" }, { 100, 900, "Привет, мир" } };
        Attach(Pages);
    }
    TFakePages Pages;
};

TEST_F(TFindTest, FindNextGoesThroughAPageThenOnToTheNext)
{
    ASSERT_TRUE(Preview->FindText("Alpha", true, false));
    EXPECT_EQ(Workspace().GetFindPageIndex(), 0);
    EXPECT_EQ(vezFindState().LastFoundRecord, 0);
    // Kept as a copy, because the next search overwrites the shared find state.
    const int firstTop = vezFindState().FoundRect.Top;
    // FindNext is called for its effect, and FindTextFound then tells whether it found anything.
    Preview->FindNext();
    ASSERT_TRUE(Preview->FindTextFound());
    EXPECT_EQ(Workspace().GetFindPageIndex(), 0);
    EXPECT_EQ(vezFindState().LastFoundRecord, 2);
    EXPECT_GT(vezFindState().FoundRect.Top, firstTop);
    Preview->FindNext();
    ASSERT_TRUE(Preview->FindTextFound());
    EXPECT_EQ(Workspace().GetFindPageIndex(), 2);
    EXPECT_EQ(vezFindState().LastFoundRecord, 0);
    // The found line was scrolled into view.
    EXPECT_GE(Workspace().GetVertPosition(), Workspace().GetPageBounds(2).Top + vezFindState().FoundRect.Bottom
            - Workspace().GetClientHeight());
    // After the last hit the search ends without starting over at the first page.
    Preview->FindNext();
    EXPECT_FALSE(Preview->FindTextFound());
}

TEST_F(TFindTest, LetterCaseCountsOnlyWhenAsked)
{
    struct TCase {
        std::string Text;
        bool CaseSensitive;
        bool Found;
        int Page;
    };
    // With case counted, "alpha" passes over both lines of page 0 and is first met on page 2. The
    // Cyrillic rows need letter folding beyond ASCII.
    const std::vector<TCase> cases = {
        { "alpha", true, true, 2 },
        { "ALPHA", true, false, -1 },
        { "ПРИВЕТ", false, true, 2 },
        { "привет, МИР", false, true, 2 },
        { "ПРИВЕТ", true, false, -1 },
        { "Привет", true, true, 2 },
        { "", false, false, -1 },
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Preview->FindText(c.Text, true, c.CaseSensitive), c.Found) << c.Text;
        // A page of -1 stands for no hit and is not compared, as the find page is checked only
        // after a success.
        if (c.Found) {
            EXPECT_EQ(Workspace().GetFindPageIndex(), c.Page) << c.Text;
        }
    }
}

TEST_F(TFindTest, SearchStartsAtTheCurrentPageUnlessFromTop)
{
    Preview->SetPageNo(2);
    // Page 2 holds no text, so the search from there goes on to index 2, though page 0 has a
    // match. The same text searched from the top finds index 0.
    ASSERT_TRUE(Preview->FindText("Alpha", false, false));
    EXPECT_EQ(Workspace().GetFindPageIndex(), 2);
    ASSERT_TRUE(Preview->FindText("Alpha", true, false));
    EXPECT_EQ(Workspace().GetFindPageIndex(), 0);
}

TEST_F(TFindTest, FoundLineIsInverted)
{
    Preview->SetZoom(1);
    ASSERT_TRUE(Preview->FindText("two", true, true));
    const TRect page = Workspace().GetPageBounds(0);
    const TRect found = vezFindState().FoundRect;
    // FoundRect counts from the page's corner and the page bounds from the start of the scrolled
    // area. Adding the two and taking off the scroll position gives a point in the painted bitmap.
    const int x = page.Left + found.Left - Workspace().GetHorzPosition();
    const int y = page.Top + found.Top - Workspace().GetVertPosition();
    TBitmap bitmap;
    Workspace().PaintTo(bitmap);
    // The line's box starts with blank page above the letters: white turned
    // black; the page beside it stays white.
    EXPECT_EQ(bitmap.GetPixel(x, y) & 0xFFFFFF, 0);
    EXPECT_EQ(bitmap.GetPixel(x - 5, y) & 0xFFFFFF, 0xFFFFFF);
    Preview->FindTextClear();
    // The clearing shows only in a fresh painting, so a second bitmap is made and the same point
    // looked at again.
    TBitmap cleared;
    Workspace().PaintTo(cleared);
    EXPECT_EQ(cleared.GetPixel(x, y) & 0xFFFFFF, 0xFFFFFF);
}

// The report drives the preview while it builds, as the band engine does.
class TProgressTest : public TPreviewTest {
protected:
    void SetUp() override
    {
        Open();
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Preview->SetReport(&Report);
        Attach(Pages);
    }
    // The report was handed to the preview behind its back, so it cannot
    // clear the preview's pointer when it goes: the preview goes first.
    void TearDown() override { Form.reset(); }
    // Plays a build up to its last page but does not end it, so that a test can look at the
    // running state before it calls Stop. first is the index of the first new page, above 0 when a
    // build appends to pages already there.
    void Build(int pages, bool finalPass, int first = 0)
    {
        Report.GetEngine().SetFinalPass(finalPass);
        Preview->InternalOnProgressStart(&Report, TvezProgressType::ptRunning, 0);
        for (int i = first; i < first + pages; ++i) {
            Pages.Add(1);
            // The time passes before the preview hears of the page, so the preview sees exactly
            // PageMicroseconds between two pages.
            Clock.AdvanceMicroseconds(PageMicroseconds);
            Preview->InternalOnProgress(&Report, TvezProgressType::ptRunning, i);
            ListSizes.push_back(Workspace().GetPageList().Count());
        }
    }
    void Stop() { Preview->InternalOnProgressStop(&Report, TvezProgressType::ptRunning, 0); }

    TFakeMonotonicClock Clock;
    int64_t PageMicroseconds { 1000 };
    TvezReport Report { nullptr };
    TFakePages Pages;
    // The length of the workspace's page list after each page: entry i belongs to the (i + 1)th
    // page of the build.
    std::vector<int> ListSizes;
};

TEST_F(TProgressTest, FirstFiftyPagesAppearWhileTheRestWaitsForTheEnd)
{
    Build(120, true);
    EXPECT_TRUE(Preview->GetRunning());
    EXPECT_EQ(ListSizes[0], 1);
    EXPECT_EQ(ListSizes[49], 50);
    // The list stops growing at 50 although 70 more pages were built, and the thumbnails get
    // nothing at all until Stop fills both lists.
    EXPECT_EQ(ListSizes[119], 50);
    EXPECT_EQ(Preview->GetThumbnail().GetPageList().Count(), 0);
    EXPECT_EQ(Preview->GetPageNo(), 1);
    Stop();
    EXPECT_FALSE(Preview->GetRunning());
    EXPECT_EQ(Workspace().GetPageList().Count(), 120);
    EXPECT_EQ(Preview->GetThumbnail().GetPageList().Count(), 120);
}

// A window asked for page width before it has a size (shown, but not laid
// out yet by the window system) keeps the zoom it had while the pages come,
// and fits them once it is laid out: during the build or after its end.
TEST_F(TProgressTest, PageWidthIsFittedOnceTheWindowIsLaidOut)
{
    for (const bool duringBuild : { true, false }) {
        Pages.Clear();
        Form->SetBounds(0, 0, 20, 20);
        // Sets a known zoom and the default mode, so that the request for page width on the next
        // line is a new one that finds no room.
        Preview->SetZoom(1);
        Preview->SetZoomMode(TvezZoomMode::zmPageWidth);
        std::vector<Extended> zooms;
        Preview->OnZoomChange = [&](TObject*) { zooms.push_back(Preview->GetZoom()); };
        Build(3, true);
        ASSERT_FALSE(zooms.empty());
        EXPECT_EQ(zooms.back(), 1) << duringBuild;
        auto fitted = [this] {
            // Worked out on each call, since the width is right only after the form was resized.
            // 800 pixels less 17 and 26 leave 757, and the check for more than 700 shows that the
            // layout took place.
            const int room = Workspace().GetWidth() - TvezPreviewWorkspace::BarSize - TvezPreviewWorkspace::SideRoom;
            EXPECT_GT(room, 700);
            return static_cast<double>(room) / 794;
        };
        if (duringBuild) {
            Form->SetBounds(0, 0, 800, 600);
            EXPECT_TRUE(Preview->GetRunning());
            EXPECT_NEAR(static_cast<double>(Preview->GetZoom()), fitted(), 1e-9);
        }
        Stop();
        if (!duringBuild) {
            EXPECT_EQ(Preview->GetZoom(), 1);
            Form->SetBounds(0, 0, 800, 600);
        }
        EXPECT_NEAR(static_cast<double>(Preview->GetZoom()), fitted(), 1e-9) << duringBuild;
        EXPECT_NEAR(static_cast<double>(zooms.back()), fitted(), 1e-9) << duringBuild;
        EXPECT_EQ(Preview->GetZoomMode(), TvezZoomMode::zmPageWidth);
        // The pages are laid out at that zoom.
        EXPECT_EQ(Workspace().GetPageList().Count(), 3);
        // The width follows from the fitted zoom: 794 times 757 / 794, rounded, is 757 pixels for
        // a workspace 800 wide.
        EXPECT_EQ(Workspace().GetPageList().GetItems(0).Width, vezRound(794 * Preview->GetZoom())) << duringBuild;
        // The handler holds a reference to zooms, which ends with this round, so it is taken off
        // before the next one changes the zoom.
        Preview->OnZoomChange = nullptr;
    }
}

TEST_F(TProgressTest, FirstPassShowsNoPages)
{
    Build(30, false);
    // Pages of a pass that is not the final one are kept out of the list while it runs; the end of
    // the run lists what is there.
    EXPECT_EQ(ListSizes.back(), 0);
    Stop();
    EXPECT_EQ(Workspace().GetPageList().Count(), 30);
}

TEST_F(TProgressTest, PageNumbersFollowAtTheIntervalTheFirstPageChose)
{
    struct TCase {
        int64_t PageMicroseconds;
        int Interval;
    };
    for (const TCase& c : { TCase { 3000, 50 }, TCase { 7000, 20 }, TCase { 12000, 5 } }) {
        Pages.Clear();
        PageMicroseconds = c.PageMicroseconds;
        PageChanges.clear();
        // 101 pages have indexes 0 to 100, so the page at 100 counts for all three intervals.
        Build(101, true);
        Stop();
        // Pages 0 and 1 go to page 1; then every interval's page.
        const size_t expected = 2 + static_cast<size_t>(100 / c.Interval) + 1;
        EXPECT_EQ(PageChanges.size(), expected) << c.PageMicroseconds;
    }
}

TEST_F(TProgressTest, AppendedBuildKeepsTheEarlierPagesInView)
{
    Build(10, true);
    Stop();
    // A second build appends: its first page has index 10.
    ListSizes.clear();
    Build(5, true, 10);
    // Eleven after the first new page means that the ten earlier ones stayed listed; a list
    // started afresh would hold one.
    EXPECT_EQ(ListSizes.front(), 11);
    EXPECT_EQ(ListSizes.back(), 15);
    Stop();
    EXPECT_EQ(Workspace().GetPageList().Count(), 15);
}

TEST_F(TProgressTest, CommandsWaitWhileTheReportBuilds)
{
    Build(3, true);
    Preview->Print();
    Preview->Clear();
    Preview->DeletePage();
    Preview->AddPage();
    EXPECT_EQ(Pages.Prints, 0);
    EXPECT_EQ(Pages.GetCount(), 3);
    // Cancel stops the build.
    Preview->Cancel();
    EXPECT_TRUE(Report.GetTerminated());
    Stop();
    Preview->DeletePage();
    // One page fewer, not two: the DeletePage given during the build was dropped and not put off
    // until its end.
    EXPECT_EQ(Pages.GetCount(), 2);
}

TEST_F(TPreviewTest, NothingElseRunsWhileAPrintOrAnExportHoldsThePages)
{
    Open();
    TFakePages pages;
    pages.Add(4);
    Attach(pages);
    TScriptedDialogs dialogs;
    // Shows that the callback really ran; without it the checks on untouched pages could pass with
    // nothing tried.
    bool checked = false;
    pages.WhileRunning = [&] {
        EXPECT_TRUE(Preview->GetBusy());
        Preview->Print();
        Preview->Export(nullptr);
        Preview->Clear();
        Preview->DeletePage();
        Preview->AddPage();
        // Trying to load this path would bring up an error box, so the empty list of boxes below
        // shows that the command ended before it looked at the file.
        Preview->LoadFromFile("/nonexistent/report.vp3");
        Preview->SaveToFile("/tmp/never-written.vp3");
        Preview->FindText("x", true, false);
        checked = true;
    };
    Preview->Print();
    EXPECT_TRUE(checked);
    EXPECT_EQ(pages.Prints, 1);
    EXPECT_TRUE(pages.Exported.empty());
    EXPECT_EQ(pages.GetCount(), 4);
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_FALSE(Preview->GetBusy());
}

TEST_F(TPreviewTest, PagesAreAddedAndDeletedAtTheCurrentOne)
{
    Open();
    TFakePages pages;
    pages.Add(3);
    pages.Pages[2].Size = { 500, 500 };
    Attach(pages);
    Preview->SetPageNo(3);
    Preview->AddPage();
    EXPECT_EQ(pages.GetCount(), 4);
    EXPECT_EQ(pages.Pages[3].Size.X, 500);
    EXPECT_EQ(Preview->GetPageNo(), 3);
    EXPECT_EQ(Workspace().GetPageList().Count(), 4);
    // Deleting the last page, number 4, leaves no page under that number and the current one
    // becomes 3. Deleting the first of the remaining three keeps number 1, now for the page that
    // followed.
    Preview->SetPageNo(4);
    Preview->DeletePage();
    EXPECT_EQ(Preview->GetPageNo(), 3);
    Preview->SetPageNo(1);
    Preview->DeletePage();
    EXPECT_EQ(Preview->GetPageNo(), 1);
    EXPECT_EQ(Workspace().GetPageList().Count(), 2);
    Preview->Clear();
    EXPECT_EQ(pages.GetCount(), 0);
    EXPECT_EQ(Preview->GetPageNo(), 0);
}

TEST_F(TPreviewTest, MouseDragsThePagesAndClicksTheirObjects)
{
    Open();
    TFakePages pages;
    pages.Add(4);
    pages.OverCursor = crHandPoint;
    Attach(pages);
    QWidget* w = WidgetOf(Workspace());
    const TRect page = Workspace().GetPageBounds(0);
    const QPoint inside(page.Left + 50, page.Top + 50);
    // Moving without a button only asks the pages what lies under the pointer, and the cursor they
    // answer with is put on the workspace.
    QTest::mouseMove(w, inside);
    ASSERT_FALSE(pages.Over.empty());
    EXPECT_FALSE(pages.Over.back().Click);
    EXPECT_EQ(Workspace().GetCursor(), crHandPoint);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, inside);
    // Dragging up by 100 pixels pulls the page along, so the scroll position grows by 100.
    QTest::mouseMove(w, inside - QPoint(0, 100));
    EXPECT_EQ(Workspace().GetVertPosition(), 100);
    pages.Over.clear();
    // The pointer went up by 100 and the page with it, so the release is over the same spot of
    // page 0 as the press. It counts as a click although the page was dragged.
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, inside - QPoint(0, 100));
    ASSERT_EQ(pages.Over.size(), 1u);
    EXPECT_TRUE(pages.Over.back().Click);
    EXPECT_EQ(pages.Over.back().Page, 0);
}

TEST_F(TPreviewTest, ThumbnailClickTurnsToThePage)
{
    Open();
    TFakePages pages;
    pages.Add(6);
    Attach(pages);
    Preview->SetThumbnailVisible(true);
    TvezPreviewWorkspace& thumbs = Preview->GetThumbnail();
    ASSERT_TRUE(thumbs.GetVisible());
    EXPECT_FALSE(Preview->GetOutlineVisible());
    ASSERT_EQ(thumbs.GetPageList().Count(), 6);
    const TRect fourth = thumbs.GetPageBounds(3);
    QTest::mouseClick(WidgetOf(thumbs), Qt::LeftButton, Qt::NoModifier,
        QPoint(fourth.Left + 3, fourth.Top + 3 - thumbs.GetVertPosition()));
    EXPECT_EQ(Preview->GetPageNo(), 4);
    EXPECT_EQ(Workspace().GetVertPosition(), Workspace().GetPageBounds(3).Top - 10);
    // Outline and thumbnails take turns: showing one hides the other, in both directions.
    Preview->SetOutlineVisible(true);
    EXPECT_FALSE(thumbs.GetVisible());
}

}
