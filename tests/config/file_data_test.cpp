/*
 * Checks TFileData, which holds the configuration collections together with the table of events.
 * The fixture builds one under a fake clock and fixed format settings; AddEvent appends rows to
 * its table and CardsAndLines reads back the rows that the current filter lets through. The tests
 * cover the initial contents, New, the Store methods that take over records, copying from another
 * TFileData, and filtering. Whole configurations are compared through SaveToBytes, which catches a
 * change in a record that no single check names.
 */
#include "config/file_data.h"
#include "platform/core/format_settings.h"
#include "tests/support/fake_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Members are built in the order declared, so the clock and the format settings are in place
// before Data is constructed. Data needs the clock at once, since new holidays take their date
// from it.
class FileDataTest : public testing::Test {
protected:
    // Fills a row by field name and posts it. Line is left out because it is a calculated field,
    // and the device number and texts are the same in each row since no test depends on them.
    void AddEvent(TDateTime when, int event, int deviceType, int card, const std::string& user)
    {
        TDataSet* t = Data.cdsEvents;
        t->Insert();
        t->FieldByName("DateTime")->SetAsDateTime(when);
        t->FieldByName("Event")->SetAsInteger(event);
        t->FieldByName("EventString")->SetAsString("Предоставлен доступ");
        t->FieldByName("DeviceType")->SetAsInteger(deviceType);
        t->FieldByName("Device")->SetAsInteger(1);
        t->FieldByName("DeviceString")->SetAsString("Считыватель 1");
        t->FieldByName("Card")->SetAsInteger(card);
        t->FieldByName("User")->SetAsString(user);
        t->Post();
    }

    // Starts from the first row on each call and leaves the table at its end. A filtered table
    // yields just the matching rows, and Line is read during the walk because its value depends on
    // the row's place in it.
    std::vector<std::pair<int, bool>> CardsAndLines()
    {
        std::vector<std::pair<int, bool>> rows;
        TDataSet* t = Data.cdsEvents;
        for (t->First(); !t->GetEof(); t->Next())
            rows.push_back({ t->FieldByName("Card")->GetAsInteger(), t->FieldByName("Line")->GetAsBoolean() });
        return rows;
    }

    TFakeClock Clock { EncodeDateTime(2024, 6, 1, 9, 30, 0, 0) };
    // The filters below write dates as text, such as 01.06.2024 8:02:00, so their meaning must not
    // vary with the machine's regional settings.
    TFormatSettingsGuard Pin { TFormatSettings {} };
    TFileData Data { nullptr };
};

}

TEST_F(FileDataTest, StartsWithEveryCollectionFullAndTheEventsTableOpen)
{
    struct Range {
        int Count;
        uint32_t First, Last;
    };
    // Generic because each collection has its own item type. Cards are numbered from 1 and the
    // other collections from 0, which is why First is given for each.
    auto check = [](auto& cache, Range r) {
        EXPECT_EQ(cache.Count(), r.Count);
        EXPECT_EQ(cache.First()->FId, r.First);
        EXPECT_NE(cache.Find(r.Last), nullptr);
    };
    check(*Data.FCards, { 10000, 1, 10000 });
    check(*Data.FReaders, { 4, 0, 3 });
    check(*Data.FTimeZones, { 16, 0, 15 });
    check(*Data.FHolidays, { 32, 0, 31 });
    check(*Data.FLinks, { 100, 0, 99 });
    check(*Data.FOperators, { 32, 0, 31 });
    EXPECT_EQ(Data.FHolidays->Find(0)->FDate, Clock.Now());
    TDataSet* t = Data.cdsEvents;
    EXPECT_TRUE(t->GetActive());
    std::vector<std::string> names;
    for (int i = 0; i < t->GetFieldCount(); ++i)
        names.push_back(t->GetField(i)->GetFieldName());
    // Compares the order of the fields as well as their names.
    EXPECT_EQ(names, (std::vector<std::string> { "DateTime", "Event", "EventString", "DeviceType", "Device", "DeviceString", "Card", "User", "Line" }));
    EXPECT_EQ(t->FieldByName("User")->GetSize(), 255);
    EXPECT_EQ(t->FieldByName("Line")->GetFieldKind(), TFieldKind::fkCalculated);
}

