/*
 * Supplies repeating tickers built on QTimer and holds the service that TimerService hands out,
 * the loop's own unless SetTimerService has put another in. A replacement affects only tickers
 * made afterwards.
 */
#include "platform/loop/timer_service.h"

#include "platform/loop/event_loop.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

class TLoopTicker final : public ITimerTicker {
public:
    explicit TLoopTicker(std::function<void()> fire)
        : FFire(std::move(fire))
    {
        // The protocol's 55 ms ticks need the precise kind.
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { FFire(); });
    }

    // QTimer counts in a signed int, so 3000000000 is cut to 2147483647 instead of turning
    // negative.
    void Start(unsigned ms) override { FTimer.start(static_cast<int>(std::min<unsigned>(ms, INT_MAX))); }
    void Stop() override { FTimer.stop(); }
    bool GetActive() const override { return FTimer.isActive(); }

private:
    std::function<void()> FFire;
    // Declared after FFire, so it is destroyed first and cannot fire into a function already gone.
    QTimer FTimer;
};

class TLoopTimerService final : public ITimerService {
public:
    std::unique_ptr<ITimerTicker> NewTicker(std::function<void()> fire) override
    {
        EnsureEventLoop();
        return std::make_unique<TLoopTicker>(std::move(fire));
    }
};

TLoopTimerService loopService;
ITimerService* currentService = nullptr;

}

ITimerService& TimerService() { return currentService ? *currentService : loopService; }

ITimerService* SetTimerService(ITimerService* service)
{
    ITimerService* previous = currentService;
    currentService = service;
    return previous;
}
