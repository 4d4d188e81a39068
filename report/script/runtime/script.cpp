/*
 * Keeps a script's symbols in a table sorted by upper-cased name, compiles its source by way of
 * intermediate code, and runs the root statement or single procedures. Registration methods fill
 * the table through Add, lookups climb from a script to its parents, and owner tags decide what
 * the clearing methods take away. A failed compile is remembered in FCompileFailed, which Execute
 * and CallFunction2 check first. A stop request is a flag on the script plus a shared count, and
 * CheckStop turns it into run flags. Evaluate compiles an expression as a function in a scratch
 * script parented to this one or to the running procedure's script.
 */
#include "report/script/runtime/script.h"

#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script_compiler.h"
#include "report/script/runtime/script_tools.h"
#include "report/script/runtime/statements.h"

#include "platform/core/scope_exit.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"
#include "platform/variant/variant_object.h"
#include "platform/rtti/class_ref.h"

#include "platform/core/text_case.h"
#include "platform/variant/variant_array.h"

#include <algorithm>
#include <charconv>
#include <new>

TvsScript::TvsScript(TComponent* AOwner)
    : TComponent(AOwner)
    , FRootStatement(std::make_unique<TvsStatement>(this, "", ""))
{
}

TvsScript::~TvsScript()
{
    // Bridges call procedures: they go before anything. Statements refer to
    // symbols: they go next. Then the entries, last to first, so that a
    // symbol never outlives one it was added after.
    DropStopRequest();
    FEvaluator.reset();
    FreeBridges(nullptr);
    FRootStatement.reset();
    // An entry leaves the table before its item is freed, so a lookup made while the item is being
    // destroyed cannot find it.
    while (!FTable.empty()) {
        std::unique_ptr<TEntry> entry = std::move(FTable.back());
        FTable.pop_back();
        if (entry->Owned)
            delete entry->Item;
    }
}

// Binary search for the first entry whose key is not below the given one, or the table's size when
// there is none. The key must be upper-cased already, and the table must stay sorted by Key for
// the answer to mean anything.
size_t TvsScript::LowerBound(const std::string& key) const
{
    auto it = std::lower_bound(FTable.begin(), FTable.end(), key,
                               [](const std::unique_ptr<TEntry>& entry, const std::string& k) { return entry->Key < k; });
    return static_cast<size_t>(it - FTable.begin());
}

void TvsScript::Insert(const std::string& name, TObject* item, bool owned)
{
    std::string key = AnsiUpperCase(name);
    size_t at = LowerBound(key);
    ++FTableVersion;
    auto* symbol = dynamic_cast<TvsCustomVariable*>(item);
    // The new entry goes in front of those with an equal key, so FindLocal meets the latest symbol
    // of a name first. Inserting anywhere else could break the order LowerBound relies on.
    FTable.insert(FTable.begin() + static_cast<std::ptrdiff_t>(at),
                  std::make_unique<TEntry>(TEntry { std::move(key), name, item, owned, symbol }));
}

void TvsScript::Add(const std::string& name, std::unique_ptr<TObject> item)
{
    if (auto* symbol = dynamic_cast<TvsCustomVariable*>(item.get()))
        symbol->SetOwnerTag(FOwnerTag);
    Insert(name, item.get(), true);
    // Ownership is given up only once the entry is in the table: if Insert throws, the unique_ptr
    // still frees the item.
    item.release();
}

void TvsScript::AddUnowned(const std::string& name, TObject* item)
{
    Insert(name, item, false);
}

// Searches by pointer through the whole table, since the item's key is not known here. A null
// result means either that the item was not found or that its entry was removed but did not own
// it.
std::unique_ptr<TObject> TvsScript::Remove(TObject* item)
{
    auto it = std::find_if(FTable.begin(), FTable.end(),
                           [item](const std::unique_ptr<TEntry>& e) { return e->Item == item; });
    if (it == FTable.end())
        return nullptr;
    bool owned = (*it)->Owned;
    ++FTableVersion;
    FTable.erase(it);
    return owned ? std::unique_ptr<TObject>(item) : nullptr;
}

