#pragma once

#include "platform/loop/timer_service.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A service for the loop's repeating timers (TTimer) whose time moves only
// when the test says so. Advance moves it forward and fires, in the order
// of their due times (ties in the order they were started), every tick that
// falls due on the way, a ticker again after each of its intervals.
class TFakeTimerService final : public ITimerService {
public:
    TFakeTimerService()
        : FPrevious(SetTimerService(this))
    {
    }
    ~TFakeTimerService() override { SetTimerService(FPrevious); }
    TFakeTimerService(const TFakeTimerService&) = delete;
    TFakeTimerService& operator=(const TFakeTimerService&) = delete;

    std::unique_ptr<ITimerTicker> NewTicker(std::function<void()> fire) override
    {
        auto ticker = std::make_unique<TTicker>(*this, std::move(fire));
        FTickers.push_back(ticker.get());
        return ticker;
    }

    uint64_t NowMs() const { return FNow; }

    // Moves time ms forward, firing what falls due; the number of ticks.
    int Advance(uint64_t ms)
    {
        uint64_t end = FNow + ms;
        int fired = 0;
        while (TTicker* next = NextDue(end)) {
            FNow = std::max(FNow, next->Due);
            next->Due += next->Interval;
            ++fired;
            next->Fire();
        }
        FNow = std::max(FNow, end);
        return fired;
    }

    // Tickers running now, and the interval of every start (ms).
    int ActiveCount() const
    {
        return static_cast<int>(std::count_if(FTickers.begin(), FTickers.end(), [](const TTicker* t) {
            return t->Active;
        }));
    }
    const std::vector<unsigned>& Starts() const { return FStarts; }
    int Live() const { return static_cast<int>(FTickers.size()); }

private:
    class TTicker final : public ITimerTicker {
    public:
        TTicker(TFakeTimerService& service, std::function<void()> fire)
            : FService(service)
            , FFire(std::move(fire))
        {
        }
        ~TTicker() override { std::erase(FService.FTickers, this); }
        void Start(unsigned ms) override
        {
            // A zero interval would fire for ever within one Advance.
            Interval = std::max(ms, 1u);
            Active = true;
            Due = FService.FNow + Interval;
            Order = ++FService.FStartCount;
            FService.FStarts.push_back(ms);
        }
        void Stop() override { Active = false; }
        bool GetActive() const override { return Active; }
        void Fire() { FFire(); }

        bool Active { false };
        unsigned Interval { 1 };
        uint64_t Due { 0 };
        uint64_t Order { 0 };

    private:
        TFakeTimerService& FService;
        std::function<void()> FFire;
    };

    TTicker* NextDue(uint64_t end) const
    {
        TTicker* best = nullptr;
        for (TTicker* t : FTickers)
            if (t->Active && t->Due <= end
                && (!best || t->Due < best->Due || (t->Due == best->Due && t->Order < best->Order)))
                best = t;
        return best;
    }

    std::vector<TTicker*> FTickers;
    std::vector<unsigned> FStarts;
    uint64_t FNow { 0 };
    uint64_t FStartCount { 0 };
    ITimerService* FPrevious;
};
