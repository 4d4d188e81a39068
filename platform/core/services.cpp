/*
 * Provides the process-wide clock, monotonic counter and random source behind replaceable
 * interfaces. Three file-local objects do the real work; three pointers start out at them and
 * decide which service the accessors return. Each setter redirects one pointer, so code that asks
 * the accessor at each use follows a swap at once.
 */
#include "platform/core/services.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>

namespace {

class TSystemClock final : public IClock {
public:
    TDateTime Now() override
    {
        auto now = std::chrono::system_clock::now();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        std::time_t seconds = static_cast<std::time_t>(ms / 1000);
        std::tm local {};
        localtime_r(&seconds, &local);
        TDateTime result = 0;
        // tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 2 mean March
        // 2024. A leap second, 60, is cut to 59.
        TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms % 1000), result);
        return result;
    }
};

class TSteadyClock final : public IMonotonicClock {
public:
    int64_t Counter() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    int64_t Frequency() override { return 1000000000; }
};

class TSystemRandom final : public IRandom {
public:
    int Random(int range) override
    {
        if (range <= 0)
            return 0;
        std::uniform_int_distribution<int> dist(0, range - 1);
        return dist(FEngine);
    }

private:
    std::mt19937 FEngine { std::random_device {}() };
};

TSystemClock systemClock;
TSteadyClock steadyClock;
TSystemRandom systemRandom;

IClock* currentClock = &systemClock;
IMonotonicClock* currentMonotonic = &steadyClock;
IRandom* currentRandom = &systemRandom;

// Returns null when the real service was in place, so passing the result to the same setter later
// brings back the earlier state either way.
template<typename T>
T* Replace(T*& current, T* replacement, T* real)
{
    T* old = current;
    current = replacement ? replacement : real;
    return old == real ? nullptr : old;
}

}

IClock& Clock() { return *currentClock; }
IMonotonicClock& MonotonicClock() { return *currentMonotonic; }
IRandom& RandomSource() { return *currentRandom; }

int64_t MonotonicMilliseconds()
{
    IMonotonicClock& clock = MonotonicClock();
    const int64_t counter = clock.Counter();
    const int64_t frequency = std::max<int64_t>(1, clock.Frequency());
    // Whole seconds and the remainder are scaled apart, because counter * 1000 could overflow with
    // nanosecond ticks. At a frequency of 1000000000, a counter of 2500000000 gives 2 * 1000 + 500
    // = 2500.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

IClock* SetClock(IClock* clock) { return Replace<IClock>(currentClock, clock, &systemClock); }
IMonotonicClock* SetMonotonicClock(IMonotonicClock* clock) { return Replace<IMonotonicClock>(currentMonotonic, clock, &steadyClock); }
IRandom* SetRandomSource(IRandom* random) { return Replace<IRandom>(currentRandom, random, &systemRandom); }
