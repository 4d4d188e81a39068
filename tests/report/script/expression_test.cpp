/*
 * Tests how expressions are built, typed and evaluated. Most cases are written as short texts that
 * the fixture's Parse splits into tokens; Expr turns the tokens into a tree and reports where
 * operand types clash. Tests that need negative numbers, arrays, sets or classes as operands pass
 * tokens to Expr directly. The checks cover the kind known before evaluation, the value and
 * variant type after it, and the exceptions raised on the way. Later tests cover rewriting into
 * compound assignments, writing through an expression and the limit on depth.
 */
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/expression.h"
#include "report/script/runtime/script.h"
#include "script_program.h"

#include "platform/variant/variant_array.h"
#include "platform/variant/variant_object.h"
#include "tests/support/script_values.h"

#include <gtest/gtest.h>

using namespace script_program;
using enum TvsVarType;

namespace {

class ScriptExpression : public ::testing::Test {
protected:
    void SetUp() override { AddBasicTypes(script); }

    // An expression from space-separated tokens: integers, floats with a
    // ".", 'text', true/false, and operator texts.
    std::unique_ptr<TvsExpression> Parse(const std::string& text, std::string* errorPos = nullptr)
    {
        std::vector<TToken> tokens;
        size_t i = 0;
        // Counts words, not characters. In "1 + 'a'" the plus is the second word, so an error
        // there is reported at "1:2".
        int column = 0;
        while (i < text.size()) {
            size_t end = text.find(' ', i);
            if (end == std::string::npos)
                end = text.size();
            std::string word = text.substr(i, end - i);
            i = end + 1;
            std::string pos = "1:" + std::to_string(++column);
            if (word.empty())
                continue;
            // Cuts off the two quotes, so 'a' becomes a. The text was already split at spaces, so
            // a literal cannot contain one.
            if (word[0] == '\'')
                tokens.push_back(C(TVariant(word.substr(1, word.size() - 2))));
            else if (word == "true" || word == "false")
                tokens.push_back(C(TVariant(word == "true")));
            else if (std::isdigit(static_cast<unsigned char>(word[0])))
                tokens.push_back(C(ParserStringToVariant(word)));
            else if (TvsCustomVariable* symbol = script.FindLocal(word))
                tokens.push_back(D(Path(script, symbol), pos));
            else
                tokens.push_back(Op(word, pos));
            // Constants are created without a position, so it is set here for whichever kind of
            // token was added last.
            tokens.back().Pos = pos;
        }
        // A caller that has no interest in type clashes leaves errorPos null.
        return Expr(script, std::move(tokens), errorPos);
    }

    TvsScript script { nullptr };
};

} // namespace

// Several rows show grouping by their value. "8 - 2 - 1" is 5 and not 7 because it goes left to
// right; "2 * 3 div 4" is 6 div 4 = 1, where the other grouping would give 0; "unminus 2 + 3" is 1
// and not -5 because the sign binds first. "1 strcat 2" adds the integers and gives 3, while the
// same operator joins texts.
TEST_F(ScriptExpression, PrioritiesTypesAndResults)
{
    struct {
        const char* Text;
        TvsVarType Type;
        const char* Value;
    } cases[] = {
        { "1 + 2 * 3", fvtInt, "7" },
        { "( 1 + 2 ) * 3", fvtInt, "9" },
        { "8 - 2 - 1", fvtInt, "5" },
        { "2 * 3 div 4", fvtInt, "1" },
        { "( ( 2 ) )", fvtInt, "2" },
        { "2 * ( 3 + ( 4 - 1 ) ) - 1", fvtInt, "11" },
        { "unminus 2 * 3", fvtInt, "-6" },
        { "unminus 2 + 3", fvtInt, "1" },
        { "not true = false", fvtBool, "True" },
        { "5 / 2", fvtFloat, "2,5" },
        { "5 div 2", fvtInt, "2" },
        { "7 mod 3", fvtInt, "1" },
        { "1 + 2.5", fvtFloat, "3,5" },
        { "2.5 * 2", fvtFloat, "5" },
        { "'a' = 'a'", fvtBool, "True" },
        { "'a' + 'b'", fvtString, "ab" },
        { "'b' > 'a'", fvtBool, "True" },
        { "12 and 10", fvtInt, "8" },
        { "12 or 3", fvtInt, "15" },
        { "12 xor 10", fvtInt, "6" },
        { "1 shl 4", fvtInt, "16" },
        { "256 shr 4", fvtInt, "16" },
        { "true and false", fvtBool, "False" },
        { "true or false", fvtBool, "True" },
        { "true xor true", fvtBool, "False" },
        { "3 <> 4", fvtBool, "True" },
        { "3 <= 3", fvtBool, "True" },
        { "3 >= 4", fvtBool, "False" },
        { "'a' strcat 'b'", fvtString, "ab" },
        { "1 strcat 2", fvtInt, "3" },
    };
    for (const auto& c : cases) {
        std::string errorPos;
        auto expression = Parse(c.Text, &errorPos);
        // Stops at a clash, since the kind and value of an expression that failed its type check
        // mean nothing here.
        ASSERT_EQ(errorPos, "") << c.Text;
        // The kind is checked before GetValue, so it comes from the types of the operands and not
        // from a computed result.
        EXPECT_EQ(expression->GetKind(), c.Type) << c.Text;
        EXPECT_EQ(VarToStr(expression->GetValue()), c.Value) << c.Text;
        EXPECT_TRUE(expression->GetReadOnly()) << c.Text;
    }
}

