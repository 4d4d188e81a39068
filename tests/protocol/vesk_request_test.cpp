/*
 * Checks the request side of the protocol byte by byte: builders of TVeskRequest are run and the
 * frame they leave is compared with expected bytes. A table drives the plain builders through one
 * parameterised test, while packing, memory limits and masked names have tests of their own. In
 * these frames the start byte, address, data length and code come first, so the data starts at
 * index 4, and two closing bytes follow it. The last test covers which reply codes may answer
 * which command.
 */
#include "protocol/vesk_frame.h"

#include "tests/support/fake_services.h"
#include "tests/support/vesk_frames.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One table row. Build must pass 1 as the address, since the test puts 1 in the expected frame.
struct TBuilderCase {
    const char* Name;
    std::function<void(TVeskRequest&)> Build;
    uint8_t Code;
    std::string Data; // hex of the data bytes
};

void PrintTo(const TBuilderCase& c, std::ostream* os) { *os << c.Name; }

TVeskRdrModes Modes() { return TVeskRdrModes { { 1, 2, 3, 4 } }; }

TVeskTzData Zone()
{
    TVeskTzData tz;
    for (int i = 0; i < 4; ++i)
        tz.Intervals[i] = TVeskTzInterval { uint8_t(8 + i), 30, uint8_t(17 + i), 45, 0x7F, 3 };
    return tz;
}

// Makes a cell that takes 18 data bytes: 1 for flags, 4 for the number, 3 for each date, 2 for the
// PIN, 4 for the TZRdr values and 1 for the limit. The packing tests count on that size. Negative
// TZRdr values go out as two's complement, so -2 is FE.
TVeskCellData UsedRequestCell()
{
    TVeskCellData c;
    c.Flags = 1;
    c.Number = 0x01020304;
    c.Activate = EncodeDate(2009, 3, 7);
    c.Deactivate = EncodeDate(2010, 12, 31);
    c.PIN = 0x1234;
    c.TZRdr[0] = -2;
    c.TZRdr[1] = -1;
    c.TZRdr[2] = 0;
    c.TZRdr[3] = 15;
    c.Limit = 7;
    return c;
}

