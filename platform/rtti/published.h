#pragma once

#include "platform/core/extended.h"
#include "platform/rtti/class_ref.h"
#include "platform/variant/variant.h"

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// Published properties: the one registry through which code that does not
// know a class reads and writes its properties by name — the template
// serializer, scripts, property storage and property editors. A class
// publishes its properties once, in declaration order; an object has those
// of its class and of every ancestor, the base class's first, and a
// property that a descendant publishes again keeps its inherited place with
// the descendant's accessors.

// The kinds of property types. Storage and the template format skip arrays,
// records, interfaces and dynamic arrays (and methods, which are events).
enum class TTypeKind {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
    tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray
};

// The float types, which differ in the significant digits of their texts.
enum class TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// 7 for Single, 15 for Double, 18 for Extended and Comp, 19 for Currency.
int FloatTypeDigits(TFloatType type);

// A property type: its name and kind, so that TColor stays apart from
// Integer and TDateTime from Double though they are stored alike.
struct TTypeInfo {
    std::string Name;
    TTypeKind Kind { TTypeKind::tkUnknown };
    TFloatType FloatType { TFloatType::ftDouble };
    // An enumeration's names by ordinal.
    std::vector<std::string> Names;
    // A set's element type: an enumeration of at most 32 names.
    const TTypeInfo* ElementType { nullptr };
    // A class-typed property's class.
    TClassRef ClassType;
};

// The standard types; each is one record for the program's life.
const TTypeInfo& IntegerTypeInfo();
const TTypeInfo& Int64TypeInfo();
const TTypeInfo& BooleanTypeInfo();
const TTypeInfo& CharTypeInfo();
const TTypeInfo& WideCharTypeInfo();
const TTypeInfo& StringTypeInfo();
const TTypeInfo& WideStringTypeInfo();
const TTypeInfo& SingleTypeInfo();
const TTypeInfo& DoubleTypeInfo();
const TTypeInfo& ExtendedTypeInfo();
const TTypeInfo& CompTypeInfo();
const TTypeInfo& CurrencyTypeInfo();
const TTypeInfo& VariantTypeInfo();
const TTypeInfo& ColorTypeInfo();
const TTypeInfo& CursorTypeInfo();
const TTypeInfo& ModalResultTypeInfo();
const TTypeInfo& ShortCutTypeInfo();
const TTypeInfo& DateTimeTypeInfo();
const TTypeInfo& DateTypeInfo();
const TTypeInfo& TimeTypeInfo();
const TTypeInfo& NotifyEventTypeInfo();

// Records for the program's own types; keep them in a static.
TTypeInfo EnumTypeInfo(const std::string& name, std::vector<std::string> names);
TTypeInfo SetTypeInfo(const std::string& name, const TTypeInfo& elementType);
TTypeInfo IntegerSubTypeInfo(const std::string& name);
TTypeInfo ClassTypeInfoOf(const TClassRef& classRef);
template<typename T>
const TTypeInfo& ClassTypeInfo()
{
    static const TTypeInfo info = ClassTypeInfoOf(TClassRef::Of<T>());
    return info;
}

// The enumeration's name of value; "" outside it.
std::string GetEnumName(const TTypeInfo& type, int64_t value);
// The ordinal of name (compared without regard to ASCII case); -1 when the
// enumeration has no such name.
int GetEnumValue(const TTypeInfo& type, const std::string& name);
// "[a,c]" for a set holding its first and third elements ("a,c" without
// brackets).
std::string SetToString(const TTypeInfo& setType, int64_t value, bool brackets = true);
// The set of the names in text, separated by blanks, "," "[" or "]".
// Raises EPropertyError naming a word that is no element.
int64_t StringToSet(const TTypeInfo& setType, const std::string& text);

// A property that does not exist, cannot take a value, or is read-only.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

struct TPropInfo {
    std::string Name;
    // The kind of Type, for callers that only test the kind.
    TTypeKind Kind { TTypeKind::tkInteger };
    // The class that publishes it (again).
    TClassRef Owner;
    const TTypeInfo* Type { nullptr };
    // The declared default of an ordinal property; none when it has none.
    std::optional<int64_t> Default;
    // The stored rule: a constant, or a test of the object when set.
    bool StoredConst { true };
    std::function<bool(const TObject*)> StoredTest;

    // The accessors of its kind; a setter left empty makes it read-only.
    // Ordinal: integer, Int64, char, wide char, enumeration, set (bit n for
    // element n).
    std::function<int64_t(const TObject*)> GetOrd;
    std::function<void(TObject*, int64_t)> SetOrd;
    std::function<Extended(const TObject*)> GetFloat;
    std::function<void(TObject*, Extended)> SetFloat;
    std::function<std::string(const TObject*)> GetStr;
    std::function<void(TObject*, const std::string&)> SetStr;
    std::function<std::u16string(const TObject*)> GetWideStr;
    std::function<void(TObject*, const std::u16string&)> SetWideStr;
    std::function<TVariant(const TObject*)> GetVariant;
    std::function<void(TObject*, const TVariant&)> SetVariant;
    // Class-typed: a sub-object the object owns, or a component reference.
    std::function<TObject*(const TObject*)> GetObject;
    std::function<void(TObject*, TObject*)> SetObject;
    // Events: the handler (the event's std::function) in an any.
    std::function<std::any(const TObject*)> GetMethod;
    std::function<void(TObject*, const std::any&)> SetMethod;

