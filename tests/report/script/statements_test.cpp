/*
 * Builds script statements as C++ objects instead of compiling program text, runs them and checks
 * what they did. Statements gather in the script's root statement in the order they are added, and
 * Execute then works through them. The main evidence is a trace: the script procedure Note appends
 * the text of its argument to notes, which shows what ran, in what order and with which values.
 * Variables read after the run, exceptions that leave Execute and the script's control flags
 * supply the rest. Tests that go through several cases reuse one script, so they empty the root
 * statement before each case.
 */
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/statements.h"
#include "report/script/runtime/script.h"
#include "script_program.h"
#include "tests/support/script_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace script_program;
using enum TvsVarType;

namespace {

// GoogleTest makes a new fixture for each test, so variable values and notes do not carry over
// between tests. Cases inside one test do share them.
class ScriptStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddBasicTypes(script);
        // A caught exception leaves its class name and message in these two variables, for
        // instance "EDivByZero" and "Division by zero". The handlers and checks look them up by
        // name, so the names here have to match.
        script.AddVariable("ExceptionClassName", "String", TVariant(""));
        script.AddVariable("ExceptionMessage", "String", TVariant(""));
        // The parameter is a Variant, so integers, floats and strings can all be noted and are
        // compared as text. The lambda captures this because it writes to the fixture's own notes.
        note = script.AddMethod("procedure Note(v: Variant)", [this](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
            notes.push_back(VarToStr(caller.GetVParam(0)));
            return TVariant(int32_t { 0 });
        });
        // Throws whatever it is given: "native" selects a std::runtime_error, other text a script
        // Exception with that message. The return type is spelled out because the lambda has no
        // return statement to deduce TVariant from.
        fail = script.AddMethod("procedure Fail(m: String)", [](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) -> TVariant {
            if (VarToStr(caller.GetVParam(0)) == "native")
                throw std::runtime_error("not a script exception");
            throw Exception(VarToStr(caller.GetVParam(0)));
        });
        // Both start at 0. The while and repeat tests rely on it, as they increment without
        // assigning first.
        i = AddVar(script, "i", fvtInt, I(0));
        j = AddVar(script, "j", fvtInt, I(0));
    }

    // Note(e) in program p.
    std::unique_ptr<TvsCallStmt> Notes(TvsScript& p, std::unique_ptr<TvsCustomVariable> e)
    {
        // The call is built for p, which is the main script or, in the exit test, the local script
        // of a procedure.
        std::vector<TStep> steps;
        steps.push_back({ note, {} });
        // The argument is a unique_ptr, so it is moved in once the step exists; a braced list
        // would have to copy it.
        steps[0].Args.push_back(std::move(e));
        return Call(p, Path(p, std::move(steps)));
    }
    // The argument refers to the variable, not to its value now, so one statement built before a
    // loop notes the current value in every pass.
    std::unique_ptr<TvsCallStmt> Notes(TvsCustomVariable* v) { return Notes(script, Of(script, v)); }
    std::unique_ptr<TvsCallStmt> NotesText(const char* text) { return Notes(script, Const(script, TVariant(text))); }
    std::unique_ptr<TvsCallStmt> Fails(const char* message)
    {
        std::vector<TStep> steps;
        steps.push_back({ fail, {} });
        steps[0].Args.push_back(Const(script, TVariant(message)));
        return Call(script, Path(script, std::move(steps)));
    }
    // The returned statement has a condition and no body yet. What the caller adds with
    // AddStatement runs when the condition holds.
    std::unique_ptr<TvsIfStmt> If(std::unique_ptr<TvsCustomVariable> condition)
    {
        auto statement = std::make_unique<TvsIfStmt>(&script, "1:1", "");
        statement->SetCondition(std::move(condition));
        return statement;
    }
    // Both bounds are constants here and the body is left to the caller. With down set, the loop
    // counts from the first bound towards a lower one.
    std::unique_ptr<TvsForStmt> For(TvsVariable* v, TVariant from, TVariant to, bool down = false)
    {
        auto loop = std::make_unique<TvsForStmt>(&script, "1:1", "");
        loop->SetVariable(v);
        loop->SetStart(Const(script, from));
        loop->SetEnd(Const(script, to));
        loop->SetDown(down);
        return loop;
    }
    // Appends to what the root statement already holds and then runs the whole, so statements a
    // test added earlier execute first. Without a Clear in between, a second Run would repeat the
    // first program too.
    void Run(std::unique_ptr<TvsStatement> statement)
    {
        script.GetRootStatement().AddStatement(std::move(statement));
        script.Execute();
    }

    TvsScript script { nullptr };
    TvsMethodHelper* note { nullptr };
    TvsMethodHelper* fail { nullptr };
    TvsVariable* i { nullptr };
    TvsVariable* j { nullptr };
    // Filled in order of execution, so comparing the whole vector also catches statements that ran
    // twice or too early.
    std::vector<std::string> notes;
};

