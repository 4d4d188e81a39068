#pragma once

#include "platform/core/date_time.h"

#include <string>
#include <vector>

// The date ranges the events viewer offers, in the order of its list.
enum TEventsDateType {
    edtAny = 0,
    edtToday = 1,
    edtYesterday = 2,
    edtLastDay = 3,
    edtThisWeek = 4,
    edtLastWeek = 5,
    edtThisMonth = 6,
    edtLastMonth = 7,
    edtGiven = 8,
};

// The event codes the viewer lets the user tick, in list order: 0 to 39
// without the reserved 27 to 31 and 32.
const std::vector<int>& ViewerEventCodes();

// What the viewer's controls say, as the filter needs it.
struct TEventsFilterChoice {
    int DateType { edtAny };
    bool UseDateFrom { false };
    bool UseTimeFrom { false };
    bool UseDateTo { false };
    bool UseTimeTo { false };
    TDateTime DateFrom { 0 };
    TDateTime TimeFrom { 0 };
    TDateTime DateTo { 0 };
    TDateTime TimeTo { 0 };
    // The card holder's name; empty: any.
    std::string User;
    // The card number as typed.
    std::string CardText;
    // 0: any device type.
    int DeviceType { 0 };
    // One flag per code of ViewerEventCodes(); missing flags count as ticked.
    std::vector<bool> Ticked;
};

// The events table's filter text for the choice at the time now; empty when
// it lets every row through. Date literals are written in the short date
// and long time formats, which the table's filter reads back. A name is
// quoted with its apostrophes doubled; a card text that is no 32-bit
// integer, or is 0, adds no clause. Event kinds: with all ticked or all
// unticked no clause is added; otherwise the unticked codes are excluded,
// so codes the list does not name are never hidden.
std::string BuildEventsFilter(const TEventsFilterChoice& choice, TDateTime now);
