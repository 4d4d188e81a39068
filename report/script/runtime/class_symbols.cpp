/*
 * Lets scripts reach host objects through class symbols whose members are helpers for properties,
 * methods, events and components. The parent value of a helper names the object to act on and its
 * parameters hold the arguments, so both must be set before GetValue reads or calls, or SetValue
 * writes. Property, method and event helpers resolve the parent through MemberObjectOf. A class
 * name read alone yields a token; a constructor helper recognises it, has the class symbol make an
 * instance and then runs the host callback on it. Lookup goes through a class's own members first,
 * then up the registered ancestor names.
 */
#include "report/script/runtime/class_symbols.h"

#include "report/script/base/script_text.h"
#include "report/script/runtime/script_messages.h"
#include "report/script/runtime/script_tools.h"

#include "platform/core/ascii_case.h"
#include "platform/core/scope_exit.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"
#include "platform/rtti/published.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_object.h"
#include "platform/variant/variant_ops.h"

namespace {

// Ancestor chains are host data; a chain that loops back (a class named as
// its own ancestor) stops here instead of recursing without end.
constexpr int kMaxAncestorDepth = 64;

// Published booleans arrive as tkEnumeration like other enumerations, so the type's name is what
// separates fvtBool from fvtEnum in AddPublishedProperties.
bool IsBooleanName(const std::string& name)
{
    return SameAsciiText(name, "Boolean") || SameAsciiText(name, "bool");
}

} // namespace

TObject* MemberObjectOf(const TVariant& parentValue)
{
    if (VarIsNull(parentValue) || VarIsEmpty(parentValue))
        return nullptr;
    TObject* object = VarToObject(parentValue);
    // The token is itself a TObject, so without this test a host callback would receive it as if
    // it were an instance. A null object passes the cast test and is returned as null.
    if (dynamic_cast<TvsConstructionToken*>(object))
        throw EvsScriptError(SClassRequired);
    return object;
}

// ---------------------------------------------------------------- properties

TvsPropertyHelper::TvsPropertyHelper(const std::string& name, TvsVarType kind, const std::string& typeName)
    : TvsCustomHelper(name, kind, typeName)
{
}

namespace {

// Reads through the accessor that fits the property's kind. An unknown property, a kind not
// listed, or a missing accessor where one is tested gives Null rather than an error.
TVariant ReadPublished(TObject* object, const std::string& name)
{
    const TPropInfo* info = GetPropInfo(object, name);
    if (!info)
        return Null();
    switch (info->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
        // These kinds are narrowed to 32 bits; tkInt64 below keeps the full width.
        return info->GetOrd ? TVariant(static_cast<int32_t>(info->GetOrd(object))) : Null();
    case TTypeKind::tkInt64:
        return info->GetOrd ? TVariant(info->GetOrd(object)) : Null();
    case TTypeKind::tkClass:
        return info->GetObject ? VarFromObject(info->GetObject(object)) : Null();
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar: {
        if (!info->GetOrd)
            return Null();
        int64_t code = info->GetOrd(object);
        // 0x10FFFF is the last Unicode code point; a value outside the range cannot be encoded as
        // a character and reads as Null.
        if (code < 0 || code > 0x10FFFF)
            return Null();
        return TVariant(EncodeScriptChar(static_cast<char32_t>(code)));
    }
    case TTypeKind::tkFloat:
        return info->GetFloat ? TVariant(static_cast<double>(info->GetFloat(object))) : Null();
    case TTypeKind::tkString:
    case TTypeKind::tkWString:
        return GetPropValue(object, *info);
    case TTypeKind::tkVariant:
        return info->GetVariant ? info->GetVariant(object) : Null();
    default:
        return Null();
    }
}

// A set written as its elements ([pbPrint, pbTools]) is the union of their
// bits; a set already held as a number is that number.
int64_t SetBits(const TVariant& value)
{
    // This is also the end of the recursion: elements are passed back in and land here as plain
    // numbers. Elements 1 and 4 give 1 | 4 = 5, a repeated element changes nothing, Null elements
    // are skipped and an empty array gives 0.
    if (!VarIsArray(value))
        return value.AsInt64();
    int64_t bits = 0;
    for (int32_t i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
        TVariant element = VarArrayGet(value, { i });
        if (!VarIsNull(element) && !VarIsEmpty(element))
            bits |= SetBits(element);
    }
    return bits;
}

// The writing counterpart of ReadPublished. A property that is unknown or read-only is left alone
// without an error; asBoolean comes from the helper's kind, because the property's own kind says
// just tkEnumeration.
void WritePublished(TObject* object, const std::string& name, const TVariant& value, bool asBoolean)
{
    const TPropInfo* info = GetPropInfo(object, name);
    if (!info || info->IsReadOnly())
        return;
    switch (info->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
    case TTypeKind::tkInt64:
        if (asBoolean) {
            bool on = VarType(value) == varBoolean ? value.AsBoolean() : VarCmp(value, TVariant(true), TVarCmp::opEq);
            // A boolean property is stored as an ordinal, exactly 0 or 1, whatever type the script
            // value had.
            SetPropValue(object, *info, TVariant(int32_t { on ? 1 : 0 }));
        } else {
            // A set may come as an array of elements, which AsInt64 alone would not combine, hence
            // the detour through SetBits.
            SetPropValue(object, *info, TVariant(info->Kind == TTypeKind::tkSet ? SetBits(value) : value.AsInt64()));
        }
        return;
    case TTypeKind::tkClass:
        SetPropValue(object, *info, value);
        return;
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar: {
        // An empty text stores character 0.
        std::u32string text = DecodeScriptText(VarToStr(value));
        // The first code point is stored and the rest of the text is dropped: "AB" stores 65.
        if (info->SetOrd)
            info->SetOrd(object, text.empty() ? 0 : static_cast<int64_t>(text[0]));
        return;
    }
    case TTypeKind::tkFloat:
    case TTypeKind::tkString:
    case TTypeKind::tkWString:
    case TTypeKind::tkVariant:
        SetPropValue(object, *info, value);
        return;
    default:
        return;
    }
}

} // namespace

