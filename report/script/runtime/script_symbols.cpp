/*
 * Implements the values a script works with: variables, parameters, procedures, and the helpers
 * that index arrays and strings. Reading a symbol's value is also how a procedure is called:
 * GetValue runs its local script and returns what Result then holds. The index helpers take their
 * indexes from their own parameters and work on a parent value or parent symbol set beforehand.
 * Where a symbol's storage can be reached directly, elements and characters are changed in place;
 * otherwise the new value goes through SetValue, so that the symbol's own conversion and read-only
 * rule apply.
 */
#include "report/script/runtime/script_symbols.h"

#include "report/script/base/script_text.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/statements.h"

#include "platform/core/text_case.h"
#include "platform/variant/variant_array.h"

#include <algorithm>
#include <new>
#include <utility>

// ---------------------------------------------------------------- item list

TvsItemList::~TvsItemList()
{
    // Qualified, so that this class's Clear runs; the derived part of the object is already gone
    // here.
    TvsItemList::Clear();
}

void TvsItemList::Clear()
{
    // Freed first to last, as the items were added.
    for (auto& item : FItems)
        item.reset();
    // Until this point the list keeps its size, with nulls in the slots already freed.
    FItems.clear();
}

// Finds the item by address, not by name, and passes its ownership to the caller; nullptr when the
// list does not hold it. The other items keep their order.
std::unique_ptr<TObject> TvsItemList::Remove(TObject* item)
{
    auto it = std::find_if(FItems.begin(), FItems.end(), [item](const auto& p) { return p.get() == item; });
    if (it == FItems.end())
        return nullptr;
    // Moved out before the erase, which would otherwise free the object.
    std::unique_ptr<TObject> taken = std::move(*it);
    FItems.erase(it);
    return taken;
}

// ---------------------------------------------------------------- depth

constinit thread_local int vsScriptDepth = 0;
// Both values are per thread and start at 0, so scripts running on different threads do not
// disturb each other's.
constinit thread_local uintptr_t vsScriptStackBase = 0;

void vsScriptStackOverflow()
{
    throw EStackOverflow();
}

// ---------------------------------------------------------------- symbols

TvsCustomVariable::TvsCustomVariable(const std::string& name, TvsVarType kind, const std::string& typeName)
    : FName(name)
    , FUpperName(AnsiUpperCase(name))
    , FKind(kind)
    , FTypeName(typeName)
{
}

// Changes both spellings together, as the upper-case one is not worked out again later. A script's
// table keeps its own copy of the name, so renaming a symbol already entered there does not change
// the key it is found under.
void TvsCustomVariable::SetName(const std::string& name)
{
    FName = name;
    FUpperName = AnsiUpperCase(name);
}

// A write to a read-only symbol is dropped without an error.
void TvsCustomVariable::SetValue(const TVariant& value)
{
    if (!FReadOnly)
        FValue = value;
}

TVariant TvsCustomVariable::GetValue()
{
    return FValue;
}

void TvsCustomVariable::AddParam(std::unique_ptr<TvsParamItem> param)
{
    Add(std::move(param));
}

// An array helper made with a negative dimension count has three parameters, two of them optional,
// and so gives 1 here.
int TvsCustomVariable::GetNumberOfRequiredParams() const
{
    int required = 0;
    for (int i = 0; i < Count(); ++i)
        if (!GetParam(i)->GetOptional())
            ++required;
    return required;
}

// Only classes and enumerations answer with their declared type name; other kinds answer with one
// fixed name, whatever FTypeName holds.
std::string TvsCustomVariable::GetFullTypeName() const
{
    switch (FKind) {
    case TvsVarType::fvtInt: return "Integer";
    case TvsVarType::fvtBool: return "Boolean";
    case TvsVarType::fvtFloat: return "Extended";
    case TvsVarType::fvtChar: return "Char";
    case TvsVarType::fvtString: return "String";
    case TvsVarType::fvtClass:
    case TvsVarType::fvtEnum: return FTypeName;
    case TvsVarType::fvtArray: return "Array";
    default: return "Variant";
    }
}

TvsStringVariable::TvsStringVariable(const std::string& name, const std::string& typeName)
    : TvsVariable(name, TvsVarType::fvtString, typeName)
{
    // Not plain, because a direct write to the storage would bypass the conversion in SetValue;
    // the frame layout therefore lists this variable as a symbol and not by its value's address.
    FPlainStorage = false;
    FValue = TVariant(std::string());
}

void TvsStringVariable::SetValue(const TVariant& value)
{
    if (GetReadOnly())
        return;
    // Keeps the variable's content a string at all times: a string is taken as it is, and the
    // number 12 is stored as '12'.
    if (value.GetVarType() == varString)
        FValue = value;
    else
        FValue = TVariant(VarToStr(value));
}