TvsCustomVariable* TvsScript::FindLocal(const std::string& name) const
{
    std::string key = AnsiUpperCase(name);
    // Several entries may share a key, and those whose item is not a TvsCustomVariable have no
    // Symbol; they are passed over until a symbol turns up or the key changes.
    for (size_t i = LowerBound(key); i < FTable.size() && FTable[i]->Key == key; ++i)
        if (TvsCustomVariable* symbol = FTable[i]->Symbol)
            return symbol;
    return nullptr;
}

TvsCustomVariable* TvsScript::Find(const std::string& name) const
{
    for (const TvsScript* s = this; s; s = s->FParent)
        if (TvsCustomVariable* symbol = s->FindLocal(name))
            return symbol;
    return nullptr;
}

TvsClassVariable* TvsScript::FindClass(const std::string& name) const
{
    return dynamic_cast<TvsClassVariable*>(Find(name));
}

TVariant TvsScript::GetVariables(const std::string& name) const
{
    if (TvsCustomVariable* symbol = Find(name))
        return symbol->GetValue();
    return Null();
}

// An existing symbol is written wherever in the parent chain it is found; an unknown name becomes
// a new Variant in this script, not in a parent.
void TvsScript::SetVariables(const std::string& name, const TVariant& value)
{
    if (TvsCustomVariable* symbol = Find(name))
        symbol->SetValue(value);
    else
        AddVariable(name, "Variant", value);
}

// ---------------------------------------------------------------- registrations

void TvsScript::AddType(const std::string& typeName, TvsVarType kind)
{
    if (Find(typeName))
        return;
    Add(typeName, std::make_unique<TvsTypeVariable>(typeName, kind, ""));
}

TvsClassVariable* TvsScript::AddClass(const TClassRef& classRef, const std::string& ancestorName)
{
    std::string name = classRef.GetName();
    if (Find(name))
        return nullptr;
    auto owned = std::make_unique<TvsClassVariable>(classRef, ancestorName);
    TvsClassVariable* cls = owned.get();
    cls->SetScript(this);
    Add(name, std::move(owned));
    // The default property is taken over at this moment only, so the ancestor has to be registered
    // before its descendants.
    if (TvsClassVariable* ancestor = FindClass(ancestorName))
        cls->SetDefProperty(ancestor->GetDefProperty());
    return cls;
}

void TvsScript::AddConst(const std::string& name, const std::string& typeName, const TVariant& value)
{
    if (Find(name))
        return;
    auto constant = std::make_unique<TvsVariable>(name, StrToVarType(typeName, this), typeName);
    constant->SetValue(value);
    constant->SetReadOnly(true);
    Add(name, std::move(constant));
}

void TvsScript::AddEnumValues(const std::string& typeName, const std::string& names, bool asSet)
{
    Add(typeName, std::make_unique<TvsVariable>(typeName, TvsVarType::fvtEnum, typeName));
    TStringList list;
    list.SetCommaText(names);
    // A set of more than 63 values has no bit for the rest.
    for (int i = 0; i < list.Count() && i < 63; ++i) {
        auto item = std::make_unique<TvsVariable>(list.Get(i), TvsVarType::fvtEnum, typeName);
        // A plain enumeration numbers its names from 0, while a set gives each name its own bit:
        // the third name is 2 in the first case and 1 << 2 = 4 in the second. From index 31 on the
        // bit no longer fits a positive int32_t, so the value becomes an int64_t, starting with
        // 2147483648.
        if (!asSet)
            item->SetValue(TVariant(int32_t { i }));
        else if (i < 31)
            item->SetValue(TVariant(int32_t { 1 } << i));
        else
            item->SetValue(TVariant(int64_t { 1 } << i));
        item->SetReadOnly(true);
        Add(list.Get(i), std::move(item));
    }
}

void TvsScript::AddEnum(const std::string& typeName, const std::string& names)
{
    AddEnumValues(typeName, names, false);
}

void TvsScript::AddEnumSet(const std::string& typeName, const std::string& names)
{
    AddEnumValues(typeName, names, true);
}

