#include "platform/loop/timer.h"

#include "platform/loop/event_loop.h"

#include <QTimer>

class TTimer::TImpl {
public:
    QTimer Timer;
};

TTimer::TTimer(TComponent* AOwner)
    : TComponent(AOwner)
{
    EnsureEventLoop();
    FImpl = std::make_unique<TImpl>();
    // The protocol's 55 ms ticks need the precise kind.
    FImpl->Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FImpl->Timer, &QTimer::timeout, [this] {
        if (OnTimer)
            CallGuarded([this] { OnTimer(this); });
    });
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
    FImpl->Timer.stop();
    if (FEnabled && FInterval > 0)
        FImpl->Timer.start(FInterval);
}
