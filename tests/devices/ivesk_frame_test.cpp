/*
 * Checks the ivesk request builders and the reply reader against frames put together by MakeFrame,
 * Escape and Hex. A frame is start byte, address, data length, code, data and a two-byte check; in
 * packed form a byte such as 0x11 goes out as the pair F3 EE. Requests are built plain and packed
 * for the line by SetPacked. Replies come in packed through Acquire, grow piece by piece until
 * complete, and are then read by the As methods, or by GetData once they are unpacked.
 */
#include "devices/ivesk_frame.h"

#include "platform/core/exception.h"
#include "platform/core/services.h"
#include "tests/support/fake_services.h"
#include "tests/support/vesk_frames.h"

#include <gtest/gtest.h>

#include <functional>

// Inside the namespace its names win over the newer stack's.
namespace ivesk {

namespace {

TBytes Bytes(const TVeskBase& f)
{
    return TBytes(f.GetPtr(), f.GetPtr() + f.GetLen());
}

// A reply as the line brings it: escaped, fed through Acquire.
TVeskReply Received(const TBytes& line)
{
    TVeskReply r;
    r.Acquire(line.data(), static_cast<int>(line.size()));
    return r;
}

TVeskReply GoodReply(uint8_t code, const TBytes& data, uint8_t addr = 1)
{
    return Received(Escape(MakeFrame(VeskReplyStart, addr, code, data)));
}

// Expects the date to encode, so that a mistyped one fails here and does not slip through as date
// 0.
TDateTime Stamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    TDateTime t = 0;
    EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, 0, t));
    return t;
}

}

TEST(IveskRequest, KnownFramesByteForByte)
{
    TVeskRequest r;
    // Start F1, address 1, length 0, code 1; the check 0xDC1B covers these four bytes and goes out
    // low byte first.
    r.NoDataRequest(1, 1);
    EXPECT_EQ(Bytes(r), Hex("F1 01 00 01 1B DC"));
    EXPECT_TRUE(r.GetValid());
    EXPECT_FALSE(r.GetPacked());
    // An address that needs escaping: only the packed copy changes.
    r.NoDataRequest(0x11, 10);
    EXPECT_EQ(Bytes(r), Hex("F1 11 00 0A 5D E7"));
    r.SetPacked(true);
    EXPECT_TRUE(r.GetPacked());
    // The frame grows by one byte, while the text form, address and code are still read from the
    // plain frame.
    EXPECT_EQ(Bytes(r), Hex("F1 F3 EE 00 0A 5D E7"));
    EXPECT_EQ(r.GetAsString(), "F1 11 00 0A 5D E7 ");
    EXPECT_EQ(r.GetAddr(), 0x11);
    EXPECT_EQ(r.GetCode(), 10);
    r.SetPacked(false);
    EXPECT_EQ(Bytes(r), Hex("F1 11 00 0A 5D E7"));
}

