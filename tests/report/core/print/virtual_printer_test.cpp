/*
 * Checks the virtual printer, which offers a fixed table of standard papers and starts no job.
 * Init comes first, then SetViewParams or SetPrintParams picks the sheet, and the getters tell the
 * result.
 */
#include "report/core/print/printer.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(VirtualPrinter, ViewParamsGiveTheTableSizeTurnedAndFourMillimetreMargins)
{
    TvezVirtualPrinter p("Виртуальный", "");
    p.Init();
    struct Case {
        int Paper;
        double Width, Height;
        TPrinterOrientation Orientation;
        // Differs from Paper in one case: 48 has no size in the table, so it turns into 256.
        int ExpectPaper;
        double W, H;
    } cases[] = {
        { 9, 0, 0, poPortrait, 9, 210, 297 },
        { 9, 0, 0, poLandscape, 9, 297, 210 },
        { 11, 1, 1, poPortrait, 11, 148, 210 },
        { 256, 100, 50, poLandscape, 256, 100, 50 },
        // A number without a size is a custom sheet of the given size.
        { 48, 120, 80, poPortrait, 256, 120, 80 },
    };
    for (const Case& c : cases) {
        // The given 1 by 1 is ignored for paper 11, which has a table size, while the custom 100
        // by 50 stays unturned even in landscape.
        p.SetViewParams(c.Paper, c.Width, c.Height, c.Orientation);
        EXPECT_EQ(p.GetPaper(), c.ExpectPaper) << c.Paper;
        EXPECT_EQ(p.GetPaperWidth(), c.W) << c.Paper;
        EXPECT_EQ(p.GetPaperHeight(), c.H) << c.Paper;
        EXPECT_EQ(p.GetOrientation(), c.Orientation) << c.Paper;
        for (double m : { p.GetLeftMargin(), p.GetTopMargin(), p.GetRightMargin(), p.GetBottomMargin() })
            EXPECT_EQ(m, 4) << c.Paper;
    }
}

TEST(VirtualPrinter, ListsEveryStandardPaperUnderADistinctName)
{
    TvezVirtualPrinter p("Виртуальный", "");
    p.Init();
    // A second Init must not double the lists.
    p.Init();
    ASSERT_EQ(p.GetPapers().size(), 67u);
    EXPECT_EQ(p.GetPapers()[0].Number, 256);
    std::set<std::string> names;
    for (const auto& e : p.GetPapers())
        names.insert(e.Name);
    EXPECT_EQ(names.size(), 67u);
    EXPECT_EQ(p.PaperNameToNumber("A4"), 9);
    EXPECT_EQ(p.PaperNameToNumber("no such paper"), 256);
    EXPECT_EQ(p.BinNameToNumber("no such bin"), 7);
    EXPECT_EQ(p.GetDefPaper(), 9);
    // Stays -1 until SetPrintParams names a bin.
    EXPECT_EQ(p.GetSelectedBin(), -1);
}

TEST(VirtualPrinter, PrintParamsKeepTheBinAndPrintNothing)
{
    TvezVirtualPrinter p("Виртуальный", "");
    p.Init();
    p.SetPrintParams(11, 0, 0, poLandscape, 4, 2, 3);
    EXPECT_EQ(p.GetPaperWidth(), 210);
    EXPECT_EQ(p.GetSelectedBin(), 4);
    p.BeginDoc();
    // BeginDoc is accepted but leaves the printer not printing.
    EXPECT_FALSE(p.GetPrinting());
}

} // namespace