// Multi-byte numbers go low byte first: cell 0x0102 is sent as 02 01. Dates go as day, month and
// year minus 2000, with the year held to 0..255, so 2300 gives FF and 1999 gives 00. GetCell asks
// for at most 13 cells. GetLink holds the start to 99 and the count to both 40 and what is left up
// to link 99: start 70 leaves 30, or 1E. A zero Activate is sent as 00 00 00 but a zero Deactivate
// as FF FF FF, and a free cell shrinks to its flags byte.
const TBuilderCase BuilderCases[] = {
    { "MaskInputs", [](TVeskRequest& r) { r.MaskInputs(1, 2, 2, 2, 2); }, 4, "02 02 02 02" },
    { "RelayCtl", [](TVeskRequest& r) { r.RelayCtl(1, 1, 2, 3); }, 5, "01 02 03" },
    { "GetRdrModes", [](TVeskRequest& r) { r.GetRdrModes(1); }, 6, "" },
    { "SetRdrModes", [](TVeskRequest& r) { r.SetRdrModes(1, Modes()); }, 7, "01 02 03 04" },
    { "GetCell", [](TVeskRequest& r) { r.GetCell(1, 0x0102, 5); }, 8, "02 01 05" },
    { "GetCellLimitsToThirteen", [](TVeskRequest& r) { r.GetCell(1, 0, 50); }, 8, "00 00 0D" },
    { "GetTime", [](TVeskRequest& r) { r.GetTime(1); }, 10, "" },
    { "SetTime", [](TVeskRequest& r) { r.SetTime(1, EncodeDateTime(2009, 3, 7, 14, 5, 9, 0)); }, 11, "07 03 09 0E 05 09" },
    { "SetTimeDropsMilliseconds", [](TVeskRequest& r) { r.SetTime(1, EncodeDateTime(2009, 3, 7, 14, 5, 9, 999)); }, 11, "07 03 09 0E 05 09" },
    { "SetTimeClampsLateYears", [](TVeskRequest& r) { r.SetTime(1, EncodeDateTime(2300, 1, 2, 3, 4, 5, 0)); }, 11, "02 01 FF 03 04 05" },
    { "SetTimeClampsEarlyYears", [](TVeskRequest& r) { r.SetTime(1, EncodeDateTime(1999, 1, 2, 3, 4, 5, 0)); }, 11, "02 01 00 03 04 05" },
    { "GetHoliday", [](TVeskRequest& r) { r.GetHoliday(1, 31); }, 12, "1F" },
    { "SetHolidayAlwaysSendsTheDate", [](TVeskRequest& r) { r.SetHoliday(1, 3, 0, EncodeDate(2010, 1, 7)); }, 13, "03 00 07 01 0A" },
    { "GetTimeZone", [](TVeskRequest& r) { r.GetTimeZone(1, 15); }, 14, "0F" },
    { "SetTimeZone", [](TVeskRequest& r) { r.SetTimeZone(1, 2, Zone()); }, 15,
        "02 081E112D7F03 091E122D7F03 0A1E132D7F03 0B1E142D7F03" },
    { "GetRdrCfg", [](TVeskRequest& r) { r.GetRdrCfg(1, 3); }, 18, "03" },
    { "SetRdrCfg", [](TVeskRequest& r) { r.SetRdrCfg(1, 2, TVeskRdrCfgData { 1, 2, 3, 4, 5, 6, 7, 8 }); }, 19, "02 01 02 03 04 05 06 07 08" },
    { "GetCfg", [](TVeskRequest& r) { r.GetCfg(1); }, 20, "" },
    { "SetCfg", [](TVeskRequest& r) { r.SetCfg(1, TVeskCfgData { 0x1234, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }); }, 21,
        "34 12 04 05 06 07 08 09 0A 0B 0C 0D" },
    { "GetLink", [](TVeskRequest& r) { r.GetLink(1, 10, 40); }, 22, "0A 28" },
    { "GetLinkStartAbove99", [](TVeskRequest& r) { r.GetLink(1, 150, 10); }, 22, "63 01" },
    { "GetLinkStopsAtTheLastLink", [](TVeskRequest& r) { r.GetLink(1, 70, 40); }, 22, "46 1E" },
    { "GetLinkAtMostForty", [](TVeskRequest& r) { r.GetLink(1, 0, 60); }, 22, "00 28" },
    { "SetLink", [](TVeskRequest& r) { r.SetLink(1, 7, TVeskLinkData { 1, 2, 3, 4, 5 }); }, 23, "07 01 02 03 04 05" },
    { "GetMem", [](TVeskRequest& r) { r.GetMem(1, 0x123456, 16); }, 24, "56 34 12 10" },
    { "SetMem", [](TVeskRequest& r) { const uint8_t b[] = { 9, 8 }; r.SetMem(1, 0x010203, 2, b); }, 25, "03 02 01 09 08" },
    { "SetLocat", [](TVeskRequest& r) { r.SetLocat(1, 0x0A0B, 3); }, 28, "0B 0A 03" },
    { "Restart", [](TVeskRequest& r) { r.Restart(1, 2); }, 29, "02" },
    { "SetCellUsed", [](TVeskRequest& r) { r.SetCell(1, 5, UsedRequestCell()); }, 30,
        "05 00 01 04030201 07 03 09 1F 0C 0A 3412 FE FF 00 0F 07" },
    { "SetCellNoDates", [](TVeskRequest& r) { TVeskCellData c = UsedRequestCell(); c.Activate = 0; c.Deactivate = 0; r.SetCell(1, 5, c); }, 30,
        "05 00 01 04030201 00 00 00 FF FF FF 3412 FE FF 00 0F 07" },
    { "SetCellFree", [](TVeskRequest& r) { r.SetCell(1, 0x0102, TVeskCellData {}); }, 30, "02 01 00" },
    { "GetStateEx", [](TVeskRequest& r) { r.GetStateEx(1); }, 31, "" },
    { "GetEventSeq", [](TVeskRequest& r) { r.GetEventSeq(1, 0x0302, 20); }, 32, "02 03 14" },
    { "AccessCmd", [](TVeskRequest& r) { r.AccessCmd(1, 9); }, 43, "09" },
    { "GetOperator", [](TVeskRequest& r) { r.GetOperator(1, 31); }, 45, "1F" },
    { "WordData", [](TVeskRequest& r) { r.WordDataRequest(1, 0x40, 0xABCD); }, 0x40, "CD AB" },
};

class RequestBuilders : public testing::TestWithParam<TBuilderCase> { };

}

