/*
 * Drives a dock site and its splitter through docking, folding, dragging and saving a layout. The
 * fixture holds a form with one site and two tool windows; docking takes two calls, DockOver,
 * which notes the window's size, and DockDrop, which puts the window in. The splitter is worked by
 * calling its mouse methods with coordinates of its own, so no form is shown.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "report/output/preview/vez_dock_site.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

namespace {

class DockSites : public testing::Test {
protected:
    DockSites()
    {
        Form.SetBounds(0, 0, 600, 400);
        Site = MakeControl<TvezDockSite>(&Form, &Form, "LeftDockSite");
        Tool.SetName("ObjectInspector");
        Tool.SetBounds(0, 0, 180, 300);
        Tool2.SetName("ReportTree");
        Tool2.SetBounds(0, 0, 150, 200);
    }

    // Members are destroyed from the last to the first, so the tool windows go before the form and
    // its site, even when a test leaves one docked.
    TForm Form { nullptr };
    TvezDockSite* Site { nullptr };
    TForm Tool { nullptr };
    TForm Tool2 { nullptr };
};

}

TEST_F(DockSites, ANewSiteIsSmallWithItsSplitterHidden)
{
    // A site without a form shows the bare defaults; the last check turns to the fixture's site,
    // since a splitter beside it needs a parent.
    TvezDockSite site(nullptr);
    EXPECT_EQ(site.GetAlign(), alLeft);
    EXPECT_EQ(site.GetCaption(), " ");
    EXPECT_EQ(site.GetWidth(), 10);
    EXPECT_EQ(site.GetHeight(), 10);
    EXPECT_EQ(site.GetBevelOuter(), bvNone);
    EXPECT_TRUE(site.GetAutoSize());
    EXPECT_EQ(site.GetSavedSize(), 100);
    EXPECT_FALSE(site.GetSplitter().GetVisible());
    EXPECT_EQ(Site->GetSplitter().GetParent(), &Form) << "the splitter stands beside the site";
}

TEST_F(DockSites, TheSplitterTakesTheSitesInnerSide)
{
    const struct {
        TAlign Align;
        TAlign SplitterAlign;
    } cases[] = { { alTop, alTop }, { alBottom, alBottom }, { alLeft, alLeft }, { alRight, alRight } };
    for (const auto& c : cases) {
        Site->SetAlign(c.Align);
        Site->SetSize(120);
        EXPECT_EQ(Site->GetSplitter().GetAlign(), c.SplitterAlign) << c.Align;
        const bool across = c.Align == alTop || c.Align == alBottom;
        // Thickness is measured across the bar: height for a lying one, width for a standing one.
        EXPECT_EQ(across ? Site->GetSplitter().GetHeight() : Site->GetSplitter().GetWidth(), 6) << c.Align;
    }
}

TEST_F(DockSites, DockingGrowsTheSiteAndShowsTheSplitter)
{
    Site->DockOver(Tool);
    EXPECT_EQ(Site->GetDragSize(), 180) << "a left site remembers the width";
    // DockDrop takes the size that DockOver noted: 180, the width of Tool. Tool2 is 150 wide, less
    // than the 180 already there, so the second drop leaves the width alone.
    Site->DockDrop(Tool);
    EXPECT_EQ(Tool.GetHostDockSite(), Site);
    EXPECT_EQ(Site->GetWidth(), 180);
    EXPECT_TRUE(Site->GetSplitter().GetVisible());
    Site->DockOver(Tool2);
    Site->DockDrop(Tool2);
    EXPECT_EQ(Site->GetWidth(), 180) << "a site larger than the window keeps its size";
    EXPECT_EQ(Site->GetDockClientCount(), 2);

    Site->Undock(Tool);
    EXPECT_TRUE(Site->GetSplitter().GetVisible()) << "one window still docked";
    Site->Undock(Tool2);
    EXPECT_FALSE(Site->GetSplitter().GetVisible());
    EXPECT_EQ(Tool2.GetHostDockSite(), nullptr);

    Site->SetAlign(alTop);
    Site->DockOver(Tool2);
    EXPECT_EQ(Site->GetDragSize(), 200) << "a top site remembers the height";
}

TEST_F(DockSites, TheSplitterFoldsOrResizesTheSite)
{
    Site->DockOver(Tool);
    Site->DockDrop(Tool);
    TDockSplitter& splitter = Site->GetSplitter();
    const int middle = splitter.GetHeight() / 2;
    // The grip reaches 20 pixels below the middle, that one included; x 3 is halfway across the
    // 6-pixel bar.
    EXPECT_TRUE(splitter.OverGrip(3, middle + 20));
    EXPECT_FALSE(splitter.OverGrip(3, middle + 21));
    splitter.MouseMove(0, 3, middle);
    EXPECT_EQ(splitter.GetCursor(), crHandPoint);
    splitter.MouseMove(0, 3, middle - 40);
    EXPECT_EQ(splitter.GetCursor(), crSizeWE);

    // The grip folds the site away and brings it back.
    splitter.MouseDown(mbLeft, 0, 3, middle);
    // Folding sets the width to 0 and keeps 180 as the saved size, from which the next press on
    // the grip restores it.
    EXPECT_EQ(Site->GetWidth(), 0);
    EXPECT_EQ(Site->GetSavedSize(), 180);
    splitter.MouseUp(mbLeft, 0, 3, middle);
    splitter.MouseDown(mbLeft, 0, 3, middle);
    EXPECT_EQ(Site->GetWidth(), 180);
    splitter.MouseUp(mbLeft, 0, 3, middle);

    // Anywhere else it drags the edge.
    splitter.MouseDown(mbLeft, 0, 3, 5);
    EXPECT_TRUE(splitter.GetResizing());
    splitter.MouseMove(0, 33, 5);
    // The pointer went from x 3 to x 33, so the width is 180 + 30 = 210.
    EXPECT_EQ(Site->GetWidth(), 210);
    splitter.MouseMove(0, -500, 5);
    EXPECT_EQ(Site->GetWidth(), 0) << "never below nothing";
    splitter.MouseUp(mbLeft, 0, -500, 5);
    EXPECT_FALSE(splitter.GetResizing());

    Site->SetAlign(alRight);
    Site->SetSize(100);
    splitter.MouseDown(mbLeft, 0, 0, 5);
    splitter.MouseMove(0, -20, 5);
    EXPECT_EQ(Site->GetWidth(), 120) << "a right site grows leftwards";
    splitter.MouseUp(mbLeft, 0, -20, 5);
}

TEST_F(DockSites, TheGripIsDrawnInTheMiddle)
{
    Site->SetSize(100);
    Site->DockOver(Tool);
    Site->DockDrop(Tool);
    TDockSplitter& splitter = Site->GetSplitter();
    TBitmap picture;
    splitter.PaintTo(picture);
    const int start = (splitter.GetHeight() - TDockSplitter::GripLength) / 2;
    EXPECT_EQ(picture.GetPixel(0, start), TDockSplitter::GripColor);
    EXPECT_EQ(picture.GetPixel(0, start - 1), ColorToRGB(clBtnFace));
    // The totals are taken over the grip's full length and all 6 columns, so the pattern is
    // checked by its amount and not by its place.
    int white = 0;
    int grey = 0;
    for (int y = start; y < start + TDockSplitter::GripLength; ++y)
        for (int x = 0; x < 6; ++x) {
            white += picture.GetPixel(x, y) == clWhite;
            grey += picture.GetPixel(x, y) == clGray;
        }
    EXPECT_EQ(white, 7);
    EXPECT_EQ(grey, 21);
}

TEST_F(DockSites, ALayoutDocksTheWindowsItNames)
{
    Tool.SetName("frmInspector");
    Tool2.SetName("frmTree");
    Site->DockOver(Tool);
    Site->DockDrop(Tool);
    Site->DockOver(Tool2);
    Site->DockDrop(Tool2);
    const std::string layout = Site->SaveLayout();
    // One name a line, each ended by a newline, in the order of docking.
    EXPECT_EQ(layout, "frmInspector\nfrmTree\n");
    Site->Undock(Tool);
    Site->Undock(Tool2);

    // The order is reversed, and an unknown name and an empty line stand between; both are passed
    // over, as the layout saved afterwards shows.
    Site->LoadLayout("frmTree\nNoSuchWindow\n\nfrmInspector\n");
    EXPECT_EQ(Tool.GetHostDockSite(), Site);
    EXPECT_EQ(Tool2.GetHostDockSite(), Site);
    EXPECT_EQ(Site->SaveLayout(), "frmTree\nfrmInspector\n");
    Site->Undock(Tool);
    Site->Undock(Tool2);
}
