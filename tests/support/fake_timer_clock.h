#pragma once

#include "widgets/kit_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

// A timer clock whose time moves only when the test says so. Timer threads
// made while it lives sleep on it; the test waits until a thread starts a
// sleep (and sees the interval it asked for), then lets it elapse. Every
// wait has a generous bound and fails the test instead of hanging.
class TFakeTimerClock final : public ITimerClock {
public:
    TFakeTimerClock()
        : FPrevious(SetTimerClock(this))
    {
    }
    ~TFakeTimerClock() override { SetTimerClock(FPrevious); }
    TFakeTimerClock(const TFakeTimerClock&) = delete;
    TFakeTimerClock& operator=(const TFakeTimerClock&) = delete;

    std::unique_ptr<ITimerSleep> NewSleep() override
    {
        std::lock_guard lock(FMutex);
        ++FThreads;
        return std::make_unique<TSleep>(*this);
    }

    // Waits until a sleep starts that the test has not seen yet; returns
    // the milliseconds it asked for, 0 when none started in time.
    unsigned WaitNextSleep()
    {
        std::unique_lock lock(FMutex);
        if (!FChanged.wait_for(lock, Bound, [this] { return FStarted > FSeen; })) {
            ADD_FAILURE() << "no timer thread started a sleep";
            return 0;
        }
        FSeen = FStarted;
        return FLastMs;
    }

    // Waits until no thread sleeps any more (a wake ended the sleep).
    bool WaitNoneAsleep()
    {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, Bound, [this] { return FAsleep == 0; });
    }

    // The sleeps under way end as elapsed.
    void Elapse()
    {
        std::lock_guard lock(FMutex);
        ++FElapsed;
        FChanged.notify_all();
    }

    int Threads() const
    {
        std::lock_guard lock(FMutex);
        return FThreads;
    }
    int SleepsStarted() const
    {
        std::lock_guard lock(FMutex);
        return FStarted;
    }

private:
    static constexpr auto Bound = std::chrono::seconds(20);

    class TSleep final : public ITimerSleep {
    public:
        explicit TSleep(TFakeTimerClock& clock)
            : FClock(clock)
        {
        }

        bool Sleep(unsigned ms) override
        {
            std::unique_lock lock(FClock.FMutex);
            if (FWoken) {
                FWoken = false;
                return false;
            }
            ++FClock.FStarted;
            ++FClock.FAsleep;
            FClock.FLastMs = ms;
            unsigned long elapsed = FClock.FElapsed;
            FClock.FChanged.notify_all();
            FClock.FChanged.wait(lock, [&] { return FWoken || FClock.FElapsed != elapsed; });
            --FClock.FAsleep;
            bool woken = FWoken;
            FWoken = false;
            FClock.FChanged.notify_all();
            return !woken;
        }

        void Wake() override
        {
            std::lock_guard lock(FClock.FMutex);
            FWoken = true;
            FClock.FChanged.notify_all();
        }

    private:
        TFakeTimerClock& FClock;
        bool FWoken { false };
    };

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    int FThreads { 0 };
    int FStarted { 0 };
    int FSeen { 0 };
    int FAsleep { 0 };
    unsigned FLastMs { 0 };
    unsigned long FElapsed { 0 };
    ITimerClock* FPrevious;
};
