/*
 * Converts between calendar fields and a TDateTime by way of a whole day number counted from
 * 0001-01-01. Encoding checks the fields, forms the day number, subtracts the epoch's own number
 * and joins the time of day as a fraction; decoding takes the same path backwards. The Try
 * functions hold the checks and the arithmetic, and the throwing forms wrap them. No state is kept
 * between calls.
 */
#include "platform/core/date_time.h"

#include "platform/core/exception.h"
#include "platform/core/float_text.h"

#include <cmath>

namespace {

// Day number of 1899-12-30 counted the same way as DayNumber below.
constexpr int64_t EpochDayNumber = 693593;
constexpr int64_t MinDayNumber = 0;       // 0001-01-01 is day 0
constexpr int64_t MaxDayNumber = 3652058; // 9999-12-31

// Adds the days of all earlier years, leap days included, to those of the earlier months. The
// month indexes the table, so the caller must have checked it. 1900-01-01 gives 693595, which is 2
// once the epoch's number is taken off.
int64_t DayNumber(int year, int month, int day)
{
    static const int cum[2][13] = {
        { 0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 },
        { 0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335 },
    };
    int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + cum[IsLeapYear(year) ? 1 : 0][month] + day - 1;
}

void SplitDayNumber(int64_t n, int& year, int& month, int& day)
{
    // Walk down through 400-, 100-, 4- and 1-year cycles.
    int64_t y400 = n / 146097;
    n %= 146097;
    int64_t y100 = n / 36524;
    // The last day of a 400-year cycle would open a fifth century: 2000-12-31 leaves n = 146096,
    // and 146096 / 36524 is 4.
    if (y100 == 4) y100 = 3;
    n -= y100 * 36524;
    int64_t y4 = n / 1461;
    n %= 1461;
    int64_t y1 = n / 365;
    // Likewise the last day of a 4-year cycle that ends in a leap year: 1460 / 365 is 4, though
    // the day still belongs to the fourth year.
    if (y1 == 4) y1 = 3;
    n -= y1 * 365;
    year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    month = 1;
    while (n >= DaysInMonth(year, month)) {
        n -= DaysInMonth(year, month);
        ++month;
    }
    day = static_cast<int>(n) + 1;
}

}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[13] = { 0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // A month outside the table has no days, so no day number can pass for valid in it.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    result = static_cast<double>(DayNumber(year, month, day) - EpochDayNumber);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // 06:00 becomes 21600000 / 86400000 = 0.25.
    result = ((hour * 3600000.0) + (min * 60000.0) + (sec * 1000.0) + msec) / MSecsPerDay;
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& result)
{
    // Both parts go to locals first, so result keeps its value when either fails. 1899-12-29 06:00
    // is -1 and 0.25, which join as -1.25, not -0.75.
    TDateTime date, time;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, min, sec, msec, time))
        return false;
    // Before the epoch the fraction counts away from zero, as the day part does.
    result = date < 0 ? date - time : date + time;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime result;
    if (!TryEncodeTime(hour, min, sec, msec, result))
        throw EConvertError("Invalid argument to time encode");
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    TDateTime result;
    if (!TryEncodeDateTime(year, month, day, hour, min, sec, msec, result))
        throw EConvertError("Invalid argument to date encode");
    return result;
}

bool TryDecodeDateTime(TDateTime value, TDateTimeParts& parts)
{
    if (!std::isfinite(value))
        return false;
    // Whole milliseconds from the epoch; negative values keep their time of
    // day as the absolute fraction.
    double days = std::trunc(value);
    double fraction = std::fabs(value - days);
    int64_t ms = std::llround(fraction * MSecsPerDay);
    // Tested before the cast below, which is undefined for a double too large for int64_t. The
    // limits come to -693593 and 2958465.
    if (days < static_cast<double>(MinDayNumber - EpochDayNumber) || days > static_cast<double>(MaxDayNumber - EpochDayNumber))
        return false;
    int64_t dayNumber = static_cast<int64_t>(days) + EpochDayNumber;
    if (ms >= 86400000) {
        // Rounding carried into the next day.
        ms -= 86400000;
        dayNumber += value < 0 ? -1 : 1;
        // A carry out of the last day of 9999 leaves the range, so it is tested again before any
        // part is written.
        if (dayNumber > MaxDayNumber || dayNumber < MinDayNumber)
            return false;
    }
    SplitDayNumber(dayNumber, parts.Year, parts.Month, parts.Day);
    parts.Hour = static_cast<int>(ms / 3600000);
    parts.Minute = static_cast<int>(ms / 60000 % 60);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.MSec = static_cast<int>(ms % 1000);
    // Day 0 is a Monday: (0 + 1) % 7 + 1 gives 2.
    parts.DayOfWeek = static_cast<int>((dayNumber + 1) % 7) + 1;
    return true;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    TDateTimeParts parts;
    if (!TryDecodeDateTime(value, parts))
        return TDateTimeParts {};
    return parts;
}

TDateTimeParts DecodeValidDateTime(TDateTime value)
{
    TDateTimeParts parts;
    if (!TryDecodeDateTime(value, parts))
        throw EConvertError("The value " + FloatToStr(value) + " is no date of the years 1 to 9999");
    return parts;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    TDateTimeParts p = DecodeValidDateTime(value);
    year = p.Year;
    month = p.Month;
    day = p.Day;
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec)
{
    TDateTimeParts p = DecodeValidDateTime(value);
    hour = p.Hour;
    min = p.Minute;
    sec = p.Second;
    msec = p.MSec;
}

// Cuts toward zero, so -1.25 gives -1, the day it was encoded from, where rounding down would give
// -2.
TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    return std::fabs(value - std::trunc(value));
}