TvsMethodHelper* TvsScript::AddMethodHelper(std::unique_ptr<TvsMethodHelper> method, const std::string& category,
                                            const std::string& description)
{
    // The raw pointer is taken before the method moves into the table, which owns it from then on.
    // No check for an existing name is made, so methods of the same name can stand side by side.
    TvsMethodHelper* raw = method.get();
    raw->SetCategory(category);
    raw->SetDescription(description.empty() ? raw->GetName() : description);
    Add(raw->GetName(), std::move(method));
    return raw;
}

TvsMethodHelper* TvsScript::AddMethod(const std::string& declaration, TvsCallMethodNewEvent callback,
                                      const std::string& category, const std::string& description)
{
    auto method = std::make_unique<TvsMethodHelper>(declaration, this);
    method->OnCallMethodNew = std::move(callback);
    return AddMethodHelper(std::move(method), category, description);
}

TvsMethodHelper* TvsScript::AddMethod(const std::string& declaration, TvsCallMethodEvent callback,
                                      const std::string& category, const std::string& description)
{
    auto method = std::make_unique<TvsMethodHelper>(declaration, this);
    method->OnCallMethod = std::move(callback);
    return AddMethodHelper(std::move(method), category, description);
}

void TvsScript::AddObject(const std::string& name, TObject* object)
{
    AddVariable(name, ClassNameOf(object), VarFromObject(object));
}

void TvsScript::AddComponent(TComponent* component)
{
    if (!component)
        return;
    std::string className = ClassNameOf(component);
    TvsClassVariable* cls = FindClass(className);
    if (!cls) {
        // A class the script does not know is looked up in the platform's class registry and
        // registered only if the component descends from a TForm or TDataModule the script already
        // knows. Otherwise the component is silently left out.
        TClassRef classRef = ::FindClass(className);
        if (classRef.IsNull() || !classRef.IsInstance(component))
            return;
        for (const char* base : { "TForm", "TDataModule" }) {
            TvsClassVariable* baseClass = FindClass(base);
            if (baseClass && baseClass->GetClassRef().IsInstance(component)) {
                cls = AddClass(classRef, base);
                break;
            }
        }
        if (!cls)
            return;
    }
    for (int i = 0; i < component->GetComponentCount(); ++i)
        cls->AddComponent(component->GetComponent(i));
    AddObject(component->GetName(), component);
}

void TvsScript::AddVariable(const std::string& name, const std::string& typeName, const TVariant& value)
{
    // A name already visible here or in a parent is left as it is, value included. AddObject goes
    // through here too, so a second object under a used name does not replace the first.
    if (Find(name))
        return;
    TvsVarType kind = StrToVarType(typeName, this);
    std::unique_ptr<TvsVariable> variable;
    if (kind == TvsVarType::fvtString)
        variable = std::make_unique<TvsStringVariable>(name, typeName);
    else
        variable = std::make_unique<TvsVariable>(name, kind, typeName);
    variable->SetValue(value);
    Add(name, std::move(variable));
}

std::vector<std::unique_ptr<TvsScript::TEntry>> TvsScript::Unlink(const std::function<bool(const TEntry&)>& leaves)
{
    // One pass closes every gap at once: a report's script drops its own
    // entries from among thousands before every build.
    std::vector<std::unique_ptr<TEntry>> gone;
    size_t kept = 0;
    // Entries that stay slide down over the gaps in their old order, which keeps the table sorted.
    // With A, B, C, D and B leaving, C moves to slot 1, D to slot 2, and the table shrinks to 3.
    // The test against i avoids moving an entry onto itself.
    for (size_t i = 0; i < FTable.size(); ++i) {
        if (leaves(*FTable[i]))
            gone.push_back(std::move(FTable[i]));
        else if (kept++ != i)
            FTable[kept - 1] = std::move(FTable[i]);
    }
    FTable.resize(kept);
    return gone;
}

void TvsScript::RemoveItems(TvsOwnerTag owner)
{
    // Items the script does not own and entries without a symbol stay, whatever the tag; modules
    // and bridges are removed elsewhere.
    std::vector<std::unique_ptr<TEntry>> gone = Unlink(
        [owner](const TEntry& entry) { return entry.Owned && entry.Symbol && entry.Symbol->GetOwnerTag() == owner; });
    if (!gone.empty())
        ++FTableVersion;
    // Freed last to first, as they stood in the table.
    for (size_t i = gone.size(); i-- > 0;)
        delete gone[i]->Item;
}

