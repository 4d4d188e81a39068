// Print runs on the recording printer: what reaches the printer, call by
// call, in every print mode and for every edge of the page selection,
// copies, duplex, stopping and bad sizes.
#include "report/output/print/vez_print_run.h"

#include "report/output/print/vez_print.h"
#include "tests/report/output/print/print_support.h"

#include <functional>
#include <initializer_list>

namespace {

using TLines = std::vector<std::string>;

// Flattens the groups into one list, in order, so an expected log can mix page helpers with single
// records such as BeginDoc. An empty group adds nothing.
TLines Lines(std::initializer_list<TLines> parts)
{
    TLines all;
    for (const TLines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// At 254 dpi a report pixel is 254/96 printer dots, a millimetre 10; the
// recording printer's border is 5 mm.
std::string Draw(int page, int copy = 1, const std::string& at = "-50,-50")
{
    // The scale is 254/96 = 2.6458, shown to three decimals, and -50 is the 5 mm border in dots,
    // taken off so that the page starts at the paper's corner. Later tiles move further: -2020 is
    // 197 mm past the first, -2890 is 284 mm, each 13 mm less than the sheet's side, so
    // neighbouring tiles overlap. Joined cells move by the whole page: 1430 is -50 plus 148 mm.
    return "DrawPage " + std::to_string(page) + " copy " + std::to_string(copy) + " x2.646 y2.646 at " + at;
}
// A page alone on its sheet, at the default origin. Cases with a second tile or cell use Sheet and
// give the origin themselves.
TLines Whole(int page, int copy = 1) { return { "BeginPage", Draw(page, copy), "EndPage" }; }
TLines Sheet(std::initializer_list<std::string> drawn)
{
    TLines lines { "BeginPage" };
    lines.insert(lines.end(), drawn);
    lines.push_back("EndPage");
    return lines;
}
// The blank side put after an odd number of pages in a duplex run, so that the next collated copy
// begins on a front side.
const TLines EmptySheet { "BeginPage", "EndPage" };

// The copies value is what the driver is asked to make. A collated run leaves it at 1 and repeats
// the pages itself, so a case with several copies passes a number here only when collation is off.
std::string Params(const std::string& sheet, int duplex = 1, int copies = 1)
{
    return "SetPrintParams " + sheet + " bin 7 duplex " + std::to_string(duplex) + " copies " + std::to_string(copies);
}
// Paper number, size and orientation have to agree with A4Page, since the log is compared as text.
const std::string A4 = "9 210x297 portrait";
const std::string A4Turned = "9 297x210 landscape";

TPrintPageSpec A4Page(TvezDuplexMode duplex = dmNone) { return { 9, 210, 297, poPortrait, duplex }; }
// Two of these fit side by side on a turned A4 sheet: 2 x 148 = 296 of 297 mm.
TPrintPageSpec A5Page() { return { 11, 148, 210, poPortrait }; }
// Takes zero sizes as well, which the refusal cases rely on.
TPrintPageSpec Custom(double width, double height) { return { vezCustomPaper, width, height, poPortrait }; }
// An odd count, which leaves a back side free in duplex and a cell free on a two-up sheet.
std::vector<TPrintPageSpec> Three(const TPrintPageSpec& page) { return { page, page, page }; }
std::vector<TPrintPageSpec> Four(const TPrintPageSpec& page) { return { page, page, page, page }; }

// Cases fill this by position, so one that sets StopAt or Unbuildable must also write the fields
// before it, with nullptr for no error and -1 for no stop. A new field belongs at the end, with a
// default.
struct TRunCase {
    // Becomes part of the GoogleTest name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* Name;
    std::vector<TPrintPageSpec> Pages;
    // Called without a check, so each case needs one, even an empty lambda: calling an empty
    // std::function throws.
    std::function<void(TvezPrintOptions&)> Options;
    // The whole log, not a part of it; an empty list means the printer must not be touched at all.
    TLines Expected;
    // Part of the error shown; null when the run succeeds.
    const char* Error { nullptr };
    // Stops the run (sets Terminated) at this progress notification: 0 at
    // its start, n at page (or sheet) n; -1 never.
    int StopAt { -1 };
    // The index of a page the page store cannot build; -1 none.
    int Unbuildable { -1 };
};

// GoogleTest finds this by argument-dependent lookup and shows the case by name; otherwise a
// failure would dump the struct's raw bytes.
[[maybe_unused]] void PrintTo(std::ostream& out, const TRunCase& c) { out << c.Name; }

// Gives a setter that can serve as a case's Options directly, or be called at once inside a longer
// lambda that then sets more.
auto Mode(TvezPrintMode mode, int sheet = 9)
{
    // Captures by value because the setter is stored in the case table and runs long after Mode
    // has returned.
    return [mode, sheet](TvezPrintOptions& o) {
        o.SetPrintMode(mode);
        o.SetPrintOnSheet(sheet);
    };
}

// Must stay below A4, A4Turned and EmptySheet: these are filled at start-up in order of
// definition, and the cases copy them. Duplex shows the difference between the modes: with two
// copies of three pages a plain run adds a blank side after each copy, while split and join runs
// add none.
const TRunCase RunCases[] = {
    { "CopiesZeroPrintsOneCopy", Three(A4Page()), [](TvezPrintOptions& o) { o.SetCopies(0); },
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), Whole(2), Whole(3), { "EndDoc" } }) },
    { "UncollatedCopiesGoToTheDriver", Three(A4Page()),
        [](TvezPrintOptions& o) {
            o.SetCopies(3);
            // With collation off the pages go out once and the driver gets copies 3. Left on, the
            // run would send copies 1 and repeat the pages, as the collated cases show.
            o.SetCollate(false);
        },
        Lines({ { Params(A4, 1, 3), "BeginDoc" }, Whole(1), Whole(2), Whole(3), { "EndDoc" } }) },
    { "OddPageWithEvenPagesPrintsNothing", Three(A4Page()),
        [](TvezPrintOptions& o) {
            o.SetPageNumbers("3");
            // The list and the odd/even choice both apply, and page 3 is not even, so nothing is
            // left. That counts as success without a message, unlike a list such as "99" that
            // names no page of the report.
            o.SetPrintPages(TvezPrintPages::ppEven);
        },
        {} },
    { "OddPagesOnly", Three(A4Page()), [](TvezPrintOptions& o) { o.SetPrintPages(TvezPrintPages::ppOdd); },
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), Whole(3), { "EndDoc" } }) },
    { "ReverseOrder", Three(A4Page()), [](TvezPrintOptions& o) { o.SetReverse(true); },
        Lines({ { Params(A4), "BeginDoc" }, Whole(3), Whole(2), Whole(1), { "EndDoc" } }) },
    { "CollatedDuplexRunStartsEachCopyOnANewSheet", Three(A4Page(dmVertical)),
        [](TvezPrintOptions& o) { o.SetCopies(2); },
        Lines({ { Params(A4, 2), "BeginDoc" }, Whole(1), Whole(2), Whole(3), EmptySheet, Whole(1, 2), Whole(2, 2),
            Whole(3, 2), EmptySheet, { "EndDoc" } }) },
    { "CollatedDuplexSplitHasNoEmptySheets", Three(A4Page(dmVertical)),
        [](TvezPrintOptions& o) {
            Mode(TvezPrintMode::pmSplit)(o);
            o.SetCopies(2);
        },
        Lines({ { Params(A4, 2), "BeginDoc" }, Whole(1), Whole(2), Whole(3), Whole(1, 2), Whole(2, 2), Whole(3, 2),
            { "EndDoc" } }) },
    { "CollatedDuplexJoinHasNoEmptySheets", Three(A4Page(dmVertical)),
        [](TvezPrintOptions& o) {
            // An A4 page fills an A4 sheet, so each cell is a sheet of its own. Copies follow page
            // by page, 1 1 2 2 3 3, not set by set.
            Mode(TvezPrintMode::pmJoin)(o);
            o.SetCopies(2);
        },
        Lines({ { Params(A4, 2), "BeginDoc" }, Whole(1), Whole(1, 2), Whole(2), Whole(2, 2), Whole(3), Whole(3, 2),
            { "EndDoc" } }) },
    // 420 x 297 needs two A4 sheets upright and four turned.
    { "SplitA3LandscapeOnTwoTiles", { { 8, 420, 297, poLandscape } }, Mode(TvezPrintMode::pmSplit),
        Lines({ { Params(A4), "BeginDoc" }, Sheet({ Draw(1) }), Sheet({ Draw(1, 1, "-2020,-50") }), { "EndDoc" } }) },
    // 10 mm over the sheet is left to the margins: one column.
    { "Split220x297OnOneColumn", { Custom(220, 297) }, Mode(TvezPrintMode::pmSplit),
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), { "EndDoc" } }) },
    { "SplitTallPageTilesDownTheSheet", { Custom(210, 594) }, Mode(TvezPrintMode::pmSplit),
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), Sheet({ Draw(1, 1, "-50,-2890") }), { "EndDoc" } }) },
    { "JoinA5TwoSideBySideOnATurnedSheet", Three(A5Page()), Mode(TvezPrintMode::pmJoin),
        Lines({ { Params(A4Turned), "BeginDoc" }, Sheet({ Draw(1), Draw(2, 1, "1430,-50") }), Whole(3),
            { "EndDoc" } }) },
    // Rounding up put this page 2 x 2 on A4, 90 mm off the sheet.
    { "JoinCountsOnlyCellsThatFit", Three(Custom(150, 150)), Mode(TvezPrintMode::pmJoin),
        Lines({ { Params(A4), "BeginDoc" }, Sheet({ Draw(1), Draw(2, 1, "-50,1450") }), Whole(3), { "EndDoc" } }) },
    // Collate laid the copies out again: Copies² cells and a second BeginDoc.
    { "JoinWithCollatePrintsEachCopyOnce", Three(A5Page()),
        [](TvezPrintOptions& o) {
            Mode(TvezPrintMode::pmJoin)(o);
            o.SetCopies(2);
            // Collation makes no difference to a joined run: two copies of a page fill the two
            // cells of one sheet.
            o.SetCollate(true);
        },
        Lines({ { Params(A4Turned), "BeginDoc" }, Sheet({ Draw(1), Draw(1, 2, "1430,-50") }),
            Sheet({ Draw(2), Draw(2, 2, "1430,-50") }), Sheet({ Draw(3), Draw(3, 2, "1430,-50") }), { "EndDoc" } }) },
    // The copies that did not fit on a page's sheet were dropped.
    { "JoinCarriesCopiesOverToTheNextSheet", Three(A5Page()),
        [](TvezPrintOptions& o) {
            Mode(TvezPrintMode::pmJoin)(o);
            // Three copies of three pages make nine cells, two to a sheet: five sheets, the last
            // half empty. The second sheet holds copy 3 of page 1 beside copy 1 of page 2.
            o.SetCopies(3);
            o.SetCollate(false);
        },
        Lines({ { Params(A4Turned), "BeginDoc" }, Sheet({ Draw(1), Draw(1, 2, "1430,-50") }),
            Sheet({ Draw(1, 3), Draw(2, 1, "1430,-50") }), Sheet({ Draw(2, 2), Draw(2, 3, "1430,-50") }),
            Sheet({ Draw(3), Draw(3, 2, "1430,-50") }), Sheet({ Draw(3, 3) }), { "EndDoc" } }) },
    { "JoinSendsNoEmptySheetAfterTheListedPages", Three(A5Page()),
        [](TvezPrintOptions& o) {
            Mode(TvezPrintMode::pmJoin)(o);
            // The two listed pages fill the sheet exactly, so page 3, which is not listed, must
            // not open another.
            o.SetPageNumbers("1,2");
        },
        Lines({ { Params(A4Turned), "BeginDoc" }, Sheet({ Draw(1), Draw(2, 1, "1430,-50") }), { "EndDoc" } }) },
    { "ScaleA5OntoA4StretchesEachAxis", { A5Page() }, Mode(TvezPrintMode::pmScale),
        { Params(A4), "BeginDoc", "BeginPage", "DrawPage 1 copy 1 x3.754 y3.742 at -50,-50 text 1.414", "EndPage",
            "EndDoc" } },
    { "UnknownSheetNumberIsA4", { A5Page() }, Mode(TvezPrintMode::pmScale, 12345),
        { Params(A4), "BeginDoc", "BeginPage", "DrawPage 1 copy 1 x3.754 y3.742 at -50,-50 text 1.414", "EndPage",
            "EndDoc" } },
    { "NoSheetChosenIsA4", { Custom(220, 297) }, Mode(TvezPrintMode::pmSplit, 0),
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), { "EndDoc" } }) },
    // "1-2000000000" is cut to the pages there are before it is listed.
    { "RangeBeyondTheLastPagePrintsAtOnce", Three(A4Page()),
        [](TvezPrintOptions& o) { o.SetPageNumbers("1-2000000000"); },
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), Whole(2), Whole(3), { "EndDoc" } }) },
    { "PageListNamingNoPageSendsNothing", Three(A4Page()), [](TvezPrintOptions& o) { o.SetPageNumbers("99"); }, {},
        "\"99\" не называют ни одной из 3 страниц отчета" },
    { "JoinPageListNamingNoPageSendsNothing", Three(A5Page()),
        [](TvezPrintOptions& o) {
            Mode(TvezPrintMode::pmJoin)(o);
            o.SetPageNumbers("99");
        },
        {}, "\"99\" не называют ни одной из 3 страниц отчета" },
    { "ZeroSizedPageIsRefusedAndTheDocumentDropped", { A4Page(), Custom(0, 297) }, [](TvezPrintOptions&) { },
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), { "Abort" } }), "Страница 2 не имеет размера" },
    { "ZeroSizedPageCannotBeSplit", { Custom(210, 0) }, Mode(TvezPrintMode::pmSplit), {}, "Страница 1 не имеет размера" },
    { "ZeroSizedPageCannotBeJoined", { Custom(0, 0) }, Mode(TvezPrintMode::pmJoin), {}, "Страница 1 не имеет размера" },
    { "ZeroSizedPageCannotBeScaled", { Custom(0, 100) }, Mode(TvezPrintMode::pmScale), {}, "Страница 1 не имеет размера" },
    { "StopAbortsTheStartedDocumentWithoutEndDoc", Three(A4Page()), [](TvezPrintOptions&) { },
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), Whole(2), { "Abort" } }), nullptr, 2 },
    { "StopBeforeTheFirstPageStartsNothing", Three(A4Page()), [](TvezPrintOptions&) { }, {}, nullptr, 0 },
    // The copy under way when the user stopped is the last one.
    { "StopEndsCollatedCopies", Three(A4Page()), [](TvezPrintOptions& o) { o.SetCopies(3); },
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), Whole(2), Whole(3), { "EndDoc" } }), nullptr, 3 },
    { "StopAfterAJoinedSheetAborts", Three(A5Page()), Mode(TvezPrintMode::pmJoin),
        Lines({ { Params(A4Turned), "BeginDoc" }, Sheet({ Draw(1), Draw(2, 1, "1430,-50") }), { "Abort" } }), nullptr,
        2 },
    // A page the store cannot build was passed over as printed.
    { "APageThatCannotBeBuiltFailsTheRun", Four(A4Page()), [](TvezPrintOptions&) { },
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), { "Abort" } }),
        "Страница 2 из 4 не может быть построена: ничего не напечатано", -1, 1 },
    { "APageThatCannotBeBuiltFailsASplitRun", Four(A4Page()), Mode(TvezPrintMode::pmSplit),
        Lines({ { Params(A4), "BeginDoc" }, Whole(1), { "Abort" } }), "Страница 2 из 4 не может быть построена", -1,
        1 },
    { "APageThatCannotBeBuiltFailsAReversedRun", Four(A4Page()),
        [](TvezPrintOptions& o) { o.SetReverse(true); },
        Lines({ { Params(A4), "BeginDoc" }, Whole(4), Whole(3), { "Abort" } }), "Страница 2 из 4", -1, 1 },
    // The joined sheet left an empty cell where the page should be.
    { "APageThatCannotBeBuiltFailsAJoinedRun", Four(A5Page()), Mode(TvezPrintMode::pmJoin),
        Lines({ { Params(A4Turned), "BeginDoc", "BeginPage", Draw(1), "Abort" } }),
        "Страница 2 из 4 не может быть построена", -1, 1 },
    { "AFirstJoinedPageThatCannotBeBuiltStartsNothing", Four(A5Page()), Mode(TvezPrintMode::pmJoin), {},
        "Страница 1 из 4 не может быть построена", -1, 0 },
};

