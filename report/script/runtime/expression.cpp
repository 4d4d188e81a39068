/*
 * Builds and evaluates the operator trees behind script expressions. Operands and operators reach
 * TvsExpression in source order; each new node is hung below FCurrent or, for a binary operator,
 * placed by climbing the parents by priority. Finalize then drops the placeholder root, works out
 * types from the leaves up and settles whether the result can be assigned to. From there GetValue
 * and Test pull values up through the tree, with short paths for 32-bit integers and text.
 * Optimize and AppendChain inspect the finished tree for assignments that read their own target.
 * Parents own their children, while FParent is a plain back pointer.
 */
#include "report/script/runtime/expression.h"

#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_messages.h"
#include "report/script/runtime/script_tools.h"

#include "platform/core/text_case.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_object.h"

#include <array>
#include <climits>

// ---------------------------------------------------------------- arithmetic

TVariant vsBinaryOp(const TVariant& a, const TVariant& b, TVarOp op)
{
    // Shifts are settled before the general path because the count decides the width of the
    // result. Null on either side gives Null before the count is converted.
    if (op == TVarOp::opShiftLeft || op == TVarOp::opShiftRight) {
        if (VarIsNull(a) || VarIsNull(b))
            return Null();
        int64_t count = b.AsInt64();
        // C++ leaves a 64-bit shift by a negative count or by 64 and more undefined, so such
        // counts yield integer 0 without shifting.
        if (count < 0 || count > 63)
            return TVariant(int32_t { 0 });
        // Counts 32 to 63 do not fit a 32-bit operand, so the left side is widened first: 1 shl 40
        // is worked out on a 64-bit 1.
        if (count >= 32)
            return VarBinaryOp(TVariant(a.AsInt64()), b, op);
        return VarBinaryOp(a, b, op);
    }
    // Joins only when both sides are already text. Text plus a number goes on to VarBinaryOp and
    // its own rule; converting the right side is left to vsPlusValue with strcat.
    if (op == TVarOp::opAdd && VarIsStr(a) && VarIsStr(b))
        return vsConcat(a, b);
    // The variant layer reports one error for every zero divisor; it is translated here by
    // operator, so that "/" raises EInvalidOp or EZeroDivide while the integer operators raise
    // EDivByZero.
    try {
        return VarBinaryOp(a, b, op);
    } catch (const EVariantDivByZeroError&) {
        // Zero divided by zero has no result at all: an invalid operation,
        // as the platform's floating-point rule has it, not a division of
        // something by zero.
        if (op == TVarOp::opDivide && a.AsDouble() == 0)
            throw EInvalidOp();
        if (op == TVarOp::opDivide)
            throw EZeroDivide("Floating point division by zero");
        throw EDivByZero("Division by zero");
    }
}

// With strcat set, a text on the left turns the right side into text as well, so "a" + 5 joins to
// "a5". The left operand alone decides: 5 + "a" takes the ordinary addition even with strcat set.
TVariant vsPlusValue(const TVariant& a, const TVariant& b, bool strcat)
{
    if (strcat && VarIsStr(a)) {
        auto text = [](const TVariant& v) { return v.GetVarType() == varString ? v : TVariant(VarToStr(v)); };
        return vsConcat(text(a), text(b));
    }
    return vsBinaryOp(a, b, TVarOp::opAdd);
}

// ---------------------------------------------------------------- nodes

TvsExpressionNode::TvsExpressionNode(TvsVarType kind, const std::string& typeName)
    : TvsCustomVariable("", kind, typeName)
{
}

// Fills the left slot first and the right one after it, so the order of calls decides which side
// an operand lands on. AddOperator relies on this: it attaches the taken-over operand first, and
// the next operand read becomes the right one.
void TvsExpressionNode::AttachChild(std::unique_ptr<TvsExpressionNode> child)
{
    child->FParent = this;
    if (!FLeft)
        FLeft = std::move(child);
    else
        FRight = std::move(child);
}

// Hands ownership back to the caller with the parent link cleared. A null child is allowed and
// gives null back, which the closing of empty brackets and Finalize on an empty expression depend
// on.
std::unique_ptr<TvsExpressionNode> TvsExpressionNode::DetachChild(TvsExpressionNode* child)
{
    std::unique_ptr<TvsExpressionNode> taken;
    if (FLeft.get() == child)
        taken = std::move(FLeft);
    else if (FRight.get() == child)
        taken = std::move(FRight);
    if (taken)
        taken->FParent = nullptr;
    return taken;
}

// Swaps in the same slot, so the replacement keeps the side of the node it displaces. The child
// must belong to this node: whatever is not the left child is taken to be the right one. The
// replacement must not be null.
std::unique_ptr<TvsExpressionNode> TvsExpressionNode::ReplaceChild(TvsExpressionNode* child,
                                                                  std::unique_ptr<TvsExpressionNode> replacement)
{
    std::unique_ptr<TvsExpressionNode>& slot = FLeft.get() == child ? FLeft : FRight;
    std::unique_ptr<TvsExpressionNode> taken = std::move(slot);
    if (taken)
        taken->FParent = nullptr;
    replacement->FParent = this;
    slot = std::move(replacement);
    return taken;
}

