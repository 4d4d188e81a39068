/*
 * Checks the text filters of a data set by switching them on and walking the records that remain.
 * SetFilter just takes the text; errors surface at SetFiltered(true), so the tests turn filtering
 * off, set the text and then turn it on. Expected results are lists of row numbers counted from 1.
 * Date literals follow the current format settings, while numeric constants are written with a
 * point under either separator.
 */
#include "platform/core/format_settings.h"
#include "platform/data/data_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The shape of the events table, with rows as the exchange appends them.
class Filter : public testing::Test {
protected:
    // The times sit on day boundaries: row 1 is the first instant of 4 March, row 2 its last
    // second and row 3 the following midnight. A comparison that is off by one end of a range
    // therefore picks a wrong row.
    void SetUp() override
    {
        Table.AddFieldDef("DateTime", TFieldType::ftDateTime);
        Table.AddFieldDef("Event", TFieldType::ftInteger);
        Table.AddFieldDef("DeviceType", TFieldType::ftInteger);
        Table.AddFieldDef("Card", TFieldType::ftInteger);
        Table.AddFieldDef("User", TFieldType::ftString, 255);
        Table.CreateDataSet();
        Add(EncodeDateTime(2024, 3, 4, 0, 0, 0, 0), 0, 2, 100, "Иванов");
        Add(EncodeDateTime(2024, 3, 4, 23, 59, 59, 0), 1, 2, 200, "O'Brien");
        Add(EncodeDateTime(2024, 3, 5, 0, 0, 0, 0), 11, 3, -1, "");
        Add(EncodeDateTime(2024, 3, 5, 12, 30, 0, 0), 0, 2, 100, "Иванов");
        Add(EncodeDateTime(2024, 3, 6, 8, 0, 0, 0), 27, 1, -1, "");
    }

    // Card -1 and an empty user stand for values not set: they stay null.
    void Add(TDateTime when, int event, int deviceType, int card, const std::string& user)
    {
        Table.Insert();
        Table.FieldByName("DateTime")->SetAsDateTime(when);
        Table.FieldByName("Event")->SetAsInteger(event);
        Table.FieldByName("DeviceType")->SetAsInteger(deviceType);
        if (card >= 0)
            Table.FieldByName("Card")->SetAsInteger(card);
        if (!user.empty())
            Table.FieldByName("User")->SetAsString(user);
        Table.Post();
    }

    // Returns the numbers of the rows the filter lets through, in table order. A row is recognised
    // by its time, which must be unique and equal to an entry in Rows. The filter stays on
    // afterwards, and a malformed text makes the call throw.
    std::vector<int> Shown(const std::string& filter)
    {
        // With filtering off, the new text is not applied until SetFiltered(true) below.
        Table.SetFiltered(false);
        Table.SetFilter(filter);
        Table.SetFiltered(true);
        std::vector<int> shown;
        for (Table.First(); !Table.GetEof(); Table.Next()) {
            TDateTime when = Table.FieldByName("DateTime")->GetAsDateTime();
            for (int i = 0; i < 5; ++i)
                if (Rows[i] == when)
                    shown.push_back(i + 1);
        }
        return shown;
    }

    // Fixes the default formats for the whole test, so that literals such as '04.03.2024 0:00:00'
    // are read day first.
    TFormatSettingsGuard Pin { TFormatSettings {} };
    TDataSet Table { nullptr };
    // Must repeat the times given to Add in SetUp, in the same order. If one side changes alone,
    // that row silently drops out of the results of Shown.
    TDateTime Rows[5] { EncodeDateTime(2024, 3, 4, 0, 0, 0, 0), EncodeDateTime(2024, 3, 4, 23, 59, 59, 0),
        EncodeDateTime(2024, 3, 5, 0, 0, 0, 0), EncodeDateTime(2024, 3, 5, 12, 30, 0, 0), EncodeDateTime(2024, 3, 6, 8, 0, 0, 0) };
};

}

