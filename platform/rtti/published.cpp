/*
 * Holds the process-wide table of published properties, derives from it the property list of each
 * class, and moves values between variants and a property's typed getters and setters. Publishing
 * and unpublishing change the table under one lock and drop every derived list; the next lookup
 * for a class builds its list again. Lookups hand out plain pointers into the table, and reading
 * or writing a value through such a pointer takes no lock. Conversion failures surface as
 * EPropertyError with the property and the object's class in the message.
 */
#include "platform/rtti/published.h"

#include "platform/core/ascii_case.h"
#include "platform/rtti/name_key.h"
#include "platform/rtti/published_generation.h"
#include "platform/variant/variant_number.h"
#include "platform/variant/variant_object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace {

// The set's elements: bit n for element n, at most 32 of them.
constexpr size_t MaxSetElements = 32;

// A class's properties in listing order, and the same found by the name
// with A-Z lowered (names compare without regard to ASCII case; a list
// holds each name once).
struct TClassProps {
    // Neither container owns the entries: the pointers lead into the registry's table and hold
    // only while the entry stays published.
    std::vector<const TPropInfo*> List;
    std::unordered_map<std::string, const TPropInfo*> ByKey;
};

TClassProps Indexed(std::vector<const TPropInfo*> list)
{
    TClassProps props;
    props.List = std::move(list);
    for (const TPropInfo* p : props.List)
        props.ByKey.emplace(NameKey(p->Name), p);
    return props;
}

// The table in publishing order, and the lists made from it per class. The
// lists are made again after every change; classes publish at start-up.
// Reading a template asks for a property by name for every attribute it
// reads, so a list is made once per class and found by the class's type.
struct TRegistry {
    // Guards the table and both maps below. The generation counter is atomic and stands outside
    // it, so checking for changes costs no lock.
    std::mutex Lock;
    // Each entry has its own allocation, so its address stays the same when the vector grows;
    // callers keep these addresses as const TPropInfo*.
    std::vector<std::unique_ptr<TPropInfo>> Table;
    // ByTypeInfo points at the values in this map. That works because an unordered_map never moves
    // its elements on a rehash; a container that does would leave those pointers dangling.
    std::unordered_map<std::type_index, TClassProps> Lists;
    // The same lists found by the address of an object's type_info, which
    // is hashed without reading the type's name; a type met under a second
    // address only gets a second entry. Cleared with Lists.
    std::unordered_map<const std::type_info*, const TClassProps*> ByTypeInfo;
};

// Goes up with every publish and unpublish, even one that removes nothing, so a cache of property
// pointers can compare it with the number it was built under.
std::atomic<uint64_t> Generation { 0 };

TRegistry& Registry()
{
    // Built on first use, so a class may publish from a static initialiser in another source file
    // whatever the order those run in.
    static TRegistry registry;
    return registry;
}

// The publishing classes that apply, base first: a class that inherits from
// more of the others comes later. Each class's properties follow in the
// order they were published; a name published again replaces the entry in
// its place.
template<typename Applies>
std::vector<const TPropInfo*> BuildList(const std::vector<std::unique_ptr<TPropInfo>>& table, Applies applies)
{
    // Each applying owner once, in the order it first published; this order decides between owners
    // of equal depth below.
    std::vector<TClassRef> classes;
    for (const auto& p : table)
        if (applies(p->Owner) && std::find(classes.begin(), classes.end(), p->Owner) == classes.end())
            classes.push_back(p->Owner);
    std::vector<std::pair<int, TClassRef>> ranked;
    for (const TClassRef& c : classes) {
        // The depth is the number of other applying owners this one derives from. When A, B
        // deriving from A, and C deriving from B all publish, they get 0, 1 and 2. Every
        // InheritsFrom that reaches the test is a C++ throw and catch, which is why the finished
        // list is kept per class.
        int depth = 0;
        for (const TClassRef& other : classes)
            if (!(other == c) && c.InheritsFrom(other))
                ++depth;
        ranked.emplace_back(depth, c);
    }
    // The sort must be stable: unrelated owners of the same depth would otherwise come out in an
    // arbitrary order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const TPropInfo*> list;
    for (const auto& [depth, c] : ranked) {
        for (const auto& p : table) {
            if (!(p->Owner == c))
                continue;
            // A derived class's entry takes over the base's position. Base publishing Left and
            // Top, then derived publishing top and Width, lists Left, the derived top, Width.
            auto same = std::find_if(list.begin(), list.end(), [&](const TPropInfo* q) { return SameAsciiText(q->Name, p->Name); });
            if (same != list.end())
                *same = p.get();
            else
                list.push_back(p.get());
        }
    }
    return list;
}

