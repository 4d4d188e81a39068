#include "report/script/runtime/statements.h"

#include "report/script/runtime/expression.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_tools.h"

#include "platform/variant/variant_ops.h"

#include <exception>

TvsStatement::TvsStatement(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
    : FProgram(program)
    , FSourcePos(sourcePos)
    , FUnitName(unitName)
{
}

void TvsStatement::Execute()
{
    TvsScript& program = *FProgram;
    const int count = Count();
    for (int i = 0; i < count && !program.GetTerminated(); ++i) {
        GetItem(i)->Execute();
        if (program.GetBreakFlag() || program.GetContinueFlag() || program.GetExitFlag())
            break;
    }
}

void TvsStatement::RunLine()
{
    FProgram->RunLine(FUnitName, FSourcePos);
}

bool TvsStatement::ReportLine()
{
    RunLine();
    return !FProgram->GetTerminated();
}

namespace {

bool Condition(TvsCustomVariable* condition)
{
    if (!condition)
        return false;
    TVariant value = condition->GetValue();
    // Comparisons give Booleans, whose storage is the number 0 or 1: read
    // without the general conversion.
    if (value.GetVarType() == varBoolean)
        return value.GetIntegerBits() != 0;
    return value.AsBoolean();
}

// Leaves a loop when its body broke out or the program is exiting.
bool LeavesLoop(const TvsScript& program)
{
    return program.GetBreakFlag() || program.GetExitFlag();
}

} // namespace

// ---------------------------------------------------------------- assignments

void TvsAssignmentStmt::Optimize()
{
    FTarget = FDesignator.get();
    FSource = FExpression.get();
    if (auto* designator = dynamic_cast<TvsVariableDesignator*>(FDesignator.get()))
        FTarget = designator->GetRefItem();
    // A compiled expression only hands its root's value on: the root
    // serves instead, or the operand that the whole expression is.
    if (auto* expression = dynamic_cast<TvsExpression*>(FExpression.get())) {
        if (TvsCustomVariable* single = expression->SingleItem())
            FSource = single;
        else if (expression->GetRoot())
            FSource = expression->GetRoot();
    }
}

void TvsAssignmentStmt::Execute()
{
    if (!ReportLine())
        return;
    if (!FTarget || !FSource)
        Optimize();
    if (!IsCompound()) {
        FTarget->SetValue(FSource->GetValue());
        return;
    }
    TVariant current = FTarget->GetValue();
    FTarget->SetValue(Combine(current, FSource->GetValue()));
}

TVariant TvsAssignmentStmt::Combine(const TVariant&, const TVariant& source) const
{
    return source;
}

TVariant TvsAssignPlusStmt::Combine(const TVariant& target, const TVariant& source) const
{
    return vsBinaryOp(target, source, TVarOp::opAdd);
}

TVariant TvsAssignMinusStmt::Combine(const TVariant& target, const TVariant& source) const
{
    return vsBinaryOp(target, source, TVarOp::opSubtract);
}

TVariant TvsAssignMulStmt::Combine(const TVariant& target, const TVariant& source) const
{
    return vsBinaryOp(target, source, TVarOp::opMultiply);
}

TVariant TvsAssignDivStmt::Combine(const TVariant& target, const TVariant& source) const
{
    return vsBinaryOp(target, source, TVarOp::opDivide);
}

// ---------------------------------------------------------------- calls

void TvsCallStmt::Execute()
{
    if (!ReportLine() || !FDesignator)
        return;
    if (FModificator.empty()) {
        FDesignator->SetNeedResult(false);
        FDesignator->GetValue();
    } else if (FModificator == "+" || FModificator == "-") {
        TVariant value = FDesignator->GetValue();
        TVarOp op = FModificator == "+" ? TVarOp::opAdd : TVarOp::opSubtract;
        FDesignator->SetValue(vsBinaryOp(value, TVariant(int32_t { 1 }), op));
    }
}

// ---------------------------------------------------------------- conditions

TvsIfStmt::TvsIfStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
    : TvsStatement(program, sourcePos, unitName)
    , FElseStmt(std::make_unique<TvsStatement>(program, sourcePos, unitName))
{
}

void TvsIfStmt::Execute()
{
    if (!ReportLine())
        return;
    if (Condition(FCondition.get()))
        ExecuteList();
    else
        FElseStmt->Execute();
}

TvsCaseStmt::TvsCaseStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
    : TvsStatement(program, sourcePos, unitName)
    , FElseStmt(std::make_unique<TvsStatement>(program, sourcePos, unitName))
{
}

void TvsCaseStmt::Execute()
{
    TVariant value = FCondition ? FCondition->GetValue() : Null();
    if (!ReportLine())
        return;
    for (int i = 0; i < Count(); ++i) {
        auto* selector = static_cast<TvsCaseSelector*>(GetItem(i));
        if (selector->Check(value)) {
            selector->Execute();
            return;
        }
    }
    FElseStmt->Execute();
}

// ---------------------------------------------------------------- loops

void TvsRepeatStmt::Execute()
{
    if (!ReportLine())
        return;
    TvsScript& program = GetProgram();
    while (true) {
        ExecuteList();
        if (LeavesLoop(program))
            break;
        program.SetContinueFlag(false);
        bool condition = Condition(FCondition.get());
        if (condition != FInverse)
            break;
    }
    program.SetBreakFlag(false);
}

void TvsWhileStmt::Execute()
{
    if (!ReportLine())
        return;
    TvsScript& program = GetProgram();
    while (Condition(FCondition.get())) {
        ExecuteList();
        if (LeavesLoop(program))
            break;
        program.SetContinueFlag(false);
    }
    program.SetBreakFlag(false);
}

void TvsForStmt::Execute()
{
    int64_t start = ScriptIndexOf(FStart->GetValue());
    int64_t end = ScriptIndexOf(FEnd->GetValue());
    if (!ReportLine())
        return;
    TvsScript& program = GetProgram();
    int64_t count = FDown ? start - end + 1 : end - start + 1;
    int64_t step = FDown ? -1 : 1;
    int64_t i = start;
    for (int64_t n = 0; n < count; ++n, i += step) {
        // Straight into the storage: the counter is the loop's, whatever
        // the variable's flags.
        FVariable->GetPValue() = TVariant(static_cast<int32_t>(i));
        ExecuteList();
        if (LeavesLoop(program))
            break;
        program.SetContinueFlag(false);
    }
    program.SetBreakFlag(false);
}

void TvsVbForStmt::Execute()
{
    TVariant i = FStart->GetValue();
    TVariant end = FEnd->GetValue();
    TVariant step = FStep ? FStep->GetValue() : TVariant(int32_t { 1 });
    bool down = VarCmp(step, TVariant(int32_t { 0 }), TVarCmp::opLt);
    if (!ReportLine())
        return;
    TvsScript& program = GetProgram();
    while (down ? VarCmp(i, end, TVarCmp::opGe) : VarCmp(i, end, TVarCmp::opLe)) {
        FVariable->GetPValue() = i;
        ExecuteList();
        if (LeavesLoop(program))
            break;
        program.SetContinueFlag(false);
        i = vsBinaryOp(i, step, TVarOp::opAdd);
    }
    program.SetBreakFlag(false);
}

TvsCppForStmt::TvsCppForStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
    : TvsStatement(program, sourcePos, unitName)
    , FFirstStmt(std::make_unique<TvsStatement>(program, sourcePos, unitName))
    , FSecondStmt(std::make_unique<TvsStatement>(program, sourcePos, unitName))
{
}

void TvsCppForStmt::Execute()
{
    if (!ReportLine())
        return;
    TvsScript& program = GetProgram();
    FFirstStmt->Execute();
    if (program.GetTerminated())
        return;
    while (Condition(FCondition.get())) {
        ExecuteList();
        if (LeavesLoop(program))
            break;
        program.SetContinueFlag(false);
        FSecondStmt->Execute();
    }
    program.SetBreakFlag(false);
}

// ---------------------------------------------------------------- try

TvsTryStmt::TvsTryStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
    : TvsStatement(program, sourcePos, unitName)
    , FHandler(std::make_unique<TvsStatement>(program, sourcePos, unitName))
{
}

void TvsTryStmt::ExecuteFinally()
{
    // The finally part runs whole, whatever made the protected part stop;
    // a break, continue or exit issued there takes effect after it.
    TvsScript& program = GetProgram();
    bool breakFlag = program.GetBreakFlag();
    bool continueFlag = program.GetContinueFlag();
    bool exitFlag = program.GetExitFlag();
    program.SetBreakFlag(false);
    program.SetContinueFlag(false);
    program.SetExitFlag(false);
    FHandler->Execute();
    program.SetBreakFlag(breakFlag);
    program.SetContinueFlag(continueFlag);
    program.SetExitFlag(exitFlag);
}

void TvsTryStmt::Execute()
{
    if (!ReportLine())
        return;
    TvsScript& program = GetProgram();
    if (FExcept) {
        std::string className;
        std::string message;
        try {
            ExecuteList();
            return;
        } catch (const Exception& e) {
            className = ExceptionClassName(e);
            message = e.Message();
        }
        program.SetVariables("ExceptionClassName", TVariant(className));
        program.SetVariables("ExceptionMessage", TVariant(message));
        FHandler->Execute();
        return;
    }
    std::exception_ptr failure;
    try {
        ExecuteList();
    } catch (...) {
        failure = std::current_exception();
    }
    ExecuteFinally();
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- jumps

void TvsBreakStmt::Execute()
{
    GetProgram().SetBreakFlag(true);
}

void TvsContinueStmt::Execute()
{
    GetProgram().SetContinueFlag(true);
}

void TvsExitStmt::Execute()
{
    RunLine();
    GetProgram().SetExitFlag(true);
}

void TvsWithStmt::Execute()
{
    if (FVariable && FDesignator)
        FVariable->SetValue(FDesignator->GetValue());
}