    TPropInfo&& WithDefault(int64_t value) &&
    {
        Default = value;
        return std::move(*this);
    }
    TPropInfo&& Stored(bool stored) &&
    {
        StoredConst = stored;
        return std::move(*this);
    }
    TPropInfo&& StoredIf(std::function<bool(const TObject*)> test) &&
    {
        StoredTest = std::move(test);
        return std::move(*this);
    }
    bool IsReadOnly() const;
};

// Is the property written by storage and the template format for object?
bool IsStoredProp(const TObject* object, const TPropInfo& info);
// A class-typed property whose class is a component: a reference, not a
// sub-object the object owns.
bool IsComponentReference(const TPropInfo& info);

// Enters the property; one of the same class and name is replaced in place.
void PublishProperty(TPropInfo info);
void UnpublishProperty(const TClassRef& owner, const std::string& name);

// The properties of the object's class (and of a class) in the order above.
// The entries stay valid until a property is unpublished.
std::vector<const TPropInfo*> GetPropList(const TObject* object);
std::vector<const TPropInfo*> GetPropList(const TClassRef& classRef);

// The object's published property of that name (compared without regard to
// ASCII case), null when it has none.
const TPropInfo* GetPropInfo(const TObject* object, const std::string& name);

// The value as a variant: ordinals as Integer (Int64 for Int64), Boolean
// as Boolean, floats as Double (Currency as Currency, the date and time
// types as Date), strings, wide strings and variants as they are, a
// class-typed value as its object's handle. An event raises EPropertyError.
TVariant GetPropValue(const TObject* object, const TPropInfo& info);
// Converts value to the property's type first and only then calls the
// setter, so a value that does not fit (a text that is no number, an
// ordinal outside the enumeration, an object of another class, a freed
// object's handle) raises EPropertyError saying which, and leaves the
// property as it was. A read-only property raises too.
void SetPropValue(TObject* object, const TPropInfo& info, const TVariant& value);
// By name; a name the object does not have raises EPropertyError.
TVariant GetPropValue(const TObject* object, const std::string& name);
void SetPropValue(TObject* object, const std::string& name, const TVariant& value);

namespace PublishedDetail {

template<typename V>
using TBare = std::remove_cvref_t<V>;

template<typename T>
const T* As(const TObject* object)
{
    return dynamic_cast<const T*>(object);
}

template<typename T>
T* As(TObject* object)
{
    return dynamic_cast<T*>(object);
}

// Fills the accessors that fit the C++ type of the property's value.
template<typename T, typename G, typename S>
void Bind(TPropInfo& info, G (T::*get)() const, void (T::*set)(S))
{
    using V = TBare<G>;
    if constexpr (std::is_same_v<V, std::string>) {
        info.GetStr = [get](const TObject* o) { return (As<T>(o)->*get)(); };
        if (set)
            info.SetStr = [set](TObject* o, const std::string& v) { (As<T>(o)->*set)(v); };
    } else if constexpr (std::is_same_v<V, std::u16string>) {
        info.GetWideStr = [get](const TObject* o) { return (As<T>(o)->*get)(); };
        if (set)
            info.SetWideStr = [set](TObject* o, const std::u16string& v) { (As<T>(o)->*set)(v); };
    } else if constexpr (std::is_same_v<V, TVariant>) {
        info.GetVariant = [get](const TObject* o) { return TVariant((As<T>(o)->*get)()); };
        if (set)
            info.SetVariant = [set](TObject* o, const TVariant& v) { (As<T>(o)->*set)(v); };
    } else if constexpr (std::is_floating_point_v<V>) {
        info.GetFloat = [get](const TObject* o) { return static_cast<Extended>((As<T>(o)->*get)()); };
        if (set)
            info.SetFloat = [set](TObject* o, Extended v) { (As<T>(o)->*set)(static_cast<V>(v)); };
    } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
        info.GetOrd = [get](const TObject* o) { return static_cast<int64_t>((As<T>(o)->*get)()); };
        if (set)
            info.SetOrd = [set](TObject* o, int64_t v) { (As<T>(o)->*set)(static_cast<V>(v)); };
    } else if constexpr (std::is_pointer_v<V>) {
        using C = std::remove_pointer_t<V>;
        info.GetObject = [get](const TObject* o) -> TObject* { return (As<T>(o)->*get)(); };
        if (set)
            info.SetObject = [set](TObject* o, TObject* v) { (As<T>(o)->*set)(dynamic_cast<C*>(v)); };
    } else {
        info.GetMethod = [get](const TObject* o) { return std::any((As<T>(o)->*get)()); };
        if (set)
            info.SetMethod = [set](TObject* o, const std::any& v) { (As<T>(o)->*set)(std::any_cast<V>(v)); };
    }
}

}

// A property of T with its type record, getter and setter (nullptr for a
// read-only one), ready for WithDefault/Stored/StoredIf and PublishProperty.
template<typename T, typename G, typename S>
TPropInfo MakeProperty(const std::string& name, const TTypeInfo& type, G (T::*get)() const, void (T::*set)(S))
{
    TPropInfo info;
    info.Name = name;
    info.Kind = type.Kind;
    info.Type = &type;
    info.Owner = TClassRef::Of<T>();
    PublishedDetail::Bind(info, get, set);
    return info;
}

template<typename T, typename G>
TPropInfo MakeProperty(const std::string& name, const TTypeInfo& type, G (T::*get)() const)
{
    return MakeProperty<T, G, G>(name, type, get, static_cast<void (T::*)(G)>(nullptr));
}

template<typename T>
void PublishIntegerProperty(const std::string& name, int (T::*get)() const, void (T::*set)(int))
{
    PublishProperty(MakeProperty(name, IntegerTypeInfo(), get, set));
}
