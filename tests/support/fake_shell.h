#pragma once

#include "platform/shell/shell.h"

#include <string>
#include <vector>

// Records what would have been opened instead of starting a browser;
// installed for its lifetime.
class TRecordingShell final : public IShellService {
public:
    explicit TRecordingShell(bool handled = true)
        : FHandled(handled)
        , FPrevious(SetShellService(this))
    {
    }
    ~TRecordingShell() override { SetShellService(FPrevious); }

    bool ShellOpen(const std::string& target) override
    {
        Opened.push_back(target);
        return FHandled;
    }

    std::vector<std::string> Opened;

private:
    bool FHandled;
    IShellService* FPrevious;
};