TVariant TvsPropertyHelper::GetValue()
{
    TObject* object = MemberObjectOf(GetParentValue());
    TVariant result = Null();
    // A published read needs an object and stays Null without one. A host getter is called even
    // with a null object, so it has to cope with that itself.
    if (FPublished) {
        if (object)
            result = ReadPublished(object, GetName());
    } else if (OnGetValue) {
        result = OnGetValue(object, FClassRef, GetUpperName());
    }
    // Published booleans are read as ordinals, so the result is turned into a real boolean here: 0
    // becomes False, 1 becomes True. Null is kept, so "no value" does not turn into a boolean.
    if (GetKind() == TvsVarType::fvtBool && !VarIsNull(result))
        result = TVariant(!VarCmp(result, TVariant(int32_t { 0 }), TVarCmp::opEq));
    return result;
}

void TvsPropertyHelper::SetValue(const TVariant& value)
{
    // Tested before the parent value is looked at, so a write to a read-only property does nothing
    // and raises nothing, even on a construction token.
    if (GetReadOnly())
        return;
    TObject* object = MemberObjectOf(GetParentValue());
    if (FPublished) {
        if (object)
            WritePublished(object, GetName(), value, GetKind() == TvsVarType::fvtBool);
    } else if (OnSetValue) {
        OnSetValue(object, FClassRef, GetUpperName(), value);
    }
}

// ---------------------------------------------------------------- methods

TvsMethodHelper::TvsMethodHelper(const std::string& declaration, TvsScript* script)
    : TvsCustomHelper("", TvsVarType::fvtVariant, "")
    , FDeclaration(declaration)
{
    // The parsed symbol is a temporary: its name, kind, type and parameters are moved over to this
    // helper, and it is destroyed at the end of the constructor.
    std::unique_ptr<TvsCustomVariable> parsed = ParseMethodSyntax(declaration, script);
    SetName(parsed->GetName());
    SetKind(parsed->GetKind());
    SetTypeName(parsed->GetTypeName());
    SetIsMacro(parsed->GetIsMacro());
    SetReadOnly(true);
    SetScript(script);
    // Taking item 0 until none is left keeps the parameters in declaration order, which matters
    // because arguments are matched by index. Ownership passes from the parsed symbol to this
    // helper with each step.
    while (parsed->Count() > 0) {
        std::unique_ptr<TObject> param = parsed->Remove(parsed->GetObject(0));
        AddParam(std::unique_ptr<TvsParamItem>(static_cast<TvsParamItem*>(param.release())));
    }
    // The bounds are inclusive, so three parameters give 0..2. Without parameters FArgs stays
    // Null, and that is what an OnCallMethod callback receives.
    if (ParamCount() > 0)
        FArgs = VarArrayCreate({ 0, ParamCount() - 1 }, varVariant);
}