namespace {

// Everything outside the listed types, Null included, counts as an integer. The nodes built on
// Null() therefore have to set their kind again in their own constructors.
TvsVarType KindOfValue(const TVariant& value)
{
    switch (VarType(value)) {
    case varBoolean: return TvsVarType::fvtBool;
    case varSingle:
    case varDouble:
    case varCurrency: return TvsVarType::fvtFloat;
    case varString:
    case varOleStr: return TvsVarType::fvtString;
    default: return TvsVarType::fvtInt;
    }
}

} // namespace

// General truth test: evaluates the node through the virtual GetValue and converts the result. The
// comparison nodes override it and come back here when their integer path does not apply.
bool TvsExpressionNode::Test()
{
    TVariant value = GetValue();
    // Booleans are stored as the number 0 or 1: read without the general
    // conversion.
    if (value.GetVarType() == varBoolean)
        return value.GetIntegerBits() != 0;
    return value.AsBoolean();
}

TvsOperandNode::TvsOperandNode(const TVariant& value)
    : TvsExpressionNode(KindOfValue(value), "")
{
    FValue = value;
    // The direct pointer lets parents read the constant without a call or a copy. It points into
    // this very object, so the node has to stay where it was allocated.
    FDirect = &FValue;
}

// FSource is initialised from FDesignator, not from the moved-out parameter, so FDesignator has to
// be declared before it in the class.
TvsDesignatorNode::TvsDesignatorNode(std::unique_ptr<TvsDesignator> designator)
    : TvsOperandNode(Null())
    , FDesignator(std::move(designator))
    , FSource(FDesignator.get())
{
    SetKind(FDesignator->GetKind());
    SetTypeName(FDesignator->GetTypeName());
    // The base constructor pointed FDirect at its own Null value; left like that, parents would
    // read Null instead of asking the designator.
    FDirect = nullptr;
    // Only a plain variable whose value is stored can be read directly. The pointer goes to the
    // variable's own storage, so later assignments to it are seen. Other designators keep FDirect
    // null and are evaluated on each read.
    if (dynamic_cast<TvsVariableDesignator*>(FDesignator.get()) && FDesignator->GetRefItem()) {
        FSource = FDesignator->GetRefItem();
        if (FSource->GetValueStored())
            FDirect = &FSource->GetPValue();
    }
}

TvsSetNode::TvsSetNode(std::unique_ptr<TvsSetExpression> set)
    : TvsOperandNode(Null())
    , FSet(std::move(set))
{
    SetKind(TvsVarType::fvtVariant);
    // A set has no single value to read directly. InValue recognises the node by its type and asks
    // the set itself.
    FDirect = nullptr;
}

TvsOperatorNode::TvsOperatorNode(TvsOperatorType op)
    : TvsExpressionNode(TvsVarType::fvtVariant, "")
    , FOp(op)
{
}

// A lower number binds tighter. AddOperator climbs past nodes whose number is not above that of
// the new operator, so the opening bracket (6) and the root (7) stop every binary operator, and
// the closing bracket (5) climbs past all but those two. Comparisons, "in" and "is" take the
// default 4.
int TvsOperatorNode::Priority() const
{
    using enum TvsOperatorType;
    switch (FOp) {
    case opNot:
    case opUnMinus: return 1;
    case opMul:
    case opDivFloat:
    case opDivInt:
    case opMod:
    case opAnd:
    case opShl:
    case opShr: return 2;
    case opPlus:
    case opMinus:
    case opOr:
    case opXor: return 3;
    case opRightBracket: return 5;
    case opLeftBracket: return 6;
    case opNone: return 7;
    default: return 4;
    }
}

namespace {

TVariant Compare(const TVariant& a, const TVariant& b, TVarCmp op)
{
    return TVariant(VarCmp(a, b, op));
}

} // namespace

// General evaluation for an operator. The left side runs first, and the right side runs only once
// it is known to be needed; a missing operand counts as Null.
TVariant TvsOperatorNode::GetValue()
{
    using enum TvsOperatorType;
    TvsExpressionNode* left = GetLeft();
    TvsExpressionNode* right = GetRight();
    TVariant a = left ? left->GetValue() : Null();
    // The flag is set by CheckTypes when both sides are Boolean. False or b equals b, and True and
    // b equals b, so the right value is returned as it is when the left one does not settle the
    // result.
    if (FShortCircuit && (FOp == opOr || FOp == opAnd)) {
        bool stop = FOp == opOr ? a.AsBoolean() : !a.AsBoolean();
        if (stop)
            return a;
        return right ? right->GetValue() : Null();
    }
    switch (FOp) {
    case opNone:
    case opLeftBracket:
    case opRightBracket: return a;
    case opNot: return VarNot(a);
    case opUnMinus: return VarNeg(a);
    // "in" and "is" get only the left value: a set is checked without being turned into a value,
    // and a class name on the right is looked up, not evaluated.
    case opIn: return InValue(a);
    case opIs: return IsValue(a);
    default: break;
    }
    TVariant b = right ? right->GetValue() : Null();
    return Apply(a, b);
}

