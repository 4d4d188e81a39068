#include "platform/rtti/class_ref.h"

#include "platform/rtti/name_key.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>

std::string TClassRef::GetName() const
{
    return IsNull() ? std::string() : DemangledName(FType.name());
}

bool TClassRef::InheritsFrom(const TClassRef& other) const
{
    if (IsNull() || other.IsNull())
        return false;
    return *this == other || other.FCatches(FThrow);
}

std::string ClassNameOf(const TObject* object)
{
    return object ? DemangledName(typeid(*object).name()) : std::string();
}

namespace {

// The entered classes by name with A-Z lowered (names compare without
// regard to ASCII case). Template reading looks a class up for every
// element it reads, so the names are made once, when a class is entered.
std::unordered_map<std::string, TClassRef>& Registered()
{
    static std::unordered_map<std::string, TClassRef> classes;
    return classes;
}

} // namespace

void RegisterClass(const TClassRef& classRef)
{
    if (classRef.IsNull())
        return;
    Registered().insert_or_assign(NameKey(classRef.GetName()), classRef);
}

void UnRegisterClass(const TClassRef& classRef)
{
    std::erase_if(Registered(), [&](const auto& entry) { return entry.second == classRef; });
}

TComponent* TClassRef::CreateDesigning(TComponent* owner, uint16_t flags) const
{
    if (!FCreate)
        return nullptr;
    TDesigningScope scope(flags);
    return FCreate(owner);
}

TClassRef FindElementClass(const std::string& name)
{
    TClassRef found = FindClass(name);
    if (!found.IsComponentClass() || !found.CanCreate())
        return {};
    return found;
}

TClassRef FindClass(const std::string& name)
{
    const auto& classes = Registered();
    auto it = classes.find(NameKey(name));
    return it == classes.end() ? TClassRef() : it->second;
}
