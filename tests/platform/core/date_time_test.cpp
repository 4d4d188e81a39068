/*
 * Checks dates kept as a count of days in a double, with the time of day as the fraction:
 * encoding, decoding back into parts, and formatting. Two ways of treating a bad value stand side
 * by side: DecodeDateTime falls back to day zero, while the formatting and the other decoding
 * functions raise EConvertError or return false. Most cases sit on an edge, such as a leap day,
 * midnight or the ends of the years 1 to 9999.
 */
#include "platform/core/date_time.h"

#include "platform/core/exception.h"
#include "platform/core/format_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

TEST(DateTime, EncodesDaysSinceTheEpoch)
{
    // Day zero is 30 December 1899; earlier dates count below zero.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2009, 3, 7), 39879.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST(DateTime, RefusesValuesThatAreNoDate)
{
    // 2009 is no leap year, April has 30 days, and years run from 1 to 9999; months and days start
    // at 1.
    struct {
        int y, m, d;
    } bad[] = { { 2009, 2, 29 }, { 2009, 13, 1 }, { 2009, 0, 1 }, { 2009, 1, 0 }, { 2009, 4, 31 }, { 0, 1, 1 }, { 10000, 1, 1 } };
    for (auto& b : bad) {
        // A marker value: a refused date must leave the output alone.
        TDateTime t = 42;
        EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, t)) << b.y << "-" << b.m << "-" << b.d;
        EXPECT_EQ(t, 42);
    }
    TDateTime t;
    EXPECT_TRUE(TryEncodeDate(2008, 2, 29, t));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, t));
    EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, t));
    // Each part is refused at its first value too high, here 1000 milliseconds.
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, t));
    EXPECT_THROW(EncodeDate(2009, 13, 1), EConvertError);
}

TEST(DateTime, DecodeRoundsToTheNearestMillisecond)
{
    // 14:05:09 is not exact in binary; truncating would give 14:05:08.999.
    for (int s = 0; s < 60; ++s) {
        TDateTime t = EncodeDateTime(2009, 3, 7, 14, 5, s, 0);
        TDateTimeParts p = DecodeDateTime(t);
        EXPECT_EQ(p.Second, s);
        EXPECT_EQ(p.MSec, 0);
        EXPECT_EQ(p.Minute, 5);
    }
    // About a microsecond short of midnight, so rounding carries into the next day: the 8th at
    // hour 0, not the 7th at hour 24.
    TDateTimeParts late = DecodeDateTime(EncodeDate(2009, 3, 7) + 0.99999999999);
    EXPECT_EQ(late.Day, 8);
    EXPECT_EQ(late.Hour, 0);
}

TEST(DateTime, DecodesDatesAndWeekdays)
{
    // Weekdays count from Sunday as 1, so Saturday 30 December 1899 is 7. The years 1600 and 2000
    // are leap years although they end in 00.
    struct {
        int y, m, d, dow;
    } cases[] = { { 1899, 12, 30, 7 }, { 2009, 3, 7, 7 }, { 2000, 2, 29, 3 }, { 2026, 12, 12, 7 }, { 1, 1, 1, 2 },
        { 9999, 12, 31, 6 }, { 1600, 3, 1, 4 } };
    for (auto& c : cases) {
        TDateTimeParts p = DecodeDateTime(EncodeDate(c.y, c.m, c.d));
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.m);
        EXPECT_EQ(p.Day, c.d);
        EXPECT_EQ(p.DayOfWeek, c.dow) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(DateTime, NegativeValuesKeepTheirTimeOfDay)
{
    // -1.25 is 1899-12-29 06:00.
    TDateTimeParts p = DecodeDateTime(-1.25);
    // The whole part counts days back and the fraction still counts forward: -1 is the 29th, and
    // 0.25 of a day is 06:00. Encoding therefore gives -1.25 and not -0.75.
    EXPECT_EQ(p.Day, 29);
    EXPECT_EQ(p.Hour, 6);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
}

TEST(DateTime, ValuesOutOfRangeDecodeAsTheEpoch)
{
    for (double v : { 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        TDateTimeParts p = DecodeDateTime(v);
        EXPECT_EQ(p.Year, 1899);
        EXPECT_EQ(p.Day, 30);
    }
}

// The decoding and formatting functions refuse what is no date of the years 1
// to 9999 with an error naming the value, instead of showing it as 30.12.1899;
// the first and last moments of that range still pass.
TEST(DateTime, DecodingAndFormattingRefuseValuesOutsideTheYearsOneToNineThousandNineHundredNinetyNine)
{
    // The strings expected below depend on the format settings, so the defaults are set for the
    // length of this test.
    TFormatSettingsGuard russian { TFormatSettings {} };
    const struct {
        double Value;
        const char* Named;
    } bad[] = {
        { 2958466, "2958466" }, { -693594, "-693594" }, { 1e300, "1E300" }, { -1e300, "-1E300" },
        { std::numeric_limits<double>::quiet_NaN(), "NAN" },
    };
    for (const auto& row : bad) {
        SCOPED_TRACE(row.Named);
        int a = 0, b = 0, c = 0, d = 0;
        // Kept as functions so that each call runs in its own try block and one refusal does not
        // skip the rest.
        const std::vector<std::function<void()>> calls = {
            [&] { DateToStr(row.Value); },
            [&] { TimeToStr(row.Value); },
            [&] { DateTimeToStr(row.Value); },
            [&] { FormatDateTime("dd.MM.yyyy", row.Value); },
            [&] { DecodeDate(row.Value, a, b, c); },
            [&] { DecodeTime(row.Value, a, b, c, d); },
            [&] { DecodeValidDateTime(row.Value); },
        };
        for (size_t i = 0; i < calls.size(); ++i) {
            try {
                calls[i]();
                ADD_FAILURE() << "call " << i << " passed";
            } catch (const EConvertError& e) {
                EXPECT_NE(std::string(e.what()).find(row.Named), std::string::npos) << i << ": " << e.what();
            }
        }
        TDateTimeParts parts;
        EXPECT_FALSE(TryDecodeDateTime(row.Value, parts));
    }
    // The milliseconds are cut off when shown; rounding them up would lead into the year 10000.
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)), "31.12.9999 23:59:59");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(1, 1, 1, 12, 0, 0, 0)), "01.01.0001 12:00:00");
    int year = 0, month = 0, day = 0;
    DecodeDate(EncodeDate(1, 1, 1), year, month, day);
    // Packs the three parts into one number: 1 * 10000 + 1 * 100 + 1 = 10101.
    EXPECT_EQ(year * 10000 + month * 100 + day, 10101);
}
