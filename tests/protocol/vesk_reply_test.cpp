/*
 * Checks how each kind of controller reply is decoded into values. Replies come from hex payloads
 * through MakeReply, or from a set request whose data is echoed under the matching reply code,
 * which ties the encoder and the parser to one layout. Each parser returns whether it accepted the
 * reply and hands its values back through reference or pointer arguments. A wrong code, a bad
 * check or a short record gives false, while some replies with an unusable date are still accepted
 * and get a substitute value.
 */
#include "protocol/vesk_frame.h"

#include "tests/support/fake_services.h"
#include "tests/support/vesk_frames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills the fields with values that are easy to lose on the way: a negative zone, a number and PIN
// with high bytes set, and 2255, the last year that fits a one-byte offset from 2000.
TVeskCellData UsedCell(uint32_t number)
{
    TVeskCellData c;
    c.Flags = 1;
    c.Number = number;
    c.Activate = EncodeDate(2009, 3, 7);
    c.Deactivate = EncodeDate(2255, 12, 31);
    c.PIN = 0xF2F1;
    c.TZRdr[0] = -2;
    c.TZRdr[1] = 0x13;
    c.TZRdr[2] = 0x11;
    c.TZRdr[3] = 0x2B;
    c.Limit = 0xF3;
    return c;
}

// Compares field by field, since comparing the whole structure as memory would also take in any
// padding between the fields.
bool SameCell(const TVeskCellData& a, const TVeskCellData& b)
{
    return a.Flags == b.Flags && a.Number == b.Number && a.Activate == b.Activate && a.Deactivate == b.Deactivate
        && a.PIN == b.PIN && std::memcmp(a.TZRdr, b.TZRdr, 4) == 0 && a.Limit == b.Limit;
}

}

TEST(ReplyParsers, CellReplyWithUsedAndFreeCells)
{
    TVeskRequest req;
    // The second cell has Flags 0, which marks it as free. Mixing both kinds checks that the
    // parser finds where each cell starts, as a free cell takes one byte and a used one many more.
    TVeskCellData cells[2] = { UsedCell(0xF1F2F3), TVeskCellData {} };
    ASSERT_EQ(req.SetCellSeq(1, 5, cells, 2), 2);
    TVeskReply r = EchoAsReply(req, vrCell);
    int first = -1, count = -1;
    std::vector<TVeskCellData> out;
    ASSERT_TRUE(r.AsCell(first, out, count));
    EXPECT_EQ(first, 5);
    ASSERT_EQ(count, 2);
    EXPECT_TRUE(SameCell(out[0], cells[0]));
    // A free cell brings just its flag, so the remaining fields hold fixed values: -1 for the
    // zones and 255 for the limit.
    EXPECT_EQ(out[1].Flags, 0);
    EXPECT_EQ(out[1].TZRdr[0], -1);
    EXPECT_EQ(out[1].TZRdr[3], -1);
    EXPECT_EQ(out[1].Limit, 255);
}

TEST(ReplyParsers, CellDatesNoneAndInvalid)
{
    // After the two index bytes and the flag come the number, activation 000000 and deactivation
    // FFFFFF. Both patterns mean no date and give 0.0, not a failure.
    TVeskReply none = MakeReply(vrCell, Hex("01 00  01 01000000 000000 FFFFFF 0000 00000000 FF"));
    int first, count;
    std::vector<TVeskCellData> out;
    ASSERT_TRUE(none.AsCell(first, out, count));
    EXPECT_EQ(out[0].Activate, 0.0);
    EXPECT_EQ(out[0].Deactivate, 0.0);

    // 31 February ends the parse; the cell before it stays decoded.
    TVeskReply bad = MakeReply(vrCell, Hex("01 00  00  01 01000000 1F0209 FFFFFF 0000 00000000 FF"));
    EXPECT_FALSE(bad.AsCell(first, out, count));
    // The count is filled in even though the call returned false, so a caller can tell how many
    // cells were decoded before the bad one.
    EXPECT_EQ(count, 1);
}

