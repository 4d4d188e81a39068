/*
 * Checks how bands, subreports and pages behave as objects: their numbers and names, the links
 * between them, their columns, and how they are drawn and written. Most tests build their objects
 * by hand with Make() on the page of the Bands fixture; others load a small template text and look
 * the objects up by name, with Errors() giving the messages the report collected. The link tests
 * share one rule: a link that is refused, or whose target is freed, must leave no stale pointer
 * behind. The last test does without the fixture, because the fixture registers classes itself and
 * would hide what the engine's start-up registers.
 */
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_startup.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_subreport.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An engine that records the bands it is asked to show.
class TShowingEngine final : public TvezCustomEngine {
public:
    using TvezCustomEngine::TvezCustomEngine;
    // Only notes the pointer and prints nothing, so a test can compare the calls and their order.
    void ShowBand(TvezBand* band) override { Shown.push_back(band); }
    std::vector<TvezBand*> Shown;
};

class Bands : public testing::Test {
protected:
    Bands()
    {
        RegisterTestReportClasses();
        vezRegisterPageClasses();
        Page = new TvezReportPage(&Report);
        Page->SetName("Page1");
    }

    // Without a parent the object goes on Page. The caller gets a plain pointer and need not
    // delete it unless the test is about freeing.
    template<typename T>
    T* Make(const std::string& name, TvezComponent* parent = nullptr)
    {
        auto* band = new T(parent ? parent : Page);
        band->SetName(name);
        return band;
    }

    // Copies the messages into a vector, so a test can compare the whole list at once and also
    // notice messages it did not expect.
    std::vector<std::string> Errors()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < Report.GetErrors().Count(); ++i)
            lines.push_back(Report.GetErrors().Get(i));
        return lines;
    }

    TTestReport Report;
    TvezReportPage* Page { nullptr };
};

}

// The number is not unique: the general data band and the null band answer 0, just like the report
// title. For the numbered classes it is also the index in vezBands(), checked at the end with
// master data at 6.
TEST_F(Bands, NumberAndNameOfEachBandClass)
{
    const struct {
        TClassRef Class;
        int Number;
        const char* Name;
    } rows[] = {
        { TClassRef::Of<TvezReportTitle>(), 0, "ReportTitle" },
        { TClassRef::Of<TvezPageFooter>(), 3, "PageFooter" },
        { TClassRef::Of<TvezMasterData>(), 6, "MasterData" },
        { TClassRef::Of<TvezDataBand4>(), 9, "Data4" },
        { TClassRef::Of<TvezDataBand6>(), 11, "Data6" },
        { TClassRef::Of<TvezGroupHeader>(), 12, "GroupHeader" },
        { TClassRef::Of<TvezChild>(), 14, "Child" },
        { TClassRef::Of<TvezColumnFooter>(), 16, "ColumnFooter" },
        { TClassRef::Of<TvezOverlay>(), 17, "Overlay" },
        { TClassRef::Of<TvezDataBand>(), 0, "Data" },
        { TClassRef::Of<TvezNullBand>(), 0, "Null" },
    };
    for (const auto& row : rows) {
        // Made without a parent, so the unique_ptr is its only owner.
        std::unique_ptr<TComponent> made(row.Class.Create(nullptr));
        auto* band = dynamic_cast<TvezBand*>(made.get());
        // Stops the test here, as the next lines use the pointer.
        ASSERT_NE(band, nullptr) << row.Name;
        EXPECT_EQ(band->BandNumber(), row.Number) << row.Name;
        EXPECT_EQ(band->GetBandName(), row.Name);
    }
    EXPECT_EQ(vezBands()[6], TClassRef::Of<TvezMasterData>());
}

