/*
 * Runs a script's statement tree: nodes report source lines to the script object, evaluate
 * expressions and execute their children. Break, continue and exit travel as flags on the shared
 * TvsScript: a list stops when one is set, loops use up break and continue, and exit stays set for
 * the enclosing statements. Assignments resolve their target and source once into direct pointers,
 * then pick the cheapest route that fits the values: a copy in place, 32-bit arithmetic, an append
 * to existing text, or the general SetValue. Loops share LoopStep, which runs the body once and
 * decides whether to go on.
 */
#include "report/script/runtime/statements.h"

#include "report/script/runtime/expression.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_tools.h"

#include "platform/variant/variant_ops.h"

#include <climits>
#include <exception>
#include <new>

// Every statement and every loop step passes here: inline, and used in
// this file only.
[[gnu::always_inline]] inline bool TvsStatement::ReportLine()
{
    // The line goes out before the stop check, so a stop requested while it is being reported
    // takes effect before the statement does its work.
    FProgram->RunLine(FUnitName, FSourcePos);
    return !FProgram->StopChecked();
}

TvsStatement::TvsStatement(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
    : FProgram(program)
    , FSourcePos(sourcePos)
    , FUnitName(unitName)
{
}

// Runs the children front to back. Flags a child leaves set are not cleared here, which is how a
// break inside an if reaches its loop.
void TvsStatement::Execute()
{
    TvsScript& program = *FProgram;
    if (program.GetTerminated())
        return;
    // The count is taken once, so the list must not change while it runs.
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        GetItem(i)->Execute();
        // A break, continue or exit ends the list, and so does termination
        // before the next statement.
        if (program.GetFlowInterrupted())
            break;
    }
}

// Runs the children as this statement's body. A single child skips the list loop; the flags it
// leaves are for the caller to look at, just as after a full list.
void TvsStatement::ExecuteList()
{
    if (Count() == 1) {
        if (!FProgram->GetTerminated())
            GetItem(0)->Execute();
        return;
    }
    // The qualified name bypasses virtual dispatch: called from a TvsIfStmt or a loop, a plain
    // Execute() would start that same statement again instead of its body.
    TvsStatement::Execute();
}

// Reports the line without asking whether to stop, for a statement such as exit that acts either
// way.
void TvsStatement::RunLine()
{
    FProgram->RunLine(FUnitName, FSourcePos);
}


// Looks at direct children only. Loops ask once, before the first step: when nothing in the body
// reports a line, the loop reports its own at each step, so even an empty body keeps passing
// through RunLine.
bool TvsStatement::ChildrenReportLine() const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ReportsLine())
            return true;
    return false;
}

// Caches the value's source and, if that is an expression node, the node as well, so that IsTrue
// does not repeat the cast at every test.
void TvsStatementValue::Resolve()
{
    FSource = vsValueSource(FValue.get());
    FNode = dynamic_cast<TvsExpressionNode*>(FSource);
}

// A missing source reads as Null here, while IsTrue takes it as false.
TVariant TvsStatementValue::Read()
{
    TvsCustomVariable* source = Source();
    return source ? source->GetValue() : Null();
}

[[gnu::always_inline]] inline bool TvsStatementValue::IsTrue()
{
    TvsCustomVariable* source = Source();
    if (!source)
        return false;
    // An expression node answers the test itself, so no variant is fetched and converted here.
    if (FNode)
        return FNode->Test();
    TVariant value = source->GetValue();
    // Comparisons give Booleans, whose storage is the number 0 or 1: read
    // without the general conversion.
    if (value.GetVarType() == varBoolean)
        return value.GetIntegerBits() != 0;
    return value.AsBoolean();
}

// Every step of every loop passes here: inline, like ReportLine.
[[gnu::always_inline]] inline bool TvsStatement::LoopStep(bool silentBody)
{
    ExecuteList();
    TvsScript& program = *FProgram;
    // A break or an exit leaves the loop; a continue only this step.
    if (program.GetBreakFlag() || program.GetExitFlag())
        return false;
    // Left set, the flag would end the next step's list after its first statement. Break and exit
    // are not cleared here: the loop drops break once it has ended, and exit must go on to the
    // enclosing lists.
    program.SetContinueFlag(false);
    // Children that report lines have done so already, leaving only the stop check. In both forms
    // false means the script is to stop, and the loop ends.
    return silentBody ? ReportLine() : !program.StopChecked();
}

