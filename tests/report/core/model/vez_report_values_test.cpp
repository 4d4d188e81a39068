/*
 * Checks how a report turns expression text into values, and which lines it adds to its error list
 * when it cannot. The fixture makes a report over simple page objects. A test then sets variables,
 * data sets, a handler or script text, calls Prepare and calculates expressions against the
 * prepared script. Names the report can answer itself bypass the compiler, while other texts are
 * compiled into a cache that the next Prepare empties. Page and engine classes come from global
 * factories, which are set before the report is made and reset afterwards so that one test does
 * not affect another.
 */
#include "report/core/model/vez_report.h"

#include "report/core/model/vez_band.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_expressions.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_startup.h"
#include "report/core/model/vez_variables.h"
#include "report/script/runtime/script.h"
#include "report/script/system/sys_functions.h"
#include "report/core/text/unicode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A source of one record whose fields are all Null, each of its own type.
class TNullFields final : public TvezUserDataSet {
public:
    using TvezUserDataSet::TvezUserDataSet;
    TvezFieldType GetFieldType(const std::string& name) override
    {
        if (name == "Amount")
            return fftNumeric;
        if (name == "Paid")
            return fftBoolean;
        // Other names count as text, so Title in the test below should convert to an empty string.
        return fftString;
    }
    TVariant GetValue(const std::string&) override { return Null(); }
};

// Prepared pages that only know which page is being built.
class TPageCounter final : public TvezCustomPreviewPages {
public:
    using TvezCustomPreviewPages::TvezCustomPreviewPages;
    // The current page counts from 0 and the logical one from 1: after SetCurrentPage(2), "Page#"
    // gives 3.
    int GetLogicalPageNo() override { return GetCurrentPage() + 1; }
    // Differs on purpose from the 4 set on the engine, so that "TotalPages" (5) and "TotalPages#"
    // (4) cannot be mixed up unnoticed.
    int GetLogicalTotalPages() override { return 5; }
};

class ReportValues : public testing::Test {
protected:
    ReportValues()
    {
        vsRegisterSysFunctions();
        vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TPageCounter>(&report); });
        report = std::make_unique<TvezReport>(nullptr);
    }
    // The factory is global and would otherwise reach the next test. This body runs before the
    // members are destroyed, so the report still exists when the factory is cleared.
    ~ReportValues() override { vezSetPreviewPagesClass(nullptr); }

    // Sets the language before compiling, since the script text is read in that language. Returns
    // false when the script does not compile; the reason is then in Errors().
    bool Prepare(const std::string& language = "PascalScript")
    {
        report->SetScriptLanguage(language);
        return report->PrepareScript();
    }
    // Compares values as text, which loses the variant's type. Tests that must recognise Null call
    // report->Calc directly.
    std::string Calc(const std::string& expression) { return VarToStr(report->Calc(expression)); }
    // Copies the list so that a test can compare the lines, their number and their order in one
    // check.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < report->GetErrors().Count(); ++i)
            lines.push_back(report->GetErrors().Get(i));
        return lines;
    }

    std::unique_ptr<TvezReport> report;
};

} // namespace