TEST_P(RequestBuilders, BuildTheExpectedFrame)
{
    const TBuilderCase& c = GetParam();
    TVeskRequest r;
    c.Build(r);
    EXPECT_EQ(FrameBytes(r), MakeFrame(VeskRequestStart, 1, c.Code, Hex(c.Data)));
    EXPECT_TRUE(r.GetValid());
    EXPECT_FALSE(r.GetPacked());
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// Name in a new row must follow that.
INSTANTIATE_TEST_SUITE_P(Table, RequestBuilders, testing::ValuesIn(BuilderCases),
    [](const testing::TestParamInfo<TBuilderCase>& info) { return info.param.Name; });

TEST(RequestBuilders, AddressLowByteIsSent)
{
    TVeskRequest r;
    r.GetTime(0x1FF);
    EXPECT_EQ(r.GetBuf(1), 0xFF);
}

TEST(RequestBuilders, BuilderStartsFromAClearRequest)
{
    TVeskRequest r;
    r.SetPacked(true);
    r.GetTime(1);
    EXPECT_FALSE(r.GetPacked());
    // SetCfg leaves 12 data bytes behind; if the next builder kept them or their count, the frame
    // would be longer than six bytes and its third byte would not be 00.
    r.SetCfg(1, TVeskCfgData {});
    r.GetTime(1);
    EXPECT_EQ(FrameBytes(r), Hex("F1 01 00 0A C8 62"));
}

TEST(RequestBuilders, SetLinkSeqWritesAtMostFortyLinks)
{
    std::vector<TVeskLinkData> links(45);
    for (size_t i = 0; i < links.size(); ++i)
        links[i] = TVeskLinkData { uint8_t(i), 0, 0, 0, 0 };
    TVeskRequest r;
    // Each link takes 6 bytes, its index and then 5 fields, so 40 links make 240 data bytes. The
    // return value tells the caller how many of the 45 went in.
    EXPECT_EQ(r.SetLinkSeq(1, 250, links.data(), 45), 40);
    EXPECT_EQ(r.GetDataLen(), 240);
    EXPECT_EQ(r.GetBuf(4), 250);
    EXPECT_EQ(r.GetBuf(4 + 6 * 6), 0); // (250 + 6) mod 256
    EXPECT_EQ(r.GetBuf(4 + 6 * 39 + 1), 39);
    EXPECT_EQ(r.SetLinkSeq(1, 0, links.data(), 0), 0);
    EXPECT_EQ(r.GetDataLen(), 0);
    EXPECT_TRUE(r.GetValid());
}

struct TCellPackCase {
    const char* Name;
    int Used;
    int Free;
    int Written;
    int DataLen;
};

void PrintTo(const TCellPackCase& c, std::ostream* os) { *os << c.Name; }

class CellPacking : public testing::TestWithParam<TCellPackCase> { };

TEST_P(CellPacking, FillsAFrameUpToItsLimits)
{
    const TCellPackCase& c = GetParam();
    std::vector<TVeskCellData> cells(static_cast<size_t>(c.Used), UsedRequestCell());
    cells.resize(static_cast<size_t>(c.Used + c.Free));
    TVeskRequest r;
    EXPECT_EQ(r.SetCellSeq(1, 1, cells.data(), static_cast<int>(cells.size())), c.Written);
    EXPECT_EQ(r.GetDataLen(), c.DataLen);
    EXPECT_LE(r.GetLen(), 252 + 6);
    EXPECT_TRUE(r.GetValid());
}

// The figures follow from 2 bytes for the start cell, 18 per used cell, 1 per free cell and a
// ceiling of 246 data bytes. Thirteen used cells give 236 and a fourteenth would give 254; seven
// used cells give 128, leaving room for 118 free ones, so 125 are written.
INSTANTIATE_TEST_SUITE_P(Table, CellPacking,
    testing::Values(TCellPackCase { "TwentyUsed", 20, 0, 13, 236 }, TCellPackCase { "ManyFree", 0, 250, 244, 246 },
        TCellPackCase { "SevenUsedThenFree", 7, 200, 125, 246 }, TCellPackCase { "Nothing", 0, 0, 0, 2 },
        TCellPackCase { "FreeThenUsed", 0, 230, 230, 232 }),
    [](const testing::TestParamInfo<TCellPackCase>& info) { return info.param.Name; });

TEST(CellPacking, FirstCellThatDoesNotFitEndsThePacking)
{
    // 240 free cells fill the frame to 246 bytes; a used cell cannot follow,
    // and the free cells after it are not looked at.
    std::vector<TVeskCellData> cells(240);
    cells.push_back(UsedRequestCell());
    cells.resize(250);
    TVeskRequest r;
    EXPECT_EQ(r.SetCellSeq(1, 1, cells.data(), 250), 240);
}

TEST(RequestBuilders, SetMemLimitsAndNullBytes)
{
    std::vector<uint8_t> bytes(300, 0x55);
    TVeskRequest r;
    r.SetMem(1, 0, 300, bytes.data());
    // Three address bytes leave room for 252 memory bytes under the one-byte length, so the other
    // 48 are left out.
    EXPECT_EQ(r.GetDataLen(), 255);
    TBytes before = FrameBytes(r);
    // A null source must leave the earlier request standing; a builder that cleared first and
    // checked afterwards would fail here.
    r.SetMem(1, 0, 3, nullptr);
    EXPECT_EQ(FrameBytes(r), before);
}

TEST(RequestBuilders, LoginIsMaskedWithTheDrawnKey)
{
    // Key = 0x1233 + 1; fillers 0x10, 0x11, ...
    TScriptedRandom random({ 0x1233, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17 });
    TVeskRequest r;
    r.SetLogin(1, "admin", "");
    // The 18 bytes are the key, low byte first, then 8 for the name and 8 for the password. Name
    // bytes are XORed with the key's low byte at even positions and its high byte at odd ones; the
    // password uses the complements of those two bytes.
    TBytes d = RequestData(r);
    ASSERT_EQ(d.size(), 18u);
    EXPECT_EQ(d[0], 0x34);
    EXPECT_EQ(d[1], 0x12);
    const uint8_t lo = 0x34, hi = 0x12;
    const char* name = "admin";
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(d[2 + p], uint8_t(name[p] ^ (p % 2 ? hi : lo))) << p;
    EXPECT_EQ(d[7], uint8_t(0 ^ hi));      // the terminating 0 at p = 5
    EXPECT_EQ(d[8], uint8_t(0x10 ^ lo));   // filler at p = 6
    EXPECT_EQ(d[9], uint8_t(0x11 ^ hi));
    // The empty password: a masked 0, then seven masked fillers.
    EXPECT_EQ(d[10], uint8_t(0 ^ uint8_t(~lo)));
    EXPECT_EQ(d[11], uint8_t(0x12 ^ uint8_t(~hi)));
}

TEST(RequestBuilders, EightCharacterNameHasNoTerminator)
{
    // This key has a low byte of 1 and a high byte of 0, so odd positions go out unmasked: A
    // becomes 0x40 while B stays 0x42.
    TScriptedRandom random({ 0 }); // key 1
    TVeskRequest r;
    r.SetOperator(1, 3, 0x0F, "ABCDEFGHIJ", "pw");
    TBytes d = RequestData(r);
    ASSERT_EQ(d.size(), 20u);
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[1], 0x0F);
    EXPECT_EQ(d[2], 1);
    EXPECT_EQ(d[3], 0);
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(d[4 + p], uint8_t(('A' + p) ^ (p % 2 ? 0 : 1)));
}

