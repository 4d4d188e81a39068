/*
 * Checks the configuration items one kind at a time: their defaults, the accessors that pack flags
 * into bytes, the requests they build for the controller and the records they take back from it.
 * Data strips a request down to its payload for comparison, and ErrorOf turns an expected
 * exception into its text. One rule recurs: neither the flag setters nor SetFromController touches
 * FModified. Bad indexes are handled in two ways, since time zones and reader modes throw while
 * the controller item ignores them.
 */
#include "config/card_item.h"
#include "config/controller_item.h"
#include "config/holiday_item.h"
#include "config/link_item.h"
#include "config/operator_item.h"
#include "config/reader_item.h"
#include "config/reader_mode.h"
#include "config/time_zone_item.h"
#include "tests/support/fake_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the payload only: GetDataLen leaves out the header, so reading starts VeskHeaderSize
// bytes in. Code and address are checked separately where they matter.
std::vector<uint8_t> Data(const TVeskRequest& r)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < r.GetDataLen(); ++i)
        data.push_back(r.GetBuf(VeskHeaderSize + i));
    return data;
}

// An action that throws nothing yields a text unlike any expected message, so the comparison fails
// and shows why. Exceptions not derived from Exception pass through.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

}

TEST(Items, DefaultsOfEveryKind)
{
    // Must exist before the holiday below is built, because the holiday's default date is read
    // from the clock.
    TFakeClock clock(EncodeDateTime(2024, 5, 6, 7, 8, 9, 0));
    TCardsCacheItem card(17);
    EXPECT_EQ(card.FId, 17u);
    EXPECT_FALSE(card.GetUsed());
    EXPECT_FALSE(card.GetActive());
    EXPECT_EQ(card.FActivation, NullDate);
    EXPECT_EQ(card.FDeactivation, NullDate);
    EXPECT_EQ(card.FPIN, 0);
    for (int8_t tz : card.FTZRdr)
        EXPECT_EQ(tz, tzNever);
    EXPECT_EQ(card.FLimit, 255);
    EXPECT_EQ(card.FModified, 0);

    // The constructor taking an id sets the working defaults, 1, 30 and 3, while a reader built
    // without one leaves these fields at zero.
    TReadersCacheItem reader(2), blank;
    EXPECT_EQ(reader.FType, 1);
    EXPECT_EQ(reader.FHOTime, 30);
    EXPECT_EQ(reader.FLockerTime, 3);
    EXPECT_EQ(blank.FType + blank.FHOTime + blank.FLockerTime, 0);

    THolidaysCacheItem holiday(3);
    EXPECT_FALSE(holiday.GetActive());
    EXPECT_FALSE(holiday.GetOnce());
    EXPECT_FALSE(holiday.GetHolidayType());
    EXPECT_EQ(holiday.FDate, clock.Now());

    TIVCacheItem link(4);
    EXPECT_EQ(link.FMsg, NoLinkMsg);
    TControllerItem controller;
    EXPECT_EQ(controller.GetTypeId(), btController);
    EXPECT_EQ(TReaderMode().GetReaderMode(3), rmNoChange);
}

TEST(Items, FlagAccessorsTouchOnlyTheirBit)
{
    TCardsCacheItem card(1);
    // The upper four bits are set beforehand and must survive. Setting Used and Stolen and then
    // clearing Used leaves only Stolen's 0x08 added, giving 0xF8.
    card.FFlags = 0xF0;
    card.SetUsed(true);
    card.SetStolen(true);
    card.SetUsed(false);
    EXPECT_EQ(card.FFlags, 0xF8);
    EXPECT_TRUE(card.GetStolen());
    // Changing a flag does not mark the item as modified; that is left to the caller.
    EXPECT_EQ(card.FModified, 0);

    TReadersCacheItem reader(0);
    reader.SetExitButtonType(true);
    reader.SetDoorContact(true);
    // Two setters, two bits: 0x80 and 0x02 together, with nothing else disturbed.
    EXPECT_EQ(reader.FFlags, 0x82);
    TOperatorsCacheItem op(0);
    op.SetConnectToWeb(true);
    op.SetStatusAndEvents(true);
    EXPECT_EQ(op.FRights, 0x81);
    EXPECT_TRUE(op.GetConnectToWeb());
    EXPECT_FALSE(op.GetChangeConfig());
    THolidaysCacheItem holiday(0);
    holiday.SetHolidayType(true);
    EXPECT_EQ(holiday.FFlags, 0x04);
}

