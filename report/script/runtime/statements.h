#pragma once

#include "report/script/runtime/designator.h"
#include "report/script/runtime/expression.h"
#include "report/script/runtime/script_symbols.h"

#include "platform/variant/variant_ops.h"

#include <memory>
#include <string>
#include <vector>

class TvsExpressionNode;
class TvsScript;

// A compiled script is a tree of statements. They read and write values
// only through symbols, designators and expressions, and steer the flow
// only through four flags of the script they belong to (their program):
// break, continue, exit and terminated.

// An expression a statement owns and reads each time it runs: read through
// the symbol it comes down to (vsValueSource), found at the first read,
// once the expression is complete.
class TvsStatementValue final {
public:
    void Reset(std::unique_ptr<TvsCustomVariable> value)
    {
        FValue = std::move(value);
        FSource = nullptr;
    }
    explicit operator bool() const { return FValue != nullptr; }
    TvsCustomVariable* Get() const { return FValue.get(); }
    // Nil without an expression.
    TvsCustomVariable* Source()
    {
        if (!FSource && FValue) [[unlikely]]
            Resolve();
        return FSource;
    }
    // Null without an expression.
    TVariant Read();
    // False without an expression.
    bool IsTrue();

private:
    void Resolve();

    std::unique_ptr<TvsCustomVariable> FValue;
    TvsCustomVariable* FSource { nullptr };
    // The source as an expression node, which answers a condition itself.
    TvsExpressionNode* FNode { nullptr };
};

// A statement list: its items are child statements, run in order.
class TvsStatement : public TvsItemList {
public:
    TvsStatement(TvsScript* program, const std::string& sourcePos, const std::string& unitName);

    // Runs the children until the end, a break or continue, an exit, or
    // termination.
    virtual void Execute();

    TvsStatement* GetItem(int index) const { return static_cast<TvsStatement*>(GetObject(index)); }
    void AddStatement(std::unique_ptr<TvsStatement> statement) { Add(std::move(statement)); }
    TvsScript& GetProgram() const { return *FProgram; }
    const std::string& GetSourcePos() const { return FSourcePos; }
    const std::string& GetUnitName() const { return FUnitName; }
    // Reports this statement's position to the script's line hook.
    void RunLine();
    // Whether running the statement reports a line (its own or a child's)
    // to the line hook: a plain list when one of its children does.
    virtual bool ReportsLine() const { return ChildrenReportLine(); }
    bool ChildrenReportLine() const;
    // Execute of the list; a loop body, branch or routine body of one
    // statement runs it without the loop over the children.
    void ExecuteList();

protected:
    // RunLine, then false when the program was terminated (from the hook,
    // another thread or a host function).
    bool ReportLine();
    // One step of a loop: its body run, then false when the loop is to
    // stop (a break or exit in the body, or the program terminated); a
    // continue ends only the step. A body that reports no line of its own
    // (an empty one) has the loop report its line at every step instead, so
    // that the line hook sees the loop run and can stop it.
    bool LoopStep(bool silentBody);

private:
    TvsScript* FProgram;
    std::string FSourcePos;
    std::string FUnitName;
};

// target := source. The compound forms combine the target's value with the
// source's first (+=, -=, *=, /=).
class TvsAssignmentStmt : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    bool ReportsLine() const override { return true; }

    void SetDesignator(std::unique_ptr<TvsCustomVariable> designator) { FDesignator = std::move(designator); }
    void SetExpression(std::unique_ptr<TvsCustomVariable> expression) { FExpression = std::move(expression); }
    TvsCustomVariable* GetDesignator() const { return FDesignator.get(); }
    TvsCustomVariable* GetExpression() const { return FExpression.get(); }
    // Goes straight to the variable and to a single operand where it can.
    void Optimize();
    void Execute() override;

