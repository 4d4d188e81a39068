#include "platform/loop/timer_shot.h"

#include "platform/loop/event_loop.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// A shot on a precise single-shot QTimer. The QTimer is handed to the loop
// for deletion when the shot goes while its own timeout is being handled,
// since the QTimer's code is still on the stack then.
class TLoopShot final : public ITimerShot {
public:
    explicit TLoopShot(std::function<void()> fire)
        : FFire(std::move(fire))
        , FTimer(new QTimer)
    {
        FTimer->setSingleShot(true);
        FTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(FTimer, &QTimer::timeout, [this] { Fired(); });
    }
    ~TLoopShot() override
    {
        FTimer->stop();
        QObject::disconnect(FTimer, nullptr, nullptr, nullptr);
        if (FFiring)
            PostDeferred([timer = FTimer] { delete timer; });
        else
            delete FTimer;
        if (FGone)
            *FGone = true;
    }
    TLoopShot(const TLoopShot&) = delete;
    TLoopShot& operator=(const TLoopShot&) = delete;

    void Start(unsigned ms) override { FTimer->start(static_cast<int>(std::min(ms, MaxTimerShotMs))); }
    void Stop() override { FTimer->stop(); }
    bool GetArmed() const override { return FTimer->isActive(); }

private:
    void Fired()
    {
        bool gone = false;
        FGone = &gone;
        FFiring = true;
        FFire();
        if (gone)
            return;
        FFiring = false;
        FGone = nullptr;
    }

    std::function<void()> FFire;
    QTimer* FTimer;
    bool FFiring { false };
    bool* FGone { nullptr };
};

class TLoopShotClock final : public ITimerShotClock {
public:
    std::unique_ptr<ITimerShot> NewShot(std::function<void()> fire) override
    {
        EnsureEventLoop();
        return std::make_unique<TLoopShot>(std::move(fire));
    }
    // The loop's precise timers count on the monotonic clock.
    uint64_t NowMs() const override
    {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

TLoopShotClock loopClock;
ITimerShotClock* currentClock = nullptr;

}

ITimerShotClock& TimerShotClock() { return currentClock ? *currentClock : loopClock; }

ITimerShotClock* SetTimerShotClock(ITimerShotClock* clock)
{
    ITimerShotClock* previous = currentClock;
    currentClock = clock;
    return previous;
}
