#include "protocol/chronometer.h"

#include "platform/core/services.h"

TChronometer::TChronometer(TComponent* AOwner)
    : TComponent(AOwner)
    , FFrequency(MonotonicClock().Frequency())
{
    if (FFrequency <= 0)
        FFrequency = 1;
    Reset();
}

void TChronometer::Reset()
{
    FStart = MonotonicClock().Counter();
}

uint32_t TChronometer::FTime_mks() const
{
    // Whole microseconds without going through a double: split the ticks so
    // that the product cannot overflow for any elapsed time.
    uint64_t ticks = static_cast<uint64_t>(MonotonicClock().Counter() - FStart);
    uint64_t freq = static_cast<uint64_t>(FFrequency);
    uint64_t us = ticks / freq * 1000000u + ticks % freq * 1000000u / freq;
    return static_cast<uint32_t>(us & 0xFFFFFFFFu);
}
