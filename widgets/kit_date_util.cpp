/*
 * Reads typed dates, moves and measures dates, and builds the texts and masks that show them. A
 * typed text goes through TryParseDate, which tries the format's character positions, then plain
 * numbers in the format's date order, and encodes the parts only once they form a calendar date;
 * the StrToDate functions differ only in how they answer a failure. Month and year steps go
 * through IncDate, which throws outside years 1 to 9999. Nothing is cached: the format table, the
 * clock and CenturyOffset are read again on each use, so the same text can give another date after
 * they change.
 */
#include "widgets/kit_date_util.h"

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/format_settings.h"
#include "platform/core/services.h"
#include "platform/core/text_case.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

// Used by ExpandTwoDigitYear at each call. With 0 there is no sliding window: two-digit years then
// stay in the current century.
uint8_t CenturyOffset = 60;

namespace {

// A typed field longer than this is no number of a date anyway.
constexpr size_t MaxFieldChars = 20;
constexpr int MSecsPerHour = 3600000;

// The text split into its UTF-8 characters, so that a format and a typed
// text are lined up by character, whatever bytes a month name takes.
std::vector<std::string> Chars(const std::string& s)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. A stray one at the start still
        // becomes an entry of its own, so the loop moves on even through malformed text.
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
            ++n;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Counts characters, not bytes, so a Cyrillic letter is never cut in half. A shorter text comes
// back whole, and a count of 0 or less gives "".
std::string FirstChars(const std::string& s, int count)
{
    std::string out;
    std::vector<std::string> chars = Chars(s);
    for (int i = 0; i < count && i < static_cast<int>(chars.size()); ++i)
        out += chars[static_cast<size_t>(i)];
    return out;
}

bool DatePartsValid(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysPerMonth(year, month);
}

TDateTime Today()
{
    return CutTime(Clock().Now());
}

// Whole days of a date as an integer; values no calendar date has are
// brought to the edge of the range instead of overflowing.
double WholeDays(TDateTime date)
{
    // Infinities and NaN count as day 0. Truncation goes towards zero, which also suits dates
    // before day 0, whose time of day is a negative fraction.
    return std::isfinite(date) ? std::trunc(date) : 0.0;
}

// The bounds are tested before the cast because converting a double outside the int range is
// undefined in C++. NaN would pass both tests, but the callers pass differences of WholeDays
// results, which are finite numbers.
int ClampToInt(double value)
{
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Decimal digits only, optionally signed; -1 for anything else or a value
// that does not fit.
int FieldNumber(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return -1;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so the value cannot overflow however long the field is.
        if (value > 99999)
            return -1;
    }
    return negative ? static_cast<int>(-value) : static_cast<int>(value);
}

// The field of the format made of the letter ch (at least count of them in
// a row), read from the same character positions of s.
int ExtractMaskField(const std::string& format, const std::string& s, char ch, int count, int defaultValue, int blank)
{
    std::vector<std::string> f = Chars(AnsiUpperCase(format));
    std::vector<std::string> t = Chars(s);
    // A text longer than the format cannot line up with it. For the month the default is 0, which
    // makes the date invalid and sends the text on to ParseDateByOrder.
    if (t.size() > f.size())
        return defaultValue;
    std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    size_t start = f.size();
    // The count is added on the left, since subtracting it from an unsigned size would wrap round
    // for a format shorter than count.
    for (size_t i = 0; i + static_cast<size_t>(count) <= f.size(); ++i) {
        bool run = true;
        for (int k = 0; k < count && run; ++k)
            run = f[i + static_cast<size_t>(k)] == letter;
        if (run) {
            start = i;
            break;
        }
    }
    if (start == f.size())
        return defaultValue;
    std::string collected;
    size_t n = 0;
    // The whole run of the letter is read, not just count characters, and blanks left by the mask
    // are dropped: " 5" under DD gives 5. A short text simply ends the field early.
    for (size_t i = start; i < f.size() && f[i] == letter && i < t.size() && n < MaxFieldChars; ++i) {
        if (t[i] == " ")
            continue;
        collected += t[i];
        ++n;
    }
    if (collected.empty())
        return blank;
    // A count above 1 means a month written as a name. The typed length is the compared length, so
    // an abbreviation is enough; an unknown name gives -1, since 0 would mean that the format has
    // no such field.
    if (count > 1) {
        int month = MonthFromName(collected, static_cast<int>(Chars(collected).size()));
        return month == 0 ? -1 : month;
    }
    return FieldNumber(collected);
}

bool ParseDateByOrder(const std::string& s, const std::string& format, int& y, int& m, int& d);

// With DD/MM/YYYY, "05/03/2024" is read by position as 5, 3 and 2024. For "5.3.24" the day field
// holds "5.", which is no number, so the date is invalid and the text is read again by order.
bool ParseDateByFormat(const std::string& format, const std::string& s, int& y, int& m, int& d)
{
    m = ExtractMaskField(format, s, 'M', 3, 0, -1);
    // Only 0, no MMM in the format, leads to a numeric month. A blank or unknown name is -1 and is
    // not tried again as digits.
    if (m == 0)
        m = ExtractMaskField(format, s, 'M', 1, 0, -1);
    d = ExtractMaskField(format, s, 'D', 1, 1, -1);
    // A format without a year takes the current one, while a year field left blank gives -1, stays
    // negative through the expansion and fails the check below.
    y = ExpandTwoDigitYear(ExtractMaskField(format, s, 'Y', 1, CurrentYear(), -1));
    if (DatePartsValid(y, m, d))
        return true;
    return ParseDateByOrder(s, format, y, m, d);
}

// Reads numbers in the format's date order from a text such as "5.3.24" or
// "5.3" (this year).
class TOrderReader final {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit TOrderReader(const std::string& s)
        : FText(s)
    {
    }

