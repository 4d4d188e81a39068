/*
 * Turns a filter text into a tree of comparisons once, then tests that tree against the values of
 * one record at a time. The lexer hands out a token on demand, and the parser, holding one token
 * of lookahead, builds the nodes by recursive descent. Field names become value slots and the way
 * of comparing is fixed while parsing, so a bad name, type or date is reported at compile time and
 * matching needs neither the text nor the lookup. Matching leaves the tree unchanged, so one
 * compiled filter serves record after record, as long as the slots keep their meaning.
 */
#include "platform/data/filter_expression.h"

#include "platform/core/format_settings.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace {

// Parentheses nest at most this deep, so a hostile filter text cannot
// exhaust the stack of the recursive parser.
constexpr int MaxNesting = 100;

enum class TTokenKind { tkEnd, tkName, tkNumber, tkString, tkLParen, tkRParen, tkMinus, tkRelation, tkAnd, tkOr };
enum class TRelation { rEq, rNe, rLt, rGt, rLe, rGe };

// Text holds a name as typed, the digits of a number, or quoted text with its quotes removed.
// Relation has meaning only for tkRelation.
struct TToken {
    TTokenKind Kind { TTokenKind::tkEnd };
    std::string Text;
    TRelation Relation { TRelation::rEq };
    size_t Position { 0 };
};

// position counts from 0 and the message from 1: in "a = #" the bad sign is at offset 4 and is
// reported as character 5.
[[noreturn]] void Fail(size_t position, const std::string& what)
{
    throw EDatabaseError("Filter expression error at character " + std::to_string(position + 1) + ": " + what);
}

// Bytes from 0x80 up count as letters, so a UTF-8 field name is read as one name whatever its
// script.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c); }

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// filter text -> tokens
class TLexer final {
public:
    explicit TLexer(const std::string& text) : FText(text) {}

    // Skips white space and returns the next token; at the end of the text it returns tkEnd
    // however often it is called.
    TToken Next()
    {
        while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos])))
            ++FPos;
        TToken token;
        token.Position = FPos;
        if (FPos >= FText.size())
            return token;
        unsigned char c = static_cast<unsigned char>(FText[FPos]);
        if (IsNameStart(c)) {
            size_t start = FPos;
            while (FPos < FText.size() && IsNameChar(static_cast<unsigned char>(FText[FPos])))
                ++FPos;
            // The token keeps the spelling as typed for the lookup and for messages; only the copy
            // compared with the keywords is lowered. The keywords win over field names, so a field
            // called "Or" cannot be named in a filter.
            token.Text = FText.substr(start, FPos - start);
            std::string word = Lower(token.Text);
            token.Kind = word == "and" ? TTokenKind::tkAnd : word == "or" ? TTokenKind::tkOr : TTokenKind::tkName;
            return token;
        }
        if (std::isdigit(c))
            return Number(token);
        if (c == '\'')
            return String(token);
        ++FPos;
        switch (c) {
        case '(': token.Kind = TTokenKind::tkLParen; return token;
        case ')': token.Kind = TTokenKind::tkRParen; return token;
        case '-': token.Kind = TTokenKind::tkMinus; return token;
        case '=': return Relation(token, TRelation::rEq);
        case '<':
            // The longer relations are tried first, and Peek consumes the second character only
            // when it matches. With a space between, "< >" gives two relations, and the parser
            // refuses the second where it expects an operand.
            if (Peek('>')) return Relation(token, TRelation::rNe);
            if (Peek('=')) return Relation(token, TRelation::rLe);
            return Relation(token, TRelation::rLt);
        case '>':
            if (Peek('=')) return Relation(token, TRelation::rGe);
            return Relation(token, TRelation::rGt);
        default:
            Fail(token.Position, std::string("unexpected character '") + static_cast<char>(c) + "'");
        }
    }

private:
    bool Peek(char c)
    {
        if (FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }

    static TToken Relation(TToken token, TRelation relation)
    {
        token.Kind = TTokenKind::tkRelation;
        token.Relation = relation;
        return token;
    }

    // Called with FPos on a digit. A point is taken only when a digit follows it, so "1.5" is one
    // number, while "1." gives the number 1 and then fails on the point. A letter straight after
    // the digits is an error, which rules out exponents: "1e5" is malformed.
    TToken Number(TToken token)
    {
        size_t start = FPos;
        while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])))
            ++FPos;
        if (FPos + 1 < FText.size() && FText[FPos] == '.' && std::isdigit(static_cast<unsigned char>(FText[FPos + 1]))) {
            ++FPos;
            while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])))
                ++FPos;
        }
        if (FPos < FText.size() && IsNameChar(static_cast<unsigned char>(FText[FPos])))
            Fail(FPos, "malformed number");
        token.Kind = TTokenKind::tkNumber;
        token.Text = FText.substr(start, FPos - start);
        return token;
    }

    TToken String(TToken token)
    {
        ++FPos;
        for (;;) {
            if (FPos >= FText.size())
                Fail(token.Position, "the quoted text is not closed");
            char c = FText[FPos++];
            if (c == '\'') {
                // In 'it''s' the second quote is followed directly by a third, so one quote is
                // added and the loop goes on. A quote followed by anything else closes the text.
                if (FPos < FText.size() && FText[FPos] == '\'') {
                    token.Text += '\'';
                    ++FPos;
                    continue;
                }
                break;
            }
            token.Text += c;
        }
        token.Kind = TTokenKind::tkString;
        return token;
    }

    // Held by reference, so the text must outlive the lexer.
    const std::string& FText;
    size_t FPos { 0 };
};

