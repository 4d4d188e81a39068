/*
 * Checks how a path of steps is turned into a value that a script can read, write or call. The
 * tests build by hand the steps a compile would produce and mostly let Path choose the designator
 * class, and the evaluation then goes through GetValue and SetValue. Indexed strings and arrays
 * get special forms, which are checked by type as well as by result. The later tests deal with
 * what reaches a callee, the type a constructor call has, and members that are resolved at their
 * first evaluation.
 */
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/designator.h"
#include "report/script/runtime/script.h"
#include "script_program.h"

#include "platform/variant/variant_array.h"
#include "tests/support/script_values.h"

#include <gtest/gtest.h>

using namespace script_program;
using enum TvsVarType;

namespace {

class ScriptDesignator : public ::testing::Test {
protected:
    void SetUp() override { AddBasicTypes(script); }
    TvsScript script { nullptr };
};

} // namespace

// Script strings count from 1: index 2 of "abc" is "b", and writing "X" there gives "aXc".
TEST_F(ScriptDesignator, StringCharactersThroughTheFastForm)
{
    TvsVariable* s = AddVar(script, "s", fvtString, TVariant("abc"));
    std::vector<TStep> steps;
    steps.push_back({ s, {} });
    // The second step is the string helper with the index.
    TvsStringHelper helper;
    // The step holds the helper's address without owning it. The helper is declared before the
    // designators, so it is destroyed after them.
    steps.push_back({ &helper, {} });
    steps[1].Args.push_back(Const(script, I(2)));
    auto designator = Path(script, std::move(steps));
    // Without this check the test could pass through a general designator and say nothing about
    // the fast form.
    ASSERT_NE(dynamic_cast<TvsStringDesignator*>(designator.get()), nullptr);
    EXPECT_EQ(VarToStr(designator->GetValue()), "b");
    designator->SetValue(TVariant("X"));
    EXPECT_EQ(VarToStr(s->GetValue()), "aXc");
    // Index 9 lies beyond the three characters. Building the path still succeeds; the range error
    // comes at evaluation, for reads and writes alike, and leaves the string unchanged.
    std::vector<TStep> outside;
    outside.push_back({ s, {} });
    outside.push_back({ &helper, {} });
    outside[1].Args.push_back(Const(script, I(9)));
    auto beyond = Path(script, std::move(outside));
    EXPECT_THROW(beyond->GetValue(), ERangeError);
    EXPECT_THROW(beyond->SetValue(TVariant("x")), ERangeError);
    EXPECT_EQ(VarToStr(s->GetValue()), "aXc");
}

TEST_F(ScriptDesignator, TwoDimensionalArrayElementsInPlace)
{
    // The bounds come in pairs, low then high, so the indexes run 0..2 and 0..3.
    TvsVariable* a = AddVar(script, "a", fvtArray, VarArrayCreate({ 0, 2, 0, 3 }, varVariant));
    auto helper = std::make_unique<TvsArrayHelper>("__a", 2, fvtVariant, "");
    // Links the variable to the helper that describes its elements. The script becomes the
    // helper's owner two lines below, so the raw pointer is taken before the move.
    a->SetRefItem(helper.get());
    TvsArrayHelper* raw = helper.get();
    script.Add("__a", std::move(helper));
    // Makes a new designator for a[i, j]; both indexes are arguments of the helper's step.
    auto element = [&](int i, int j) {
        std::vector<TStep> steps;
        steps.push_back({ a, {} });
        steps.push_back({ raw, {} });
        steps[1].Args.push_back(Const(script, I(i)));
        steps[1].Args.push_back(Const(script, I(j)));
        return Path(script, std::move(steps));
    };
    auto d = element(1, 2);
    ASSERT_NE(dynamic_cast<TvsArrayDesignator*>(d.get()), nullptr);
    d->SetValue(TVariant("x"));
    // Reads the element from the variable's own array and not through the designator, which proves
    // that the write did not land in a temporary copy.
    EXPECT_EQ(VarToStr(VarArrayGet(a->GetValue(), { 1, 2 })), "x");
    EXPECT_EQ(VarToStr(d->GetValue()), "x");
    // Writing does not copy the array: its storage stays the variable's own.
    const TVarArrayData* before = static_cast<const TVariant&>(a->GetPValue()).GetArrayData();
    element(0, 0)->SetValue(I(5));
    EXPECT_EQ(static_cast<const TVariant&>(a->GetPValue()).GetArrayData(), before);
    // Row 3 and column 4 are each one past their upper bound, so both dimensions are checked, one
    // by a write and the other by a read.
    EXPECT_THROW(element(3, 0)->SetValue(I(1)), ERangeError);
    EXPECT_THROW(element(0, 4)->GetValue(), ERangeError);
}

