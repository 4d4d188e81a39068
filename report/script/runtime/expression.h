#pragma once

#include "report/script/runtime/designator.h"
#include "report/script/runtime/script_symbols.h"
#include "report/script/runtime/script_tools.h"

#include "platform/variant/variant_ops.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The compiled form of one expression: a binary tree built by operator
// precedence from the flat sequence of operands and operators the builder
// feeds it. Types are checked once (Finalize); values are computed on
// variants each time the expression is read.

enum class TvsOperatorType : uint8_t {
    opNone, opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opPlus, opMinus, opOr, opXor, opMul, opDivFloat,
    opDivInt, opMod, opAnd, opShl, opShr, opLeftBracket, opRightBracket, opNot, opUnMinus, opIn, opIs
};

// The script's arithmetic on variants: the platform's operators, with an
// integer division by zero raising EDivByZero, a real one EZeroDivide, and a
// shift by a count outside 0..63 giving 0 (a count of 32 to 63 shifts the
// value as a 64-bit integer).
TVariant vsBinaryOp(const TVariant& a, const TVariant& b, TVarOp op);

class TvsExpressionNode : public TvsCustomVariable {
public:
    TvsExpressionNode(TvsVarType kind, const std::string& typeName);
    // Lower numbers bind tighter: operands 0, unary 1, multiplying 2,
    // adding 3, relations 4, ")" 5, "(" 6, the root 7.
    virtual int Priority() const = 0;

    TvsExpressionNode* GetLeft() const { return FLeft.get(); }
    TvsExpressionNode* GetRight() const { return FRight.get(); }
    TvsExpressionNode* GetParentNode() const { return FParent; }
    // Attaches as the left child when that is free, else as the right.
    void AttachChild(std::unique_ptr<TvsExpressionNode> child);
    // Unlinks a child and hands it back; its slot becomes free.
    std::unique_ptr<TvsExpressionNode> DetachChild(TvsExpressionNode* child);
    // Puts replacement into the slot that child holds.
    std::unique_ptr<TvsExpressionNode> ReplaceChild(TvsExpressionNode* child, std::unique_ptr<TvsExpressionNode> replacement);
    // The storage that GetValue would copy, for a node whose reading runs
    // nothing (a constant, a plain variable); nil otherwise.
    const TVariant* GetDirect() const { return FDirect; }
    // The value as a condition: a Boolean's truth, any other value's
    // conversion to Boolean. Comparisons give it without a variant.
    virtual bool Test();

protected:
    const TVariant* FDirect { nullptr };

private:
    std::unique_ptr<TvsExpressionNode> FLeft;
    std::unique_ptr<TvsExpressionNode> FRight;
    TvsExpressionNode* FParent { nullptr };
};

// A constant.
class TvsOperandNode : public TvsExpressionNode {
public:
    explicit TvsOperandNode(const TVariant& value);
    int Priority() const override { return 0; }
};

// A designator as an operand.
class TvsDesignatorNode final : public TvsOperandNode {
public:
    explicit TvsDesignatorNode(std::unique_ptr<TvsDesignator> designator);
    TVariant GetValue() override { return FDirect ? *FDirect : FSource->GetValue(); }
    TvsDesignator& GetDesignator() const { return *FDesignator; }

private:
    std::unique_ptr<TvsDesignator> FDesignator;
    // The variable itself for a plain variable designator: one call less.
    TvsCustomVariable* FSource;
};

// A set constructor as an operand (the right side of "in").
class TvsSetNode final : public TvsOperandNode {
public:
    explicit TvsSetNode(std::unique_ptr<TvsSetExpression> set);
    TVariant GetValue() override { return FSet->GetValue(); }
    TvsSetExpression& GetSet() const { return *FSet; }

private:
    std::unique_ptr<TvsSetExpression> FSet;
};