// Combines two values that are already evaluated, without touching the children. It picks the
// operation by FOp, so a node's class and its stored operator have to agree.
TVariant TvsOperatorNode::Apply(const TVariant& a, const TVariant& b) const
{
    using enum TvsOperatorType;
    switch (FOp) {
    case opGreat: return Compare(a, b, TVarCmp::opGt);
    case opLess: return Compare(a, b, TVarCmp::opLt);
    case opLessEq: return Compare(a, b, TVarCmp::opLe);
    case opGreatEq: return Compare(a, b, TVarCmp::opGe);
    case opNonEq: return Compare(a, b, TVarCmp::opNe);
    case opEq: return Compare(a, b, TVarCmp::opEq);
    case opPlus: return vsPlusValue(a, b, FStrCat);
    case opMinus: return vsBinaryOp(a, b, TVarOp::opSubtract);
    case opMul: return vsBinaryOp(a, b, TVarOp::opMultiply);
    case opDivFloat: return vsBinaryOp(a, b, TVarOp::opDivide);
    case opDivInt: return vsBinaryOp(a, b, TVarOp::opIntDivide);
    case opMod: return vsBinaryOp(a, b, TVarOp::opModulus);
    case opAnd: return vsBinaryOp(a, b, TVarOp::opAnd);
    case opOr: return vsBinaryOp(a, b, TVarOp::opOr);
    case opXor: return vsBinaryOp(a, b, TVarOp::opXor);
    case opShl: return vsBinaryOp(a, b, TVarOp::opShiftLeft);
    case opShr: return vsBinaryOp(a, b, TVarOp::opShiftRight);
    default: return Null();
    }
}

namespace {

// The operator is a template argument, so each instance keeps just one test on the sign of the
// byte comparison.
template<TvsOperatorType Op>
bool TextOrder(std::string_view a, std::string_view b)
{
    using enum TvsOperatorType;
    const int order = a.compare(b);
    if constexpr (Op == opGreat)
        return order > 0;
    else if constexpr (Op == opLess)
        return order < 0;
    else if constexpr (Op == opLessEq)
        return order <= 0;
    else if constexpr (Op == opGreatEq)
        return order >= 0;
    else if constexpr (Op == opNonEq)
        return order != 0;
    else
        return order == 0;
}

} // namespace

// Fast evaluation for the operators with an integer path. It fetches both operands, directly where
// possible, and leaves the calculation to IntegerValue.
template<TvsOperatorType Op>
TVariant TvsOperatorNode::BinaryValue()
{
    using enum TvsOperatorType;
    TvsExpressionNode* left = GetLeft();
    TvsExpressionNode* right = GetRight();
    // The qualified call goes to the general version itself; an unqualified one would reach the
    // override, which calls this method again without end.
    if (!left || !right) [[unlikely]]
        return TvsOperatorNode::GetValue();
    // Operands read without running anything are not copied. The left
    // one is copied when the right one runs something, which might change
    // it: the left value is the one from before.
    const TVariant* a = left->GetDirect();
    const TVariant* b = right->GetDirect();
    if (a && b)
        return IntegerValue<Op>(*a, *b);
    // The two statements fix the order: the left value is held before the right side runs. In x +
    // F(), where F assigns x, the sum uses the old x.
    TVariant heldA = a ? *a : left->GetValue();
    TVariant heldB = b ? *b : right->GetValue();
    return IntegerValue<Op>(heldA, heldB);
}

// Tries 32-bit integers first, then text for comparisons, and hands everything else to Apply.
// Falling out of a branch without returning is the normal way to reach Apply.
template<TvsOperatorType Op>
TVariant TvsOperatorNode::IntegerValue(const TVariant& va, const TVariant& vb) const
{
    using enum TvsOperatorType;
    const TVariant* a = &va;
    const TVariant* b = &vb;
    if (a->GetVarType() == varInteger && b->GetVarType() == varInteger) [[likely]] {
        const int64_t x = a->GetIntegerBits();
        const int64_t y = b->GetIntegerBits();
        if constexpr (Op == opGreat)
            return TVariant(x > y);
        else if constexpr (Op == opLess)
            return TVariant(x < y);
        else if constexpr (Op == opLessEq)
            return TVariant(x <= y);
        else if constexpr (Op == opGreatEq)
            return TVariant(x >= y);
        else if constexpr (Op == opNonEq)
            return TVariant(x != y);
        else if constexpr (Op == opEq)
            return TVariant(x == y);
        else if constexpr (Op == opPlus || Op == opMinus || Op == opMul) {
            // Two 32-bit values cannot overflow 64 bits in a sum, difference or product, so the
            // range test sees the exact result. 50000 * 50000 gives 2500000000, above INT32_MAX,
            // and falls through to Apply.
            const int64_t r = Op == opPlus ? x + y : Op == opMinus ? x - y : x * y;
            if (r >= INT32_MIN && r <= INT32_MAX)
                return TVariant(static_cast<int32_t>(r));
        } else if constexpr (Op == opDivInt || Op == opMod) {
            // 32-bit division, several times faster than the 64-bit one;
            // -2^31 div -1 alone would leave the range.
            if (y != 0 && y != -1) {
                const auto p = static_cast<int32_t>(x);
                const auto q = static_cast<int32_t>(y);
                // C++ cuts towards zero and the remainder takes the sign of the left side: -7 div
                // 2 is -3 and -7 mod 2 is -1.
                return TVariant(Op == opDivInt ? p / q : p % q);
            }
        }
    }
    // Depends on the six comparisons standing together in the enum, from opGreat to opEq.
    // IsRelational makes the same assumption.
    if constexpr (Op >= opGreat && Op <= opEq) {
        // Two texts compare by their bytes, as the variant comparison has it.
        if (a->GetVarType() == varString && b->GetVarType() == varString)
            return TVariant(TextOrder<Op>(a->GetStringView(), b->GetStringView()));
    }
    return Apply(*a, *b);
}

