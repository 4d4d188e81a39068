/*
 * Keeps the one settings table and writes and reads dates and times by it. Writing walks a pattern
 * run by run; reading takes the order of day, month and year from the short date format and moves
 * one shared position through the text until a step fails or the text ends. Replacing the table
 * stores it and then calls the listeners, and the guard takes the same path on entry and exit.
 * Neither the table nor the listener list has a lock, so one thread must not change them while
 * another uses them.
 */
#include "platform/core/format_settings.h"

#include "platform/core/exception.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// Built on first use, so static constructors in other files can already reach it.
TFormatSettings& Table()
{
    static TFormatSettings table;
    return table;
}

// The width is a minimum: 5 at width 2 gives "05", while 12 at width 1 stays "12".
std::string PadSetting(int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// Case is ignored, so "Mm" is one run of two, which the callers judge by its first letter. The
// result is at least 1, which keeps their loops moving.
size_t SettingRunLength(const std::string& format, size_t i)
{
    size_t n = 1;
    while (i + n < format.size() && std::tolower(static_cast<unsigned char>(format[i + n])) == std::tolower(static_cast<unsigned char>(format[i])))
        ++n;
    return n;
}

// The order in which a format names its fields: 'd', 'M', 'y' for a date,
// 'h', 'm', 's', 'z' for a time.
std::vector<char> FieldOrder(const std::string& format)
{
    // A run counts once, so "dd.MM.yyyy" gives d, M, y; other characters are stepped over one at a
    // time.
    std::vector<char> order;
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        char field = 0;
        switch (c) {
        case 'd': field = 'd'; break;
        case 'M': field = 'M'; break;
        case 'y': field = 'y'; break;
        case 'H': case 'h': field = 'h'; break;
        case 'm': case 'n': field = 'm'; break;
        case 's': field = 's'; break;
        case 'z': field = 'z'; break;
        default: break;
        }
        size_t n = field ? SettingRunLength(format, i) : 1;
        if (field)
            order.push_back(field);
        i += n;
    }
    return order;
}

// Reads up to maxDigits digits; false when there is none.
bool ReadSettingNumber(const std::string& text, size_t& pos, int maxDigits, int& value)
{
    size_t start = pos;
    value = 0;
    // Digits beyond maxDigits are left for the caller: "20245" read with 4 gives 2024 and leaves
    // pos at the 5.
    while (pos < text.size() && pos - start < static_cast<size_t>(maxDigits) && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos > start;
}

// Leaves pos alone when the separator is not there, which lets ReadTime try for seconds that may
// be missing.
bool SkipSeparator(const std::string& text, size_t& pos, const std::string& separator)
{
    if (text.compare(pos, separator.size(), separator) != 0)
        return false;
    pos += separator.size();
    return true;
}

bool ReadDate(const std::string& text, size_t& pos, TDateTime& date)
{
    const TFormatSettings& fs = Table();
    int day = 0, month = 0, year = 0;
    std::vector<char> order = FieldOrder(fs.ShortDateFormat);
    bool first = true;
    for (char field : order) {
        // Between two fields the text must have DateSeparator, whatever characters the format
        // itself has there.
        if (field != 'd' && field != 'M' && field != 'y')
            continue;
        if (!first && !SkipSeparator(text, pos, fs.DateSeparator))
            return false;
        first = false;
        // Kept to count the year's digits: "24" is taken as 2024, while "0024" stays the year 24.
        size_t start = pos;
        int value;
        if (!ReadSettingNumber(text, pos, field == 'y' ? 4 : 2, value))
            return false;
        if (field == 'd') day = value;
        else if (field == 'M') month = value;
        else year = pos - start <= 2 ? 2000 + value : value;
    }
    return TryEncodeDate(year, month, day, date);
}

// Hour and minute are required, in this order whatever the time format says. Text after the last
// field read is left for the caller to judge.
bool ReadTime(const std::string& text, size_t& pos, TDateTime& time)
{
    const TFormatSettings& fs = Table();
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!ReadSettingNumber(text, pos, 2, hour) || !SkipSeparator(text, pos, fs.TimeSeparator) || !ReadSettingNumber(text, pos, 2, minute))
        return false;
    if (SkipSeparator(text, pos, fs.TimeSeparator)) {
        if (!ReadSettingNumber(text, pos, 2, second))
            return false;
        // A point is accepted beside the settings' own separator: under the Russian table
        // "7:08:09.250" and "7:08:09,250" both give 250 milliseconds.
        if (pos < text.size() && (text[pos] == '.' || text.compare(pos, fs.DecimalSeparator.size(), fs.DecimalSeparator) == 0)) {
            pos += text[pos] == '.' ? 1 : fs.DecimalSeparator.size();
            if (!ReadSettingNumber(text, pos, 3, msec))
                return false;
        }
    }
    return TryEncodeTime(hour, minute, second, msec, time);
}

}