private:
    // A compound assignment whose source runs nothing, on a plain or String
    // variable: combined in its storage. False when it does not apply.
    bool CombineInPlace();
    // A plain assignment of a chain target + a + b ...: false, having read
    // no more than the chain's first operand, when that is not text.
    bool AppendChain();
    // target := before + the terms, evaluated in order, where before is
    // text (the target's own value as the chain or the compound read it).
    // While every term is text, they are appended where the target keeps
    // its text, provided it still holds before's text when they have all
    // been read; otherwise the text is joined and assigned. A term that is
    // not text takes the general "+" from there on.
    void AppendText(TVariant before);
    // The general "+" from the term at index on, the text of before and
    // of pieces[0..index) joined first.
    void LeaveText(const TVariant& before, const TVariant* pieces, size_t index, TVariant value);
    // Where the target keeps its value, for a change in place (its indexes
    // evaluated, for an array element); nil when only SetValue reaches it.
    TVariant* TargetStorage();
    // Assigns through storage (TargetStorage's) when it takes the value as
    // it is, else through SetValue.
    void WriteTarget(TVariant* storage, TVariant value);

protected:
    // The compound forms: the operator that combines target and source.
    TvsAssignmentStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName, TVarOp op);

private:
    std::unique_ptr<TvsCustomVariable> FDesignator;
    std::unique_ptr<TvsCustomVariable> FExpression;
    TvsCustomVariable* FTarget { nullptr };
    TvsCustomVariable* FSource { nullptr };
    // The source's storage when reading it runs nothing (a constant, a
    // plain variable): a compound assignment then combines in place.
    const TVariant* FDirectSource { nullptr };
    // A chain's first operand, which reads the target (nil when the source
    // is no such chain), and what a chain or a compound "+" adds to it.
    TvsExpressionNode* FChainBase { nullptr };
    std::vector<TvsAppendTerm> FTerms;
    bool FCompound { false };
    TVarOp FOp { TVarOp::opAdd };
};

class TvsAssignPlusStmt final : public TvsAssignmentStmt {
public:
    TvsAssignPlusStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
        : TvsAssignmentStmt(program, sourcePos, unitName, TVarOp::opAdd)
    {
    }
};

class TvsAssignMinusStmt final : public TvsAssignmentStmt {
public:
    TvsAssignMinusStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
        : TvsAssignmentStmt(program, sourcePos, unitName, TVarOp::opSubtract)
    {
    }
};

class TvsAssignMulStmt final : public TvsAssignmentStmt {
public:
    TvsAssignMulStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
        : TvsAssignmentStmt(program, sourcePos, unitName, TVarOp::opMultiply)
    {
    }
};

class TvsAssignDivStmt final : public TvsAssignmentStmt {
public:
    TvsAssignDivStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
        : TvsAssignmentStmt(program, sourcePos, unitName, TVarOp::opDivide)
    {
    }
};

// A call (modificator ""), or "++" ("+") and "--" ("-") on a designator.
class TvsCallStmt final : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    bool ReportsLine() const override { return true; }
    void SetDesignator(std::unique_ptr<TvsCustomVariable> designator);
    void SetModificator(const std::string& modificator);
    void Execute() override;

private:
    enum class TStep : uint8_t { None, Increment, Decrement, Other };

    std::unique_ptr<TvsCustomVariable> FDesignator;
    // The variable a "++" or "--" changes in place, when the designator is
    // one plain variable.
    TvsCustomVariable* FVariable { nullptr };
    TStep FStep { TStep::None };
};

// The children are the then part.
class TvsIfStmt final : public TvsStatement {
public:
    TvsIfStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName);
    bool ReportsLine() const override { return true; }
    void SetCondition(std::unique_ptr<TvsCustomVariable> condition) { FCondition.Reset(std::move(condition)); }
    TvsStatement& GetElseStmt() const { return *FElseStmt; }
    void Execute() override;

private:
    TvsStatementValue FCondition;
    std::unique_ptr<TvsStatement> FElseStmt;
};

// One branch of a case statement: its values and its statements.
class TvsCaseSelector final : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    void SetSetExpression(std::unique_ptr<TvsSetExpression> set) { FSetExpression = std::move(set); }
    bool Check(const TVariant& value) const { return FSetExpression && FSetExpression->Check(value); }

private:
    std::unique_ptr<TvsSetExpression> FSetExpression;
};

// The children are the selectors, tried in order.
class TvsCaseStmt final : public TvsStatement {
public:
    TvsCaseStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName);
    bool ReportsLine() const override { return true; }
    void SetCondition(std::unique_ptr<TvsCustomVariable> condition) { FCondition.Reset(std::move(condition)); }
    TvsStatement& GetElseStmt() const { return *FElseStmt; }
    void Execute() override;

private:
    TvsStatementValue FCondition;
    std::unique_ptr<TvsStatement> FElseStmt;
};

