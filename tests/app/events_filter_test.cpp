/*
 * Checks the filter text built from a viewer's choices together with the rows a real table shows
 * under that text. Twelve fixed rows are loaded into the events table, and each case pairs a
 * choice and a moment with the expected text and row numbers. The moment is passed in, so no
 * result depends on the day the tests run. The rows sit on the edges of days, weeks and months,
 * where a wrong comparison sign would show. A separate test covers clearing the table while a
 * filter hides its rows.
 */
#include "app/events_filter.h"

#include "config/file_data.h"
#include "platform/core/format_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TRow {
    TDateTime When;
    int Event;
    int Card;
    const char* User;
    int DeviceType;
};

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return EncodeDateTime(y, mo, d, h, mi, s, 0); }

// Rows around a Wednesday in January; each row's Device holds its number.
const std::vector<TRow> Rows = {
    { At(2025, 11, 30, 23, 59, 59), 0, 5, "Иванов", 2 },     // 1
    { At(2025, 12, 1), 1, 7, "О'Брайен", 2 },                // 2
    { At(2025, 12, 31, 23, 59, 59), 27, 0, "", 1 },          // 3
    { At(2026, 1, 4, 12), 11, 5, "Иванов", 3 },              // 4: a Sunday
    { At(2026, 1, 5), 40, 12, "Петров", 2 },                 // 5: last week's Monday
    { At(2026, 1, 11, 23, 59, 59), 0, 12, "Петров", 2 },     // 6: last week's Sunday
    { At(2026, 1, 12), 2, 7, "О'Брайен", 2 },                // 7: this week's Monday
    { At(2026, 1, 13, 8), 33, 0, "", 5 },                    // 8: yesterday
    { At(2026, 1, 13, 23, 59, 59), 0, 5, "Иванов", 2 },      // 9
    { At(2026, 1, 13, 11), 0, 5, "Иванов", 2 },              // 10: within the last day
    { At(2026, 1, 14, 7), 41, 99, "", 2 },                   // 11: today
    { At(2026, 1, 14, 10), 0, 5, "Иванов", 2 },              // 12
};

const TDateTime Wednesday = At(2026, 1, 14, 10, 30);
const TDateTime Sunday = At(2026, 1, 18, 15);

// Device is written as the index plus one, so the expected lists below can name rows by the
// numbers in the comments beside them.
void Fill(TFileData& data)
{
    TDataSet* t = data.cdsEvents;
    for (size_t i = 0; i < Rows.size(); ++i) {
        t->Append();
        t->FieldByName("DateTime")->SetAsDateTime(Rows[i].When);
        t->FieldByName("Event")->SetAsInteger(Rows[i].Event);
        t->FieldByName("Card")->SetAsInteger(Rows[i].Card);
        // A row without a holder leaves User unset instead of storing an empty string.
        if (*Rows[i].User)
            t->FieldByName("User")->SetAsString(Rows[i].User);
        t->FieldByName("DeviceType")->SetAsInteger(Rows[i].DeviceType);
        t->FieldByName("Device")->SetAsInteger(static_cast<int>(i + 1));
        t->Post();
    }
}

// Walks the table with its filter applied, so the list holds the numbers of the rows that pass, in
// table order. The walk leaves the table at its end.
std::vector<int> Shown(TDataSet* t)
{
    std::vector<int> ids;
    for (t->First(); !t->GetEof(); t->Next())
        ids.push_back(t->FieldByName("Device")->GetAsInteger());
    return ids;
}

// The flags run parallel to ViewerEventCodes(), one for each code at the same index. A code that
// is not in that list changes nothing.
std::vector<bool> Unticking(std::initializer_list<int> codes)
{
    const std::vector<int>& list = ViewerEventCodes();
    std::vector<bool> ticked(list.size(), true);
    for (int code : codes)
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == code)
                ticked[i] = false;
    return ticked;
}

TEventsFilterChoice Choice(int type) { TEventsFilterChoice c; c.DateType = type; return c; }

struct TCase {
    const char* Name;
    TEventsFilterChoice Choice;
    TDateTime Now;
    std::string Text;
    std::vector<int> Rows;
};