TEST_F(Filter, SelectsTheRowsTheEventsViewerAsksFor)
{
    // A null field satisfies none of these comparisons, not even an unequal one: "Card <> 100"
    // gives row 2 alone, because rows 3 and 5 have no card. For the same reason "Card = -1" finds
    // nothing. A date without a time means midnight, so "DateTime >= '05.03.2024'" includes row 3.
    // Field names and the words and/or are matched without regard to case, and a blank filter lets
    // every row through.
    struct Case {
        const char* Text;
        std::vector<int> Rows;
    } cases[] = {
        { "Event = 0", { 1, 4 } },
        { "Event <> 0", { 2, 3, 5 } },
        { "Card = 100", { 1, 4 } },
        { "Card <> 100", { 2 } },
        { "DeviceType = 2", { 1, 2, 4 } },
        { "DeviceType > 1 and DeviceType <= 2", { 1, 2, 4 } },
        { "Event >= 11 or Card < 150", { 1, 3, 4, 5 } },
        { "User = 'Иванов'", { 1, 4 } },
        { "User = 'O''Brien'", { 2 } },
        { "User < 'P'", { 2 } },
        { "DateTime >= '04.03.2024 0:00:00' and DateTime <= '04.03.2024 23:59:59'", { 1, 2 } },
        { "DateTime >= '05.03.2024 0:00:00' and DateTime < '06.03.2024 0:00:00'", { 3, 4 } },
        { "DateTime > '05.03.2024 12:30:00'", { 5 } },
        { "DateTime = '05.03.2024 12:30:00'", { 4 } },
        { "DateTime >= '05.03.2024'", { 3, 4, 5 } },
        // Step 7 of the viewer: " and " then " (" gives two blanks before the parenthesis.
        { "User = 'Иванов' and  (Event = 0 or Event = 1 or Event = 33)", { 1, 4 } },
        { " (Event = 11 or Event = 27)", { 3, 5 } },
        { "((Event = 0) and (Card = 100 or Card = 200)) or (DeviceType = 1)", { 1, 4, 5 } },
        { "event = 0 AND card = 100", { 1, 4 } },
        { "Card = -1", {} },
        { "Card > 1.5", { 1, 2, 4 } },
        { "", { 1, 2, 3, 4, 5 } },
        { "  ", { 1, 2, 3, 4, 5 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(c.Text), c.Rows) << c.Text;
}

TEST_F(Filter, RefusesMalformedTextsWithAMessageSayingWhere)
{
    // Says is a fragment of the expected message. Positions count from 1: in "User = 'O'Brien'"
    // the literal opens at 8 and closes at 10, so the stray B is reported at character 11.
    struct Case {
        const char* Text;
        const char* Says;
    } cases[] = {
        // A holder name inserted without doubling its apostrophe.
        { "User = 'O'Brien'", "character 11" },
        { "User = 'open", "not closed" },
        { "Nobody = 1", "\"Nobody\" not found" },
        { "Event = ", "expected" },
        { "Event 0", "comparison expected" },
        { "(Event = 0", "\")\" expected" },
        { "Event = 0)", "unexpected" },
        { "Event = 0 and", "expected" },
        { "DateTime >= '31.02.2024 0:00:00'", "not a valid date" },
        { "DateTime >= 5", "type mismatch" },
        { "User = 5", "type mismatch" },
        { "Event = 'x'", "type mismatch" },
        { "Event = 1x", "malformed number" },
        { "Event ! 1", "unexpected character" },
    };
    for (const Case& c : cases) {
        Table.SetFiltered(false);
        // Stands outside the try block because a malformed text is accepted here and refused when
        // filtering is switched on.
        Table.SetFilter(c.Text);
        try {
            Table.SetFiltered(true);
            ADD_FAILURE() << "accepted: " << c.Text;
            Table.SetFiltered(false);
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message().find(c.Says), std::string::npos) << c.Text << " -> " << e.Message();
            // A refused filter must leave the data set unfiltered with its five records still
            // there, not half switched on or empty.
            EXPECT_FALSE(Table.GetFiltered());
            EXPECT_EQ(Table.GetRecordCount(), 5);
        }
    }
}

TEST_F(Filter, DeepNestingIsRefusedAndLongChainsAreFine)
{
    // The parentheses are balanced, so the depth alone is the reason for refusal. It has to end in
    // an exception and not in an exhausted stack.
    std::string deep = std::string(5000, '(') + "Event = 0" + std::string(5000, ')');
    Table.SetFilter(deep);
    EXPECT_THROW(Table.SetFiltered(true), EDatabaseError);
    // Events 99 and 98 occur in no row. Row 5 has event 27, so it appears only if the chain is
    // evaluated to its very last term.
    std::string chain = "Event = 99";
    for (int i = 0; i < 20000; ++i)
        chain += " or Event = 98";
    chain += " or Event = 27";
    EXPECT_EQ(Shown(chain), std::vector<int> { 5 });
}

TEST_F(Filter, DateLiteralsFollowTheFormatSettings)
{
    TFormatSettings iso;
    iso.ShortDateFormat = "yyyy-MM-dd";
    iso.DateSeparator = "-";
    // Takes over from the settings pinned by the fixture, so the day-first literal that other
    // tests use is refused below.
    TFormatSettingsGuard pin(iso);
    EXPECT_EQ(Shown("DateTime >= '2024-03-05 12:30:00'"), (std::vector<int> { 4, 5 }));
    EXPECT_THROW(Shown("DateTime >= '05.03.2024 12:30:00'"), EDatabaseError);
}

TEST(FilterNumbers, ConstantsAreWrittenWithAPointWhateverTheSettingsAndTheSystemsLocale)
{
    TDataSet table(nullptr);
    table.AddFieldDef("No", TFieldType::ftInteger);
    table.AddFieldDef("Ratio", TFieldType::ftFloat);
    table.CreateDataSet();
    // Each of these values is exact in binary, which lets "Ratio = 1.25" be tested for plain
    // equality.
    const double ratios[] = { 1, 1.25, 1.5, 1.75, 2 };
    for (int i = 0; i < 5; ++i) {
        table.Insert();
        table.FieldByName("No")->SetAsInteger(i + 1);
        table.FieldByName("Ratio")->SetAsFloat(ratios[i]);
        table.Post();
    }
    // Does the work of Shown for this table, reading the row number from the No field instead of
    // looking it up by time.
    auto shown = [&](const std::string& filter) {
        table.SetFiltered(false);
        table.SetFilter(filter);
        table.SetFiltered(true);
        std::vector<int> rows;
        for (table.First(); !table.GetEof(); table.Next())
            rows.push_back(table.FieldByName("No")->GetAsInteger());
        return rows;
    };
    TFormatSettings point;
    point.DecimalSeparator = ".";
    // The first settings use a decimal comma and the second a point; the results must be the same
    // under both.
    for (const TFormatSettings& settings : { TFormatSettings {}, point }) {
        TFormatSettingsGuard pin(settings);
        EXPECT_EQ(shown("Ratio > 1.5"), (std::vector<int> { 4, 5 })) << settings.DecimalSeparator;
        EXPECT_EQ(shown("Ratio = 1.25"), (std::vector<int> { 2 })) << settings.DecimalSeparator;
        EXPECT_EQ(shown("Ratio <= 1.75 and Ratio >= 1.5"), (std::vector<int> { 3, 4 })) << settings.DecimalSeparator;
        EXPECT_EQ(shown("Ratio > -0.5"), (std::vector<int> { 1, 2, 3, 4, 5 })) << settings.DecimalSeparator;
        // A comma is no decimal separator in a filter.
        table.SetFiltered(false);
        table.SetFilter("Ratio > 1,5");
        // Refused even under the settings whose own decimal separator is a comma, so a filter text
        // means the same on every system.
        EXPECT_THROW(table.SetFiltered(true), EDatabaseError) << settings.DecimalSeparator;
    }
}
