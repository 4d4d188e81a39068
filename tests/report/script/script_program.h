/*
 * Lets a test write a script program as nested calls. Tokens made by C, Op, D and S go through
 * Expr into a finalised expression, Path turns symbols with arguments into a designator, and
 * Assign and Call make statements of these. Nodes are handed inward by unique_ptr, so whatever is
 * built last owns the parts. Symbols are passed as raw pointers and must outlive the nodes that
 * name them.
 */
#pragma once

// Programs assembled through the engine's interfaces, as the builder will
// assemble them from intermediate code: designators, expressions and
// statements from short descriptions.

#include "report/script/runtime/designator.h"
#include "report/script/runtime/expression.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/statements.h"

#include <memory>
#include <string>
#include <vector>

namespace script_program {

// The type names every script knows once its system module is added.
inline void AddBasicTypes(TvsScript& script)
{
    // Several names share one kind, so the kind alone does not tell a Byte from an Integer; only
    // the type name does.
    for (const char* name : { "Integer", "Byte", "Word", "Longint", "Cardinal", "TColor" })
        script.AddType(name, TvsVarType::fvtInt);
    script.AddType("Boolean", TvsVarType::fvtBool);
    for (const char* name : { "Real", "Double", "Extended", "TDateTime" })
        script.AddType(name, TvsVarType::fvtFloat);
    script.AddType("Char", TvsVarType::fvtChar);
    script.AddType("String", TvsVarType::fvtString);
    script.AddType("Variant", TvsVarType::fvtVariant);
    script.AddType("Array", TvsVarType::fvtArray);
    script.AddType("Constructor", TvsVarType::fvtConstructor);
}

// A path of steps, each a symbol with its argument expressions.
struct TStep {
    // Borrowed: the symbol stays with its owner, usually a script's table.
    TvsCustomVariable* Symbol;
    // Owning the arguments makes a step movable but not copyable, so callers fill a vector with
    // push_back; a braced list would have to copy its elements.
    std::vector<std::unique_ptr<TvsCustomVariable>> Args;
};

inline std::unique_ptr<TvsDesignator> Path(TvsScript& script, std::vector<TStep> steps)
{
    auto designator = std::make_unique<TvsDesignator>(&script);
    for (TStep& step : steps) {
        // Each step gets the same position 1:1, so positions do not tell the steps of a path
        // apart.
        TvsDesignatorItem* item = designator->AddStep(step.Symbol, TvsSourcePos::At(1, 1));
        for (auto& arg : step.Args)
            item->AddArgument(std::move(arg));
    }
    // Finalize runs once the steps and arguments are complete. The optimiser then takes the
    // designator over, and only the pointer it returns may be used.
    designator->Finalize();
    return vsOptimizeDesignator(std::move(designator));
}

inline std::unique_ptr<TvsDesignator> Path(TvsScript& script, TvsCustomVariable* symbol)
{
    std::vector<TStep> steps;
    steps.push_back({ symbol, {} });
    return Path(script, std::move(steps));
}

// One element of an expression: a constant, a designator, a set or an
// operator text, in the order the builder adds them.
struct TToken {
    enum class TKind { Const, Designator, Set, Operator } Kind;
    TVariant Value;
    // The shared_ptr around the unique_ptr makes a token copyable, which a braced token list
    // needs. Copies share one slot, and Expr empties it, so a token with a designator or a set can
    // be used for one expression only.
    std::shared_ptr<std::unique_ptr<TvsDesignator>> Designator;
    std::shared_ptr<std::unique_ptr<TvsSetExpression>> Set;
    std::string Op;
    std::string Pos;
};

inline TToken C(const TVariant& value) { return { TToken::TKind::Const, value, nullptr, nullptr, "", "" }; }
inline TToken Op(const std::string& text, const std::string& pos = "") { return { TToken::TKind::Operator, Null(), nullptr, nullptr, text, pos }; }
inline TToken D(std::unique_ptr<TvsDesignator> designator, const std::string& pos = "")
{
    return { TToken::TKind::Designator, Null(), std::make_shared<std::unique_ptr<TvsDesignator>>(std::move(designator)),
             nullptr, "", pos };
}
inline TToken S(std::unique_ptr<TvsSetExpression> set)
{
    return { TToken::TKind::Set, Null(), nullptr, std::make_shared<std::unique_ptr<TvsSetExpression>>(std::move(set)),
             "", "" };
}

// The expression of the tokens, finalised; errorPos receives what
// Finalize reports.
inline std::unique_ptr<TvsExpression> Expr(TvsScript& script, std::vector<TToken> tokens, std::string* errorPos = nullptr)
{
    auto expression = std::make_unique<TvsExpression>(&script);
    for (TToken& token : tokens) {
        // The Add calls below take no position, so it has to be set before each of them.
        expression->SetCurrentPos(TvsSourcePos::FromText(token.Pos));
        switch (token.Kind) {
        case TToken::TKind::Const: expression->AddConst(token.Value); break;
        case TToken::TKind::Designator: expression->AddDesignator(std::move(*token.Designator)); break;
        case TToken::TKind::Set: expression->AddSet(std::move(*token.Set)); break;
        case TToken::TKind::Operator: {
            // As the builder does: an operator text is turned into its
            // operator once; a text naming none is an unknown operator.
            TvsOperator op;
            if (!vsOperatorOfText(token.Op, op))
                throw EvsScriptError("Unknown operator '" + token.Op + "'");
            expression->AddOperator(op);
            break;
        }
        }
    }
    // No value means no clash. errorPos is then set to an empty text, so that earlier contents are
    // not taken for a report; the expression is returned in either case.
    std::optional<TvsSourcePos> clash = expression->Finalize();
    if (errorPos)
        *errorPos = clash ? clash->Text() : std::string();
    return expression;
}

inline std::unique_ptr<TvsExpression> Const(TvsScript& script, const TVariant& value)
{
    return Expr(script, { C(value) });
}

// Reads one symbol: the path becomes a token and the token an expression, the form that
// conditions, arguments and right-hand sides take here.
inline std::unique_ptr<TvsExpression> Of(TvsScript& script, TvsCustomVariable* symbol)
{
    return Expr(script, { D(Path(script, symbol)) });
}

// T may be another statement class with the same constructor and setters. Both sides are set
// before Optimize, which therefore sees the complete assignment.
template<typename T = TvsAssignmentStmt>
std::unique_ptr<T> Assign(TvsScript& program, std::unique_ptr<TvsCustomVariable> target,
                          std::unique_ptr<TvsCustomVariable> source, const std::string& pos = "1:1")
{
    auto statement = std::make_unique<T>(&program, pos, "");
    statement->SetDesignator(std::move(target));
    statement->SetExpression(std::move(source));
    statement->Optimize();
    return statement;
}

inline std::unique_ptr<TvsCallStmt> Call(TvsScript& program, std::unique_ptr<TvsCustomVariable> designator,
                                         const std::string& modificator = "")
{
    auto statement = std::make_unique<TvsCallStmt>(&program, "1:1", "");
    statement->SetDesignator(std::move(designator));
    statement->SetModificator(modificator);
    return statement;
}

// Each inner list holds one number for a single element or two for a range. It must not be empty,
// because e[0] is read unchecked, and numbers after a second one would not form a range.
inline std::unique_ptr<TvsSetExpression> Set(TvsScript& script, std::vector<std::vector<int>> elements)
{
    // {1}, {3, 5}: the element 1 and the range 3..5.
    auto set = std::make_unique<TvsSetExpression>();
    for (auto& e : elements) {
        set->AddElement(Const(script, TVariant(int32_t { e[0] })));
        if (e.size() == 2) {
            set->AddRange();
            set->AddElement(Const(script, TVariant(int32_t { e[1] })));
        }
    }
    return set;
}

// Goes through Add, which takes a name even if the table or a parent already has it, so a test can
// hide one variable behind another. The script owns the variable, and the returned pointer ends
// with it.
inline TvsVariable* AddVar(TvsScript& script, const std::string& name, TvsVarType kind, const TVariant& value = Null())
{
    std::unique_ptr<TvsVariable> variable;
    if (kind == TvsVarType::fvtString)
        variable = std::make_unique<TvsStringVariable>(name, "String");
    else
        variable = std::make_unique<TvsVariable>(name, kind, "");
    variable->SetValue(value);
    // Taken before the move, which leaves the unique_ptr empty.
    TvsVariable* raw = variable.get();
    script.Add(name, std::move(variable));
    return raw;
}

} // namespace script_program