// ---------------------------------------------------------------- assignments

TvsAssignmentStmt::TvsAssignmentStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName,
                                     TVarOp op)
    : TvsStatement(program, sourcePos, unitName)
    , FCompound(true)
    , FOp(op)
{
}

// Works out the pointers and the append chain that Execute relies on. Execute calls it when the
// target or source is still unresolved, so a changed designator or expression needs a new call.
void TvsAssignmentStmt::Optimize()
{
    // A designator that merely names a variable is replaced by the variable itself, which opens
    // the in-place paths.
    FTarget = FDesignator.get();
    if (auto* designator = dynamic_cast<TvsVariableDesignator*>(FDesignator.get()))
        FTarget = designator->GetRefItem();
    FSource = vsValueSource(FExpression.get());
    auto* node = dynamic_cast<TvsExpressionNode*>(FSource);
    // FDirectSource points at a value that can be read without evaluating anything; null means
    // GetValue has to run.
    FDirectSource = node ? node->GetDirect() : nullptr;
    if (!node && FSource && FSource->GetValueStored())
        FDirectSource = &FSource->GetPValue();
    FChainBase = nullptr;
    FTerms.clear();
    auto* expression = dynamic_cast<TvsExpression*>(FExpression.get());
    if (!FCompound && expression && !expression->AppendChain(dynamic_cast<TvsDesignator*>(FDesignator.get()),
                                                               FChainBase, FTerms)) {
        // A refused chain may have filled in some parts already, and a leftover base would send
        // Execute down the append path.
        FChainBase = nullptr;
        FTerms.clear();
    }
    // A compound "+" is treated as a chain of one term, so AppendText serves both "s += x" and "s
    // := s + x".
    if (FCompound && FOp == TVarOp::opAdd && FSource)
        FTerms.push_back({ FSource, false });
}

namespace {

// Integer + - * of two Integers whose result stays an Integer; false for
// anything else, which the general operators handle.
[[gnu::always_inline]] inline bool IntegerStep(const TVariant& a, const TVariant& b, TVarOp op, TVariant& result)
{
    if (a.GetVarType() != varInteger || b.GetVarType() != varInteger)
        return false;
    // Two 32-bit operands cannot overflow 64 bits, even multiplied. Both are read before the
    // result is written, so result may be the same variant as a or b.
    const int64_t x = a.GetIntegerBits();
    const int64_t y = b.GetIntegerBits();
    int64_t r = 0;
    switch (op) {
    case TVarOp::opAdd: r = x + y; break;
    case TVarOp::opSubtract: r = x - y; break;
    case TVarOp::opMultiply: r = x * y; break;
    default: return false;
    }
    // 2147483647 + 1 gives 2147483648, above INT32_MAX: the result is left untouched and the
    // caller falls back to vsBinaryOp.
    if (r < INT32_MIN || r > INT32_MAX)
        return false;
    result = TVariant(static_cast<int32_t>(r));
    return true;
}

} // namespace

