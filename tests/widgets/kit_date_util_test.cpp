/*
 * Checks the date helpers against known calendar facts: month arithmetic, differences and day
 * counts, validity limits, time steps, and the parsing and printing of typed dates. The fixture
 * pins the format settings and the clock, so results do not vary with the machine's date or
 * locale. Most tests walk a table of cases and compare results as text down to the minute. A test
 * that needs another day moves the clock; one that needs other formats nests a second settings
 * guard.
 */
#include "widgets/kit_date_util.h"

#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "tests/support/fake_services.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Russian table and a fixed "today": 12 December 2026, noon.
class KitDateUtil : public ::testing::Test {
protected:
    TFormatSettingsGuard FPin { TFormatSettings {} };
    TFakeClock FClock { EncodeDateTime(2026, 12, 12, 12, 0, 0, 0) };
};

std::string Text(TDateTime value)
{
    // Here nn is minutes, because MM is already the month. Seconds are not shown, so finer checks
    // compare the doubles.
    return FormatDateTime("dd.MM.yyyy HH:nn", value);
}

}

TEST_F(KitDateUtil, MonthLengthsFollowLeapYears)
{
    // 1900 divides by 100 but not by 400 and so is no leap year, while 2000 is one. Months 0 and
    // 13 give a length of 0 instead of an error.
    struct Case {
        int Year, Month, Days;
    } cases[] = {
        { 2024, 2, 29 }, { 2023, 2, 28 }, { 1900, 2, 28 }, { 2000, 2, 29 }, { 2024, 1, 31 }, { 2024, 4, 30 },
        { 2024, 12, 31 }, { 2024, 0, 0 }, { 2024, 13, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DaysPerMonth(c.Year, c.Month), c.Days) << c.Year << "-" << c.Month;
}

TEST_F(KitDateUtil, MonthNeighboursOfTodayFromTheClock)
{
    EXPECT_EQ(Text(FirstDayOfNextMonth()), "01.01.2027 00:00");
    EXPECT_EQ(Text(FirstDayOfPrevMonth()), "01.11.2026 00:00");
    EXPECT_EQ(Text(LastDayOfPrevMonth()), "30.11.2026 00:00");
    FClock.Set(EncodeDateTime(2024, 1, 15, 8, 0, 0, 0));
    EXPECT_EQ(Text(FirstDayOfPrevMonth()), "01.12.2023 00:00");
    FClock.Set(EncodeDate(2024, 3, 10));
    EXPECT_EQ(Text(LastDayOfPrevMonth()), "29.02.2024 00:00");
    EXPECT_EQ(CurrentYear(), 2024);
    TDateTime d = EncodeDateTime(2024, 2, 29, 23, 0, 0, 0);
    EXPECT_EQ(ExtractDay(d), 29);
    EXPECT_EQ(ExtractMonth(d), 2);
    EXPECT_EQ(ExtractYear(d), 2024);
}

TEST_F(KitDateUtil, IncDateClampsToMonthEndAndKeepsTheTime)
{
    // A day that the target month lacks becomes that month's last: 31 January 2024 plus 25 months
    // gives 28 February 2026, still at 18:30. Adding a month and a day to 31 January gives 1 March
    // whichever is added first, so that case does not fix the order. The last case lies before the
    // zero day of TDateTime, where the day number is negative but the time still counts forward
    // from midnight.
    struct Case {
        TDateTime From;
        int Days, Months, Years;
        const char* Expected;
    } cases[] = {
        { EncodeDate(2024, 3, 31), 0, -1, 0, "29.02.2024 00:00" },
        { EncodeDate(2023, 3, 31), 0, -1, 0, "28.02.2023 00:00" },
        { EncodeDate(2024, 1, 31), 0, 1, 0, "29.02.2024 00:00" },
        { EncodeDate(2024, 5, 15), 0, -13, 0, "15.04.2023 00:00" },
        { EncodeDate(2024, 12, 15), 0, 1, 0, "15.01.2025 00:00" },
        { EncodeDate(2024, 1, 15), 0, -1, 0, "15.12.2023 00:00" },
        { EncodeDate(2024, 2, 29), 0, 0, 1, "28.02.2025 00:00" },
        { EncodeDate(2024, 12, 31), 1, 0, 0, "01.01.2025 00:00" },
        { EncodeDate(2024, 1, 31), 1, 1, 0, "01.03.2024 00:00" },
        { EncodeDateTime(2024, 1, 31, 18, 30, 0, 0), 0, 25, 0, "28.02.2026 18:30" },
        { EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), 0, 0, -1, "29.12.1898 06:00" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(IncDate(c.From, c.Days, c.Months, c.Years)), c.Expected) << Text(c.From);
    EXPECT_EQ(Text(IncMonth(EncodeDate(2024, 3, 31), -1)), "29.02.2024 00:00");
    EXPECT_EQ(Text(IncYear(EncodeDate(2024, 2, 29), -4)), "29.02.2020 00:00");
    EXPECT_EQ(Text(IncDay(EncodeDate(2024, 2, 28), 2)), "01.03.2024 00:00");
}

TEST_F(KitDateUtil, IncDateBeyondTheCalendarIsAConversionError)
{
    // A step past 1 January of year 1 or 31 December 9999 throws. The INT_MAX and INT_MIN counts
    // guard the sums inside, where a wrapped overflow could land on a believable date.
    EXPECT_THROW(IncYear(EncodeDate(9999, 12, 31), 1), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(2024, 1, 1), INT_MAX), EConvertError);
    EXPECT_THROW(IncYear(EncodeDate(2024, 1, 1), INT_MIN), EConvertError);
    EXPECT_THROW(IncDate(EncodeDate(9999, 12, 31), 1, 0, 0), EConvertError);
    EXPECT_THROW(IncDate(EncodeDate(1, 1, 1), -1, 0, 0), EConvertError);
    EXPECT_THROW(IncDate(EncodeDate(2024, 1, 1), INT_MAX, 0, 0), EConvertError);
    EXPECT_THROW(IncDate(EncodeDate(2024, 1, 1), INT_MIN, 0, 0), EConvertError);
    EXPECT_DOUBLE_EQ(IncDate(EncodeDate(9999, 12, 30), 1, 0, 0), EncodeDate(9999, 12, 31));
    EXPECT_DOUBLE_EQ(IncDate(EncodeDate(1, 1, 2), -1, 0, 0), EncodeDate(1, 1, 1));
}

