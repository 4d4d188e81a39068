/*
 * Turns a date and time value into text by walking a pattern from left to right. The constructor
 * decodes the value once and scans the whole pattern for a 12-hour marker, because an hour can
 * stand before the marker that changes it. Run then calls Token until the pattern is used up; each
 * call appends to one output string and gives back the next position. Formats taken from the
 * settings are expanded through FormatDateTime with the same value. One flag carried from token to
 * token, set by an hour, decides whether m or mm means month or minute.
 */
#include "platform/core/classic_date_format.h"

#include "platform/core/ascii_case.h"
#include "platform/core/format_settings.h"

#include <cmath>

namespace {

// value in decimal with leading zeros to width digits. Reports format a
// date for every record, so this stays off the printf machinery.
std::string Pad(int value, int width)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic stays defined for the lowest int, which has no positive
    // counterpart.
    unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char digits[16];
    int n = 0;
    // Digits come out lowest first and are written back in reverse below; testing at the end gives
    // zero its one digit.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // Pad(7, 3) gives "007" and Pad(-5, 3) gives "-05"; a number longer than width is not cut.
    std::string text;
    if (negative)
        text += '-';
    // The sign counts towards the width, as "%0*d" counts it.
    for (int i = n + (negative ? 1 : 0); i < width; ++i)
        text += '0';
    while (n > 0)
        text += digits[--n];
    return text;
}

// Counts the same letter from i on without regard to case, so "Mm" is a run of 2. i must lie
// inside the format.
size_t RunLength(const std::string& format, size_t i)
{
    size_t n = 1;
    while (i + n < format.size() && AsciiLowerCase(format[i + n]) == AsciiLowerCase(format[i]))
        ++n;
    return n;
}

// word has to be in lower case, since only text is folded. A text that ends before word does is no
// match.
bool StartsWithNoCase(const std::string& text, size_t pos, const char* word)
{
    for (size_t k = 0; word[k]; ++k)
        if (pos + k >= text.size() || AsciiLowerCase(text[pos + k]) != word[k])
            return false;
    return true;
}

// Whether the pattern has a 12-hour marker anywhere outside quotes.
bool HasMarker(const std::string& format)
{
    char quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (quote) {
            // Only the same kind of quote closes the text, as in Token; both must agree on what is
            // literal.
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p")
                   || StartsWithNoCase(format, i, "ampm")) {
            return true;
        }
    }
    return false;
}

class TClassicFormatter final {
public:
    TClassicFormatter(const std::string& format, TDateTime value)
        : FFormat(format)
        , FValue(value)
        , FParts(DecodeValidDateTime(value))
        , FTwelve(HasMarker(format))
    {
    }

