#pragma once

#include "forms/app_reg_key.h"
#include "platform/core/file_io.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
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

// While it lives the settings store cannot be written: its file is named
// below a plain file, where no folder can be made. The store named before is
// named again when it ends.
class TUnwritableSettings {
public:
    TUnwritableSettings()
    {
        WriteFileAtomic(FFolder.File("blocker"), "not a folder");
        setenv("VESKCFG_REGISTRY", Path().c_str(), 1);
    }
    ~TUnwritableSettings() { setenv("VESKCFG_REGISTRY", FOld.c_str(), 1); }
    TUnwritableSettings(const TUnwritableSettings&) = delete;
    TUnwritableSettings& operator=(const TUnwritableSettings&) = delete;

    std::string Path() const { return FFolder.File("blocker/registry.ini"); }

private:
    TTempFolder FFolder;
    std::string FOld { std::getenv("VESKCFG_REGISTRY") ? std::getenv("VESKCFG_REGISTRY") : "" };
};