TEST(ReplyParsers, CellReplyCarriesUpTo253FreeCells)
{
    TBytes data = { 1, 0 };
    // Two index bytes plus 253 zero flags make 255 data bytes, and since a free cell is one byte
    // long, each zero becomes a cell of its own.
    data.resize(255, 0);
    TVeskReply r = MakeReply(vrCell, data);
    int first, count;
    std::vector<TVeskCellData> out;
    ASSERT_TRUE(r.AsCell(first, out, count));
    EXPECT_EQ(count, 253);
    EXPECT_EQ(out.size(), 253u);
}

TEST(ReplyParsers, UsedCellCutShortIsRefused)
{
    // The used cell ends after its activation date. It is not counted, so count is 0 and not 1.
    TVeskReply r = MakeReply(vrCell, Hex("01 00 01 01020304 070309"));
    int first, count;
    std::vector<TVeskCellData> out;
    EXPECT_FALSE(r.AsCell(first, out, count));
    EXPECT_EQ(count, 0);
}

TEST(ReplyParsers, TimeReply)
{
    TDateTime t = -1;
    // The bytes are day, month, year from 2000, hour, minute and second: 07 03 09 is 7 March 2009
    // and 0E 05 09 is 14:05:09.
    ASSERT_TRUE(MakeReply(vrTime, Hex("07 03 09 0E 05 09")).AsTime(t));
    EXPECT_EQ(t, EncodeDateTime(2009, 3, 7, 14, 5, 9, 0));
    // Month 13, or too few bytes: no time, but the reply was understood.
    for (const char* data : { "07 0D 09 0E 05 09", "07 03 09 18 00 00", "07 03 09" }) {
        // Starting from -1 each time shows that the parser itself wrote the 0.0. The second string
        // has hour 0x18, which is 24 and so no valid time, though its date is good.
        t = -1;
        EXPECT_TRUE(MakeReply(vrTime, Hex(data)).AsTime(t)) << data;
        EXPECT_EQ(t, 0.0) << data;
    }
}

TEST(ReplyParsers, HolidayReply)
{
    int index, flags;
    TDateTime date;
    // The bytes are index, flags, day, month and year from 2000, so 07 01 0A is 7 January 2010.
    ASSERT_TRUE(MakeReply(vrHoliday, Hex("03 01 07 01 0A")).AsHoliday(index, flags, date));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(date, EncodeDate(2010, 1, 7));
    // The date bytes are valid here, but with flags 0 they are not used and the date is 0.0.
    ASSERT_TRUE(MakeReply(vrHoliday, Hex("04 00 07 01 0A")).AsHoliday(index, flags, date));
    EXPECT_EQ(date, 0.0);
    // 0x1F 02 is 31 February: the date becomes 0.0 and the reply is still accepted. A cell reply
    // with such a date is refused, so the two parsers are not interchangeable in this.
    ASSERT_TRUE(MakeReply(vrHoliday, Hex("04 01 1F 02 0A")).AsHoliday(index, flags, date));
    EXPECT_EQ(date, 0.0);
    // Index and flags alone are enough for a result without a date. With the index alone, as in
    // the last line, the reply is refused.
    ASSERT_TRUE(MakeReply(vrHoliday, Hex("04 01")).AsHoliday(index, flags, date));
    EXPECT_EQ(date, 0.0);
    EXPECT_FALSE(MakeReply(vrHoliday, Hex("04")).AsHoliday(index, flags, date));
}

