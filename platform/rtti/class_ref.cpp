#include "platform/rtti/class_ref.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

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

bool SameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        return lower(x) == lower(y);
    });
}

std::vector<TClassRef>& Registered()
{
    static std::vector<TClassRef> classes;
    return classes;
}

} // namespace

void RegisterClass(const TClassRef& classRef)
{
    if (classRef.IsNull())
        return;
    auto& classes = Registered();
    std::string name = classRef.GetName();
    std::erase_if(classes, [&](const TClassRef& c) { return SameName(c.GetName(), name); });
    classes.push_back(classRef);
}

void UnRegisterClass(const TClassRef& classRef)
{
    std::erase(Registered(), classRef);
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
    for (const TClassRef& c : Registered())
        if (SameName(c.GetName(), name))
            return c;
    return {};
}
