#pragma once

#include "forms/app_reg_key.h"
#include "platform/registry/registry.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

// A value stored under the program's settings key: text as the program
// writes it, or a number stored as a DWORD, the kind it never writes there.
using TStored = std::variant<std::string, int>;

// The program's settings key emptied, as on a machine that never ran it.
inline void ClearStoredSettings()
{
    TRegistry reg;
    reg.DeleteKey(AppRegKey);
}

// Writes values under the program's settings key.
inline void StoreSettings(const std::vector<std::pair<std::string, TStored>>& values)
{
    TRegistry reg;
    reg.OpenKey(AppRegKey, true);
    for (const auto& [name, value] : values) {
        if (const auto* text = std::get_if<std::string>(&value))
            reg.WriteString(name, *text);
        else
            reg.WriteInteger(name, std::get<int>(value));
    }
}
