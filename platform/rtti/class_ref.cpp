#include "platform/rtti/class_ref.h"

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

// Names compare without regard to ASCII case: the key is the name with A-Z
// lowered.
std::string NameKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return key;
}

// The entered classes by key. Template reading looks a class up for every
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
