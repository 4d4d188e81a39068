#pragma once

#include "platform/rtti/class_ref.h"

#include <cstdint>
#include <functional>
#include <string>

// Published properties: the ones a class offers by name to code that does
// not know the class (the kit's progress routines write "Max" of whatever
// control they were given). A class publishes its properties once; an
// object has those of its class and of every ancestor, a derived class's
// property hiding an ancestor's of the same name.
enum class TTypeKind { tkInteger, tkFloat, tkString, tkEnumeration, tkClass, tkVariant };

struct TPropInfo {
    std::string Name;
    TTypeKind Kind { TTypeKind::tkInteger };
    TClassRef Owner;
    // Ordinal access; set for integer properties.
    std::function<int64_t(const TObject*)> GetOrd;
    std::function<void(TObject*, int64_t)> SetOrd;
};

// Enters the property; one of the same class and name is replaced.
void PublishProperty(TPropInfo info);
void UnpublishProperty(const TClassRef& owner, const std::string& name);

template<typename T>
void PublishIntegerProperty(const std::string& name, int (T::*get)() const, void (T::*set)(int))
{
    TPropInfo info;
    info.Name = name;
    info.Kind = TTypeKind::tkInteger;
    info.Owner = TClassRef::Of<T>();
    info.GetOrd = [get](const TObject* o) -> int64_t { return (dynamic_cast<const T*>(o)->*get)(); };
    info.SetOrd = [set](TObject* o, int64_t v) { (dynamic_cast<T*>(o)->*set)(static_cast<int>(v)); };
    PublishProperty(std::move(info));
}

// The object's published property of that name (compared without regard to
// ASCII case), null when it has none.
const TPropInfo* GetPropInfo(const TObject* object, const std::string& name);
