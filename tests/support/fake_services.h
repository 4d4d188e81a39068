#pragma once

#include "platform/core/services.h"

#include <deque>

// Test doubles of the clock and random services, installed for the lifetime
// of the object and removed again by its destructor.

class TFakeClock final : public IClock {
public:
    explicit TFakeClock(TDateTime now = 0)
        : FNow(now)
        , FPrevious(SetClock(this))
    {
    }
    ~TFakeClock() override { SetClock(FPrevious); }

    TDateTime Now() override { return FNow; }
    void Set(TDateTime now) { FNow = now; }

private:
    TDateTime FNow;
    IClock* FPrevious;
};

class TFakeMonotonicClock final : public IMonotonicClock {
public:
    explicit TFakeMonotonicClock(int64_t frequency = 1000000)
        : FFrequency(frequency)
        , FPrevious(SetMonotonicClock(this))
    {
    }
    ~TFakeMonotonicClock() override { SetMonotonicClock(FPrevious); }

    int64_t Counter() override { return FCounter; }
    int64_t Frequency() override { return FFrequency; }
    void Advance(int64_t ticks) { FCounter += ticks; }
    void AdvanceMicroseconds(int64_t us) { FCounter += us * FFrequency / 1000000; }

private:
    int64_t FCounter { 1000 };
    int64_t FFrequency;
    IMonotonicClock* FPrevious;
};

// A counter that moves on by a fixed step at every reading, in
// milliseconds: each step of a long piece of work comes that much later, so
// that what waits for a second to pass (a progress window) comes after a
// known number of steps.
class TTickingMonotonicClock final : public IMonotonicClock {
public:
    explicit TTickingMonotonicClock(int64_t stepMs)
        : FStep(stepMs)
        , FPrevious(SetMonotonicClock(this))
    {
    }
    ~TTickingMonotonicClock() override { SetMonotonicClock(FPrevious); }
    int64_t Counter() override { return FNow += FStep; }
    int64_t Frequency() override { return 1000; }

private:
    int64_t FNow { 0 };
    int64_t FStep;
    IMonotonicClock* FPrevious;
};

// Answers queued values in order (each reduced into the asked range), then a
// fixed value.
class TScriptedRandom final : public IRandom {
public:
    explicit TScriptedRandom(std::deque<int> values = {}, int otherwise = 0)
        : FValues(std::move(values))
        , FOtherwise(otherwise)
        , FPrevious(SetRandomSource(this))
    {
    }
    ~TScriptedRandom() override { SetRandomSource(FPrevious); }

    int Random(int range) override
    {
        if (range <= 0)
            return 0;
        int v = FOtherwise;
        if (!FValues.empty()) {
            v = FValues.front();
            FValues.pop_front();
        }
        return v % range;
    }
    void Push(int value) { FValues.push_back(value); }

private:
    std::deque<int> FValues;
    int FOtherwise;
    IRandom* FPrevious;
};