// ---------------------------------------------------------------- running

void TvsScript::CheckCompiled() const
{
    if (FCompileFailed)
        throw EvsScriptError("The script did not compile and cannot run: " + FErrorMsg);
}

// Counts nested runs so that only the outermost one drops stop requests, at its start a stale one
// and at its end one that came too late. When a procedure is called during Execute the depth goes
// 1, 2, 1, and a request made inside the procedure stays in force for Execute as well.
class TvsScript::TRunScope final {
public:
    explicit TRunScope(TvsScript& script)
        : FScript(script)
    {
        if (FScript.FRunDepth++ == 0)
            FScript.DropStopRequest();
    }
    ~TRunScope()
    {
        if (--FScript.FRunDepth == 0)
            FScript.DropStopRequest();
    }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

private:
    TvsScript& FScript;
};

void TvsScript::Execute()
{
    CheckCompiled();
    TRunScope run(*this);
    SetExitFlag(false);
    SetTerminated(false);
    FRunningProgram = true;
    // Declared after the run scope, so the flags are cleared before the run counts as over, also
    // when an exception leaves Execute.
    TScopeExit clearFlags([this] {
        SetExitFlag(false);
        SetTerminated(false);
    });
    try {
        FRootStatement->Execute();
    } catch (const std::bad_alloc&) {
        // A run that used up the memory ends as a script error: the host
        // reports it and goes on.
        throw EOutOfMemory();
    }
}

// The exchange makes repeated calls count once: the shared counter goes up only when this script
// had no request pending. DropStopRequest lowers it under the mirrored condition, which keeps the
// two in step.
void TvsScript::Terminate()
{
    // Only the request is written here, the thread that runs the script
    // turns it into its flags at its next check (CheckStop): the local
    // scripts of the procedures reach it through their parent chain.
    if (!FStopRequested.exchange(true, std::memory_order_acq_rel))
        vsPendingStops.fetch_add(1, std::memory_order_release);
}

void TvsScript::DropStopRequest()
{
    if (FStopRequested.exchange(false, std::memory_order_acq_rel))
        vsPendingStops.fetch_sub(1, std::memory_order_release);
}

bool TvsScript::CheckStop()
{
    // The shared count keeps the usual check down to one atomic load; the parent chain is walked
    // only while some script has a request pending. The flags are set through the script that
    // checks, even when the request was found on a parent.
    if (vsPendingStops.load(std::memory_order_acquire) != 0)
        for (const TvsScript* s = this; s; s = s->FParent)
            if (s->FStopRequested.load(std::memory_order_acquire)) {
                SetExitFlag(true);
                SetFlow(kTerminated, true);
                return true;
            }
    return GetTerminated();
}

void TvsScript::AddCodeLine(const std::string& unitName, const std::string& sourcePos)
{
    std::string linePart = sourcePos.substr(0, sourcePos.find(':'));
    int line = 0;
    auto [end, error] = std::from_chars(linePart.data(), linePart.data() + linePart.size(), line);
    if (error != std::errc() || end != linePart.data() + linePart.size() || line <= 0)
        return;
    FLineMap[AnsiUpperCase(unitName)].insert(line);
}

bool TvsScript::IsExecutableLine(int line, const std::string& unitName) const
{
    auto unit = FLineMap.find(AnsiUpperCase(unitName));
    return unit != FLineMap.end() && unit->second.count(line) != 0;
}

// ---------------------------------------------------------------- compiling

std::vector<TvsRTTIModuleFactory>& vsRTTIModules()
{
    // A static inside the function exists from the first call on, so code that registers a module
    // during static initialization finds a constructed list, whatever the order of the source
    // files.
    static std::vector<TvsRTTIModuleFactory> modules;
    return modules;
}