void TvsAssignmentStmt::Execute()
{
    if (!ReportLine())
        return;
    if (!FTarget || !FSource)
        Optimize();
    // A plain variable is written in place; SetValue would only store.
    const bool plain = FTarget->GetPlainStorage() && !FTarget->GetReadOnly();
    if (!FCompound) {
        // False from AppendChain means nothing was written and no term has run, so the plain
        // assignment below can still evaluate the whole expression.
        if (FChainBase && AppendChain())
            return;
        if (plain && FDirectSource)
            FTarget->GetPValue() = *FDirectSource;
        else if (plain)
            FTarget->GetPValue() = FSource->GetValue();
        else
            FTarget->SetValue(FSource->GetValue());
        return;
    }
    // A direct source runs no code that could change the target, so both sides can be combined
    // without saving the old value first.
    if (FDirectSource && !FTarget->GetReadOnly() && CombineInPlace())
        return;
    // An Integer kept in place, the usual sum or count: its value from
    // before the source runs (which might change it) is its number alone.
    if (plain && FTarget->GetPValue().GetVarType() == varInteger) {
        // With x = 5 and "x += F()", where F sets x to 100 and returns 1, the saved 5 makes the
        // result 6, not 101.
        const TVariant before(FTarget->GetPValue().GetIntegerBits());
        const TVariant source = FSource->GetValue();
        if (!IntegerStep(before, source, FOp, FTarget->GetPValue()))
            FTarget->SetValue(vsBinaryOp(before, source, FOp));
        return;
    }
    // The target's value from before the source runs, which might change it.
    TVariant current = FTarget->GetValueStored() ? FTarget->GetPValue() : FTarget->GetValue();
    if (FOp == TVarOp::opAdd && current.GetVarType() == varString) {
        AppendText(std::move(current));
        return;
    }
    // Evaluated only after current was saved. The text case above leaves before this point because
    // AppendText evaluates the source itself, and it must run just once.
    TVariant source = FSource->GetValue();
    if (plain && IntegerStep(current, source, FOp, FTarget->GetPValue()))
        return;
    FTarget->SetValue(vsBinaryOp(current, source, FOp));
}

namespace {

// Text added to text in the target's own storage, checked against the
// limit first.
void AppendSource(TVariant& target, const TVariant& source)
{
    // The limit is checked before the append, so a text that would be too long raises with the
    // target unchanged.
    const std::string_view tail = source.GetStringView();
    vsCheckJoinedLength("Concatenation", target.GetStringView(), tail);
    VarAppendText(target, tail);
}

} // namespace

// Combines the target with FDirectSource where the target is stored. False means that the target
// was not touched and the caller must take the general route; the caller has ruled out read-only
// targets.
bool TvsAssignmentStmt::CombineInPlace()
{
    const TVariant& source = *FDirectSource;
    // Text added to text is appended where the target keeps it, whatever
    // the variable's declared type: the buffer grows geometrically, so a
    // loop of appends takes linear time instead of copying the whole text
    // at every step.
    const bool join = FOp == TVarOp::opAdd && source.GetVarType() == varString;
    if (FTarget->GetPlainStorage()) {
        TVariant& target = FTarget->GetPValue();
        // Passing the target as operand and result is allowed, since IntegerStep writes only after
        // it has read both numbers.
        if (IntegerStep(target, source, FOp, target))
            return true;
        if (join && target.GetVarType() == varString)
            AppendSource(target, source);
        else
            target = vsBinaryOp(target, source, FOp);
        return true;
    }
    // A String variable holds text whatever is assigned to it.
    if (FTarget->GetValueStored() && join) {
        // Only joins are done in place for such a variable; any other operation goes through
        // SetValue, so that its result is turned into text.
        AppendSource(FTarget->GetPValue(), source);
        return true;
    }
    return false;
}

// Handles an assignment whose expression is a base followed by added terms, if the base currently
// holds text. The check is made at each run, because the same expression may add numbers another
// time.
bool TvsAssignmentStmt::AppendChain()
{
    // Numbers take the expression's own path, without a copy read first.
    const TVariant* direct = FChainBase->GetDirect();
    if (direct && direct->GetVarType() != varString)
        return false;
    TVariant before = direct ? *direct : FChainBase->GetValue();
    if (before.GetVarType() != varString)
        return false;
    AppendText(std::move(before));
    return true;
}