// Answers a condition without building a Boolean variant, when both operands are integers that can
// be read directly.
template<TvsOperatorType Op>
bool TvsOperatorNode::CompareTest()
{
    using enum TvsOperatorType;
    const TVariant* a = GetLeft() ? GetLeft()->GetDirect() : nullptr;
    const TVariant* b = GetRight() ? GetRight()->GetDirect() : nullptr;
    if (a && b && a->GetVarType() == varInteger && b->GetVarType() == varInteger) [[likely]] {
        const int32_t x = a->GetIntegerBits();
        const int32_t y = b->GetIntegerBits();
        if constexpr (Op == opGreat)
            return x > y;
        else if constexpr (Op == opLess)
            return x < y;
        else if constexpr (Op == opLessEq)
            return x <= y;
        else if constexpr (Op == opGreatEq)
            return x >= y;
        else if constexpr (Op == opNonEq)
            return x != y;
        else
            return x == y;
    }
    // Only direct pointers have been looked at so far, so nothing has run yet and the full
    // evaluation does not run an operand twice.
    return TvsExpressionNode::Test();
}

// Test and GetValue of each class must name the same operator as the node stores: the fast paths
// use this argument, while Apply goes by FOp.
bool TGreatNode::Test() { return CompareTest<TvsOperatorType::opGreat>(); }
bool TLessNode::Test() { return CompareTest<TvsOperatorType::opLess>(); }
bool TLessEqNode::Test() { return CompareTest<TvsOperatorType::opLessEq>(); }
bool TGreatEqNode::Test() { return CompareTest<TvsOperatorType::opGreatEq>(); }
bool TNonEqNode::Test() { return CompareTest<TvsOperatorType::opNonEq>(); }
bool TEqNode::Test() { return CompareTest<TvsOperatorType::opEq>(); }

TVariant TGreatNode::GetValue() { return BinaryValue<TvsOperatorType::opGreat>(); }
TVariant TLessNode::GetValue() { return BinaryValue<TvsOperatorType::opLess>(); }
TVariant TLessEqNode::GetValue() { return BinaryValue<TvsOperatorType::opLessEq>(); }
TVariant TGreatEqNode::GetValue() { return BinaryValue<TvsOperatorType::opGreatEq>(); }
TVariant TNonEqNode::GetValue() { return BinaryValue<TvsOperatorType::opNonEq>(); }
TVariant TEqNode::GetValue() { return BinaryValue<TvsOperatorType::opEq>(); }
TVariant TPlusNode::GetValue() { return BinaryValue<TvsOperatorType::opPlus>(); }
TVariant TMinusNode::GetValue() { return BinaryValue<TvsOperatorType::opMinus>(); }
TVariant TMulNode::GetValue() { return BinaryValue<TvsOperatorType::opMul>(); }
TVariant TDivIntNode::GetValue() { return BinaryValue<TvsOperatorType::opDivInt>(); }
TVariant TModNode::GetValue() { return BinaryValue<TvsOperatorType::opMod>(); }

// Membership in a written set or in an array value. The left side is already evaluated; the right
// one is evaluated here, and only when it is not a set node. A right side that is no array raises
// a type cast error.
TVariant TvsOperatorNode::InValue(const TVariant& left)
{
    if (auto* set = dynamic_cast<TvsSetNode*>(GetRight()))
        return TVariant(set->GetSet().Check(left));
    TVariant right = GetRight() ? GetRight()->GetValue() : Null();
    const TVarArrayData* data = right.GetArrayData();
    if (!data)
        throw EVariantTypeCastError(VarType(right), varArray);
    // Elements in order from the low bound; "x, Null, y" is the range x..y.
    const size_t count = data->Count();
    for (size_t i = 0; i < count; ++i) {
        const TVariant item = data->Get(i);
        if (VarIsNull(item))
            continue;
        // Needs an element after the Null; a closing "x, Null" is just the single value x. With 1,
        // Null, 5, 9 the test covers 1..5, then i moves on to 9, which is compared for equality.
        // Both range ends are included.
        if (i + 2 < count && VarIsNull(data->Get(i + 1))) {
            if (VarCmp(left, item, TVarCmp::opGe) && VarCmp(left, data->Get(i + 2), TVarCmp::opLe))
                return TVariant(true);
            i += 2;
            continue;
        }
        if (VarCmp(left, item, TVarCmp::opEq))
            return TVariant(true);
    }
    return TVariant(false);
}

