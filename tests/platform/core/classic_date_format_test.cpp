/*
 * Checks date and time patterns, the short date and time conversions, and the notices sent when
 * the shared format settings change. TFormatSettingsGuard installs settings for its scope and puts
 * the earlier ones back at its end, so the guard alive at each check decides which separators it
 * sees. Outside a guard the tests count on the default settings, with a decimal comma.
 */
#include "platform/core/classic_date_format.h"
#include "platform/core/exception.h"
#include "platform/core/format_settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TFormatSettings ClassicDotSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = ".";
    s.DateSeparator = "/";
    s.TimeSeparator = "-";
    return s;
}

}

TEST(ClassicDateFormat, PatternsUnderBothSettingsTables)
{
    // Friday 2024-03-08 14:05:09.007, and a morning of the same day.
    TDateTime afternoon = EncodeDateTime(2024, 3, 8, 14, 5, 9, 7);
    TDateTime morning = EncodeDateTime(2024, 3, 8, 0, 30, 0, 0);
    // Russian is the result under default settings, Other under ClassicDotSettings. A slash or
    // colon in a pattern stands for the settings' separator, while a dot is literal: d/m/yy gives
    // 8.3.24 or 8/3/24. In hh:mm mm the first mm is the minute, 05, and the second the month
    // again, 03.
    struct {
        const char* Format;
        TDateTime Value;
        const char* Russian;
        const char* Other;
    } table[] = {
        { "dd.mm.yyyy hh:mm:ss", afternoon, "08.03.2024 14:05:09", "08.03.2024 14-05-09" },    // mm after hh a minute
        { "dd.mm.yyyy hh:nn:ss", afternoon, "08.03.2024 14:05:09", "08.03.2024 14-05-09" },
        { "d/m/yy h:n:s.zzz", afternoon, "8.3.24 14:5:9.007", "8/3/24 14-5-9.007" },
        { "mmmm", afternoon, "Март", "Март" },
        { "mmm", afternoon, "мар", "мар" },
        { "dddd", afternoon, "пятница", "пятница" },
        { "ddd, DD MMM", afternoon, "Пт, 08 мар", "Пт, 08 мар" },
        { "hh:mm mm", afternoon, "14:05 03", "14-05 03" },
        { "h:nn am/pm", afternoon, "2:05 pm", "2-05 pm" },
        { "h:nn AM/PM", morning, "12:30 AM", "12-30 AM" },
        { "h a/p", afternoon, "2 p", "2 p" },
        { "c", afternoon, "08.03.2024 14:05:09", "08.03.2024 14:05:09" },
        { "c", EncodeDate(2024, 3, 8), "08.03.2024", "08.03.2024" },
        { "ddddd", afternoon, "08.03.2024", "08.03.2024" },
        { "tt", afternoon, "14:05:09", "14:05:09" },
        { "'dd' \"mm\" yyyy", afternoon, "dd mm 2024", "dd mm 2024" },
        { "yyyy-mm-dd", EncodeDate(1, 1, 1), "0001-01-01", "0001-01-01" },
    };
    {
        TFormatSettingsGuard russian { TFormatSettings {} };
        for (auto& row : table)
            EXPECT_EQ(FormatDateTimeClassic(row.Format, row.Value), row.Russian) << row.Format;
    }
    TFormatSettingsGuard other { ClassicDotSettings() };
    for (auto& row : table)
        EXPECT_EQ(FormatDateTimeClassic(row.Format, row.Value), row.Other) << row.Format;
}

TEST(ClassicDateFormat, DatesOutsideTheYearsOneToNineThousandNineHundredNinetyNineRaise)
{
    TDateTime lastDay = EncodeDate(9999, 12, 31);
    EXPECT_EQ(FormatDateTimeClassic("yyyy", lastDay), "9999");
    // The first two are one day past either end of the range. NaN compares false with both bounds,
    // so a test for too small or too large would let it through.
    const TDateTime bad[] = { lastDay + 1, EncodeDate(1, 1, 1) - 1, 1e300, -1e300, std::nan("") };
    for (TDateTime value : bad)
        EXPECT_THROW(FormatDateTimeClassic("dd.mm.yyyy", value), EConvertError) << value;
}

TEST(DateToStr, WritesAndReadsTheShortDate)
{
    TFormatSettingsGuard russian { TFormatSettings {} };
    TDateTime value = EncodeDateTime(2024, 2, 29, 7, 8, 9, 0);
    EXPECT_EQ(DateToStr(value), "29.02.2024");
    EXPECT_EQ(TimeToStr(value), "7:08:09");
    // Spaces around the date are ignored, but a time after it is refused below, as is 29 February
    // in 2023, not a leap year.
    EXPECT_EQ(StrToDate(" 29.02.2024 "), EncodeDate(2024, 2, 29));
    const char* bad[] = { "", "29.02.2023", "29.02.2024 7:08", "x" };
    for (const char* text : bad) {
        try {
            StrToDate(text);
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' не является правильной датой");
        }
    }
}

TEST(FormatSettings, ListenersHearEveryReplacementUntilRemoved)
{
    int heard = 0;
    std::string separatorSeen;
    // Reading the settings inside the callback shows that the new ones are already in place when
    // listeners are called.
    int id = AddFormatSettingsListener([&] {
        ++heard;
        separatorSeen = FormatSettings().DecimalSeparator;
    });
    {
        TFormatSettingsGuard dot { ClassicDotSettings() };
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(separatorSeen, ".");
    }
    // The guard's end counts as a replacement too, heard with the comma already back.
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(separatorSeen, ",");
    // The lambda refers to this test's locals, so it must be removed before they go; the next
    // guard then leaves the count at 2.
    RemoveFormatSettingsListener(id);
    TFormatSettingsGuard again { ClassicDotSettings() };
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(FormatSettings().ListSeparator, ";");
    EXPECT_EQ(FormatSettings().CurrencyDecimals, 2);
}