class TvsOperatorNode : public TvsExpressionNode {
public:
    explicit TvsOperatorNode(TvsOperatorType op);
    int Priority() const override;
    TVariant GetValue() override;
    TvsOperatorType GetOp() const { return FOp; }
    bool GetShortCircuit() const { return FShortCircuit; }
    void SetShortCircuit(bool on) { FShortCircuit = on; }

protected:
    // "strcat": text joined when the left value is a string.
    bool FStrCat { false };

protected:
    // The binary operators' result for the two operand values.
    TVariant Apply(const TVariant& a, const TVariant& b) const;
    // GetValue of a binary operator whose two Integer operands are
    // computed here; any other pair, a result beyond Integer and a division
    // by 0 or -1 take the general path.
    template<TvsOperatorType Op>
    [[gnu::always_inline]] inline TVariant BinaryValue();
    // The operator on two values read already: Integers here, any other
    // pair through Apply.
    template<TvsOperatorType Op>
    [[gnu::always_inline]] inline TVariant IntegerValue(const TVariant& a, const TVariant& b) const;
    // Test of a comparison: two Integers compared here, any other pair
    // through GetValue.
    template<TvsOperatorType Op>
    bool CompareTest();

private:
    TVariant InValue(const TVariant& left);
    TVariant IsValue(const TVariant& left);

    TvsOperatorType FOp;
    bool FShortCircuit { false };
};

// The operator nodes by the text that makes each; the arithmetic has its
// Integer path, and the comparisons also answer a condition without making
// a variant.
#define VS_OPERATOR_NODE_CLASS(Name, Op, ...)                                                                          \
    class Name final : public TvsOperatorNode {                                                                        \
    public:                                                                                                            \
        Name()                                                                                                         \
            : TvsOperatorNode(TvsOperatorType::Op)                                                                     \
        {                                                                                                              \
        }                                                                                                              \
        __VA_ARGS__                                                                                                    \
    };
#define VS_OPERATOR_NODE(Name, Op) VS_OPERATOR_NODE_CLASS(Name, Op)
#define VS_BINARY_OPERATOR_NODE(Name, Op) VS_OPERATOR_NODE_CLASS(Name, Op, TVariant GetValue() override;)
#define VS_COMPARISON_NODE(Name, Op) VS_OPERATOR_NODE_CLASS(Name, Op, TVariant GetValue() override; bool Test() override;)
VS_OPERATOR_NODE(TNoneNode, opNone)
VS_COMPARISON_NODE(TGreatNode, opGreat)
VS_COMPARISON_NODE(TLessNode, opLess)
VS_COMPARISON_NODE(TLessEqNode, opLessEq)
VS_COMPARISON_NODE(TGreatEqNode, opGreatEq)
VS_COMPARISON_NODE(TNonEqNode, opNonEq)
VS_COMPARISON_NODE(TEqNode, opEq)
VS_BINARY_OPERATOR_NODE(TPlusNode, opPlus)
VS_BINARY_OPERATOR_NODE(TMinusNode, opMinus)
VS_OPERATOR_NODE(TOrNode, opOr)
VS_OPERATOR_NODE(TXorNode, opXor)
VS_BINARY_OPERATOR_NODE(TMulNode, opMul)
VS_OPERATOR_NODE(TDivFloatNode, opDivFloat)
VS_BINARY_OPERATOR_NODE(TDivIntNode, opDivInt)
VS_BINARY_OPERATOR_NODE(TModNode, opMod)
VS_OPERATOR_NODE(TAndNode, opAnd)
VS_OPERATOR_NODE(TShlNode, opShl)
VS_OPERATOR_NODE(TShrNode, opShr)
VS_OPERATOR_NODE(TLeftBracketNode, opLeftBracket)
VS_OPERATOR_NODE(TRightBracketNode, opRightBracket)
VS_OPERATOR_NODE(TNotNode, opNot)
VS_OPERATOR_NODE(TUnMinusNode, opUnMinus)
VS_OPERATOR_NODE(TInNode, opIn)
VS_OPERATOR_NODE(TIsNode, opIs)
#undef VS_OPERATOR_NODE
#undef VS_BINARY_OPERATOR_NODE
#undef VS_COMPARISON_NODE
#undef VS_OPERATOR_NODE_CLASS

