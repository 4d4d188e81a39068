/*
 * Checks the report page: its paper size and margins in millimetres, the pixel size derived from
 * them, its columns, band lookup, drawing, alignment and template form. The fixture gives every
 * test a report with one A4 page named Page1. Setters are called on that page and the derived
 * values are read back, and the template tests pass a whole report through text or a stream.
 * Refused values have to leave the page as it was, so several tests check the old state after a
 * failure.
 */
#include "platform/core/format_settings.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_subreport.h"
#include "report/core/print/printers.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace {

class ReportPages : public testing::Test {
protected:
    ReportPages()
    {
        // Templates name their objects by class, so the classes are registered before any test
        // loads one.
        RegisterTestReportClasses();
        vezRegisterPageClasses();
        Page = new TvezReportPage(&Report);
        Page->SetName("Page1");
    }


    // Returns the raw bytes of the saved form, so two reports can be compared as strings.
    static std::string Save(TvezComponent& component)
    {
        TMemoryStream stream;
        component.SaveToStream(stream);
        return stream.Bytes();
    }

    void SetMargins(Extended left, Extended right, Extended top, Extended bottom)
    {
        Page->SetLeftMargin(left);
        Page->SetRightMargin(right);
        Page->SetTopMargin(top);
        Page->SetBottomMargin(bottom);
    }

    // Same order as the parameters of SetMargins, so a test can compare the result with the values
    // it passed in.
    std::vector<Extended> Margins() const
    {
        return { Page->GetLeftMargin(), Page->GetRightMargin(), Page->GetTopMargin(), Page->GetBottomMargin() };
    }

    TTestReport Report;
    TvezReportPage* Page { nullptr };
};

}

TEST_F(ReportPages, NewPageIsA4Portrait)
{
    TvezReportPage page(nullptr);
    EXPECT_EQ(page.GetPaperSize(), 9);
    EXPECT_EQ(page.GetPaperWidth(), 210);
    EXPECT_EQ(page.GetPaperHeight(), 297);
    EXPECT_EQ(page.GetOrientation(), poPortrait);
    // The millimetres times vez01cm, rounded to whole pixels: 210 gives 794 and 297 gives 1123.
    EXPECT_EQ(page.GetWidth(), 794);
    EXPECT_EQ(page.GetHeight(), 1123);
    EXPECT_EQ(page.GetBin(), 7);
    EXPECT_TRUE(page.GetPrintIfEmpty());
    EXPECT_TRUE(page.GetTitleBeforeHeader());
    EXPECT_EQ(page.GetColor(), clTransparent);
    EXPECT_FALSE(page.GetBackgroundView().GetKeepAspectRatio());
    auto* second = new TvezReportPage(&Report);
    second->CreateUniqueName();
    // Page1 is taken by the fixture's page, so the first free number is 2.
    EXPECT_EQ(second->GetName(), "Page2");
}

TEST_F(ReportPages, TurningTheSheetTurnsTheMargins)
{
    SetMargins(10, 20, 30, 40);
    Page->SetOrientation(poLandscape);
    EXPECT_EQ(Page->GetPaperWidth(), 297);
    EXPECT_EQ(Page->GetPaperHeight(), 210);
    EXPECT_EQ(Page->GetWidth(), 1123);
    EXPECT_EQ(Page->GetHeight(), 794);
    // The old top, bottom, right and left become the new left, right, top and bottom: 10, 20, 30,
    // 40 turns into 30, 40, 20, 10.
    EXPECT_EQ(Margins(), (std::vector<Extended> { 30, 40, 20, 10 }));
    Page->SetOrientation(poLandscape);
    EXPECT_EQ(Page->GetPaperWidth(), 297) << "the same orientation again changes nothing";
    Page->SetPaperSize(9);
    EXPECT_EQ(Page->GetPaperWidth(), 297) << "a paper number on a landscape page comes turned";
    Page->SetOrientation(poPortrait);
    EXPECT_EQ(Page->GetPaperWidth(), 210);
    // Turning back needs the inverse mapping. Applying the first one again would give 20, 10, 40,
    // 30.
    EXPECT_EQ(Margins(), (std::vector<Extended> { 10, 20, 30, 40 }));
}

