#pragma once

#include "platform/core/component.h"
#include "platform/loop/thread_priority.h"

#include <functional>
#include <memory>
#include <thread>

class TTimer;
class TLoopCallPoster;

// The waits of timer threads, as a service so that tests move the time
// themselves (tests/support/fake_timer_clock.h).
class ITimerSleep {
public:
    virtual ~ITimerSleep() = default;
    // Waits ms milliseconds; false when Wake cut the wait short. A Wake
    // that came while no wait was under way cuts the next one short.
    virtual bool Sleep(unsigned ms) = 0;
    // From any thread.
    virtual void Wake() = 0;
};

class ITimerClock {
public:
    virtual ~ITimerClock() = default;
    // One per timer thread; made on the thread that starts it.
    virtual std::unique_ptr<ITimerSleep> NewSleep() = 0;
};

// The steady clock unless a replacement is installed; SetTimerClock
// returns the one it replaces, null restores the real one. Timers take the
// clock when they start their thread.
ITimerClock& TimerClock();
ITimerClock* SetTimerClock(ITimerClock* clock);

// A timer that fires OnTimer (Sender: the timer) every Interval
// milliseconds while Enabled and a handler is set. Threaded (the default),
// a thread of its own waits out the interval and hands the event to the
// event loop's thread; with SyncEvent false the event runs in the timer
// thread itself and its handler must not touch windows. Not threaded, the
// event loop's window timer drives it. Interval 0 stops it in both modes.
//
// The timer thread is never suspended: it waits on a gate for work, and
// every setting it reads is read under that gate. Destruction cancels a
// tick still waiting for the event loop before it waits for the thread, so
// it can never wait on a call the loop will not serve; no event fires once
// destruction has begun.
class TKitTimer : public TComponent {
public:
    explicit TKitTimer(TComponent* AOwner);
    ~TKitTimer() override;

    bool GetEnabled() const;
    void SetEnabled(bool value);
    unsigned GetInterval() const;
    void SetInterval(unsigned value);
    bool GetSyncEvent() const;
    void SetSyncEvent(bool value);
    bool GetThreaded() const { return FThreaded; }
    void SetThreaded(bool value);
    // Best effort: a raise the system refuses leaves the thread as it was.
    TThreadPriority GetThreadPriority() const;
    void SetThreadPriority(TThreadPriority value);
    TNotifyEvent GetOnTimer() const;
    void SetOnTimer(TNotifyEvent value);

    // Runs fn on the event loop's thread: at once when called there, else
    // handed to the loop, waiting until it ran. False when it did not run
    // because the timer is being destroyed. An exception from fn goes to
    // the event loop's exception handler.
    bool Synchronize(const std::function<void()>& fn);

protected:
    // Fires OnTimer while Enabled, with a handler, before destruction.
    virtual void Timer();

private:
    struct TGate;

    void UpdateTimer();
    void StartThread();
    // One tick handed from the thread.
    void ThreadTick(bool sync);
    void ServeOnLoop(const std::function<void()>& fn);
    static void Execute(TKitTimer* owner, std::shared_ptr<TGate> gate);

    std::shared_ptr<TGate> FGate;
    std::unique_ptr<TLoopCallPoster> FPoster;
    std::unique_ptr<TTimer> FWindowTimer;
    std::thread FThread;
    bool FThreaded { true };
    // Calls of the thread being served on the loop's thread right now; the
    // destructor run from one of them must not wait for the thread.
    int FServing { 0 };
};