TEST_F(ReportValues, ExpressionsAsOneTable)
{
    ASSERT_TRUE(Prepare());
    report->GetVariables().SetVariable("Sum", TVariant(std::string("2+3")));
    // A string variable is normally calculated as an expression, as "2+3" gives 5, but this text
    // comes back as it stands with nothing compiled.
    report->GetVariables().SetVariable("Address", TVariant(std::string("Main st. 1\r\nFloor 2")));
    report->GetVariables().SetVariable("Number", TVariant(int32_t { 12 }));
    TvezCustomPreviewPages* pages = report->GetPreviewPages();
    ASSERT_NE(pages, nullptr);
    pages->SetCurrentPage(2);
    TvezCustomEngine& engine = report->GetEngine();
    // The two line counters get different values, so "Line" (2) and "Line#" (7) show which one
    // they read.
    engine.SetCurLine(2);
    engine.SetCurLineThrough(7);
    engine.SetTotalPages(4);
    // Day 46000, counted from 30.12.1899, is 09.12.2025, the text expected for "Date".
    engine.SetStartDate(46000);
    // "CopyName#" is answered from this variable. The list is shared by the whole process, so the
    // test deletes the variable at its end.
    vezGlobalVariables().SetVariable("CopyName0", TVariant(std::string("Copy 1")));

    struct TRow {
        const char* Expression;
        const char* Value;
        // Expressions compiled by the row: none for the names the report
        // answers itself.
        int Compiled;
    };
    // The rows share one cache, so their order matters. 'abc' costs one compilation and then none,
    // while 'ABC' is a text of its own. IIF(1, ...) compiles the call, the 1 and 'yes', which
    // makes 3; IIF(-1, ...) finds 'yes' in the cache and needs only 2. Moving or removing a row
    // can change the counts of those after it.
    const std::vector<TRow> rows = {
        { "Page#", "3", 0 },
        { "page", "3", 0 },
        { "TotalPages", "5", 0 },
        { "TotalPages#", "4", 0 },
        { "Line", "2", 0 },
        { "Line#", "7", 0 },
        { "CopyName#", "Copy 1", 0 },
        { "Date", "09.12.2025", 0 },
        { "Sum", "5", 1 },
        { "Address", "Main st. 1\r\nFloor 2", 0 },
        { "Number", "12", 0 },
        { "'abc'", "abc", 1 },
        { "'ABC'", "ABC", 1 },
        { "'abc'", "abc", 0 },
        // The call, its condition and the branch taken; the other branch
        // would raise a division by zero.
        { "IIF(1, 'yes', 1 div 0)", "yes", 3 },
        { "IIF(-1, 'yes', 1 div 0)", "yes", 2 },
        { "IIF(0, 1 div 0, 'no')", "no", 3 },
        { "IIF('True', 'yes', 1 div 0)", "yes", 2 },
        { "IIF(<Number> > 10, 'big', 'small')", "big", 3 },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Expression);
        // Only the growth of the cache belongs to this row; the total also holds the expressions
        // of earlier rows.
        const int before = report->GetExpressionCache().Count();
        EXPECT_EQ(Calc(row.Expression), row.Value);
        EXPECT_EQ(report->GetExpressionCache().Count() - before, row.Compiled);
    }
    EXPECT_EQ(Errors(), std::vector<std::string> {});
    // The checks in the loop are EXPECTs, which do not leave the test, so a row that fails still
    // gets here.
    vezGlobalVariables().DeleteVariable("CopyName0");
}

TEST_F(ReportValues, FunctionsAreNumberedPerBuildAndReusedWithinIt)
{
    ASSERT_TRUE(Prepare());
    TvezExpressionCache& cache = report->GetExpressionCache();
    EXPECT_EQ(Calc("1 + 1"), "2");
    EXPECT_EQ(Calc("2 + 2"), "4");
    // The repeated text finds its function in the cache, so two functions exist after three
    // calculations.
    EXPECT_EQ(Calc("1 + 1"), "2");
    EXPECT_NE(cache.GetCacheScript().FindLocal("ru3f0"), nullptr);
    EXPECT_NE(cache.GetCacheScript().FindLocal("ru3f1"), nullptr);
    EXPECT_EQ(cache.Count(), 2);
    // Preparing again empties the cache and restarts the numbering: "2 + 2" was ru3f1 before and
    // is ru3f0 now, and no ru3f1 exists until a second expression is compiled.
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(Calc("2 + 2"), "4");
    EXPECT_NE(cache.GetCacheScript().FindLocal("ru3f0"), nullptr);
    EXPECT_EQ(cache.GetCacheScript().FindLocal("ru3f1"), nullptr);
}

