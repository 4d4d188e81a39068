#include "platform/rtti/published.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TPropInfo>& Table()
{
    static std::vector<TPropInfo> table;
    return table;
}

bool SameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

void PublishProperty(TPropInfo info)
{
    UnpublishProperty(info.Owner, info.Name);
    Table().push_back(std::move(info));
}

void UnpublishProperty(const TClassRef& owner, const std::string& name)
{
    std::erase_if(Table(), [&](const TPropInfo& p) { return p.Owner == owner && SameName(p.Name, name); });
}

const TPropInfo* GetPropInfo(const TObject* object, const std::string& name)
{
    const TPropInfo* found = nullptr;
    for (const TPropInfo& p : Table()) {
        if (!SameName(p.Name, name) || !p.Owner.IsInstance(object))
            continue;
        // The most derived publisher wins.
        if (!found || p.Owner.InheritsFrom(found->Owner))
            found = &p;
    }
    return found;
}