TEST_F(Bands, ChildChainsNeverLoop)
{
    auto* a = Make<TvezChild>("A");
    auto* b = Make<TvezChild>("B");
    auto* c = Make<TvezChild>("C");
    auto* master = Make<TvezMasterData>("MasterData1");
    // Caught by hand rather than with EXPECT_THROW, because the message is checked too.
    try {
        a->SetChild(a);
        ADD_FAILURE() << "a band made its own child";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Circular child reference is not allowed");
    }
    // The refused call must leave the link as it was, here empty.
    EXPECT_EQ(a->GetChild(), nullptr);
    a->SetChild(b);
    EXPECT_THROW(b->SetChild(a), Exception);
    EXPECT_EQ(b->GetChild(), nullptr);
    b->SetChild(c);
    master->SetChild(a);
    // The loop is found along the whole chain, not just between neighbours: C is two links away
    // from A. The master that leads into the chain is no part of the loop, and its link stays.
    EXPECT_THROW(c->SetChild(a), Exception) << "A -> B -> C -> A";
    EXPECT_EQ(c->GetChild(), nullptr);
    EXPECT_EQ(master->GetChild(), a);
    EXPECT_EQ(a->GetChild(), b);
    EXPECT_EQ(b->GetChild(), c);

    // B is in the middle of the chain, so its parent in the chain must drop the link to it.
    delete b;
    EXPECT_EQ(a->GetChild(), nullptr) << "a freed child leaves no link";
    // Clearing a link that is already empty is allowed and does not touch the link from the master
    // to A.
    a->SetChild(nullptr);
    EXPECT_EQ(master->GetChild(), a);
}

TEST_F(Bands, ChildChainsFromATemplate)
{
    // The Child attributes name bands that come later in the text, so the links can only be set
    // once those bands exist. A loop does not make loading throw; the link is dropped and the
    // message goes to the report's errors.
    LoadTemplateText(Report, "<TTestReport><TvezReportPage Name=\"Page1\">"
                 "<TvezMasterData Name=\"M\" Child=\"A\" Height=\"20\"/>"
                 "<TvezChild Name=\"A\" Child=\"B\"/><TvezChild Name=\"B\" Child=\"C\"/><TvezChild Name=\"C\"/>"
                 "<TvezChild Name=\"X\" Child=\"Y\"/><TvezChild Name=\"Y\" Child=\"X\"/>"
                 "<TvezChild Name=\"S\" Child=\"S\"/>"
                 "</TvezReportPage></TTestReport>");
    // Gives null both for a missing name and for an object that is not a band.
    auto band = [&](const char* name) { return dynamic_cast<TvezBand*>(Report.FindObject(name)); };
    ASSERT_TRUE(band("M") && band("C") && band("X") && band("S"));
    EXPECT_EQ(band("M")->GetChild(), band("A"));
    EXPECT_EQ(band("A")->GetChild(), band("B"));
    EXPECT_EQ(band("B")->GetChild(), band("C"));
    EXPECT_EQ(band("M")->GetHeight(), 20);
    // One of the pair takes the other; the one that would close the loop
    // is refused, as is the band that names itself.
    EXPECT_NE(band("X")->GetChild() == nullptr, band("Y")->GetChild() == nullptr);
    EXPECT_EQ(band("S")->GetChild(), nullptr);
    // Two links are refused, one between X and Y and one from S to itself, yet the list holds the
    // message once.
    EXPECT_EQ(Errors(), std::vector<std::string> { "Circular child reference is not allowed" });
}

// The rows run in order on the same band, and each depends on the one before. With a width of 100
// and a gap of 10, column n starts at (n - 1) * 110, so column 3 is at 220. Column 4 is past the
// last and wraps to 1, which also resets ColumnMaxY; the second visit to column 2 therefore finds
// 0 instead of 250.
TEST_F(Bands, ColumnsOfADataBand)
{
    auto* data = Make<TvezMasterData>("MasterData1");
    data->SetColumns(3);
    data->SetColumnWidth(100);
    data->SetColumnGap(10);
    data->SetColumnMaxY(250);
    const struct {
        int Column;
        int Expected;
        Extended Left;
        Extended MaxY;
    } rows[] = {
        { 2, 2, 110, 250 },
        { 3, 3, 220, 250 },
        { 4, 1, 0, 0 },
        { 2, 2, 110, 0 },
        { 1, 1, 0, 0 },
    };
    for (const auto& row : rows) {
        data->SetCurColumn(row.Column);
        EXPECT_EQ(data->GetCurColumn(), row.Expected) << row.Column;
        EXPECT_EQ(data->GetLeft(), row.Left) << row.Column;
        EXPECT_EQ(data->GetColumnMaxY(), row.MaxY) << row.Column;
    }
    // The row count reaches the virtual data set as its range end: it stops by count, after 12
    // rows.
    data->SetRowCount(12);
    EXPECT_EQ(data->GetVirtualDataSet().GetRangeEnd(), reCount);
    EXPECT_EQ(data->GetVirtualDataSet().GetRangeEndCount(), 12);
}

