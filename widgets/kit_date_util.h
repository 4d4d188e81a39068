#pragma once

#include "platform/core/date_time.h"

#include <cstdint>
#include <string>

// The kit's calendar arithmetic and its tolerant reading of typed dates.
// Dates are TDateTime values; the locale parts (date order, separator,
// month names) come from FormatSettings().

enum TDateOrder { doMDY, doDMY, doYMD };
enum TDayOfWeekName { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
// A set of TDayOfWeekName: bit n stands for day n.
using TDaysOfWeek = uint8_t;

// Two-digit years fall into [current year - CenturyOffset, current year +
// 99 - CenturyOffset].
extern uint8_t CenturyOffset;
// True when the short date format writes the year with four digits; read
// from the format table on every call, so a replaced table is followed.
bool FourDigitYear();

int DaysPerMonth(int year, int month);
TDateTime FirstDayOfNextMonth();
TDateTime FirstDayOfPrevMonth();
TDateTime LastDayOfPrevMonth();
uint16_t ExtractDay(TDateTime date);
uint16_t ExtractMonth(TDateTime date);
uint16_t ExtractYear(TDateTime date);

// Moves the date by whole months and years first (a day past the new
// month's end becomes its last day), then by days; the time of day stays.
TDateTime IncDate(TDateTime date, int days, int months, int years);
TDateTime IncDay(TDateTime date, int delta);
TDateTime IncMonth(TDateTime date, int delta);
TDateTime IncYear(TDateTime date, int delta);
// The calendar distance from the earlier to the later date.
void DateDiff(TDateTime date1, TDateTime date2, uint16_t& days, uint16_t& months, uint16_t& years);
// Whole months between the dates, with the odd days rounded to quarters.
double MonthsBetween(TDateTime date1, TDateTime date2);
bool ValidDate(TDateTime date);
// Both dates counted: 1 for the same day; 0 unless both dates are valid.
int DaysInPeriod(TDateTime date1, TDateTime date2);
// From date1 to date2, both counted; 0 when date2 is before date1.
int DaysBetween(TDateTime date1, TDateTime date2);

TDateTime IncTime(TDateTime time, int hours, int minutes, int seconds, int msecs);
TDateTime IncHour(TDateTime time, int delta);
TDateTime IncMinute(TDateTime time, int delta);
TDateTime IncSecond(TDateTime time, int delta);
TDateTime IncMSec(TDateTime time, int delta);
TDateTime CutTime(TDateTime date);
int CurrentYear();

TDateOrder GetDateOrder(const std::string& dateFormat);
// The month 1..12 whose name agrees with s in its first maxLen characters,
// letter case aside; 0 for none.
int MonthFromName(const std::string& s, int maxLen);
int ExpandTwoDigitYear(int year);

// Reads a typed date: first against the format's field positions, then as
// numbers in the format's date order. An empty text is NullDate.
bool TryParseDate(const std::string& dateFormat, const std::string& s, TDateTime& date);
// EConvertError "''text'' не является правильной датой" for a text that is
// no date.
TDateTime StrToDateFmt(const std::string& dateFormat, const std::string& s);
TDateTime StrToDateDef(const std::string& s, TDateTime defaultDate);
TDateTime StrToDateFmtDef(const std::string& dateFormat, const std::string& s, TDateTime defaultDate);

// The kit's date format and edit mask in the short date format's order; "/"
// stands for the date separator.
std::string DefDateFormat(bool fourDigitYear);
std::string DefDateMask(char blanksChar, bool fourDigitYear);
std::string FormatLongDate(TDateTime date);
std::string FormatLongDateTime(TDateTime date);
