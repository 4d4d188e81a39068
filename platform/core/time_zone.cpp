#include "platform/core/time_zone.h"

#include <ctime>

int LocalUtcOffsetMinutes(TDateTime local)
{
    TDateTimeParts p = DecodeDateTime(local);
    std::tm t {};
    t.tm_year = p.Year - 1900;
    t.tm_mon = p.Month - 1;
    t.tm_mday = p.Day;
    t.tm_hour = p.Hour;
    t.tm_min = p.Minute;
    t.tm_sec = p.Second;
    // Let the system decide whether daylight saving time applies then.
    t.tm_isdst = -1;
    if (std::mktime(&t) == static_cast<std::time_t>(-1))
        return 0;
    return static_cast<int>(t.tm_gmtoff / 60);
}