TvsParamItem::TvsParamItem(const std::string& name, TvsVarType kind, const std::string& typeName, bool optional,
                           bool isVar)
    : TvsCustomVariable(name, kind, typeName)
    , FOptional(optional)
    , FIsVar(isVar)
{
    // Plain storage lets the frame layout point straight at a parameter's value, and the stored
    // flag lets a string helper change a character of it in place.
    FPlainStorage = true;
    FValueStored = true;
}

// ---------------------------------------------------------------- procedures

TvsProcVariable::TvsProcVariable(const std::string& name, TvsVarType kind, const std::string& typeName,
                                 TvsScript* parent, TKind procKind)
    : TvsCustomVariable(name, kind, typeName)
    , FIsFunction(procKind == TKind::Function)
    , FLocalScript(std::make_unique<TvsScript>(nullptr))
{
    // Makes SetValue ignore assignments to the procedure symbol itself; a function's value lives
    // in the separate Result variable.
    SetReadOnly(true);
    FLocalScript->SetParent(parent);
    if (FIsFunction) {
        auto result = std::make_unique<TvsVariable>("Result", kind, typeName);
        // Only a reference: the local script owns Result from the next line on, and GetValue reads
        // it through this pointer after each call.
        SetRefItem(result.get());
        FLocalScript->Add("Result", std::move(result));
    }
}

TvsProcVariable::~TvsProcVariable()
{
    // The parameters are this symbol's own items; the local script only
    // lists them, so they leave its table before it frees its entries.
    for (int i = 0; i < ParamCount(); ++i)
        FLocalScript->Remove(GetParam(i));
    FLocalScript.reset();
}

// Parameters are reached by position through this symbol's own list and by name through the local
// script. One var parameter is enough to set FHasVarParams for good.
void TvsProcVariable::AddProcParam(std::unique_ptr<TvsParamItem> param)
{
    TvsParamItem* raw = param.get();
    FHasVarParams = FHasVarParams || raw->GetIsVar();
    AddParam(std::move(param));
    FLocalScript->AddUnowned(raw->GetName(), raw);
}

const TvsProcVariable::TFrameLayout& TvsProcVariable::GetFrameLayout()
{
    const TvsScript& local = *FLocalScript;
    // Entries added or removed since the last call change the table version and force a new
    // layout; the empty test covers the first call, whatever the version is.
    if (FLayoutVersion != local.GetTableVersion() || FLayouts.empty()) [[unlikely]] {
        auto layout = std::make_unique<TFrameLayout>();
        for (int i = 0; i < local.Count(); ++i) {
            TObject* entry = local.GetItem(i);
            // Nested procedures and other entries of the local table are no part of a frame.
            if (!dynamic_cast<TvsVariable*>(entry) && !dynamic_cast<TvsParamItem*>(entry))
                continue;
            auto* variable = static_cast<TvsCustomVariable*>(entry);
            // A plain, writable variable is listed by the address of its value; the rest keep
            // their symbol, so that access can go through GetValue and SetValue.
            if (variable->GetPlainStorage() && !variable->GetReadOnly())
                layout->Plain.push_back(&variable->GetPValue());
            else
                layout->Other.push_back(variable);
        }
        // Earlier layouts are kept, not replaced, so a reference returned before the table changed
        // stays valid.
        FLayouts.push_back(std::move(layout));
        FLayoutVersion = local.GetTableVersion();
    }
    return *FLayouts.back();
}

namespace {

// What a call changes beyond its locals, put back when it ends, also when
// an exception passes: the local script's exit and terminated flags, the
// running program's running procedure, the executing flag.
struct TCallScope {
    TvsScript& Local;
    TvsScript* Program;
    TvsScript* SavedRunning;
    // Refers to the procedure's own flag, while WasExecuting is a copy of it from before the call.
    // When a recursive call ends, the flag therefore goes back to true for the outer call still
    // running.
    bool& Executing;
    bool WasExecuting;

    ~TCallScope()
    {
        // An exit ends just this procedure; a flag left set would stop the next call at its first
        // statement.
        Local.SetExitFlag(false);
        Local.SetTerminated(false);
        if (Program)
            Program->SetRunningProcScript(SavedRunning);
        Executing = WasExecuting;
    }
};

} // namespace