TvsMethodHelper::~TvsMethodHelper() = default;

TVariant TvsMethodHelper::GetVParam(int index) const
{
    if (index >= 0 && index < ParamCount())
        return GetParam(index)->GetValue();
    // One past the last parameter is the value being assigned. With two index parameters, 0 and 1
    // are the indexes and 2 is the value; outside a ".SET" call it reads as Null.
    if (index == ParamCount())
        return FSetValueHolder;
    throw ERangeError("Parameter " + std::to_string(index) + " of " + GetName() + " out of range 0.."
                      + std::to_string(ParamCount()));
}

void TvsMethodHelper::SetVParam(int index, const TVariant& value)
{
    // Stricter than GetVParam: the assigned value at index ParamCount() can be read but not
    // written.
    if (index < 0 || index >= ParamCount())
        throw ERangeError("Parameter " + std::to_string(index) + " of " + GetName() + " out of range 0.."
                          + std::to_string(ParamCount() - 1));
    GetParam(index)->SetValue(value);
}

TVariant TvsMethodHelper::CallHost(TObject* object, const std::string& name)
{
    // The array-style callback takes precedence when both are set. It gets copies of the
    // arguments, while OnCallMethodNew gets this helper and fetches them with GetVParam. With
    // neither set, the call yields 0.
    if (OnCallMethod) {
        for (int i = 0; i < ParamCount(); ++i)
            VarArrayPut(FArgs, GetParam(i)->GetValue(), { i });
        TVariant result = OnCallMethod(object, FClassRef, name, FArgs);
        // The callback worked on the array, so its changes to var parameters have to be copied
        // back into the parameter items. The guard skips this when FArgs is no longer an array
        // that reaches index i.
        for (int i = 0; i < ParamCount(); ++i)
            if (GetParam(i)->GetIsVar() && VarIsArray(FArgs) && VarArrayHighBound(FArgs, 1) >= i)
                GetParam(i)->SetValue(VarArrayGet(FArgs, { i }));
        return result;
    }
    if (OnCallMethodNew)
        return OnCallMethodNew(object, FClassRef, name, *this);
    return TVariant(int32_t { 0 });
}

TVariant TvsMethodHelper::Construct(TvsConstructionToken& token)
{
    // The instance stays in the unique_ptr while the callback runs, so an exception from the
    // callback destroys it instead of leaking it. The callback's own result is dropped; the value
    // of a constructor call is the new object.
    std::unique_ptr<TObject> made(token.GetClass().MakeInstance(*this));
    CallHost(made.get(), GetUpperName());
    return VarFromObject(made.release());
}

TVariant TvsMethodHelper::GetValue()
{
    const TVariant& parent = GetParentValue();
    // The token must be caught here, because MemberObjectOf below raises on it. A constructor
    // called on an existing object falls through and runs its callback on that object without
    // making a new one.
    if (GetKind() == TvsVarType::fvtConstructor && !VarIsNull(parent) && !VarIsEmpty(parent))
        if (auto* token = dynamic_cast<TvsConstructionToken*>(VarToObject(parent)))
            return Construct(*token);
    TObject* object = MemberObjectOf(parent);
    return CallHost(object, FIndexMethod ? GetUpperName() + ".GET" : GetUpperName());
}

void TvsMethodHelper::SetValue(const TVariant& value)
{
    // For anything but an index property an assignment is ignored silently.
    if (!FIndexMethod)
        return;
    TObject* object = MemberObjectOf(GetParentValue());
    std::string name = GetUpperName() + ".SET";
    if (OnCallMethod) {
        // FArgs has no room for the assigned value, so a separate array with one more slot is
        // built. For two index parameters the bounds are 0..2 and the value goes into slot 2.
        // Nothing is copied back to var parameters after this call.
        TVariant args = VarArrayCreate({ 0, ParamCount() }, varVariant);
        for (int i = 0; i < ParamCount(); ++i)
            VarArrayPut(args, GetParam(i)->GetValue(), { i });
        VarArrayPut(args, value, { ParamCount() });
        OnCallMethod(object, FClassRef, name, args);
    } else if (OnCallMethodNew) {
        // GetVParam(ParamCount()) hands this value to the callback. The scope exit resets it even
        // when the callback throws, so a later read call cannot see a stale value.
        FSetValueHolder = value;
        TScopeExit clear([this] { FSetValueHolder = Null(); });
        OnCallMethodNew(object, FClassRef, name, *this);
    }
}

