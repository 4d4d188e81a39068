#pragma once

#include "platform/core/component.h"

#include <memory>

class ITimerTicker;

// A window timer: OnTimer fires from the event loop every Interval
// milliseconds while Enabled, with the timer as Sender. Changing Interval or
// Enabled restarts the count. Interval 0 stops it.
class TTimer final : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    int GetInterval() const { return FInterval; }
    void SetInterval(int interval);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    void Update();

    int FInterval { 1000 };
    bool FEnabled { true };
    std::unique_ptr<ITimerTicker> FTicker;
};