TEST(ReplyParsers, SetRequestsRoundTripThroughTheirReplies)
{
    // One request object is used for all the records, so each Set call has to replace the previous
    // content completely before it is echoed.
    TVeskRequest req;

    TVeskRdrModes modes { { 0xF1, 0xF2, 0x11, 0 } };
    req.SetRdrModes(1, modes);
    TVeskRdrModes modesOut;
    ASSERT_TRUE(EchoAsReply(req, vrRdrModes).AsRdrModes(modesOut));
    EXPECT_EQ(std::memcmp(modesOut.Modes, modes.Modes, 4), 0);

    // Each interval gets its own number as its first byte, so intervals that changed places would
    // fail the comparison.
    TVeskTzData tz;
    for (int i = 0; i < 4; ++i)
        tz.Intervals[i] = TVeskTzInterval { uint8_t(i), 0x13, 23, 59, 0x7F, 0x2B };
    req.SetTimeZone(1, 15, tz);
    int index = -1;
    TVeskTzData tzOut;
    ASSERT_TRUE(EchoAsReply(req, vrTimeZone).AsTimeZone(index, tzOut));
    EXPECT_EQ(index, 15);
    EXPECT_EQ(std::memcmp(&tzOut, &tz, sizeof tz), 0);

    TVeskRdrCfgData rdr { 0xF1, 2, 0xF3, 4, 0x11, 6, 0x13, 0x2B };
    req.SetRdrCfg(1, 3, rdr);
    TVeskRdrCfgData rdrOut;
    ASSERT_TRUE(EchoAsReply(req, vrRdrCfg).AsRdrCfg(index, rdrOut));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(std::memcmp(&rdrOut, &rdr, sizeof rdr), 0);

    TVeskCfgData cfg { 0xF2F1, 4, 5, 6, 7, 8, 9, 10, 0x11, 0x13, 0x2B };
    req.SetCfg(1, cfg);
    TVeskCfgData cfgOut;
    ASSERT_TRUE(EchoAsReply(req, vrCfg).AsCfg(cfgOut));
    EXPECT_EQ(std::memcmp(&cfgOut, &cfg, sizeof cfg), 0);

    // The first index is the only one given, so the three links stand for 97, 98 and 99. The rows
    // differ, which would reveal a shifted or repeated one.
    TVeskLinkData links[3] = { { 1, 2, 3, 4, 5 }, { 0xF1, 0xF2, 0xF3, 0x11, 0x13 }, { 0x2B, 0, 0, 0, 0 } };
    req.SetLinkSeq(1, 97, links, 3);
    int first = -1, count = -1;
    std::vector<TVeskLinkData> linksOut;
    ASSERT_TRUE(EchoAsReply(req, vrLink).AsLink(first, linksOut, count));
    EXPECT_EQ(first, 97);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::memcmp(linksOut.data(), links, sizeof links), 0);

    // 2255 is 2000 plus 255, the largest year the single year byte can carry.
    TDateTime holiday = EncodeDate(2255, 12, 31);
    req.SetHoliday(1, 31, 1, holiday);
    int flags;
    TDateTime holidayOut;
    ASSERT_TRUE(EchoAsReply(req, vrHoliday).AsHoliday(index, flags, holidayOut));
    EXPECT_EQ(holidayOut, holiday);

    // Midnight on 1 January 2000 sends zeros for the year and the time of day. They have to be
    // read as a real moment and not as a missing one.
    TDateTime now = EncodeDateTime(2000, 1, 1, 0, 0, 0, 0);
    req.SetTime(1, now);
    TDateTime nowOut;
    ASSERT_TRUE(EchoAsReply(req, vrTime).AsTime(nowOut));
    EXPECT_EQ(nowOut, now);
}

TEST(ReplyParsers, LinkIndexesAreTakenAsConsecutive)
{
    // Each link takes six bytes, an index and five values. The indexes here are 10, 99 and 0, but
    // the result gives just the first index and the count, so the caller numbers them 10, 11, 12.
    TVeskReply r = MakeReply(vrLink, Hex("0A 0102030405 63 0102030405 00 0102030405"));
    int first, count;
    std::vector<TVeskLinkData> links;
    ASSERT_TRUE(r.AsLink(first, links, count));
    EXPECT_EQ(first, 10);
    EXPECT_EQ(count, 3);
    // A trailing partial group is not read.
    TVeskReply partial = MakeReply(vrLink, Hex("0A 0102030405 0B 0102"));
    ASSERT_TRUE(partial.AsLink(first, links, count));
    EXPECT_EQ(count, 1);
}

