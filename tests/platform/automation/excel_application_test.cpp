/*
 * Drives an in-memory workbook through application, worksheet and range objects and checks how
 * values are typed, addresses parsed, borders and merges placed, and files saved. Values go in as
 * a TExcelArray assigned to a range; they come out through FindCell or, for the print setup, as
 * XML from the saved file. Array indexes start at 0; sheets, rows and columns start at 1.
 */
#include "platform/automation/excel_application.h"

#include "platform/core/exception.h"
#include "platform/core/file_io.h"
#include "tests/support/temp_folder.h"
#include "tests/support/workbook_parts.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

TEST(ExcelApplication, ValuesKeepWhatWasPassed)
{
    // Each case sets one of Text and Number; the unset one is compared too, so a value stored both
    // ways fails.
    struct TCase {
        std::string Value;
        std::optional<std::string> Text;
        std::optional<double> Number;
    };
    // One leading apostrophe forces text and is dropped, so ''quoted keeps its second. Digits with
    // a minus or a point become a number, 0042 giving 42; a comma, an exponent or a second point
    // leaves text.
    const std::vector<TCase> cases = {
        { "'0042", "0042", std::nullopt },
        { "''quoted", "'quoted", std::nullopt },
        { "0042", std::nullopt, 42 },
        { "-12.5", std::nullopt, -12.5 },
        { ".5", std::nullopt, 0.5 },
        { "1,5", "1,5", std::nullopt },
        { "1 234", "1 234", std::nullopt },
        { "1e5", "1e5", std::nullopt },
        { "-", "-", std::nullopt },
        { "1.2.3", "1.2.3", std::nullopt },
        { "01.02.2026", "01.02.2026", std::nullopt },
        { "=A1+1", "=A1+1", std::nullopt },
    };
    TExcelApplication app;
    TExcelWorksheet& sheet = app.Workbooks().Add().Worksheets(1);
    TExcelArray values(static_cast<int>(cases.size()), 1);
    for (size_t i = 0; i < cases.size(); ++i)
        values.At(static_cast<int>(i), 0) = cases[i].Value;
    // The range is longer than the array, which fills it from the top: case i lands in row i + 2,
    // column 2.
    sheet.Range("B2:B100").SetValue(values);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Value);
        const std::optional<TExcelCell> cell = sheet.FindCell(static_cast<int>(i) + 2, 2);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->Text, cases[i].Text);
        EXPECT_EQ(cell->Number, cases[i].Number);
    }
}

TEST(ExcelApplication, AnArrayLargerThanItsRangeIsClippedAndEmptyValuesSetNothing)
{
    TExcelApplication app;
    TExcelWorksheet& sheet = app.Workbooks().Add().Worksheets(1);
    TExcelArray values(3, 3);
    values.At(0, 0) = "a";
    values.At(0, 2) = "c";
    values.At(2, 0) = "g";
    // Only a falls inside A1:B2: c would go to C1 and g to A3. The array's empty elements at B1,
    // A2 and B2 create no cells, so the count is 1.
    sheet.Range("A1", "B2").SetValue(values);
    EXPECT_EQ(sheet.CellCount(), 1u);
    EXPECT_EQ(sheet.FindCell(1, 1)->Text, "a");
}

TEST(ExcelApplication, AddressesNameCellsAndListsOfRanges)
{
    struct TCase {
        std::string Name;
        int Row, Col;
    };
    // Letters count in base 26 from A = 1: AA is 26 + 1 = 27, IU is 9 * 26 + 21 = 255 and XFD is
    // 24 * 676 + 6 * 26 + 4 = 16384, the last column.
    for (const TCase& c : std::vector<TCase> { { "A1", 1, 1 }, { "Z9", 9, 26 }, { "AA10", 10, 27 },
             { "IU65536", 65536, 255 }, { "XFD1048576", 1048576, 16384 } }) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ExcelCellName(c.Row, c.Col), c.Name);
        int row = 0, col = 0;
        ASSERT_TRUE(ParseExcelCell(c.Name, row, col));
        EXPECT_EQ(row, c.Row);
        EXPECT_EQ(col, c.Col);
    }
    int row = 0, col = 0;
    // XFE1 and A1048577 are one column and one row past the last cell.
    for (const std::string bad : { "", "A", "1", "a1", "A0", "XFE1", "A1048577", "A1 ", "A-1" })
        EXPECT_FALSE(ParseExcelCell(bad, row, col)) << bad;

    TExcelApplication app;
    TExcelWorksheet& sheet = app.Workbooks().Add().Worksheets(1);
    // Semicolons and commas both separate areas, which keep the order written; E5 alone is an area
    // of one cell.
    const TExcelRange range = sheet.Range("B2:C3;E5,A1:A2");
    ASSERT_EQ(range.Areas().size(), 3u);
    EXPECT_EQ(range.Areas()[0].Col2, 3);
    EXPECT_EQ(range.Areas()[1].Row1, 5);
    EXPECT_EQ(range.Areas()[2].Row2, 2);
    EXPECT_THROW(sheet.Range("B2:"), Exception);
    EXPECT_THROW(sheet.Range("A1;;B2"), Exception);
}