class PrintRunTest : public TPrintFixture, public testing::WithParamInterface<TRunCase> { };

TEST_P(PrintRunTest, SendsWhatTheOptionsAsk)
{
    const TRunCase& c = GetParam();
    // The pages write to the same log as the printer, which places each DrawPage line between its
    // BeginPage and EndPage.
    TRecordedPrintPages pages(Log, c.Pages);
    // Counts from zero, while messages count from one: index 1 gives "Страница 2".
    pages.Unbuildable = c.Unbuildable;
    c.Options(Options());
    if (c.StopAt >= 0) {
        auto stop = [&](TvezReport* report, TvezProgressType, int progress) {
            // The number is the page's place in the run. With three copies of three pages,
            // stopping at 3 falls on the end of copy 1, so that document ends normally and no
            // other copy starts; stopping at 2 cuts a copy short and aborts it.
            if (progress == c.StopAt)
                report->SetTerminated(true);
        };
        (c.StopAt == 0 ? Report->OnProgressStart : Report->OnProgress) = stop;
    }
    const bool printed = vezPrintPreparedPages(*Report, pages);
    EXPECT_EQ(Log, c.Expected);
    if (c.Error) {
        EXPECT_FALSE(printed);
        // Asserted, because the next line reads the first box.
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_NE(Dialogs.Boxes[0].Text.find(c.Error), std::string::npos) << Dialogs.Boxes[0].Text;
    } else {
        // A stopped run also answers true and shows no message: stopping is the user's choice, not
        // an error.
        EXPECT_TRUE(printed);
        EXPECT_TRUE(Dialogs.Boxes.empty());
    }
    if (c.Unbuildable >= 0) {
        // The report's error list names the page as well.
        ASSERT_EQ(Report->GetErrors().Count(), 1);
        // Reads Error without a null check, so a case that sets Unbuildable must set Error too.
        EXPECT_NE(Report->GetErrors().Get(0).find(c.Error), std::string::npos) << Report->GetErrors().GetText();
    }
    // Checked after failed, stopped and refused runs as well, so the reset may not depend on
    // reaching EndDoc.
    EXPECT_EQ(pages.CopyNo, 0) << "the copy number is cleared after the run";
    EXPECT_EQ(pages.PrintScale, 1);
}

