/*
 * Drives TSimController through Handle, with a command code, data bytes and an optional session,
 * and compares the answers with exact wire bytes. State goes in by requests or by setters and is
 * often read back by the other way, so that storage and encoding are checked apart. Some answers
 * are also framed and read by TVeskReply, which sets the simulator against the configurator's
 * parsers. Each test makes its own controller, or one for each case, so no state passes between
 * them. A null session skips the login and rights checks; only the last test passes a real one.
 */
#include "tools/simulator/sim_controller.h"

#include "platform/core/exception.h"
#include "tests/support/fake_services.h"
#include "tests/support/vesk_frames.h"
#include "tools/simulator/sim_frame.h"

#include <gtest/gtest.h>

namespace {

// The reply a request gets, as the configurator's own parsers read it: a
// cross-check that both sides read the wire alike.
TVeskReply AsReply(const TSimAnswer& a, uint8_t addr = 1)
{
    // The line bytes come from the simulator's own framing and escaping, not from MakeReply, so a
    // difference between the two sides shows up in the parser checks.
    return ReceiveReply(SimEscape(SimBuildFrame(SimReplyStart, addr, a.Code, a.Data)));
}

// A used cell takes 18 bytes on the line: flags 1, number 4, two dates of 3, PIN 2, zones 4, limit
// 1. The size checks below count on this.
TSimCell UsedCell(uint32_t number)
{
    TSimCell c;
    c.Flags = 0x01;
    c.Number = number;
    c.Activate = { 1, 2, 9 };
    c.Deactivate = { 31, 12, 10 };
    c.PIN = 1234;
    // The negative zones show that signed values survive the trip: -2 and -1 travel as FE and FF.
    c.TZRdr = { -2, -1, 0, 15 };
    c.Limit = 7;
    return c;
}

}

TEST(SimController, AnswersTheClockReadWithItsClock)
{
    TFakeClock clock(EncodeDateTime(2009, 3, 7, 14, 5, 9, 0));
    TSimController c;
    TSimAnswer a = c.Handle(scGetTime, {}, nullptr);
    EXPECT_EQ(a.Code, srcTime);
    // Day, month, year from 2000, then hour, minute, second: 0E is 14 o'clock.
    EXPECT_EQ(a.Data, Hex("07 03 09 0E 05 09"));

    // A clock set moves the controller's clock, which then runs on.
    a = c.Handle(scSetTime, Hex("01 01 0A 00 00 00"), nullptr);
    EXPECT_EQ(a.Data, Hex("01 01 0A 00 00 00"));
    // Date values count in days, so 5.0 / 86400 is five seconds.
    clock.Set(clock.Now() + 5.0 / 86400);
    EXPECT_EQ(c.Handle(scGetTime, {}, nullptr).Data, Hex("01 01 0A 00 00 05"));
    // Month 0D is 13, so the whole time is refused.
    EXPECT_EQ(c.Handle(scSetTime, Hex("07 0D 09 0E 05 09"), nullptr).Data, TSimBytes { SimErrorBadData });
}