TEST_F(KitDateUtil, DateDiffBorrowsTheEarlierMonthsLength)
{
    // 31 January to 1 March: 1 - 31 is -30 days, so one month is borrowed at January's 31 days,
    // leaving 1 day and 1 month. February's 29 would leave -1. The second row swaps the dates and
    // expects the same, since the result has no sign.
    struct Case {
        TDateTime A, B;
        int Days, Months, Years;
    } cases[] = {
        { EncodeDate(2024, 1, 31), EncodeDate(2024, 3, 1), 1, 1, 0 },
        { EncodeDate(2024, 3, 1), EncodeDate(2024, 1, 31), 1, 1, 0 },
        { EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 1), 0, 0, 0 },
        { EncodeDate(2023, 5, 10), EncodeDate(2024, 2, 20), 10, 9, 0 },
        { EncodeDate(2020, 3, 15), EncodeDate(2024, 3, 14), 30, 11, 3 },
        { EncodeDate(2020, 2, 29), EncodeDate(2024, 2, 29), 0, 0, 4 },
    };
    for (const Case& c : cases) {
        // 99 is a result no case expects, so an output that DateDiff leaves unwritten fails the
        // comparison.
        uint16_t d = 99, m = 99, y = 99;
        DateDiff(c.A, c.B, d, m, y);
        EXPECT_EQ(d, c.Days) << Text(c.A) << " " << Text(c.B);
        EXPECT_EQ(m, c.Months) << Text(c.A) << " " << Text(c.B);
        EXPECT_EQ(y, c.Years) << Text(c.A) << " " << Text(c.B);
    }
}

TEST_F(KitDateUtil, MonthsBetweenRoundsOddDaysToQuarters)
{
    TDateTime start = EncodeDate(2024, 3, 1);
    // Left-over days count as nothing up to 1, a quarter from 2, a half from 7, three quarters
    // from 15 and a whole month from 21. March has 31 days, so even 30 days stay short of a
    // calendar month.
    struct Case {
        int Days;
        double Months;
    } cases[] = { { 0, 0 }, { 1, 0 }, { 2, 0.25 }, { 6, 0.25 }, { 7, 0.5 }, { 14, 0.5 }, { 15, 0.75 }, { 20, 0.75 },
        { 21, 1.0 }, { 30, 1.0 } };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MonthsBetween(start, start + c.Days), c.Months) << c.Days;
    EXPECT_DOUBLE_EQ(MonthsBetween(EncodeDate(2023, 1, 1), EncodeDate(2024, 3, 8)), 14.5);
}

