/*
 * Checks how a TvezAggregateList accumulates, resets and reads values, how it parses a call and
 * how it picks the item to read. Most behaviour is written as a table: a case lists calls and
 * steps, and Run registers the calls in a new list and plays the steps in order against it. Values
 * come from the test report, which supplies the current value of <x> when a record is added. The
 * last tests use the list directly, for parsing and for reading by function, expression, data band
 * and flags.
 */
#include "report/core/model/vez_aggregates.h"

#include "report/core/model/vez_band.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_startup.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the band engine does to the accumulators, one step at a time.
struct TStep {
    // Run has one branch for each kind, so a new kind needs a branch there as well, or its step
    // passes without doing anything.
    enum class TKind {
        Record,
        Hide,
        Show,
        Read,
        ResetBand,
        Mark,
        StartKeep,
        StartKeepFromMark,
        EndKeep,
        Undo,
        ClearValues
    } Kind;
    // The value of <x> for Record and the expected result for Read; the other kinds ignore it.
    TVariant Value;
    // Read and ResetBand look this name up among the fixture's bands.
    std::string Band;
    std::string Call;
    int Column { 0 };
};

TStep Rec(const TVariant& value, int column = 0) { return { TStep::TKind::Record, value, "", "", column }; }
// The expected value has to have the right variant type as well as the right text, so an integer 0
// and Null are different results here.
TStep Read(const std::string& band, const std::string& call, const TVariant& expected, int column = 0)
{
    return { TStep::TKind::Read, expected, band, call, column };
}
TStep ResetBand(const std::string& band) { return { TStep::TKind::ResetBand, Null(), band, "", 0 }; }
// For the kinds that need no operand, such as Hide, Mark or EndKeep.
TStep Do(TStep::TKind kind) { return { kind, Null(), "", "", 0 }; }

// The band that holds the call, and the call as it is written in a memo. The same text in two
// bands makes two separate accumulators.
struct TCall {
    std::string Band;
    std::string Text;
};

struct TCase {
    const char* Name;
    std::vector<TCall> Calls;
    std::vector<TStep> Steps;
    // Error lines expected in total once all steps are done, not for one step.
    int Errors { 0 };
};

// All calls accumulate over one data band, Master. The three footers differ in when the steps
// reset them, which is how a case plays the end of a group or of a page.
class Aggregates : public testing::Test {
protected:
    Aggregates()
    {
        RegisterTestReportClasses();
        vezRegisterPageClasses();
        Page = new TvezReportPage(&Report);
        Page->SetName("Page1");
        Master = Make<TvezMasterData>("MasterData1");
        Make<TvezFooter>("Footer1");
        Make<TvezGroupFooter>("GroupFooter1");
        Make<TvezPageFooter>("PageFooter1");
    }

    template<typename T>
    T* Make(const std::string& name)
    {
        auto* band = new T(Page);
        band->SetName(name);
        return band;
    }
    TvezBand* Band(const std::string& name) { return dynamic_cast<TvezBand*>(Report.FindObject(name)); }