// ---------------------------------------------------------------- components, events

TvsComponentHelper::TvsComponentHelper(TComponent* component)
    : TvsCustomHelper(component->GetName(), TvsVarType::fvtClass, ClassNameOf(component))
    , FComponentHandle(HandleOfObject(component))
{
}

TVariant TvsComponentHelper::GetValue()
{
    // The handle is resolved anew at each read rather than keeping a pointer, so a component freed
    // in the meantime is noticed.
    return TVariant(ObjectOfHandle(FComponentHandle) ? FComponentHandle : TObjectHandle { 0 });
}

TvsEventHelper::TvsEventHelper(const std::string& name, TvsEventClass eventClass)
    : TvsCustomHelper(name, TvsVarType::fvtString, "")
    , FEventClass(std::move(eventClass))
{
}

void TvsEventHelper::SetValue(const TVariant& value)
{
    // Resolved first, so a construction token raises even when the handler is merely being
    // removed.
    TObject* object = MemberObjectOf(GetParentValue());
    std::string text = VarToStr(value);
    const TPropInfo* info = object ? GetPropInfo(object, GetName()) : nullptr;
    // Removing a handler is lenient: a null object or a property without a method setter is passed
    // over, whereas binding a procedure to one raises an error below.
    if (text == "0") {
        if (info && info->SetMethod && FEventClass.NoHandler)
            info->SetMethod(object, FEventClass.NoHandler());
        return;
    }
    // The procedure is looked up before the object is checked, so an unknown procedure name gives
    // SEventError even on a nil object.
    auto* proc = GetScript() ? dynamic_cast<TvsProcVariable*>(GetScript()->Find(text)) : nullptr;
    if (!proc)
        throw EvsScriptError(SEventError);
    if (!object)
        throw EvsScriptError("Event " + GetName() + " set on a nil object");
    if (!info || !info->SetMethod || !FEventClass.Create)
        throw EvsScriptError("Class " + ClassNameOf(object) + " has no event " + GetName());
    // The order matters: the closure is taken before the bridge pointer is moved away, and the
    // script owns the bridge before the object's event refers to it. The closure is bound to the
    // bridge, so the bridge has to outlive its use as a handler.
    std::unique_ptr<TvsCustomEvent> bridge = FEventClass.Create(object, proc);
    std::any handler = bridge->GetMethod();
    GetScript()->Add("", std::move(bridge));
    info->SetMethod(object, handler);
}

// ---------------------------------------------------------------- class symbols

TvsClassVariable::TvsClassVariable(const TClassRef& classRef, const std::string& ancestorName)
    : TvsCustomVariable(classRef.GetName(), TvsVarType::fvtClass, classRef.GetName())
    , FAncestorName(ancestorName)
    , FClassRef(classRef)
    , FToken(std::make_unique<TvsConstructionToken>(*this))
{
    AddPublishedProperties(classRef);
    // This single unnamed parameter is the slot from which GetValue takes the argument of a cast.
    AddParam(std::make_unique<TvsParamItem>("", TvsVarType::fvtVariant, "", true, false));
}

TvsClassVariable::~TvsClassVariable() = default;

TVariant TvsClassVariable::GetValue()
{
    TvsParamItem* cast = GetParam(0);
    TVariant value = cast->GetValue();
    // The slot is emptied after each read; otherwise a later use of the bare class name would
    // return the previous cast's argument instead of the token.
    cast->SetValue(Null());
    if (VarIsNull(value))
        return TVariant(HandleOfObject(FToken.get()));
    return value;
}

// A factory that returns null is not an error: the class reference is tried next, and the
// exception comes when that cannot create the class either. The caller receives a raw pointer and
// must take ownership, as Construct does.
TObject* TvsClassVariable::MakeInstance() const
{
    if (FFactory)
        if (TObject* made = FFactory())
            return made;
    if (FClassRef.CanCreate())
        return FClassRef.Create(nullptr);
    throw EvsScriptError(SClassRequired + ": " + GetName());
}

