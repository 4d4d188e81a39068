/*
 * Checks the symbol table of TvsScript, the helpers that index strings and arrays, and procedures
 * run from hand-built statements. Table tests set an owner tag, register symbols under it and then
 * look them up or remove them by that tag. Procedure tests put the procedure into the script, add
 * its parameter, build the body against its local script and call it through a designator. Each
 * fixture test starts with a new script that knows the basic types.
 */
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_tools.h"
#include "script_program.h"

#include "platform/core/text_case.h"
#include "platform/variant/variant_array.h"
#include "tests/support/script_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace script_program;
using enum TvsVarType;

namespace {

class ScriptSymbols : public ::testing::Test {
protected:
    // Done before each test, because declarations such as "x: Integer" refer to these types by
    // name.
    void SetUp() override { AddBasicTypes(script); }
    TvsScript script { nullptr };
};

} // namespace

TEST_F(ScriptSymbols, LaterNamesHideEarlierOnesUntilRemoved)
{
    TObject hostA, hostB;
    // The tag applies to what is registered from here on, so it is set before AddMethod and put
    // back to 0 afterwards. The objects serve only as two distinct owners.
    script.SetOwnerTag(OwnerTagOf(&hostA));
    TvsMethodHelper* first = script.AddMethod("function Twice(x: Integer): Integer", TvsCallMethodNewEvent());
    script.SetOwnerTag(OwnerTagOf(&hostB));
    TvsMethodHelper* second = script.AddMethod("function TWICE(x: Integer): Integer", TvsCallMethodNewEvent());
    script.SetOwnerTag(0);
    EXPECT_EQ(script.Find("twice"), second);
    // Both methods were in the table all along; taking out the later one uncovers the earlier one.
    script.RemoveItems(OwnerTagOf(&hostB));
    EXPECT_EQ(script.Find("Twice"), first);
    // Names fold through the fixed table, Cyrillic included.
    AddVar(script, "Счёт", fvtInt, I(3));
    EXPECT_EQ(VarToStr(script.GetVariables("СЧЁТ")), "3");
}

// A host's items leave from among the others in one go: what stays keeps
// its sorted order and its lookups, an entry the script does not own stays
// whatever its tag, and only a removal changes the table's version.
TEST_F(ScriptSymbols, RemovingOneOwnersItemsKeepsEveryOtherEntryInOrder)
{
    TObject hostA, hostB;
    // Reads the names by index, so a comparison checks the order of the table as well as its
    // contents.
    auto names = [this] {
        std::vector<std::string> list;
        for (int i = 0; i < script.Count(); ++i)
            list.push_back(script.GetItemName(i));
        return list;
    };
    // Taken before anything is added: these are the basic types, which must survive the removal.
    std::vector<std::string> expected = names();
    // Each pass adds three entries: A for hostA, B for hostB and a second A for hostB. After 60
    // passes 120 entries belong to hostB and are spread among the others.
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        script.SetOwnerTag(OwnerTagOf(&hostA));
        script.AddVariable("A" + n, "Integer", I(i));
        script.SetOwnerTag(OwnerTagOf(&hostB));
        script.AddVariable("B" + n, "Integer", I(i));
        // Same name as hostA's: hostB's hides it until it goes.
        script.Add("A" + n, std::make_unique<TvsVariable>("A" + n, fvtInt, "Integer"));
    }
    script.SetOwnerTag(OwnerTagOf(&hostB));
    TvsVariable unowned("Kept", fvtInt, "Integer");
    // Carries the tag that is about to be removed, so only its being unowned can keep it in the
    // table.
    unowned.SetOwnerTag(OwnerTagOf(&hostB));
    script.AddUnowned("Kept", &unowned);
    script.SetOwnerTag(0);
    for (int i = 0; i < 60; ++i)
        expected.push_back("A" + std::to_string(i));
    expected.push_back("Kept");
    // The table's order: by the upper-case name.
    std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return AnsiUpperCase(a) < AnsiUpperCase(b);
    });
    // The 120 are hostB's 60 B entries and its 60 hiding A entries.
    EXPECT_EQ(script.Count(), static_cast<int>(expected.size()) + 120);
    // The hiding entry was given no value, so the lookup yields an empty text and not hostA's 7.
    EXPECT_EQ(VarToStr(script.GetVariables("a7")), "");

    const uint64_t version = script.GetTableVersion();
    script.RemoveItems(OwnerTagOf(&hostB));
    EXPECT_NE(script.GetTableVersion(), version);
    EXPECT_EQ(names(), expected);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(VarToStr(script.GetVariables("a" + std::to_string(i))), std::to_string(i));
        EXPECT_EQ(script.Find("B" + std::to_string(i)), nullptr);
    }
    EXPECT_EQ(script.FindLocal("KEPT"), &unowned);

    // Nothing owned with this tag is left, so the second removal must count as no change.
    const uint64_t after = script.GetTableVersion();
    script.RemoveItems(OwnerTagOf(&hostB));
    EXPECT_EQ(script.GetTableVersion(), after);
    EXPECT_EQ(names(), expected);
    // The variable lives on this function's stack and the script in the fixture, so it has to
    // leave the table before the function ends, or the table would keep a dangling pointer.
    script.Remove(&unowned);
}

