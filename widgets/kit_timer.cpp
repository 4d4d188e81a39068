#include "widgets/kit_timer.h"

#include "platform/core/exception.h"
#include "platform/core/scope_exit.h"
#include "platform/loop/loop_call.h"
#include "platform/loop/timer.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

class TSteadySleep final : public ITimerSleep {
public:
    bool Sleep(unsigned ms) override
    {
        std::unique_lock lock(FMutex);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        bool woken = FWake.wait_until(lock, until, [this] { return FWoken; });
        FWoken = false;
        return !woken;
    }

    void Wake() override
    {
        {
            std::lock_guard lock(FMutex);
            FWoken = true;
        }
        FWake.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FWoken { false };
};

class TSteadyClock final : public ITimerClock {
public:
    std::unique_ptr<ITimerSleep> NewSleep() override { return std::make_unique<TSteadySleep>(); }
};

TSteadyClock steadyClock;
ITimerClock* installedClock = nullptr;

}

ITimerClock& TimerClock()
{
    return installedClock ? *installedClock : steadyClock;
}

ITimerClock* SetTimerClock(ITimerClock* clock)
{
    ITimerClock* previous = installedClock;
    installedClock = clock;
    return previous;
}

// What the timer thread and the loop's thread share. The thread holds it
// too, so that a thread left to finish on its own never reads freed memory.
struct TKitTimer::TGate {
    std::mutex Mutex;
    std::condition_variable Changed;
    // Made before the thread starts and never replaced.
    std::unique_ptr<ITimerSleep> Sleep;

    // Under Mutex.
    TNotifyEvent OnTimer;
    unsigned Interval { 1000 };
    TThreadPriority Priority { tpNormal };
    bool Enabled { true };
    bool SyncEvent { true };
    // The thread is to tick.
    bool Running { false };
    // Destruction has begun: no more events, the thread ends.
    bool Terminated { false };

    // The loop's thread only.
    int Serving { 0 };
};

TKitTimer::TKitTimer(TComponent* AOwner)
    : TComponent(AOwner)
    , FGate(std::make_shared<TGate>())
    , FPoster(std::make_unique<TLoopCallPoster>())
{
}

TKitTimer::~TKitTimer()
{
    {
        std::lock_guard lock(FGate->Mutex);
        FGate->Terminated = true;
        FGate->Running = false;
        FGate->Enabled = false;
        FGate->OnTimer = nullptr;
    }
    FGate->Changed.notify_all();
    FWindowTimer.reset();
    if (!FThread.joinable())
        return;
    FGate->Sleep->Wake();
    // A tick waiting for the loop is cancelled before the thread is waited
    // for: the thread comes back from its wait, sees the end and leaves.
    FPoster->Shutdown();
    if (FGate->Serving > 0)
        // Destroyed by a call the thread waits for: it cannot end before
        // that call returns, and afterwards it touches only the gate.
        FThread.detach();
    else
        FThread.join();
}

bool TKitTimer::GetEnabled() const
{
    std::lock_guard lock(FGate->Mutex);
    return FGate->Enabled;
}

void TKitTimer::SetEnabled(bool value)
{
    {
        std::lock_guard lock(FGate->Mutex);
        if (FGate->Enabled == value)
            return;
        FGate->Enabled = value;
    }
    UpdateTimer();
}

unsigned TKitTimer::GetInterval() const
{
    std::lock_guard lock(FGate->Mutex);
    return FGate->Interval;
}

void TKitTimer::SetInterval(unsigned value)
{
    {
        std::lock_guard lock(FGate->Mutex);
        if (FGate->Interval == value)
            return;
        FGate->Interval = value;
    }
    UpdateTimer();
}

bool TKitTimer::GetSyncEvent() const
{
    std::lock_guard lock(FGate->Mutex);
    return FGate->SyncEvent;
}

void TKitTimer::SetSyncEvent(bool value)
{
    std::lock_guard lock(FGate->Mutex);
    FGate->SyncEvent = value;
}

void TKitTimer::SetThreaded(bool value)
{
    if (FThreaded == value)
        return;
    FThreaded = value;
    UpdateTimer();
}