std::vector<TCase> Cases()
{
    const std::vector<int> all { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    std::vector<TCase> cases;
    cases.push_back({ "any", Choice(edtAny), Wednesday, "", all });
    // The bound is midnight of the given moment's day: row 9, one second earlier, stays out. There
    // is no upper bound.
    cases.push_back({ "today", Choice(edtToday), Wednesday, "DateTime >= '14.01.2026 0:00:00'", { 11, 12 } });
    {
        // The time joins today's date, so row 11 at 7:00 stays and row 12 at 10:00 drops out.
        TEventsFilterChoice c = Choice(edtToday);
        c.UseTimeTo = true;
        c.TimeTo = EncodeTime(9, 0, 0, 0);
        cases.push_back({ "today until nine", c, Wednesday,
            "DateTime >= '14.01.2026 0:00:00' and DateTime <= '14.01.2026 9:00:00'", { 11 } });
    }
    cases.push_back({ "yesterday", Choice(edtYesterday), Wednesday,
        "DateTime >= '13.01.2026 0:00:00' and DateTime <= '13.01.2026 23:59:59'", { 8, 9, 10 } });
    // Counts 24 hours back from 10:30, not from midnight: row 10 at 11:00 yesterday is in, row 8
    // at 8:00 is out.
    cases.push_back({ "last day", Choice(edtLastDay), Wednesday, "DateTime >= '13.01.2026 10:30:00'", { 9, 10, 11, 12 } });
    cases.push_back({ "this week", Choice(edtThisWeek), Wednesday, "DateTime >= '12.01.2026 0:00:00'",
        { 7, 8, 9, 10, 11, 12 } });
    // Weeks start on Monday, so Sunday the 18th still belongs to the week of the 12th.
    cases.push_back({ "this week on a Sunday", Choice(edtThisWeek), Sunday, "DateTime >= '12.01.2026 0:00:00'",
        { 7, 8, 9, 10, 11, 12 } });
    // The upper bound is exclusive: row 6 at 23:59:59 on Sunday is in, row 7 at midnight on Monday
    // is out.
    cases.push_back({ "last week", Choice(edtLastWeek), Wednesday,
        "DateTime >= '05.01.2026 0:00:00' and DateTime < '12.01.2026 0:00:00'", { 5, 6 } });
    cases.push_back({ "last week on a Sunday", Choice(edtLastWeek), Sunday,
        "DateTime >= '05.01.2026 0:00:00' and DateTime < '12.01.2026 0:00:00'", { 5, 6 } });
    cases.push_back({ "this month", Choice(edtThisMonth), Wednesday, "DateTime >= '01.01.2026 0:00:00'",
        { 4, 5, 6, 7, 8, 9, 10, 11, 12 } });
    // From January the month before lies in the previous year. Row 2, at midnight on 1 December,
    // is in; row 1, a second earlier, is out.
    cases.push_back({ "last month in January", Choice(edtLastMonth), Wednesday,
        "DateTime >= '01.12.2025 0:00:00' and DateTime < '01.01.2026 0:00:00'", { 2, 3 } });
    {
        TEventsFilterChoice c = Choice(edtGiven);
        c.UseDateFrom = c.UseTimeFrom = c.UseDateTo = true;
        // The 17:00 in DateFrom and the 3:00 in DateTo must be ignored. The start takes its time
        // from TimeFrom, and the end, with no time chosen, runs to 23:59:59.
        c.DateFrom = At(2026, 1, 4, 17);
        c.TimeFrom = EncodeTime(12, 0, 0, 0);
        c.DateTo = At(2026, 1, 5, 3);
        cases.push_back({ "given dates", c, Wednesday,
            "DateTime >= '04.01.2026 12:00:00' and DateTime <= '05.01.2026 23:59:59'", { 4, 5 } });
        // UseTimeFrom is still set here: a time without its date adds no condition.
        c.UseDateFrom = c.UseDateTo = false;
        cases.push_back({ "given nothing", c, Wednesday, "", all });
    }
    {
        TEventsFilterChoice c;
        c.User = "Иванов";
        cases.push_back({ "holder", c, Wednesday, "User = 'Иванов'", { 1, 4, 9, 10, 12 } });
        c.User = "О'Брайен";
        cases.push_back({ "holder with an apostrophe", c, Wednesday, "User = 'О''Брайен'", { 2, 7 } });
        c.User = "Сидоров";
        cases.push_back({ "holder of no event", c, Wednesday, "User = 'Сидоров'", {} });
    }
    // Adds one case for a card text. Text that is no whole number, is zero or does not fit 32 bits
    // gives no condition and so leaves all twelve rows, while a sign is accepted.
    auto card = [&](const char* name, const char* text, std::string expected, std::vector<int> rows) {
        TEventsFilterChoice c;
        c.CardText = text;
        cases.push_back({ name, c, Wednesday, expected, rows });
    };
    card("card", "12", "Card = 12", { 5, 6 });
    card("card with a sign", "+99", "Card = 99", { 11 });
    card("negative card", "-7", "Card = -7", {});
    card("card with letters", "12a", "", all);
    card("card zero", "0", "", all);
    card("card beyond 32 bits", "99999999999", "", all);
    card("card blank", "", "", all);
    {
        TEventsFilterChoice c;
        c.DeviceType = 3;
        cases.push_back({ "device type", c, Wednesday, "DeviceType = 3", { 4 } });
    }
    {
        TEventsFilterChoice c;
        c.Ticked.assign(ViewerEventCodes().size(), true);
        cases.push_back({ "every kind ticked", c, Wednesday, "", all });
        // Nothing ticked acts like everything ticked; it does not hide the whole table.
        c.Ticked.assign(ViewerEventCodes().size(), false);
        cases.push_back({ "no kind ticked", c, Wednesday, "", all });
        // Unticked codes are excluded by name, so rows 3, 5 and 11, whose codes 27, 40 and 41 are
        // not in the list, stay. The leading blank is part of the expected text.
        c.Ticked = Unticking({ 0, 1 });
        cases.push_back({ "two kinds unticked", c, Wednesday, " (Event <> 0 and Event <> 1)", { 3, 4, 5, 7, 8, 11 } });
        // Fixes the order of the conditions. Of Иванов's rows 1, 4, 9, 10 and 12, the month drops
        // row 1, and the device type and the event kind each drop row 4.
        c.Ticked = Unticking({ 11 });
        c.User = "Иванов";
        c.DateType = edtThisMonth;
        c.CardText = "5";
        c.DeviceType = 2;
        cases.push_back({ "everything together", c, Wednesday,
            "DateTime >= '01.01.2026 0:00:00' and User = 'Иванов' and Card = 5 and DeviceType = 2 and  (Event <> 11)",
            { 9, 10, 12 } });
    }
    return cases;
}

TEST(EventsFilter, EventCodeListNamesTheCodesUsersTick)
{
    std::vector<int> expected;
    for (int code = 0; code <= 26; ++code)
        expected.push_back(code);
    for (int code = 33; code <= 39; ++code)
        expected.push_back(code);
    EXPECT_EQ(ViewerEventCodes(), expected);
}

TEST(EventsFilter, EachChoiceGivesItsTextAndTheRowsItNames)
{
    // The expected texts spell dates in the default format, so it is pinned against whatever the
    // system's settings are.
    TFormatSettingsGuard pinned { TFormatSettings {} };
    TFileData data { nullptr };
    Fill(data);
    TDataSet* t = data.cdsEvents;
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        std::string text = BuildEventsFilter(c.Choice, c.Now);
        EXPECT_EQ(text, c.Text);
        // One table serves all the cases, so the filter of the case before is switched off before
        // the new text goes in.
        t->SetFiltered(false);
        t->SetFilter(text);
        t->SetFiltered(true);
        EXPECT_EQ(Shown(t), c.Rows);
    }
}

}

namespace {

TEST(EventsFilter, ClearingTheEventsForADownloadDropsAFilterThatHidEverything)
{
    TFileData data { nullptr };
    Fill(data);
    TDataSet* t = data.cdsEvents;
    t->SetFilter("User = 'Сидоров'");
    t->SetFiltered(true);
    // The filter matches no row, so the table looks empty although it holds twelve. Clearing must
    // still remove them: the count after the second Fill would otherwise be 24.
    ASSERT_TRUE(t->IsEmpty());
    data.ClearEvents();
    EXPECT_FALSE(t->GetFiltered());
    EXPECT_EQ(t->GetFilter(), "");
    Fill(data);
    EXPECT_EQ(t->GetRecordCount(), static_cast<int>(Rows.size()));
}

}