TEST_F(Bands, SubreportBoxIsNeverPrinted)
{
    auto* band = Make<TvezMasterData>("MasterData1");
    auto* subreport = Make<TvezSubreport>("Subreport1", band);
    EXPECT_EQ(subreport->GetObjectStyle() & csPreviewVisible, 0u);
    EXPECT_EQ(subreport->GetFrame().GetTyp(), ftLeft | ftRight | ftTop | ftBottom);
    EXPECT_EQ(subreport->GetColor(), 0xC0C0C0);
    EXPECT_EQ(subreport->GetFont().GetName(), "Tahoma");
    EXPECT_EQ(subreport->GetFont().GetSize(), 8);
    // A plain view on the same band serves as the contrast: the flag is missing from the
    // subreport, not from report objects in general.
    auto* view = new TTestView(band);
    EXPECT_NE(view->GetObjectStyle() & csPreviewVisible, 0u) << "the objects of its page are";
}

// The box stands for the page it shows on the designer's page: its fill,
// its frame and its name in the corner.
TEST_F(Bands, SubreportBoxShowsItsName)
{
    auto* band = Make<TvezMasterData>("MasterData1");
    auto* subreport = Make<TvezSubreport>("Subreport1", band);
    subreport->SetBounds(10, 10, 200, 40);
    TBitmap picture(260, 80);
    // White first, so that both the silver fill and the untouched area around the box can be told
    // apart.
    picture.GetCanvas().GetBrush().SetColor(clWhite);
    picture.GetCanvas().FillRect(Rect(0, 0, 260, 80));
    subreport->Draw(picture.GetCanvas(), 1, 1, 0, 0);
    // A point right of the name and below it, where only the fill shows.
    EXPECT_EQ(picture.GetPixel(150, 40), TColor { 0xC0C0C0 }) << "filled silver";
    EXPECT_EQ(picture.GetPixel(5, 5), clWhite) << "nothing outside the box";
    EXPECT_EQ(picture.GetPixel(10, 45), clBlack) << "framed on the left";
    // Counts pixels that are not silver, starting 2 inside the box so that the frame on the left
    // and top is not counted. The limit of 20 asks only for some ink, so the exact shape of the
    // letters does not matter.
    int inked = 0;
    for (int y = 12; y < 28; ++y)
        for (int x = 12; x < 90; ++x)
            inked += picture.GetPixel(x, y) != TColor { 0xC0C0C0 };
    EXPECT_GT(inked, 20) << "the name is written from the corner";
    // The strip below the first line and above the bottom frame at 50; a name broken into two
    // lines would leave ink here.
    int beyond = 0;
    for (int y = 30; y < 48; ++y)
        for (int x = 12; x < 90; ++x)
            beyond += picture.GetPixel(x, y) != TColor { 0xC0C0C0 };
    EXPECT_EQ(beyond, 0) << "in one line";
}

// Whichever of a page and the subreports showing it goes first, nothing is
// left pointing at it (the address sanitizer watches the freed ones).
TEST_F(Bands, PageAndSubreportFreedInAnyOrder)
{
    // The page answers with the subreport that took it last and falls back to an earlier one when
    // that one lets go, whether by SetPage(nullptr) or by being freed.
    auto* band = Make<TvezMasterData>("MasterData1");
    auto* inner = new TvezReportPage(&Report);
    auto* one = Make<TvezSubreport>("Subreport1", band);
    auto* two = Make<TvezSubreport>("Subreport2", band);
    one->SetPage(inner);
    EXPECT_EQ(inner->GetSubReport(), one);
    two->SetPage(inner);
    EXPECT_EQ(inner->GetSubReport(), two);
    two->SetPage(nullptr);
    EXPECT_EQ(inner->GetSubReport(), one) << "the page still shows in the first";
    two->SetPage(inner);
    delete two;
    EXPECT_EQ(inner->GetSubReport(), one);
    delete inner;
    EXPECT_EQ(one->GetPage(), nullptr) << "a page freed first clears its subreport";
    // Its page is already gone, so this must not reach back to it.
    delete one;

    // A page freed with its own subreport showing it.
    auto* self = new TvezReportPage(&Report);
    auto* selfBand = Make<TvezMasterData>("MasterData2", self);
    // The subreport sits on the page it shows, so it is destroyed while that page is itself being
    // destroyed.
    Make<TvezSubreport>("Subreport3", selfBand)->SetPage(self);
    delete self;

    // A report cleared page by page, the shown page first.
    auto* shown = new TvezReportPage(&Report);
    auto* last = Make<TvezSubreport>("Subreport4", band);
    last->SetPage(shown);
    delete shown;
    // Clears the rest, including Subreport4, whose page was freed just before.
    Report.Clear();
    EXPECT_TRUE(Report.GetObjects().empty());
}