namespace {

// The global unit lives until the static objects go; a call after that
// gets nil instead of a new one.
TvsScript* GlobalUnit = nullptr;
// A plain bool needs no destructor, so it can still be read while other static objects are being
// destroyed.
bool GlobalUnitFinished = false;

struct TGlobalUnitEnd {
    ~TGlobalUnitEnd()
    {
        delete GlobalUnit;
        GlobalUnit = nullptr;
        GlobalUnitFinished = true;
    }
};

} // namespace

TvsScript* vsGlobalUnit()
{
    if (GlobalUnitFinished)
        return nullptr;
    if (!GlobalUnit) {
        // Made before the unit, so that it ends after it: the modules the
        // unit holds were made from this list.
        vsRTTIModules();
        static TGlobalUnitEnd end;
        // The pointer is set before the modules are made, so a module factory that asks for the
        // global unit gets this one and does not start a second.
        GlobalUnit = new TvsScript(nullptr);
        GlobalUnit->AddRTTI();
    }
    return GlobalUnit;
}

bool TvsScript::Finish(bool ok)
{
    // A failed step always leaves a message; a step that fails without one
    // still fails.
    if (!ok && FErrorMsg.empty())
        FErrorMsg = "Compile error";
    // A leftover message counts as failure even if the steps reported success, which is why
    // callers clear FErrorMsg before they start.
    ok = ok && FErrorMsg.empty();
    if (ok)
        FErrorPos.clear();
    return ok;
}

std::string TvsScript::SourceText() const
{
    std::string text;
    for (int i = 0; i < FLines.Count(); ++i)
        text += FLines.Get(i) + "\r\n";
    return text;
}

bool TvsScript::Compile()
{
    FErrorMsg.clear();
    bool ok = false;
    {
        std::unique_ptr<TvsScriptCompiler> compiler = vsMakeScriptCompiler(*this);
        compiler->SelectLanguage(FSyntaxType);
        // Parsing is skipped when the intermediate code could not be made, so the first step's
        // error stays the one reported.
        ok = compiler->MakeILScript(SourceText()) && compiler->ParseILScript();
    }
    FCompileFailed = !Finish(ok);
    return !FCompileFailed;
}

// Only produces and saves the intermediate code: nothing is parsed and FCompileFailed is
// untouched, so whether the script may run does not change here, though the error message does.
bool TvsScript::GetILCode(TStream& stream)
{
    FErrorMsg.clear();
    std::unique_ptr<TvsScriptCompiler> compiler = vsMakeScriptCompiler(*this);
    compiler->SelectLanguage(FSyntaxType);
    bool ok = compiler->MakeILScript(SourceText());
    if (ok)
        compiler->SaveILCode(stream);
    return Finish(ok);
}

bool TvsScript::SetILCode(TStream& stream)
{
    FErrorMsg.clear();
    FErrorUnit.clear();
    bool ok = false;
    {
        std::unique_ptr<TvsScriptCompiler> compiler = vsMakeScriptCompiler(*this);
        compiler->SelectLanguage(FSyntaxType);
        // Unreadable input is turned into an ordinary compile error, and the caller gets false
        // instead of an exception. Nothing is parsed in that case.
        try {
            compiler->LoadILCode(stream);
            ok = true;
        } catch (const Exception& e) {
            FErrorMsg = "Invalid intermediate code: " + e.Message();
            FErrorPos.clear();
        }
        ok = ok && compiler->ParseILScript();
    }
    FCompileFailed = !Finish(ok);
    return !FCompileFailed;
}

bool TvsScript::Run()
{
    if (!Compile())
        return false;
    Execute();
    return true;
}