TEST_F(FileDataTest, NewRecreatesEverythingAndEmptiesTheEvents)
{
    // Dirties a field, a modified flag, the controller, a reader mode and the events, and removes
    // a card, so that New has something to undo in each place. Deleting card 9 leaves 9999, and
    // the count of 10000 proves it came back.
    Data.FCards->Find(3)->FModified = 1;
    Data.FCards->Find(3)->FName = "x";
    Data.FController->FModified = 1;
    Data.FReaderModes->FModes[0] = rmLocked;
    Data.FCards->Delete(9);
    AddEvent(Clock.Now(), 0, 2, 5, "a");
    Data.New();
    EXPECT_EQ(Data.FCards->Count(), 10000);
    EXPECT_EQ(Data.FCards->Find(3)->FModified, 0);
    EXPECT_EQ(Data.FCards->Find(3)->FName, "");
    EXPECT_EQ(Data.FController->FModified, 0);
    EXPECT_EQ(Data.FReaderModes->FModes[0], rmNoChange);
    EXPECT_TRUE(Data.cdsEvents->GetActive());
    EXPECT_EQ(Data.cdsEvents->GetRecordCount(), 0);
}

TEST_F(FileDataTest, AppliersStoreRecordsAndLeaveModifiedFlags)
{
    // Set beforehand to show that storing does not clear the flag; the cell and controller checks
    // further down, where it starts at 0, show that storing does not set it either.
    Data.FHolidays->Find(4)->FModified = 1;
    Data.StoreHoliday(4, 0x05, EncodeDate(2024, 12, 31));
    EXPECT_EQ(Data.FHolidays->Find(4)->FFlags, 0x05);
    EXPECT_EQ(Data.FHolidays->Find(4)->FDate, EncodeDate(2024, 12, 31));
    EXPECT_EQ(Data.FHolidays->Find(4)->FModified, 1);

    TVeskCellData cell;
    cell.Flags = 1;
    cell.Number = 77;
    // A snapshot of the configuration, so that a store to the wrong item shows up wherever it
    // lands.
    std::string before = Data.SaveToBytes();
    // Card ids run from 1 to 10000, so 0 and 10001 are the nearest misses. The last value is the
    // lowest int, written as a subtraction because 2147483648 does not fit an int before the minus
    // is applied.
    for (int index : { 0, 10001, -1, -2147483647 - 1 })
        Data.StoreCell(index, cell);
    for (int index : { 4, -1 }) {
        Data.StoreRdrCfg(index, {});
        Data.StoreOperator(index + 28, 0, "", "");
    }
    Data.StoreTimeZone(16, {});
    Data.StoreLink(100, {});
    Data.StoreHoliday(32, 0, 0);
    EXPECT_EQ(Data.SaveToBytes(), before) << "indexes without an item change nothing";

    // The highest ids, here and for link 99, reader 3 and operator 31, must still be accepted,
    // which fixes the upper limit from the inside.
    Data.StoreCell(10000, cell);
    EXPECT_EQ(Data.FCards->Find(10000)->FNumber, 77u);
    EXPECT_EQ(Data.FCards->Find(10000)->FModified, 0);
    Data.StoreCfg({ 0x0102, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    EXPECT_EQ(Data.FController->FFC, 0x0102);
    EXPECT_EQ(Data.FController->FModified, 0);
    Data.StoreRdrModes({ { 1, 2, 3, 4 } });
    EXPECT_EQ(Data.FReaderModes->FModes[3], 4);
    TVeskTzData tz;
    // Start hour 24 is out of range and is stored as 0, while the finish hour 12 beside it is
    // kept: one bad value does not reject the interval.
    tz.Intervals[1] = { 24, 60, 12, 0, 0x80, 9 };
    Data.StoreTimeZone(7, tz);
    EXPECT_EQ(Data.FTimeZones->Find(7)->FStartH[1], 0);
    EXPECT_EQ(Data.FTimeZones->Find(7)->FFinishH[1], 12);
    Data.StoreLink(99, { 1, 2, 3, 4, 5 });
    EXPECT_EQ(Data.FLinks->Find(99)->FObj, 5);
    Data.StoreRdrCfg(3, { 9, 9, 9, 9, 9, 9, 9, 9 });
    EXPECT_EQ(Data.FReaders->Find(3)->FType, 9);
    Data.StoreOperator(31, 0x7F, "op", "pw");
    EXPECT_EQ(Data.FOperators->Find(31)->FPassword, "pw");
}

// A download fills a copy and hands it back whole: every record and modified
// flag comes over, each item where it stands, so that what editors point at
// stays valid; the events are no part of it.
TEST_F(FileDataTest, AssignedConfigurationIsACopyInTheItemsAlreadyThere)
{
    TFileData source(nullptr);
    source.FCards->Find(5)->FNumber = 55;
    source.FCards->Find(5)->FName = "Петров";
    source.FCards->Find(5)->FModified = 1;
    source.FReaders->Find(2)->FLockerTime = 9;
    source.FController->FFC = 4321;
    source.FController->FModified = 1;
    source.FReaderModes->FModes[1] = rmLocked;
    source.FOperators->Find(3)->FName = "оператор";
    // Goes into Data, the target of the copy, not into source; the single event counted at the end
    // is this one.
    AddEvent(Clock.Now(), 0, 2, 5, "a");
    // Taken before the copy and compared after it, to prove that the items are overwritten in
    // place and not replaced.
    TCardsCacheItem* card = Data.FCards->Find(5);
    TOperatorsCacheItem* op = Data.FOperators->Find(3);

    Data.AssignConfiguration(source);

    // Also covers the changed reader 2 and the controller's FFC, which have no check of their own.
    // The plain boolean keeps a mismatch from printing two whole configurations.
    EXPECT_TRUE(Data.SaveToBytes() == source.SaveToBytes());
    EXPECT_EQ(Data.FCards->Find(5), card);
    EXPECT_EQ(Data.FOperators->Find(3), op);
    EXPECT_EQ(card->FName, "Петров");
    EXPECT_EQ(card->FModified, 1);
    EXPECT_EQ(Data.FController->FModified, 1);
    EXPECT_EQ(Data.FReaderModes->FModes[1], rmLocked);
    EXPECT_EQ(Data.cdsEvents->GetRecordCount(), 1) << "the events stay";
}

TEST_F(FileDataTest, EventsAreWalkedInAppendOrderWithAlternatingLines)
{
    // Odd cards get event 0 and device type 2, even ones event 11 and device type 3, one minute
    // apart from 8:01 to 8:05. Card 4 alone has the name with a quote, so each filter below
    // selects a different set.
    for (int card = 1; card <= 5; ++card)
        AddEvent(EncodeDateTime(2024, 6, 1, 8, card, 0, 0), card % 2 ? 0 : 11, card % 2 ? 2 : 3, card, card == 4 ? "O'Brien" : "Иванов");
    std::vector<std::pair<int, bool>> all { { 1, true }, { 2, false }, { 3, true }, { 4, false }, { 5, true } };
    EXPECT_EQ(CardsAndLines(), all);
    // With five rows the last line is true, so a flag that just flipped from row to row would
    // begin this second walk with false.
    EXPECT_EQ(CardsAndLines(), all) << "reading the rows again gives the same lines";

    TDataSet* t = Data.cdsEvents;
    // Lines alternate over the visible rows, not the stored ones: card 2 is false in the full list
    // but true where a filter makes it the first row. A quote inside a text value is written
    // twice.
    struct Case {
        std::string Filter;
        std::vector<std::pair<int, bool>> Rows;
    } cases[] = {
        { "User = 'O''Brien'", { { 4, true } } },
        { "DateTime >= '01.06.2024 8:02:00' and DateTime <= '01.06.2024 8:04:00'", { { 2, true }, { 3, false }, { 4, true } } },
        { "User = 'Иванов' and  (Event = 0 or Event = 1)", { { 1, true }, { 3, false }, { 5, true } } },
        { "DeviceType = 3 and Card = 2", { { 2, true } } },
    };
    for (const Case& c : cases) {
        t->DisableControls();
        // The old filter is off while its text changes, so the new text is first applied by the
        // SetFiltered(true) below.
        t->SetFiltered(false);
        t->SetFilter(c.Filter);
        t->SetFiltered(true);
        t->EnableControls();
        EXPECT_EQ(CardsAndLines(), c.Rows) << c.Filter;
    }
    // The holder name inserted as it stands is refused with a clear error.
    t->SetFiltered(false);
    // The quote in the name closes the value after O, leaving Brien' as a stray remainder. The
    // text is only rejected on switching the filter on.
    t->SetFilter("User = 'O'Brien'");
    EXPECT_THROW(t->SetFiltered(true), EDatabaseError);
    // A failed switch leaves filtering off, so the table still shows its five rows.
    EXPECT_FALSE(t->GetFiltered());
    EXPECT_EQ(t->GetRecordCount(), 5);
}