// Tests the left object against the class named on the right. The class comes from the first item
// of the designator, so a right side of any other form raises the class-required error.
TVariant TvsOperatorNode::IsValue(const TVariant& left)
{
    auto* node = dynamic_cast<TvsDesignatorNode*>(GetRight());
    TvsClassVariable* cls = nullptr;
    if (node && node->GetDesignator().Count() > 0)
        cls = dynamic_cast<TvsClassVariable*>(node->GetDesignator().GetItem(0)->GetRef());
    if (!cls)
        throw EvsScriptError(SClassRequired);
    TObject* object = VarToObject(left);
    if (cls->GetClassRef().IsInstance(object))
        return TVariant(true);
    // An object of a class registered under another of the platform's
    // classes (a list box under TCustomListBox) is one through the names.
    TvsClassVariable* own = object && cls->GetScript() ? cls->GetScript()->FindClass(ClassNameOf(object)) : nullptr;
    return TVariant(own != nullptr && own->DescendsFrom(*cls));
}

// Finds the operator for a token, ignoring case. On failure op is left untouched. "STRCAT" is a
// plus with the join flag set, and "UNMINUS" keeps the sign apart from subtraction.
bool vsOperatorOfText(const std::string& text, TvsOperator& op)
{
    using enum TvsOperatorType;
    static const std::pair<const char*, TvsOperator> kTexts[] = {
        { " ", { opNone } }, { ">", { opGreat } }, { "<", { opLess } }, { "<=", { opLessEq } },
        { ">=", { opGreatEq } }, { "<>", { opNonEq } }, { "=", { opEq } }, { "+", { opPlus } },
        { "STRCAT", { opPlus, true } }, { "-", { opMinus } }, { "OR", { opOr } }, { "XOR", { opXor } },
        { "*", { opMul } }, { "/", { opDivFloat } }, { "DIV", { opDivInt } }, { "MOD", { opMod } },
        { "AND", { opAnd } }, { "SHL", { opShl } }, { "SHR", { opShr } }, { "(", { opLeftBracket } },
        { ")", { opRightBracket } }, { "NOT", { opNot } }, { "UNMINUS", { opUnMinus } }, { "IN", { opIn } },
        { "IS", { opIs } },
    };
    // No operator text is longer than seven characters.
    if (text.empty() || text.size() > 16)
        return false;
    std::string upper = AnsiUpperCase(text);
    for (const auto& [name, value] : kTexts) {
        if (upper == name) {
            op = value;
            return true;
        }
    }
    return false;
}

// Makes the node class that matches the operator; the join flag matters only for plus, where it
// chooses TStrCatNode. A value outside the enum falls out of the switch and raises the error.
std::unique_ptr<TvsOperatorNode> CreateOperatorNode(TvsOperator op)
{
    using enum TvsOperatorType;
    switch (op.Type) {
    case opNone: return std::make_unique<TNoneNode>();
    case opGreat: return std::make_unique<TGreatNode>();
    case opLess: return std::make_unique<TLessNode>();
    case opLessEq: return std::make_unique<TLessEqNode>();
    case opGreatEq: return std::make_unique<TGreatEqNode>();
    case opNonEq: return std::make_unique<TNonEqNode>();
    case opEq: return std::make_unique<TEqNode>();
    case opPlus:
        if (op.StrCat)
            return std::make_unique<TStrCatNode>();
        return std::make_unique<TPlusNode>();
    case opMinus: return std::make_unique<TMinusNode>();
    case opOr: return std::make_unique<TOrNode>();
    case opXor: return std::make_unique<TXorNode>();
    case opMul: return std::make_unique<TMulNode>();
    case opDivFloat: return std::make_unique<TDivFloatNode>();
    case opDivInt: return std::make_unique<TDivIntNode>();
    case opMod: return std::make_unique<TModNode>();
    case opAnd: return std::make_unique<TAndNode>();
    case opShl: return std::make_unique<TShlNode>();
    case opShr: return std::make_unique<TShrNode>();
    case opLeftBracket: return std::make_unique<TLeftBracketNode>();
    case opRightBracket: return std::make_unique<TRightBracketNode>();
    case opNot: return std::make_unique<TNotNode>();
    case opUnMinus: return std::make_unique<TUnMinusNode>();
    case opIn: return std::make_unique<TInNode>();
    case opIs: return std::make_unique<TIsNode>();
    }
    throw EvsScriptError("Unknown operator");
}

// ---------------------------------------------------------------- expression

TvsExpression::TvsExpression(TvsScript* script)
    : TvsCustomExpression("", TvsVarType::fvtVariant, "")
    , FScript(script)
    , FRoot(std::make_unique<TNoneNode>())
    , FCurrent(FRoot.get())
{
}

TvsExpression::~TvsExpression() = default;

// Hangs the node below the current one and makes it current. The raw pointer is taken before the
// move empties the owner.
void TvsExpression::AddOperand(std::unique_ptr<TvsExpressionNode> node)
{
    node->SetSourcePos(FCurrentPos);
    TvsExpressionNode* raw = node.get();
    FCurrent->AttachChild(std::move(node));
    FCurrent = raw;
}

void TvsExpression::AddConst(const TVariant& value)
{
    AddOperand(std::make_unique<TvsOperandNode>(value));
}

void TvsExpression::AddDesignator(std::unique_ptr<TvsDesignator> designator)
{
    AddOperand(std::make_unique<TvsDesignatorNode>(std::move(designator)));
}

void TvsExpression::AddSet(std::unique_ptr<TvsSetExpression> set)
{
    AddOperand(std::make_unique<TvsSetNode>(std::move(set)));
}