TFormatSettings& FormatSettings()
{
    return Table();
}

namespace {

struct TListeners {
    int NextId { 1 };
    std::vector<std::pair<int, TFormatSettingsListener>> Entries;
};

TListeners& Listeners()
{
    static TListeners listeners;
    return listeners;
}

}

// The table is replaced before the listeners run, so they already read the new settings. A
// listener removed during the round is still called in it, so what it captured must live until the
// round ends.
void SetFormatSettings(const TFormatSettings& settings)
{
    Table() = settings;
    // A copy: a listener may add or remove listeners.
    auto entries = Listeners().Entries;
    for (auto& entry : entries)
        entry.second();
}

// Ids count up from 1 and are not reused after a removal, so an old id cannot take out a newer
// listener.
int AddFormatSettingsListener(TFormatSettingsListener listener)
{
    TListeners& l = Listeners();
    l.Entries.emplace_back(l.NextId, std::move(listener));
    return l.NextId++;
}

void RemoveFormatSettingsListener(int id)
{
    auto& entries = Listeners().Entries;
    std::erase_if(entries, [id](const auto& entry) { return entry.first == id; });
}

// Nested guards must end in reverse order, since each puts back the table it found.
TFormatSettingsGuard::TFormatSettingsGuard(const TFormatSettings& settings)
    : FPrevious(Table())
{
    SetFormatSettings(settings);
}

TFormatSettingsGuard::~TFormatSettingsGuard()
{
    SetFormatSettings(FPrevious);
}

std::string FormatDateTime(const std::string& format, TDateTime value)
{
    // Throws before any text is built when the value is no valid date, so Month is 1 to 12 and can
    // index the name tables.
    TDateTimeParts p = DecodeValidDateTime(value);
    const TFormatSettings& fs = Table();
    bool hasDay = format.find('d') != std::string::npos;
    std::string out;
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        if (c == '\'' || c == '"') {
            size_t end = format.find(c, i + 1);
            // An unclosed quote takes the rest of the pattern as literal text; i then lies past
            // the end and the loop stops.
            if (end == std::string::npos)
                end = format.size();
            out.append(format, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        size_t n = SettingRunLength(format, i);
        switch (c) {
        case 'd': out += PadSetting(p.Day, n >= 2 ? 2 : 1); break;
        case 'M':
            if (n >= 4)
                out += (hasDay ? fs.GenitiveMonthNames : fs.LongMonthNames)[p.Month - 1];
            else
                out += PadSetting(p.Month, n >= 2 ? 2 : 1);
            break;
        // For 2024 a run of three or more gives "2024", a shorter one "24".
        case 'y': out += n >= 3 ? PadSetting(p.Year, 4) : PadSetting(p.Year % 100, 2); break;
        case 'H': case 'h': out += PadSetting(p.Hour, n >= 2 ? 2 : 1); break;
        case 'm': case 'n': out += PadSetting(p.Minute, n >= 2 ? 2 : 1); break;
        case 's': out += PadSetting(p.Second, n >= 2 ? 2 : 1); break;
        case 'z': out += PadSetting(p.MSec, n >= 3 ? 3 : 1); break;
        // Separators are copied from the pattern, not from DateSeparator or TimeSeparator, so the
        // two must agree for written text to be read back.
        default: out.append(format, i, n); break;
        }
        i += n;
    }
    return out;
}

std::string DateTimeToStr(TDateTime value)
{
    return FormatDateTime(Table().ShortDateFormat, value) + " " + FormatDateTime(Table().LongTimeFormat, value);
}

// Works on local values, so value is untouched when the result is false.
bool TryStrToDateTime(const std::string& text, TDateTime& value)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    TDateTime date;
    if (!ReadDate(text, pos, date))
        return false;
    TDateTime time = 0;
    size_t blanks = pos;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos < text.size()) {
        // Without a blank after the date the rest is refused, so digits left over from the year
        // are not read as an hour.
        if (pos == blanks || !ReadTime(text, pos, time))
            return false;
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (pos != text.size())
            return false;
    }
    // Before day zero the time is still counted away from zero: day -2 at 6:00 is -2.25, not
    // -1.75.
    value = date < 0 ? date - time : date + time;
    return true;
}

std::string DateToStr(TDateTime value)
{
    return FormatDateTime(Table().ShortDateFormat, value);
}

std::string TimeToStr(TDateTime value)
{
    return FormatDateTime(Table().LongTimeFormat, value);
}

TDateTime StrToDate(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    TDateTime date = 0;
    bool ok = ReadDate(text, pos, date);
    // Blanks around the date are allowed, but a time after it is an error.
    while (ok && pos < text.size() && text[pos] == ' ')
        ++pos;
    if (!ok || pos != text.size())
        throw EConvertError("'" + text + "' не является правильной датой");
    return date;
}