using TNotes = std::vector<std::string>;

} // namespace

TEST_F(ScriptStatements, PascalForLoops)
{
    // After is the loop variable's text once the loop has ended. It stays on the last value
    // counted, 3 for 1 to 3 and not 4, and an empty range leaves it untouched.
    struct {
        TVariant From;
        TVariant To;
        bool Down;
        TNotes Expected;
        const char* After;
    } cases[] = {
        { I(1), I(0), false, {}, "77" },
        { I(1), I(3), false, { "1", "2", "3" }, "3" },
        { I(5), I(1), true, { "5", "4", "3", "2", "1" }, "1" },
        { I(1), I(5), true, {}, "77" },
        // Float bounds round half to even.
        { TVariant(0.5), TVariant(2.5), false, { "0", "1", "2" }, "2" },
        // Near the ends of the Integer range the count does not overflow.
        { I(INT32_MAX - 1), I(INT32_MAX), false, { "2147483646", "2147483647" }, "2147483647" },
        { I(INT32_MIN + 1), I(INT32_MIN), true, { "-2147483647", "-2147483648" }, "-2147483648" },
    };
    for (const auto& c : cases) {
        notes.clear();
        script.GetRootStatement().Clear();
        // 77 lies outside all the ranges in the table, so finding it afterwards proves that the
        // loop did not even assign its start value.
        i->SetValue(I(77));
        auto loop = For(i, c.From, c.To, c.Down);
        loop->AddStatement(Notes(i));
        Run(std::move(loop));
        EXPECT_EQ(notes, c.Expected) << VarToStr(c.From) << ".." << VarToStr(c.To);
        EXPECT_EQ(VarToStr(i->GetValue()), c.After) << VarToStr(c.From) << ".." << VarToStr(c.To);
    }
}

TEST_F(ScriptStatements, ForLoopBoundsThatAreNoIntegerRaiseTheConversionError)
{
    // NaN has no integer value, 1e10 is beyond 32 bits and "x" is no number. The bounds are
    // converted before the first pass, which is why notes stays empty throughout and needs no
    // clearing.
    for (TVariant bound : { TVariant(std::nan("")), TVariant(1e10), TVariant("x") }) {
        script.GetRootStatement().Clear();
        auto loop = For(i, I(1), bound);
        loop->AddStatement(Notes(i));
        // The loop is added without Run, so that EXPECT_THROW covers Execute alone.
        script.GetRootStatement().AddStatement(std::move(loop));
        EXPECT_THROW(script.Execute(), EVariantError) << VarToStr(bound);
        EXPECT_TRUE(notes.empty());
    }
}

TEST_F(ScriptStatements, ForLoopCountIsFixedBeforeTheFirstIteration)
{
    auto loop = For(i, I(1), I(3));
    loop->AddStatement(Notes(i));
    // The body overwrites i with 10 in each pass, yet 2 and 3 still follow. The loop keeps its own
    // count and sets i anew; comparing i with the end value would stop it after "1".
    loop->AddStatement(Assign(script, Path(script, i), Const(script, I(10))));
    Run(std::move(loop));
    EXPECT_EQ(notes, (TNotes { "1", "2", "3" }));
}

TEST_F(ScriptStatements, AForLoopOverTheWholeIntegerRangeRuns)
{
    // Counted in 32 bits, MinInt to MaxInt would be 0 iterations.
    auto loop = For(i, I(INT32_MIN), I(INT32_MAX));
    loop->AddStatement(Notes(i));
    // Breaks in the third pass, as the full range would take 2^32 passes. The If stands after
    // Note, so the value that triggers the break is still noted.
    auto stop = If(Expr(script, { D(Path(script, i)), Op("="), C(I(INT32_MIN + 2)) }));
    stop->AddStatement(std::make_unique<TvsBreakStmt>(&script, "1:1", ""));
    loop->AddStatement(std::move(stop));
    Run(std::move(loop));
    EXPECT_EQ(notes, (TNotes { "-2147483648", "-2147483647", "-2147483646" }));
    // The loop that was left has consumed the flag. Were it still set, statements after the loop
    // would be skipped as well.
    EXPECT_FALSE(script.GetBreakFlag());
}