TEST(ReplyParsers, OperatorRoundTripUnmasksNameAndPassword)
{
    // The cases pair empty, eight-character and non-ASCII texts with different keys, so both the
    // length handling and the unmasking are covered.
    struct {
        std::string Name, Password;
        int Key;
    } cases[] = { { "admin", "1234", 0 }, { "ABCDEFGH", "", 65533 }, { "", "12345678", 0x2B12 }, { "Пётр", "пароль", 77 } };
    for (auto& c : cases) {
        // The scripted key is drawn while SetOperator builds the request. AsOperator is given no
        // key, so it has to work out the text from the reply alone.
        TScriptedRandom random({ c.Key }, 0xF1);
        TVeskRequest req;
        req.SetOperator(1, 7, 0x81, c.Name, c.Password);
        int index, rights;
        std::string name, password;
        ASSERT_TRUE(EchoAsReply(req, vrOperator).AsOperator(index, rights, name, password));
        EXPECT_EQ(index, 7);
        EXPECT_EQ(rights, 0x81);
        EXPECT_EQ(name, c.Name);
        EXPECT_EQ(password, c.Password);
    }
}

TEST(ReplyParsers, StateExMemInfoLocatError)
{
    TVeskStateEx st;
    // Four state bytes come first, then two numbers with the low byte first: 10 00 gives 0x10 and
    // F1 02 gives 0x02F1.
    ASSERT_TRUE(MakeReply(vrStateEx, Hex("01 02 03 04 10 00 F1 02")).AsStateEx(st));
    EXPECT_EQ(st.State[3], 4);
    EXPECT_EQ(st.First, 0x10);
    EXPECT_EQ(st.Next, 0x02F1);

    // AsMem is not told the size of the buffer, so the caller has to provide room for
    // VeskMaxMemBytes.
    uint8_t bytes[VeskMaxMemBytes] = {};
    int address;
    // The address is three bytes, low byte first, so 03 02 01 is 0x010203, and the data starts
    // right after it.
    ASSERT_TRUE(MakeReply(vrMem, Hex("03 02 01 AA BB")).AsMem(address, bytes));
    EXPECT_EQ(address, 0x010203);
    EXPECT_EQ(bytes[1], 0xBB);
    // An address without data, given with a null buffer, is refused, and so is an address of two
    // bytes.
    EXPECT_FALSE(MakeReply(vrMem, Hex("03 02 01")).AsMem(address, nullptr));
    EXPECT_FALSE(MakeReply(vrMem, Hex("03 02")).AsMem(address, bytes));

    int a, b, c;
    // One byte is followed by two three-byte numbers with the low byte first, so 06 05 04 on the
    // wire would be 0x040506.
    ASSERT_TRUE(MakeReply(vrInfo, Hex("07 030201 060504")).AsInfo(a, b, c));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 0x010203);
    EXPECT_EQ(c, 0x040506);

    int value;
    // The first value takes two bytes with the low byte first, the second takes one.
    ASSERT_TRUE(MakeReply(vrLocat, Hex("02 01 09")).AsLocat(value, b));
    EXPECT_EQ(value, 0x0102);
    EXPECT_EQ(b, 9);

    int error;
    ASSERT_TRUE(MakeReply(vrError, Hex("04")).AsError(error));
    EXPECT_EQ(error, 4);
}