TEST(Items, TimeZoneAccessorsCheckTheirIndexes)
{
    TTZCacheItem tz(0);
    tz.SetStartH(3, 8);
    // The day number is the bit number: day 7 gives 1 << 7, or 0x80, and holiday day 1 gives 0x02.
    // Seven is the last week day index accepted and 1 the last holiday index.
    tz.SetWeekDay(0, 7, true);
    tz.SetHolidayDay(1, 1, true);
    EXPECT_EQ(tz.GetStartH(3), 8);
    EXPECT_TRUE(tz.GetWeekDay(0, 7));
    EXPECT_EQ(tz.FWeekMask[0], 0x80);
    EXPECT_EQ(tz.FHolidayMask[1], 0x02);
    // Each action goes one step outside a limit: interval 4 or -1, week day 8, holiday day 2. The
    // message names the method and the indexes it was given, and getters check as strictly as
    // setters.
    struct Case {
        std::function<void()> Action;
        const char* Message;
    } cases[] = {
        { [&] { tz.GetStartH(4); }, "Не существует индекса в TZCacheItem::GetStartH[4]!" },
        { [&] { tz.SetFinishM(-1, 0); }, "Не существует индекса в TZCacheItem::SetFinishM[-1]!" },
        { [&] { tz.SetWeekDay(0, 8, true); }, "Не существует индекса в TZCacheItem::SetWeekDay[0][8]!" },
        { [&] { tz.GetHolidayDay(0, 2); }, "Не существует индекса в TZCacheItem::GetHolidayDay[0][2]!" },
        { [&] { tz.SetHolidayDay(4, 0, true); }, "Не существует индекса в TZCacheItem::SetHolidayDay[4][0]!" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.Action), c.Message);
    EXPECT_EQ(tz.FHolidayMask[0], 0);
}

TEST(Items, TimeZoneFromTheControllerIsBounded)
{
    TTZCacheItem tz(5);
    tz.FModified = 1;
    TVeskTzData data;
    // Hour 24, minute 60, week mask 0x80 and holiday mask 4 each lie just past what is accepted
    // and come out as 0, while the finish time 23:59 is kept.
    data.Intervals[0] = { 24, 60, 23, 59, 0x80, 4 };
    // The largest masks that pass unchanged are 0x7F and 3. This is narrower than SetWeekDay,
    // which can also set bit 7.
    data.Intervals[1] = { 7, 30, 18, 0, 0x7F, 3 };
    tz.SetFromController(data);
    EXPECT_EQ(tz.FStartH[0] + tz.FStartM[0] + tz.FWeekMask[0] + tz.FHolidayMask[0], 0);
    EXPECT_EQ(tz.FFinishH[0], 23);
    EXPECT_EQ(tz.FFinishM[0], 59);
    EXPECT_EQ(tz.FStartH[1], 7);
    EXPECT_EQ(tz.FWeekMask[1], 0x7F);
    EXPECT_EQ(tz.FHolidayMask[1], 3);
    // The flag and the id are not part of the controller's data, so both keep their earlier
    // values.
    EXPECT_EQ(tz.FModified, 1);
    EXPECT_EQ(tz.FId, 5u);
}