TTypeInfo Simple(const std::string& name, TTypeKind kind)
{
    TTypeInfo info;
    info.Name = name;
    info.Kind = kind;
    return info;
}

TTypeInfo FloatInfo(const std::string& name, TFloatType type)
{
    TTypeInfo info = Simple(name, TTypeKind::tkFloat);
    info.FloatType = type;
    return info;
}

std::string Describe(const TObject* object, const TPropInfo& info)
{
    return "Property " + info.Name + " of " + ClassNameOf(object);
}

std::string TypeName(const TPropInfo& info) { return info.Type ? info.Type->Name : std::string("?"); }

bool IsBooleanType(const TTypeInfo* type)
{
    // Both spellings count, so a Boolean published under the C++ name also reads as a Boolean
    // variant instead of an ordinal.
    return type && type->Kind == TTypeKind::tkEnumeration && (SameAsciiText(type->Name, "Boolean") || SameAsciiText(type->Name, "bool"));
}

bool IsDateType(const TTypeInfo* type)
{
    // Dates are stored as plain doubles, so the type's name is the only thing that tells them from
    // other floats. Unlike the Boolean test, this one minds the case.
    return type && (type->Name == "TDateTime" || type->Name == "TDate" || type->Name == "TTime");
}

// The ordinal that value gives the property: checked against the type's
// range, or the error saying why not.
int64_t OrdinalFor(const TObject* object, const TPropInfo& info, const TVariant& value)
{
    const TTypeInfo* type = info.Type;
    switch (info.Kind) {
    case TTypeKind::tkInt64:
        // Every 64-bit value is valid, so there is no range to check.
        return value.AsInt64();
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar: {
        if (VarIsStr(value)) {
            // Counted in UTF-16 units: a character outside the basic plane takes two and is
            // refused, as is an empty text.
            std::u16string text = value.AsWideString();
            if (text.size() != 1)
                throw EPropertyError(Describe(object, info) + " takes one character, not \"" + value.AsString() + "\"");
            char16_t c = text[0];
            if (info.Kind == TTypeKind::tkChar && c > 0xFF)
                throw EPropertyError(Describe(object, info) + " takes a one-byte character, not \"" + value.AsString() + "\"");
            return c;
        }
        int64_t code = value.AsInt64();
        if (code < 0 || code > (info.Kind == TTypeKind::tkChar ? 0xFF : 0xFFFF))
            throw EPropertyError(Describe(object, info) + " takes no character code " + std::to_string(code));
        return code;
    }
    case TTypeKind::tkEnumeration: {
        // A name of the enumeration, or its ordinal as a number or a text.
        int64_t ordinal = -1;
        // Names win over numbers. For Boolean, "true" gives 1 by name, and "1" matches no name and
        // is then read as the integer 1. A text that is neither, such as "1.5", throws here; a
        // number out of range throws at the check below.
        if (VarIsStr(value)) {
            const std::string text = value.AsString();
            ordinal = type ? GetEnumValue(*type, text) : -1;
            TVarNumber number;
            if (ordinal < 0 && VarReadNumber(text, number) && number.Kind == TVarNumber::TKind::Integer)
                ordinal = number.Int;
            else if (ordinal < 0)
                throw EPropertyError(Describe(object, info) + " of type " + TypeName(info) + " has no value \"" + text + "\"");
        } else {
            // A Boolean is mapped to 1 or 0 by hand, so that true lands on the second name
            // whatever number the variant's own conversion would give.
            ordinal = value.GetVarType() == varBoolean ? (value.AsBoolean() ? 1 : 0) : value.AsInt64();
        }
        // Without type information there are no names to count, and the ordinal passes unchecked.
        if (type && (ordinal < 0 || ordinal >= static_cast<int64_t>(type->Names.size())))
            throw EPropertyError(Describe(object, info) + " of type " + TypeName(info) + " has no value " + std::to_string(ordinal));
        return ordinal;
    }
    case TTypeKind::tkSet: {
        // Text needs the element names; without a type it falls through and must convert to a
        // number.
        if (VarIsStr(value) && type)
            return StringToSet(*type, value.AsString());
        int64_t bits = value.AsInt64();
        // With three elements, bits 7 passes since 7 >> 3 is 0, while 8 is refused since 8 >> 3 is
        // 1. The test for 64 keeps the shift within the width of the type, beyond which its result
        // is undefined.
        size_t count = type && type->ElementType ? type->ElementType->Names.size() : MaxSetElements;
        if (bits < 0 || (count < 64 && (bits >> count) != 0))
            throw EPropertyError(Describe(object, info) + " of type " + TypeName(info) + " has no elements for bits " + std::to_string(bits));
        return bits;
    }
    default:
        // Integer types carry a name but no range, so the variant's conversion to Integer is the
        // sole limit.
        return value.AsInteger();
    }
}