// Runs the body with whatever the parameters and Result hold at that moment: nothing here fills or
// resets them, so arguments must be in place before the call.
TVariant TvsProcVariable::GetValue()
{
    TvsDepthGuard depth;
    TvsScript& local = *FLocalScript;
    TvsScript* program = &local;
    // The running program is the nearest script up the parent chain marked as such. There may be
    // none, and then no running procedure is recorded or restored.
    while (program && !program->GetRunningProgram())
        program = program->GetParent();
    // FExecuting is passed twice: bound as a reference, then copied as the old value. The scope
    // must be made before the next line sets the flag.
    TCallScope scope { local, program, program ? program->GetRunningProcScript() : nullptr, FExecuting, FExecuting };
    FExecuting = true;
    if (program)
        program->SetRunningProcScript(&local);
    local.SetExitFlag(false);
    // The flags are cleared before the stop check, because the check sets them again when a parent
    // script has been asked to stop; clearing afterwards would lose that.
    local.SetTerminated(false);
    try {
        // A call of a script that is asked to stop runs nothing.
        if (!local.StopChecked())
            local.GetRootStatement().ExecuteList();
    } catch (const std::bad_alloc&) {
        // Hosts call procedures (events, expressions) and catch the
        // script's errors, not the standard library's.
        throw EOutOfMemory();
    }
    // A procedure, as opposed to a function, gives Null. A result with plain storage is read
    // directly, others through their own GetValue.
    if (TvsCustomVariable* result = GetRefItem(); FIsFunction && result)
        return result->GetPlainStorage() ? result->GetPValue() : result->GetValue();
    return Null();
}

// ---------------------------------------------------------------- helpers

int32_t ScriptIndexOf(const TVariant& value)
{
    return value.AsInteger();
}

void vsLetGo(TVariant& value)
{
    value = TVariant();
}

TvsArrayHelper::TvsArrayHelper(const std::string& name, int dimCount, TvsVarType kind, const std::string& typeName)
    : TvsCustomHelper(name, kind, typeName)
{
    // A negative count means the number of dimensions is not known yet: one index is required and
    // two more are accepted, which matches the one to three dimensions handled below.
    if (dimCount < 0) {
        AddParam(std::make_unique<TvsParamItem>("", TvsVarType::fvtInt, "", false, false));
        AddParam(std::make_unique<TvsParamItem>("", TvsVarType::fvtInt, "", true, false));
        AddParam(std::make_unique<TvsParamItem>("", TvsVarType::fvtInt, "", true, false));
    } else {
        for (int i = 0; i < dimCount; ++i)
            AddParam(std::make_unique<TvsParamItem>("", TvsVarType::fvtInt, "", false, false));
    }
}

// Here dims is the dimension count of the actual array, not the declared one. A helper with one
// parameter on a two-dimensional array raises "Index missing for dimension 2 of 2"; parameters
// beyond dims are ignored.
std::vector<int32_t> TvsArrayHelper::Indices(int dims) const
{
    std::vector<int32_t> indices;
    for (int i = 0; i < dims; ++i) {
        if (i >= ParamCount())
            throw ERangeError("Index missing for dimension " + std::to_string(i + 1) + " of " + std::to_string(dims));
        indices.push_back(ScriptIndexOf(GetParam(i)->GetValue()));
    }
    return indices;
}

namespace {

// The array's own bounds check, as the range error a script can catch.
template<typename F>
auto WithRangeCheck(F&& access)
{
    // Only the bad-index error is translated; other exceptions pass unchanged.
    try {
        return access();
    } catch (const EVariantBadIndexError& e) {
        throw ERangeError(e.Message());
    }
}

} // namespace

TVariant TvsArrayHelper::GetValue()
{
    const TVariant& array = GetParentValue();
    int dims = VarArrayDimCount(array);
    // A value that is no array, or has more than three dimensions, reads as Null instead of
    // raising.
    if (dims < 1 || dims > 3)
        return Null();
    std::vector<int32_t> indices = Indices(dims);
    return WithRangeCheck([&] { return VarArrayGet(array, indices); });
}

// Shortcut for one-dimensional arrays that takes the index directly and not from the parameters.
// False means the array has another shape and value is untouched; a bad index raises ERangeError.
bool TvsArrayHelper::GetElement(const TVariant& array, const TVariant& index, TVariant& value)
{
    if (VarArrayDimCount(array) != 1)
        return false;
    const int32_t at = ScriptIndexOf(index);
    value = WithRangeCheck([&] { return VarArrayGetAt(array, at); });
    return true;
}

// Counterpart of GetElement: writes into the array passed in, and false means nothing was written.
bool TvsArrayHelper::PutElement(TVariant& array, const TVariant& index, const TVariant& value)
{
    if (VarArrayDimCount(array) != 1)
        return false;
    const int32_t at = ScriptIndexOf(index);
    WithRangeCheck([&] {
        VarArrayPutAt(array, value, at);
        return 0;
    });
    return true;
}