TVariant TvsScript::CallFunction2(TvsProcVariable* procedure, const TVariant& params)
{
    CheckCompiled();
    if (!procedure)
        return Null();
    TRunScope run(*this);
    int given = 0;
    if (VarIsArray(params)) {
        int32_t low = VarArrayLowBound(params, 1);
        int32_t high = VarArrayHighBound(params, 1);
        // Elements are matched to parameters by distance from the lower bound: an array with
        // bounds 1 to 2 fills parameters 0 and 1. The 64-bit counter keeps high - low from
        // overflowing, and an empty array runs no step. One element too many raises EListError,
        // after the earlier parameters have been set.
        for (int64_t i = 0; i <= int64_t { high } - low; ++i) {
            if (i >= procedure->ParamCount())
                throw EListError("List index out of bounds (" + std::to_string(i) + ")");
            procedure->GetParam(static_cast<int>(i))
                ->SetValue(VarArrayGet(params, { static_cast<int32_t>(low + i) }));
            ++given;
        }
    }
    // A parameter the caller gave nothing holds no earlier call's value.
    for (int i = given; i < procedure->ParamCount(); ++i) {
        TvsParamItem* param = procedure->GetParam(i);
        param->SetValue(param->GetOptional() ? param->GetDefValue() : Null());
    }
    return procedure->GetValue();
}

// Only this script's own table is searched, so a procedure of a parent is not called. An unknown
// name, or one that is no procedure, gives Null.
TVariant TvsScript::CallFunction(const std::string& name, const TVariant& params)
{
    return CallFunction2(dynamic_cast<TvsProcVariable*>(FindLocal(name)), params);
}

TVariant TvsScript::CallFunction1(const std::string& name, TVariant& params)
{
    auto* procedure = dynamic_cast<TvsProcVariable*>(FindLocal(name));
    TVariant result = CallFunction2(procedure, params);
    // After the call each given element is overwritten with its parameter's current value, which
    // is how changes to by-reference parameters reach the caller; untouched parameters write back
    // what they hold.
    if (procedure && VarIsArray(params)) {
        int32_t low = VarArrayLowBound(params, 1);
        int32_t high = VarArrayHighBound(params, 1);
        for (int64_t i = 0; i <= int64_t { high } - low && i < procedure->ParamCount(); ++i)
            VarArrayPut(params, procedure->GetParam(static_cast<int>(i))->GetValue(),
                        { static_cast<int32_t>(low + i) });
    }
    return result;
}

TVariant TvsScript::Evaluate(const std::string& expression)
{
    // Making the class library's modules costs far more than compiling an
    // expression: the script that compiles them keeps its modules from one
    // expression to the next.
    std::unique_ptr<TvsScript> own;
    TvsScript* scratchScript = nullptr;
    // An Evaluate reached while another is still running gets a scratch script of its own, because
    // the shared one then holds the code being run.
    if (FEvaluating) {
        own = std::make_unique<TvsScript>(nullptr);
        scratchScript = own.get();
    } else {
        if (!FEvaluator)
            FEvaluator = std::make_unique<TvsScript>(nullptr);
        scratchScript = FEvaluator.get();
    }
    TvsScript& scratch = *scratchScript;
    const bool shared = !own;
    if (shared)
        FEvaluating = true;
    // Nothing of the expression outlives it: its code refers to this
    // script's symbols, which may go before the next expression.
    TScopeExit release([&scratch, shared, this] {
        scratch.Clear();
        scratch.SetParent(nullptr);
        if (shared)
            FEvaluating = false;
    });
    // The modules come before the parent: AddType, AddClass and the like skip names that Find
    // reaches through a parent, so with the parent set first the scratch script would lack them.
    // On a reused evaluator this call does nothing.
    scratch.AddRTTI();
    // With the running procedure's script as parent, the expression sees that procedure's
    // parameters and local variables before the script's own symbols.
    scratch.SetParent(FRunningProcScript ? FRunningProcScript : this);
    // The line handler is taken away while the expression compiles and runs, and the scope exit
    // puts it back on every way out.
    TvsRunLineEvent savedRunLine = std::move(OnRunLine);
    OnRunLine = nullptr;
    TScopeExit restore([this, &savedRunLine] { OnRunLine = std::move(savedRunLine); });
    scratch.SetSyntaxType(FSyntaxType);
    std::string text;
    std::string resultName = "__f__";
    // In PascalScript the expression 1+2 becomes "function __f__: Variant; begin Result := 1+2
    // end; begin end.", a complete program with an empty main part.
    if (SameText(FSyntaxType, "PascalScript"))
        text = "function __f__: Variant; begin Result := " + expression + " end; begin end.";
    else if (SameText(FSyntaxType, "C++Script"))
        text = "Variant __f__() { return " + expression + "; } {}";
    else if (SameText(FSyntaxType, "BasicScript")) {
        // An underscore continues a Basic line: the function needs a name
        // without one.
        resultName = "vsEvaluateResult";
        text = "function vsEvaluateResult\r\nreturn " + expression + "\r\nend function";
    }
    else if (SameText(FSyntaxType, "JScript"))
        text = "function __f__() { return (" + expression + "); }";
    scratch.GetLines().SetText(text);
    // A compile error is not raised; its message is returned as the value.
    if (!scratch.Compile())
        return TVariant(scratch.GetErrorMsg());
    if (TvsCustomVariable* f = scratch.FindLocal(resultName))
        return f->GetValue();
    return Null();
}

