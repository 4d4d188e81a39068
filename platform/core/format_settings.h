#pragma once

#include "platform/core/date_time.h"

#include <array>
#include <functional>
#include <string>

// The one table of number and date formats the program writes and reads
// texts with. It starts as the Russian table; the application may replace it
// from the user's locale, tests pin it with TFormatSettingsGuard.
struct TFormatSettings {
    std::string DecimalSeparator { "," };
    std::string ThousandSeparator { "\u00A0" };
    // The currency symbol money amounts are written with.
    std::string CurrencyString { "р." };
    std::string DateSeparator { "." };
    std::string TimeSeparator { ":" };
    std::string ShortDateFormat { "dd.MM.yyyy" };
    std::string LongTimeFormat { "H:mm:ss" };
    std::string ShortTimeFormat { "H:mm" };
    std::string LongDateFormat { "d MMMM yyyy 'г.'" };
    std::string TimeAMString {};
    std::string TimePMString {};
    // January to December, as a month stands alone (a calendar's title, a
    // typed month name).
    std::array<std::string, 12> LongMonthNames { "Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль",
        "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь" };
    // The same months as they follow a day number ("5 марта").
    std::array<std::string, 12> GenitiveMonthNames { "января", "февраля", "марта", "апреля", "мая", "июня",
        "июля", "августа", "сентября", "октября", "ноября", "декабря" };
    std::array<std::string, 12> ShortMonthNames { "янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен",
        "окт", "ноя", "дек" };
    // Sunday to Saturday.
    std::array<std::string, 7> ShortDayNames { "Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб" };
    std::array<std::string, 7> LongDayNames { "воскресенье", "понедельник", "вторник", "среда", "четверг",
        "пятница", "суббота" };
    // Between the items of a list typed as one text.
    std::string ListSeparator { ";" };
    // Where the currency symbol goes: 0 "р.1", 1 "1р.", 2 "р. 1", 3 "1 р.".
    int CurrencyFormat { 3 };
    int CurrencyDecimals { 2 };
};

TFormatSettings& FormatSettings();

// Replaces the whole table and then tells every listener, so that controls
// showing dates or numbers can show them anew.
void SetFormatSettings(const TFormatSettings& settings);
using TFormatSettingsListener = std::function<void()>;
// An id for RemoveFormatSettingsListener. Listeners run on the thread that
// replaced the table, in the order they were added.
int AddFormatSettingsListener(TFormatSettingsListener listener);
void RemoveFormatSettingsListener(int id);

// Replaces the table for its lifetime and puts the previous one back, both
// times as SetFormatSettings does.
class TFormatSettingsGuard final {
public:
    explicit TFormatSettingsGuard(const TFormatSettings& settings);
    ~TFormatSettingsGuard();
    TFormatSettingsGuard(const TFormatSettingsGuard&) = delete;
    TFormatSettingsGuard& operator=(const TFormatSettingsGuard&) = delete;

private:
    TFormatSettings FPrevious;
};

// Formats a date and time by a pattern of these tokens, everything else
// copied as it stands ('...' or "..." quote literal text):
//   d dd  day      M MM  month    yy yyyy  year
//   MMMM  the month's name: genitive when the pattern has a day, else the
//         stand-alone name
//   H HH h hh  hour (24-hour)     m mm n nn  minute    s ss  second
//   z zzz  milliseconds
// A value that is no date of the years 1 to 9999, or NaN, throws EConvertError
// naming it; so do DateTimeToStr, DateToStr and TimeToStr.
std::string FormatDateTime(const std::string& format, TDateTime value);

// The date and time in the short date and long time formats, joined by one
// blank: the form in which dates travel as text (filters, for instance).
std::string DateTimeToStr(TDateTime value);

// Reads "date[ time]" written in the short date format, the time in the long
// time format (seconds and milliseconds may be left out). False for anything
// else, including a day or time that does not exist.
bool TryStrToDateTime(const std::string& text, TDateTime& value);

// The date in the short date format, the time in the long time format.
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);

// Reads a date written in the short date format; EConvertError naming the
// text for anything else, a day that does not exist included.
TDateTime StrToDate(const std::string& text);