TObject* ObjectFor(const TObject* object, const TPropInfo& info, const TVariant& value)
{
    // Variants carry objects as handles, so a freed object is found out here instead of being
    // followed. Handle 0 is the null reference and clears the property.
    TObjectHandle handle = VarToHandle(value);
    if (handle == 0)
        return nullptr;
    TObject* target = ObjectOfHandle(handle);
    if (!target)
        throw EPropertyError(Describe(object, info) + " cannot take object handle " + std::to_string(handle) + ": the object was freed or never existed");
    // The setter gets a bare TObject*, so the class has to be checked before the call. A property
    // without a class type takes any live object.
    if (info.Type && !info.Type->ClassType.IsNull() && !info.Type->ClassType.IsInstance(target))
        throw EPropertyError(Describe(object, info) + " takes a " + info.Type->ClassType.GetName() + ", not a " + ClassNameOf(target));
    return target;
}

// The value in a message: arrays and Null by their type.
std::string ValueText(const TVariant& value)
{
    if (VarIsArray(value) || VarIsNull(value))
        return VarTypeAsText(VarType(value));
    return VarToStr(value);
}

void Store(TObject* object, const TPropInfo& info, const TVariant& value)
{
    // Each case converts the whole value before it calls the setter, so a value that cannot be
    // converted leaves the property as it was.
    switch (info.Kind) {
    case TTypeKind::tkFloat: {
        // Currency to Currency divides the scaled integer in Extended and avoids a detour through
        // double, which holds integers exactly only up to 2^53. Infinities and NaN pass the range
        // check below on purpose of isfinite: only finite values can overflow a Single.
        Extended v = info.Type && info.Type->FloatType == TFloatType::ftCurr && value.GetVarType() == varCurrency
            ? static_cast<Extended>(value.AsCurrency()) / CurrencyScale
            : static_cast<Extended>(IsDateType(info.Type) ? value.AsDateTime() : value.AsDouble());
        // A Single cannot hold a finite number beyond its range: it would
        // become an infinity that reads back as no number at all.
        if (info.Type && info.Type->FloatType == TFloatType::ftSingle && std::isfinite(v)
            && std::fabs(v) > std::numeric_limits<float>::max())
            throw EPropertyError(Describe(object, info) + " of type Single cannot take \"" + ValueText(value)
                + "\": it is out of range");
        info.SetFloat(object, v);
        return;
    }
    case TTypeKind::tkString: {
        std::string v = value.AsString();
        info.SetStr(object, v);
        return;
    }
    case TTypeKind::tkWString: {
        std::u16string v = value.AsWideString();
        info.SetWideStr(object, v);
        return;
    }
    case TTypeKind::tkVariant:
        info.SetVariant(object, value);
        return;
    case TTypeKind::tkClass: {
        TObject* target = ObjectFor(object, info, value);
        info.SetObject(object, target);
        return;
    }
    default: {
        int64_t ordinal = OrdinalFor(object, info, value);
        info.SetOrd(object, ordinal);
        return;
    }
    }
}

bool HasSetter(const TPropInfo& info)
{
    // Only the setter belonging to the property's kind counts, since Store picks the setter by
    // kind as well.
    switch (info.Kind) {
    case TTypeKind::tkFloat: return static_cast<bool>(info.SetFloat);
    case TTypeKind::tkString: return static_cast<bool>(info.SetStr);
    case TTypeKind::tkWString: return static_cast<bool>(info.SetWideStr);
    case TTypeKind::tkVariant: return static_cast<bool>(info.SetVariant);
    case TTypeKind::tkClass: return static_cast<bool>(info.SetObject);
    case TTypeKind::tkMethod: return static_cast<bool>(info.SetMethod);
    case TTypeKind::tkInteger: case TTypeKind::tkChar: case TTypeKind::tkEnumeration: case TTypeKind::tkSet:
    case TTypeKind::tkWChar: case TTypeKind::tkInt64:
        return static_cast<bool>(info.SetOrd);
    default:
        return false;
    }
}

}