// Places an operator by one of three routes: prefix operators and "(" go in below the current node
// like operands, ")" removes its bracket node, and a binary operator takes over the finished part
// to its left.
void TvsExpression::AddOperator(TvsOperator op)
{
    // The empty operator is the root's alone: inside an expression it would
    // bind looser than the root, and placing it would climb past the top.
    if (op.Type == TvsOperatorType::opNone)
        throw EvsScriptError("Unknown operator ' '");
    std::unique_ptr<TvsOperatorNode> node = CreateOperatorNode(op);
    node->SetSourcePos(FCurrentPos);
    if (op.Type == TvsOperatorType::opLeftBracket || op.Type == TvsOperatorType::opUnMinus
        || op.Type == TvsOperatorType::opNot) {
        AddOperand(std::move(node));
        return;
    }
    if (node->GetOp() == TvsOperatorType::opRightBracket) {
        // Brackets closed earlier are already gone from the tree, so the first one met on the way
        // up is the innermost still open. Reaching the root instead means that ")" has no partner.
        TvsExpressionNode* bracket = FCurrent;
        while (bracket->Priority() <= 5 && bracket->GetParentNode())
            bracket = bracket->GetParentNode();
        auto* open = dynamic_cast<TvsOperatorNode*>(bracket);
        if (!open || open->GetOp() != TvsOperatorType::opLeftBracket || !bracket->GetParentNode())
            throw EvsScriptError("Unmatched ')' in expression");
        TvsExpressionNode* parent = bracket->GetParentNode();
        std::unique_ptr<TvsExpressionNode> content = bracket->DetachChild(bracket->GetLeft());
        TvsExpressionNode* raw = content.get();
        // The content takes the bracket's place, so brackets cost nothing at evaluation. Empty
        // brackets vanish altogether.
        if (content)
            parent->ReplaceChild(bracket, std::move(content));
        else
            parent->DetachChild(bracket);
        // The whole content becomes current. The next operator starts above it without looking at
        // its priority, so in (a + b) * c the product takes the sum as its left side.
        FCurrent = raw ? raw : parent;
        return;
    }
    TvsOperatorNode* raw = node.get();
    // The root is current only while nothing stands below it, so there is no left operand to take
    // over.
    if (FCurrent == FRoot.get()) {
        FRoot->AttachChild(std::move(node));
        FCurrent = raw;
        return;
    }
    TvsExpressionNode* candidate = nullptr;
    TvsExpressionNode* reached = FCurrent;
    auto* currentOp = dynamic_cast<TvsOperatorNode*>(FCurrent);
    // Right after "(" there is no operand yet: candidate stays null and the operator goes inside
    // the bracket.
    if (!currentOp || currentOp->GetOp() != TvsOperatorType::opLeftBracket) {
        candidate = FCurrent;
        reached = FCurrent->GetParentNode();
    }
    // Equal priority climbs too, which groups to the left: a - b - c becomes (a - b) - c. For 2 +
    // 3 * 4 the climb stops at once below "+", and "*" takes over just the 3; for 2 * 3 + 4 it
    // passes "*", and "+" takes over the product.
    while (reached->Priority() <= raw->Priority()) {
        candidate = reached;
        reached = reached->GetParentNode();
    }
    if (candidate) {
        std::unique_ptr<TvsExpressionNode> taken = reached->ReplaceChild(candidate, std::move(node));
        // The displaced part becomes the left child, since the new node is still empty; the next
        // operand will fill the right.
        raw->AttachChild(std::move(taken));
    } else {
        reached->AttachChild(std::move(node));
    }
    FCurrent = raw;
}