class TStrCatNode final : public TvsOperatorNode {
public:
    TStrCatNode()
        : TvsOperatorNode(TvsOperatorType::opPlus)
    {
        FStrCat = true;
    }
};

// An operator as an expression takes it: its type and, for a plus, whether
// it joins strings as text ("strcat").
struct TvsOperator {
    TvsOperatorType Type { TvsOperatorType::opNone };
    bool StrCat { false };
};

// The operator an operator text of the intermediate code names, compared
// in upper case; false for a text that names none. The builder turns each
// text into an operator once, here.
bool vsOperatorOfText(const std::string& text, TvsOperator& op);

std::unique_ptr<TvsOperatorNode> CreateOperatorNode(TvsOperator op);

// Expressions nest at most this deep (a long chain of "+" is as deep as it
// has terms): checking and evaluating the tree recurse once per level.
constexpr int kMaxExpressionDepth = 1000;

// The value of a + b as the "+" operator gives it; with strcat (the "&" of
// BasicScript) a left operand that is text joins the right one as text,
// whatever its type.
TVariant vsPlusValue(const TVariant& a, const TVariant& b, bool strcat);

// One term of a chain target + t1 + t2 + ...: what is added, and whether
// it joins as text whatever it is (strcat).
struct TvsAppendTerm {
    TvsCustomVariable* Value { nullptr };
    bool StrCat { false };
};

// What reading value comes down to: a compiled expression only hands on
// the value of its single operand or of its root, which serve instead; any
// other symbol is read itself.
TvsCustomVariable* vsValueSource(TvsCustomVariable* value);

class TvsExpression final : public TvsCustomExpression {
public:
    explicit TvsExpression(TvsScript* script);
    ~TvsExpression() override;

    void AddConst(const TVariant& value);
    void AddDesignator(std::unique_ptr<TvsDesignator> designator);
    void AddSet(std::unique_ptr<TvsSetExpression> set);
    void AddOperand(std::unique_ptr<TvsExpressionNode> node);
    // "(", unary minus and "not" attach like operands; ")" closes the
    // innermost bracket; any other operator climbs by priority. The empty
    // operator (opNone) is the root's alone: EvsScriptError.
    void AddOperator(TvsOperator op);
    // Checks the types bottom-up. Returns the position of the first node
    // whose operand types clash (0:0 for a node given none), nothing when
    // all is well. An expression nested deeper than kMaxExpressionDepth
    // raises EvsScriptError.
    std::optional<TvsSourcePos> Finalize();

    TVariant GetValue() override { return FRoot ? FRoot->GetValue() : Null(); }
    // Through the root designator when the expression is one writable
    // designator (a by-reference argument); ignored otherwise.
    void SetValue(const TVariant& value) override;

    // For "x := x op e": the target's own operand is dropped and the
    // modificator says which compound assignment to make ("+", "-", "*",
    // "/"; " " when nothing was dropped). The target is a variable or an
    // element of an array variable indexed by variables or constants.
    // A longer chain (x := x + a + b) and a text join (x := x & a) stay as
    // they are: AppendChain finds them.
    void Optimize(TvsDesignator* target, std::string& modificator);
    // For "x := x + a + b ...", a chain of "+" (or strcat) along the left
    // whose leftmost operand reads the target itself: that operand and the
    // terms after it, in the order they are added. False for anything else.
    bool AppendChain(TvsDesignator* target, TvsExpressionNode*& base, std::vector<TvsAppendTerm>& terms) const;
    // The one operand the expression is, when it is one: a variable, a
    // designator, a constant or set node; nil for an operator.
    TvsCustomVariable* SingleItem() const;

    const std::string& GetSource() const { return FSource; }
    void SetSource(const std::string& source) { FSource = source; }
    // Given to each node as it is added; a type error reports it.
    void SetCurrentPos(TvsSourcePos pos) { FCurrentPos = pos; }
    TvsExpressionNode* GetRoot() const { return FRoot.get(); }

private:
    TvsScript* FScript;
    std::unique_ptr<TvsExpressionNode> FRoot;
    TvsExpressionNode* FCurrent { nullptr };
    std::string FSource;
    TvsSourcePos FCurrentPos;
};
