#include "report/script/runtime/designator.h"

#include "report/script/base/script_text.h"
#include "report/script/runtime/expression.h"
#include "report/script/runtime/script.h"

#include "platform/core/scope_exit.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_ops.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The values a recursive call overwrites: every variable and parameter of
// the procedure's local script, saved in the order of the procedure's frame
// layout and restored through the same layout, so entries that the call
// adds to the table do not shift what is restored where. The values of all
// calls under way on a thread share one stack, as the calls end in the
// reverse order they began. Its slots stay made once a call has used them:
// a save is an assignment into a slot and a restore a move out of it, with
// nothing made or destroyed (what a restore leaves in a slot is the husk of
// a moved value).
class TSavedValues final {
public:
    // Room for count more values; the first of them.
    TVariant* Reserve(size_t count)
    {
        if (FCapacity - FSize < count) [[unlikely]]
            Grow(count);
        return FSlots.data() + FSize;
    }
    size_t Size() const { return FSize; }
    TVariant* At(size_t index) { return FSlots.data() + index; }
    void Push(size_t count) { FSize += count; }
    void Pop(size_t index) { FSize = index; }

private:
    [[gnu::noinline]] void Grow(size_t count)
    {
        FSlots.resize(std::max(FSize + count, FSlots.size() * 2));
        FCapacity = FSlots.size();
    }

    std::vector<TVariant> FSlots;
    // FSlots.size(), kept apart: the size of a vector of variants is a
    // division at every call.
    size_t FCapacity { 0 };
    size_t FSize { 0 };
};

thread_local TSavedValues tSavedValues;

class TRecursionSave final {
public:
    explicit TRecursionSave(TvsProcVariable* proc)
    {
        if (!proc || !proc->GetExecuting())
            return;
        FLayout = proc->GetCurrentFrameLayout(proc->GetLocalScript().GetTableVersion());
        if (!FLayout) [[unlikely]]
            FLayout = &proc->GetFrameLayout();
        TSavedValues& stack = tSavedValues;
        FBase = stack.Size();
        TVariant* slot = stack.Reserve(FLayout->Plain.size() + FLayout->Other.size());
        for (const TVariant* value : FLayout->Plain)
            *slot++ = *value;
        for (TvsCustomVariable* variable : FLayout->Other)
            *slot++ = variable->GetValue();
        stack.Push(FLayout->Plain.size() + FLayout->Other.size());
    }
    [[gnu::always_inline]] ~TRecursionSave()
    {
        if (!FLayout)
            return;
        TSavedValues& stack = tSavedValues;
        TVariant* saved = stack.At(FBase);
        for (TVariant* value : FLayout->Plain)
            Restore(*value, *saved++);
        for (TvsCustomVariable* variable : FLayout->Other) {
            variable->SetValue(*saved);
            Release(*saved++);
        }
        stack.Pop(FBase);
    }
    TRecursionSave(const TRecursionSave&) = delete;
    TRecursionSave& operator=(const TRecursionSave&) = delete;

private:
    // A moved string may leave the storage it replaced behind in the slot:
    // a slot that held text or an array lets it go at once.
    static void Release(TVariant& slot)
    {
        const TVarType type = slot.GetVarType();
        if (VarTypeIsString(type) || (type & varArray) != 0) [[unlikely]]
            Empty(slot);
    }
    [[gnu::noinline, gnu::cold]] static void Empty(TVariant& slot) { slot = TVariant(); }
    static void Restore(TVariant& value, TVariant& slot)
    {
        value = std::move(slot);
        Release(slot);
    }

    const TvsProcVariable::TFrameLayout* FLayout { nullptr };
    size_t FBase { 0 };
};

} // namespace

TvsDesignatorItem::TvsDesignatorItem(TvsCustomVariable* symbol, TvsSourcePos sourcePos)
    : FRef(symbol)
    , FSourcePos(sourcePos)
{
    if (dynamic_cast<TvsDesignator*>(symbol))
        FRole = TRole::Designator;
    else if (dynamic_cast<TvsProcVariable*>(symbol))
        FRole = TRole::Procedure;
    else if (dynamic_cast<TvsArrayHelper*>(symbol))
        FRole = TRole::ArrayHelper;
    else if (dynamic_cast<TvsCustomHelper*>(symbol))
        FRole = TRole::Helper;
}