TEST(Items, ControllerAccessorsReadBackWhatTheyStore)
{
    TControllerItem c;
    for (int n = 0; n < 4; ++n)
        EXPECT_FALSE(c.GetExitButton(n)) << "the default 0xF0 means no exit buttons";
    // Exit buttons are stored inverted: a set bit means no button. Switching on button 1 therefore
    // clears 0x40, turning 0xF0 into 0xB0.
    c.SetExitButton(1, true);
    EXPECT_TRUE(c.GetExitButton(1));
    EXPECT_EQ(c.FInputs, 0xB0);
    c.SetReaderActive(0, true);
    c.SetAlarmUsed(3, true);
    c.SetAlarmType(2, true);
    c.SetTamperType(true);
    // Numbering runs from the high bit down, so reader 0 is 0x08 of the four. In the same way
    // alarm 3 is 0x01, which takes FInputs from 0xB0 to 0xB1.
    EXPECT_EQ(c.FActiveReaders, 0x08);
    EXPECT_EQ(c.FInputs, 0xB1);
    EXPECT_EQ(c.FInputTypes, 0x82);
    // Numbers outside 0 to 3 are ignored by the setters and read as false. They have to be caught
    // before any shift, since shifting by a negative or too large amount is undefined; 100 and
    // -100 would reach that.
    for (int n : { 4, -1, 100, -100 }) {
        c.SetReaderActive(n, true);
        c.SetExitButton(n, true);
        c.SetAlarmUsed(n, true);
        c.SetAlarmType(n, true);
        EXPECT_FALSE(c.GetReaderActive(n));
        EXPECT_FALSE(c.GetExitButton(n));
    }
    EXPECT_EQ(c.FActiveReaders, 0x08);
    EXPECT_EQ(c.FInputs, 0xB1);
    EXPECT_EQ(c.FInputTypes, 0x82);
    EXPECT_EQ(c.FModified, 0);
}

TEST(Items, ReaderModeIndexOutsideThrows)
{
    TReaderMode modes;
    // Index 3 is the last valid one; 4 and -1 below are its nearest neighbours outside the range.
    modes.SetReaderMode(3, rmCardRead);
    EXPECT_EQ(modes.GetReaderMode(3), rmCardRead);
    EXPECT_EQ(ErrorOf([&] { modes.SetReaderMode(4, 1); }), "Не существует индекса в TReaderMode::SetReaderMode[4]!");
    EXPECT_EQ(ErrorOf([&] { modes.GetReaderMode(-1); }), "Не существует индекса в TReaderMode::GetReaderMode[-1]!");
}

TEST(Items, RequestsCarryTheItemsBytes)
{
    TFakeClock clock(EncodeDate(2024, 1, 1));
    TScriptedRandom random({}, 0);
    TControllerItem controller;
    auto set = controller.MakeSetRequest(3);
    EXPECT_EQ(set->GetCode(), vcSetCfg);
    EXPECT_EQ(set->GetAddr(), 3);
    // The payload of an untouched controller, with the default 0xF0 for no exit buttons visible as
    // the sixth byte.
    EXPECT_EQ(Data(*set), (std::vector<uint8_t> { 0x00, 0x00, 0x04, 0x05, 0x00, 0xF0, 0x00, 0x00, 0x10, 0x08, 0x00, 0x10 }));
    EXPECT_EQ(controller.MakeGetRequest(3)->GetCode(), vcGetCfg);

    TReadersCacheItem reader(2);
    // The id leads, followed by the default type 1; the default times 30 and 3 stand in the fifth
    // and sixth places.
    EXPECT_EQ(Data(*reader.MakeSetRequest(0)), (std::vector<uint8_t> { 2, 1, 0, 0, 30, 3, 0, 0, 0 }));
    EXPECT_EQ(reader.MakeGetRequest(0)->GetCode(), vcGetRdrCfg);

    TIVCacheItem link(7);
    // Five different values, so that two fields sent in the wrong order would show.
    link.FMsg = 1, link.FSource = 2, link.FAction = 3, link.FGoal = 4, link.FObj = 5;
    EXPECT_EQ(Data(*link.MakeSetRequest(0)), (std::vector<uint8_t> { 7, 1, 2, 3, 4, 5 }));
    EXPECT_EQ(link.MakeGetRequest(0)->GetCode(), vcGetLink);

    TCardsCacheItem card(300);
    card.FFlags = 0xF0; // bits 4 to 7 travel unchanged
    auto cell = card.MakeSetRequest(0);
    // Card ids take two bytes, low byte first: 300 is 0x012C, sent as 0x2C, 0x01. The payload of
    // this card, whose used flag is clear, ends after the flags.
    EXPECT_EQ(Data(*cell), (std::vector<uint8_t> { 0x2C, 0x01, 0xF0 }));
    EXPECT_EQ(card.MakeGetRequest(0)->GetCode(), vcGetCell);

    TReaderMode modes;
    modes.SetReaderMode(0, rmCard);
    // One byte per reader and no leading id, since a single item holds the modes of the four
    // readers.
    EXPECT_EQ(Data(*modes.MakeSetRequest(0)), (std::vector<uint8_t> { 1, 0, 0, 0 }));
    EXPECT_EQ(modes.MakeGetRequest(0)->GetCode(), vcGetRdrModes);

    TTZCacheItem tz(9);
    EXPECT_EQ(tz.MakeSetRequest(0)->GetCode(), vcSetTimeZone);
    EXPECT_EQ(tz.MakeGetRequest(0)->GetCode(), vcGetTimeZone);
    THolidaysCacheItem holiday(1);
    EXPECT_EQ(holiday.MakeSetRequest(0)->GetCode(), vcSetHoliday);
    EXPECT_EQ(holiday.MakeGetRequest(0)->GetCode(), vcGetHoliday);
    TOperatorsCacheItem op(1);
    EXPECT_EQ(op.MakeSetRequest(0)->GetCode(), vcSetOperator);
    EXPECT_EQ(op.MakeGetRequest(0)->GetCode(), vcGetOperator);
}