// The position belongs to the operator whose operands do not fit. In "1 + 2 + 'x' = 3" the first
// sum is fine and the second plus, word 4, fails. In the last row both inner comparisons are
// wrong, and the left one, word 3, is the one reported.
TEST_F(ScriptExpression, TypeClashesReportTheFirstFailingNode)
{
    // The variables are typed by class name, so the class is registered first. Two objects may be
    // compared for equality, but adding or ordering them is a clash.
    script.AddClass(TClassRef::Of<TObject>(), "");
    AddVar(script, "obj", fvtClass)->SetTypeName("TObject");
    AddVar(script, "other", fvtClass)->SetTypeName("TObject");
    struct {
        const char* Text;
        const char* ErrorPos; // "" when the types fit
    } cases[] = {
        { "'a' = true", "1:2" },      { "1 + 'a'", "1:2" },          { "'a' - 'b'", "1:2" },
        { "'a' * 2", "1:2" },         { "true + true", "1:2" },      { "true < false", "1:2" },
        { "true = false", "" },       { "obj = other", "" },         { "obj <> other", "" },
        { "obj + other", "1:2" },     { "obj < other", "1:2" },      { "1 + 2 + 'x' = 3", "1:4" },
        { "( 'a' = 1 ) = ( 2 = 'b' )", "1:3" },
    };
    for (const auto& c : cases) {
        std::string errorPos;
        // The result is dropped on purpose: a clash is reported through errorPos and not by an
        // exception.
        Parse(c.Text, &errorPos);
        EXPECT_EQ(errorPos, c.ErrorPos) << c.Text;
    }
}

// The probe returns true and counts its calls. It stays uncalled after "false and", runs once for
// "true and", and is skipped again for "true or", so the count ends at 1.
TEST_F(ScriptExpression, BooleanAndOrEvaluateTheRightSideOnlyWhenNeeded)
{
    int calls = 0;
    TvsMethodHelper* probe = script.AddMethod("function Probe: Boolean", [&](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) {
        ++calls;
        return TVariant(true);
    });
    auto andFalse = Expr(script, { C(TVariant(false)), Op("and"), D(Path(script, probe)) });
    EXPECT_FALSE(andFalse->GetValue().AsBoolean());
    EXPECT_EQ(calls, 0);
    auto andTrue = Expr(script, { C(TVariant(true)), Op("and"), D(Path(script, probe)) });
    EXPECT_TRUE(andTrue->GetValue().AsBoolean());
    EXPECT_EQ(calls, 1);
    auto orTrue = Expr(script, { C(TVariant(true)), Op("or"), D(Path(script, probe)) });
    EXPECT_TRUE(orTrue->GetValue().AsBoolean());
    EXPECT_EQ(calls, 1);
}

