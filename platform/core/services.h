#pragma once

#include "platform/core/date_time.h"

#include <cstdint>
#include <memory>

// The services through which the system reads time and chance. The program
// uses the real ones; tests install doubles (tests/support) so that login
// keys, filler bytes, "now" and every time-out are deterministic.

class IClock {
public:
    virtual ~IClock() = default;
    // The local wall-clock date and time.
    virtual TDateTime Now() = 0;
};

// A monotonic counter in ticks of a fixed frequency, like a hardware
// performance counter.
class IMonotonicClock {
public:
    virtual ~IMonotonicClock() = default;
    virtual int64_t Counter() = 0;
    virtual int64_t Frequency() = 0;
};

class IRandom {
public:
    virtual ~IRandom() = default;
    // A uniform integer from 0 to range - 1; 0 when range is not positive.
    virtual int Random(int range) = 0;
};

IClock& Clock();
IMonotonicClock& MonotonicClock();
IRandom& RandomSource();

// Installs a replacement and returns the one it replaces; null restores the
// real service. The caller keeps ownership of what it installs.
IClock* SetClock(IClock* clock);
IMonotonicClock* SetMonotonicClock(IMonotonicClock* clock);
IRandom* SetRandomSource(IRandom* random);

inline TDateTime Now() { return Clock().Now(); }
// The monotonic counter in whole milliseconds, from a single reading.
int64_t MonotonicMilliseconds();
inline int Random(int range) { return RandomSource().Random(range); }