void TvsDesignatorItem::ResolveSources()
{
    FSources.clear();
    FStorage.clear();
    bool direct = true;
    for (int i = 0; i < Count(); ++i) {
        TvsCustomVariable* source = GetItem(i) ? vsValueSource(GetItem(i)) : nullptr;
        FSources.push_back(source);
        const TVariant* storage = nullptr;
        if (auto* node = dynamic_cast<TvsExpressionNode*>(source))
            storage = node->GetDirect();
        else if (source && source->GetValueStored())
            storage = &source->GetPValue();
        FStorage.push_back(storage);
        direct = direct && storage;
    }
    if (!direct)
        FStorage.clear();
}

TvsDesignator::TvsDesignator(TvsScript* script)
    : TvsCustomVariable("", TvsVarType::fvtInt, "")
    , FScript(script)
{
}

TvsDesignator::~TvsDesignator() = default;

TvsDesignatorItem* TvsDesignator::AddStep(TvsCustomVariable* symbol, TvsSourcePos sourcePos)
{
    auto step = std::make_unique<TvsDesignatorItem>(symbol, sourcePos);
    TvsDesignatorItem* raw = step.get();
    Add(std::move(step));
    return raw;
}

void TvsDesignator::Finalize()
{
    if (Count() == 0)
        return;
    TvsCustomVariable* last = GetItem(Count() - 1)->GetRef();
    SetKind(last->GetKind());
    SetTypeName(last->GetTypeName());
    if (last->GetKind() == TvsVarType::fvtConstructor) {
        SetKind(TvsVarType::fvtClass);
        if (Count() >= 2)
            SetTypeName(GetItem(Count() - 2)->GetRef()->GetTypeName());
    }
    SetReadOnly(last->GetReadOnly());

    FDesignatorKind = TKind::General;
    TvsCustomVariable* first = GetItem(0)->GetRef();
    // A parameter is storage like a variable: reading and writing it runs
    // nothing.
    if (Count() == 1 && (dynamic_cast<TvsVariable*>(first) || dynamic_cast<TvsParamItem*>(first))) {
        FDesignatorKind = TKind::Variable;
        SetRefItem(first);
    } else if (Count() == 1 && GetItem(0)->GetRole() == TvsDesignatorItem::TRole::Procedure) {
        FDesignatorKind = TKind::Call;
        SetRefItem(first);
    } else if (Count() == 2
               && (dynamic_cast<TvsStringVariable*>(first)
                   || ((dynamic_cast<TvsVariable*>(first) || dynamic_cast<TvsParamItem*>(first))
                       && dynamic_cast<TvsStringHelper*>(GetItem(1)->GetRef())))
               && GetItem(1)->Count() > 0) {
        FDesignatorKind = TKind::StringChar;
        SetRefItem(first);
        FIndexSymbol = GetItem(1)->GetItem(0);
    } else if (Count() == 2 && dynamic_cast<TvsVariable*>(first) && first->GetKind() == TvsVarType::fvtArray
               && dynamic_cast<TvsArrayHelper*>(first->GetRefItem())) {
        FDesignatorKind = TKind::ArrayElement;
        SetRefItem(first);
        FIndexSymbol = first->GetRefItem();
        FIndexStep = GetItem(1);
    }
}

void TvsDesignator::Borrow(TvsDesignator& other)
{
    SwapItems(other);
    FDesignatorKind = other.FDesignatorKind;
    FIndexSymbol = other.FIndexSymbol;
    FIndexStep = other.FIndexStep;
    SetKind(other.GetKind());
    SetTypeName(other.GetTypeName());
    SetReadOnly(other.GetReadOnly());
    SetRefItem(other.GetRefItem());
}

void TvsDesignator::SetLateBinding(std::unique_ptr<TvsLateBinding> binding)
{
    FLateBinding = std::move(binding);
}

void TvsDesignator::CheckLateBinding()
{
    if (!FLateBinding)
        return;
    if (!FScript)
        throw EvsScriptError("A member resolved at run time cannot be built here");
    // The binding goes once it has built. A build that fails keeps it, so
    // that every later use fails the same way instead of walking the steps
    // kept for the compile, which stop short of the member.
    std::unique_ptr<TvsDesignator> built = FLateBinding->Build(*FScript);
    std::unique_ptr<TvsLateBinding> binding = std::move(FLateBinding);
    if (built)
        Borrow(*built);
}