    void SkipBlanks()
    {
        while (FPos < FText.size() && FText[FPos] == ' ')
            ++FPos;
    }
    // Stops once the value has reached 1,000, so a fifth digit is left over
    // and fails the read of the whole text.
    bool ReadNumber(int& value)
    {
        SkipBlanks();
        size_t start = FPos;
        value = 0;
        while (FPos < FText.size() && value < 1000 && FText[FPos] >= '0' && FText[FPos] <= '9')
            value = value * 10 + (FText[FPos++] - '0');
        return FPos > start;
    }
    // Leaves the position after any skipped blanks even when the text does not match. An empty
    // separator never matches, so it cannot pass for one.
    bool ReadChar(const std::string& c)
    {
        SkipBlanks();
        if (c.empty() || FText.compare(FPos, c.size(), c) != 0)
            return false;
        FPos += c.size();
        return true;
    }
    void SkipToDigit()
    {
        while (FPos < FText.size() && (FText[FPos] < '0' || FText[FPos] > '9'))
            ++FPos;
    }
    bool AtEnd() const { return FPos == FText.size(); }

private:
    const std::string& FText;
    size_t FPos { 0 };
};

bool ParseDateByOrder(const std::string& s, const std::string& format, int& y, int& m, int& d)
{
    const TFormatSettings& fs = FormatSettings();
    y = m = d = 0;
    TDateOrder order = GetDateOrder(format);
    TOrderReader reader(s);
    // With such a short format, any text before the first digit is passed over.
    if (!fs.ShortDateFormat.empty() && (fs.ShortDateFormat[0] == 'g' || fs.ShortDateFormat[0] == 'G'))
        reader.SkipToDigit();
    int n1 = 0, n2 = 0, n3 = 0;
    if (!reader.ReadNumber(n1) || !reader.ReadChar(fs.DateSeparator) || !reader.ReadNumber(n2))
        return false;
    if (reader.ReadChar(fs.DateSeparator)) {
        if (!reader.ReadNumber(n3))
            return false;
        switch (order) {
        case doMDY: m = n1; d = n2; y = n3; break;
        case doDMY: d = n1; m = n2; y = n3; break;
        case doYMD: y = n1; m = n2; d = n3; break;
        }
        y = ExpandTwoDigitYear(y);
    } else {
        // With two numbers the year is the current one, and both doMDY and doYMD put the month
        // first: "3/5" is 5 March.
        y = CurrentYear();
        if (order == doDMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // One closing separator is allowed, as in "5.3."; anything else left over fails AtEnd.
    reader.ReadChar(fs.DateSeparator);
    reader.SkipBlanks();
    return DatePartsValid(y, m, d) && reader.AtEnd();
}

}

bool FourDigitYear()
{
    return AnsiUpperCase(FormatSettings().ShortDateFormat).find("YYYY") != std::string::npos;
}

// Gives 0 for a month outside 1..12, so no day can be valid in it.
int DaysPerMonth(int year, int month)
{
    static constexpr int Days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    return Days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

TDateTime FirstDayOfNextMonth()
{
    int y, m, d;
    DecodeDate(Today(), y, m, d);
    return m == 12 ? EncodeDate(y + 1, 1, 1) : EncodeDate(y, m + 1, 1);
}

TDateTime FirstDayOfPrevMonth()
{
    int y, m, d;
    DecodeDate(Today(), y, m, d);
    return m == 1 ? EncodeDate(y - 1, 12, 1) : EncodeDate(y, m - 1, 1);
}

TDateTime LastDayOfPrevMonth()
{
    int y, m, d;
    DecodeDate(Today(), y, m, d);
    // Stepping back from the first of this month avoids working out the previous month's length or
    // a change of year.
    return EncodeDate(y, m, 1) - 1;
}

uint16_t ExtractDay(TDateTime date)
{
    return static_cast<uint16_t>(DecodeDateTime(date).Day);
}

uint16_t ExtractMonth(TDateTime date)
{
    return static_cast<uint16_t>(DecodeDateTime(date).Month);
}

uint16_t ExtractYear(TDateTime date)
{
    return static_cast<uint16_t>(DecodeDateTime(date).Year);
}

TDateTime IncDate(TDateTime date, int days, int months, int years)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    // Computed wide: the counts come from callers and may be anything.
    long long year = static_cast<long long>(y) + years + months / 12;
    // Division and remainder both keep the sign of months, so one correction by 12 is enough.
    // January 2024 less 14 months: the year drops to 2023, the month becomes -1, then 11, and the
    // year 2022.
    int month = m + months % 12;
    if (month < 1) {
        month += 12;
        --year;
    } else if (month > 12) {
        month -= 12;
        ++year;
    }
    if (year < 1 || year > 9999)
        throw EConvertError(Format("Дата вне допустимого диапазона: год %d", { static_cast<int>(std::max(std::min(year, 100000LL), -100000LL)) }));
    int newYear = static_cast<int>(year);
    // 31 January 2024 plus one month is 29 February. The days are added after this, so one more
    // day gives 1 March.
    d = std::min(d, DaysPerMonth(newYear, month));
    double frac = date - std::trunc(date);
    TDateTime whole = EncodeDate(newYear, month, d) + days;
    // The days may carry the date past either end of the calendar, which
    // the months and years above cannot.
    if (whole < EncodeDate(1, 1, 1) || whole > EncodeDate(9999, 12, 31))
        throw EConvertError(Format("Дата вне допустимого диапазона: %d дн. от %.4d-%.2d-%.2d", { days, newYear, month, d }));
    // Before day 0 the time of day is stored as a negative fraction: -1.25 is 06:00 of the day
    // before day 0. The fraction therefore takes the sign of the new day, which keeps the clock
    // time when a date crosses day 0.
    return whole < 0 ? whole - std::fabs(frac) : whole + std::fabs(frac);
}

TDateTime IncDay(TDateTime date, int delta)
{
    return date + delta;
}

TDateTime IncMonth(TDateTime date, int delta)
{
    return IncDate(date, 0, delta, 0);
}

TDateTime IncYear(TDateTime date, int delta)
{
    return IncDate(date, 0, 0, delta);
}

// Subtracts part by part and borrows as on paper. From 20 December 2023 to 5 February 2024: 12
// months are borrowed from the year, leaving 2 months; then December's 31 days are borrowed,
// giving 0 years, 1 month and 16 days.
void DateDiff(TDateTime date1, TDateTime date2, uint16_t& days, uint16_t& months, uint16_t& years)
{
    if (date1 > date2)
        std::swap(date1, date2);
    int y1, m1, d1, y2, m2, d2;
    DecodeDate(date1, y1, m1, d1);
    DecodeDate(date2, y2, m2, d2);
    int y = y2 - y1;
    int m = 0;
    int d = 0;
    if (m2 < m1) {
        m = 12;
        --y;
    }
    m += m2 - m1;
    if (d2 < d1) {
        d = DaysPerMonth(y1, m1);
        // In the same month with an earlier day, the borrow has to come from the year. The dates
        // are in order, so at least one year is there to give.
        if (m == 0) {
            --y;
            m = 11;
        } else {
            --m;
        }
    }
    d += d2 - d1;
    days = static_cast<uint16_t>(d);
    months = static_cast<uint16_t>(m);
    years = static_cast<uint16_t>(y);
}

// The order of the dates does not matter, as DateDiff sorts them. 1 month and 16 days give 1.75;
// from 21 odd days a full month is added, and below 2 nothing.
double MonthsBetween(TDateTime date1, TDateTime date2)
{
    uint16_t d, m, y;
    DateDiff(date1, date2, d, m, y);
    double result = y * 12.0 + m;
    if (d >= 21)
        result += 1.0;
    else if (d >= 15)
        result += 0.75;
    else if (d >= 7)
        result += 0.5;
    else if (d >= 2)
        result += 0.25;
    return result;
}

bool ValidDate(TDateTime date)
{
    if (!std::isfinite(date))
        return false;
    // DecodeDateTime answers 1899-12-30 for what it cannot decode; only the
    // value near 0 really is that day.
    TDateTimeParts p = DecodeDateTime(date);
    if (p.Year == 1899 && p.Month == 12 && p.Day == 30 && std::fabs(date) >= 1.0)
        return false;
    return DatePartsValid(p.Year, p.Month, p.Day);
}

int DaysInPeriod(TDateTime date1, TDateTime date2)
{
    if (!ValidDate(date1) || !ValidDate(date2))
        return 0;
    // The absolute difference makes the order of the dates irrelevant here, unlike in DaysBetween.
    return ClampToInt(std::fabs(WholeDays(date2) - WholeDays(date1)) + 1);
}

int DaysBetween(TDateTime date1, TDateTime date2)
{
    double n = WholeDays(date2) - WholeDays(date1) + 1;
    return n < 0 ? 0 : ClampToInt(n);
}

TDateTime IncTime(TDateTime time, int hours, int minutes, int seconds, int msecs)
{
    // 64-bit: large counts would overflow the 32-bit sum and land on a
    // wrong time instead of a far one.
    long long ms = static_cast<long long>(hours % 24) * MSecsPerHour + static_cast<long long>(minutes) * 60000
        + static_cast<long long>(seconds) * 1000 + msecs;
    // Whole days of the hours are added apart from the rest: 25 hours are 1 day and 3,600,000 ms.
    TDateTime result = time + hours / 24 + static_cast<double>(ms) / MSecsPerDay;
    // A clock time stepped back past midnight wraps round: 06:00 less 7 hours becomes 23:00. Just
    // one day is added.
    if (result < 0)
        result += 1;
    return result;
}

TDateTime IncHour(TDateTime time, int delta) { return IncTime(time, delta, 0, 0, 0); }
TDateTime IncMinute(TDateTime time, int delta) { return IncTime(time, 0, delta, 0, 0); }
TDateTime IncSecond(TDateTime time, int delta) { return IncTime(time, 0, 0, delta, 0); }
TDateTime IncMSec(TDateTime time, int delta) { return IncTime(time, 0, 0, 0, delta); }

TDateTime CutTime(TDateTime date)
{
    return WholeDays(date);
}

int CurrentYear()
{
    return DecodeDateTime(Clock().Now()).Year;
}

// The first D, E, Y or M decides, in either letter case, and E counts as a year. Other characters
// are passed over; a format with none of these letters is doDMY.
TDateOrder GetDateOrder(const std::string& dateFormat)
{
    for (char c : dateFormat) {
        switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'D': return doDMY;
        case 'E': case 'Y': return doYMD;
        case 'M': return doMDY;
        default: break;
        }
    }
    return doDMY;
}

int MonthFromName(const std::string& s, int maxLen)
{
    if (s.empty())
        return 0;
    std::string prefix = FirstChars(s, maxLen);
    const auto& names = FormatSettings().LongMonthNames;
    for (int m = 0; m < 12; ++m) {
        const std::string& name = names[static_cast<size_t>(m)];
        // The first match wins, so with English names "Ma" is March and "May" needs all three
        // letters. Empty names are skipped.
        if (!name.empty() && SameText(FirstChars(name, maxLen), prefix))
            return m + 1;
    }
    return 0;
}

// In 2024 with an offset of 60 the base century is 1900 and the window starts at 1964: 64 gives
// 1964, while 63 gives 1963, which is too early and becomes 2063. Years from 100 up are taken as
// typed.
int ExpandTwoDigitYear(int year)
{
    // A negative year is a blank one: it stays blank and fails the date.
    if (year < 0 || year >= 100)
        return year;
    int current = CurrentYear();
    year += (current - CenturyOffset) / 100 * 100;
    if (CenturyOffset > 0 && year < current - CenturyOffset)
        year += 100;
    return year;
}

bool TryParseDate(const std::string& dateFormat, const std::string& s, TDateTime& date)
{
    // Only a truly empty text is NullDate. A mask with nothing filled in still holds its
    // separators, so it fails to parse.
    if (s.empty()) {
        date = NullDate;
        return true;
    }
    int y, m, d;
    if (!ParseDateByFormat(dateFormat, s, y, m, d))
        return false;
    return TryEncodeDate(y, m, d, date);
}

TDateTime StrToDateFmt(const std::string& dateFormat, const std::string& s)
{
    TDateTime date;
    if (!TryParseDate(dateFormat, s, date))
        throw EConvertError(Format("''%s'' не является правильной датой", { s }));
    return date;
}

TDateTime StrToDateDef(const std::string& s, TDateTime defaultDate)
{
    return StrToDateFmtDef(FormatSettings().ShortDateFormat, s, defaultDate);
}

TDateTime StrToDateFmtDef(const std::string& dateFormat, const std::string& s, TDateTime defaultDate)
{
    TDateTime date;
    // An empty text parses, so it gives NullDate and not the default. The default loses its time
    // of day, to match a parsed date.
    return TryParseDate(dateFormat, s, date) ? date : CutTime(defaultDate);
}

std::string DefDateFormat(bool fourDigitYear)
{
    switch (GetDateOrder(FormatSettings().ShortDateFormat)) {
    case doMDY: return fourDigitYear ? "MM/DD/YYYY" : "MM/DD/YY";
    case doYMD: return fourDigitYear ? "YYYY/MM/DD" : "YY/MM/DD";
    case doDMY: break;
    }
    return fourDigitYear ? "DD/MM/YYYY" : "DD/MM/YY";
}

// The digit groups must line up with DefDateFormat, because parsing reads fields by character
// position. With two-digit years all orders share one mask; with four, the long group moves to the
// front for doYMD. The last mask field is the character shown for blanks.
std::string DefDateMask(char blanksChar, bool fourDigitYear)
{
    std::string mask = "!99/99/99;1;";
    if (fourDigitYear)
        mask = GetDateOrder(FormatSettings().ShortDateFormat) == doYMD ? "!9999/99/99;1;" : "!99/99/9999;1;";
    return mask + blanksChar;
}

std::string FormatLongDate(TDateTime date)
{
    std::string text = FormatDateTime(FormatSettings().LongDateFormat, date);
    // Removes trailing blanks and control characters. Without the unsigned cast, the bytes of
    // Cyrillic letters would be negative where char is signed and would be cut off as well.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

std::string FormatLongDateTime(TDateTime date)
{
    // NullDate shows as nothing here, whereas FormatLongDate formats it like any other date.
    if (date == NullDate)
        return {};
    return FormatLongDate(date) + FormatDateTime(" " + FormatSettings().ShortTimeFormat, date);
}