// A result that does not fit 32 bits widens to varInt64 instead of wrapping: 65536 * 65536 gives
// 4294967296. Shift counts outside the width, such as 64, -1 or 100, give a plain integer 0.
TEST_F(ScriptExpression, DivisionAndOverflowGoThroughTheVariantOperators)
{
    const TVariant minInt(int32_t { INT32_MIN });
    struct {
        TVariant A;
        const char* Op;
        TVariant B;
        const char* Value;
        TVarType Type;
    } cases[] = {
        { minInt, "div", I(-1), "2147483648", varInt64 },
        { I(INT32_MAX), "+", I(1), "2147483648", varInt64 },
        { minInt, "-", I(1), "-2147483649", varInt64 },
        { I(65536), "*", I(65536), "4294967296", varInt64 },
        { I(1), "shl", I(40), "1099511627776", varInt64 },
        { I(1), "shl", I(64), "0", varInteger },
        { I(1), "shl", I(-1), "0", varInteger },
        { I(-1), "shr", I(100), "0", varInteger },
        { I(7), "mod", I(-1), "0", varInteger },
    };
    for (const auto& c : cases) {
        // Built from tokens directly, because Parse recognises a number by a leading digit and so
        // cannot produce a negative constant.
        TVariant v = Expr(script, { C(c.A), Op(c.Op), C(c.B) })->GetValue();
        EXPECT_EQ(VarToStr(v), c.Value) << VarToStr(c.A) << " " << c.Op << " " << VarToStr(c.B);
        EXPECT_EQ(VarType(v), c.Type) << VarToStr(c.A) << " " << c.Op << " " << VarToStr(c.B);
    }
    // The exception depends on the operator. Integer div and mod raise EDivByZero, even for 0 div
    // 0, while "/" is a float division also for integers and raises EZeroDivide.
    EXPECT_THROW(Parse("1 div 0")->GetValue(), EDivByZero);
    EXPECT_THROW(Parse("1 mod 0")->GetValue(), EDivByZero);
    EXPECT_THROW(Parse("1 / 0")->GetValue(), EZeroDivide);
    EXPECT_THROW(Parse("1.5 / 0")->GetValue(), EZeroDivide);
    // Zero by zero has no result: an invalid operation.
    EXPECT_THROW(Parse("0.0 / 0.0")->GetValue(), EInvalidOp);
    EXPECT_THROW(Parse("0 / 0")->GetValue(), EInvalidOp);
    EXPECT_THROW(Parse("0 div 0")->GetValue(), EDivByZero);
}

// A Null between two elements joins them into a range, so 1, Null, 5, 9 means 1..5 and 9. That is
// why 3 is found although it is not an element, and 7 is not.
TEST_F(ScriptExpression, InScansAnArrayWithRanges)
{
    TvsVariable* a = AddVar(script, "arr", fvtVariant, VarArrayOf({ I(1), Null(), I(5), I(9) }));
    for (auto [value, in] : std::vector<std::pair<int, bool>> { { 3, true }, { 9, true }, { 7, false }, { 0, false }, { 1, true } }) {
        auto expression = Expr(script, { C(I(value)), Op("in"), D(Path(script, a)) });
        EXPECT_EQ(expression->GetValue().AsBoolean(), in) << value;
    }
}

// The scan has to follow the array's own bounds, here 1..3. The Null at the end has no upper
// element and opens no range, so 5 is not found; 3 is not found either, because 2 and 4 stand side
// by side without a Null.
TEST_F(ScriptExpression, InOnAOneBasedArrayWithATrailingNull)
{
    TVariant array = VarArrayCreate({ 1, 3 }, varVariant);
    VarArrayPut(array, I(2), { 1 });
    VarArrayPut(array, I(4), { 2 });
    VarArrayPut(array, Null(), { 3 });
    TvsVariable* a = AddVar(script, "arr", fvtVariant, array);
    for (auto [value, in] : std::vector<std::pair<int, bool>> { { 2, true }, { 4, true }, { 3, false }, { 5, false } }) {
        auto expression = Expr(script, { C(I(value)), Op("in"), D(Path(script, a)) });
        EXPECT_EQ(expression->GetValue().AsBoolean(), in) << value;
    }
}

TEST_F(ScriptExpression, InWithANumberOnTheRightIsAVariantTypeError)
{
    EXPECT_THROW(Parse("1 in 2")->GetValue(), EVariantError);
}

// A set's value uses the same encoding as the arrays above: 1 and 3..5 become the four elements 1,
// 3, Null, 5, with the Null at index 2. A set without elements contains nothing, not even 0.
TEST_F(ScriptExpression, SetsHoldElementsAndRanges)
{
    auto set = Set(script, { { 1 }, { 3, 5 } });
    for (auto [value, in] : std::vector<std::pair<int, bool>> { { 1, true }, { 2, false }, { 3, true }, { 4, true }, { 5, true }, { 6, false } })
        EXPECT_EQ(set->Check(I(value)), in) << value;
    TVariant values = set->GetValue();
    EXPECT_EQ(VarArrayHighBound(values, 1), 3);
    EXPECT_TRUE(VarIsNull(VarArrayGet(values, { 2 })));
    EXPECT_FALSE(TvsSetExpression().Check(I(0)));
    auto expression = Expr(script, { C(I(4)), Op("in"), S(Set(script, { { 3, 5 } })) });
    EXPECT_EQ(expression->GetKind(), fvtBool);
    EXPECT_TRUE(expression->GetValue().AsBoolean());
}

class TExprShape : public TObject {
};
// Empty like its base; the pair exists to give the test below a class and a descendant.
class TExprCircle : public TExprShape {
};