TObject* TvsClassVariable::MakeInstance(TvsMethodHelper& constructor) const
{
    // The argument-based factory goes first, as it can read the constructor's parameters.
    // Returning null hands over to the plain MakeInstance.
    if (FArgFactory)
        if (TObject* made = FArgFactory(constructor))
            return made;
    return MakeInstance();
}

std::string TvsClassVariable::ConstructorDeclaration(const std::string& declaration)
{
    // The first word is replaced and the rest kept with its leading blank. "constructor
    // Create(AOwner: TComponent);" leaves " Create(AOwner: TComponent)" once the semicolon is
    // stripped, giving "function Create(AOwner: TComponent): Constructor". A semicolon left in
    // place would end up before the result type.
    size_t blank = declaration.find(' ');
    std::string rest = blank == std::string::npos ? std::string() : declaration.substr(blank);
    while (!rest.empty() && (rest.back() == ';' || rest.back() == ' '))
        rest.pop_back();
    return "function" + rest + ": Constructor";
}

std::string TvsClassVariable::IndexDeclaration(const std::string& name, const std::string& indexTypes,
                                               const std::string& typeName)
{
    // Writes an index property as a function, so it can go through the same declaration parser as
    // methods. Name "Cells", index types "Integer,String" and type "Variant" give "function
    // Cells(p0: Integer; p1: String): Variant".
    TStringList types;
    types.SetCommaText(indexTypes);
    std::string declaration = "function " + name + "(";
    for (int i = 0; i < types.Count(); ++i) {
        if (i > 0)
            declaration += "; ";
        declaration += "p" + std::to_string(i) + ": " + types.Get(i);
    }
    return declaration + "): " + typeName;
}

TvsMethodHelper* TvsClassVariable::AppendMethod(std::unique_ptr<TvsMethodHelper> method)
{
    // The raw pointer is taken before the move empties the unique_ptr; FMembers owns the helper
    // and the caller merely borrows it.
    TvsMethodHelper* raw = method.get();
    raw->SetClassRef(FClassRef);
    FMembers.Add(std::move(method));
    return raw;
}

TvsMethodHelper* TvsClassVariable::AddConstructor(const std::string& declaration, TvsCallMethodNewEvent callback)
{
    return AddMethod(ConstructorDeclaration(declaration), std::move(callback));
}

TvsMethodHelper* TvsClassVariable::AddConstructor(const std::string& declaration, TvsCallMethodEvent callback)
{
    return AddMethod(ConstructorDeclaration(declaration), std::move(callback));
}

TvsMethodHelper* TvsClassVariable::AddMethod(const std::string& declaration, TvsCallMethodNewEvent callback)
{
    // The helper is given the script known at this moment. SetScript on the class does not update
    // members already added, so it has to be called first.
    auto method = std::make_unique<TvsMethodHelper>(declaration, FScript);
    method->OnCallMethodNew = std::move(callback);
    return AppendMethod(std::move(method));
}

TvsMethodHelper* TvsClassVariable::AddMethod(const std::string& declaration, TvsCallMethodEvent callback)
{
    auto method = std::make_unique<TvsMethodHelper>(declaration, FScript);
    method->OnCallMethod = std::move(callback);
    return AppendMethod(std::move(method));
}

TvsEventHelper* TvsClassVariable::AddEvent(const std::string& name, TvsEventClass eventClass)
{
    auto event = std::make_unique<TvsEventHelper>(name, std::move(eventClass));
    TvsEventHelper* raw = event.get();
    raw->SetClassRef(FClassRef);
    raw->SetScript(FScript);
    FMembers.Add(std::move(event));
    return raw;
}

TvsPropertyHelper* TvsClassVariable::AddProperty(const std::string& name, const std::string& typeName,
                                                 TvsGetValueEvent getter, TvsSetValueEvent setter)
{
    auto property = std::make_unique<TvsPropertyHelper>(name, StrToVarType(typeName, FScript), typeName);
    TvsPropertyHelper* raw = property.get();
    raw->SetClassRef(FClassRef);
    raw->OnGetValue = std::move(getter);
    // Must come before the setter is moved on the next line, since a moved-from function no longer
    // tells whether one was given.
    raw->SetReadOnly(!setter);
    raw->OnSetValue = std::move(setter);
    FMembers.Add(std::move(property));
    return raw;
}