// Adds the values of FTerms to before and stores the result. All terms are evaluated, left to
// right, before the target is touched, so a term that raises leaves the target as it was, apart
// from what the terms themselves changed.
void TvsAssignmentStmt::AppendText(TVariant before)
{
    // Chains are short: their pieces stay on the stack.
    constexpr size_t kInline = 4;
    TVariant inlinePieces[kInline];
    std::vector<TVariant> morePieces;
    TVariant* pieces = inlinePieces;
    if (FTerms.size() > kInline) {
        morePieces.resize(FTerms.size());
        pieces = morePieces.data();
    }
    std::string joined;
    size_t bytes = before.GetStringView().size();
    for (size_t i = 0; i < FTerms.size(); ++i) {
        TVariant value = FTerms[i].Value->GetValue();
        if (value.GetVarType() != varString) {
            // Without StrCat a "+" with a non-text value may not be a join at all, so the rest is
            // worked out by the general operator. With StrCat the value simply becomes text.
            if (!FTerms[i].StrCat) {
                LeaveText(before, pieces, i, std::move(value));
                return;
            }
            value = TVariant(VarToStr(value));
        }
        const std::string_view text = value.GetStringView();
        // Past the limit's count of bytes, the characters decide, as each
        // "+" of the expression would check them.
        if (bytes + text.size() > static_cast<size_t>(kMaxScriptStringLength)) {
            joined = before.GetStringView();
            for (size_t j = 0; j < i; ++j)
                joined += pieces[j].GetStringView();
            vsCheckJoinedLength("Concatenation", joined, text);
        }
        bytes += text.size();
        pieces[i] = std::move(value);
    }
    // Asked for only now, because evaluating a term may have moved or replaced an array element's
    // storage. The append in place is right only while the target still holds the text read at the
    // start; if a term assigned to it, the result is built from before instead.
    TVariant* storage = TargetStorage();
    if (storage && VarTextIdentical(*storage, before)) {
        // Let go of this copy, so that the storage holds the text alone.
        before = TVariant();
        for (size_t i = 0; i < FTerms.size(); ++i)
            VarAppendText(*storage, pieces[i].GetStringView());
        return;
    }
    joined.reserve(bytes);
    // Assigning also drops whatever the limit check above left in joined.
    joined = before.GetStringView();
    for (size_t i = 0; i < FTerms.size(); ++i)
        joined += pieces[i].GetStringView();
    WriteTarget(storage, TVariant(std::move(joined)));
}

// Finishes a chain whose term at index turned out not to be text. For s + 'a' + 5 + x the index is
// 1: s and 'a' are joined, then 5 and x are added one by one. The value at index is passed in so
// that it is not evaluated twice; later terms are evaluated here for the first time.
void TvsAssignmentStmt::LeaveText(const TVariant& before, const TVariant* pieces, size_t index, TVariant value)
{
    std::string text(before.GetStringView());
    for (size_t j = 0; j < index; ++j)
        text += pieces[j].GetStringView();
    TVariant result = vsPlusValue(TVariant(std::move(text)), value, FTerms[index].StrCat);
    for (size_t j = index + 1; j < FTerms.size(); ++j)
        result = vsPlusValue(result, FTerms[j].Value->GetValue(), FTerms[j].StrCat);
    WriteTarget(TargetStorage(), std::move(result));
}

// The place where the target's value can be overwritten directly, or null when it has to go
// through SetValue, as for a read-only variable.
TVariant* TvsAssignmentStmt::TargetStorage()
{
    if (FTarget->GetValueStored())
        return FTarget->GetReadOnly() ? nullptr : &FTarget->GetPValue();
    if (auto* element = dynamic_cast<TvsArrayDesignator*>(FTarget))
        return element->ElementStorage();
    return nullptr;
}

void TvsAssignmentStmt::WriteTarget(TVariant* storage, TVariant value)
{
    // A String variable takes other values only through SetValue, which
    // turns them into text.
    if (storage && (FTarget->GetPlainStorage() || !FTarget->GetValueStored() || value.GetVarType() == varString))
        *storage = std::move(value);
    else
        FTarget->SetValue(value);
}

// ---------------------------------------------------------------- calls

void TvsCallStmt::SetDesignator(std::unique_ptr<TvsCustomVariable> designator)
{
    // FVariable only refers to the variable behind the designator and is set just for plain
    // storage, so it must be renewed together with FDesignator.
    FDesignator = std::move(designator);
    FVariable = nullptr;
    if (auto* variable = dynamic_cast<TvsVariableDesignator*>(FDesignator.get()))
        if (variable->GetRefItem() && variable->GetRefItem()->GetPlainStorage())
            FVariable = variable->GetRefItem();
}