TEST(ExcelApplication, BordersLieOnTheRangesEdgesAndMergesReplaceThoseTheyOverlap)
{
    TExcelApplication app;
    TExcelWorksheet& sheet = app.Workbooks().Add().Worksheets(1);
    sheet.Range("B2:C3").Cells().Borders().Item(xl::EdgeRight).SetLineStyle(xl::Continuous);
    // A border's bit number is its constant less xl::EdgeLeft. The right edge is that of the whole
    // range, so C2 and C3 get it and B2 is not created.
    EXPECT_EQ(sheet.FindCell(2, 3)->Borders, 1u << (xl::EdgeRight - xl::EdgeLeft));
    EXPECT_EQ(sheet.FindCell(3, 3)->Borders, 1u << (xl::EdgeRight - xl::EdgeLeft));
    EXPECT_FALSE(sheet.FindCell(2, 2));

    sheet.Range("A1:B2").SetMergeCells(true);
    sheet.Range("D1:D3").SetMergeCells(true);
    // This shares B2 with the first merge, which is dropped whole. D1:D3 overlaps neither, so the
    // list holds it first, then B2:C2.
    sheet.Range("B2:C2").SetMergeCells(true);
    ASSERT_EQ(sheet.Merges().size(), 2u);
    EXPECT_EQ(sheet.Merges()[0].Col1, 4);
    EXPECT_EQ(sheet.Merges()[1].Col1, 2);
    EXPECT_THROW(sheet.Range("A1").SetStyle("S0"), Exception);
    EXPECT_THROW(sheet.Rows(1).SetRowHeight(410), Exception);
    EXPECT_THROW(sheet.Cells().SetStyle("S0"), Exception);
}

TEST(ExcelApplication, AWorkbookThatCannotBeSavedSaysWhyAndLeavesTheFolderAlone)
{
    TTempFolder folder;
    // A name under a regular file fails with ENOTDIR, even for root.
    WriteFileAtomic(folder.File("blocker"), "not a folder");
    TExcelApplication app;
    TExcelWorkbook& book = app.Workbooks().Add();
    TExcelArray values(1, 1);
    values.At(0, 0) = "x";
    book.Worksheets(1).Range("A1").SetValue(values);
    try {
        book.SaveAs(folder.File("blocker") + "/out.xlsx");
        FAIL() << "saved";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("blocker/out.xlsx"), std::string::npos) << e.Message();
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("blocker"), bytes));
    EXPECT_EQ(bytes, "not a folder");

    // The same workbook still saves after the failure. PK opens a zip archive, which an xlsx file
    // is.
    book.SaveAs(folder.File("book.xlsx"));
    ASSERT_TRUE(ReadWholeFile(folder.File("book.xlsx"), bytes));
    EXPECT_EQ(bytes.substr(0, 2), "PK");
}

// The print scale and fitting to pages as the saved sheet holds them: a
// scale in the format's range takes the place of fitting (programs set to
// fit pay no heed to manual page breaks); one outside it is left out.
struct TScaleCase {
    int Scale;
    int FitWide;
    // Stays true for 100, whose attribute is omitted; the test allows for that.
    bool ScaleWritten;
    bool FitWritten;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the failing case.
[[maybe_unused]] void PrintTo(const TScaleCase& c, std::ostream* out)
{
    *out << "scale " << c.Scale << ", fit " << c.FitWide << " wide";
}

class ExcelPrintScale : public testing::TestWithParam<TScaleCase> { };

TEST_P(ExcelPrintScale, TheSheetHoldsOneOfScaleAndFit)
{
    const TScaleCase& c = GetParam();
    TTempFolder folder;
    TExcelApplication app;
    TExcelWorkbook& book = app.Workbooks().Add();
    TExcelWorksheet& sheet = book.Worksheets(1);
    TExcelArray values(1, 1);
    values.At(0, 0) = "x";
    sheet.Range("A1").SetValue(values);
    sheet.Rows(3).SetPageBreak(xl::PageBreakManual);
    sheet.PageSetup().Scale = c.Scale;
    sheet.PageSetup().FitToPagesWide = c.FitWide;
    // Zero leaves the number of pages down free; it is the fitToHeight value looked for below.
    sheet.PageSetup().FitToPagesTall = 0;
    book.SaveAs(folder.File("book.xlsx"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("book.xlsx"), bytes));
    const std::string xml = WorkbookParts(bytes)["xl/worksheets/sheet1.xml"];
    std::smatch setup;
    const bool hasSetup = std::regex_search(xml, setup, std::regex("<pageSetup [^>]*>"));
    const std::string attributes = hasSetup ? setup.str() : "";
    // 100 is the format's default and goes unwritten.
    const std::string scale = " scale=\"" + std::to_string(c.Scale) + "\"";
    EXPECT_EQ(attributes.find(scale) != std::string::npos, c.ScaleWritten && c.Scale != 100) << attributes;
    // The check above looks for the exact value, this one for any scale at all, so 401 written as
    // 400 would fail here.
    EXPECT_EQ(attributes.find(" scale=") != std::string::npos, c.ScaleWritten && c.Scale != 100) << attributes;
    EXPECT_EQ(xml.find("fitToPage=\"1\"") != std::string::npos, c.FitWritten) << xml.substr(0, 400);
    EXPECT_EQ(attributes.find("fitToHeight=\"0\"") != std::string::npos, c.FitWritten) << attributes;
    EXPECT_NE(xml.find("<rowBreaks count=\"1\""), std::string::npos) << "the break is kept either way";
}

INSTANTIATE_TEST_SUITE_P(ScaleOrFit, ExcelPrintScale,
    testing::Values(TScaleCase { 75, 1, true, false }, TScaleCase { 10, 1, true, false },
        TScaleCase { 400, 0, true, false }, TScaleCase { 100, 1, true, false }, TScaleCase { 0, 1, false, true },
        TScaleCase { 9, 1, false, true }, TScaleCase { 401, 1, false, true }, TScaleCase { 0, 0, false, false }));