// repeat ... until (or, inverse, do ... while); the children are the body.
class TvsRepeatStmt final : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    bool ReportsLine() const override { return true; }
    void SetCondition(std::unique_ptr<TvsCustomVariable> condition) { FCondition.Reset(std::move(condition)); }
    void SetInverse(bool on) { FInverse = on; }
    void Execute() override;

private:
    TvsStatementValue FCondition;
    bool FInverse { false };
};

class TvsWhileStmt final : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    bool ReportsLine() const override { return true; }
    void SetCondition(std::unique_ptr<TvsCustomVariable> condition) { FCondition.Reset(std::move(condition)); }
    void Execute() override;

private:
    TvsStatementValue FCondition;
};

// for v := a to b (downto): the count of iterations is fixed before the
// first, in 64 bits, so a loop over the whole Integer range ends.
class TvsForStmt final : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    bool ReportsLine() const override { return true; }
    void SetStart(std::unique_ptr<TvsCustomVariable> start) { FStart = std::move(start); }
    void SetEnd(std::unique_ptr<TvsCustomVariable> end) { FEnd = std::move(end); }
    void SetDown(bool on) { FDown = on; }
    // Not owned: a symbol of the program.
    void SetVariable(TvsCustomVariable* variable) { FVariable = variable; }
    void Execute() override;

private:
    std::unique_ptr<TvsCustomVariable> FStart;
    bool FDown { false };
    std::unique_ptr<TvsCustomVariable> FEnd;
    TvsCustomVariable* FVariable { nullptr };
};

// For v = a To b Step s: variant arithmetic, so fractional steps work.
class TvsVbForStmt final : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    bool ReportsLine() const override { return true; }
    void SetStart(std::unique_ptr<TvsCustomVariable> start) { FStart = std::move(start); }
    void SetEnd(std::unique_ptr<TvsCustomVariable> end) { FEnd = std::move(end); }
    void SetStep(std::unique_ptr<TvsCustomVariable> step) { FStep = std::move(step); }
    void SetVariable(TvsCustomVariable* variable) { FVariable = variable; }
    void Execute() override;

private:
    std::unique_ptr<TvsCustomVariable> FStart;
    std::unique_ptr<TvsCustomVariable> FEnd;
    std::unique_ptr<TvsCustomVariable> FStep;
    TvsCustomVariable* FVariable { nullptr };
};

// for (first; condition; second) body.
class TvsCppForStmt final : public TvsStatement {
public:
    TvsCppForStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName);
    bool ReportsLine() const override { return true; }
    TvsStatement& GetFirstStmt() const { return *FFirstStmt; }
    TvsStatement& GetSecondStmt() const { return *FSecondStmt; }
    void SetCondition(std::unique_ptr<TvsCustomVariable> condition) { FCondition.Reset(std::move(condition)); }
    void Execute() override;

private:
    std::unique_ptr<TvsStatement> FFirstStmt;
    TvsStatementValue FCondition;
    std::unique_ptr<TvsStatement> FSecondStmt;
};

// try ... except or try ... finally; the children are the protected part.
class TvsTryStmt final : public TvsStatement {
public:
    enum class TKind { Finally, Except };

    TvsTryStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName);
    bool ReportsLine() const override { return true; }
    void SetKind(TKind kind) { FExcept = kind == TKind::Except; }
    TvsStatement& GetHandler() const { return *FHandler; }
    void Execute() override;

private:
    void ExecuteFinally();

    bool FExcept { false };
    std::unique_ptr<TvsStatement> FHandler;
};

class TvsBreakStmt final : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    void Execute() override;
};

class TvsContinueStmt final : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    void Execute() override;
};

class TvsExitStmt final : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    bool ReportsLine() const override { return true; }
    void Execute() override;
};

// Evaluates the object of a with statement into its hidden variable, where
// the body's designators start.
class TvsWithStmt final : public TvsStatement {
public:
    using TvsStatement::TvsStatement;
    void SetDesignator(std::unique_ptr<TvsCustomVariable> designator) { FDesignator = std::move(designator); }
    void SetVariable(TvsCustomVariable* variable) { FVariable = variable; }
    void Execute() override;

private:
    std::unique_ptr<TvsCustomVariable> FDesignator;
    TvsCustomVariable* FVariable { nullptr };
};