// A circle is also a shape, but a bare shape is not a circle. A nil object belongs to no class and
// gives false instead of an exception.
TEST_F(ScriptExpression, IsTestsTheObjectsClass)
{
    TvsClassVariable* shape = script.AddClass(TClassRef::Of<TExprShape>(), "TObject");
    TvsClassVariable* circle = script.AddClass(TClassRef::Of<TExprCircle>(), "TExprShape");
    TExprCircle object;
    TExprShape base;
    for (auto [obj, cls, is] : std::vector<std::tuple<TObject*, TvsClassVariable*, bool>> {
             { &object, shape, true }, { &object, circle, true }, { &base, circle, false }, { nullptr, shape, false } }) {
        auto expression = Expr(script, { C(VarFromObject(obj)), Op("is"), D(Path(script, cls)) });
        EXPECT_EQ(expression->GetValue().AsBoolean(), is);
    }
}

// Optimize splits "x + 2" into the operator "+" and the remaining operand 2; a blank operator
// means that the expression was left whole. With x = 5, "1 - x" stays whole and gives -4, since
// subtraction cannot be turned round, whereas "3 + x" can. For texts the order matters, so "'a' +
// s" stays whole as "ab" and "s + 'a'" is split.
TEST_F(ScriptExpression, AssignmentsOfTheTargetPlusSomethingBecomeCompound)
{
    TvsVariable* x = AddVar(script, "x", fvtInt, I(5));
    TvsVariable* s = AddVar(script, "s", fvtString, TVariant("b"));
    struct {
        TvsVariable* Target;
        std::vector<std::string> Words; // the target's name stands for the target
        const char* Modificator;
        const char* Rest;
    } cases[] = {
        { x, { "x", "-", "1" }, "-", "1" },
        { x, { "1", "-", "x" }, " ", "-4" },
        { x, { "x", "+", "2" }, "+", "2" },
        { x, { "3", "+", "x" }, "+", "3" },
        { x, { "2", "*", "x" }, "*", "2" },
        { x, { "x", "/", "2" }, "/", "2" },
        { x, { "x", "div", "2" }, " ", "2" },
        { s, { "'a'", "+", "s" }, " ", "ab" },
        { s, { "s", "+", "'a'" }, "+", "a" },
    };
    for (const auto& c : cases) {
        std::string text;
        for (const std::string& w : c.Words)
            text += (text.empty() ? "" : " ") + w;
        auto expression = Parse(text);
        // A second path to the same variable, apart from the one inside the expression, so the
        // match cannot rest on the two designators being one object.
        auto target = Path(script, c.Target);
        std::string modificator;
        // Changes the expression itself, so the value read below is that of the remaining operand
        // when the split succeeded.
        expression->Optimize(target.get(), modificator);
        EXPECT_EQ(modificator, c.Modificator) << text;
        EXPECT_EQ(VarToStr(expression->GetValue()), c.Rest) << text;
    }
}

// For a lone variable SingleItem returns the variable itself and writes go through to it. For a
// lone constant it returns the root node, and for a compound expression null.
TEST_F(ScriptExpression, SingleItemsAndWritingThroughADesignator)
{
    TvsVariable* x = AddVar(script, "x", fvtInt, I(5));
    auto single = Of(script, x);
    EXPECT_EQ(single->SingleItem(), x);
    EXPECT_FALSE(single->GetReadOnly());
    single->SetValue(I(8));
    EXPECT_EQ(VarToStr(x->GetValue()), "8");
    auto constant = Const(script, I(1));
    EXPECT_EQ(constant->SingleItem(), constant->GetRoot());
    EXPECT_EQ(Parse("1 + 2")->SingleItem(), nullptr);
    auto sum = Parse("x + 1");
    // A sum has no place to store a value, so the write is ignored and x keeps its 8.
    sum->SetValue(I(0));
    EXPECT_EQ(VarToStr(x->GetValue()), "8");
}

// A chain of equal operators groups to the left, so without a single parenthesis the tree gets one
// level deeper per plus. The ten extra terms take it past the limit, and the error is raised while
// the tree is built, before an evaluation could recurse into it.
TEST_F(ScriptExpression, ALongChainIsRefusedInsteadOfRecursingWithoutLimit)
{
    std::vector<TToken> tokens { C(I(1)) };
    for (int i = 0; i < kMaxExpressionDepth + 10; ++i) {
        tokens.push_back(Op("+"));
        tokens.push_back(C(I(1)));
    }
    EXPECT_THROW(Expr(script, std::move(tokens)), EvsScriptError);
}