TEST(SimController, SetRequestsAreAnsweredWithTheRecordAsStoredAndReadBack)
{
    struct TCase {
        const char* Name;
        uint8_t SetCode;
        TBytes SetData;
        uint8_t GetCode;
        TBytes GetData;
        uint8_t ReplyCode;
        TBytes Reply;
    };
    TBytes tz = Hex("02 08 00 11 00 7F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // Indexed records begin with their number, and the read sends that number alone. Links travel
    // in groups of six bytes, a number and five values, so 62 and 63 are links 98 and 99. The read
    // asks for five links from 98 but gets two, because 99 is the last.
    const TCase cases[] = {
        { "reader modes", scSetRdrModes, Hex("08 01 02 03"), scGetRdrModes, {}, srcRdrModes, Hex("08 01 02 03") },
        { "holiday", scSetHoliday, Hex("1F 03 01 05 0A"), scGetHoliday, Hex("1F"), srcHoliday, Hex("1F 03 01 05 0A") },
        { "time zone", scSetTimeZone, tz, scGetTimeZone, Hex("02"), srcTimeZone, tz },
        { "reader", scSetRdrCfg, Hex("03 01 02 03 04 05 06 07 08"), scGetRdrCfg, Hex("03"), srcRdrCfg, Hex("03 01 02 03 04 05 06 07 08") },
        { "settings", scSetCfg, Hex("34 12 04 01 0F 02 03 05 06 07 08 09"), scGetCfg, {}, srcCfg, Hex("34 12 04 01 0F 02 03 05 06 07 08 09") },
        { "links", scSetLink, Hex("62 01 02 03 04 05 63 06 07 08 09 0A"), scGetLink, Hex("62 05"), srcLink, Hex("62 01 02 03 04 05 63 06 07 08 09 0A") },
    };
    for (const TCase& k : cases) {
        // A new controller for each case keeps one record from hiding a fault in the next.
        TSimController c;
        TSimAnswer set = c.Handle(k.SetCode, k.SetData, nullptr);
        EXPECT_EQ(set.Code, k.ReplyCode) << k.Name;
        EXPECT_EQ(set.Data, k.Reply) << k.Name;
        TSimAnswer get = c.Handle(k.GetCode, k.GetData, nullptr);
        EXPECT_EQ(get.Code, k.ReplyCode) << k.Name;
        EXPECT_EQ(get.Data, k.Reply) << k.Name;
    }
}

TEST(SimController, StoresRecordsWhereTheTestsReadThem)
{
    TSimController c;
    c.Handle(scSetCfg, Hex("34 12 04 01 0F 02 03 05 06 07 08 09"), nullptr);
    c.Handle(scSetRdrCfg, Hex("02 01 02 03 04 05 06 07 08"), nullptr);
    c.Handle(scSetLink, Hex("07 28 01 02 03 04"), nullptr);
    // Two-byte values are sent low byte first, so 34 12 is stored as 0x1234.
    EXPECT_EQ(c.GetConfig().FC, 0x1234);
    EXPECT_EQ(c.GetConfig().CN2, 9);
    EXPECT_EQ(c.GetReader(2), (TSimReader { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ(c.GetLink(7), (TSimLink { 0x28, 1, 2, 3, 4 }));
    // The direct accessors throw on a number out of range, while a request with the same number
    // gets an error reply.
    EXPECT_THROW(c.GetReader(4), EInvalidOperation);
    EXPECT_THROW(c.SetCell(0, TSimCell {}), EInvalidOperation);
}

TEST(SimController, CellRunsAreStoredAndReadInRuns)
{
    TSimController c;
    // Seven used cells and 118 free ones from cell 3: the largest mixed run.
    TBytes run = Hex("03 00");
    // Cells 3 to 9 get the numbers 1000 to 1006, which is why cell 9 is checked for 1006 and cell
    // 10 for being free.
    for (int i = 0; i < 7; ++i)
        SimPut(run, UsedCell(1000u + static_cast<uint32_t>(i)));
    run.insert(run.end(), 118, 0x00);
    // 2 bytes of first cell, 7 * 18 for the used cells and 118 single zeros make 246.
    ASSERT_EQ(run.size(), 246u);
    TSimAnswer a = c.Handle(scSetCell, run, nullptr);
    EXPECT_EQ(a.Code, srcDone);
    EXPECT_TRUE(a.Data.empty());
    EXPECT_EQ(c.GetCell(9), UsedCell(1006));
    EXPECT_FALSE(c.GetCell(10).Used());

    // Read back cell 9 used and 10 free: 2 + 18 + 1 data bytes.
    a = c.Handle(scGetCell, Hex("09 00 02"), nullptr);
    EXPECT_EQ(a.Code, srcCell);
    TBytes expected = Hex("09 00");
    SimPut(expected, UsedCell(1006));
    expected.push_back(0x00);
    EXPECT_EQ(a.Data, expected);

    // The configurator's parser reads the same cells.
    TVeskReply r = AsReply(a);
    int first = 0, count = 0;
    std::vector<TVeskCellData> cells;
    ASSERT_TRUE(r.AsCell(first, cells, count));
    EXPECT_EQ(first, 9);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(cells[0].Number, 1006u);
    EXPECT_EQ(cells[0].Activate, EncodeDate(2009, 2, 1));
    EXPECT_EQ(cells[0].TZRdr[3], 15);
    // A free cell is a single 00 on the line, so this 255 is filled in by the parser and not sent.
    EXPECT_EQ(cells[1].Limit, 255);
}

TEST(SimController, AnswersACellReadAsInTheProtocolsExample)
{
    // Cell 5 used and cell 6 free: 05 00, 18 bytes, 00.
    TSimController c;
    c.SetCell(5, UsedCell(42));
    TSimAnswer a = c.Handle(scGetCell, Hex("05 00 02"), nullptr);
    // 2A is number 42, D2 04 is PIN 1234 and FE FF 00 0F are the zones -2, -1, 0 and 15. The
    // closing 00 is the free cell 6.
    TBytes expected = Hex("05 00 01 2A 00 00 00 01 02 09 1F 0C 0A D2 04 FE FF 00 0F 07 00");
    EXPECT_EQ(a.Data, expected);
}

TEST(SimController, CellReadsAreLimitedToThirteenAndToTheLastCell)
{
    TSimController c;
    // All cells are used, so each one read costs 18 bytes and the reply size gives the count.
    for (int i = 1; i <= SimCellCount; ++i)
        c.SetCell(i, UsedCell(static_cast<uint32_t>(i)));
    // 0x32 asks for 50 cells and 13 come back.
    EXPECT_EQ(c.Handle(scGetCell, Hex("01 00 32"), nullptr).Data.size(), 2u + 13 * 18);
    EXPECT_EQ(c.Handle(scGetCell, Hex("0F 27 05"), nullptr).Data.size(), 2u + 2 * 18); // 9999 and 10000
}

TEST(SimController, AMalformedCellRunChangesNothing)
{
    TSimController c;
    TBytes cut = Hex("01 00 00 01 02");          // a free cell, then a used cell cut short
    // 10 27 is 0x2710, or 10000, the last cell, so the second zero falls outside the store.
    TBytes past = Hex("10 27 00 00");            // cells 10000 and 10001
    for (const TBytes& run : { cut, past }) {
        TSimAnswer a = c.Handle(scSetCell, run, nullptr);
        EXPECT_EQ(a.Code, srcError);
        EXPECT_EQ(a.Data, TSimBytes { SimErrorBadData });
    }
    // The cut run starts by freeing cell 1. With a used cell there, a handler that stored cells
    // while still parsing would lose it, so the run has to be checked whole before anything is
    // written.
    c.SetCell(1, UsedCell(5));
    c.Handle(scSetCell, cut, nullptr);
    EXPECT_EQ(c.GetCell(1), UsedCell(5));
}

TEST(SimController, LinkReadsFollowTheRunLimits)
{
    TSimController c;
    struct TCase {
        TBytes Ask;
        size_t Links;
    };
    // 50 asked from link 0 are cut to 40; 40 asked from link 70 stop at 99, which leaves 30; link
    // 99 leaves one. Asking for none gives an empty link reply, not an error.
    const TCase cases[] = { { Hex("00 32"), 40 }, { Hex("46 28"), 30 }, { Hex("63 0A"), 1 }, { Hex("0A 00"), 0 } };
    for (const TCase& k : cases) {
        TSimAnswer a = c.Handle(scGetLink, k.Ask, nullptr);
        EXPECT_EQ(a.Code, srcLink);
        EXPECT_EQ(a.Data.size(), 6 * k.Links);
        // An empty reply has no first byte to compare.
        if (!a.Data.empty()) {
            EXPECT_EQ(a.Data[0], k.Ask[0]);
        }
    }
}

TEST(SimController, BadRequestsGetErrorReplies)
{
    struct TCase {
        const char* Name;
        uint8_t Code;
        TBytes Data;
        uint8_t Error;
    };
    // Each request fails on its command, on a number out of range or on its length. The memory
    // read asks for two bytes from 0xFFFF, so the second would be at 0x10000.
    const TCase cases[] = {
        { "unknown command", 99, {}, SimErrorUnknownCommand },
        { "holiday 32", scGetHoliday, Hex("20"), SimErrorBadData },
        { "zone 16", scGetTimeZone, Hex("10"), SimErrorBadData },
        { "reader 4", scSetRdrCfg, Hex("04 00 00 00 00 00 00 00 00"), SimErrorBadData },
        { "short settings", scSetCfg, Hex("01 02 03"), SimErrorBadData },
        { "link group cut", scSetLink, Hex("01 02 03"), SimErrorBadData },
        { "link 100", scSetLink, Hex("64 00 00 00 00 00"), SimErrorBadData },
        { "cell 0", scGetCell, Hex("00 00 01"), SimErrorBadData },
        { "memory past the end", scGetMem, Hex("FF FF 00 02"), SimErrorBadData },
        { "restart mode 3", scRestart, Hex("03"), SimErrorBadData },
        { "operator 32", scGetOperator, Hex("20"), SimErrorBadData },
        { "short login", scSetLogin, Hex("01 02 03"), SimErrorBadData },
        { "events without count", scGetEventSeq, Hex("00 00"), SimErrorBadData },
    };
    for (const TCase& k : cases) {
        TSimController c;
        TSimAnswer a = c.Handle(k.Code, k.Data, nullptr);
        EXPECT_EQ(a.Code, srcError) << k.Name;
        EXPECT_EQ(a.Data, TSimBytes { k.Error }) << k.Name;
    }
}

TEST(SimController, MemoryLocatAndOutputCommands)
{
    TSimController c;
    EXPECT_EQ(c.Handle(scSetMem, Hex("00 01 00 AA BB CC"), nullptr).Code, srcDone);
    // The address is three bytes, low byte first. The read starts at 0xFF, one byte before the
    // write at 0x100, so an unwritten 00 comes ahead of AA BB CC.
    TSimAnswer a = c.Handle(scGetMem, Hex("FF 00 00 04"), nullptr);
    EXPECT_EQ(a.Code, srcMem);
    EXPECT_EQ(a.Data, Hex("FF 00 00 00 AA BB CC"));
    EXPECT_EQ(c.Handle(scSetLocat, Hex("34 12 05"), nullptr).Code, srcDone);
    EXPECT_EQ(c.Handle(scLocat, {}, nullptr).Data, Hex("34 12 05"));
    EXPECT_EQ(c.Handle(scMaskInputs, Hex("02 02 02 02"), nullptr).Code, srcDone);
    EXPECT_EQ(c.GetInputMasks(), (std::array<uint8_t, 4> { 2, 2, 2, 2 }));
    EXPECT_EQ(c.Handle(scRelayCtl, Hex("01 02 03"), nullptr).Code, srcDone);
    EXPECT_EQ(c.GetRelayCommand(), (std::array<uint8_t, 3> { 1, 2, 3 }));
    EXPECT_EQ(c.Handle(scAccessCmd, Hex("09"), nullptr).Code, srcDone);
    EXPECT_EQ(c.GetAccessCommand(), 9);
    c.SetInfo(5, 0x010203, 0x0A0B0C);
    // After the first byte come two three-byte numbers, low byte first: 0x010203 goes out as 03 02
    // 01.
    EXPECT_EQ(c.Handle(scInfo, {}, nullptr).Data, Hex("05 03 02 01 0C 0B 0A"));
}

TEST(SimController, RestartPutsBackTheFactoryConfigurationAndInModeTwoClearsTheOperators)
{
    for (uint8_t mode : { 1, 2 }) {
        TSimController c;
        c.SetCell(5, UsedCell(5));
        c.SetLink(3, { 1, 2, 3, 4, 5 });
        c.SetReaderModes({ 8, 8, 8, 8 });
        c.SetReader(1, { 2, 1, 0x81, 5, 6, 7, 1, 2 });
        c.SetConfig({ 4321, 6, 9, 3, 0, 0, 0, 0, 0, 0, 0 });
        c.SetOperator(0, { 0xFF, "admin", "secret" });
        c.AddEvent(SimMakeEvent(EncodeDate(2020, 1, 1), 40, 1, 77));
        TSimAnswer a = c.Handle(scRestart, { mode }, nullptr);
        // A restart that worked is also answered with the error code; SimErrorDone in the data is
        // what marks success.
        EXPECT_EQ(a.Code, srcError);
        EXPECT_EQ(a.Data, TSimBytes { SimErrorDone });
        EXPECT_FALSE(c.GetCell(5).Used());
        EXPECT_EQ(c.GetLink(3), SimFactoryLink);
        EXPECT_EQ(c.GetReaderModes(), SimFactoryModes);
        EXPECT_EQ(c.GetReader(1), SimFactoryReader);
        EXPECT_EQ(c.GetConfig(), SimFactoryConfig);
        // Mode 1 keeps the operators and mode 2 empties them.
        EXPECT_EQ(c.GetOperator(0).Name, mode == 1 ? "admin" : "");
        EXPECT_EQ(c.GetEventNext(), 1) << "events stay";
    }
}

TEST(SimController, EventsComeFromFirstUpToNextInBatches)
{
    TSimController c;
    // Each event carries its index as the card number, so a parsed event shows which slot it came
    // from.
    for (int i = 0; i < 30; ++i)
        c.AddEvent(SimMakeEvent(EncodeDateTime(2021, 5, 6, 7, 8, 9, 0), 40, 1, static_cast<uint32_t>(i)));
    TSimAnswer state = c.Handle(scGetStateEx, {}, nullptr);
    EXPECT_EQ(state.Code, srcStateEx);
    // The last four bytes are the First and Next pointers: 0 and 0x1E, or 30.
    EXPECT_EQ(state.Data, Hex("00 00 00 00 00 00 1E 00"));

    struct TCase {
        TBytes Ask;
        size_t Events;
    };
    // 20 asked, 20 given; a batch past Next comes back short; at most 21
    // fit one reply; none past the store.
    const TCase cases[] = { { Hex("00 00 14"), 20 }, { Hex("14 00 14"), 10 }, { Hex("00 00 FF"), 21 }, { Hex("1E 00 14"), 0 } };
    for (const TCase& k : cases) {
        TSimAnswer a = c.Handle(scGetEventSeq, k.Ask, nullptr);
        EXPECT_EQ(a.Code, srcEventSeq);
        EXPECT_EQ(a.Data.size(), 2 + 12 * k.Events);
    }
    TVeskReply r = AsReply(c.Handle(scGetEventSeq, Hex("05 00 01"), nullptr));
    int first = 0, count = 0;
    std::vector<TVeskEvent> events;
    ASSERT_TRUE(r.AsEventSeq(first, events, count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(events[0].Card, 5u);
    EXPECT_EQ(events[0].DateTime, EncodeDateTime(2021, 5, 6, 7, 8, 9, 0));
}

TEST(SimController, EventPointersWrapAndRawEventsGoOutAsStored)
{
    TSimController c;
    // Equal pointers mean an empty store. The four events then go to 65534, 65535, 0 and 1, which
    // leaves Next at 2.
    c.SetEventPointers(65534, 65534);
    for (int i = 0; i < 4; ++i)
        c.AddEvent(SimMakeEvent(EncodeDate(2022, 1, 1), 1, 0, static_cast<uint32_t>(i)));
    EXPECT_EQ(c.GetEventFirst(), 65534);
    EXPECT_EQ(c.GetEventNext(), 2);
    EXPECT_EQ(c.Handle(scGetStateEx, {}, nullptr).Data, Hex("00 00 00 00 FE FF 02 00"));
    TSimAnswer a = c.Handle(scGetEventSeq, Hex("FE FF 14"), nullptr);
    ASSERT_EQ(a.Data.size(), 2u + 4 * 12);
    // An event is 12 bytes with its card at offset 8, so this is the card of the fourth event, the
    // one in slot 1.
    EXPECT_EQ(a.Data[2 + 3 * 12 + 8], 3) << "the run crosses 65535 to 0 and 1";

    // An event with day 0 goes out as it was put in.
    TSimEvent dayZero = SimMakeEvent(EncodeDate(2022, 1, 1), 2, 0, 9);
    // The first byte of When is the day. Zero is no valid day, so a reply that went through a date
    // conversion could not return these bytes.
    dayZero.When[0] = 0;
    c.SetEvent(0, dayZero);
    a = c.Handle(scGetEventSeq, Hex("00 00 01"), nullptr);
    EXPECT_EQ(a.Data, Hex("00 00  00 01 16 00 00 00  02 00 09 00 00 00"));
}

TEST(SimController, AFullEventStoreDropsItsOldestEvent)
{
    TSimController c;
    // Next minus First, taken modulo 65536, is 65535. One slot has to stay unused, since equal
    // pointers would read as empty; adding to slot 9 moves Next to 10 and so pushes First to 11.
    c.SetEventPointers(10, 9); // 65535 events: full
    c.AddEvent(SimMakeEvent(EncodeDate(2022, 1, 1), 1, 0, 1));
    EXPECT_EQ(c.GetEventNext(), 10);
    EXPECT_EQ(c.GetEventFirst(), 11);
    EXPECT_TRUE(c.EventStored(9));
    EXPECT_FALSE(c.EventStored(10));
}

TEST(SimController, OperatorsAreUnmaskedStoredAndSentMaskedAgain)
{
    TScriptedRandom random({ 0x1233, 7, 8, 9, 10, 11, 12, 13, 14 });
    TSimController c;
    TVeskRequest set;
    set.SetOperator(1, 5, 0x41, "ivanov12", "pw");
    TSimBytes data(set.GetDataLen());
    // Handle takes the data alone, so the copy skips the four bytes of start, address, length and
    // code.
    for (int i = 0; i < set.GetDataLen(); ++i)
        data[static_cast<size_t>(i)] = set.GetBuf(4 + i);
    TSimAnswer a = c.Handle(scSetOperator, data, nullptr);
    EXPECT_EQ(c.GetOperator(5), (TSimOperator { 0x41, "ivanov12", "pw" }));
    EXPECT_EQ(a.Code, srcOperator);

    // A name outside ASCII and an empty password have to survive the masking too.
    c.SetOperator(6, { 0x01, "Пётр", "" });
    // The first answer is for operator 5 and the second for 6; the index parsed from each picks
    // the stored record to compare with.
    for (TSimAnswer reply : { a, c.Handle(scGetOperator, Hex("06"), nullptr) }) {
        TVeskReply r = AsReply(reply);
        int index = 0, rights = 0;
        std::string name, password;
        ASSERT_TRUE(r.AsOperator(index, rights, name, password));
        TSimOperator stored = c.GetOperator(index);
        EXPECT_EQ(rights, stored.Rights);
        EXPECT_EQ(name, stored.Name);
        EXPECT_EQ(password, stored.Password);
    }
}

TEST(SimController, LoginAndRightsOnASession)
{
    TScriptedRandom random({}, 0x2222);
    TSimController c;
    c.SetOperator(3, { srStatusAndEvents, "viewer", "v" });
    c.SetOperator(4, { 0xFF, "admin", "a" });
    c.SetOperator(5, { 0xFF, "", "" }); // no name: cannot log in
    // Builds the login as the configurator does and hands its data to Handle with the given
    // session, which keeps the result for the calls that follow.
    auto login = [&](const std::string& name, const std::string& pass, TSimSession& s) {
        TVeskRequest r;
        r.SetLogin(1, name, pass);
        TSimBytes d(r.GetDataLen());
        for (int i = 0; i < r.GetDataLen(); ++i)
            d[static_cast<size_t>(i)] = r.GetBuf(4 + i);
        return c.Handle(scSetLogin, d, &s);
    };
    TSimSession s;
    EXPECT_EQ(c.Handle(scGetCfg, {}, &s).Data, TSimBytes { SimErrorNoRights }) << "not logged in";
    // Operator 5 has all rights with an empty name and password, so a blank login would match it
    // if nameless entries were not left out.
    EXPECT_EQ(login("", "", s).Data, TSimBytes { SimErrorLoginRefused });
    EXPECT_EQ(login("viewer", "x", s).Data, TSimBytes { SimErrorLoginRefused });
    EXPECT_EQ(login("viewer", "v", s).Code, srcDone);
    EXPECT_EQ(s.Operator, 3);
    EXPECT_EQ(c.Handle(scGetTime, {}, &s).Code, srcTime);
    EXPECT_EQ(c.Handle(scGetEventSeq, Hex("00 00 14"), &s).Code, srcEventSeq);
    // Twelve bytes are a full settings record, so the refusal comes from the rights and not from
    // the length.
    EXPECT_EQ(c.Handle(scSetCfg, TSimBytes(12, 0), &s).Data, TSimBytes { SimErrorNoRights });
    EXPECT_EQ(c.Handle(scRestart, Hex("01"), &s).Data, TSimBytes { SimErrorNoRights });

    // The rights table is the test's to change.
    c.SetRequiredRights(scGetCfg, srReset);
    EXPECT_EQ(c.Handle(scGetCfg, {}, &s).Data, TSimBytes { SimErrorNoRights });
    // A new login on the same session replaces the viewer with the admin.
    EXPECT_EQ(login("admin", "a", s).Code, srcDone);
    EXPECT_EQ(c.Handle(scGetCfg, {}, &s).Code, srcCfg);
    c.SetRequiredRights(scGetCfg, 0);
    EXPECT_EQ(c.Handle(scSetCfg, TSimBytes(12, 0), &s).Code, srcCfg);

    // A refused login logs the session out; without a session nothing is checked.
    EXPECT_EQ(login("admin", "b", s).Data, TSimBytes { SimErrorLoginRefused });
    // Reading the settings needs no rights by now, so this refusal comes from the missing login
    // alone.
    EXPECT_EQ(c.Handle(scGetCfg, {}, &s).Data, TSimBytes { SimErrorNoRights });
    EXPECT_EQ(c.Handle(scSetCfg, TSimBytes(12, 0), nullptr).Code, srcCfg);
    // With the login requirement off, the same logged-out session is served.
    c.SetLoginRequired(false);
    EXPECT_EQ(c.Handle(scGetCfg, {}, &s).Code, srcCfg);
}