TVariant TvsDesignator::GetValue()
{
    CheckLateBinding();
    // A character of a variable that held a text when the designator was
    // bound, as its fast form reads it.
    if (FDesignatorKind == TKind::StringChar)
        return vsCharOf(GetRefItem()->GetPValue(), FIndexSymbol->GetValue());
    return Walk(false, Null());
}

void TvsDesignator::SetValue(const TVariant& value)
{
    CheckLateBinding();
    if (FDesignatorKind == TKind::StringChar) {
        vsPutChar(*GetRefItem(), FIndexSymbol->GetValue(), value);
        return;
    }
    Walk(true, value);
}

namespace {

// An argument's value, or for a macro its text.
TVariant ArgumentOf(TvsDesignatorItem& step, int index, bool macro)
{
    if (!macro)
        return step.GetArgumentSource(index)->GetValue();
    TvsCustomVariable* argument = step.GetItem(index);
    if (auto* expression = dynamic_cast<TvsExpression*>(argument))
        return TVariant(expression->GetSource());
    return TVariant(argument->GetName());
}

void StoreParam(TvsParamItem& param, TVariant value)
{
    if (!param.GetReadOnly())
        param.GetPValue() = std::move(value);
}

// Stores the step's arguments into the symbol's parameters, a missing one
// taking its default. All are read before any is stored: an argument may
// call the same routine, which would overwrite parameters already set.
void PassArguments(TvsDesignatorItem& step, TvsCustomVariable& symbol, int params, bool helper = false)
{
    const bool macro = symbol.GetIsMacro();
    // A helper's parameters are no script's variables, and arguments read
    // without running anything run no call that could overwrite them: each
    // goes straight where it belongs.
    if (helper && !macro && !step.GetArgumentStorage().empty()) {
        const std::vector<const TVariant*>& storage = step.GetArgumentStorage();
        for (int j = 0; j < params; ++j) {
            TvsParamItem& param = *symbol.GetParam(j);
            if (!param.GetReadOnly())
                param.GetPValue() = j < step.Count() ? *storage[static_cast<size_t>(j)] : param.GetDefValue();
        }
        return;
    }
    if (params == 1) {
        TvsParamItem* param = symbol.GetParam(0);
        StoreParam(*param, step.Count() > 0 ? ArgumentOf(step, 0, macro) : param->GetDefValue());
        return;
    }
    constexpr int kInline = 4;
    TVariant inlineArgs[kInline];
    std::vector<TVariant> moreArgs;
    TVariant* args = inlineArgs;
    if (params > kInline) {
        moreArgs.resize(static_cast<size_t>(params));
        args = moreArgs.data();
    }
    for (int j = 0; j < params; ++j)
        args[j] = j < step.Count() ? ArgumentOf(step, j, macro) : symbol.GetParam(j)->GetDefValue();
    for (int j = 0; j < params; ++j)
        StoreParam(*symbol.GetParam(j), std::move(args[j]));
}

// The values of a call's var parameters, taken when the call ends and
// given back to their arguments once the caller's locals are restored: a
// recursive call's argument is a local of the caller, which the restore
// would otherwise set back to its value from before the call.
class TVarResults final {
public:
    void Take(const TvsDesignatorItem& step, TvsCustomVariable& symbol, int params)
    {
        for (int j = 0; j < params && j < step.Count(); ++j)
            if (symbol.GetParam(j)->GetIsVar())
                FValues.emplace_back(j, symbol.GetParam(j)->GetValue());
    }
    void Return(const TvsDesignatorItem& step) const
    {
        for (const auto& [index, value] : FValues)
            step.GetItem(index)->SetValue(value);
    }

private:
    std::vector<std::pair<int, TVariant>> FValues;
};

} // namespace