namespace {

bool IsRelational(TvsOperatorType op)
{
    return op >= TvsOperatorType::opGreat && op <= TvsOperatorType::opEq;
}

// Types bottom-up, children first; the first clash's position is kept.
void CheckTypes(TvsExpressionNode* node, const TvsScript* script, int depth, std::optional<TvsSourcePos>& errorPos)
{
    using enum TvsOperatorType;
    // The walk recurses once per level, so the limit keeps a deeply nested expression from
    // exhausting the stack.
    if (depth > kMaxExpressionDepth)
        throw EvsScriptError("Expression nested too deeply");
    auto* op = dynamic_cast<TvsOperatorNode*>(node);
    // Operands got their kind when they were built, so only operators have anything to work out.
    if (!op)
        return;
    if (node->GetLeft())
        CheckTypes(node->GetLeft(), script, depth + 1, errorPos);
    if (node->GetRight())
        CheckTypes(node->GetRight(), script, depth + 1, errorPos);
    // Once a clash is found, the nodes above it are not judged, as their operand types would not
    // be reliable.
    if (errorPos)
        return;
    TvsTypeRec l = node->GetLeft() ? MakeTypeRec(node->GetLeft()->GetKind(), node->GetLeft()->GetTypeName())
                                   : TvsTypeRec {};
    TvsTypeRec r = node->GetRight() ? MakeTypeRec(node->GetRight()->GetKind(), node->GetRight()->GetTypeName())
                                    : TvsTypeRec {};
    TvsOperatorType t = op->GetOp();
    // Only Boolean pairs may stop early. With integers, "and" and "or" combine both values, so
    // both sides must run.
    if (l.Typ == TvsVarType::fvtBool && r.Typ == TvsVarType::fvtBool)
        op->SetShortCircuit(true);
    bool ok = true;
    // "is" between two classes skips the table below, which allows classes only "=" and "<>".
    if (!(t == opIs && l.Typ == TvsVarType::fvtClass && r.Typ == TvsVarType::fvtClass)) {
        ok = TypesCompatible(l, r, script);
        if (ok) {
            // The left type alone decides which operators are allowed; TypesCompatible has already
            // matched the right one to it. Kinds not listed accept all operators.
            switch (l.Typ) {
            case TvsVarType::fvtBool: ok = t == opNonEq || t == opEq || t == opOr || t == opXor || t == opAnd || t == opNot; break;
            case TvsVarType::fvtChar:
            case TvsVarType::fvtString: ok = IsRelational(t) || t == opPlus || t == opIn; break;
            case TvsVarType::fvtClass:
            case TvsVarType::fvtArray: ok = t == opNonEq || t == opEq; break;
            default: break;
            }
        }
    }
    if (!ok) {
        errorPos = node->GetSourcePos();
        // An unknown position is replaced by 0, 0, so the caller still receives an error with a
        // position it can use.
        if (!errorPos->Known)
            errorPos = TvsSourcePos::At(0, 0);
        return;
    }
    // The left type carries over unless integer meets float, or "/" divides two integers: 7 / 2 is
    // a float. The test for Boolean results comes last, so 1 < 2.5 is Boolean and not float.
    TvsTypeRec result = l;
    if ((l.Typ == TvsVarType::fvtInt && r.Typ == TvsVarType::fvtFloat)
        || (l.Typ == TvsVarType::fvtFloat && r.Typ == TvsVarType::fvtInt)
        || (t == opDivFloat && l.Typ == TvsVarType::fvtInt && r.Typ == TvsVarType::fvtInt))
        result = { TvsVarType::fvtFloat, "" };
    if (IsRelational(t) || t == opIn || t == opIs)
        result = { TvsVarType::fvtBool, "" };
    node->SetKind(result.Typ);
    node->SetTypeName(result.TypeName);
}

} // namespace

// Ends the building phase. Returns the position of the first type clash, or nothing on success;
// after a clash the kind, type name and read-only flag are not updated.
std::optional<TvsSourcePos> TvsExpression::Finalize()
{
    // Until the placeholder is dropped, Optimize, AppendChain and SingleItem see only the empty
    // operator and find nothing. An empty expression leaves FRoot null, which the code below
    // allows for.
    if (auto* none = dynamic_cast<TNoneNode*>(FRoot.get())) {
        std::unique_ptr<TvsExpressionNode> child = none->DetachChild(none->GetLeft());
        FRoot = std::move(child);
        FCurrent = FRoot.get();
    }
    std::optional<TvsSourcePos> errorPos;
    if (FRoot)
        CheckTypes(FRoot.get(), FScript, 0, errorPos);
    if (errorPos)
        return errorPos;
    SetKind(FRoot ? FRoot->GetKind() : TvsVarType::fvtVariant);
    SetTypeName(FRoot ? FRoot->GetTypeName().substr(0, kMaxTypeNameLength) : std::string());
    auto* designator = dynamic_cast<TvsDesignatorNode*>(FRoot.get());
    // Only a lone designator can be assigned to, and only if it is writable itself. "(a)" still
    // qualifies, as its brackets left no node; "a + 1" does not.
    SetReadOnly(!designator || designator->GetDesignator().GetReadOnly());
    return {};
}

// Writes through to the designator at the root. An assignment to a read-only expression is dropped
// without an error.
void TvsExpression::SetValue(const TVariant& value)
{
    if (GetReadOnly())
        return;
    if (auto* designator = dynamic_cast<TvsDesignatorNode*>(FRoot.get()))
        designator->GetDesignator().SetValue(value);
}

namespace {

// The same index, read without running anything: one variable, or equal
// constants.
bool SameIndex(TvsCustomVariable* a, TvsCustomVariable* b)
{
    TvsCustomVariable* x = a ? vsValueSource(a) : nullptr;
    TvsCustomVariable* y = b ? vsValueSource(b) : nullptr;
    if (!x || !y)
        return false;
    // One variable used twice is the same index only if its value is stored; anything computed on
    // reading might differ the second time.
    if (x == y)
        return x->GetValueStored();
    auto* p = dynamic_cast<TvsOperandNode*>(x);
    auto* q = dynamic_cast<TvsOperandNode*>(y);
    // A designator node is an operand node too, so it is ruled out by name: only constants may be
    // compared by value.
    if (!p || !q || dynamic_cast<TvsDesignatorNode*>(p) || dynamic_cast<TvsDesignatorNode*>(q) || !p->GetDirect()
        || !q->GetDirect())
        return false;
    const TVariant& u = *p->GetDirect();
    const TVariant& v = *q->GetDirect();
    // The types must match before the texts do, so the number 1 and the text "1" are different
    // indexes.
    return u.GetVarType() == v.GetVarType() && VarTypeIsScalar(u.GetVarType()) && VarToStr(u) == VarToStr(v);
}

// Whether node reads what target writes: the same variable, or the same
// element of the same array variable.
bool IsNodeOn(TvsExpressionNode* node, TvsDesignator* target)
{
    auto* operand = dynamic_cast<TvsDesignatorNode*>(node);
    if (!operand || !target)
        return false;
    TvsDesignator& read = operand->GetDesignator();
    if (dynamic_cast<TvsVariableDesignator*>(target))
        return dynamic_cast<TvsVariableDesignator*>(&read) && read.GetRefItem() == target->GetRefItem();
    // For arrays both the variable and every index must agree. a[i] matches a[i], but a[i] and
    // a[j] do not, even if i and j happen to be equal.
    if (!dynamic_cast<TvsArrayDesignator*>(target) || !dynamic_cast<TvsArrayDesignator*>(&read)
        || read.GetRefItem() != target->GetRefItem())
        return false;
    TvsDesignatorItem* written = target->GetIndexStep();
    TvsDesignatorItem* readStep = read.GetIndexStep();
    if (written->Count() != readStep->Count())
        return false;
    for (int i = 0; i < written->Count(); ++i)
        if (!SameIndex(written->GetItem(i), readStep->GetItem(i)))
            return false;
    return true;
}

} // namespace