TvsComponentHelper* TvsClassVariable::AddComponent(TComponent* component)
{
    auto helper = std::make_unique<TvsComponentHelper>(component);
    TvsComponentHelper* raw = helper.get();
    FMembers.Add(std::move(helper));
    return raw;
}

void TvsClassVariable::AddPublishedProperties(const TClassRef& classRef)
{
    for (const TPropInfo* info : GetPropList(classRef)) {
        TvsVarType kind = TvsVarType::fvtInt;
        std::string typeName;
        const std::string typeOwnName = info->Type ? info->Type->Name : std::string();
        switch (info->Kind) {
        // The continue leaves the whole loop step, not just the switch, so published events get no
        // member here; they are registered through AddEvent.
        case TTypeKind::tkMethod:
        case TTypeKind::tkUnknown:
            continue;
        case TTypeKind::tkChar:
        case TTypeKind::tkWChar: kind = TvsVarType::fvtChar; break;
        case TTypeKind::tkEnumeration:
            kind = IsBooleanName(typeOwnName) ? TvsVarType::fvtBool : TvsVarType::fvtEnum;
            typeName = typeOwnName;
            break;
        case TTypeKind::tkFloat: kind = TvsVarType::fvtFloat; break;
        case TTypeKind::tkString:
        case TTypeKind::tkWString: kind = TvsVarType::fvtString; break;
        case TTypeKind::tkSet:
            // Sets share the fvtEnum kind with enumerations; WritePublished tells them apart again
            // by the property's own type information.
            kind = TvsVarType::fvtEnum;
            typeName = typeOwnName;
            break;
        case TTypeKind::tkClass:
            kind = TvsVarType::fvtClass;
            typeName = info->Type ? info->Type->ClassType.GetName() : std::string();
            break;
        case TTypeKind::tkVariant: kind = TvsVarType::fvtVariant; break;
        // The remaining kinds, such as tkInteger and tkInt64, keep the initial fvtInt and an empty
        // type name.
        default: break;
        }
        auto property = std::make_unique<TvsPropertyHelper>(info->Name, kind, typeName);
        property->SetPublished(true);
        property->SetClassRef(classRef);
        property->SetReadOnly(info->IsReadOnly());
        FMembers.Add(std::move(property));
    }
}

TvsCustomVariable* TvsClassVariable::GetMembers(int index) const
{
    // The unchecked cast relies on FMembers holding nothing but the helpers that this class's Add
    // methods put there.
    return static_cast<TvsCustomVariable*>(FMembers.GetObject(index));
}

TvsCustomVariable* TvsClassVariable::FindMember(const std::string& name, int depth) const
{
    // The lowest index wins when a name occurs twice, and a class's own member hides one of the
    // same name in an ancestor.
    for (int i = 0; i < FMembers.Count(); ++i)
        if (SameAsciiText(GetMembers(i)->GetName(), name))
            return GetMembers(i);
    // The class asked has depth 0 and its parent depth 1. At depth 64 a class still searches its
    // own members but goes no further, which ends a loop such as A naming B and B naming A.
    if (depth >= kMaxAncestorDepth || !FScript || FAncestorName.empty())
        return nullptr;
    TvsClassVariable* ancestor = FScript->FindClass(FAncestorName);
    if (!ancestor || ancestor == this)
        return nullptr;
    return ancestor->FindMember(name, depth + 1);
}

TvsCustomVariable* TvsClassVariable::Find(const std::string& name) const
{
    return FindMember(name, 0);
}

bool TvsClassVariable::DescendsFrom(const TvsClassVariable& base) const
{
    // Real inheritance settles it without any registered names. The walk below covers classes
    // related solely by the names they were registered with.
    if (FClassRef.InheritsFrom(base.FClassRef))
        return true;
    const TvsClassVariable* cls = this;
    for (int depth = 0; cls && depth < kMaxAncestorDepth; ++depth) {
        // Compares symbols by identity, starting with this class itself, so a class counts as
        // descending from itself. An ancestor name that FindClass cannot resolve ends the walk
        // with false.
        if (cls == &base)
            return true;
        if (!cls->FScript || cls->FAncestorName.empty())
            return false;
        cls = cls->FScript->FindClass(cls->FAncestorName);
    }
    return false;
}