// Both variables start at 1 and both parameters are incremented inside the procedure. The
// increment of v reaches x, which becomes 2, while w works on a value of its own and y stays 1.
TEST_F(ScriptDesignator, VarParametersOfScriptProceduresReachTheCaller)
{
    // procedure Bump(var v: Integer; w: Integer); begin v := v + 1; w := w + 1 end;
    auto owned = std::make_unique<TvsProcVariable>("Bump", fvtClass, "", &script, TvsProcVariable::TKind::Procedure);
    TvsProcVariable* bump = owned.get();
    script.Add("Bump", std::move(owned));
    TvsScript& local = bump->GetLocalScript();
    // The last argument marks a var parameter, and it is the one difference between v and w apart
    // from their names.
    auto v = std::make_unique<TvsParamItem>("v", fvtInt, "Integer", false, true);
    auto w = std::make_unique<TvsParamItem>("w", fvtInt, "Integer", false, false);
    TvsParamItem* pv = v.get();
    TvsParamItem* pw = w.get();
    bump->AddProcParam(std::move(v));
    bump->AddProcParam(std::move(w));
    // The target and the operand need separate paths, because the statement and the expression
    // each take over the one they are given.
    local.GetRootStatement().AddStatement(Assign(local, Path(local, pv), Expr(local, { D(Path(local, pv)), Op("+"), C(I(1)) })));
    local.GetRootStatement().AddStatement(Assign(local, Path(local, pw), Expr(local, { D(Path(local, pw)), Op("+"), C(I(1)) })));
    TvsVariable* x = AddVar(script, "x", fvtInt, I(1));
    TvsVariable* y = AddVar(script, "y", fvtInt, I(1));
    std::vector<TStep> call;
    call.push_back({ bump, {} });
    // The argument is an expression made of nothing but the variable. Such an expression can be
    // written through, which is how a var parameter finds its way back to x.
    call[0].Args.push_back(Of(script, x));
    call[0].Args.push_back(Of(script, y));
    Path(script, std::move(call))->GetValue();
    EXPECT_EQ(VarToStr(x->GetValue()), "2");
    EXPECT_EQ(VarToStr(y->GetValue()), "1");
}

TEST_F(ScriptDesignator, MacroFunctionsReceiveTheArgumentsSourceText)
{
    std::vector<std::string> seen;
    // One callback serves both functions, so a difference in what it records can come from the
    // declaration alone.
    auto record = [&](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
        seen.push_back(VarToStr(caller.GetVParam(0)));
        return TVariant(int32_t { 0 });
    };
    TvsMethodHelper* macro = script.AddMethod("macrofunction Show(e: Variant): Integer", record);
    TvsMethodHelper* plain = script.AddMethod("function ShowValue(e: Variant): Integer", record);
    for (TvsMethodHelper* method : { macro, plain }) {
        auto argument = Expr(script, { C(I(1)), Op("+"), C(I(2)) });
        // The expression is put together from tokens, so its source text has to be supplied. The
        // macro receives this text, "1 + 2", and the plain function receives the computed 3.
        argument->SetSource("1 + 2");
        std::vector<TStep> call;
        call.push_back({ method, {} });
        call[0].Args.push_back(std::move(argument));
        Path(script, std::move(call))->GetValue();
    }
    EXPECT_EQ(seen, (std::vector<std::string> { "1 + 2", "3" }));
}

// The helper itself has the kind fvtConstructor and a declaration rewritten as a function. A path
// that goes through the class must instead present itself as an object of that class, so that its
// result can be used as one.
TEST_F(ScriptDesignator, ConstructorCallsHaveTheTypeOfTheirClass)
{
    TvsClassVariable* cls = script.AddClass(TClassRef::Of<TComponent>(), "TObject");
    TvsMethodHelper* create = cls->AddConstructor("constructor Create(AOwner: TComponent)", TvsCallMethodNewEvent());
    EXPECT_EQ(create->GetKind(), fvtConstructor);
    EXPECT_EQ(create->GetDeclaration(), "function Create(AOwner: TComponent): Constructor");
    // The class step comes before the constructor step, and the kind and type name are read after
    // Finalize. Nothing is evaluated, so the empty callback does no harm.
    auto designator = std::make_unique<TvsDesignator>(&script);
    designator->AddStep(cls);
    designator->AddStep(create);
    designator->Finalize();
    EXPECT_EQ(designator->GetKind(), fvtClass);
    EXPECT_EQ(designator->GetTypeName(), "TComponent");
}

// What a compile leaves for a member resolved at run time: it counts its
// builds and, when told to, fails as an undeclared member does.
class TCountingBinding final : public TvsLateBinding {
public:
    TCountingBinding(TvsVariable* target, int& builds, bool fail)
        : FTarget(target)
        , FBuilds(builds)
        , FFail(fail)
    {
    }

    // Counts before it can fail, so failed attempts show up in the counter too. On success it
    // returns a finished one-step path to the target.
    std::unique_ptr<TvsDesignator> Build(TvsScript& s) override
    {
        ++FBuilds;
        if (FFail)
            throw EvsScriptError("Undeclared identifier: 'Nothing'");
        auto built = std::make_unique<TvsDesignator>(&s);
        built->AddStep(FTarget);
        built->Finalize();
        return built;
    }

private:
    TvsVariable* FTarget;
    // A reference to the test's own counter, which stays readable after the designator has
    // disposed of the binding. The counter has to outlive the binding.
    int& FBuilds;
    bool FFail;
};

// Both designators share one counter. Two reads of the first add one build, so the built path is
// kept; two reads of the failing one add two, taking the count from 1 to 3.
TEST_F(ScriptDesignator, LateBoundMembersAreBuiltOnceAtTheFirstEvaluation)
{
    TvsVariable* target = AddVar(script, "target", fvtInt, I(42));
    int builds = 0;
    TvsDesignator late(&script);
    late.SetLateBinding(std::make_unique<TCountingBinding>(target, builds, false));
    EXPECT_EQ(VarToStr(late.GetValue()), "42");
    EXPECT_EQ(VarToStr(late.GetValue()), "42");
    EXPECT_EQ(builds, 1);

    TvsDesignator failing(&script);
    failing.SetLateBinding(std::make_unique<TCountingBinding>(target, builds, true));
    EXPECT_THROW(failing.GetValue(), EvsScriptError);
    EXPECT_EQ(builds, 2);
    // A failed build is tried again: the steps kept for the compile stop
    // short of the member and must never be walked as if they were it.
    EXPECT_THROW(failing.GetValue(), EvsScriptError);
    EXPECT_EQ(builds, 3);
}