// Shortens x := x + 5 to the operand 5 with the mark "+", which the assignment then has to apply
// to the target. A mark of " " means the tree is unchanged. Run it after Finalize, as the root
// must be the operator itself.
void TvsExpression::Optimize(TvsDesignator* target, std::string& modificator)
{
    using enum TvsOperatorType;
    modificator = " ";
    auto* root = dynamic_cast<TvsOperatorNode*>(FRoot.get());
    if (!target || !root || !target->GetRefItem())
        return;
    TvsOperatorType op = root->GetOp();
    if (op != opPlus && op != opMinus && op != opMul && op != opDivFloat)
        return;
    // A text join keeps its own rule for operands that are not text; the
    // assignment appends it (AppendChain).
    if (dynamic_cast<TStrCatNode*>(root))
        return;
    TvsCustomVariable* variable = target->GetRefItem();
    static constexpr std::array<const char*, 4> kMarks { "+", "-", "*", "/" };
    const char* mark = op == opPlus ? kMarks[0] : op == opMinus ? kMarks[1] : op == opMul ? kMarks[2] : kMarks[3];
    std::unique_ptr<TvsExpressionNode> kept;
    if (IsNodeOn(root->GetLeft(), target) && root->GetRight()) {
        kept = root->DetachChild(root->GetRight());
    } else if (dynamic_cast<TvsVariableDesignator*>(target) && IsNodeOn(root->GetRight(), target)
               && (op == opPlus || op == opMul) && variable->GetKind() != TvsVarType::fvtString
               && variable->GetKind() != TvsVarType::fvtVariant && root->GetLeft()) {
        kept = root->DetachChild(root->GetLeft());
    } else {
        return;
    }
    // Frees the old root along with the operand that read the target, so root must not be used
    // after this.
    FRoot = std::move(kept);
    FCurrent = FRoot.get();
    modificator = mark;
}

// Recognises s := s + a + b, where the leftmost operand is the target itself. On success base is
// that operand and terms lists the rest in source order; both refer to nodes this expression still
// owns. On failure terms is empty and base is not set.
bool TvsExpression::AppendChain(TvsDesignator* target, TvsExpressionNode*& base,
                                std::vector<TvsAppendTerm>& terms) const
{
    terms.clear();
    // Down the left side through the "+" nodes; the terms come back up.
    TvsExpressionNode* node = FRoot.get();
    // The tree is ((s + a) + b), so the walk meets the "+" of b first and then that of a. Reading
    // the list backwards gives a, b. An operator other than plus on the way down ends the attempt.
    std::vector<TvsOperatorNode*> spine;
    while (auto* op = dynamic_cast<TvsOperatorNode*>(node)) {
        if (op->GetOp() != TvsOperatorType::opPlus || !op->GetLeft() || !op->GetRight())
            return false;
        spine.push_back(op);
        node = op->GetLeft();
    }
    if (spine.empty() || !IsNodeOn(node, target))
        return false;
    base = node;
    for (auto it = spine.rbegin(); it != spine.rend(); ++it)
        terms.push_back({ vsValueSource((*it)->GetRight()), dynamic_cast<TStrCatNode*>(*it) != nullptr });
    return true;
}

// Strips an expression down to what actually supplies its value: the single item if there is one,
// otherwise the root node. Other values, null included, come back unchanged.
TvsCustomVariable* vsValueSource(TvsCustomVariable* value)
{
    if (auto* expression = dynamic_cast<TvsExpression*>(value)) {
        if (TvsCustomVariable* single = expression->SingleItem())
            return single;
        if (expression->GetRoot())
            return expression->GetRoot();
    }
    return value;
}

// A plain variable gives the variable itself, which lets SameIndex compare by address. Other
// designators give the designator, a constant or set gives its node, and an operator gives null.
TvsCustomVariable* TvsExpression::SingleItem() const
{
    if (auto* designator = dynamic_cast<TvsDesignatorNode*>(FRoot.get())) {
        if (dynamic_cast<TvsVariableDesignator*>(&designator->GetDesignator()))
            return designator->GetDesignator().GetRefItem();
        return &designator->GetDesignator();
    }
    if (dynamic_cast<TvsOperandNode*>(FRoot.get()))
        return FRoot.get();
    return nullptr;
}