TEST_F(ScriptSymbols, FindClimbsParentsFindLocalDoesNot)
{
    TvsScript child(nullptr);
    child.SetParent(&script);
    AddVar(script, "Shared", fvtInt, I(1));
    AddVar(script, "Both", fvtInt, I(1));
    // Add does not look at the parent, so the child gets its own entry, and Find meets it before
    // climbing.
    TvsVariable* own = AddVar(child, "Both", fvtInt, I(2));
    EXPECT_EQ(child.Find("Both"), own);
    EXPECT_NE(child.Find("Shared"), nullptr);
    EXPECT_EQ(child.FindLocal("Shared"), nullptr);
    EXPECT_EQ(child.Find("Missing"), nullptr);
    // A name known in a parent counts as existing for registrations.
    child.AddVariable("Shared", "Integer", I(9));
    EXPECT_EQ(VarToStr(script.GetVariables("Shared")), "1");
}

TEST_F(ScriptSymbols, VariablesByName)
{
    script.AddVariable("x", "Integer", I(1));
    // The second registration is ignored, and the first value stays.
    script.AddVariable("x", "Integer", I(2));
    EXPECT_EQ(VarToStr(script.GetVariables("x")), "1");
    script.SetVariables("x", I(5));
    EXPECT_EQ(VarToStr(script.GetVariables("x")), "5");
    // Setting an unknown name creates a Variant variable, while reading one two lines below gives
    // Null and raises nothing.
    script.SetVariables("fresh", TVariant("new"));
    EXPECT_EQ(script.FindLocal("fresh")->GetTypeName(), "Variant");
    EXPECT_TRUE(VarIsNull(script.GetVariables("nothing")));
    script.AddConst("Limit", "Integer", I(10));
    // Writing to a constant changes nothing and raises no error.
    script.SetVariables("Limit", I(11));
    EXPECT_EQ(VarToStr(script.GetVariables("Limit")), "10");
}

TEST_F(ScriptSymbols, EnumerationsAndSets)
{
    // Names may be separated by commas or blanks, and they are numbered from 0, so c is 2.
    script.AddEnum("TMode", "a, b c");
    EXPECT_EQ(script.FindLocal("TMode")->GetKind(), fvtEnum);
    EXPECT_EQ(VarToStr(script.GetVariables("c")), "2");
    // A second script, because a, b and c already exist in the first and would not be registered
    // again.
    TvsScript other(nullptr);
    // Set members get powers of two, 1, 2 and 4, so that a combination such as a and c is the
    // distinct number 5.
    other.AddEnumSet("TFlags", "a,b,c");
    EXPECT_EQ(VarToStr(other.GetVariables("a")), "1");
    EXPECT_EQ(VarToStr(other.GetVariables("b")), "2");
    EXPECT_EQ(VarToStr(other.GetVariables("c")), "4");
    EXPECT_TRUE(other.FindLocal("c")->GetReadOnly());
    EXPECT_EQ(other.FindLocal("c")->GetTypeName(), "TFlags");
}