TEST_F(ScriptStatements, BasicForLoops)
{
    // Without a step the loop counts up by 1, so 3 to 1 runs no pass, while step -1 gives 3, 2, 1.
    // A step of 0.5 from 1 to 2 includes the end value, and i holds 1,5 although it was added as
    // fvtInt.
    struct {
        TVariant From;
        TVariant To;
        TVariant Step; // Null: no step
        TNotes Expected;
    } cases[] = {
        { I(1), I(2), TVariant(0.5), { "1", "1,5", "2" } },
        { I(3), I(1), I(-1), { "3", "2", "1" } },
        { I(3), I(1), Null(), {} },
        { I(1), I(3), Null(), { "1", "2", "3" } },
    };
    for (const auto& c : cases) {
        notes.clear();
        script.GetRootStatement().Clear();
        auto loop = std::make_unique<TvsVbForStmt>(&script, "1:1", "");
        loop->SetVariable(i);
        loop->SetStart(Const(script, c.From));
        loop->SetEnd(Const(script, c.To));
        // SetStep is left out for a Null step, so that the row tests the loop's own default.
        if (!VarIsNull(c.Step))
            loop->SetStep(Const(script, c.Step));
        loop->AddStatement(Notes(i));
        Run(std::move(loop));
        EXPECT_EQ(notes, c.Expected) << VarToStr(c.From) << ".." << VarToStr(c.To);
    }
}

TEST_F(ScriptStatements, BreakEndsOnlyTheInnerLoop)
{
    // for i := 1 to 2 do for j := 1 to 3 do begin if j = 2 then break; Note(j) end; Note(i)
    auto inner = For(j, I(1), I(3));
    auto test = If(Expr(script, { D(Path(script, j)), Op("="), C(I(2)) }));
    test->AddStatement(std::make_unique<TvsBreakStmt>(&script, "1:1", ""));
    inner->AddStatement(std::move(test));
    inner->AddStatement(Notes(j));
    auto outer = For(i, I(1), I(2));
    outer->AddStatement(std::move(inner));
    outer->AddStatement(Notes(i));
    Run(std::move(outer));
    EXPECT_EQ(notes, (TNotes { "1", "1", "1", "2" }));
}

TEST_F(ScriptStatements, ContinueSkipsTheRestOfAWhileBody)
{
    // while i < 4 do begin i++; if i = 2 then continue; Note(i) end
    auto loop = std::make_unique<TvsWhileStmt>(&script, "1:1", "");
    // The condition is tested before the increment. With i at 3 the body still runs, raises i to 4
    // and notes it, so the trace ends with 4 and lacks just the 2 that continue skipped.
    loop->SetCondition(Expr(script, { D(Path(script, i)), Op("<"), C(I(4)) }));
    // A call with "+" increments the variable its path leads to, which stands for i++.
    loop->AddStatement(Call(script, Path(script, i), "+"));
    auto test = If(Expr(script, { D(Path(script, i)), Op("="), C(I(2)) }));
    test->AddStatement(std::make_unique<TvsContinueStmt>(&script, "1:1", ""));
    loop->AddStatement(std::move(test));
    loop->AddStatement(Notes(i));
    Run(std::move(loop));
    EXPECT_EQ(notes, (TNotes { "1", "3", "4" }));
    EXPECT_FALSE(script.GetContinueFlag());
}