TEST_F(ReportValues, NullFieldsBecomeTheirTypesEmptyValueOnlyWithConvertNulls)
{
    // Made without an owner, so the test deletes it itself.
    auto* source = new TNullFields(nullptr);
    source->SetUserName("Sales");
    report->GetDataSets().Add(source);
    ASSERT_TRUE(Prepare());
    struct TRow {
        const char* Name;
        const char* Converted;
    };
    for (const TRow& row : std::vector<TRow> { { "Sales.\"Amount\"", "0" }, { "Sales.\"Paid\"", "False" },
             { "Sales.\"Title\"", "" } }) {
        SCOPED_TRACE(row.Name);
        // The option is switched after Prepare and between two reads of the same field, so it has
        // to be looked up at calculation time and not when the script is built.
        report->GetEngineOptionsObject().SetConvertNulls(true);
        TVariant value = report->Calc(row.Name);
        EXPECT_FALSE(VarIsNull(value));
        EXPECT_EQ(VarToStr(value), row.Converted);
        report->GetEngineOptionsObject().SetConvertNulls(false);
        EXPECT_TRUE(VarIsNull(report->Calc(row.Name)));
    }
    // A field name standing alone is answered by the report itself, so nothing was compiled.
    EXPECT_EQ(report->GetExpressionCache().Count(), 0);
    delete source;
}

TEST_F(ReportValues, AHandlerThatAssignsNothingDoesNotAnswerEveryName)
{
    report->GetVariables().SetVariable("Tax", TVariant(int32_t { 20 }));
    std::vector<std::string> asked;
    // Leaving value untouched means "not answered". For Tax the search must then go on to the
    // report's variables instead of taking the untouched value as the result.
    report->OnGetValue = [&asked](const std::string& name, TVariant& value) {
        asked.push_back(name);
        if (name == "Rate")
            value = TVariant(int32_t { 3 });
    };
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(Calc("Rate"), "3");
    EXPECT_EQ(Calc("Tax"), "20");
    EXPECT_EQ(Calc("<Tax> * <Rate>"), "60");
    // The handler is asked before the variables, even for Tax, which they hold. For a compound
    // expression it first gets the whole text, and then the single names as the compiled function
    // reaches them.
    EXPECT_EQ(asked, (std::vector<std::string> { "Rate", "Tax", "<Tax> * <Rate>", "Tax", "Rate" }));
}

TEST_F(ReportValues, VariablesLeadingBackToThemselvesGiveNullAndOneErrorLine)
{
    struct TCase {
        std::map<std::string, std::string> Variables;
        const char* Expression;
        const char* Loop;
    };
    // Loop is the name at which the chain closes. In the last row C leads to "a", which matches A
    // regardless of case, then to B and back to C, so C is reported.
    const std::vector<TCase> cases = {
        { { { "A", "A" } }, "A", "A" },
        { { { "A", "<B>" }, { "B", "<A>" } }, "A", "A" },
        { { { "A", "<B>" }, { "B", "<A>" } }, "<B> + 1", "B" },
        { { { "A", "B" }, { "B", "C" }, { "C", "a" } }, "C", "C" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expression);
        report->GetVariables().Clear();
        report->GetErrors().Clear();
        for (const auto& [name, value] : c.Variables)
            report->GetVariables().SetVariable(name, TVariant(value));
        // Preparing again empties the expression cache, so functions compiled for the previous
        // case's variables are not reused.
        ASSERT_TRUE(Prepare());
        EXPECT_TRUE(VarIsNull(report->Calc(c.Expression)));
        EXPECT_EQ(Errors(), std::vector<std::string> { vezVariableLoopMessage(c.Loop) });
    }
}

TEST_F(ReportValues, AnUnknownNameAddsOneErrorLineAndGivesNull)
{
    ASSERT_TRUE(Prepare());
    // Three calculations stand for three printed rows: a repeated message is not added again.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(VarIsNull(report->Calc("<Nothing1>")));
    EXPECT_EQ(Errors(), std::vector<std::string> { "Неизвестная переменная или поле БД: Nothing1" });
}