TEST(Items, RecordsFromTheControllerKeepNamesIdsAndFlags)
{
    TCardsCacheItem card(12);
    card.FName = "Holder";
    card.FModified = 1;
    TVeskCellData cell;
    // Includes the upper four bits, which must come back from GetCellData as they arrived.
    cell.Flags = 0xF3;
    cell.Number = 123456;
    cell.Activate = EncodeDate(2024, 1, 2);
    cell.PIN = 4321;
    cell.TZRdr[2] = tzAlways;
    cell.Limit = 9;
    card.SetFromController(cell);
    // The cell record carries no holder name, so the one entered locally has to survive the
    // download.
    EXPECT_EQ(card.FName, "Holder");
    EXPECT_EQ(card.FModified, 1);
    EXPECT_EQ(card.FId, 12u);
    TVeskCellData back = card.GetCellData();
    EXPECT_EQ(back.Flags, 0xF3);
    EXPECT_EQ(back.Number, 123456u);
    EXPECT_EQ(back.Activate, EncodeDate(2024, 1, 2));
    EXPECT_EQ(back.PIN, 4321);
    EXPECT_EQ(back.TZRdr[2], tzAlways);
    EXPECT_EQ(back.Limit, 9);

    TControllerItem controller;
    controller.FModified = 1;
    // Different values in each place: checking the first, which needs two bytes, and the last,
    // FCN2, would reveal a shift in the order of the fields.
    controller.SetFromController({ 0x1234, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
    EXPECT_EQ(controller.FFC, 0x1234);
    EXPECT_EQ(controller.FCN2, 15);
    EXPECT_EQ(controller.FModified, 1);

    TReadersCacheItem reader(1);
    reader.FName = "Вход";
    reader.SetFromController({ 9, 8, 7, 6, 5, 4, 3, 2 });
    EXPECT_EQ(reader.FName, "Вход");
    EXPECT_EQ(reader.FAreaExit, 2);

    TOperatorsCacheItem op(4);
    // Unlike cards and readers, an operator receives its name from the controller, so the stored
    // name is replaced here.
    op.SetFromController(0x21, "admin", "secret");
    EXPECT_EQ(op.FName, "admin");
    EXPECT_EQ(op.FRights, 0x21);
}