TEST_F(ReportPages, PaperValuesKeepEightDecimals)
{
    Page->SetPaperWidth(100.123456789L);
    EXPECT_EQ(Page->GetPaperWidth(), 100.12345679L);
    // Setting a width by hand makes the paper custom, number 256.
    EXPECT_EQ(Page->GetPaperSize(), 256);
    EXPECT_EQ(Page->GetWidth(), std::nearbyint(100.12345679L * vez01cm));

    // Rounding by way of a multiplication by 10^8 would overflow here, so a value this large has
    // to come back unchanged.
    const Extended huge = std::numeric_limits<Extended>::max() / 2;
    // Rounding goes to the nearest unit of 0.00000001: 0.000000004 is 0.4 of a unit and becomes 0,
    // while 0.000000006 is 0.6 and becomes a whole one. Negative values are rounded in the same
    // way.
    const struct {
        Extended Value;
        Extended Stored;
    } rows[] = {
        { 148.5L, 148.5L },
        { 0.000000004L, 0 },
        { 0.000000006L, 0.00000001L },
        { -12.3456789012L, -12.3456789L },
        { 1e300L, 1e300L },
        { huge, huge },
    };
    for (const auto& row : rows) {
        Page->SetPaperHeight(row.Value);
        EXPECT_EQ(Page->GetPaperHeight(), row.Stored) << static_cast<double>(row.Value);
        // The pixel size has to stay within int for every row, whatever the millimetres are.
        EXPECT_GE(Page->GetHeight(), std::numeric_limits<int>::min());
        EXPECT_LE(Page->GetHeight(), std::numeric_limits<int>::max());
    }
    EXPECT_EQ(Page->GetHeight(), std::numeric_limits<int>::max()) << "a huge sheet is clamped in pixels";

    // Back to a known sheet, so that the checks after the loop can show that no refused call
    // changed anything.
    Page->SetPaperSize(9);
    for (Extended bad : { std::numeric_limits<Extended>::quiet_NaN(), std::numeric_limits<Extended>::infinity(),
                          -std::numeric_limits<Extended>::infinity() }) {
        EXPECT_THROW(Page->SetPaperWidth(bad), EvezPageError);
        // The number and the width are valid and only the height is bad. The page still has 9 and
        // 210 afterwards, so all three are checked before the first is stored.
        EXPECT_THROW(Page->SetSizeAndDimensions(256, 100, bad), EvezPageError);
    }
    EXPECT_EQ(Page->GetPaperWidth(), 210);
    EXPECT_EQ(Page->GetPaperHeight(), 297);
    EXPECT_EQ(Page->GetPaperSize(), 9);
}

TEST_F(ReportPages, PaperNumbers)
{
    const struct {
        int Number;
        Extended Width;
        Extended Height;
    } rows[] = {
        { 11, 148, 210 },
        // Never assigned: the size stays.
        { 48, 148, 210 },
        { 1, 215.9L, 279.4L },
        { 0, 215.9L, 279.4L },
        { -3, 215.9L, 279.4L },
        // A custom number keeps the size too.
        { 300, 215.9L, 279.4L },
    };
    // The rows share one page and depend on their order: a number without a size of its own keeps
    // the sheet of the row before, yet is itself stored. Thus 48 keeps the 148 by 210 that 11 set.
    for (const auto& row : rows) {
        Page->SetPaperSize(row.Number);
        EXPECT_EQ(Page->GetPaperSize(), row.Number);
        EXPECT_NEAR(static_cast<double>(Page->GetPaperWidth()), static_cast<double>(row.Width), 1e-9) << row.Number;
        EXPECT_NEAR(static_cast<double>(Page->GetPaperHeight()), static_cast<double>(row.Height), 1e-9) << row.Number;
    }
}

TEST_F(ReportPages, ColumnsSplitThePrintableWidth)
{
    // The format settings are global. A decimal comma is in force only while the columns are set,
    // to show that the positions are still written with a point, and the old settings return
    // before the first check can end the test.
    TFormatSettings saved = FormatSettings();
    TFormatSettings russian = saved;
    russian.DecimalSeparator = ",";
    SetFormatSettings(russian);
    SetMargins(10, 10, 10, 10);
    Page->SetColumns(3);
    SetFormatSettings(saved);
    // 210 less two margins of 10 leaves 190, split in three.
    EXPECT_EQ(Page->GetColumnWidth(), 190.0L / 3);
    ASSERT_EQ(Page->GetColumnPositions().Count(), 3);
    EXPECT_EQ(Page->GetColumnPositions().Get(0), "0");
    // Positions are texts with 15 significant digits, each a multiple of the column width.
    EXPECT_EQ(Page->GetColumnPositions().Get(1), "63.3333333333333");
    EXPECT_EQ(Page->GetColumnPositions().Get(2), "126.666666666667");

    // A refused count must leave the three columns in place. The limit itself is still accepted,
    // as the call after the loop shows.
    for (int bad : { 2000000000, vezMaxPageColumns + 1, -1 })
        EXPECT_THROW(Page->SetColumns(bad), EvezPageError) << bad;
    EXPECT_EQ(Page->GetColumns(), 3);
    EXPECT_EQ(Page->GetColumnPositions().Count(), 3);
    Page->SetColumns(vezMaxPageColumns);
    EXPECT_EQ(Page->GetColumnPositions().Count(), vezMaxPageColumns);
    Page->SetColumns(0);
    EXPECT_EQ(Page->GetColumnPositions().Count(), 0);
}

