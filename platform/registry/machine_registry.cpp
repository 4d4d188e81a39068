/*
 * Reads text values from the machine-wide registry file. OpenKeyReadOnly parses the file anew and
 * turns the key path into an ini section name, and ReadString then looks values up in that parsed
 * copy, so later changes to the file show only after another open.
 */
#include "platform/registry/machine_registry.h"

#include "platform/core/ascii_case.h"
#include "platform/core/file_io.h"
#include "platform/registry/registry_store.h"

#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kStringPrefix = "sz:";

// "\A\\B\" as the section "A\B".
std::string SectionOf(const std::string& key)
{
    std::string section;
    std::string name;
    // The loop runs one step past the end, so the last name is added even without a closing
    // backslash.
    for (size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || key[i] == '\\') {
            if (!name.empty())
                section += (section.empty() ? "" : "\\") + name;
            name.clear();
        } else {
            name += key[i];
        }
    }
    return section;
}

bool IsKeyOrBelow(const std::string& section, const std::string& key)
{
    if (section.size() < key.size() || !SameAsciiText(std::string_view(section).substr(0, key.size()), key))
        return false;
    // The boundary check keeps "A\BC" from passing as below "A\B".
    return section.size() == key.size() || section[key.size()] == '\\';
}

}

std::string TMachineRegistry::FileName()
{
    if (const char* path = std::getenv("VESKCFG_MACHINE_REGISTRY"); path && *path)
        return path;
    return "/etc/veskcfg/registry.ini";
}

bool TMachineRegistry::OpenKeyReadOnly(const std::string& key)
{
    FOpen = false;
    std::string bytes;
    if (!ReadWholeFile(FileName(), bytes, TRegistryStore::MaxFileSize))
        return false;
    FDocument = TIniDocument(bytes);
    FSection = SectionOf(key);
    // A key needs no section of its own: with only "[A\B]" in the file, opening "A" succeeds.
    for (const std::string& section : FDocument.Sections())
        if (IsKeyOrBelow(section, FSection))
            FOpen = true;
    return FOpen;
}

std::string TMachineRegistry::ReadString(const std::string& name) const
{
    std::string stored;
    if (!FOpen || !FDocument.Find(FSection, TRegistryStore::EncodeName(name), stored)
        || !std::string_view(stored).starts_with(kStringPrefix))
        return {};
    return TRegistryStore::DecodeName(stored.substr(kStringPrefix.size()));
}
