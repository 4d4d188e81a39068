/*
 * Drives the Excel wrapper through its public calls and reads the results back from the workbook
 * model behind it. Tests that touch a sheet call OpenExcel first, then select a range or pass
 * lists of addresses with an index, and look at the cells, merges and row heights. The column
 * letters, coordinates and display-format decimals are checked as static or free functions,
 * without an open workbook.
 */
#include "report/output/export/vez_excel.h"

#include "platform/core/format_settings.h"
#include "report/output/export/vez_excel_values.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Excel, ColumnLettersRunToTwoLetters)
{
    struct TCase {
        int N;
        std::string Letters;
    };
    for (const TCase& c : std::vector<TCase> { { 1, "A" }, { 26, "Z" }, { 27, "AA" }, { 52, "AZ" }, { 53, "BA" },
             { 78, "BZ" }, { 254, "IT" }, { 255, "IU" } }) {
        SCOPED_TRACE(c.N);
        EXPECT_EQ(TvezExcel::Pos2Str(c.N), c.Letters);
    }
    EXPECT_EQ(TvezExcel::IntToCoord(28, 7), "AB7");
}

TEST(Excel, RangesAreClippedBeforeColumn255AndOneClippedAwaySelectsNothing)
{
    TvezExcel excel;
    excel.OpenExcel();
    ASSERT_TRUE(excel.GetOpened());
    // The arguments are column, row, width and height: column 2 with width 2 ends at 2 + 2 - 1 =
    // 3.
    excel.SetRange(2, 3, 2, 1);
    ASSERT_TRUE(excel.CurrentRange());
    EXPECT_EQ(excel.CurrentRange()->Areas()[0].Col2, 3);
    // Unclipped, this would end at column 259; the start stays and the end is cut to 254.
    excel.SetRange(250, 1, 10, 1);
    ASSERT_TRUE(excel.CurrentRange());
    EXPECT_EQ(excel.CurrentRange()->Areas()[0].Col1, 250);
    EXPECT_EQ(excel.CurrentRange()->Areas()[0].Col2, 254);
    // Beyond the last column nothing is selected, so what follows cannot
    // land on the range selected before.
    excel.SetRange(260, 1, 1, 1);
    EXPECT_FALSE(excel.CurrentRange());
    excel.MergeCells();
    excel.SetCellFrame(ftLeft);
    EXPECT_TRUE(excel.Worksheet()->Merges().empty());
    EXPECT_EQ(excel.Worksheet()->CellCount(), 0u);
}

TEST(Excel, GroupedFormattingJoinsNeighboursOfOneValueWithinTheAddressLimit)
{
    TFormatSettingsGuard guard(TFormatSettings {});
    TvezExcel excel;
    excel.OpenExcel();
    excel.Workbook()->Styles().Add("S0");
    excel.Workbook()->Styles().Add("S1");
    std::vector<TvezExcelEntry> list;
    // Rows 1 to 60 take style 0 and the rest style 1, so rows 60 and 61 show that grouping stops
    // where the value changes.
    for (int r = 1; r <= 100; ++r)
        list.push_back({ "A" + std::to_string(r) + ":C" + std::to_string(r), r <= 60 ? 0 : 1, {} });
    EXPECT_TRUE(excel.ApplyStyles(list, TvezExcelApplyKind::akStyle, nullptr));
    EXPECT_EQ(excel.Worksheet()->FindCell(60, 3)->Style, "S0");
    EXPECT_EQ(excel.Worksheet()->FindCell(61, 1)->Style, "S1");
    EXPECT_EQ(excel.Worksheet()->FindCell(100, 2)->Style, "S1");

    // Both ranges carry the same value, yet they must stay two separate merges.
    EXPECT_TRUE(excel.ApplyStyles({ { "B2:C3", 0, {} }, { "E5:E6", 0, {} } }, TvezExcelApplyKind::akMerge, nullptr));
    EXPECT_EQ(excel.Worksheet()->Merges().size(), 2u);
    // FindCell takes the row first, so D2 is (2, 4). An empty format must not even create the
    // cell.
    EXPECT_TRUE(excel.ApplyFormats({ { "D1", 0, "0.00" }, { "D2", 0, "" } }, nullptr));
    EXPECT_EQ(excel.Worksheet()->FindCell(1, 4)->NumberFormat, "0.00");
    EXPECT_FALSE(excel.Worksheet()->FindCell(2, 4));
}

TEST(Excel, RowsTakeTheDefaultHeightInOneCallAndTheOthersByTheirRuns)
{
    TvezExcel excel;
    excel.OpenExcel();
    const std::vector<double> heights = { 15, 30, 500 };
    // The number in each entry is an index into heights. Row 4 is listed after row 5, so the
    // entries need not be in row order.
    excel.SetRowsSize({ { "A1:A3", 0, {} }, { "A5", 0, {} }, { "A4", 1, {} }, { "A6", 2, {} } }, heights, nullptr, 6,
        0);
    auto& rows = excel.Worksheet()->RowHeights();
    EXPECT_EQ(rows[1], 15);
    EXPECT_EQ(rows[4], 30);
    EXPECT_EQ(rows[5], 15);
    // A height the application refuses leaves the row its default.
    EXPECT_EQ(rows[6], 15);
}

TEST(Excel, DecimalsOfADisplayFormatAreANumberOfAtMostThirty)
{
    struct TCase {
        std::string FormatStr;
        int Decimals;
    };
    // Missing, non-numeric and negative precisions give 0, while larger ones stop at 30. The last
    // case has more digits than a 32-bit int can hold and must still give 30.
    for (const TCase& c : std::vector<TCase> { { "%2.3f", 3 }, { "%2.0n", 0 }, { "%g", 0 }, { "", 0 }, { "%2.f", 0 },
             { "%2.xf", 0 }, { "%2.-1f", 0 }, { "%2.30f", 30 }, { "%2.31f", 30 }, { "%2.999999999999999999f", 30 } }) {
        SCOPED_TRACE(c.FormatStr);
        EXPECT_EQ(vezExcelDecimals(c.FormatStr), c.Decimals);
    }
}