    // Each case gets a list of its own, but the report and the bands are shared within a test, so
    // errors and visibility are put back before the first step.
    void Run(const TCase& c)
    {
        TvezAggregateList list(&Report);
        Report.GetErrors().Clear();
        Master->SetVisible(true);
        // Every call is registered under the same memo name and with Master as its data band. The
        // calls have to be in the list before the first Record, because a value is added to the
        // items present at that moment.
        for (const TCall& call : c.Calls)
            list.AddItem(call.Text, Band(call.Band), "Memo1", Master);
        int stepNo = 0;
        for (const TStep& step : c.Steps) {
            // Steps are numbered from 1 in a failure message, which tells apart several reads of
            // the same call.
            SCOPED_TRACE("step " + std::to_string(++stepNo));
            switch (step.Kind) {
            case TStep::TKind::Record:
                // The value has to be set before AddValue, which evaluates the expressions of the
                // calls. The key includes the angle brackets, as in the call text.
                Report.Values["<x>"] = step.Value;
                list.AddValue(Master, step.Column);
                break;
            case TStep::TKind::Hide:
                Master->SetVisible(false);
                break;
            case TStep::TKind::Show:
                Master->SetVisible(true);
                break;
            case TStep::TKind::Read: {
                // The call text selects the item within the band, so SUM(<x>) and SUM(<x>,,1) in
                // one footer are read separately.
                TVariant value = list.GetValue(Band(step.Band), step.Call, step.Column);
                // The type is compared apart from the text, since an integer 5 and the text "5"
                // would print alike.
                EXPECT_EQ(VarType(value), VarType(step.Value)) << step.Call;
                EXPECT_EQ(VarToStr(value), VarToStr(step.Value)) << step.Call;
                break;
            }
            case TStep::TKind::ResetBand:
                // Affects the accumulators of this band alone, and among them not the running
                // totals: after 3 and a reset, a further 4 reads 4 in a plain sum and 7 with flags
                // 2.
                list.Reset(Band(step.Band));
                break;
            case TStep::TKind::Mark:
                // Remembers this point so that a later keep can also claim the rows recorded after
                // it. Reads are not affected until such a keep starts.
                list.MarkKeep();
                break;
            case TStep::TKind::StartKeep:
                // Rows recorded from here on are held apart from the page's values until EndKeep.
                // With 1 before the keep, 2 and 4 in it and a page reset before its end, the page
                // footer reads 6 and Footer1 reads 7.
                list.StartKeep();
                break;
            case TStep::TKind::StartKeepFromMark:
                // Takes the rows since the mark out of the page's values. After 3, mark, 1 and 4
                // the page footer reads 3; once the page is reset and the keep ended, it reads 5.
                list.StartKeep(TvezKeepFrom::Mark);
                break;
            case TStep::TKind::EndKeep:
                // Adds the kept rows to whatever page is current now. If no reset came in between,
                // the page gets back what it had: a maximum of 3 becomes 7 again.
                list.EndKeep();
                break;
            case TStep::TKind::Undo:
                // Takes back the record added last, from the keep if one is open.
                list.DeleteValue(Master);
                break;
            case TStep::TKind::ClearValues:
                // Unlike Reset, this empties running totals too.
                list.ClearValues();
                break;
            }
        }
        EXPECT_EQ(Report.GetErrors().Count(), c.Errors) << Report.GetErrors().GetText();
    }

    TTestReport Report;
    TvezReportPage* Page { nullptr };
    TvezMasterData* Master { nullptr };
};

// These helpers fix the variant type, which Run compares: I(5) and D(5) are not interchangeable as
// expected values.
TVariant I(int32_t value) { return TVariant(value); }
TVariant D(double value) { return TVariant(value); }
TVariant S(const char* value) { return TVariant(std::string(value)); }

} // namespace