TEST(ScriptSymbolTypes, FullTypeNamesAndRequiredParameters)
{
    // Simple kinds give the name of the kind whatever type was declared, so Byte becomes Integer.
    // Classes and enumerations keep their own name, and a constructor counts as Variant.
    struct {
        TvsVarType Kind;
        const char* TypeName;
        const char* Full;
    } cases[] = {
        { fvtInt, "Byte", "Integer" },      { fvtBool, "", "Boolean" },   { fvtFloat, "Double", "Extended" },
        { fvtChar, "", "Char" },            { fvtString, "", "String" },  { fvtClass, "TStringList", "TStringList" },
        { fvtEnum, "TMode", "TMode" },      { fvtArray, "", "Array" },    { fvtVariant, "", "Variant" },
        { fvtConstructor, "", "Variant" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TvsVariable("v", c.Kind, c.TypeName).GetFullTypeName(), c.Full);
    // The default value makes b optional, which leaves only a as required.
    auto method = ParseMethodSyntax("procedure P(a: Integer; b: Integer = 2)", nullptr);
    EXPECT_EQ(method->GetNumberOfRequiredParams(), 1);
}

TEST_F(ScriptSymbols, StringHelperReadsAndWritesOneCharacter)
{
    TvsStringVariable s("s", "String");
    s.SetValue(TVariant("abc"));
    TvsStringHelper helper;
    // The helper gets two things: the variable that a write changes and the text that a read takes
    // its character from. Its parameter 0 is the index, starting at 1.
    helper.SetParentRef(&s);
    helper.SetParentValue(s.GetValue());
    helper.GetParam(0)->SetValue(I(2));
    EXPECT_EQ(VarToStr(helper.GetValue()), "b");
    // Only the first character of the assigned text is used, so "abc" becomes "aXc".
    helper.SetValue(TVariant("Xyz"));
    EXPECT_EQ(VarToStr(s.GetValue()), "aXc");
    // Characters, not bytes.
    s.SetValue(TVariant("жук"));
    // The index 2 from above still applies. Each of these letters takes two bytes in UTF-8, so
    // counting bytes would hit the second half of the first letter.
    helper.SetParentValue(s.GetValue());
    helper.SetValue(TVariant("ё"));
    EXPECT_EQ(VarToStr(s.GetValue()), "жёк");
}

TEST_F(ScriptSymbols, StringIndexOutsideTheTextIsARangeError)
{
    TvsStringVariable s("s", "String");
    s.SetValue(TVariant("abc"));
    TvsStringHelper helper;
    helper.SetParentRef(&s);
    helper.SetParentValue(s.GetValue());
    // The text has three characters, so 1 to 3 are valid; the values just outside and a negative
    // one must fail for reading and writing alike.
    for (int32_t index : { 0, 4, -1 }) {
        helper.GetParam(0)->SetValue(I(index));
        EXPECT_THROW(helper.GetValue(), ERangeError) << index;
        EXPECT_THROW(helper.SetValue(TVariant("x")), ERangeError) << index;
    }
    helper.GetParam(0)->SetValue(I(1));
    // The index is valid here, but an empty text has no character to store.
    EXPECT_THROW(helper.SetValue(TVariant("")), ERangeError);
    // Shows that none of the failed writes changed the text.
    EXPECT_EQ(VarToStr(s.GetValue()), "abc");
}

TEST_F(ScriptSymbols, ArrayHelperIndexesUpToThreeDimensions)
{
    TvsVariable a("a", fvtArray, "");
    // The bounds come in pairs: the first index runs from 0 to 2 and the second from 1 to 3.
    a.SetValue(VarArrayCreate({ 0, 2, 1, 3 }, varVariant));
    TvsArrayHelper helper("__ArrayHelper", -1, fvtVariant, "");
    helper.SetParentRef(&a);
    helper.GetParam(0)->SetValue(I(1));
    helper.GetParam(1)->SetValue(I(2));
    helper.SetValue(TVariant("x"));
    // Handed over after the write, so that the value read from holds the new element.
    helper.SetParentValue(a.GetValue());
    EXPECT_EQ(VarToStr(helper.GetValue()), "x");
    EXPECT_EQ(VarToStr(VarArrayGet(a.GetValue(), { 1, 2 })), "x");
    // Floats round half to even.
    helper.GetParam(0)->SetValue(TVariant(0.5));
    helper.GetParam(1)->SetValue(TVariant(1.5));
    helper.SetValue(TVariant("y"));
    EXPECT_EQ(VarToStr(VarArrayGet(a.GetValue(), { 0, 2 })), "y");
    // Outside the bounds: a range error, nothing written.
    helper.GetParam(0)->SetValue(I(3));
    EXPECT_THROW(helper.SetValue(TVariant("z")), ERangeError);
    EXPECT_THROW(helper.GetValue(), ERangeError);

    TvsVariable four("four", fvtArray, "");
    // Four dimensions are more than the helper handles: a read gives Null and a write does
    // nothing, with no error in either case.
    four.SetValue(VarArrayCreate({ 0, 1, 0, 1, 0, 1, 0, 1 }, varVariant));
    helper.SetParentRef(&four);
    helper.SetParentValue(four.GetValue());
    helper.GetParam(0)->SetValue(I(0));
    EXPECT_TRUE(VarIsNull(helper.GetValue()));
    helper.SetValue(TVariant("ignored"));
    // The element is still Empty, as it was created, and not the Null that the helper's read
    // returns.
    EXPECT_TRUE(VarIsEmpty(VarArrayGet(four.GetValue(), { 0, 0, 0, 0 })));
}

namespace {

// function Fact(n: Integer): Integer;
// begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1) end;
TvsProcVariable* AddFactorial(TvsScript& script)
{
    auto owned = std::make_unique<TvsProcVariable>("Fact", fvtInt, "Integer", &script);
    // Kept before the move into the table: the recursive call below needs the procedure itself as
    // a step.
    TvsProcVariable* fact = owned.get();
    script.Add("Fact", std::move(owned));
    // The parameter, Result and the body belong to this inner script, so the expressions and
    // statements below are built against it and not against the outer one.
    TvsScript& local = fact->GetLocalScript();
    auto n = std::make_unique<TvsParamItem>("n", fvtInt, "Integer", false, false);
    TvsParamItem* param = n.get();
    fact->AddProcParam(std::move(n));
    // Comes with the function and needs no registration; a procedure has no such entry.
    TvsCustomVariable* result = local.FindLocal("Result");

    auto test = std::make_unique<TvsIfStmt>(&local, "2:1", "");
    test->SetCondition(Expr(local, { D(Path(local, param)), Op("<="), C(I(1)) }));
    test->AddStatement(Assign(local, Path(local, result), Const(local, I(1))));
    std::vector<TStep> call;
    call.push_back({ fact, {} });
    // The argument n - 1 is evaluated in the caller's level, before the inner call gives n its new
    // value.
    call[0].Args.push_back(Expr(local, { D(Path(local, param)), Op("-"), C(I(1)) }));
    test->GetElseStmt().AddStatement(
        Assign(local, Path(local, result), Expr(local, { D(Path(local, param)), Op("*"), D(Path(local, std::move(call))) })));
    local.GetRootStatement().AddStatement(std::move(test));
    return fact;
}

} // namespace

// The calls go down to n = 1 and multiply on the way back, 5 * 4 * 3 * 2 * 1. This works only if
// each level finds its own n and Result undisturbed by the level below.
TEST_F(ScriptSymbols, FactorialOfFiveByRecursion)
{
    TvsProcVariable* fact = AddFactorial(script);
    std::vector<TStep> call;
    call.push_back({ fact, {} });
    call[0].Args.push_back(Const(script, I(5)));
    auto designator = Path(script, std::move(call));
    EXPECT_EQ(VarToStr(designator->GetValue()), "120");
    EXPECT_FALSE(fact->GetExecuting());
}

TEST_F(ScriptSymbols, ProcedureValueIsNullAndFlagsComeBackAfterAnException)
{
    auto owned = std::make_unique<TvsProcVariable>("Fail", fvtClass, "", &script, TvsProcVariable::TKind::Procedure);
    TvsProcVariable* proc = owned.get();
    script.Add("Fail", std::move(owned));
    TvsScript& local = proc->GetLocalScript();
    EXPECT_EQ(local.FindLocal("Result"), nullptr);
    // The body is still empty, so the call does nothing and gives Null, the value of a procedure.
    EXPECT_TRUE(VarIsNull(proc->GetValue()));
    // x := 1 div 0, a body that is certain to raise an error while the procedure is running.
    local.GetRootStatement().AddStatement(Assign(local, Path(local, AddVar(local, "x", fvtInt)),
                                                 Expr(local, { C(I(1)), Op("div"), C(I(0)) })));
    script.SetRunningProgram(true);
    EXPECT_THROW(proc->GetValue(), EDivByZero);
    // The exception leaves the call halfway, so the state has to be put back on that path as well.
    // Otherwise the procedure would seem to be still running, and its script would remain the
    // current one.
    EXPECT_FALSE(proc->GetExecuting());
    EXPECT_EQ(script.GetRunningProcScript(), nullptr);
    EXPECT_FALSE(local.GetExitFlag());
}

TEST_F(ScriptSymbols, RecursionRestoresLocalsWhenTheTableGrowsMidCall)
{
    // procedure P(n: Integer); var x: Integer;
    // begin x := n; if n > 0 then begin Grow; P(n - 1) end; Note(x) end;
    // Grow adds a symbol that sorts in front of x to P's local table.
    std::vector<std::string> notes;
    // Numbers the added symbols, so each Grow call makes a new name: a0, a1, a2. Both callbacks
    // use this function's locals by reference, so the methods may be called only while it runs.
    int grown = 0;
    auto owned = std::make_unique<TvsProcVariable>("P", fvtClass, "", &script, TvsProcVariable::TKind::Procedure);
    TvsProcVariable* proc = owned.get();
    script.Add("P", std::move(owned));
    TvsScript& local = proc->GetLocalScript();
    auto n = std::make_unique<TvsParamItem>("n", fvtInt, "Integer", false, false);
    TvsParamItem* param = n.get();
    proc->AddProcParam(std::move(n));
    TvsVariable* x = AddVar(local, "x", fvtInt);
    TvsMethodHelper* grow = script.AddMethod("procedure Grow", [&](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) {
        // These names sort before n and x, so each call shifts both within the table. Saved values
        // matched to variables by index would end up in the wrong ones; -1 is a value x never
        // takes, so a mix-up would show in the notes.
        AddVar(local, "a" + std::to_string(grown++), fvtInt, I(-1));
        return TVariant(int32_t { 0 });
    });
    TvsMethodHelper* note = script.AddMethod("procedure Note(v: Integer)",
                                             [&](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
                                                 notes.push_back(VarToStr(caller.GetVParam(0)));
                                                 return TVariant(int32_t { 0 });
                                             });
    // x takes the value of n before the nested call. Note reads x after that call, so it sees
    // whatever the call left or restored.
    local.GetRootStatement().AddStatement(Assign(local, Path(local, x), Of(local, param)));
    auto test = std::make_unique<TvsIfStmt>(&local, "3:1", "");
    test->SetCondition(Expr(local, { D(Path(local, param)), Op(">"), C(I(0)) }));
    test->AddStatement(Call(local, Path(local, grow)));
    std::vector<TStep> recurse;
    recurse.push_back({ proc, {} });
    recurse[0].Args.push_back(Expr(local, { D(Path(local, param)), Op("-"), C(I(1)) }));
    test->AddStatement(Call(local, Path(local, std::move(recurse))));
    local.GetRootStatement().AddStatement(std::move(test));
    std::vector<TStep> noteCall;
    noteCall.push_back({ note, {} });
    noteCall[0].Args.push_back(Of(local, x));
    local.GetRootStatement().AddStatement(Call(local, Path(local, std::move(noteCall))));

    std::vector<TStep> start;
    start.push_back({ proc, {} });
    start[0].Args.push_back(Const(script, I(3)));
    Path(script, std::move(start))->GetValue();
    // The innermost call, with n = 0, notes first, and then each outer level notes its own x.
    // Without the restore the outer levels would not find their values 1, 2 and 3 again.
    EXPECT_EQ(notes, (std::vector<std::string> { "0", "1", "2", "3" }));
    // Grow runs for n = 3, 2 and 1 but not for 0.
    EXPECT_EQ(grown, 3);
}

TEST_F(ScriptSymbols, RunawayRecursionEndsInACatchableError)
{
    // procedure Deep(n: Integer); begin if n > 0 then Deep(n - 1) end;
    auto owned = std::make_unique<TvsProcVariable>("Deep", fvtClass, "", &script, TvsProcVariable::TKind::Procedure);
    TvsProcVariable* deep = owned.get();
    script.Add("Deep", std::move(owned));
    TvsScript& local = deep->GetLocalScript();
    auto n = std::make_unique<TvsParamItem>("n", fvtInt, "Integer", false, false);
    TvsParamItem* param = n.get();
    deep->AddProcParam(std::move(n));
    auto test = std::make_unique<TvsIfStmt>(&local, "1:1", "");
    // The recursion does end by itself at n = 0, so what stops Deep(100000) is the limit on depth
    // and not an endless loop.
    test->SetCondition(Expr(local, { D(Path(local, param)), Op(">"), C(I(0)) }));
    std::vector<TStep> recurse;
    recurse.push_back({ deep, {} });
    recurse[0].Args.push_back(Expr(local, { D(Path(local, param)), Op("-"), C(I(1)) }));
    test->AddStatement(Call(local, Path(local, std::move(recurse))));
    local.GetRootStatement().AddStatement(std::move(test));

    // try Deep(100000) except end, in the main block.
    auto guarded = std::make_unique<TvsTryStmt>(&script, "1:1", "");
    // The except part has no statements, so the error is swallowed and Execute returns normally;
    // its text remains in ExceptionMessage for the check below.
    guarded->SetKind(TvsTryStmt::TKind::Except);
    std::vector<TStep> start;
    start.push_back({ deep, {} });
    start[0].Args.push_back(Const(script, I(100000)));
    guarded->AddStatement(Call(script, Path(script, std::move(start))));
    script.GetRootStatement().AddStatement(std::move(guarded));
    script.Execute();
    EXPECT_EQ(VarToStr(script.GetVariables("ExceptionMessage")), "Stack overflow in script");
    // The flag must be cleared although thousands of nested calls were left by the exception.
    EXPECT_FALSE(deep->GetExecuting());
    // The next call starts from a clean depth.
    std::vector<TStep> shallow;
    shallow.push_back({ deep, {} });
    shallow[0].Args.push_back(Const(script, I(100)));
    // Deep(100) makes 101 nested calls, well within the limit if counting starts afresh. A depth
    // not taken back while the error unwound would make this call fail too.
    EXPECT_NO_THROW(Path(script, std::move(shallow))->GetValue());
}