// The text is turned into a step kind once, so that Execute needs no string comparison at each
// run.
void TvsCallStmt::SetModificator(const std::string& modificator)
{
    FStep = modificator.empty() ? TStep::None
            : modificator == "+" ? TStep::Increment
            : modificator == "-" ? TStep::Decrement
                                 : TStep::Other;
}

void TvsCallStmt::Execute()
{
    if (!ReportLine() || !FDesignator)
        return;
    switch (FStep) {
    case TStep::None:
        // Must come before GetValue, which makes the call: the statement has no use for a result.
        FDesignator->SetNeedResult(false);
        FDesignator->GetValue();
        return;
    case TStep::Increment:
    case TStep::Decrement: {
        // The loop counter's step: an Integer variable counted in place.
        if (FVariable && !FVariable->GetReadOnly()) {
            TVariant& value = FVariable->GetPValue();
            if (value.GetVarType() == varInteger) {
                // Counted in 64 bits, so that a step past 2147483647 or below -2147483648 is
                // noticed and left to vsBinaryOp below.
                const int64_t next = int64_t { value.GetIntegerBits() } + (FStep == TStep::Increment ? 1 : -1);
                if (next >= INT32_MIN && next <= INT32_MAX) {
                    value = TVariant(static_cast<int32_t>(next));
                    return;
                }
            }
        }
        const TVarOp op = FStep == TStep::Increment ? TVarOp::opAdd : TVarOp::opSubtract;
        const TVariant one(int32_t { 1 });
        TVariant value = FDesignator->GetValue();
        FDesignator->SetValue(vsBinaryOp(value, one, op));
        return;
    }
    case TStep::Other: return;
    }
}

// ---------------------------------------------------------------- conditions

TvsIfStmt::TvsIfStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
    : TvsStatement(program, sourcePos, unitName)
    , FElseStmt(std::make_unique<TvsStatement>(program, sourcePos, unitName))
{
}

// Only the chosen branch runs, and flags it sets stay for the enclosing list. FElseStmt exists
// from construction, so a missing else is an empty list, not a null.
void TvsIfStmt::Execute()
{
    if (!ReportLine())
        return;
    if (FCondition.IsTrue())
        ExecuteList();
    else if (FElseStmt->Count() > 0)
        FElseStmt->ExecuteList();
}

TvsCaseStmt::TvsCaseStmt(TvsScript* program, const std::string& sourcePos, const std::string& unitName)
    : TvsStatement(program, sourcePos, unitName)
    , FElseStmt(std::make_unique<TvsStatement>(program, sourcePos, unitName))
{
}