    std::string Run()
    {
        for (size_t i = 0; i < FFormat.size();)
            i = Token(i);
        return FOut;
    }

private:
    // Writes the token at i; the position after it.
    size_t Token(size_t i)
    {
        const TFormatSettings& fs = FormatSettings();
        char c = FFormat[i];
        if (c == '\'' || c == '"') {
            size_t end = FFormat.find(c, i + 1);
            // An unclosed quote makes the rest literal. The position returned is then one past the
            // end, which still stops the loop in Run.
            if (end == std::string::npos)
                end = FFormat.size();
            FOut.append(FFormat, i + 1, end - i - 1);
            return end + 1;
        }
        // The marker is cut from the pattern, so its case is kept: "AM/PM" gives "AM" at 9 hours
        // and "PM" at 15.
        if (StartsWithNoCase(FFormat, i, "am/pm"))
            return Marker(i, 5, FParts.Hour < 12 ? std::string(FFormat, i, 2) : std::string(FFormat, i + 3, 2));
        if (StartsWithNoCase(FFormat, i, "a/p"))
            return Marker(i, 3, std::string(1, FParts.Hour < 12 ? FFormat[i] : FFormat[i + 2]));
        if (StartsWithNoCase(FFormat, i, "ampm")) {
            const std::string& marker = FParts.Hour < 12 ? fs.TimeAMString : fs.TimePMString;
            return Marker(i, 4, marker);
        }
        size_t n = RunLength(FFormat, i);
        switch (AsciiLowerCase(c)) {
        case 'c':
            FOut += ::FormatDateTime(fs.ShortDateFormat, FValue);
            if (FParts.Hour || FParts.Minute || FParts.Second || FParts.MSec)
                FOut += " " + ::FormatDateTime(fs.LongTimeFormat, FValue);
            return i + 1;
        case 'd': Day(n); break;
        case 'm': Month(n); break;
        // For 2005, y and yy give "05", longer runs "2005".
        case 'y': FOut += n <= 2 ? Pad(FParts.Year % 100, 2) : Pad(FParts.Year, 4); break;
        case 'h': {
            int hour = FParts.Hour;
            // Hours 0 and 12 both show as 12, and 15 shows as 3.
            if (FTwelve)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            FOut += Pad(hour, n >= 2 ? 2 : 1);
            FAfterHour = true;
            return i + n;
        }
        case 'n': FOut += Pad(FParts.Minute, n >= 2 ? 2 : 1); break;
        case 's': FOut += Pad(FParts.Second, n >= 2 ? 2 : 1); break;
        case 'z': FOut += Pad(FParts.MSec, n >= 3 ? 3 : 1); break;
        case 't': FOut += ::FormatDateTime(n >= 2 ? fs.LongTimeFormat : fs.ShortTimeFormat, FValue); break;
        // Separators and plain characters return without clearing FAfterHour, so the mm in "hh:mm"
        // is still the minute.
        case '/': FOut += fs.DateSeparator; return i + 1;
        case ':': FOut += fs.TimeSeparator; return i + 1;
        default: FOut += c; return i + 1;
        }
        // In "hh:mm mm" the first mm is the minute and, the flag being cleared here, the second is
        // the month.
        FAfterHour = false;
        return i + n;
    }

    size_t Marker(size_t i, size_t length, const std::string& text)
    {
        FOut += text;
        FAfterHour = false;
        return i + length;
    }

    void Day(size_t n)
    {
        const TFormatSettings& fs = FormatSettings();
        // DayOfWeek counts from 1, the name tables from 0.
        int weekDay = FParts.DayOfWeek - 1;
        switch (n) {
        case 1: FOut += Pad(FParts.Day, 1); break;
        case 2: FOut += Pad(FParts.Day, 2); break;
        case 3: FOut += fs.ShortDayNames[static_cast<size_t>(weekDay)]; break;
        case 4: FOut += fs.LongDayNames[static_cast<size_t>(weekDay)]; break;
        case 5: FOut += ::FormatDateTime(fs.ShortDateFormat, FValue); break;
        default: FOut += ::FormatDateTime(fs.LongDateFormat, FValue); break;
        }
    }

    void Month(size_t n)
    {
        const TFormatSettings& fs = FormatSettings();
        // A run of three or more is a month name even after an hour.
        if (FAfterHour && n <= 2) {
            FOut += Pad(FParts.Minute, n == 2 ? 2 : 1);
            return;
        }
        size_t month = static_cast<size_t>(FParts.Month - 1);
        if (n == 1)
            FOut += Pad(FParts.Month, 1);
        else if (n == 2)
            FOut += Pad(FParts.Month, 2);
        else if (n == 3)
            FOut += fs.ShortMonthNames[month];
        else
            FOut += fs.LongMonthNames[month];
    }

    // Held by reference, so the caller's string must outlive the formatter.
    const std::string& FFormat;
    TDateTime FValue;
    TDateTimeParts FParts;
    bool FTwelve { false };
    bool FAfterHour { false };
    std::string FOut;
};

}

std::string FormatDateTimeClassic(const std::string& format, TDateTime value)
{
    return TClassicFormatter(format, value).Run();
}