TVariant TvsDesignator::Walk(bool write, const TVariant& value)
{
    using TRole = TvsDesignatorItem::TRole;
    TvsDepthGuard depth;
    TvsCustomVariable* current = nullptr;
    TVariant currentValue = Null();
    const int steps = Count();
    for (int i = 0; i < steps; ++i) {
        TvsDesignatorItem* step = GetItem(i);
        TvsCustomVariable* symbol = step->GetRef();
        const TRole role = step->GetRole();
        bool last = i == steps - 1;
        if (role == TRole::Designator) {
            current = symbol;
            currentValue = symbol->GetValue();
            continue;
        }
        TVarResults varResults;
        {
            TRecursionSave saved(role == TRole::Procedure ? static_cast<TvsProcVariable*>(symbol) : nullptr);
            const int params = symbol->ParamCount();
            bool arrayHelper = role == TRole::ArrayHelper;
            if (params > 0)
                PassArguments(*step, *symbol, params, arrayHelper || role == TRole::Helper);
            auto* helper = arrayHelper || role == TRole::Helper ? static_cast<TvsCustomHelper*>(symbol) : nullptr;
            if (helper) {
                helper->SetParentRef(current);
                helper->SetScript(FScript);
                // An array helper writes into its parent's storage: a copy
                // held here would make every write copy the whole array.
                if (write && last && arrayHelper)
                    helper->SetParentValue(Null());
                else
                    helper->SetParentValue(std::move(currentValue));
            }
            current = symbol;
            if (write && last) {
                currentValue = Null();
                symbol->SetValue(value);
            } else {
                symbol->SetNeedResult(!last || GetNeedResult());
                currentValue = symbol->GetValue();
            }
            // The value a helper acted on, and what the step passed, are
            // let go: a copy kept there would make the next change in place
            // of that text or array copy it whole.
            if (helper)
                helper->SetParentValue(Null());
            varResults.Take(*step, *symbol, params);
            if (params > 0)
                vsReleaseArguments(*symbol);
        }
        varResults.Return(*step);
    }
    return currentValue;
}

// ---------------------------------------------------------------- fast forms

TVariant TvsVariableDesignator::GetValue()
{
    return GetRefItem()->GetValue();
}

void TvsVariableDesignator::SetValue(const TVariant& value)
{
    GetRefItem()->SetValue(value);
}

void TvsCallDesignator::Plan()
{
    auto* procedure = static_cast<TvsProcVariable*>(GetRefItem());
    TvsDesignatorItem& step = *GetItem(0);
    if (!procedure->GetHasVarParams() && procedure->ParamCount() == 1 && step.Count() == 1
        && !procedure->GetIsMacro()) {
        FArgumentSource = step.GetArgumentSource(0);
        TvsParamItem* param = procedure->GetParam(0);
        FArgumentSlot = param->GetReadOnly() ? nullptr : &param->GetPValue();
    }
    FPlanned = true;
}

// The one step of Walk, without the walk; the procedure counts the level
// of nesting itself.
TVariant TvsCallDesignator::GetValue()
{
    auto* procedure = static_cast<TvsProcVariable*>(GetRefItem());
    if (!FPlanned) [[unlikely]]
        Plan();
    if (FArgumentSource) {
        // The result is taken before the caller's locals come back.
        TRecursionSave saved(procedure);
        TVariant value = FArgumentSource->GetValue();
        if (FArgumentSlot)
            *FArgumentSlot = std::move(value);
        procedure->SetNeedResult(GetNeedResult());
        TVariant result = procedure->GetValue();
        if (FArgumentSlot)
            vsReleaseArgument(*FArgumentSlot);
        return result;
    }
    TvsDesignatorItem& step = *GetItem(0);
    if (!procedure->GetHasVarParams()) {
        TRecursionSave saved(procedure);
        const int params = procedure->ParamCount();
        if (params > 0)
            PassArguments(step, *procedure, params);
        procedure->SetNeedResult(GetNeedResult());
        TVariant result = procedure->GetValue();
        if (params > 0)
            vsReleaseArguments(*procedure);
        return result;
    }
    TVarResults varResults;
    TVariant result;
    {
        TRecursionSave saved(procedure);
        const int params = procedure->ParamCount();
        if (params > 0)
            PassArguments(step, *procedure, params);
        procedure->SetNeedResult(GetNeedResult());
        result = procedure->GetValue();
        varResults.Take(step, *procedure, params);
        if (params > 0)
            vsReleaseArguments(*procedure);
    }
    varResults.Return(step);
    return result;
}

TVariant TvsStringDesignator::GetValue()
{
    return vsCharOf(GetRefItem()->GetPValue(), GetIndexSymbol()->GetValue());
}