int FloatTypeDigits(TFloatType type)
{
    switch (type) {
    case TFloatType::ftSingle: return 7;
    case TFloatType::ftDouble: return 15;
    case TFloatType::ftExtended: case TFloatType::ftComp: return 18;
    case TFloatType::ftCurr: return 19;
    }
    // Reached only by a value outside the enumeration; it is then treated as a Double.
    return 15;
}

// Each function keeps one static object, so its address stays good for the whole run and may be
// stored in TPropInfo::Type or as a set's ElementType.
#define VESK_TYPE_INFO(function, make)        \
    const TTypeInfo& function()               \
    {                                         \
        static const TTypeInfo info = make;   \
        return info;                          \
    }

// The names are more than labels: IsBooleanType and IsDateType go by them, so renaming Boolean or
// a date type changes how its values convert. The order of names in Boolean gives False 0 and True
// 1.
VESK_TYPE_INFO(IntegerTypeInfo, Simple("Integer", TTypeKind::tkInteger))
VESK_TYPE_INFO(Int64TypeInfo, Simple("Int64", TTypeKind::tkInt64))
VESK_TYPE_INFO(BooleanTypeInfo, EnumTypeInfo("Boolean", { "False", "True" }))
VESK_TYPE_INFO(CharTypeInfo, Simple("Char", TTypeKind::tkChar))
VESK_TYPE_INFO(WideCharTypeInfo, Simple("WideChar", TTypeKind::tkWChar))
VESK_TYPE_INFO(StringTypeInfo, Simple("String", TTypeKind::tkString))
VESK_TYPE_INFO(WideStringTypeInfo, Simple("WideString", TTypeKind::tkWString))
VESK_TYPE_INFO(SingleTypeInfo, FloatInfo("Single", TFloatType::ftSingle))
VESK_TYPE_INFO(DoubleTypeInfo, FloatInfo("Double", TFloatType::ftDouble))
VESK_TYPE_INFO(ExtendedTypeInfo, FloatInfo("Extended", TFloatType::ftExtended))
VESK_TYPE_INFO(CompTypeInfo, FloatInfo("Comp", TFloatType::ftComp))
VESK_TYPE_INFO(CurrencyTypeInfo, FloatInfo("Currency", TFloatType::ftCurr))
VESK_TYPE_INFO(VariantTypeInfo, Simple("Variant", TTypeKind::tkVariant))
VESK_TYPE_INFO(ColorTypeInfo, Simple("TColor", TTypeKind::tkInteger))
VESK_TYPE_INFO(CursorTypeInfo, Simple("TCursor", TTypeKind::tkInteger))
VESK_TYPE_INFO(ModalResultTypeInfo, Simple("TModalResult", TTypeKind::tkInteger))
VESK_TYPE_INFO(ShortCutTypeInfo, Simple("TShortCut", TTypeKind::tkInteger))
VESK_TYPE_INFO(DateTimeTypeInfo, FloatInfo("TDateTime", TFloatType::ftDouble))
VESK_TYPE_INFO(DateTypeInfo, FloatInfo("TDate", TFloatType::ftDouble))
VESK_TYPE_INFO(TimeTypeInfo, FloatInfo("TTime", TFloatType::ftDouble))
VESK_TYPE_INFO(NotifyEventTypeInfo, Simple("TNotifyEvent", TTypeKind::tkMethod))

#undef VESK_TYPE_INFO

TTypeInfo EnumTypeInfo(const std::string& name, std::vector<std::string> names)
{
    TTypeInfo info = Simple(name, TTypeKind::tkEnumeration);
    info.Names = std::move(names);
    return info;
}

TTypeInfo SetTypeInfo(const std::string& name, const TTypeInfo& elementType)
{
    // Elements are bit numbers, so a larger enumeration would have names no bit can stand for.
    if (elementType.Kind != TTypeKind::tkEnumeration || elementType.Names.size() > MaxSetElements)
        throw EPropertyError("Set type " + name + " needs an enumeration of at most 32 names, not " + elementType.Name);
    TTypeInfo info = Simple(name, TTypeKind::tkSet);
    // Only the address is kept: the element type must outlive the set type, as the static objects
    // above do.
    info.ElementType = &elementType;
    return info;
}

TTypeInfo IntegerSubTypeInfo(const std::string& name) { return Simple(name, TTypeKind::tkInteger); }

TTypeInfo ClassTypeInfoOf(const TClassRef& classRef)
{
    TTypeInfo info = Simple(classRef.GetName(), TTypeKind::tkClass);
    info.ClassType = classRef;
    return info;
}