// How two operands of a comparison are compared once their types are known.
enum class TCompareAs { caNumber, caText, caDate };

// A field uses Field and Type, a constant uses Type and either Number or Text. Type is simplified
// while parsing: wide strings appear as ftString and number constants as ftFloat, which leaves
// Bind fewer cases.
struct TOperand {
    bool IsField { false };
    int Field { -1 };
    TFieldType Type { TFieldType::ftInteger }; // of the field, or of the constant
    double Number { 0 };                       // number and date constants
    std::string Text;                          // text constants
    size_t Position { 0 };
};

}

// An "or" or "and" node uses only Children, a comparison only Relation, CompareAs, A and B.
// Constants are copied into the node, so nothing in the tree refers back to the filter text.
struct TFilterExpression::TNode {
    enum class TKind { nkOr, nkAnd, nkCompare } Kind { TKind::nkCompare };
    std::vector<std::unique_ptr<TNode>> Children; // of "or" and "and", in text order
    TRelation Relation { TRelation::rEq };
    TCompareAs CompareAs { TCompareAs::caNumber };
    TOperand A, B;
};

namespace {

using TNode = TFilterExpression::TNode;

class TParser final {
public:
    TParser(const std::string& text, const TFilterExpression::TFieldLookup& lookup)
        : FLexer(text)
        , FLookup(lookup)
    {
        // The parsing methods expect their first token in FToken already and leave there the token
        // that follows their part. A malformed first token therefore throws from this constructor.
        Advance();
    }

    std::unique_ptr<TNode> Parse()
    {
        if (FToken.Kind == TTokenKind::tkEnd)
            Fail(FToken.Position, "the filter is empty");
        auto root = Expression(0);
        // A complete expression may still be followed by something, such as the second ")" in "(a
        // = 1))"; without this check the rest would be ignored silently.
        if (FToken.Kind != TTokenKind::tkEnd)
            Fail(FToken.Position, "unexpected \"" + Describe() + "\"");
        return root;
    }

private:
    void Advance() { FToken = FLexer.Next(); }

    std::string Describe() const
    {
        switch (FToken.Kind) {
        case TTokenKind::tkEnd: return "end of text";
        case TTokenKind::tkLParen: return "(";
        case TTokenKind::tkRParen: return ")";
        case TTokenKind::tkMinus: return "-";
        case TTokenKind::tkRelation: return "comparison";
        case TTokenKind::tkString: return "'" + FToken.Text + "'";
        default: return FToken.Text;
        }
    }

    // A chain of "or" or of "and" is one node with a list of operands, so
    // that a long chain costs no depth of recursion.
    static std::unique_ptr<TNode> Join(TNode::TKind kind, std::unique_ptr<TNode> left, std::unique_ptr<TNode> right)
    {
        // A left node of the same kind is extended, any other is wrapped first. For "a=1 or b=2 or
        // c=3" the first call makes a node with two children and the second adds a third to it. A
        // group on the right keeps its own node: "a=1 or (b=2 or c=3)" has two children, the
        // second being an "or" itself.
        if (left->Kind != kind) {
            auto node = std::make_unique<TNode>();
            node->Kind = kind;
            node->Children.push_back(std::move(left));
            left = std::move(node);
        }
        left->Children.push_back(std::move(right));
        return left;
    }

    // expression -> term { "or" term }
    std::unique_ptr<TNode> Expression(int depth)
    {
        // Each operand of "or" is a whole term, which makes "and" bind tighter: "a=1 or b=2 and
        // c=3" becomes an "or" of a=1 and the "and" of the other two.
        auto node = Term(depth);
        while (FToken.Kind == TTokenKind::tkOr) {
            Advance();
            node = Join(TNode::TKind::nkOr, std::move(node), Term(depth));
        }
        return node;
    }

    // term -> factor { "and" factor }
    std::unique_ptr<TNode> Term(int depth)
    {
        auto node = Factor(depth);
        while (FToken.Kind == TTokenKind::tkAnd) {
            Advance();
            node = Join(TNode::TKind::nkAnd, std::move(node), Factor(depth));
        }
        return node;
    }