TEST(IveskRequest, EveryBuilderAgainstItsLayout)
{
    // Numbers go low byte first, so 0x1234 is sent as 34 12. Dates go as day, month and year less
    // 2000, so 31 December 2025 is 1F 0C 19.
    TVeskDbCellData cell;
    cell.Flags = 1;
    cell.Number = 0x1234;
    cell.Activation = Stamp(2024, 3, 5);
    cell.Deactivation = Stamp(2025, 12, 31);
    cell.PIN = 0xF1F2;
    cell.TimeZones[0] = -2;
    cell.TimeZones[1] = -1;
    cell.TimeZones[2] = 0;
    cell.TimeZones[3] = 15;
    cell.Limit = 200;
    TVeskDbCellData noDates = cell;
    // A missing start is sent as 00 00 00 but a missing end as FF FF FF, so the two cannot share
    // one encoding.
    noDates.Activation = NullDate;
    noDates.Deactivation = NullDate;
    TVeskRdrModes modes { { 1, 2, 0x11, 4 } };
    TVeskTzData tz;
    for (int i = 0; i < 24; ++i)
        tz.Data[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    TVeskRdrCfgData rdr { { 8, 7, 6, 5, 4, 3, 2, 1 } };
    TVeskCfgData cfg { { 0xF1, 0xF2, 0xF3, 3, 4, 5 } };
    TVeskLinkData link { { 9, 8, 7, 6, 5 } };
    const uint8_t mem[] = { 0x2B, 0x13, 0x00 };

    // Data is what must stand between code and check. Values too big for their field lose the
    // upper bits: address 300 gives 44, as 300 - 256, code 0x101 gives 1 and 260 gives 4. The year
    // is held within its byte instead: 2300 gives FF and 1999 gives 00, with day and month
    // unchanged.
    const struct {
        const char* Name;
        std::function<void(TVeskRequest&)> Build;
        uint8_t Addr, Code;
        const char* Data;
    } rows[] = {
        { "no data", [](auto& r) { r.NoDataRequest(300, 0x101); }, 44, 1, "" },
        { "byte", [](auto& r) { r.ByteDataRequest(2, 6, 0x1F3); }, 2, 6, "F3" },
        { "word", [](auto& r) { r.WordDataRequest(2, 8, 0xF1F2); }, 2, 8, "F2 F1" },
        { "mask inputs", [](auto& r) { r.MaskInputs(3, 1, 2, 3, 260); }, 3, 4, "01 02 03 04" },
        { "relay", [](auto& r) { r.RelayCtl(3, 7, 8, 9); }, 3, 5, "07 08 09" },
        { "reader modes", [&](auto& r) { r.SetRdrModes(4, modes); }, 4, 7, "01 02 11 04" },
        { "cell", [&](auto& r) { r.SetDbCell(5, 0x0102, cell); }, 5, 9,
          "02 01 01 34 12 05 03 18 1F 0C 19 F2 F1 FE FF 00 0F C8" },
        { "cell without dates", [&](auto& r) { r.SetDbCell(5, 7, noDates); }, 5, 9,
          "07 00 01 34 12 00 00 00 FF FF FF F2 F1 FE FF 00 0F C8" },
        { "time", [](auto& r) { r.SetTime(6, Stamp(2026, 12, 12, 17, 45, 59)); }, 6, 11, "0C 0C 1A 11 2D 3B" },
        { "time past the year byte", [](auto& r) { r.SetTime(6, Stamp(2300, 1, 2, 3, 4, 5)); }, 6, 11,
          "02 01 FF 03 04 05" },
        { "time before 2000", [](auto& r) { r.SetTime(6, Stamp(1999, 1, 2)); }, 6, 11, "02 01 00 00 00 00" },
        { "holiday", [](auto& r) { r.SetHoliday(7, 3, 1, Stamp(2027, 5, 9)); }, 7, 13, "03 01 09 05 1B" },
        { "holiday without date", [](auto& r) { r.SetHoliday(7, 3, 0, NullDate); }, 7, 13, "03 00 00 00 00" },
        { "time zone", [&](auto& r) { r.SetTimeZone(8, 2, tz); }, 8, 15,
          "02 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18" },
        { "reader", [&](auto& r) { r.SetRdrCfg(9, 1, rdr); }, 9, 19, "01 08 07 06 05 04 03 02 01" },
        { "settings", [&](auto& r) { r.SetCfg(10, cfg); }, 10, 21, "F1 F2 F3 03 04 05" },
        { "link", [&](auto& r) { r.SetLink(11, 40, link); }, 11, 23, "28 09 08 07 06 05" },
        { "read memory", [](auto& r) { r.GetMem(12, 0x0A0B0C, 200); }, 12, 24, "0C 0B 0A C8" },
        { "write memory", [&](auto& r) { r.SetMem(13, 0x112233, 3, mem); }, 13, 25, "33 22 11 2B 13 00" },
        { "location", [](auto& r) { r.SetLocat(14, 0x0304, 5); }, 14, 28, "04 03 05" },
        { "access", [](auto& r) { r.AccessCmd(15, 2); }, 15, 43, "02" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TVeskRequest r;
        row.Build(r);
        TBytes frame = MakeFrame(VeskRequestStart, row.Addr, row.Code, Hex(row.Data));
        EXPECT_EQ(Bytes(r), frame);
        EXPECT_TRUE(r.GetValid());
        EXPECT_EQ(r.GetDataLen(), static_cast<int>(Hex(row.Data).size()));
        EXPECT_EQ(r.GetHasData(), !Hex(row.Data).empty());
        r.SetPacked(true);
        EXPECT_EQ(Bytes(r), Escape(frame));
        EXPECT_EQ(r.GetAddr(), row.Addr);
        EXPECT_EQ(r.GetCode(), row.Code);
    }
}

TEST(IveskRequest, MemoryWritesAreLimitedAndNeedBytes)
{
    std::vector<uint8_t> many(300, 0xF2);
    TVeskRequest r;
    // The count of 300 is cut to MaxMemBytes. Three address bytes come before the contents, and
    // the one-byte length field has to cover both.
    r.SetMem(1, 0, 300, many.data());
    EXPECT_EQ(r.GetDataLen(), 3 + MaxMemBytes);
    EXPECT_TRUE(r.GetValid());
    // Escaped it is longer than the older 384-byte buffer, yet goes whole.
    r.SetPacked(true);
    TBytes data(3, 0);
    data.insert(data.end(), MaxMemBytes, 0xF2);
    TBytes frame = MakeFrame(VeskRequestStart, 1, 25, data);
    EXPECT_EQ(Bytes(r), Escape(frame));
    EXPECT_GT(r.GetLen(), 384);
    r.SetPacked(false);
    EXPECT_EQ(Bytes(r), frame);

    // Without a source pointer SetMem builds nothing, so the request still holds the frame made
    // before; a caller who sent it now would repeat that one.
    TVeskRequest before;
    before.NoDataRequest(2, 1);
    TBytes kept = Bytes(before);
    before.SetMem(2, 0, 4, nullptr);
    EXPECT_EQ(Bytes(before), kept);
}

TEST(IveskRequest, PackingAnInvalidFrameLeavesItsBytes)
{
    TVeskRequest r;
    r.NoDataRequest(0x11, 1);
    // Clear leaves no frame, so address and code read -1, and packing sets the flag but has no
    // bytes to escape.
    r.Clear();
    EXPECT_FALSE(r.GetValid());
    EXPECT_EQ(r.GetAddr(), -1);
    EXPECT_EQ(r.GetCode(), -1);
    r.SetPacked(true);
    EXPECT_TRUE(r.GetPacked());
    EXPECT_EQ(r.GetLen(), 0);
}

TEST(IveskBase, HelpersAndChecksum)
{
    EXPECT_EQ(TVeskBase::Byte2HEX(0x0A), "0A");
    EXPECT_EQ(TVeskBase::Byte2HEX(0xF3), "F3");
    EXPECT_EQ(TVeskBase::ByteToBCD(59), 0x59);
    EXPECT_EQ(TVeskBase::BCDToByte(0x42), 42);
    TVeskRequest r;
    r.NoDataRequest(1, 1);
    // Run over a whole good frame, its own check included, the sum comes to the constant
    // VeskGoodFcs, so a frame can be tested without taking its check bytes apart.
    EXPECT_EQ(r.CalcCS(r.GetPtr(), 6, 0), VeskGoodFcs);
    // Ten bytes from BufSize - 5 would end 5 past the buffer; such a range gives 0, and so does a
    // negative count.
    EXPECT_EQ(r.CalcCS(r.GetPtr(), 10, BufSize - 5), 0);
    EXPECT_EQ(r.CalcCS(r.GetPtr(), -1, 0), 0);
    // Once packed, the same call gives 0. GetBuf still reads the plain frame, where address 0x13
    // stands at index 1, and outside indexes 0 to 5 it returns 0.
    r.NoDataRequest(0x13, 1);
    r.SetPacked(true);
    EXPECT_EQ(r.CalcCS(r.GetPtr(), 6, 0), 0);
    EXPECT_EQ(r.GetBuf(1), 0x13);
    EXPECT_EQ(r.GetBuf(-1), 0);
    EXPECT_EQ(r.GetBuf(6), 0);
}

TEST(IveskPairing, EveryRequestCodeAgainstEveryReplyCode)
{
    // Request code: the reply codes that answer it.
    const struct {
        int Request;
        std::vector<int> Replies;
    } rows[] = {
        { 1, { 1 } }, { 2, { 2, 15 } }, { 3, { 0, 15 } }, { 4, { 0, 15 } }, { 5, { 0, 15 } },
        { 6, { 3 } }, { 7, { 3, 15 } }, { 8, { 4, 15 } }, { 9, { 4, 15 } }, { 10, { 5 } }, { 11, { 5 } },
        { 12, { 6, 15 } }, { 13, { 6, 15 } }, { 14, { 7, 15 } }, { 15, { 7, 15 } }, { 18, { 9, 15 } },
        { 19, { 9, 15 } }, { 20, { 10 } }, { 21, { 10 } }, { 22, { 11, 15 } }, { 23, { 11, 15 } },
        { 24, { 12, 15 } }, { 25, { 0, 15 } }, { 26, { 13 } }, { 27, { 14, 15 } }, { 28, { 0, 15 } },
        { 43, { 0, 15 } }, { 0, {} }, { 16, {} }, { 17, {} }, { 29, {} }, { 44, {} }, { 255, {} },
    };
    // All 256 reply codes are tried for each listed request, so a pair that is wrongly accepted
    // fails too. Code 15 is taken by many requests besides their own reply, but not by 1, 6, 10,
    // 11, 20, 21 or 26, and the last six rows take no reply at all.
    for (const auto& row : rows)
        for (int reply = 0; reply < 256; ++reply) {
            bool expected = std::find(row.Replies.begin(), row.Replies.end(), reply) != row.Replies.end();
            EXPECT_EQ(TVeskRequest::Pairs(row.Request, reply), expected) << row.Request << " / " << reply;
        }
}

TEST(IveskReply, AssemblesFromPiecesAndDropsNoise)
{
    // The hour, 17, is 0x11 and gets escaped, so feeding byte by byte also splits an escape pair.
    TBytes line = Escape(MakeFrame(VeskReplyStart, 1, 5, Hex("0C 0C 1A 11 2D 3B")));
    TVeskReply r;
    // There is no F2 among these, so nothing is stored; F1, which starts a request, does not begin
    // a reply.
    TBytes noise = Hex("00 11 F3 F1 55");
    r.Acquire(noise.data(), static_cast<int>(noise.size()));
    EXPECT_EQ(r.GetLen(), 0);
    EXPECT_TRUE(r.GetIncomplete());
    for (uint8_t b : line) {
        EXPECT_TRUE(r.GetIncomplete());
        r.Acquire(&b, 1);
    }
    EXPECT_FALSE(r.GetIncomplete());
    EXPECT_TRUE(r.GetValid());
    // Complete: later bytes wait for the next reply.
    TBytes more = Hex("F2 01 00");
    r.Acquire(more.data(), 3);
    // The reply keeps the escaped bytes as received, which is why it equals the line and not the
    // plain frame. AsTime reads it without a call to unpack it.
    EXPECT_EQ(Bytes(r), line);
    TDateTime t;
    EXPECT_TRUE(r.AsTime(t));
    EXPECT_EQ(t, Stamp(2026, 12, 12, 17, 45, 59));
}

// A reply split anywhere, between an escape and its follower included, and
// one whose length byte is itself escaped, checks good.
TEST(IveskReply, SplitAtEveryOffsetChecksGood)
{
    // TBytes(0x11, 0xF3) is 17 bytes of F3, so the length byte is 0x11. The receiver has to undo
    // that escape before it knows how many bytes are still to come.
    const TBytes frames[] = {
        MakeFrame(VeskReplyStart, 0xF3, 12, Hex("F3 F2 F1 13 11 2B F3 F3 00")),
        MakeFrame(VeskReplyStart, 2, 12, TBytes(0x11, 0xF3)), // length 0x11 escaped
        MakeFrame(VeskReplyStart, 2, 1, Hex("F3 F3 F3 F3 F3")),
    };
    for (const TBytes& frame : frames) {
        TBytes line = Escape(frame);
        // Both ends are included: at 0 the first call brings nothing, at line.size() the second
        // brings nothing, and neither may upset the reply.
        for (size_t cut = 0; cut <= line.size(); ++cut) {
            TVeskReply r;
            r.Acquire(line.data(), static_cast<int>(cut));
            if (cut < line.size()) {
                EXPECT_TRUE(r.GetIncomplete()) << cut;
            }
            r.Acquire(line.data() + cut, static_cast<int>(line.size() - cut));
            ASSERT_TRUE(r.GetValid()) << "cut at " << cut;
            r.SetPacked(false);
            EXPECT_EQ(Bytes(r), frame) << cut;
        }
    }
}

TEST(IveskReply, ANewStartRestartsAnIncompleteReply)
{
    TBytes good = Escape(MakeFrame(VeskReplyStart, 1, 1, Hex("01 02 03 04 05")));
    // The header announces 9 data bytes, more than arrive before the true start. Inside a frame F2
    // goes escaped, so a bare F2 can only begin a new one, and the five bytes before it are given
    // up.
    TBytes line = Hex("F2 01 09 01 02"); // noise that looks like a start
    line.insert(line.end(), good.begin(), good.end());
    TVeskReply r = Received(line);
    EXPECT_TRUE(r.GetValid());
    TVeskStat s;
    ASSERT_TRUE(r.AsStat(s));
    EXPECT_EQ(s.Data, (std::array<uint8_t, 5> { 1, 2, 3, 4, 5 }));
}

TEST(IveskReply, TheLongestReplyIsReceivedWhole)
{
    // A memory reply whose escaped form is far past 384 bytes.
    TBytes data = { 0, 0x10, 0 };
    // 3 + 252 = 255 data bytes, the most a one-byte length can announce. Each F3 takes two bytes
    // on the line, so these alone need 504.
    data.insert(data.end(), 252, 0xF3);
    TBytes line = Escape(MakeFrame(VeskReplyStart, 1, 12, data));
    ASSERT_GT(line.size(), 384u);
    TVeskReply r = Received(line);
    ASSERT_TRUE(r.GetValid());
    int memAddr = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(r.AsMem(memAddr, bytes));
    EXPECT_EQ(memAddr, 0x1000);
    EXPECT_EQ(bytes, TBytes(252, 0xF3));
}

TEST(IveskReply, GetDataRefusesWithItsMessages)
{
    auto message = [](const TVeskReply& r, int i) {
        try {
            (void)r.GetData(i);
        } catch (const Exception& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // Index 0 exists here, so the refusal comes from packing alone; once unpacked, the five data
    // bytes have indexes 0 to 4.
    TVeskReply packed = GoodReply(1, Hex("01 02 03 04 05"));
    EXPECT_EQ(message(packed, 0), "VESK reply is packed.");
    packed.SetPacked(false);
    EXPECT_EQ(packed.GetData(4), 5);
    EXPECT_EQ(message(packed, 5), "Data index out of range.");
    EXPECT_EQ(message(packed, -1), "Data index out of range.");
    // Announces 5 data bytes and brings 1. Unpacking it first rules out the message about packing.
    TVeskReply cut = Received(Hex("F2 01 05 01 02"));
    cut.SetPacked(false);
    EXPECT_EQ(message(cut, 0), "VESK reply is invalid.");
}

// Every parser: a good reply, the wrong code, a bad check and a reply one
// byte short of its record.
TEST(IveskReply, EveryParserGoodWrongCodeBadCheckTruncated)
{
    const TBytes cellData = Hex("03 01 01 34 12 05 03 18 1F 0C 19 F2 F1 FE FF 00 0F C8");
    // Each record has exactly the length its parser needs; for memory that is the three address
    // bytes with no contents.
    const struct {
        const char* Name;
        uint8_t Code;
        TBytes Data;
        std::function<bool(TVeskReply&)> Parse;
    } rows[] = {
        { "stat", 1, Hex("01 02 03 04 05"), [](TVeskReply& r) { TVeskStat d; return r.AsStat(d); } },
        { "event", 2, Hex("0C 0C 1A 11 2D 3B 07 02 34 12"), [](TVeskReply& r) { TVeskEvent d; return r.AsEvent(d); } },
        { "modes", 3, Hex("01 02 03 04"), [](TVeskReply& r) { TVeskRdrModes d; return r.AsRdrModes(d); } },
        { "cell", 4, cellData, [](TVeskReply& r) { int c; TVeskDbCellData d; return r.AsDbCell(c, d); } },
        { "time", 5, Hex("0C 0C 1A 11 2D 3B"), [](TVeskReply& r) { TDateTime t; return r.AsTime(t); } },
        { "holiday", 6, Hex("03 01 09 05 1B"), [](TVeskReply& r) { int h, f; TDateTime t; return r.AsHoliday(h, f, t); } },
        { "time zone", 7, TBytes(25, 7), [](TVeskReply& r) { int z; TVeskTzData d; return r.AsTimeZone(z, d); } },
        { "reader", 9, TBytes(9, 9), [](TVeskReply& r) { int n; TVeskRdrCfgData d; return r.AsRdrCfg(n, d); } },
        { "settings", 10, TBytes(6, 10), [](TVeskReply& r) { TVeskCfgData d; return r.AsCfg(d); } },
        { "link", 11, TBytes(6, 11), [](TVeskReply& r) { int n; TVeskLinkData d; return r.AsLink(n, d); } },
        { "memory", 12, Hex("01 02 03"), [](TVeskReply& r) { int a; std::vector<uint8_t> b; return r.AsMem(a, b); } },
        { "info", 13, TBytes(7, 13), [](TVeskReply& r) { int a, b, c; return r.AsInfo(a, b, c); } },
        { "location", 14, Hex("04 03 05"), [](TVeskReply& r) { int c, a; return r.AsLocat(c, a); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TVeskReply good = GoodReply(row.Code, row.Data);
        EXPECT_TRUE(row.Parse(good));
        TVeskReply wrong = GoodReply(static_cast<uint8_t>(row.Code == 1 ? 2 : 1), row.Data);
        EXPECT_FALSE(row.Parse(wrong));
        TBytes bad = MakeFrame(VeskReplyStart, 1, row.Code, row.Data);
        // One bit of the check is flipped before escaping, so the line can still be unescaped and
        // the reply becomes complete; only the check tells that it is bad.
        bad.back() ^= 0x40;
        TVeskReply badCheck = Received(Escape(bad));
        EXPECT_FALSE(badCheck.GetIncomplete());
        EXPECT_FALSE(badCheck.GetValid());
        EXPECT_FALSE(row.Parse(badCheck));
        // The shorter frame announces its own length and carries a right check, so it is valid as
        // a frame, and the parser itself has to notice the missing byte.
        TBytes shortData(row.Data.begin(), row.Data.end() - 1);
        TVeskReply truncated = GoodReply(row.Code, shortData);
        EXPECT_TRUE(truncated.GetValid());
        EXPECT_FALSE(row.Parse(truncated));
    }
}

TEST(IveskReply, RecordsReadBackFieldByField)
{
    // None of the replies carries this date, so a time taken from the clock cannot be mistaken for
    // one that was read.
    TFakeClock clock(Stamp(2030, 1, 2, 3, 4, 5));
    TVeskEvent e;
    ASSERT_TRUE(GoodReply(2, Hex("0C 0C 1A 11 2D 3B 07 02 34 12")).AsEvent(e));
    EXPECT_EQ(e.DateTime, Stamp(2026, 12, 12, 17, 45, 59));
    EXPECT_EQ(e.Code, 7);
    EXPECT_EQ(e.Device, 2);
    EXPECT_EQ(e.Value, 0x1234);
    // A stamp that does not encode: the current date and time.
    ASSERT_TRUE(GoodReply(2, Hex("00 0D 1A 19 00 00 07 02 34 12")).AsEvent(e));
    EXPECT_EQ(e.DateTime, clock.Now());

    // Starting from 1 shows that the parser writes NullDate. 31 February is no date, yet AsTime
    // returns true, so callers must look at the value as well.
    TDateTime t = 1;
    ASSERT_TRUE(GoodReply(5, Hex("1F 02 1A 00 00 00")).AsTime(t));
    EXPECT_EQ(t, NullDate);

    int holiday = 0, flags = 0;
    TDateTime date = 1;
    ASSERT_TRUE(GoodReply(6, Hex("03 01 09 05 1B")).AsHoliday(holiday, flags, date));
    EXPECT_EQ(holiday, 3);
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(date, Stamp(2027, 5, 9));
    // With flags 0 the date bytes are passed over, though 9 May 2027 would encode. The next reply
    // has flags 1 but day 0 and month 13, which also gives no date.
    ASSERT_TRUE(GoodReply(6, Hex("04 00 09 05 1B")).AsHoliday(holiday, flags, date));
    EXPECT_EQ(date, NullDate);
    ASSERT_TRUE(GoodReply(6, Hex("04 01 00 0D 1B")).AsHoliday(holiday, flags, date));
    EXPECT_EQ(date, NullDate);

    int memAddr = 0;
    // The 9 has to go: an address without contents is a good reply and empties the vector.
    std::vector<uint8_t> bytes { 9 };
    ASSERT_TRUE(GoodReply(12, Hex("01 02 03")).AsMem(memAddr, bytes));
    EXPECT_EQ(memAddr, 0x030201);
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(GoodReply(12, Hex("01 02 03 F3 11")).AsMem(memAddr, bytes));
    EXPECT_EQ(bytes, Hex("F3 11"));

    int a = 0, b = 0, c = 0;
    // One byte, then two numbers of three bytes each, low byte first.
    ASSERT_TRUE(GoodReply(13, Hex("05 01 02 03 04 05 06")).AsInfo(a, b, c));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0x030201);
    EXPECT_EQ(c, 0x060504);
    ASSERT_TRUE(GoodReply(14, Hex("04 03 05")).AsLocat(a, b));
    EXPECT_EQ(a, 0x0304);
    EXPECT_EQ(b, 5);

    TVeskTzData tz;
    // The data counts up from 0, so byte 0 is the zone number and bytes 1 to 24 fill the record.
    ASSERT_TRUE(GoodReply(7, [] { TBytes d(25); for (int i = 0; i < 25; ++i) d[size_t(i)] = uint8_t(i); return d; }())
                    .AsTimeZone(a, tz));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(tz.Data[0], 1);
    EXPECT_EQ(tz.Data[23], 24);
    TVeskRdrCfgData rdr;
    ASSERT_TRUE(GoodReply(9, Hex("02 01 02 03 04 05 06 07 08")).AsRdrCfg(a, rdr));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(rdr.Data, (std::array<uint8_t, 8> { 1, 2, 3, 4, 5, 6, 7, 8 }));
    TVeskCfgData cfg;
    ASSERT_TRUE(GoodReply(10, Hex("F1 F2 F3 11 13 2B")).AsCfg(cfg));
    EXPECT_EQ(cfg.Data, (std::array<uint8_t, 6> { 0xF1, 0xF2, 0xF3, 0x11, 0x13, 0x2B }));
    TVeskLinkData link;
    ASSERT_TRUE(GoodReply(11, Hex("28 01 02 03 04 05")).AsLink(a, link));
    EXPECT_EQ(a, 40);
    EXPECT_EQ(link.Data, (std::array<uint8_t, 5> { 1, 2, 3, 4, 5 }));
    TVeskRdrModes modes;
    ASSERT_TRUE(GoodReply(3, Hex("04 03 02 01")).AsRdrModes(modes));
    EXPECT_EQ(modes.Modes, (std::array<uint8_t, 4> { 4, 3, 2, 1 }));
}

TEST(IveskReply, CellsUsedFreeAndWithoutDates)
{
    // A cell whose flags are 0 gives fixed values whatever its other bytes say: number and PIN 0,
    // no dates, zones 254, which is -2 as int8_t, and limit 255. A used cell keeps its other
    // fields when a date is missing or, like day 0 or day 32, does not encode.
    const struct {
        const char* Name;
        const char* Data;
        int Cell;
        uint16_t Number;
        TDateTime Activation, Deactivation;
        uint16_t PIN;
        int8_t Zone0;
        uint8_t Limit;
    } rows[] = {
        { "used", "02 01 01 34 12 05 03 18 1F 0C 19 F2 F1 FE FF 00 0F C8", 0x0102, 0x1234, Stamp(2024, 3, 5),
          Stamp(2025, 12, 31), 0xF1F2, -2, 200 },
        { "no dates", "07 00 01 34 12 00 00 00 FF FF FF F2 F1 01 FF 00 0F C8", 7, 0x1234, NullDate, NullDate,
          0xF1F2, 1, 200 },
        { "dates that do not encode", "07 00 01 34 12 00 05 18 20 0D 19 00 00 01 FF 00 0F C8", 7, 0x1234,
          NullDate, NullDate, 0, 1, 200 },
        { "free", "09 00 00 34 12 05 03 18 1F 0C 19 F2 F1 01 01 01 01 01", 9, 0, NullDate, NullDate, 0, -2, 255 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        int cell = -1;
        TVeskDbCellData d;
        ASSERT_TRUE(GoodReply(4, Hex(row.Data)).AsDbCell(cell, d));
        EXPECT_EQ(cell, row.Cell);
        EXPECT_EQ(d.Number, row.Number);
        EXPECT_EQ(d.Activation, row.Activation);
        EXPECT_EQ(d.Deactivation, row.Deactivation);
        EXPECT_EQ(d.PIN, row.PIN);
        EXPECT_EQ(d.TimeZones[0], row.Zone0);
        EXPECT_EQ(d.Limit, row.Limit);
        if (!(d.Flags & CellInUse)) {
            for (int8_t z : d.TimeZones)
                EXPECT_EQ(static_cast<uint8_t>(z), 254);
        }
    }
}

TEST(IveskReply, ShortForgedAndOversizedBytesNeverPassAsGood)
{
    // The third input ends on an escape without its follower. The fifth has the shape of a whole
    // reply, but its check bytes 00 00 do not fit.
    const TBytes inputs[] = {
        {}, Hex("F2"), Hex("F2 F3"), Hex("F2 01 05 01"), Hex("F2 01 00 00 00 00"),
        Hex("F1 01 00 01 1B DC"), // a request, not a reply
        Hex("F2 01 FF 0C") /* announces 255 bytes, brings four */,
        TBytes(2000, 0xF3), TBytes(2000, 0x00),
    };
    for (const TBytes& in : inputs) {
        TVeskReply r = Received(in);
        EXPECT_FALSE(r.GetValid()) << r.GetAsString();
        EXPECT_LE(r.GetLen(), BufSize);
        TVeskStat s;
        EXPECT_FALSE(r.AsStat(s));
    }
    // Bytes past a legal frame are not stored.
    TBytes flood = { 0xF2, 0x01, 0xFF, 0x0C };
    flood.insert(flood.end(), 1000, 0xF3);
    TVeskReply r = Received(flood);
    EXPECT_LE(r.GetLen(), BufSize);
    EXPECT_FALSE(r.GetValid());
}

}
