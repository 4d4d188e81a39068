/*
 * Drives OnTimer from a ticker of the timer service, counting from construction on, since the
 * defaults are enabled and 1000 ms.
 */
#include "platform/loop/timer.h"

#include "platform/loop/event_loop.h"
#include "platform/loop/timer_service.h"

TTimer::TTimer(TComponent* AOwner)
    : TComponent(AOwner)
    , FTicker(TimerService().NewTicker([this] {
        if (OnTimer)
            CallGuarded([this] { OnTimer(this); });
    }))
{
    Update();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int interval)
{
    if (interval == FInterval)
        return;
    FInterval = interval;
    Update();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    Update();
}

void TTimer::Update()
{
    // Stopping first leaves the ticker silent when the timer is disabled or the interval is not
    // positive.
    FTicker->Stop();
    if (FEnabled && FInterval > 0)
        FTicker->Start(static_cast<unsigned>(FInterval));
}