INSTANTIATE_TEST_SUITE_P(Runs, PrintRunTest, testing::ValuesIn(RunCases),
    [](const testing::TestParamInfo<TRunCase>& info) { return std::string(info.param.Name); });

// Pieces counts the sheets needed to cover a page, cells the pages that fit on a sheet. So 230 on
// 210 takes two pieces, as 20 mm is too much to leave to the margins, but holds one cell. Neither
// goes below one.
TEST(PrintPieces, CoverTheLengthLeavingSmallRemaindersToTheMargins)
{
    struct {
        double Length, Piece;
        int Pieces, Cells;
    } cases[] = {
        { 420, 210, 2, 2 },
        { 220, 210, 1, 1 },
        { 230, 210, 2, 1 },
        { 5, 210, 1, 1 }, // once 0 pieces
        { 297, 150, 2, 2 }, // a second cell 3 mm over the edge
        { 150, 297, 1, 1 },
        { 210, 148, 2, 1 },
    };
    for (const auto& c : cases) {
        // Names the row in a failure, since all rows share the same two checks.
        SCOPED_TRACE(std::to_string(c.Length) + " / " + std::to_string(c.Piece));
        EXPECT_EQ(vezPrintPieces(c.Length, c.Piece), c.Pieces);
        EXPECT_EQ(vezPrintCells(c.Length, c.Piece), c.Cells);
    }
}

