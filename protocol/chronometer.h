#pragma once

#include "platform/core/component.h"

#include <cstdint>

// Elapsed time on the monotonic counter, for every protocol time-out counted
// in seconds. Readings are taken in 64-bit integers and only the low 32 bits
// of the microseconds are kept, so they wrap after 4,294,967,295 us (about
// 71.6 minutes) as callers expect.
class TChronometer final : public TComponent {
public:
    explicit TChronometer(TComponent* AOwner = nullptr);

    void Reset();
    uint32_t FTime_mks() const;
    uint32_t FTime_ms() const { return FTime_mks() / 1000; }
    uint32_t FTime_s() const { return FTime_mks() / 1000000; }

private:
    int64_t FStart { 0 };
    int64_t FFrequency { 1 };
};