TEST_F(Aggregates, EdgeCasesOfAccumulatingAndReading)
{
    using K = TStep::TKind;
    // Null is left out of sums and averages but its row is counted: 2, 3 and Null give SUM 5, AVG
    // 2.5 and COUNT 3. Texts such as "1,5" and " 2 " add as numbers, 3.5 in all with an average of
    // 1.75; the two bad texts give two error lines, one for each call and not one for each text.
    // An accumulator with no values reads an integer 0, also for a column that got no record. A
    // page reset after the mark cancels it for the later keep, so the 4 recorded afterwards stays
    // on its page.
    const std::vector<TCase> cases = {
        { "sum, average and count over 2, 3 and Null",
          { { "Footer1", "SUM(<x>)" }, { "Footer1", "AVG(<x>)" }, { "Footer1", "COUNT(MasterData1)" } },
          { Rec(I(2)), Rec(I(3)), Rec(Null()), Read("Footer1", "SUM(<x>)", I(5)), Read("Footer1", "AVG(<x>)", D(2.5)),
            Read("Footer1", "COUNT(MasterData1)", I(3)) } },
        { "a group footer sums its group; flags 2 keeps adding across groups",
          { { "GroupFooter1", "SUM(<x>)" }, { "GroupFooter1", "SUM(<x>, MasterData1, 2)" } },
          { Rec(I(1)), Rec(I(2)), Read("GroupFooter1", "SUM(<x>)", I(3)), ResetBand("GroupFooter1"), Rec(I(4)),
            Read("GroupFooter1", "SUM(<x>)", I(4)), Read("GroupFooter1", "SUM(<x>, MasterData1, 2)", I(7)) } },
        { "an invisible data band counts only with flags bit 0",
          { { "Footer1", "SUM(<x>)" }, { "Footer1", "SUM(<x>,,1)" } },
          { Do(K::Hide), Rec(I(5)), Do(K::Show), Rec(I(1)), Read("Footer1", "SUM(<x>)", I(1)),
            Read("Footer1", "SUM(<x>,,1)", I(6)) } },
        { "a page footer counts the records of its page",
          { { "PageFooter1", "SUM(<x>)" } },
          { Rec(I(1)), Rec(I(2)), Read("PageFooter1", "SUM(<x>)", I(3)), ResetBand("PageFooter1"), Rec(I(4)),
            Read("PageFooter1", "SUM(<x>)", I(4)) } },
        { "two footers with the same call have accumulators of their own",
          { { "Footer1", "SUM(<x>)" }, { "GroupFooter1", "SUM(<x>)" } },
          { Rec(I(1)), Rec(I(2)), Read("GroupFooter1", "SUM(<x>)", I(3)), ResetBand("GroupFooter1"), Rec(I(5)),
            Read("GroupFooter1", "SUM(<x>)", I(5)), Read("Footer1", "SUM(<x>)", I(8)) } },
        { "nothing accumulated reads 0",
          { { "Footer1", "SUM(<x>)" }, { "Footer1", "MAX(<x>)" }, { "Footer1", "AVG(<x>)" } },
          { Rec(Null()), Read("Footer1", "SUM(<x>)", I(0)), Read("Footer1", "MAX(<x>)", I(0)),
            Read("Footer1", "AVG(<x>)", I(0)) } },
        { "minimum and maximum compare texts as texts and skip Null",
          { { "Footer1", "MIN(<x>)" }, { "Footer1", "MAX(<x>)" } },
          { Rec(S("pear")), Rec(Null()), Rec(S("apple")), Rec(S("plum")), Read("Footer1", "MIN(<x>)", S("apple")),
            Read("Footer1", "MAX(<x>)", S("plum")) } },
        { "minimum and maximum of numbers",
          { { "Footer1", "MIN(<x>)" }, { "Footer1", "MAX(<x>)" } },
          { Rec(I(5)), Rec(D(-2.5)), Rec(I(9)), Read("Footer1", "MIN(<x>)", D(-2.5)),
            Read("Footer1", "MAX(<x>)", I(9)) } },
        { "numbers held as text add as numbers and other texts are left out with one error line",
          { { "Footer1", "SUM(<x>)" }, { "Footer1", "AVG(<x>)" } },
          { Rec(S("1,5")), Rec(S("abc")), Rec(S(" 2 ")), Rec(S("def")), Read("Footer1", "SUM(<x>)", D(3.5)),
            Read("Footer1", "AVG(<x>)", D(1.75)) },
          2 },
        { "True adds as 1",
          { { "Footer1", "SUM(<x>)" }, { "Footer1", "COUNT()" } },
          { Rec(TVariant(true)), Rec(TVariant(true)), Rec(TVariant(false)), Read("Footer1", "SUM(<x>)", I(2)),
            Read("Footer1", "COUNT()", I(3)) } },
        { "vertical columns accumulate apart, beyond a thousand too",
          { { "Footer1", "SUM(<x>)" } },
          { Rec(I(4), 3), Rec(I(1), 3), Rec(I(6), 1200), Read("Footer1", "SUM(<x>)", I(5), 3),
            Read("Footer1", "SUM(<x>)", I(6), 1200), Read("Footer1", "SUM(<x>)", I(0), 5) } },
        { "the values are cleared between passes, running totals too",
          { { "Footer1", "SUM(<x>,,2)" } },
          { Rec(I(4)), ResetBand("Footer1"), Read("Footer1", "SUM(<x>,,2)", I(4)), Do(K::ClearValues),
            Read("Footer1", "SUM(<x>,,2)", I(0)) } },
        { "a kept block moved to the next page counts there",
          { { "PageFooter1", "SUM(<x>)" }, { "Footer1", "SUM(<x>)" } },
          { Rec(I(1)), Do(K::StartKeep), Rec(I(2)), Rec(I(4)), ResetBand("PageFooter1"), Do(K::EndKeep),
            Read("PageFooter1", "SUM(<x>)", I(6)), Read("Footer1", "SUM(<x>)", I(7)) } },
        { "a keep from the mark takes the rows added since along to the next page",
          { { "PageFooter1", "SUM(<x>)" }, { "PageFooter1", "MIN(<x>)" }, { "Footer1", "SUM(<x>)" } },
          { Rec(I(3)), Do(K::Mark), Rec(I(1)), Rec(I(4)), Do(K::StartKeepFromMark),
            Read("PageFooter1", "SUM(<x>)", I(3)), Read("PageFooter1", "MIN(<x>)", I(3)), ResetBand("PageFooter1"), Do(K::EndKeep),
            Read("PageFooter1", "SUM(<x>)", I(5)), Read("PageFooter1", "MIN(<x>)", I(1)),
            Read("Footer1", "SUM(<x>)", I(8)) } },
        { "a keep that fits where it started leaves the page's values as they were",
          { { "PageFooter1", "MAX(<x>)" } },
          { Rec(I(3)), Do(K::Mark), Rec(I(7)), Do(K::StartKeepFromMark), Read("PageFooter1", "MAX(<x>)", I(3)),
            Do(K::EndKeep), Read("PageFooter1", "MAX(<x>)", I(7)) } },
        { "a page ended since the mark leaves the rows on the page that showed them",
          { { "PageFooter1", "SUM(<x>)" } },
          { Rec(I(3)), Do(K::Mark), Rec(I(1)), ResetBand("PageFooter1"), Rec(I(4)), Do(K::StartKeepFromMark),
            Read("PageFooter1", "SUM(<x>)", I(4)), Do(K::EndKeep), Read("PageFooter1", "SUM(<x>)", I(4)) } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Run(c);
    }
}

// The error line of a text that is no number is in the program's language
// and names the memo, the call and the text; each call reports once.
TEST_F(Aggregates, ATextThatIsNoNumberIsReportedOnceInRussian)
{
    Run({ "texts", { { "Footer1", "SUM(<x>)" } }, { Rec(S("abc")), Rec(S("def")) }, 1 });
    // Stops here if there is no line, so that the next check does not read from an empty list. The
    // text quoted there is 'abc', the first of the two bad ones.
    ASSERT_EQ(Report.GetErrors().Count(), 1);
    EXPECT_EQ(Report.GetErrors().Get(0), "Memo1: SUM(<x>): 'abc' не является числом");
}

// Undoing a record counted during a keep takes it out of the keep, where it
// went, and leaves the page's value alone: a record moved along with a
// kept block and counted again on the next page is neither dropped from its
// page nor counted twice.
TEST_F(Aggregates, ARecordKeptWithItsFooterIsNeitherDroppedFromItsPageNorCountedTwiceOnTheNext)
{
    using K = TStep::TKind;
    // The page holds 1 + 2 = 3 over two rows; the 4 goes into the keep and Undo removes it there.
    // After the reset the keep has nothing to hand over, and recording 4 again gives the new page
    // 4 over one row. Footer1 ends at 1 + 2 + 4 = 7, where counting the row twice would give 11.
    Run({ "keep footer",
          { { "PageFooter1", "SUM(<x>)" }, { "PageFooter1", "COUNT()" }, { "Footer1", "SUM(<x>)" } },
          { Rec(I(1)), Rec(I(2)), Do(K::StartKeep), Rec(I(4)), Do(K::Undo), Read("PageFooter1", "SUM(<x>)", I(3)),
            Read("PageFooter1", "COUNT()", I(2)), ResetBand("PageFooter1"), Do(K::EndKeep), Rec(I(4)),
            Read("PageFooter1", "SUM(<x>)", I(4)), Read("PageFooter1", "COUNT()", I(1)),
            Read("Footer1", "SUM(<x>)", I(7)) } });
}

TEST_F(Aggregates, CallsAreParsedIntoFunctionDataBandAndFlags)
{
    TvezAggregateList list(&Report);
    struct TRow {
        const char* Text;
        TvezAggregateFunction Function;
        const char* Expression;
        // An empty name stands for an expected null band.
        const char* DataBand;
        bool CountInvisible;
        bool RunningTotal;
    };
    // Commas inside nested parentheses or quotes do not separate arguments, so IIF(<a>, 1, 2)
    // stays one expression. In flags, bit 0 counts invisible bands and bit 1 keeps a running
    // total; 3 sets both, and a text that is no number sets neither. COUNT has no expression, its
    // first argument being the data band. An unknown function comes out as agCount with nothing
    // else set, and an unknown band name as null.
    const std::vector<TRow> rows = {
        { "SUM(<x>)", agSum, "<x>", "", false, false },
        { " avg ( <x> * 2 , MasterData1 , 3 )", agAvg, "<x> * 2", "MasterData1", true, true },
        { "MIN(IIF(<a>, 1, 2), , 2)", agMin, "IIF(<a>, 1, 2)", "", false, true },
        { "MAX(Pos(',', <s>))", agMax, "Pos(',', <s>)", "", false, false },
        { "COUNT(MasterData1, 1)", agCount, "", "MasterData1", true, false },
        { "COUNT()", agCount, "", "", false, false },
        { "Total(<x>)", agCount, "", "", false, false },
        { "SUM(<x>, Footer1, x)", agSum, "<x>", "Footer1", false, false },
        { "SUM(<x>, Nothing1)", agSum, "<x>", "", false, false },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Text);
        TvezAggregateCall call = list.ParseName(row.Text);
        EXPECT_EQ(call.Function, row.Function);
        EXPECT_EQ(call.Expression, row.Expression);
        EXPECT_EQ(call.DataBand, *row.DataBand ? Band(row.DataBand) : nullptr);
        EXPECT_EQ(call.Flags.CountInvisible, row.CountInvisible);
        EXPECT_EQ(call.Flags.RunningTotal, row.RunningTotal);
    }
}