void TvsScript::FreeBridges(const TvsOwnerTag* owner)
{
    std::vector<std::unique_ptr<TEntry>> gone = Unlink([owner](const TEntry& entry) {
        // A bridge is an owned TvsCustomEvent entry without a symbol. With no owner given each of
        // them goes; otherwise only those whose handler carries the tag, and a bridge without a
        // handler stays.
        auto* bridge = entry.Owned && !entry.Symbol ? dynamic_cast<TvsCustomEvent*>(entry.Item) : nullptr;
        return bridge && (!owner || (bridge->GetHandler() && bridge->GetHandler()->GetOwnerTag() == *owner));
    });
    for (size_t i = gone.size(); i-- > 0;)
        delete gone[i]->Item;
}

void TvsScript::ClearItems(TvsOwnerTag owner)
{
    // Bridges must go before RemoveItems, because choosing them reads the owner tag of their
    // handlers, which RemoveItems may free. The root statement is emptied in between, while the
    // symbols it refers to still exist.
    FreeBridges(&owner);
    FRootStatement->Clear();
    RemoveItems(owner);
    FLineMap.clear();
    FCompileFailed = false;
}

void TvsScript::Clear()
{
    // Bridges call procedures and statements refer to symbols: they go
    // first, then the entries, last to first, so that no symbol outlives one
    // it was added after.
    FreeBridges(nullptr);
    FRootStatement->Clear();
    // Modules and symbols tagged kRttiOwnerTag stay, so the class library need not be registered
    // again. Modules are recognized by pointer in FModules. Items not owned leave the table but
    // are not freed.
    std::vector<std::unique_ptr<TEntry>> gone = Unlink([this](const TEntry& entry) {
        bool module = std::find(FModules.begin(), FModules.end(), entry.Item) != FModules.end();
        return !module && !(entry.Symbol && entry.Symbol->GetOwnerTag() == kRttiOwnerTag);
    });
    if (!gone.empty())
        ++FTableVersion;
    for (size_t i = gone.size(); i-- > 0;)
        if (gone[i]->Owned)
            delete gone[i]->Item;
    FLineMap.clear();
    FErrorPos.clear();
    FErrorMsg.clear();
    FErrorUnit.clear();
    FCompileFailed = false;
}

void TvsScript::AddRTTI()
{
    if (FRTTIAdded)
        return;
    TvsOwnerTag saved = FOwnerTag;
    // Whatever symbols the factories add meanwhile get this tag, which is how Clear spares them
    // and ClearRTTI finds them. The scope exit restores the former tag even if a factory throws.
    FOwnerTag = kRttiOwnerTag;
    TScopeExit restore([this, saved] { FOwnerTag = saved; });
    for (const TvsRTTIModuleFactory& make : vsRTTIModules()) {
        std::unique_ptr<TObject> module = make(*this);
        FModules.push_back(module.get());
        Add("", std::move(module));
    }
    FRTTIAdded = true;
}

void TvsScript::ClearRTTI()
{
    if (!FRTTIAdded)
        return;
    FRootStatement->Clear();
    RemoveItems(kRttiOwnerTag);
    // Remove returns ownership and the dropped result frees the module at once, last made first.
    // The symbols tagged for the class library are gone by then.
    for (size_t i = FModules.size(); i-- > 0;)
        Remove(FModules[i]);
    FModules.clear();
    FRTTIAdded = false;
}
