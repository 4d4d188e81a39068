/*
 * Drives a chronometer from a fake clock to check unit conversion, truncation and 32-bit
 * wrap-around. The fake is created first with its ticks per second, then the chronometer, and time
 * moves when Advance adds ticks.
 */
#include "protocol/chronometer.h"

#include "tests/support/fake_services.h"

#include <gtest/gtest.h>

TEST(Chronometer, MeasuresFromTheLastReset)
{
    TFakeMonotonicClock counter(10000000);
    TChronometer watch;
    EXPECT_EQ(watch.FTime_s(), 0u);
    // At 10,000,000 ticks a second this is 1.5 s, which the seconds reading truncates to 1.
    counter.Advance(15000000);
    EXPECT_EQ(watch.FTime_s(), 1u);
    EXPECT_EQ(watch.FTime_ms(), 1500u);
    EXPECT_EQ(watch.FTime_mks(), 1500000u);
    watch.Reset();
    EXPECT_EQ(watch.FTime_mks(), 0u);
}

TEST(Chronometer, OddFrequenciesTruncateTowardZero)
{
    TFakeMonotonicClock counter(3579545);
    TChronometer watch;
    // The one extra tick is about 0.28 us, which is dropped.
    counter.Advance(3579545 + 1);
    EXPECT_EQ(watch.FTime_mks(), 1000000u);
    EXPECT_EQ(watch.FTime_s(), 1u);
}

TEST(Chronometer, MicrosecondsWrapAfter32Bits)
{
    TFakeMonotonicClock counter(1000000000);
    TChronometer watch;
    counter.Advance(int64_t(72) * 60 * 1000000000);
    // 4,320,000,000 us mod 2^32 = 25,032,704 us.
    EXPECT_EQ(watch.FTime_mks(), 25032704u);
    // Seconds follow the wrapped microseconds, so 4320 s reads as 25.
    EXPECT_EQ(watch.FTime_s(), 25u);
}

TEST(Chronometer, VeryLongIntervalsStayDefined)
{
    TFakeMonotonicClock counter(1000000000);
    TChronometer watch;
    // 2^62 ns is far past any double-to-integer range a 32-bit result
    // allows; the reading is still the low 32 bits of the microseconds.
    counter.Advance(int64_t(1) << 62);
    EXPECT_EQ(watch.FTime_mks(), uint32_t((uint64_t(1) << 62) / 1000 % (uint64_t(1) << 32)));
    EXPECT_EQ(watch.FTime_mks(), 3539053051u);
}
