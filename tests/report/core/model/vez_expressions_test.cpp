/*
 * Checks that expression texts are compiled once each into functions of a cache script and then
 * run from there, with names taken from the report's own script. The fixture builds that script
 * and hands it to the cache, and each test sends texts through Calc and reads back the value and
 * the error text. What was compiled shows in three places: the function names in the cache script,
 * its table version and the entry count.
 */
#include "report/core/model/vez_expressions.h"

#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_symbols.h"
#include "report/script/system/sys_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A report's script as the cache sees it: the system modules, a variable
// and the Get function that angle-bracketed names turn into.
class ExpressionCache : public ::testing::Test {
protected:
    ExpressionCache()
    {
        vsRegisterSysFunctions();
        script.AddRTTI();
        script.AddVariable("x", "Integer", TVariant(int32_t { 7 }));
        // The handler records the names it is asked for, so a test can tell that <Price> arrived
        // as the plain text Price.
        script.AddMethod("function Get(Name: String): Variant",
            [this](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
                GetNames.push_back(VarToStr(caller.GetVParam(0)));
                return TVariant(int32_t { 40 });
            });
    }

    TVariant Calc(const std::string& expression)
    {
        TVariant value = cache.Calc(expression, error, &script);
        return value;
    }
    bool Has(const std::string& name) const { return cache.GetCacheScript().FindLocal(name) != nullptr; }

    // Declared before cache, which takes its address, so it is built first and destroyed last. The
    // constructor body runs after both, so x and Get join a script the cache already points to.
    TvsScript script { nullptr };
    TvezExpressionCache cache { &script };
    std::string error;
    std::vector<std::string> GetNames;
};

} // namespace

TEST_F(ExpressionCache, EachLanguageCompilesAnExpressionIntoAFunctionSeeingTheGivenScript)
{
    struct TCase {
        const char* Language;
        const char* Expression;
    };
    for (const TCase& c : std::vector<TCase> { { "PascalScript", "x * 6 + <Price>" }, { "C++Script", "x * 6 + <Price>" },
             { "BasicScript", "x * 6 + <Price>" }, { "JScript", "x * 6 + <Price>" }, { "pascalscript", "x * 6 + <Price>" } }) {
        SCOPED_TRACE(c.Language);
        // Clearing restarts the numbering, which is why every language finds its function under
        // ru3f0.
        cache.Clear();
        GetNames.clear();
        cache.SetScriptLanguage(c.Language);
        // 7 * 6 + 40, with x from the variable and 40 from Get.
        EXPECT_EQ(VarToStr(Calc(c.Expression)), "82");
        EXPECT_EQ(error, "");
        EXPECT_TRUE(Has("ru3f0"));
        EXPECT_EQ(GetNames, std::vector<std::string> { "Price" });
    }
}

TEST_F(ExpressionCache, DistinctTextsGetNumberedFunctionsAndARepeatRunsTheStoredOneWithoutCompiling)
{
    EXPECT_EQ(VarToStr(Calc("1 + 2")), "3");
    EXPECT_EQ(VarToStr(Calc("2 * 3")), "6");
    EXPECT_TRUE(Has("ru3f0"));
    EXPECT_TRUE(Has("ru3f1"));
    const uint64_t compiled = cache.GetCacheScript().GetTableVersion();
    // Repeats the older of the two texts, so the lookup has to go by text and not by the last
    // function used.
    for (int row = 0; row < 100; ++row)
        ASSERT_EQ(VarToStr(Calc("1 + 2")), "3");
    EXPECT_EQ(cache.GetCacheScript().GetTableVersion(), compiled);
    EXPECT_EQ(cache.Count(), 2);

    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_FALSE(Has("ru3f0"));
    // This text was ru3f1 before the clearing and is ru3f0 now.
    EXPECT_EQ(VarToStr(Calc("2 * 3")), "6");
    EXPECT_TRUE(Has("ru3f0"));
    EXPECT_FALSE(Has("ru3f1"));
}

TEST_F(ExpressionCache, TextsDifferingOnlyInLetterCaseKeepTheirOwnFunctions)
{
    // The text is the key and must match exactly: folding case would make 'ABC' return abc.
    EXPECT_EQ(VarToStr(Calc("'abc'")), "abc");
    EXPECT_EQ(VarToStr(Calc("'ABC'")), "ABC");
    EXPECT_EQ(VarToStr(Calc("'abc'")), "abc");
    EXPECT_EQ(cache.Count(), 2);
}

TEST_F(ExpressionCache, FailuresGiveNullAndTheirMessageAndLeaveTheCacheUsable)
{
    struct TCase {
        const char* Expression;
        const char* ErrorStart;
    };
    for (const TCase& c : std::vector<TCase> { { "1 +", "Ошибка в выражении '1 +': " }, { "x div 0", "" },
             { "Unknown1 + 1", "Ошибка в выражении 'Unknown1 + 1': " } }) {
        SCOPED_TRACE(c.Expression);
        EXPECT_TRUE(VarIsNull(Calc(c.Expression)));
        EXPECT_FALSE(error.empty());
        // rfind from position 0 can only match at the start. An empty ErrorStart always matches,
        // so for x div 0 only the presence of a message is checked.
        EXPECT_EQ(error.rfind(c.ErrorStart, 0), 0u) << error;
        EXPECT_EQ(VarToStr(Calc("x + 1")), "8");
        EXPECT_EQ(error, "");
    }
    // The run-time failure was compiled and is not compiled again.
    const uint64_t compiled = cache.GetCacheScript().GetTableVersion();
    EXPECT_TRUE(VarIsNull(Calc("x div 0")));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(cache.GetCacheScript().GetTableVersion(), compiled);
}

TEST_F(ExpressionCache, TheMainScriptKeepsItsRunningMarkAfterACallThatRaised)
{
    script.SetRunningProgram(true);
    // Starts as true so that a Probe that never ran would fail the check below.
    bool markWhileRunning = true;
    script.AddMethod("function Probe: Integer",
        [&](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) {
            markWhileRunning = script.GetRunningProgram();
            return TVariant(int32_t { 1 });
        });
    EXPECT_EQ(VarToStr(Calc("Probe")), "1");
    EXPECT_FALSE(markWhileRunning);
    EXPECT_TRUE(script.GetRunningProgram());
    // The division raises inside the call, so the mark has to be put back on that path too.
    Calc("1 div 0");
    EXPECT_TRUE(script.GetRunningProgram());
}