std::string GetEnumName(const TTypeInfo& type, int64_t value)
{
    // An ordinal outside the names gives an empty text, not an error.
    if (value < 0 || value >= static_cast<int64_t>(type.Names.size()))
        return {};
    return type.Names[static_cast<size_t>(value)];
}

int GetEnumValue(const TTypeInfo& type, const std::string& name)
{
    for (size_t i = 0; i < type.Names.size(); ++i)
        if (SameAsciiText(type.Names[i], name))
            return static_cast<int>(i);
    return -1;
}

std::string SetToString(const TTypeInfo& setType, int64_t value, bool brackets)
{
    // With names A, B, C the value 5 has bits 0 and 2 set and gives "A,C", or "[A,C]" with
    // brackets. Names follow ordinal order, bits beyond the last name are dropped, and an empty
    // set gives "" or "[]".
    std::string out;
    if (setType.ElementType)
        for (size_t i = 0; i < setType.ElementType->Names.size(); ++i)
            if ((static_cast<uint64_t>(value) >> i) & 1) {
                if (!out.empty())
                    out += ",";
                out += setType.ElementType->Names[i];
            }
    return brackets ? "[" + out + "]" : out;
}

int64_t StringToSet(const TTypeInfo& setType, const std::string& text)
{
    // The reverse of SetToString: "[A, C]" sets bit 0 and then bit 2, giving 5. Brackets are mere
    // separators and need not pair, a repeated name changes nothing, and text without words is the
    // empty set.
    int64_t bits = 0;
    size_t i = 0;
    auto separator = [](char c) { return c == ' ' || c == ',' || c == '[' || c == ']'; };
    while (i < text.size()) {
        while (i < text.size() && separator(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !separator(text[i]))
            ++i;
        // Only separators were left, as after the closing bracket.
        if (start == i)
            break;
        std::string word = text.substr(start, i - start);
        int ordinal = setType.ElementType ? GetEnumValue(*setType.ElementType, word) : -1;
        if (ordinal < 0)
            throw EPropertyError("\"" + word + "\" is no element of " + setType.Name);
        bits |= int64_t { 1 } << ordinal;
    }
    return bits;
}

bool TPropInfo::IsReadOnly() const { return !HasSetter(*this); }

bool IsStoredProp(const TObject* object, const TPropInfo& info)
{
    // A test function, when given, overrides the constant.
    if (info.StoredTest)
        return info.StoredTest(object);
    return info.StoredConst;
}

bool IsComponentReference(const TPropInfo& info)
{
    return info.Kind == TTypeKind::tkClass && info.Type && info.Type->ClassType.IsComponentClass();
}

void PublishProperty(TPropInfo info)
{
    if (info.Owner.IsNull())
        throw EPropertyError("Property " + info.Name + " is published without a class");
    TRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    // Both maps go together: ByTypeInfo points into Lists and would dangle if it survived alone.
    r.Lists.clear();
    r.ByTypeInfo.clear();
    // Raised while the lock is held: a thread that sees the new number and looks a property up
    // waits for the lock, and so finds the finished change.
    ++Generation;
    // Publishing again assigns into the existing entry, so it keeps its address and its place in
    // the publishing order; pointers handed out earlier now show the new definition.
    for (auto& p : r.Table)
        if (p->Owner == info.Owner && SameAsciiText(p->Name, info.Name)) {
            *p = std::move(info);
            return;
        }
    r.Table.push_back(std::make_unique<TPropInfo>(std::move(info)));
}

void UnpublishProperty(const TClassRef& owner, const std::string& name)
{
    TRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    r.Lists.clear();
    r.ByTypeInfo.clear();
    ++Generation;
    // This frees the entry, so pointers to it from earlier lookups are dead; the raised generation
    // is how their holders can tell.
    std::erase_if(r.Table, [&](const auto& p) { return p->Owner == owner && SameAsciiText(p->Name, name); });
}

uint64_t PublishedGeneration() { return Generation.load(); }

namespace {

// The object's class's properties; the registry's lock is held.
const TClassProps& PropsOf(TRegistry& r, const TObject* object)
{
    // The reference is polymorphic, so this is the object's actual class, not TObject.
    const std::type_info& type = typeid(*object);
    if (auto known = r.ByTypeInfo.find(&type); known != r.ByTypeInfo.end())
        return *known->second;
    std::type_index key(type);
    // The list may exist already, made through a class reference or under another type_info
    // address; then only the shortcut entry is added.
    auto it = r.Lists.find(key);
    if (it == r.Lists.end())
        it = r.Lists.emplace(key, Indexed(BuildList(r.Table, [&](const TClassRef& c) { return c.IsInstance(object); })))
                 .first;
    r.ByTypeInfo.emplace(&type, &it->second);
    return it->second;
}

} // namespace

std::vector<const TPropInfo*> GetPropList(const TObject* object)
{
    if (!object)
        return {};
    TRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    // The vector is copied while the lock is held, so a later publish cannot change it under the
    // caller; the entries it points to are still the table's own.
    return PropsOf(r, object).List;
}

std::vector<const TPropInfo*> GetPropList(const TClassRef& classRef)
{
    if (classRef.IsNull())
        return {};
    TRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    // Shares its entries with PropsOf, so InheritsFrom here and IsInstance there must choose the
    // same owners for a class; whichever runs first fills the list for both.
    std::type_index key = classRef.GetTypeIndex();
    auto it = r.Lists.find(key);
    if (it == r.Lists.end())
        it = r.Lists.emplace(key, Indexed(BuildList(r.Table, [&](const TClassRef& c) { return classRef.InheritsFrom(c); })))
                 .first;
    return it->second.List;
}

const TPropInfo* GetPropInfo(const TObject* object, const std::string& name)
{
    if (!object)
        return nullptr;
    // The key is made before the lock is taken, to hold the lock no longer than the lookup needs.
    const std::string key = NameKey(name);
    TRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    const TClassProps& props = PropsOf(r, object);
    auto it = props.ByKey.find(key);
    return it == props.ByKey.end() ? nullptr : it->second;
}

TVariant GetPropValue(const TObject* object, const TPropInfo& info)
{
    switch (info.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkSet:
        return TVariant(static_cast<int32_t>(info.GetOrd(object)));
    case TTypeKind::tkEnumeration: {
        int64_t ordinal = info.GetOrd(object);
        // Booleans come out as Boolean variants, which OrdinalFor maps back to 0 or 1 when the
        // value is written.
        if (IsBooleanType(info.Type))
            return TVariant(ordinal != 0);
        return TVariant(static_cast<int32_t>(ordinal));
    }
    case TTypeKind::tkInt64:
        return TVariant(info.GetOrd(object));
    case TTypeKind::tkFloat: {
        Extended v = info.GetFloat(object);
        if (info.Type && info.Type->FloatType == TFloatType::ftCurr)
            return VarAsType(TVariant(static_cast<double>(v)), varCurrency);
        if (IsDateType(info.Type))
            return VarFromDateTime(static_cast<double>(v));
        return TVariant(static_cast<double>(v));
    }
    case TTypeKind::tkString: return TVariant(info.GetStr(object));
    case TTypeKind::tkWString: return TVariant(info.GetWideStr(object));
    case TTypeKind::tkVariant: return info.GetVariant(object);
    // Goes out as an object handle, the form ObjectFor takes back.
    case TTypeKind::tkClass: return VarFromObject(info.GetObject(object));
    default:
        throw EPropertyError(Describe(object, info) + " of type " + TypeName(info) + " has no value a variant can hold");
    }
}

void SetPropValue(TObject* object, const TPropInfo& info, const TVariant& value)
{
    // Checked first, because Store calls the setter without asking whether there is one.
    if (info.IsReadOnly())
        throw EPropertyError(Describe(object, info) + " is read-only");
    try {
        // An EVariantError, from the conversion or from the setter itself, is rethrown with the
        // property, its type and the value; the more exact EPropertyError messages of the checks
        // are raised directly.
        Store(object, info, value);
    } catch (const EVariantError& e) {
        throw EPropertyError(Describe(object, info) + " of type " + TypeName(info) + " cannot take \"" + ValueText(value) + "\": " + e.Message());
    }
}

TVariant GetPropValue(const TObject* object, const std::string& name)
{
    // A null object finds no property either, so it ends in the error below and never reaches a
    // getter.
    const TPropInfo* info = GetPropInfo(object, name);
    if (!info)
        throw EPropertyError(ClassNameOf(object) + " has no property " + name);
    return GetPropValue(object, *info);
}

void SetPropValue(TObject* object, const std::string& name, const TVariant& value)
{
    const TPropInfo* info = GetPropInfo(object, name);
    if (!info)
        throw EPropertyError(ClassNameOf(object) + " has no property " + name);
    SetPropValue(object, *info, value);
}
