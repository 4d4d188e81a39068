/*
 * Tests dates and times as text under the settings table in force: DateTimeToStr and
 * FormatDateTime write them, TryStrToDateTime reads them, and TFormatSettingsGuard swaps the table
 * and puts it back. A table is pinned before each conversion, since the order of day and month and
 * the separators depend on it.
 */
#include "platform/core/format_settings.h"

#include <gtest/gtest.h>

TEST(FormatSettings, FormatsTheRussianShortDateAndLongTime)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    // The hour has no leading zero, and midnight is still written out as 0:00:00. The 999 ms are
    // cut off; rounding them would move the second row into the next year.
    struct Case {
        TDateTime Value;
        const char* Expected;
    } cases[] = {
        { EncodeDateTime(2024, 3, 5, 7, 8, 9, 0), "05.03.2024 7:08:09" },
        { EncodeDateTime(1999, 12, 31, 23, 59, 59, 999), "31.12.1999 23:59:59" },
        { EncodeDate(2000, 1, 1), "01.01.2000 0:00:00" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeToStr(c.Value), c.Expected);
    // MM is the month and nn the minute, so one picture can hold both. Quoted text is copied as it
    // stands, and a single d or M drops the leading zero.
    EXPECT_EQ(FormatDateTime("yyyy-MM-dd HH:nn:ss.zzz 'at' d/M/yy", EncodeDateTime(2024, 3, 5, 7, 8, 9, 12)),
        "2024-03-05 07:08:09.012 at 5/3/24");
}

TEST(FormatSettings, ReadsBackWhatItWrites)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    // All three values have whole seconds, because DateTimeToStr writes no milliseconds and a
    // fraction would not come back.
    for (TDateTime value : { EncodeDateTime(2024, 2, 29, 0, 0, 0, 0), EncodeDateTime(2031, 11, 30, 23, 59, 59, 0),
             EncodeDateTime(1901, 1, 1, 12, 30, 1, 0) }) {
        TDateTime back = -1;
        ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(value), back)) << DateTimeToStr(value);
        EXPECT_DOUBLE_EQ(back, value);
    }
}

TEST(FormatSettings, ParsesOnlyValidDatesAndTimes)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    // The time may be absent or stop at the minutes, and single digits will do. 30 February, hour
    // 24 and minute 60 are refused, not carried over, and so is anything left after a complete
    // date or time.
    struct Case {
        const char* Text;
        bool Valid;
        TDateTime Expected;
    } cases[] = {
        { "05.03.2024", true, EncodeDate(2024, 3, 5) },
        { "5.3.2024 7:08", true, EncodeDateTime(2024, 3, 5, 7, 8, 0, 0) },
        { "05.03.2024 23:59:59.999", true, EncodeDateTime(2024, 3, 5, 23, 59, 59, 999) },
        { "30.02.2024 10:00:00", false, 0 },
        { "05.03.2024 24:00:00", false, 0 },
        { "05.03.2024 10:60:00", false, 0 },
        { "05/03/2024", false, 0 },
        { "05.03.2024 10:00:00 x", false, 0 },
        { "05.03.2024x", false, 0 },
        { "", false, 0 },
        { "O'Brien", false, 0 },
    };
    for (const Case& c : cases) {
        TDateTime value = -1;
        EXPECT_EQ(TryStrToDateTime(c.Text, value), c.Valid) << c.Text;
        if (c.Valid) {
            EXPECT_DOUBLE_EQ(value, c.Expected) << c.Text;
        }
    }
}

TEST(FormatSettings, GuardReplacesTheTableAndPutsItBack)
{
    // Kept as a copy, because the guard below replaces the table this string is read from.
    std::string before = FormatSettings().ShortDateFormat;
    {
        TFormatSettings iso;
        iso.ShortDateFormat = "yyyy-MM-dd";
        iso.DateSeparator = "-";
        TFormatSettingsGuard pin(iso);
        EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 3, 5, 7, 8, 9, 0)), "2024-03-05 7:08:09");
        TDateTime value = 0;
        ASSERT_TRUE(TryStrToDateTime("2024-03-05 7:08:09", value));
        EXPECT_DOUBLE_EQ(value, EncodeDateTime(2024, 3, 5, 7, 8, 9, 0));
        // The reader follows the same table as the writer, so the Russian order is not understood
        // while this guard lives.
        EXPECT_FALSE(TryStrToDateTime("05.03.2024", value));
    }
    EXPECT_EQ(FormatSettings().ShortDateFormat, before);
}

TEST(FormatSettings, WritesMonthNamesGenitiveAfterADayAndStandAloneOtherwise)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    // A day in the picture puts the month in the genitive, "марта"; without one it stands alone as
    // "Май". MMM gives two digits here, not a short name.
    EXPECT_EQ(FormatDateTime(FormatSettings().LongDateFormat, EncodeDate(2024, 3, 5)), "5 марта 2024 г.");
    EXPECT_EQ(FormatDateTime("MMMM yyyy", EncodeDate(2024, 5, 1)), "Май 2024");
    EXPECT_EQ(FormatDateTime("MMM", EncodeDate(2024, 5, 1)), "05");
}