TThreadPriority TKitTimer::GetThreadPriority() const
{
    std::lock_guard lock(FGate->Mutex);
    return FGate->Priority;
}

void TKitTimer::SetThreadPriority(TThreadPriority value)
{
    {
        std::lock_guard lock(FGate->Mutex);
        if (FGate->Priority == value)
            return;
        FGate->Priority = value;
    }
    if (FThreaded)
        UpdateTimer();
}

TNotifyEvent TKitTimer::GetOnTimer() const
{
    std::lock_guard lock(FGate->Mutex);
    return FGate->OnTimer;
}

void TKitTimer::SetOnTimer(TNotifyEvent value)
{
    bool changed;
    {
        std::lock_guard lock(FGate->Mutex);
        changed = static_cast<bool>(FGate->OnTimer) != static_cast<bool>(value);
        FGate->OnTimer = std::move(value);
    }
    if (changed)
        UpdateTimer();
}

bool TKitTimer::Synchronize(const std::function<void()>& fn)
{
    return FPoster->Call([gate = FGate, &fn] {
        ++gate->Serving;
        TScopeExit served([&gate] { --gate->Serving; });
        fn();
    });
}

void TKitTimer::Timer()
{
    TNotifyEvent handler;
    {
        std::lock_guard lock(FGate->Mutex);
        if (FGate->Terminated || !FGate->Enabled)
            return;
        handler = FGate->OnTimer;
    }
    if (handler)
        handler(this);
}

void TKitTimer::UpdateTimer()
{
    bool wanted;
    unsigned interval;
    {
        std::lock_guard lock(FGate->Mutex);
        wanted = !FGate->Terminated && FGate->Interval != 0 && FGate->Enabled && FGate->OnTimer;
        interval = FGate->Interval;
        // A wait under way starts again with the new settings. The wake is
        // given before the thread can see them: given later, it could cut
        // short the very wait the thread began with them.
        if (FThread.joinable())
            FGate->Sleep->Wake();
        FGate->Running = FThreaded && wanted;
    }
    FGate->Changed.notify_all();
    if (FThreaded) {
        FWindowTimer.reset();
        if (wanted && !FThread.joinable())
            StartThread();
        return;
    }
    if (!FWindowTimer) {
        FWindowTimer = std::make_unique<TTimer>(nullptr);
        FWindowTimer->OnTimer = [this](TObject*) { Timer(); };
    }
    FWindowTimer->SetEnabled(false);
    if (wanted) {
        FWindowTimer->SetInterval(static_cast<int>(std::min<unsigned>(interval, INT_MAX)));
        FWindowTimer->SetEnabled(true);
    }
}

void TKitTimer::StartThread()
{
    FGate->Sleep = TimerClock().NewSleep();
    FThread = std::thread(&TKitTimer::Execute, this, FGate);
}

void TKitTimer::ThreadTick(bool sync)
{
    if (sync) {
        Synchronize([this] { Timer(); });
        return;
    }
    try {
        Timer();
    } catch (const EAbort&) {
        // Ends the tick quietly, as it does everywhere else.
    } catch (...) {
        // Shown on the loop's thread: no window is ever made off it.
        FPoster->Post([error = std::current_exception()] { std::rethrow_exception(error); });
    }
}

void TKitTimer::Execute(TKitTimer* owner, std::shared_ptr<TGate> gate)
{
    TThreadPriority applied = tpNormal;
    std::unique_lock lock(gate->Mutex);
    for (;;) {
        gate->Changed.wait(lock, [&gate] { return gate->Terminated || gate->Running; });
        if (gate->Terminated)
            return;
        if (gate->Priority != applied) {
            applied = gate->Priority;
            SetCurrentThreadPriority(applied);
        }
        unsigned interval = gate->Interval;
        lock.unlock();
        bool elapsed = gate->Sleep->Sleep(interval);
        lock.lock();
        if (!elapsed || !gate->Running || gate->Terminated)
            continue;
        bool sync = gate->SyncEvent;
        lock.unlock();
        // owner lives while Terminated is false: destruction waits for this
        // thread, unless it runs inside the tick's own call, and then the
        // thread touches nothing but the gate once the tick returns.
        owner->ThreadTick(sync);
        lock.lock();
    }
}