TEST_F(ScriptStatements, RepeatAndDoWhile)
{
    // repeat i++ until i >= 3; then do j++ while j < 2 (the inverse form)
    auto repeat = std::make_unique<TvsRepeatStmt>(&script, "1:1", "");
    repeat->AddStatement(Call(script, Path(script, i), "+"));
    // Tested after the body, and true ends the loop: i goes 1, 2, 3 and stops there.
    repeat->SetCondition(Expr(script, { D(Path(script, i)), Op(">="), C(I(3)) }));
    auto doWhile = std::make_unique<TvsRepeatStmt>(&script, "1:1", "");
    doWhile->AddStatement(Call(script, Path(script, j), "+"));
    doWhile->SetCondition(Expr(script, { D(Path(script, j)), Op("<"), C(I(2)) }));
    // Turns the test round, so the loop goes on while the condition is true. j reaches 1, 1 < 2
    // holds and a second pass makes it 2. Without the inverse, j would stop at 1.
    doWhile->SetInverse(true);
    script.GetRootStatement().AddStatement(std::move(repeat));
    Run(std::move(doWhile));
    EXPECT_EQ(VarToStr(i->GetValue()), "3");
    EXPECT_EQ(VarToStr(j->GetValue()), "2");
}

TEST_F(ScriptStatements, ExitLeavesTheProcedureOnlyAndEndsTheMainBlock)
{
    auto owned = std::make_unique<TvsProcVariable>("P", fvtClass, "", &script, TvsProcVariable::TKind::Procedure);
    // Ownership moves to the script in Add below, so the raw pointer is taken first, for filling
    // the body and building the call.
    TvsProcVariable* proc = owned.get();
    script.Add("P", std::move(owned));
    TvsScript& local = proc->GetLocalScript();
    local.GetRootStatement().AddStatement(Notes(local, Const(local, TVariant("in P"))));
    // Ends the procedure's local script. The main script must not see this exit, or "main goes on"
    // would be missing from the trace.
    local.GetRootStatement().AddStatement(std::make_unique<TvsExitStmt>(&local, "1:1", ""));
    local.GetRootStatement().AddStatement(Notes(local, Const(local, TVariant("after exit in P"))));
    script.GetRootStatement().AddStatement(Call(script, Path(script, proc)));
    script.GetRootStatement().AddStatement(NotesText("main goes on"));
    // This one belongs to the main script and ends its run, so the statement handed to Run is not
    // reached. The flag is cleared again by the time Execute returns.
    script.GetRootStatement().AddStatement(std::make_unique<TvsExitStmt>(&script, "1:1", ""));
    Run(NotesText("after exit in main"));
    EXPECT_EQ(notes, (TNotes { "in P", "main goes on" }));
    EXPECT_FALSE(script.GetExitFlag());
}

TEST_F(ScriptStatements, CaseRunsTheFirstMatchingBranchOrTheElsePart)
{
    for (auto [value, expected] : std::vector<std::pair<int, TNotes>> {
             { 2, { "first" } }, { 5, { "second" } }, { 9, { "else" } } }) {
        notes.clear();
        script.GetRootStatement().Clear();
        auto statement = std::make_unique<TvsCaseStmt>(&script, "1:1", "");
        statement->SetCondition(Const(script, I(value)));
        auto first = std::make_unique<TvsCaseSelector>(&script, "1:1", "");
        // Covers 1 to 3 and so also takes 2, which the second selector lists as well. For the
        // value 2 the trace holds "first" alone: the selectors are tried in order and the search
        // ends at the first match.
        first->SetSetExpression(Set(script, { { 1, 3 } }));
        first->AddStatement(NotesText("first"));
        auto second = std::make_unique<TvsCaseSelector>(&script, "1:1", "");
        second->SetSetExpression(Set(script, { { 2 }, { 5 } }));
        second->AddStatement(NotesText("second"));
        statement->AddStatement(std::move(first));
        statement->AddStatement(std::move(second));
        // The else part belongs to the case statement itself and runs when no selector matches,
        // here for 9.
        statement->GetElseStmt().AddStatement(NotesText("else"));
        Run(std::move(statement));
        EXPECT_EQ(notes, expected) << value;
    }
}