class PrintSheetsTest : public TPrintFixture { };

TEST_F(PrintSheetsTest, JoinedAndSplitSheetsLieAsTheLayoutNeeds)
{
    TRecordedPrintPages a5(Log, Three(A5Page()));
    Mode(TvezPrintMode::pmJoin)(Options());
    ASSERT_TRUE(vezPrintPreparedPages(*Report, a5));
    // The sizes are asserted before any index is used.
    ASSERT_EQ(Recorder->Documents.size(), 1u);
    ASSERT_EQ(Recorder->Documents[0].size(), 2u);
    // Includes the second sheet, which carries page 3 alone and is turned all the same.
    for (const auto& sheet : Recorder->Documents[0]) {
        EXPECT_EQ(sheet.Orientation, poLandscape);
        EXPECT_EQ(sheet.Width, 297);
        EXPECT_EQ(sheet.Height, 210);
    }

    TRecordedPrintPages a3(Log, { { 8, 420, 297, poLandscape } });
    Mode(TvezPrintMode::pmSplit)(Options());
    ASSERT_TRUE(vezPrintPreparedPages(*Report, a3));
    // The recorder keeps documents from earlier runs in the same test, so the split run is the
    // second one, at index 1.
    ASSERT_EQ(Recorder->Documents.size(), 2u);
    ASSERT_EQ(Recorder->Documents[1].size(), 2u);
    // Upright, 420 / 210 by 297 / 297 gives 2 x 1 sheets; turned, 420 / 297 by 297 / 210 gives 2 x
    // 2. The layout with fewer sheets wins.
    EXPECT_EQ(Recorder->Documents[1][0].Orientation, poPortrait);
    EXPECT_EQ(Recorder->Documents[1][0].Width, 210);
}

} // namespace