    // factor -> "(" expression ")" | operand relation operand
    std::unique_ptr<TNode> Factor(int depth)
    {
        if (FToken.Kind == TTokenKind::tkLParen) {
            // depth counts the parentheses already open: the hundredth opens at depth 99 and
            // passes, the next is refused at 100. As chains stay flat, this also bounds how deep
            // Evaluate recurses.
            if (depth >= MaxNesting)
                Fail(FToken.Position, "parentheses nested too deeply");
            Advance();
            auto node = Expression(depth + 1);
            if (FToken.Kind != TTokenKind::tkRParen)
                Fail(FToken.Position, "\")\" expected instead of \"" + Describe() + "\"");
            Advance();
            return node;
        }
        auto node = std::make_unique<TNode>();
        node->A = Operand();
        if (FToken.Kind != TTokenKind::tkRelation)
            Fail(FToken.Position, "comparison expected instead of \"" + Describe() + "\"");
        node->Relation = FToken.Relation;
        Advance();
        node->B = Operand();
        Bind(*node);
        return node;
    }

    // operand -> field name | number | "-" number | 'text'
    TOperand Operand()
    {
        TOperand operand;
        operand.Position = FToken.Position;
        bool negative = false;
        if (FToken.Kind == TTokenKind::tkMinus) {
            negative = true;
            Advance();
            if (FToken.Kind != TTokenKind::tkNumber)
                Fail(FToken.Position, "number expected after \"-\"");
        }
        switch (FToken.Kind) {
        case TTokenKind::tkName: {
            TFilterExpression::TFieldInfo info {};
            if (!FLookup(FToken.Text, info))
                Fail(FToken.Position, "field \"" + FToken.Text + "\" not found");
            operand.IsField = true;
            operand.Field = info.Index;
            // Wide and single-byte texts compare alike.
            operand.Type = info.Type == TFieldType::ftWideString ? TFieldType::ftString : info.Type;
            break;
        }
        case TTokenKind::tkNumber: {
            operand.Type = TFieldType::ftFloat;
            // A filter's constants are written with a point whatever the
            // settings and the system's locale say.
            const char* first = FToken.Text.data();
            const char* last = first + FToken.Text.size();
            auto [end, ec] = std::from_chars(first, last, operand.Number);
            // from_chars leaves Number at its initial 0 when the value does not fit a double, so
            // without this check such a constant would be compared as 0.
            if (ec == std::errc::result_out_of_range || !std::isfinite(operand.Number))
                Fail(FToken.Position, "number out of range");
            if (ec != std::errc() || end != last)
                Fail(FToken.Position, "malformed number");
            if (negative)
                operand.Number = -operand.Number;
            break;
        }
        case TTokenKind::tkString:
            operand.Type = TFieldType::ftString;
            operand.Text = FToken.Text;
            break;
        default:
            Fail(FToken.Position, "field, number or quoted text expected instead of \"" + Describe() + "\"");
        }
        Advance();
        return operand;
    }

    // Booleans count as numbers and Fetch gives them as 1 or 0, so "Flag = 1" finds the true ones.
    // Dates are left out, which makes a date compared with a plain number a type mismatch.
    static bool IsNumeric(TFieldType type)
    {
        return type == TFieldType::ftInteger || type == TFieldType::ftFloat || type == TFieldType::ftBoolean
            || type == TFieldType::ftSmallint || type == TFieldType::ftWord || type == TFieldType::ftLargeint
            || type == TFieldType::ftBCD;
    }

    // A date compared with a text constant reads the text as a date.
    static void ToDate(TOperand& operand)
    {
        TDateTime value;
        if (!TryStrToDateTime(operand.Text, value))
            Fail(operand.Position, "'" + operand.Text + "' is not a valid date and time");
        operand.Type = TFieldType::ftDateTime;
        operand.Number = value;
    }

    // Chooses the way of comparing from the operand types alone. Only a text constant is turned
    // into a date; a text field against a date field is a mismatch, because its value is not known
    // yet. Two quoted constants compare as text even when both look like dates. Memo, blob and
    // graphic fields fit no case and reach the error.
    static void Bind(TNode& node)
    {
        TOperand& a = node.A;
        TOperand& b = node.B;
        if (IsNumeric(a.Type) && IsNumeric(b.Type)) {
            node.CompareAs = TCompareAs::caNumber;
            return;
        }
        if (a.Type == TFieldType::ftString && b.Type == TFieldType::ftString) {
            node.CompareAs = TCompareAs::caText;
            return;
        }
        if (a.Type == TFieldType::ftDateTime && !b.IsField && b.Type == TFieldType::ftString)
            ToDate(b);
        else if (b.Type == TFieldType::ftDateTime && !a.IsField && a.Type == TFieldType::ftString)
            ToDate(a);
        if (a.Type == TFieldType::ftDateTime && b.Type == TFieldType::ftDateTime) {
            node.CompareAs = TCompareAs::caDate;
            return;
        }
        Fail(b.Position, "type mismatch in comparison");
    }