TEST_F(ScriptStatements, TryFinallyRunsWholeAndKeepsExitBreakAndContinue)
{
    // try Note('a'); exit; Note('b') finally Note('f1'); Note('f2') end; Note('after')
    auto guarded = std::make_unique<TvsTryStmt>(&script, "1:1", "");
    guarded->AddStatement(NotesText("a"));
    guarded->AddStatement(std::make_unique<TvsExitStmt>(&script, "1:1", ""));
    guarded->AddStatement(NotesText("b"));
    // Two statements, because a pending exit could let the first through and skip the second. The
    // handler has to run to its end with the exit set aside, and the exit must then still prevent
    // "after".
    guarded->GetHandler().AddStatement(NotesText("f1"));
    guarded->GetHandler().AddStatement(NotesText("f2"));
    script.GetRootStatement().AddStatement(std::move(guarded));
    Run(NotesText("after"));
    EXPECT_EQ(notes, (TNotes { "a", "f1", "f2" }));

    for (bool isBreak : { true, false }) {
        // for i := 1 to 3 do begin try if i = 2 then break/continue finally Note('f') end; Note(i) end
        notes.clear();
        // The tree from the first half contains an exit, which would end the run before the new
        // loop starts.
        script.GetRootStatement().Clear();
        auto loop = For(i, I(1), I(3));
        auto inner = std::make_unique<TvsTryStmt>(&script, "1:1", "");
        auto test = If(Expr(script, { D(Path(script, i)), Op("="), C(I(2)) }));
        if (isBreak)
            test->AddStatement(std::make_unique<TvsBreakStmt>(&script, "1:1", ""));
        else
            test->AddStatement(std::make_unique<TvsContinueStmt>(&script, "1:1", ""));
        inner->AddStatement(std::move(test));
        inner->GetHandler().AddStatement(NotesText("f"));
        loop->AddStatement(std::move(inner));
        loop->AddStatement(Notes(i));
        Run(std::move(loop));
        // With break, pass 1 gives f, 1 and pass 2 gives f and leaves the loop. With continue,
        // pass 2 gives f alone and pass 3 adds f, 3. If the handler lost the flag, a 2 would
        // appear.
        EXPECT_EQ(notes, isBreak ? (TNotes { "f", "1", "f" }) : (TNotes { "f", "1", "f", "f", "3" }));
    }
}

TEST_F(ScriptStatements, TryFinallyPassesTheExceptionOnAfterItsHandler)
{
    auto guarded = std::make_unique<TvsTryStmt>(&script, "1:1", "");
    guarded->AddStatement(Fails("boom"));
    guarded->GetHandler().AddStatement(NotesText("cleanup"));
    script.GetRootStatement().AddStatement(std::move(guarded));
    // The handler runs and the exception still leaves Execute, since finally does not count as
    // catching it.
    EXPECT_THROW(script.Execute(), Exception);
    EXPECT_EQ(notes, (TNotes { "cleanup" }));
}

TEST_F(ScriptStatements, TryExceptCatchesScriptExceptionsWithClassAndMessage)
{
    // Failing builds the tokens of an expression that raises an error when evaluated. A null
    // Message means that just the class name is compared.
    struct {
        std::vector<TToken> (*Failing)(TvsScript&);
        const char* ClassName;
        const char* Message;
    } cases[] = {
        { [](TvsScript&) { return std::vector<TToken> { C(I(1)), Op("div"), C(I(0)) }; }, "EDivByZero", "Division by zero" },
        { [](TvsScript&) { return std::vector<TToken> { C(I(1)), Op("/"), C(I(0)) }; }, "EZeroDivide",
          "Floating point division by zero" },
        { [](TvsScript&) { return std::vector<TToken> { C(TVariant("x")), Op("-"), C(I(1)) }; }, "EVariantTypeCastError", nullptr },
    };
    for (const auto& c : cases) {
        notes.clear();
        script.GetRootStatement().Clear();
        auto guarded = std::make_unique<TvsTryStmt>(&script, "1:1", "");
        guarded->SetKind(TvsTryStmt::TKind::Except);
        guarded->AddStatement(Assign(script, Path(script, i), Expr(script, c.Failing(script))));
        guarded->AddStatement(NotesText("not reached"));
        // Noting the class name inside the handler shows that the variable is already set when the
        // handler starts, not merely once the run is over.
        guarded->GetHandler().AddStatement(Notes(script.FindLocal("ExceptionClassName")));
        script.GetRootStatement().AddStatement(std::move(guarded));
        // "after" in the trace shows that a caught error ends at the try statement and the script
        // goes on behind it.
        Run(NotesText("after"));
        EXPECT_EQ(notes, (TNotes { c.ClassName, "after" }));
        if (c.Message) {
            EXPECT_EQ(VarToStr(script.GetVariables("ExceptionMessage")), c.Message);
        }
    }
    // A script's own exception.
    notes.clear();
    script.GetRootStatement().Clear();
    auto guarded = std::make_unique<TvsTryStmt>(&script, "1:1", "");
    guarded->SetKind(TvsTryStmt::TKind::Except);
    guarded->AddStatement(Fails("my message"));
    guarded->GetHandler().AddStatement(Notes(script.FindLocal("ExceptionMessage")));
    Run(std::move(guarded));
    EXPECT_EQ(notes, (TNotes { "my message" }));
    // The variables keep their values after Execute returns, so they can be read from outside the
    // script.
    EXPECT_EQ(VarToStr(script.GetVariables("ExceptionClassName")), "Exception");
}

