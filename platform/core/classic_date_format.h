#pragma once

#include "platform/core/date_time.h"

#include <string>

// Formats a date and time by the pattern dialect templates and scripts
// write, everything else copied as it stands ('...' or "..." quote literal
// text); letters are matched without regard to case:
//   c       the short date, and the long time when the time is not midnight
//   d dd    day     ddd dddd  short and long day name
//   ddddd dddddd  the short and the long date format
//   m mm    month, or minute right after an hour   mmm mmmm  month name
//   yy yyyy year    h hh  hour    n nn  minute    s ss  second
//   z zzz   milliseconds          t tt  the short and the long time format
//   am/pm a/p  the 12-hour clock with that marker; ampm the settings' markers
//   /  the settings' date separator    :  the settings' time separator
// Throws EConvertError for a value that is no date of the years 1 to 9999.
std::string FormatDateTimeClassic(const std::string& format, TDateTime value);
