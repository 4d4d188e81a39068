/*
 * Turns the viewer's choice into one filter text. BuildEventsFilter gathers date, holder, card and
 * device conditions as separate clauses, joins them with "and", and then appends a bracketed group
 * that excludes the unticked event codes. ViewerEventCodes links list positions to codes, so the
 * tick flags have to be in its order.
 */
#include "app/events_filter.h"

#include "platform/core/format_settings.h"
#include "platform/core/integer_text.h"

#include <cstdint>

namespace {

std::string DateText(TDateTime date) { return FormatDateTime(FormatSettings().ShortDateFormat, date); }
std::string TimeText(TDateTime time) { return FormatDateTime(FormatSettings().LongTimeFormat, time); }

// "DateTime op 'date time'": the date's day with the time's time of day.
std::string DateClause(const char* op, TDateTime date, TDateTime time)
{
    return std::string("DateTime ") + op + " '" + DateText(date) + " " + TimeText(time) + "'";
}

// Doubling the apostrophe keeps a name from ending the literal early: O'Brien becomes 'O''Brien'.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

}

// The list is built on the first call and shared afterwards. It holds 34 codes, so from position
// 27 on position and code differ: position 27 is code 33.
const std::vector<int>& ViewerEventCodes()
{
    static const std::vector<int> codes = [] {
        std::vector<int> list;
        for (int code = 0; code <= 39; ++code)
            if (code < 27 || code > 32)
                list.push_back(code);
        return list;
    }();
    return codes;
}

std::string BuildEventsFilter(const TEventsFilterChoice& choice, TDateTime now)
{
    const TDateTime today = DateOf(now);
    const TDateTime midnight = 0;
    // An unticked time widens its bound to the edge of the day: midnight below, the last
    // millisecond above.
    const TDateTime tf = choice.UseTimeFrom ? TimeOf(choice.TimeFrom) : midnight;
    const TDateTime tt = choice.UseTimeTo ? TimeOf(choice.TimeTo) : EncodeTime(23, 59, 59, 999);
    const TDateTimeParts parts = DecodeDateTime(today);
    const TDateTime firstOfMonth = EncodeDate(parts.Year, parts.Month, 1);

    std::vector<std::string> clauses;
    switch (choice.DateType) {
    case edtToday:
        clauses.push_back(DateClause(">=", today, tf));
        if (choice.UseTimeTo)
            clauses.push_back(DateClause("<=", today, tt));
        break;
    case edtYesterday:
        clauses.push_back(DateClause(">=", today - 1, tf));
        clauses.push_back(DateClause("<=", today - 1, tt));
        break;
    case edtLastDay: {
        TDateTime since = now - 1;
        clauses.push_back(DateClause(">=", DateOf(since), TimeOf(since)));
        break;
    }
    case edtThisWeek: {
        // DayOfWeek counts from Sunday = 1, while the week here starts on Monday. Wednesday (4)
        // goes back 2 days, Monday (2) none and Sunday 6.
        int back = parts.DayOfWeek == 1 ? 6 : parts.DayOfWeek - 2;
        clauses.push_back(DateClause(">=", today - back, midnight));
        break;
    }
    case edtLastWeek: {
        // Here w is Monday = 1 to Sunday = 7. On a Wednesday (3) the range runs from today - 9,
        // last week's Monday, up to but excluding today - 2, this week's Monday.
        int w = parts.DayOfWeek == 1 ? 7 : parts.DayOfWeek - 1;
        clauses.push_back(DateClause(">=", today - (w + 6), midnight));
        clauses.push_back(DateClause("<", today - (w - 1), midnight));
        break;
    }
    case edtThisMonth:
        clauses.push_back(DateClause(">=", firstOfMonth, midnight));
        break;
    case edtLastMonth: {
        // January has no month before it in the same year, so it steps back to December of the
        // previous one.
        TDateTime previous = parts.Month == 1 ? EncodeDate(parts.Year - 1, 12, 1)
                                              : EncodeDate(parts.Year, parts.Month - 1, 1);
        clauses.push_back(DateClause(">=", previous, midnight));
        clauses.push_back(DateClause("<", firstOfMonth, midnight));
        break;
    }
    case edtGiven:
        // A time counts only together with its ticked date; without the date that side stays open.
        if (choice.UseDateFrom)
            clauses.push_back(DateClause(">=", DateOf(choice.DateFrom), tf));
        if (choice.UseDateTo)
            clauses.push_back(DateClause("<=", DateOf(choice.DateTo), tt));
        break;
    default:
        break;
    }

    if (!choice.User.empty())
        clauses.push_back("User = " + Quoted(choice.User));
    int32_t card = 0;
    if (!choice.CardText.empty() && TryReadInteger(choice.CardText, card) && card != 0)
        clauses.push_back("Card = " + std::to_string(card));
    if (choice.DeviceType != 0)
        clauses.push_back("DeviceType = " + std::to_string(choice.DeviceType));

    std::string text;
    for (const std::string& clause : clauses)
        text += (text.empty() ? "" : " and ") + clause;

    const std::vector<int>& codes = ViewerEventCodes();
    std::vector<int> unticked;
    for (size_t i = 0; i < codes.size(); ++i)
        if (i < choice.Ticked.size() && !choice.Ticked[i])
            unticked.push_back(codes[i]);
    // With codes 1 and 5 unticked and no other clause the text is " (Event <> 1 and Event <> 5)".
    if (!unticked.empty() && unticked.size() < codes.size()) {
        text += text.empty() ? " (" : " and  (";
        for (size_t i = 0; i < unticked.size(); ++i)
            text += (i ? " and " : "") + std::string("Event <> ") + std::to_string(unticked[i]);
        text += ")";
    }
    return text;
}