TEST_F(ScriptStatements, TryExceptLetsForeignExceptionsPass)
{
    auto guarded = std::make_unique<TvsTryStmt>(&script, "1:1", "");
    guarded->SetKind(TvsTryStmt::TKind::Except);
    guarded->AddStatement(Fails("native"));
    guarded->GetHandler().AddStatement(NotesText("caught"));
    script.GetRootStatement().AddStatement(std::move(guarded));
    // A std::runtime_error is not a script Exception, so the except part neither runs nor stops it
    // and the host program receives it unchanged.
    EXPECT_THROW(script.Execute(), std::runtime_error);
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(script.GetExitFlag());
}

TEST_F(ScriptStatements, CForLoops)
{
    // for (i = 10; i < 3; i++) Note(i): only the first part runs.
    auto never = std::make_unique<TvsCppForStmt>(&script, "1:1", "");
    never->GetFirstStmt().AddStatement(Assign(script, Path(script, i), Const(script, I(10))));
    never->SetCondition(Expr(script, { D(Path(script, i)), Op("<"), C(I(3)) }));
    never->GetSecondStmt().AddStatement(Call(script, Path(script, i), "+"));
    never->AddStatement(Notes(i));
    script.GetRootStatement().AddStatement(std::move(never));
    // for (j = 0; j < 3; j++) Note(j)
    auto loop = std::make_unique<TvsCppForStmt>(&script, "1:1", "");
    loop->GetFirstStmt().AddStatement(Assign(script, Path(script, j), Const(script, I(0))));
    loop->SetCondition(Expr(script, { D(Path(script, j)), Op("<"), C(I(3)) }));
    // The second statement runs after the body, which is why 0 is the first value noted and 3 is
    // not noted.
    loop->GetSecondStmt().AddStatement(Call(script, Path(script, j), "+"));
    loop->AddStatement(Notes(j));
    Run(std::move(loop));
    EXPECT_EQ(VarToStr(i->GetValue()), "10");
    EXPECT_EQ(notes, (TNotes { "0", "1", "2" }));
}

TEST_F(ScriptStatements, IncrementsDecrementsAndCompoundAssignments)
{
    // Integer results that leave the 32-bit range widen to Int64 instead of wrapping: 65536 *
    // 65536 gives 4294967296. Division yields a Double even for two integers, 5 / 2 giving 2,5,
    // and += joins strings.
    struct {
        TVariant Start;
        std::string Kind; // "++", "--", "+=", "-=", "*=", "/="
        TVariant Operand;
        const char* Result;
        TVarType Type;
    } cases[] = {
        { I(5), "++", Null(), "6", varInteger },
        { I(5), "--", Null(), "4", varInteger },
        { I(INT32_MAX), "++", Null(), "2147483648", varInt64 },
        { I(INT32_MIN), "--", Null(), "-2147483649", varInt64 },
        { I(5), "+=", I(3), "8", varInteger },
        { I(INT32_MAX), "+=", I(1), "2147483648", varInt64 },
        { I(5), "-=", I(3), "2", varInteger },
        { I(65536), "*=", I(65536), "4294967296", varInt64 },
        { I(5), "/=", I(2), "2,5", varDouble },
        { TVariant("ab"), "+=", TVariant("c"), "abc", varString },
    };
    for (const auto& c : cases) {
        script.GetRootStatement().Clear();
        TvsVariable* v = AddVar(script, "v" + c.Kind, fvtVariant, c.Start);
        // Rows of the same kind share a variable name, such as "v++". Setting the value here makes
        // each row begin from its own Start.
        v->SetValue(c.Start);
        std::unique_ptr<TvsStatement> statement;
        if (c.Kind == "++" || c.Kind == "--")
            statement = Call(script, Path(script, v), c.Kind == "++" ? "+" : "-");
        else if (c.Kind == "+=")
            statement = Assign<TvsAssignPlusStmt>(script, Path(script, v), Const(script, c.Operand));
        else if (c.Kind == "-=")
            statement = Assign<TvsAssignMinusStmt>(script, Path(script, v), Const(script, c.Operand));
        else if (c.Kind == "*=")
            statement = Assign<TvsAssignMulStmt>(script, Path(script, v), Const(script, c.Operand));
        else
            statement = Assign<TvsAssignDivStmt>(script, Path(script, v), Const(script, c.Operand));
        Run(std::move(statement));
        EXPECT_EQ(VarToStr(v->GetValue()), c.Result) << VarToStr(c.Start) << c.Kind;
        // The text alone cannot tell an Integer from an Int64 of equal value, so the type is
        // compared too.
        EXPECT_EQ(VarType(v->GetValue()), c.Type) << VarToStr(c.Start) << c.Kind;
    }
}