TEST_F(ReportValues, AnExpressionErrorIsRecordedWithTheObjectNameAndRaised)
{
    ASSERT_TRUE(Prepare());
    // The current object's name becomes the prefix of the error line.
    report->SetCurObject("Memo3");
    EXPECT_THROW(report->Calc("1 +"), Exception);
    ASSERT_EQ(Errors().size(), 1u);
    // rfind with position 0 tests for a prefix; the compiler's own message after it is left open.
    EXPECT_EQ(Errors()[0].rfind("Memo3: Ошибка в выражении '1 +': ", 0), 0u) << Errors()[0];
}

TEST_F(ReportValues, AScriptThatDoesNotCompileAddsItsPositionAndMessage)
{
    report->GetScriptText().SetText("begin\r\n  x := ;\r\nend.");
    EXPECT_FALSE(Prepare());
    ASSERT_EQ(Errors().size(), 1u);
    // The faulty assignment stands on the script's second line, hence "2:". The column that
    // follows is not fixed by the test.
    EXPECT_EQ(Errors()[0].rfind("Ошибка в скрипте 2:", 0), 0u) << Errors()[0];
}

TEST_F(ReportValues, ScriptsReadAndWriteReportVariablesAndTheLocalValue)
{
    report->GetScriptText().SetText("begin\r\n  Set('Total', <Base> * 2);\r\nend.");
    report->GetVariables().SetVariable("Base", TVariant(int32_t { 21 }));
    ASSERT_TRUE(Prepare());
    report->GetScript().Execute();
    EXPECT_EQ(VarToStr(report->GetVariables().GetVariable("Total")), "42");
    report->SetLocalValue(TVariant(int32_t { 7 }));
    // Expressions read the local value under the name Value: 7 * 3 is 21. The result does not
    // overwrite it, so it is still 7 afterwards.
    EXPECT_EQ(Calc("Value * 3"), "21");
    EXPECT_EQ(VarToStr(report->GetLocalValue()), "7");
}

namespace {

// An engine that answers every aggregate call with what it was asked.
class TAggregateEcho final : public TvezCustomEngine {
public:
    using TvezCustomEngine::TvezCustomEngine;
    // Puts the arguments into one text, with "-" for a null band, so that a row can check them
    // through the result of Calc.
    TVariant GetAggregateValue(const std::string& name, const std::string& expression, TvezBand* band,
                               int flags) override
    {
        return TVariant(name + " [" + expression + "] " + (band ? band->GetName() : "-") + " " + std::to_string(flags));
    }
};

} // namespace