// Gives the address of an element so that it can be used without copying. The pointer holds only
// while the array is neither resized nor replaced.
TVariant* TvsArrayHelper::ElementStorage()
{
    if (!GetParentRef())
        return nullptr;
    TVariant& array = GetParentRef()->GetPValue();
    int dims = VarArrayDimCount(array);
    // Elements of a typed array are not stored as Variants, so there is no TVariant to point at.
    if (dims < 1 || dims > 3 || std::as_const(array).GetArrayData()->ElementType != varVariant)
        return nullptr;
    std::vector<int32_t> indices = Indices(dims);
    return WithRangeCheck([&] { return &VarArrayElement(array, indices); });
}

void TvsArrayHelper::SetValue(const TVariant& value)
{
    if (!GetParentRef())
        return;
    // Writes into the parent variable's own storage; without a parent symbol, or when it holds no
    // suitable array, the assignment does nothing.
    TVariant& array = GetParentRef()->GetPValue();
    int dims = VarArrayDimCount(array);
    if (dims < 1 || dims > 3)
        return;
    std::vector<int32_t> indices = Indices(dims);
    WithRangeCheck([&] {
        VarArrayPut(array, value, indices);
        return 0;
    });
}

TvsStringHelper::TvsStringHelper()
    : TvsCustomHelper("__StringHelper", TvsVarType::fvtChar, "")
{
    AddParam(std::make_unique<TvsParamItem>("", TvsVarType::fvtInt, "", false, false));
}

namespace {

// The first character of what is stored into s[i]: the bytes of source it
// takes.
std::string_view FirstCharacter(const std::string& source)
{
    // Storing an empty string is an error and does not delete the character.
    if (source.empty())
        throw ERangeError("An empty string has no character to store");
    size_t first = 0, length = 0;
    ScriptCharRange(TVariant(source), 1, first, length);
    // The view points into source, so callers keep that string in a local until the replacement is
    // done.
    return std::string_view(source).substr(first, length);
}

} // namespace

TVariant vsCharOf(const TVariant& text, const TVariant& index)
{
    TVariant holder;
    const TVariant& value = ScriptTextOf(text, holder);
    size_t start = 0, length = 0;
    ScriptCharRange(value, ScriptIndexOf(index), start, length);
    // Start and length count bytes while the index counts characters from 1: with one-byte
    // characters, index 2 of 'abc' gives start 1, length 1 and 'b'.
    return TVariant(std::string(value.GetStringView().substr(start, length)));
}

// Replaces one character of a variable's text. With 'cat', index 1 and value 'bull', the range is
// start 0, length 1, and only the 'b' is used, giving 'bat'.
void vsPutChar(TvsCustomVariable& variable, const TVariant& index, const TVariant& value)
{
    if (variable.GetReadOnly())
        return;
    TVariant& stored = variable.GetPValue();
    TVariant holder;
    const TVariant& text = ScriptTextOf(stored, holder);
    size_t start = 0, length = 0;
    ScriptCharRange(text, ScriptIndexOf(index), start, length);
    const std::string source = VarToStr(value);
    const std::string_view character = FirstCharacter(source);
    // A stored string is edited where it stands. Any other content is changed as text and assigned
    // through SetValue, which lets the variable convert it.
    if (stored.GetVarType() == varString) {
        VarReplaceText(stored, start, length, character);
        return;
    }
    std::string changed(text.GetStringView());
    changed.replace(start, length, character);
    variable.SetValue(TVariant(std::move(changed)));
}

TVariant TvsStringHelper::GetValue()
{
    return vsCharOf(GetParentValue(), GetParam(0)->GetValue());
}

void TvsStringHelper::SetValue(const TVariant& value)
{
    TVariant text = GetParentValue().GetVarType() == varString ? GetParentValue()
                                                                : TVariant(VarToStr(GetParentValue()));
    size_t start = 0, length = 0;
    // The index and the new character are checked before the parent is looked at, so a bad index
    // raises even when there is nothing to write to.
    ScriptCharRange(text, ScriptIndexOf(GetParam(0)->GetValue()), start, length);
    const std::string source = VarToStr(value);
    const std::string_view character = FirstCharacter(source);
    TvsCustomVariable* parent = GetParentRef();
    if (!parent)
        return;
    // A variable that keeps the very text read has its character changed
    // where it stands, once the copies held here are let go.
    TVariant& stored = parent->GetPValue();
    // The byte range was worked out on text, so it fits the stored value only if that is still the
    // same text.
    if (parent->GetValueStored() && !parent->GetReadOnly() && VarTextIdentical(stored, text)) {
        text = TVariant();
        // The helper has no parent value after this; it must be set again before the next read.
        SetParentValue(Null());
        VarReplaceText(stored, start, length, character);
        return;
    }
    // The whole changed text goes through the parent's SetValue, where a read-only variable drops
    // it. A parent value of 123 with index 2 and '9' arrives as '193'.
    std::string changed(text.GetStringView());
    changed.replace(start, length, character);
    parent->SetValue(TVariant(std::move(changed)));
}