TEST_F(ScriptStatements, TerminateStopsAtTheNextStatement)
{
    // while true do begin i++; if i = 3 then Stop end; with Stop calling Terminate
    TvsMethodHelper* stop = script.AddMethod("procedure Stop", [this](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) {
        script.Terminate();
        return TVariant(int32_t { 0 });
    });
    auto loop = std::make_unique<TvsRepeatStmt>(&script, "1:1", "");
    loop->AddStatement(Call(script, Path(script, i), "+"));
    auto test = If(Expr(script, { D(Path(script, i)), Op("="), C(I(3)) }));
    test->AddStatement(Call(script, Path(script, stop)));
    loop->AddStatement(std::move(test));
    loop->AddStatement(Notes(i));
    // A constant false means that the repeat loop has no end of its own; Terminate is what stops
    // it. Passes 1 and 2 are noted. In pass 3 Stop runs, then Note(i), the loop and "after" are
    // all abandoned.
    loop->SetCondition(Const(script, TVariant(false)));
    script.GetRootStatement().AddStatement(std::move(loop));
    Run(NotesText("after"));
    EXPECT_EQ(notes, (TNotes { "1", "2" }));
    EXPECT_FALSE(script.GetTerminated());
    // The next run starts with cleared flags.
    notes.clear();
    script.GetRootStatement().Clear();
    // Would note nothing if the termination of the previous run were still in force.
    Run(NotesText("again"));
    EXPECT_EQ(notes, (TNotes { "again" }));
}

TEST_F(ScriptStatements, TheLineHookSeesEveryStatementAndCanStopTheScript)
{
    std::vector<std::string> lines;
    // Called with a statement's position before that statement executes. Terminating at "3:1"
    // therefore skips the third assignment itself: i keeps 2, and the hook does not see "4:1".
    script.OnRunLine = [&](TvsScript& sender, const std::string&, const std::string& pos) {
        lines.push_back(pos);
        if (pos == "3:1")
            sender.Terminate();
    };
    script.GetRootStatement().AddStatement(Assign(script, Path(script, i), Const(script, I(1)), "1:1"));
    script.GetRootStatement().AddStatement(Assign(script, Path(script, i), Const(script, I(2)), "2:1"));
    script.GetRootStatement().AddStatement(Assign(script, Path(script, i), Const(script, I(3)), "3:1"));
    Run(Assign(script, Path(script, i), Const(script, I(4)), "4:1"));
    EXPECT_EQ(lines, (std::vector<std::string> { "1:1", "2:1", "3:1" }));
    EXPECT_EQ(VarToStr(i->GetValue()), "2");
}

TEST_F(ScriptStatements, WithEvaluatesItsObjectOnce)
{
    // Pascal identifiers cannot start with a digit, so a variable named "0" cannot clash with one
    // a script declares.
    auto hidden = std::make_unique<TvsVariable>("0", fvtVariant, "");
    TvsVariable* var = hidden.get();
    script.Add("0", std::move(hidden));
    auto with = std::make_unique<TvsWithStmt>(&script, "1:1", "");
    with->SetDesignator(Of(script, i));
    with->SetVariable(var);
    // Set after the statement was built. The 42 found in the hidden variable shows that the
    // designator is evaluated when the with statement runs, and its result stored there.
    i->SetValue(I(42));
    Run(std::move(with));
    EXPECT_EQ(VarToStr(var->GetValue()), "42");
}
