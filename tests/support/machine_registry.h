#pragma once

#include "platform/core/file_io.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <string>

// While it lives the machine-wide registry is a file of a fresh folder,
// missing until Write gives it its lines; the store named before is named
// again when it ends.
class TMachineRegistryFile final {
public:
    TMachineRegistryFile()
        : FOld(std::getenv("VESKCFG_MACHINE_REGISTRY") ? std::getenv("VESKCFG_MACHINE_REGISTRY") : "")
    {
        setenv("VESKCFG_MACHINE_REGISTRY", Path().c_str(), 1);
    }
    ~TMachineRegistryFile()
    {
        if (FOld.empty())
            unsetenv("VESKCFG_MACHINE_REGISTRY");
        else
            setenv("VESKCFG_MACHINE_REGISTRY", FOld.c_str(), 1);
    }
    TMachineRegistryFile(const TMachineRegistryFile&) = delete;
    TMachineRegistryFile& operator=(const TMachineRegistryFile&) = delete;

    std::string Path() const { return FFolder.File("machine.ini"); }
    void Write(const std::string& text) const { WriteFileAtomic(Path(), text); }

private:
    TTempFolder FFolder { "veskcfg-machine" };
    std::string FOld;
};
