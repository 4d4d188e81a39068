/*
 * Keeps pictures in one process-wide map keyed by module, kind and name, with numbered pictures
 * stored under their "#n" name so that both kinds of lookup share one path.
 */
#include "platform/gdi/resources.h"

#include "platform/core/text_case.h"

#include <map>
#include <tuple>

namespace {

using TKey = std::tuple<std::string, TResourceKind, std::string>;

std::map<TKey, TPictureResource>& Table()
{
    // Built on the first call, so static initialisers elsewhere can already register pictures.
    static std::map<TKey, TPictureResource> table;
    return table;
}

TKey KeyOf(const std::string& module, TResourceKind kind, const std::string& name)
{
    // Each access goes through this key, so "logo" and "LOGO" reach the same entry.
    return { AnsiUpperCase(module), kind, AnsiUpperCase(name) };
}

}

std::string ResourceIdName(int id) { return "#" + std::to_string(id); }

void RegisterResource(const std::string& module, TResourceKind kind, const std::string& name,
    TPictureResource picture)
{
    Table()[KeyOf(module, kind, name)] = std::move(picture);
}

void RegisterResource(const std::string& module, TResourceKind kind, int id, TPictureResource picture)
{
    RegisterResource(module, kind, ResourceIdName(id), std::move(picture));
}

void RemoveResource(const std::string& module, TResourceKind kind, const std::string& name)
{
    Table().erase(KeyOf(module, kind, name));
}

const TPictureResource* FindResource(const std::string& module, TResourceKind kind, const std::string& name)
{
    auto it = Table().find(KeyOf(module, kind, name));
    // Map entries do not move, so the pointer survives other pictures being entered.
    return it == Table().end() ? nullptr : &it->second;
}

const TPictureResource* FindResource(const std::string& module, TResourceKind kind, int id)
{
    return FindResource(module, kind, ResourceIdName(id));
}