TEST_F(Bands, SubreportPageFromATemplate)
{
    // Page2 comes after the subreport that names it, so the reference must be resolved once both
    // pages are read.
    LoadTemplateText(Report, "<TTestReport><TvezReportPage Name=\"Page1\"><TvezMasterData Name=\"M\">"
                 "<TvezSubreport Name=\"Subreport1\" Page=\"Page2\" PrintOnParent=\"True\"/></TvezMasterData>"
                 "</TvezReportPage><TvezReportPage Name=\"Page2\"/></TTestReport>");
    auto* subreport = dynamic_cast<TvezSubreport*>(Report.FindObject("Subreport1"));
    auto* page = dynamic_cast<TvezReportPage*>(Report.FindObject("Page2"));
    ASSERT_TRUE(subreport && page);
    EXPECT_EQ(subreport->GetPage(), page);
    EXPECT_TRUE(subreport->GetPrintOnParent());
    EXPECT_TRUE(page->IsSubReport());
    EXPECT_EQ(page->GetSubReport(), subreport);
    EXPECT_TRUE(Errors().empty());
}

// The top is written even though the twin has the same one, while the equal width and height are
// left out. GroupCounter is added as Tag only when DrillDown is on.
TEST_F(Bands, GroupThatDrillsDownCarriesItsCounter)
{
    auto* group = Make<TvezGroupHeader>("GroupHeader1");
    group->SetBounds(0, 40, 700, 20);
    TvezGroupHeader twin(nullptr);
    twin.SetBounds(0, 40, 700, 20);
    group->GroupCounter = 7;
    EXPECT_EQ(group->Diff(&twin), " t=\"40\"");
    group->SetDrillDown(true);
    EXPECT_EQ(group->Diff(&twin), " t=\"40\" Tag=\"7\"");
}

TEST_F(Bands, ShowBandByNameShowsOnlyBands)
{
    auto* master = Make<TvezMasterData>("MasterData1");
    auto* shape = new TvezShapeView(master);
    shape->SetName("Shape1");
    TShowingEngine engine(&Report);
    // A shape and a page are found by name but are not bands, and "Nobody" is not found; none of
    // them may reach ShowBand().
    for (const char* name : { "Shape1", "Page1", "Nobody", "", "masterdata1" })
        engine.ShowBandByName(name);
    EXPECT_EQ(engine.Shown, std::vector<TvezBand*> { master }) << "names compare without regard to case";
    // An engine without a report has nowhere to look, so even a valid name shows nothing.
    TShowingEngine detached(nullptr);
    detached.ShowBandByName("MasterData1");
    EXPECT_TRUE(detached.Shown.empty());
}

// A process of its own (each test runs alone): nothing made a band or page
// before the engine started.
TEST(EngineStartUp, RegistersBandsPagesAndCharacterPrinterClasses)
{
    InitApplication();
    vezInitialize();
    // The classes are looked up by name as text, so the test does not make or register them
    // itself.
    for (const char* name : { "TvezReportTitle", "TvezMasterData", "TvezDataBand6", "TvezChild", "TvezOverlay",
                              "TvezNullBand", "TvezSubreport", "TvezReportPage", "TvezDialogPage", "TvezDataPage",
                              "TvezDMPPage", "TvezDMPMemoView", "TvezDMPLineView", "TvezDMPCommand" })
        EXPECT_FALSE(FindElementClass(name).IsNull()) << name;
    vezFinalize();
}