TEST(RequestBuilders, CyrillicNamesGoAsWindows1251)
{
    TScriptedRandom random({ 0 });
    TVeskRequest r;
    r.SetOperator(1, 0, 0, "Иван", "");
    TBytes d = RequestData(r);
    // In windows-1251 the first and second letters are C8 and E2, one byte each, where UTF-8 would
    // need two bytes per letter.
    EXPECT_EQ(d[4], uint8_t(0xC8 ^ 1));
    EXPECT_EQ(d[5], uint8_t(0xE2 ^ 0));
}

TEST(ReplyPairing, EachCommandIsAnsweredOnlyByItsReplies)
{
    struct {
        int Command;
        std::vector<int> Replies;
    } table[] = {
        { 4, { 0, 15 } }, { 5, { 0, 15 } }, { 6, { 3, 15 } }, { 7, { 3, 15 } }, { 8, { 4, 15 } }, { 10, { 5 } },
        { 11, { 5, 15 } }, { 12, { 6, 15 } }, { 13, { 6, 15 } }, { 14, { 7, 15 } }, { 15, { 7, 15 } },
        { 18, { 9, 15 } }, { 19, { 9, 15 } }, { 20, { 10, 15 } }, { 21, { 10, 15 } }, { 22, { 11, 15 } },
        { 23, { 11, 15 } }, { 24, { 12, 15 } }, { 25, { 0, 15 } }, { 26, { 13 } }, { 27, { 14, 15 } },
        { 28, { 0, 15 } }, { 29, { 15 } }, { 30, { 0, 15 } }, { 31, { 17 } }, { 32, { 18, 15 } }, { 43, { 0, 15 } },
        { 44, { 24, 15 } }, { 45, { 24, 15 } }, { 46, { 0, 15 } }, { 99, {} },
    };
    // Trying all 256 reply codes also catches a reply that is accepted but should not be, such as
    // 15 for commands 10, 26 and 31. Command 99 has an empty list, so nothing may answer it.
    for (auto& row : table)
        for (int reply = 0; reply < 256; ++reply) {
            bool expected = std::find(row.Replies.begin(), row.Replies.end(), reply) != row.Replies.end();
            EXPECT_EQ(TVeskRequest::IsAnsweredBy(row.Command, reply), expected) << row.Command << " by " << reply;
        }
    TVeskRequest r;
    r.GetStateEx(1);
    EXPECT_TRUE(r.IsAnsweredBy(17));
    EXPECT_FALSE(r.IsAnsweredBy(15));
}