// A read by parts has to match the band, function, expression, data band and flags together. The
// values 3 and 4 come before the reset and 5 after it, so the plain sum is 5 and the running total
// 3 + 4 + 5 = 12.
TEST_F(Aggregates, TheEngineReadsTheItemOfItsBandMatchingFunctionExpressionDataBandAndFlags)
{
    TvezAggregateList list(&Report);
    TvezBand* footer = Band("Footer1");
    list.AddItem("SUM(<x>)", footer, "Memo1", Master);
    list.AddItem("SUM(<x>, MasterData1, 2)", footer, "Memo2", Master);
    list.AddItem("MAX(<x>)", footer, "Memo3", Master);
    EXPECT_TRUE(list.GetItem(0)->GetPageFooter() == false);
    Report.Values["<x>"] = I(3);
    list.AddValue(Master, 0);
    Report.Values["<x>"] = I(4);
    list.AddValue(Master, 0);
    list.Reset(footer);
    Report.Values["<x>"] = I(5);
    list.AddValue(Master, 0);
    // Letter case and outer spaces do not matter in the function and the expression. A null data
    // band finds the call that names none.
    EXPECT_EQ(VarToStr(list.GetValue(footer, 0, "sum", " <X> ", nullptr, {})), "5");
    EXPECT_EQ(VarToStr(list.GetValue(footer, 0, "SUM", "<x>", Master, TvezAggregateFlags::FromBits(2))), "12");
    EXPECT_EQ(VarToStr(list.GetValue(footer, 0, "MAX", "<x>", nullptr, {})), "5");
    // No matching item gives Null, in contrast to a registered call without values, which reads 0.
    // The next two reads miss by the data band and by the parent band.
    EXPECT_TRUE(VarIsNull(list.GetValue(footer, 0, "MIN", "<x>", nullptr, {})));
    EXPECT_TRUE(VarIsNull(list.GetValue(footer, 0, "SUM", "<x>", footer, {})));
    EXPECT_TRUE(VarIsNull(list.GetValue(Band("GroupFooter1"), 0, "SUM", "<x>", nullptr, {})));
}