void TvsStringDesignator::SetValue(const TVariant& value)
{
    vsPutChar(*GetRefItem(), GetIndexSymbol()->GetValue(), value);
}

void TvsArrayDesignator::PrepareHelper()
{
    auto* helper = static_cast<TvsArrayHelper*>(GetIndexSymbol());
    helper->SetParentRef(GetRefItem());
    TvsDesignatorItem* step = GetIndexStep();
    for (int j = 0; j < helper->ParamCount(); ++j)
        helper->GetParam(j)->SetValue(j < step->Count() ? step->GetItem(j)->GetValue()
                                                        : helper->GetParam(j)->GetDefValue());
}

bool TvsArrayDesignator::SingleIndex(TVariant& index)
{
    TvsDesignatorItem* step = GetIndexStep();
    if (step->Count() != 1 || GetIndexSymbol()->ParamCount() != 1) {
        PrepareHelper();
        return false;
    }
    index = step->GetArgumentSource(0)->GetValue();
    return true;
}

TVariant TvsArrayDesignator::GetValue()
{
    auto* helper = static_cast<TvsArrayHelper*>(GetIndexSymbol());
    TVariant index;
    if (SingleIndex(index)) {
        TVariant value;
        if (TvsArrayHelper::GetElement(GetRefItem()->GetPValue(), index, value))
            return value;
        helper->SetParentRef(GetRefItem());
        helper->GetParam(0)->SetValue(index);
    }
    helper->SetParentValue(GetRefItem()->GetPValue());
    TScopeExit release([helper] { helper->SetParentValue(Null()); });
    return helper->GetValue();
}

void TvsArrayDesignator::SetValue(const TVariant& value)
{
    auto* helper = static_cast<TvsArrayHelper*>(GetIndexSymbol());
    TVariant index;
    if (SingleIndex(index)) {
        if (TvsArrayHelper::PutElement(GetRefItem()->GetPValue(), index, value))
            return;
        helper->SetParentRef(GetRefItem());
        helper->GetParam(0)->SetValue(index);
    }
    helper->SetParentValue(Null());
    helper->SetValue(value);
}

TVariant* TvsArrayDesignator::ElementStorage()
{
    auto* helper = static_cast<TvsArrayHelper*>(GetIndexSymbol());
    PrepareHelper();
    helper->SetParentValue(Null());
    return helper->ElementStorage();
}

std::unique_ptr<TvsDesignator> vsOptimizeDesignator(std::unique_ptr<TvsDesignator> designator)
{
    std::unique_ptr<TvsDesignator> fast;
    switch (designator->GetDesignatorKind()) {
    case TvsDesignator::TKind::Variable: fast = std::make_unique<TvsVariableDesignator>(designator->GetOwnScript()); break;
    case TvsDesignator::TKind::StringChar: fast = std::make_unique<TvsStringDesignator>(designator->GetOwnScript()); break;
    case TvsDesignator::TKind::ArrayElement: fast = std::make_unique<TvsArrayDesignator>(designator->GetOwnScript()); break;
    case TvsDesignator::TKind::Call: fast = std::make_unique<TvsCallDesignator>(designator->GetOwnScript()); break;
    case TvsDesignator::TKind::General: return designator;
    }
    fast->Borrow(*designator);
    fast->SetSourcePos(designator->GetSourcePos());
    return fast;
}

// ---------------------------------------------------------------- sets

TvsSetExpression::TvsSetExpression()
    : TvsCustomVariable("", TvsVarType::fvtVariant, "")
{
}

bool TvsSetExpression::Check(const TVariant& value) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        TvsCustomVariable* item = GetItem(i);
        if (!item)
            continue;
        if (i + 2 < n && !GetItem(i + 1) && GetItem(i + 2)) {
            if (VarCmp(value, item->GetValue(), TVarCmp::opGe) && VarCmp(value, GetItem(i + 2)->GetValue(), TVarCmp::opLe))
                return true;
            i += 2;
            continue;
        }
        if (VarCmp(value, item->GetValue(), TVarCmp::opEq))
            return true;
    }
    return false;
}

TVariant TvsSetExpression::GetValue()
{
    const int n = Count();
    std::vector<TVariant> values;
    values.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        values.push_back(GetItem(i) ? GetItem(i)->GetValue() : Null());
    return VarArrayOf(values);
}
