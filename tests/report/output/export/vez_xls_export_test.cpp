#include "report/output/export/vez_xls_export.h"

#include "platform/automation/excel_application.h"
#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "tests/support/fake_shell.h"
#include "report/core/model/vez_page.h"
#include "tests/support/number_in.h"
#include "tests/support/temp_folder.h"
#include "tests/support/workbook_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

class XLSExport : public testing::Test {
protected:
    XLSExport()
    {
        vezInitialize();
        vezExportInitialize();
    }
    ~XLSExport() override { vezFinalize(); }
};

TEST_F(XLSExport, AWorkbookIsSavedToAFileOnlyAndNamedXlsx)
{
    TvezXLSExport filter;
    EXPECT_EQ(filter.GetDescription(), "Документ Excel (OLE)");
    EXPECT_EQ(filter.GetFilterDesc(), "Файл Excel (*.xlsx)|*.xlsx");
    EXPECT_EQ(filter.GetDefaultExt(), ".xlsx");
    TMemoryStream stream;
    filter.SetStream(&stream);
    EXPECT_FALSE(filter.Start());
    filter.SetFileName("events.xlsx");
    filter.SetDefaultPath("/tmp/reports");
    EXPECT_EQ(filter.OutputFileName(), "/tmp/reports/events.xlsx");
}

TEST_F(XLSExport, TheSavedWorkbookIsOpenedOnRequest)
{
    TTempFolder folder;
    TRecordingShell shell;
    TvezXLSExport filter;
    filter.SetDefaultPath(folder.Path());
    filter.SetFileName("list.xlsx");
    filter.SetOpenExcelAfterExport(true);
    ASSERT_TRUE(filter.Start());
    TvezMemoView view(nullptr);
    view.SetBounds(0, 0, 100, 30);
    view.SetText(u"A");
    filter.ExportObject(&view);
    filter.FinishPage(nullptr, 0);
    filter.Finish();
    EXPECT_FALSE(filter.GetOutputFailed());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("list.xlsx"), bytes));
    EXPECT_EQ(bytes.substr(0, 2), "PK");
    EXPECT_EQ(shell.Opened, std::vector<std::string> { folder.File("list.xlsx") });
}

// The print layout the saved sheet carries. Spreadsheet programs set to fit
// a sheet to pages pay no heed to its manual page breaks, so a workbook that
// has the report's breaks prints at a scale instead: the largest whole
// percentage, at most 100, at which its columns (as the program lays out the
// widths the file holds) fit the landscape A4 paper less the margins, 10 at
// the least. One without breaks is fitted to one page wide as before.
struct TPageSetupCase {
    const char* Name;
    bool PageBreaks;
    int Pages;
    // How far right the widest text of a page reaches, in pixels.
    Extended Reach;
    bool Scaled;
    // The scale the sheet carries, when Scaled; 100 goes unwritten.
    int Scale;
};

[[maybe_unused]] void PrintTo(const TPageSetupCase& c, std::ostream* out) { *out << c.Name; }

class XLSPageSetup : public XLSExport, public testing::WithParamInterface<TPageSetupCase> { };

namespace {

// The attribute's value in the XML element, empty when it has none.
std::string Attribute(const std::string& element, const std::string& name)
{
    std::smatch value;
    return std::regex_search(element, value, std::regex(" " + name + "=\"([^\"]*)\"")) ? value[1].str() : "";
}

std::string Element(const std::string& xml, const std::string& name)
{
    std::smatch element;
    return std::regex_search(xml, element, std::regex("<" + name + "[ >][^>]*>")) ? element.str() : "";
}

}