TEST_F(KitDateUtil, DayCountsIncludeBothEnds)
{
    // Only 25 hours apart, yet the count is 3 (28 and 29 February, 1 March), because the time of
    // day is ignored. DaysBetween gives 0 once the end precedes the start, whereas DaysInPeriod
    // takes the dates in either order.
    TDateTime a = EncodeDateTime(2024, 2, 28, 23, 0, 0, 0);
    TDateTime b = EncodeDate(2024, 3, 1);
    EXPECT_EQ(DaysBetween(a, a), 1);
    EXPECT_EQ(DaysBetween(a, b), 3);
    EXPECT_EQ(DaysBetween(b, b - 2), 0);
    EXPECT_EQ(DaysBetween(b, b - 1), 0);
    EXPECT_EQ(DaysInPeriod(b, a), 3);
    EXPECT_EQ(DaysInPeriod(a, a), 1);
    // DaysInPeriod answers 0 when an end is no valid date, while DaysBetween caps a huge span at
    // INT_MAX rather than overflow the int.
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(DaysInPeriod(a, 1e12), 0);
    EXPECT_EQ(DaysInPeriod(nan, a), 0);
    EXPECT_EQ(DaysBetween(-1e300, 1e300), INT_MAX);
}

TEST_F(KitDateUtil, ValidDateRefusesWhatNoCalendarHas)
{
    EXPECT_TRUE(ValidDate(EncodeDate(2024, 2, 29)));
    EXPECT_TRUE(ValidDate(NullDate));
    EXPECT_TRUE(ValidDate(EncodeDate(1, 1, 1)));
    EXPECT_TRUE(ValidDate(EncodeDate(9999, 12, 31)));
    // One day past each end is already refused. NaN compares false with both limits, so it would
    // slip through a check that only asks whether the value is too small or too large.
    EXPECT_FALSE(ValidDate(EncodeDate(9999, 12, 31) + 1));
    EXPECT_FALSE(ValidDate(EncodeDate(1, 1, 1) - 1));
    EXPECT_FALSE(ValidDate(1e12));
    EXPECT_FALSE(ValidDate(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(ValidDate(std::numeric_limits<double>::infinity()));
}

TEST_F(KitDateUtil, IncTimeCarriesHoursIntoDaysAndWrapsBeforeZero)
{
    TDateTime noon = EncodeDate(2024, 3, 5) + 0.5;
    EXPECT_EQ(Text(IncHour(noon, 25)), "06.03.2024 13:00");
    EXPECT_EQ(Text(IncMinute(noon, -90)), "05.03.2024 10:30");
    EXPECT_EQ(Text(IncSecond(noon, 3600)), "05.03.2024 13:00");
    EXPECT_EQ(Text(IncMSec(noon, 60000)), "05.03.2024 12:01");
    EXPECT_EQ(Text(IncTime(noon, 1, 1, 60, 0)), "05.03.2024 13:02");
    // A minute before zero does not go negative: it wraps to 23:59 of day zero, 1 - 1/1440.
    EXPECT_DOUBLE_EQ(IncMinute(0, -1), 1 - 1.0 / 1440);
    // Counts whose millisecond sum passes 32 bits give the far time, not a
    // wrapped one.
    EXPECT_NEAR(IncSecond(0, 3000000), 3000000.0 / 86400, 1e-9);
    EXPECT_NEAR(IncMinute(0, INT_MAX), INT_MAX / 1440.0, 1e-6);
    EXPECT_DOUBLE_EQ(CutTime(noon), EncodeDate(2024, 3, 5));
}

TEST_F(KitDateUtil, DateOrderIsTheFirstFieldLetter)
{
    // The first day, month or year letter decides. An e counts as a year, a leading g is passed
    // over, and a format without such a letter falls back to day, month, year.
    struct Case {
        const char* Format;
        TDateOrder Order;
    } cases[] = { { "dd.MM.yyyy", doDMY }, { "M/d/yy", doMDY }, { "yyyy-MM-dd", doYMD }, { "ee/MM/dd", doYMD },
        { "gg yy/MM/dd", doYMD }, { "", doDMY }, { "--", doDMY } };
    for (const Case& c : cases)
        EXPECT_EQ(GetDateOrder(c.Format), c.Order) << c.Format;
}

TEST_F(KitDateUtil, MonthFromNameMatchesPrefixesWithoutCase)
{
    // MaxLen counts letters, and the first matching month in calendar order wins: "ма" fits March
    // and May and gives 3, and "июн" cut to "ию" fits June and July and gives 6. Empty text is a
    // prefix of every name, yet must give 0.
    struct Case {
        const char* Name;
        int MaxLen, Month;
    } cases[] = { { "мар", 3, 3 }, { "МАЙ", 3, 5 }, { "ма", 2, 3 }, { "Январь", 20, 1 }, { "дек", 3, 12 },
        { "", 3, 0 }, { "xyz", 3, 0 }, { "июн", 2, 6 } };
    for (const Case& c : cases)
        EXPECT_EQ(MonthFromName(c.Name, c.MaxLen), c.Month) << c.Name;
}

TEST_F(KitDateUtil, TwoDigitYearsFallIntoTheCenturyWindow)
{
    // With the clock in 2026 the window runs from 1966 to 2065, so 66 becomes 1966 and 65 becomes
    // 2065. Numbers outside 0 to 99 come back unchanged.
    struct Case {
        int In, Out;
    } cases[] = { { 30, 2030 }, { 66, 1966 }, { 65, 2065 }, { 0, 2000 }, { 99, 1999 }, { 100, 100 }, { 2024, 2024 },
        { -1, -1 } }; // a blank year stays blank
    for (const Case& c : cases)
        EXPECT_EQ(ExpandTwoDigitYear(c.In), c.Out) << c.In;
    // CenturyOffset is a global that the fixture does not reset, so it is put back for later
    // tests. At 0 both years fall into the clock's century.
    uint8_t saved = CenturyOffset;
    CenturyOffset = 0;
    EXPECT_EQ(ExpandTwoDigitYear(99), 2099);
    EXPECT_EQ(ExpandTwoDigitYear(5), 2005);
    CenturyOffset = saved;
}

TEST_F(KitDateUtil, ParsesTypedDatesByMaskThenByOrder)
{
    // A slash in the format stands for the date separator, here a dot, so 5/3/24 is refused. A
    // year left out altogether comes from the clock, but one typed as blanks gives no date. Blanks
    // around digits are dropped: "20  " reads as 20 and becomes 2020. A number too long for an
    // integer is refused, not wrapped.
    struct Case {
        const char* Format;
        const char* Input;
        const char* Expected; // null: no date
    } cases[] = {
        { "DD/MM/YYYY", "05.03.2024", "05.03.2024 00:00" },
        { "DD/MM/YYYY", "5.3.24", "05.03.2024 00:00" },
        { "DD/MM/YYYY", "5.3", "05.03.2026 00:00" },
        { "DD/MM/YYYY", "05.03.20  ", "05.03.2020 00:00" },
        { "DD/MM/YYYY", "5.3.65", "05.03.2065 00:00" },
        { "DD/MM/YYYY", "5.3.66", "05.03.1966 00:00" },
        { "DD/MM/YYYY", " 5 . 3 . 2024 .", "05.03.2024 00:00" },
        { "DD/MM/YYYY", "05.03.2024 ", "05.03.2024 00:00" },
        { "DD/MM/YYYY", "29.02.2024", "29.02.2024 00:00" },
        { "DD/MM/YYYY", "1.1.0", "01.01.2000 00:00" },
        { "DD/MM/YYYY", "29.02.2023", nullptr },
        { "DD/MM/YYYY", "31.04.2024", nullptr },
        { "DD/MM/YYYY", "05.13.2024", nullptr },
        { "DD/MM/YYYY", "00.01.2024", nullptr },
        { "DD/MM/YYYY", "1.1.12345", nullptr },
        { "DD/MM/YYYY", "  .  .    ", nullptr },
        { "DD/MM/YYYY", "05.03.    ", nullptr }, // a blank year
        { "DD/MM/YYYY", "05.  .2024", nullptr }, // a blank month
        { "DD/MM/YYYY", "  .03.2024", nullptr }, // a blank day
        { "DD/MM/YYYY", "05.03.  24", "05.03.2024 00:00" },
        { "DD/MM/YYYY", "5/3/24", nullptr },
        { "DD/MM/YYYY", "abc", nullptr },
        { "DD/MM/YYYY", "5.3.24x", nullptr },
        { "DD/MM/YYYY", "99999999999999999999", nullptr },
        { "MM/DD/YYYY", "03.05.2024", "05.03.2024 00:00" },
        { "MM/DD/YYYY", "3.5", "05.03.2026 00:00" },
        { "YYYY/MM/DD", "2024.03.05", "05.03.2024 00:00" },
        { "YYYY/MM/DD", "24.3.5", "05.03.2024 00:00" },
        { "DD-MMM-YYYY", "05-мар-2024", "05.03.2024 00:00" },
        { "DD-MMM-YYYY", "05-xyz-2024", nullptr },
        { "DD/MM", "05.03", "05.03.2026 00:00" },
    };
    for (const Case& c : cases) {
        TDateTime date = -1;
        bool ok = TryParseDate(c.Format, c.Input, date);
        if (c.Expected) {
            EXPECT_TRUE(ok) << c.Format << " '" << c.Input << "'";
            EXPECT_EQ(Text(date), c.Expected) << c.Format << " '" << c.Input << "'";
        } else {
            EXPECT_FALSE(ok) << c.Format << " '" << c.Input << "' gave " << Text(date);
        }
    }
}

TEST_F(KitDateUtil, EmptyTextIsNullDateAndBadTextIsReported)
{
    EXPECT_DOUBLE_EQ(StrToDateFmt("DD/MM/YYYY", ""), NullDate);
    try {
        StrToDateFmt("DD/MM/YYYY", "31.02.2024");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "''31.02.2024'' не является правильной датой");
    }
    TDateTime fallback = EncodeDateTime(2024, 7, 1, 15, 0, 0, 0);
    EXPECT_DOUBLE_EQ(StrToDateDef("bad", fallback), EncodeDate(2024, 7, 1));
    EXPECT_DOUBLE_EQ(StrToDateDef("1.7.2024", 0), EncodeDate(2024, 7, 1));
    // Month 13 is refused; day and month are not swapped to make the text fit.
    EXPECT_DOUBLE_EQ(StrToDateFmtDef("MM/DD/YYYY", "13.01.2024", fallback), EncodeDate(2024, 7, 1));
}

TEST_F(KitDateUtil, DefaultFormatAndMaskFollowTheShortDateOrder)
{
    // Only the order of the fields comes from the short format. The flag sets the length of the
    // year, and day and month take two digits even where the format says M/d.
    struct Case {
        const char* ShortDate;
        bool FourDigits;
        const char* Format;
        const char* Mask;
    } cases[] = {
        { "dd.MM.yyyy", true, "DD/MM/YYYY", "!99/99/9999;1;_" },
        { "dd.MM.yyyy", false, "DD/MM/YY", "!99/99/99;1;_" },
        { "M/d/yyyy", true, "MM/DD/YYYY", "!99/99/9999;1;_" },
        { "yyyy-MM-dd", true, "YYYY/MM/DD", "!9999/99/99;1;_" },
        { "yy-MM-dd", false, "YY/MM/DD", "!99/99/99;1;_" },
    };
    for (const Case& c : cases) {
        TFormatSettings fs;
        fs.ShortDateFormat = c.ShortDate;
        TFormatSettingsGuard pin(fs);
        EXPECT_EQ(DefDateFormat(c.FourDigits), c.Format) << c.ShortDate;
        EXPECT_EQ(DefDateMask('_', c.FourDigits), c.Mask) << c.ShortDate;
    }
    // The loop's guard ended with its last pass, so the fixture's settings apply again.
    EXPECT_TRUE(FourDigitYear());
    TFormatSettings shortYear;
    shortYear.ShortDateFormat = "dd.MM.yy";
    TFormatSettingsGuard pin(shortYear);
    EXPECT_FALSE(FourDigitYear());
}

TEST_F(KitDateUtil, LongDateForms)
{
    // Russian dates take the genitive, марта, not the nominative март of a month standing alone.
    TDateTime d = EncodeDateTime(2024, 3, 5, 14, 5, 0, 0);
    EXPECT_EQ(FormatLongDate(d), "5 марта 2024 г.");
    EXPECT_EQ(FormatLongDateTime(d), "5 марта 2024 г. 14:05");
    EXPECT_EQ(FormatLongDateTime(NullDate), "");
    TFormatSettings trailing;
    trailing.LongDateFormat = "d MMMM yyyy  \t";
    TFormatSettingsGuard pin(trailing);
    EXPECT_EQ(FormatLongDate(d), "5 марта 2024");
}