// The value is read once, ahead of the line report, and the first selector that accepts it wins;
// there is no fall through to the next one.
void TvsCaseStmt::Execute()
{
    TVariant value = FCondition.Read();
    if (!ReportLine())
        return;
    for (int i = 0; i < Count(); ++i) {
        // The cast is unchecked, so a case statement may hold nothing but TvsCaseSelector
        // children.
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
    const bool silent = !ChildrenReportLine();
    while (true) {
        if (!LoopStep(silent))
            break;
        bool condition = FCondition.IsTrue();
        // With FInverse false the loop ends when the condition becomes true (repeat until); with
        // FInverse true it ends when the condition becomes false (do while).
        if (condition != FInverse)
            break;
    }
    // A break ends this loop alone: left set, the flag would also stop the list that contains the
    // loop.
    program.SetBreakFlag(false);
}

void TvsWhileStmt::Execute()
{
    if (!ReportLine())
        return;
    TvsScript& program = GetProgram();
    const bool silent = !ChildrenReportLine();
    // The condition is tested again after a continue, since LoopStep clears that flag and returns
    // true.
    while (FCondition.IsTrue()) {
        if (!LoopStep(silent))
            break;
    }
    program.SetBreakFlag(false);
}

// Both bounds are read once, so changing them in the body has no effect on the number of steps.
void TvsForStmt::Execute()
{
    int64_t start = ScriptIndexOf(FStart->GetValue());
    int64_t end = ScriptIndexOf(FEnd->GetValue());
    if (!ReportLine())
        return;
    TvsScript& program = GetProgram();
    // Fixed in advance: 1 to 10 gives 10 steps, 10 down to 8 gives 3, and 5 to 4 gives 0, which
    // leaves the variable unwritten. A body that assigns to the counter alters only its current
    // step, and after 1 to 10 the variable stays at 10.
    int64_t count = FDown ? start - end + 1 : end - start + 1;
    int64_t step = FDown ? -1 : 1;
    int64_t i = start;
    const bool silent = !ChildrenReportLine();
    for (int64_t n = 0; n < count; ++n, i += step) {
        // Straight into the storage: the counter is the loop's, whatever
        // the variable's flags.
        FVariable->GetPValue() = TVariant(static_cast<int32_t>(i));
        if (!LoopStep(silent))
            break;
    }
    program.SetBreakFlag(false);
}

// Counts in variants, so the step need not be whole: 1 to 2 by 0.5 runs with 1, 1.5 and 2. The
// sign of the step, read once, decides which way the end is compared.
void TvsVbForStmt::Execute()
{
    TVariant i = FStart->GetValue();
    TVariant end = FEnd->GetValue();
    TVariant step = FStep ? FStep->GetValue() : TVariant(int32_t { 1 });
    bool down = VarCmp(step, TVariant(int32_t { 0 }), TVarCmp::opLt);
    if (!ReportLine())
        return;
    TvsScript& program = GetProgram();
    const bool silent = !ChildrenReportLine();
    while (down ? VarCmp(i, end, TVarCmp::opGe) : VarCmp(i, end, TVarCmp::opLe)) {
        // The running value is kept apart in i, so an assignment to the variable in the body does
        // not change the course of the loop.
        FVariable->GetPValue() = i;
        if (!LoopStep(silent))
            break;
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
    // The usual step is one statement (i++), run without its list.
    TvsStatement* step = FSecondStmt->Count() == 1 ? FSecondStmt->GetItem(0) : FSecondStmt.get();
    // A step statement that reports its line counts too: the loop reports its own only when
    // neither body nor step does.
    const bool silent = !ChildrenReportLine() && !FSecondStmt->ChildrenReportLine();
    while (FCondition.IsTrue()) {
        if (!LoopStep(silent))
            break;
        // Reached after a continue as well, but not after a break, exit or stop.
        step->Execute();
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
    // Flags still set from the protected part would end the handler's list after its first
    // statement.
    program.SetBreakFlag(false);
    program.SetContinueFlag(false);
    program.SetExitFlag(false);
    FHandler->Execute();
    // Put back so that a break or exit from the protected part goes on to its loop or the
    // enclosing lists.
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
            // Name and message are copied out because the handler runs after the catch block, when
            // the exception object may be gone. Exceptions of other types pass through the except
            // form.
            className = ExceptionClassName(e);
            message = e.Message();
        } catch (const std::bad_alloc&) {
            // A failed allocation is shown to the script under the same class name and message as
            // the system's own out-of-memory exception.
            const EOutOfMemory error;
            className = ExceptionClassName(error);
            message = error.Message();
        }
        // Set before the handler starts, since its statements may read them.
        program.SetVariables("ExceptionClassName", TVariant(className));
        program.SetVariables("ExceptionMessage", TVariant(message));
        FHandler->Execute();
        return;
    }
    std::exception_ptr failure;
    try {
        ExecuteList();
    } catch (...) {
        // Held until the finally part has run, whatever its type, then thrown on unchanged.
        failure = std::current_exception();
    }
    ExecuteFinally();
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- jumps

void TvsBreakStmt::Execute()
{
    // Only raises the flag; the enclosing lists stop on it and LoopStep ends the loop.
    GetProgram().SetBreakFlag(true);
}

void TvsContinueStmt::Execute()
{
    GetProgram().SetContinueFlag(true);
}

void TvsExitStmt::Execute()
{
    // The stop check is skipped because the exit flag ends the enclosing lists anyway.
    RunLine();
    GetProgram().SetExitFlag(true);
}

void TvsWithStmt::Execute()
{
    // Evaluates the designator once and keeps the result in FVariable; without either of them
    // nothing happens.
    if (FVariable && FDesignator)
        FVariable->SetValue(FDesignator->GetValue());
}