TEST_P(XLSPageSetup, BreaksPrintAtAScaleOtherwiseTheSheetFitsThePapersWidth)
{
    const TPageSetupCase& c = GetParam();
    TTempFolder folder;
    TvezXLSExport filter;
    filter.SetFileName(folder.File("book.xlsx"));
    filter.SetPageBreaks(c.PageBreaks);
    ASSERT_TRUE(filter.Start());
    for (int p = 0; p < c.Pages; ++p) {
        TvezReportPage page(nullptr);
        page.SetOrientation(poLandscape);
        page.SetLeftMargin(10);
        page.SetRightMargin(10);
        filter.StartPage(&page, p);
        std::vector<std::unique_ptr<TvezMemoView>> views;
        // Columns no wider than the sheet takes.
        std::vector<Extended> widths = { 120, 300 };
        for (Extended reached = 420; reached < c.Reach; reached += widths.back())
            widths.push_back(std::min<Extended>(1500, c.Reach - reached));
        Extended left = 0;
        for (int r = 0; r < 3; ++r) {
            left = 0;
            for (const Extended width : widths) {
                auto view = std::make_unique<TvezMemoView>(nullptr);
                view->SetBounds(left, r * 30.0, width, 30);
                view->SetText(u"Строка " + std::u16string(1, static_cast<char16_t>(u'1' + r)));
                filter.ExportObject(view.get());
                views.push_back(std::move(view));
                left += width;
            }
        }
        filter.FinishPage(&page, p);
    }
    filter.Finish();
    ASSERT_FALSE(filter.GetOutputFailed());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("book.xlsx"), bytes));
    const std::string xml = WorkbookParts(bytes)["xl/worksheets/sheet1.xml"];
    const std::string setup = Element(xml, "pageSetup");
    EXPECT_EQ(Attribute(setup, "paperSize"), "9") << setup;
    EXPECT_EQ(Attribute(setup, "orientation"), "landscape") << setup;
    EXPECT_EQ(xml.find("<rowBreaks") != std::string::npos, c.PageBreaks && c.Pages > 1) << xml;
    const std::string fit = Attribute(Element(xml, "pageSetUpPr"), "fitToPage");
    if (!c.Scaled) {
        EXPECT_EQ(fit, "1") << xml.substr(0, 300);
        EXPECT_EQ(Attribute(setup, "fitToHeight"), "0") << setup;
        EXPECT_EQ(Attribute(setup, "scale"), "") << setup;
        return;
    }
    EXPECT_EQ(fit, "") << "fitting to pages would drop the breaks: " << xml.substr(0, 300);
    EXPECT_EQ(Attribute(setup, "scale"), c.Scale == 100 ? "" : std::to_string(c.Scale)) << setup;

    // The columns as spreadsheet programs print the widths the file holds
    // (in digits, padding included) at that scale fit the paper less the
    // margins: in Excel's 7-pixel digits (96 pixels an inch) and in
    // LibreOffice's wider ones (the 11-point font's unrounded digit, 5.575
    // points); in LibreOffice's they would not at one more.
    double excel = 0;
    double columns = 0;
    const std::string cols = xml.substr(xml.find("<cols>"), xml.find("</cols>") - xml.find("<cols>"));
    const std::regex col("<col [^>]*>");
    for (auto it = std::sregex_iterator(cols.begin(), cols.end(), col); it != std::sregex_iterator(); ++it) {
        excel += std::round(NumberIn(Attribute(it->str(), "width")) * 7) * 0.75;
        columns += NumberIn(Attribute(it->str(), "width")) * 5.575;
    }
    const std::string margins = Element(xml, "pageMargins");
    const double room = 297 / 25.4 * 72 - (NumberIn(Attribute(margins, "left")) + NumberIn(Attribute(margins, "right"))) * 72;
    // Too wide to fit even at the least scale the format holds, it prints
    // at that.
    if (c.Scale == ExcelMinPrintScale)
        EXPECT_GT(columns * c.Scale / 100, room) << cols;
    else {
        EXPECT_LE(columns * c.Scale / 100, room + 0.01) << cols;
        EXPECT_LE(excel * c.Scale / 100, room + 0.01) << cols;
    }
    if (c.Scale > ExcelMinPrintScale && c.Scale < 100) {
        EXPECT_GT(columns * (c.Scale + 1) / 100, room) << cols;
    }
}

INSTANTIATE_TEST_SUITE_P(Workbook, XLSPageSetup,
    testing::Values(TPageSetupCase { "BreaksNarrowColumns", true, 2, 900, true, 100 },
        TPageSetupCase { "BreaksWideColumns", true, 2, 1600, true, 70 },
        TPageSetupCase { "BreaksFarTooWide", true, 2, 20000, true, 10 },
        TPageSetupCase { "BreaksOnOnePage", true, 1, 1600, false, 0 },
        TPageSetupCase { "NoBreaks", false, 2, 1600, false, 0 }),
    [](const testing::TestParamInfo<TPageSetupCase>& info) { return std::string(info.param.Name); });