TEST_F(ReportPages, AbsurdValuesOfATemplateGiveOneErrorEach)
{
    LoadTemplateText(Report, "<TTestReport><TvezReportPage Name=\"Page1\" PaperWidth=\"150\" PaperHeight=\"1E400\""
                 " PaperSize=\"256\" LeftMargin=\"5\" Columns=\"2000000000\" Bin=\"3\"/></TTestReport>");
    // Looked up by name again, since the fixture's Page pointer dates from before the load.
    auto* page = dynamic_cast<TvezReportPage*>(Report.FindObject("Page1"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPaperWidth(), 150);
    // The height was refused and keeps its A4 default, while the width beside it was taken.
    // PaperSize 256 follows both and, being a custom number, does not alter them.
    EXPECT_EQ(page->GetPaperHeight(), 297);
    EXPECT_EQ(page->GetLeftMargin(), 5);
    EXPECT_EQ(page->GetColumns(), 0);
    EXPECT_EQ(page->GetBin(), 3);
    // One error for PaperHeight and one for Columns. Loading goes on after each, which is why
    // LeftMargin and Bin have their values.
    EXPECT_EQ(Report.GetErrors().Count(), 2) << Report.GetErrors().GetText();
}

TEST_F(ReportPages, FindBandFindsDerivedClasses)
{
    auto* header = new TvezPageHeader(Page);
    auto* master = new TvezMasterData(Page);
    auto* detail = new TvezDetailData(Page);
    new TvezShapeView(master);
    // The first match in the page's order wins, and a derived class counts as a match: master
    // stands before detail, and for TvezBand the header comes before both.
    EXPECT_EQ(Page->FindBand(TClassRef::Of<TvezDataBand>()), master);
    EXPECT_EQ(Page->FindBand(TClassRef::Of<TvezDetailData>()), detail);
    EXPECT_EQ(Page->FindBand(TClassRef::Of<TvezBand>()), header);
    EXPECT_EQ(Page->FindBand(TClassRef::Of<TvezGroupHeader>()), nullptr);
}

// The answers are remembered per pair of classes: asking again, in another
// order, after the bands changed and after more pairs than are kept gives
// what the class chain gives.
TEST_F(ReportPages, FindBandAnswersTheSameWhateverWasAskedBefore)
{
    const TClassRef asked[] = { TClassRef::Of<TvezBand>(), TClassRef::Of<TvezDataBand>(),
        TClassRef::Of<TvezMasterData>(), TClassRef::Of<TvezDetailData>(), TClassRef::Of<TvezPageHeader>(),
        TClassRef::Of<TvezPageFooter>(), TClassRef::Of<TvezColumnFooter>(), TClassRef::Of<TvezGroupHeader>(),
        TClassRef::Of<TvezGroupFooter>(), TClassRef::Of<TvezReportSummary>(), TClassRef::Of<TvezOverlay>() };
    // The reference answer: a plain walk over the page's objects that remembers nothing between
    // calls.
    auto expected = [&](const TClassRef& bandClass) -> TvezBand* {
        for (TvezComponent* child : Page->GetObjects())
            if (bandClass.IsInstance(child))
                return dynamic_cast<TvezBand*>(child);
        return nullptr;
    };
    auto checkAll = [&](bool backwards) {
        for (size_t k = 0; k < std::size(asked); ++k) {
            const TClassRef& bandClass = asked[backwards ? std::size(asked) - 1 - k : k];
            EXPECT_EQ(Page->FindBand(bandClass), expected(bandClass)) << bandClass.GetName();
        }
    };
    // There is no master band or page header yet, so the first rounds also ask for classes that
    // have no band here. Those answers must not hide the bands added later.
    new TvezPageFooter(Page);
    auto* detail = new TvezDetailData(Page);
    new TvezOverlay(Page);
    new TvezGroupFooter(Page);
    checkAll(false);
    checkAll(true);
    // The next rounds must not get this band back, so what is remembered may concern classes but
    // not the objects found.
    delete detail;
    new TvezColumnFooter(Page);
    new TvezMasterData(Page);
    new TvezReportSummary(Page);
    new TvezPageHeader(Page);
    checkAll(true);
    checkAll(false);
    // An empty class reference matches no band.
    EXPECT_EQ(Page->FindBand(TClassRef()), nullptr);
}

// The page's colour covers the sheet less its margins, scaled and offset
// like everything drawn on it.
TEST_F(ReportPages, DrawingPaintsThePrintableArea)
{
    // The printable area runs from 10 to 190 mm across and from 10 to 267 mm down. The points
    // tested below lie 2 mm to either side of its edges, such as 188 and 192.
    SetMargins(10, 20, 10, 30);
    Page->SetColor(clYellow);
    const struct {
        Extended Scale;
        Extended OffsetX;
        Extended OffsetY;
    } cases[] = { { 1, 0, 0 }, { 0.5L, 100, 50 } };
    for (const auto& c : cases) {
        // Larger than the 794 by 1123 sheet, so both cases fit. The white fill makes unpainted
        // pixels recognizable.
        TBitmap picture(900, 1200);
        picture.GetCanvas().GetBrush().SetColor(clWhite);
        picture.GetCanvas().FillRect(Rect(0, 0, 900, 1200));
        Page->Draw(picture.GetCanvas(), c.Scale, c.Scale, c.OffsetX, c.OffsetY);
        // Maps millimetres on the sheet to a pixel with the same scale and offset as Draw: at
        // scale 0.5 and offset 100, 12 mm falls near pixel 122.
        auto at = [&](Extended mmX, Extended mmY) {
            return picture.GetPixel(static_cast<int>(c.OffsetX + c.Scale * mmX * vez01cm),
                                    static_cast<int>(c.OffsetY + c.Scale * mmY * vez01cm));
        };
        EXPECT_EQ(at(12, 12), clYellow) << c.Scale << ": inside the margins";
        EXPECT_EQ(at(188, 265), clYellow) << c.Scale << ": the far corner of the printable area";
        EXPECT_EQ(at(8, 50), clWhite) << c.Scale << ": the left margin";
        EXPECT_EQ(at(50, 8), clWhite) << c.Scale << ": the top margin";
        EXPECT_EQ(at(192, 50), clWhite) << c.Scale << ": the right margin";
        EXPECT_EQ(at(50, 269), clWhite) << c.Scale << ": the bottom margin";
    }
    EXPECT_EQ(Page->GetWidth(), 794) << "the page itself still covers the sheet";
}

TEST_F(ReportPages, AlignChildrenStretchesBands)
{
    SetMargins(10, 10, 20, 20);
    auto* title = new TvezReportTitle(Page);
    // The width of 100 is to be replaced, while the left edge at 5 is kept and shortens the
    // stretched band.
    title->SetBounds(5, 0, 100, 40);
    auto* vertical = new TvezMasterData(Page);
    // A vertical band stretches downwards instead: its height changes and its width of 80 stays.
    vertical->SetVertical(true);
    vertical->SetBounds(0, 30, 80, 100);
    auto* shape = new TvezShapeView(title);
    shape->SetAlign(TvezAlign::baClient);
    Page->AlignChildren();
    const Extended width = 190 * vez01cm;
    // 297 less the two margins of 20.
    const Extended height = 257 * vez01cm;
    EXPECT_NEAR(static_cast<double>(title->GetWidth()), static_cast<double>(width - 5), 1e-9);
    EXPECT_EQ(title->GetHeight(), 40);
    EXPECT_NEAR(static_cast<double>(vertical->GetHeight()), static_cast<double>(height - 30), 1e-9);
    EXPECT_EQ(vertical->GetWidth(), 80);
    // The shape can only match if the title gets its new width before its own objects are aligned.
    EXPECT_EQ(shape->GetWidth(), title->GetWidth()) << "each band aligns its own objects";
    EXPECT_EQ(Page->GetWidth(), 794);
    EXPECT_EQ(Page->GetHeight(), 1123);
}

TEST_F(ReportPages, DefaultsComeFromThePrinter)
{
    // Makes the paper custom, so the check against 256 below shows that the defaults replaced it.
    Page->SetPaperWidth(100);
    Page->SetDefaults();
    EXPECT_EQ(Margins(), (std::vector<Extended> { 10, 10, 10, 10 }));
    // The sheet depends on the machine's printer, so the pixel size is checked against whatever
    // paper the page received.
    EXPECT_EQ(Page->GetWidth(), std::nearbyint(Page->GetPaperWidth() * vez01cm));
    EXPECT_EQ(Page->GetHeight(), std::nearbyint(Page->GetPaperHeight() * vez01cm));
    EXPECT_NE(Page->GetPaperSize(), 256);
    if (!vezPrinters().GetHasPhysicalPrinters()) {
        // The virtual printer's sheet.
        EXPECT_EQ(Page->GetPaperSize(), 9);
        EXPECT_EQ(Page->GetPaperWidth(), 210);
        EXPECT_EQ(Page->GetPaperHeight(), 297);
        EXPECT_EQ(Page->GetOrientation(), poPortrait);
    }
    // The printer list goes with the engine's shut-down, before the
    // program's static objects.
    vezFreePrinters();
}

TEST_F(ReportPages, TemplateKeepsAWholePage)
{
    // Turned before the margins are set, because turning would move them to other sides.
    Page->SetOrientation(poLandscape);
    SetMargins(12.5L, 10, 10, 10);
    Page->SetColumns(2);
    Page->SetDuplex(dmHorizontal);
    Page->SetColor(0x00FF00);
    Page->GetFrame().SetTyp(ftLeft | ftTop);
    Page->GetHGuides().Add("15");
    Page->OnManualBuild = "Page1OnManualBuild";
    Page->SetPrintIfEmpty(false);
    auto* header = new TvezPageHeader(Page);
    header->SetName("PageHeader1");
    header->SetPrintOnFirstPage(false);
    auto* master = new TvezMasterData(Page);
    master->SetName("MasterData1");
    master->SetBounds(0, 60, 700, 20);
    master->SetRowCount(5);
    master->SetColumns(2);
    master->SetColumnWidth(300);
    master->SetStretched(true);
    auto* child = new TvezChild(Page);
    child->SetName("Child1");
    // A link to another object, like the subreport's page below. It is saved as part of the
    // template and has to be resolved to an object of the loaded report.
    master->SetChild(child);
    auto* group = new TvezGroupHeader(Page);
    group->SetName("GroupHeader1");
    group->SetCondition("[Events.\"Device\"]");
    auto* inner = new TvezReportPage(&Report);
    inner->SetName("Page2");
    auto* subreport = new TvezSubreport(master);
    subreport->SetName("Subreport1");
    subreport->SetPage(inner);
    auto* data = new TvezDataPage(&Report);
    data->SetName("Data");

    const std::string saved = Save(Report);
    TTestReport copy;
    TMemoryStream stream;
    stream.WriteBuffer(saved.data(), static_cast<int64_t>(saved.size()));
    // Writing leaves the position at the end, and loading reads from the current one.
    stream.SetPosition(0);
    copy.LoadFromStream(stream);
    EXPECT_EQ(copy.GetErrors().Count(), 0) << copy.GetErrors().GetText();
    // Saving the copy must give the same bytes, so any written value that was lost or altered in
    // loading shows up here.
    EXPECT_EQ(Save(copy), saved);
    auto* page = dynamic_cast<TvezReportPage*>(copy.FindObject("Page1"));
    auto* band = dynamic_cast<TvezMasterData*>(copy.FindObject("MasterData1"));
    ASSERT_TRUE(page && band);
    EXPECT_EQ(page->GetOrientation(), poLandscape);
    EXPECT_EQ(page->GetPaperWidth(), 297);
    EXPECT_EQ(page->GetColumnPositions().Count(), 2);
    // Compared with the copy's own Child1: the link must not lead back to the first report.
    EXPECT_EQ(band->GetChild(), copy.FindObject("Child1"));
    // The row count has to reach the band's virtual data set, not just the property.
    EXPECT_EQ(band->GetVirtualDataSet().GetRangeEndCount(), 5);
    EXPECT_EQ(dynamic_cast<TvezSubreport*>(copy.FindObject("Subreport1"))->GetPage(), copy.FindObject("Page2"));
    EXPECT_NE(saved.find("<TvezPageHeader Name=\"PageHeader1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("PrintOnFirstPage=\"False\""), std::string::npos) << saved;
    // Only PrintOnFirstPage was changed, so its neighbour, still at its default, must not be
    // written.
    EXPECT_EQ(saved.find("PrintOnLastPage"), std::string::npos) << saved;
    // The data page's bounds were never set here, yet they are written, with a default size of
    // 1000 by 1000.
    EXPECT_NE(saved.find("<TvezDataPage Name=\"Data\" Left=\"0\" Top=\"0\" Width=\"1000\" Height=\"1000\""),
              std::string::npos)
        << saved;
}