TEST(ReplyParsers, EventBatches)
{
    // An event whose date cannot be used gets the current time, so the clock is fixed to make that
    // time predictable.
    TFakeClock clock(EncodeDateTime(2026, 12, 12, 9, 0, 0, 0));
    // An event takes 12 bytes: six for date and time, one for the event, one for the device and
    // four for the card, low byte first, so 04030201 is card 0x01020304.
    const std::string e1 = "07 03 09 0E 05 09  21 02  04030201";
    const std::string e2 = "00 03 09 0E 05 09  22 03  05000000"; // day 0
    int first, count;
    // The vector starts with five elements, so the size check below shows that the parser shrinks
    // it to the events received and does not append.
    std::vector<TVeskEvent> events(5);
    ASSERT_TRUE(MakeReply(vrEventSeq, Hex("02 01 " + e1 + e2)).AsEventSeq(first, events, count));
    EXPECT_EQ(first, 0x0102);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].DateTime, EncodeDateTime(2009, 3, 7, 14, 5, 9, 0));
    EXPECT_EQ(events[0].Event, 0x21);
    EXPECT_EQ(events[0].Device, 2);
    EXPECT_EQ(events[0].Card, 0x01020304u);
    // Day 0 is no date, but the event is kept and stamped with the fixed clock, so nothing is lost
    // from the batch.
    EXPECT_EQ(events[1].DateTime, clock.Now());
    // A trailing partial event is not read.
    ASSERT_TRUE(MakeReply(vrEventSeq, Hex("02 01 " + e1 + "07 03 09 0E 05 09 21 02 04 03 02")).AsEventSeq(first, events, count));
    // The second event has 11 of its 12 bytes. It is left out and the call still succeeds, unlike
    // a used cell that is cut short.
    EXPECT_EQ(count, 1);
    // The index without events is a valid empty batch, while a single byte cannot hold the index
    // and is refused.
    ASSERT_TRUE(MakeReply(vrEventSeq, Hex("02 01")).AsEventSeq(first, events, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(MakeReply(vrEventSeq, Hex("02")).AsEventSeq(first, events, count));
}

// Each parser, given a reply of another code or a bad check, refuses it and
// leaves its outputs alone.
TEST(ReplyParsers, WrongCodeOrBadCheckLeavesOutputsUntouched)
{
    // 60 bytes are more than the fixed-length records need, so a refusal cannot come from the
    // length.
    TBytes data(60, 0x01);
    for (bool badCheck : { false, true }) {
        TBytes frame = MakeFrame(VeskReplyStart, 1, badCheck ? 0 : 99, data);
        if (badCheck) {
            frame[4] ^= 0x40;
        }
        // Builds a new reply for each parser. In the first round the code is 99, which the parsers
        // tested here do not accept. In the second it is the parser's own code, so that the check
        // is the one thing wrong.
        auto reply = [&](uint8_t code) {
            TBytes f = frame;
            if (!badCheck)
                f = MakeFrame(VeskReplyStart, 1, 99, data);
            else {
                f = MakeFrame(VeskReplyStart, 1, code, data);
                // The bit is flipped after MakeFrame has computed the check, so the frame no
                // longer agrees with it.
                f[4] ^= 0x40;
            }
            return ReceiveReply(Escape(f));
        };
        const int sentinel = -77;
        // These variables are shared by the calls below and set just once, so the comparisons at
        // the end cover each parser that received them.
        int i1 = sentinel, i2 = sentinel, i3 = sentinel;
        TDateTime t = sentinel;
        TVeskRdrModes modes { { 9, 9, 9, 9 } };
        EXPECT_FALSE(reply(vrRdrModes).AsRdrModes(modes));
        EXPECT_EQ(modes.Modes[0], 9);
        // Starting with one element shows that a refused reply neither clears nor resizes the
        // vector.
        std::vector<TVeskCellData> cells(1);
        EXPECT_FALSE(reply(vrCell).AsCell(i1, cells, i2));
        EXPECT_EQ(cells.size(), 1u);
        EXPECT_FALSE(reply(vrTime).AsTime(t));
        EXPECT_FALSE(reply(vrHoliday).AsHoliday(i1, i2, t));
        TVeskTzData tz;
        tz.Intervals[0].StartH = 9;
        EXPECT_FALSE(reply(vrTimeZone).AsTimeZone(i1, tz));
        EXPECT_EQ(tz.Intervals[0].StartH, 9);
        TVeskRdrCfgData rdr;
        rdr.Type = 9;
        EXPECT_FALSE(reply(vrRdrCfg).AsRdrCfg(i1, rdr));
        EXPECT_EQ(rdr.Type, 9);
        TVeskCfgData cfg;
        cfg.FC = 9;
        EXPECT_FALSE(reply(vrCfg).AsCfg(cfg));
        EXPECT_EQ(cfg.FC, 9);
        std::vector<TVeskLinkData> links(1);
        EXPECT_FALSE(reply(vrLink).AsLink(i1, links, i2));
        EXPECT_EQ(links.size(), 1u);
        // The first byte is 9 while the payload is all 0x01, so even one copied byte would show.
        uint8_t mem[VeskMaxMemBytes] = { 9 };
        EXPECT_FALSE(reply(vrMem).AsMem(i1, mem));
        EXPECT_EQ(mem[0], 9);
        EXPECT_FALSE(reply(vrInfo).AsInfo(i1, i2, i3));
        EXPECT_FALSE(reply(vrLocat).AsLocat(i1, i2));
        EXPECT_FALSE(reply(vrError).AsError(i1));
        TVeskStateEx st;
        st.First = 9;
        EXPECT_FALSE(reply(vrStateEx).AsStateEx(st));
        EXPECT_EQ(st.First, 9);
        std::vector<TVeskEvent> events(1);
        EXPECT_FALSE(reply(vrEventSeq).AsEventSeq(i1, events, i2));
        EXPECT_EQ(events.size(), 1u);
        std::string name = "keep", password = "keep";
        EXPECT_FALSE(reply(vrOperator).AsOperator(i1, i2, name, password));
        EXPECT_EQ(name, "keep");
        EXPECT_EQ(i1, sentinel);
        EXPECT_EQ(i2, sentinel);
        EXPECT_EQ(i3, sentinel);
        EXPECT_EQ(t, sentinel);
    }
}

// Replies one byte shorter than their record are refused, never read past.
TEST(ReplyParsers, TruncatedRecordsAreRefused)
{
    int i1, i2;
    TVeskRdrModes modes;
    EXPECT_FALSE(MakeReply(vrRdrModes, TBytes(3)).AsRdrModes(modes));
    TVeskTzData tz;
    // A time zone is an index and four intervals of six bytes, 25 in all, so 24 is one short.
    EXPECT_FALSE(MakeReply(vrTimeZone, TBytes(24)).AsTimeZone(i1, tz));
    TVeskRdrCfgData rdr;
    EXPECT_FALSE(MakeReply(vrRdrCfg, TBytes(8)).AsRdrCfg(i1, rdr));
    TVeskCfgData cfg;
    // A two-byte number and ten single bytes make 12, one more than is given here.
    EXPECT_FALSE(MakeReply(vrCfg, TBytes(11)).AsCfg(cfg));
    TVeskStateEx st;
    EXPECT_FALSE(MakeReply(vrStateEx, TBytes(7)).AsStateEx(st));
    std::string n, p;
    EXPECT_FALSE(MakeReply(vrOperator, TBytes(19)).AsOperator(i1, i2, n, p));
    int i3;
    EXPECT_FALSE(MakeReply(vrInfo, TBytes(6)).AsInfo(i1, i2, i3));
    EXPECT_FALSE(MakeReply(vrLocat, TBytes(2)).AsLocat(i1, i2));
    EXPECT_FALSE(MakeReply(vrError, TBytes()).AsError(i1));
    std::vector<TVeskCellData> cells;
    // Cell replies start with a two-byte index, so a single byte is refused, while a link index is
    // one byte and just an empty payload is too short for it.
    EXPECT_FALSE(MakeReply(vrCell, TBytes(1)).AsCell(i1, cells, i2));
    std::vector<TVeskLinkData> links;
    EXPECT_FALSE(MakeReply(vrLink, TBytes()).AsLink(i1, links, i2));
}

TEST(ReplyParsers, TheAddressIsNotTheParsersConcern)
{
    TVeskRdrModes modes;
    // The parser accepts the reply without being told which address to expect, so a caller that
    // polls several controllers has to compare the address itself.
    EXPECT_TRUE(MakeReply(vrRdrModes, Hex("01 02 03 04"), 0x7F).AsRdrModes(modes));
}

TEST(ReplyParsers, ParserLeavesTheReplyUnescaped)
{
    TVeskReply r = MakeReply(vrError, Hex("F2"));
    int e;
    ASSERT_TRUE(r.AsError(e));
    EXPECT_EQ(e, 0xF2);
    // Parsing changes the reply: its bytes stay unescaped afterwards. The second AsError has to
    // notice this and read them as they are, since undoing the escapes twice could alter the data.
    EXPECT_FALSE(r.GetPacked());
    EXPECT_TRUE(r.AsError(e));
}
