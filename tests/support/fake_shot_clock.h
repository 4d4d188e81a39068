#pragma once

#include "platform/loop/timer_shot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A clock for the loop's one-shot timers whose time moves only when the
// test says so. Advance moves it forward and fires, in the order of their
// due times (ties in the order they were armed), the shots that fall due on
// the way, each at its own moment; Spend moves it without firing anything,
// as a handler busy for that long would.
class TFakeShotClock final : public ITimerShotClock {
public:
    TFakeShotClock()
        : FPrevious(SetTimerShotClock(this))
    {
    }
    ~TFakeShotClock() override { SetTimerShotClock(FPrevious); }
    TFakeShotClock(const TFakeShotClock&) = delete;
    TFakeShotClock& operator=(const TFakeShotClock&) = delete;

    std::unique_ptr<ITimerShot> NewShot(std::function<void()> fire) override
    {
        auto shot = std::make_unique<TShot>(*this, std::move(fire));
        FShots.push_back(shot.get());
        return shot;
    }

    uint64_t NowMs() const override { return FNow; }
    void Spend(uint64_t ms) { FNow += ms; }

    // Moves time ms forward, firing what falls due; the number fired.
    int Advance(uint64_t ms)
    {
        uint64_t end = FNow + ms;
        int fired = 0;
        while (TShot* next = NextDue(end)) {
            FNow = std::max(FNow, next->Due);
            next->Armed = false;
            ++fired;
            next->Fire();
        }
        FNow = std::max(FNow, end);
        return fired;
    }

    // Shots armed now, and every start a shot took (its delay in ms).
    int ArmedCount() const
    {
        int n = 0;
        for (const TShot* s : FShots)
            n += s->Armed ? 1 : 0;
        return n;
    }
    const std::vector<unsigned>& Starts() const { return FStarts; }
    int Live() const { return static_cast<int>(FShots.size()); }

private:
    class TShot final : public ITimerShot {
    public:
        TShot(TFakeShotClock& clock, std::function<void()> fire)
            : FClock(clock)
            , FFire(std::move(fire))
        {
        }
        ~TShot() override { std::erase(FClock.FShots, this); }
        void Start(unsigned ms) override
        {
            Armed = true;
            Due = FClock.FNow + ms;
            Order = ++FClock.FArms;
            FClock.FStarts.push_back(ms);
        }
        void Stop() override { Armed = false; }
        bool GetArmed() const override { return Armed; }
        void Fire() { FFire(); }

        bool Armed { false };
        uint64_t Due { 0 };
        uint64_t Order { 0 };

    private:
        TFakeShotClock& FClock;
        std::function<void()> FFire;
    };

    TShot* NextDue(uint64_t end) const
    {
        TShot* best = nullptr;
        for (TShot* s : FShots)
            if (s->Armed && s->Due <= end
                && (!best || s->Due < best->Due || (s->Due == best->Due && s->Order < best->Order)))
                best = s;
        return best;
    }

    std::vector<TShot*> FShots;
    std::vector<unsigned> FStarts;
    uint64_t FNow { 0 };
    uint64_t FArms { 0 };
    ITimerShotClock* FPrevious;
};