    TLexer FLexer;
    const TFilterExpression::TFieldLookup& FLookup;
    TToken FToken;
};

// Text points into the node or into the record's values and owns nothing, so a TValue must not
// outlive either.
struct TValue {
    bool Null { true };
    double Number { 0 };
    const std::string* Text { nullptr };
};

TValue Fetch(const TOperand& operand, const std::vector<TFieldValue>& values)
{
    TValue value;
    if (!operand.IsField) {
        value.Null = false;
        value.Number = operand.Number;
        value.Text = &operand.Text;
        return value;
    }
    // A slot the record does not have reads as null, which makes its comparison false.
    if (operand.Field < 0 || static_cast<size_t>(operand.Field) >= values.size())
        return value;
    const TFieldValue& v = values[static_cast<size_t>(operand.Field)];
    // The stored alternative has to fit the type the lookup gave: the slot of a text field must
    // hold a string or be null, since Evaluate dereferences Text for caText. An empty string is a
    // value, not a null.
    if (const auto* s = std::get_if<std::string>(&v)) {
        value.Text = s;
    } else if (const auto* i = std::get_if<int32_t>(&v)) {
        value.Number = *i;
    } else if (const auto* b = std::get_if<bool>(&v)) {
        value.Number = *b ? 1 : 0;
    } else if (const auto* d = std::get_if<double>(&v)) {
        value.Number = *d;
    } else if (const auto* l = std::get_if<int64_t>(&v)) {
        value.Number = static_cast<double>(*l);
    } else {
        return value;
    }
    value.Null = false;
    return value;
}

// Dates compare in whole milliseconds, so that a time written as text and
// read back equals the stored time it was written from.
double DateKey(double value)
{
    // Values are in days, so 0.5 becomes 43200000, and tiny rounding differences between two
    // doubles vanish. Infinity and NaN count as 0, which keeps the ordering consistent.
    return std::isfinite(value) ? std::round(value * MSecsPerDay) : 0;
}

// Builds the six relations from == and < alone, so the same code serves texts and numbers.
template <typename T>
bool Holds(TRelation relation, const T& a, const T& b)
{
    switch (relation) {
    case TRelation::rEq: return a == b;
    case TRelation::rNe: return !(a == b);
    case TRelation::rLt: return a < b;
    case TRelation::rGt: return b < a;
    case TRelation::rLe: return !(b < a);
    case TRelation::rGe: return !(a < b);
    }
    return false;
}

// Children are tested in text order, and the first one that settles the result ends the walk.
bool Evaluate(const TNode& node, const std::vector<TFieldValue>& values)
{
    switch (node.Kind) {
    case TNode::TKind::nkOr:
        for (const auto& child : node.Children)
            if (Evaluate(*child, values))
                return true;
        return false;
    case TNode::TKind::nkAnd:
        for (const auto& child : node.Children)
            if (!Evaluate(*child, values))
                return false;
        return true;
    case TNode::TKind::nkCompare:
        break;
    }
    TValue a = Fetch(node.A, values);
    TValue b = Fetch(node.B, values);
    // Decided before the relation is looked at, so even "Name <> 'x'" is false for a null Name.
    // The grammar has no "not", so this false cannot turn into true further up.
    if (a.Null || b.Null)
        return false;
    switch (node.CompareAs) {
    case TCompareAs::caText: return Holds(node.Relation, *a.Text, *b.Text);
    case TCompareAs::caDate: return Holds(node.Relation, DateKey(a.Number), DateKey(b.Number));
    case TCompareAs::caNumber: break;
    }
    return Holds(node.Relation, a.Number, b.Number);
}

}

TFilterExpression::TFilterExpression(std::unique_ptr<TNode> root)
    : FRoot(std::move(root))
{
}

// Defined here, where TNode is a complete type, because the unique_ptr must be able to delete it.
TFilterExpression::~TFilterExpression() = default;

std::unique_ptr<TFilterExpression> TFilterExpression::Compile(const std::string& text, const TFieldLookup& lookup)
{
    TParser parser(text, lookup);
    // Uses plain new because make_unique cannot reach the private constructor.
    return std::unique_ptr<TFilterExpression>(new TFilterExpression(parser.Parse()));
}

// values is indexed by the Index the lookup gave for each field. FRoot is not null here, as Parse
// either returns a node or throws.
bool TFilterExpression::Matches(const std::vector<TFieldValue>& values) const
{
    return Evaluate(*FRoot, values);
}