// The aggregate functions take their expression as its text, and the band
// and flags arguments computed, whatever the script language.
TEST_F(ReportValues, AggregateFunctionsHandTheEngineTheirExpressionTextBandAndFlags)
{
    // The engine is made while the report is constructed, so the factory is needed just for the
    // next line and is reset at once. The new report replaces the fixture's own.
    vezSetEngineClass([](TvezReport& owner) { return std::make_unique<TAggregateEcho>(&owner); });
    report = std::make_unique<TvezReport>(nullptr);
    vezSetEngineClass(nullptr);
    auto* page = new TvezReportPage(report.get());
    page->SetName("Page1");
    (new TvezMasterData(page))->SetName("MasterData1");
    report->GetVariables().SetVariable("Both", TVariant(int32_t { 3 }));
    struct TRow {
        const char* Language;
        const char* Expression;
        const char* Asked;
    };
    // In the MIN row the commas inside Copy(...) must not split the argument, and <Both> arrives
    // computed as 3. COUNT has no expression, so its first argument is the band and the engine
    // gets an empty text.
    const std::vector<TRow> rows = {
        { "PascalScript", "SUM(<x>)", "SUM [<x>] - 0" },
        { "PascalScript", "AVG(<x> * 2, MasterData1, 2)", "AVG [<x> * 2] MasterData1 2" },
        { "PascalScript", "MIN(Copy('abc', 1, 2), MasterData1, <Both>)", "MIN [Copy('abc', 1, 2)] MasterData1 3" },
        { "PascalScript", "MAX(<x>, MasterData1, 1 + 1)", "MAX [<x>] MasterData1 2" },
        { "PascalScript", "COUNT(MasterData1, 1)", "COUNT [] MasterData1 1" },
        { "PascalScript", "COUNT(MasterData1)", "COUNT [] MasterData1 0" },
        { "PascalScript", "'Total: ' + SUM(<x>, MasterData1)", "Total: SUM [<x>] MasterData1 0" },
        { "C++Script", "SUM(<x>, MasterData1, 2)", "SUM [<x>] MasterData1 2" },
        { "JScript", "AVG(<x> + 1, MasterData1)", "AVG [<x> + 1] MasterData1 0" },
        { "BasicScript", "COUNT(MasterData1, 3)", "COUNT [] MasterData1 3" },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.Language) + ": " + row.Expression);
        // An empty main program in each language.
        const std::string language = row.Language;
        report->GetScriptText().SetText(language == "PascalScript" ? "begin end." : language == "C++Script" ? "{}" : language == "BasicScript" ? "Dim x" : "");
        ASSERT_TRUE(Prepare(row.Language)) << report->GetErrors().GetText();
        EXPECT_EQ(Calc(row.Expression), row.Asked);
    }
    // No variable or field is called x, so calculating <x> would have added an unknown name line;
    // the empty list shows that it was passed on purely as text.
    EXPECT_EQ(Errors(), std::vector<std::string> {});
}

TEST_F(ReportValues, AScriptAndAReportTextWriteADateByOneTable)
{
    // The same pattern through the script's FormatDateTime and through the
    // date format of a text: "m" and "mm" are the month, or the minute
    // right after an hour; "n" and "nn" the minute.
    ASSERT_TRUE(Prepare());
    auto* page = new TvezReportPage(report.get());
    page->SetName("Page1");
    auto* memo = new TvezMemoView(page);
    memo->SetName("Stamp");
    const std::string value = "EncodeDate(2023, 3, 5) + EncodeTime(14, 7, 9, 0)";
    // In the last row the first "mm" follows the hour and gives the minute 07, while the second
    // follows another "mm" and gives the month 03.
    const std::vector<std::pair<std::string, std::string>> table = {
        { "dd.mm.yyyy", "05.03.2023" },
        { "dd.mm.yyyy hh:mm:ss", "05.03.2023 14:07:09" },
        { "yyyy mm dd hh nn ss", "2023 03 05 14 07 09" },
        { "d/m/yy", "5.3.23" },
        { "mmmm", "Март" },
        { "dddd", "воскресенье" },
        { "'Дата:' dd.mm.yyyy \"г.\"", "Дата: 05.03.2023 г." },
        { "hh:mm mm", "14:07 03" },
    };
    for (const auto& [pattern, expected] : table) {
        // The pattern goes inside a script string literal, where a quote has to be doubled; the
        // memo's format below takes the same pattern undoubled.
        std::string quoted;
        for (char c : pattern)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        EXPECT_EQ(Calc("FormatDateTime('" + quoted + "', " + value + ")"), expected) << pattern;
        memo->SetText(UTF8Decode("[" + value + " #d" + pattern + "]"));
        memo->BeforePrint();
        // GetData puts the value in place of the bracketed expression. The memo's text reads back
        // with a closing line break, hence the one added to the expected text.
        memo->GetData();
        EXPECT_EQ(Utf8Encode(memo->GetText()), expected + "\r\n") << pattern;
        memo->AfterPrint();
    }
    EXPECT_TRUE(Errors().empty());
}
