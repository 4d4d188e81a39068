// The reply reader both protocol generations share (protocol/vesk_reply_frame.h),
// run through each generation's replies: it lives with the device tests,
// the only ones that see both.
#include "devices/ivesk_frame.h"
#include "platform/core/exception.h"
#include "protocol/vesk_frame.h"
#include "tests/support/vesk_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// What a generation's parsers make of a reply, as text both can be held to:
// the clock reply's date and time, or the memory reply's address and bytes.
std::string TimeText(TDateTime t)
{
    TDateTimeParts p = DecodeDateTime(t);
    char text[40];
    std::snprintf(text, sizeof text, "time %04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
        p.Second);
    return text;
}

std::string MemText(int address, const uint8_t* bytes, int count)
{
    std::string text = "memory " + std::to_string(address);
    for (int i = 0; i < count; ++i)
        text += " " + TVeskBase::Byte2HEX(bytes[i]);
    return text;
}

struct TNewer {
    using TReply = ::TVeskReply;
    static std::string Parsed(TReply& r)
    {
        TDateTime t = NullDate;
        if (r.GetBuf(3) == vrTime)
            return r.AsTime(t) ? TimeText(t) : "refused";
        int address = 0;
        uint8_t bytes[VeskMaxMemBytes];
        if (r.GetBuf(3) == vrMem)
            return r.AsMem(address, bytes) ? MemText(address, bytes, r.GetDataLen() - 3) : "refused";
        return "no parser";
    }
};

struct TOlder {
    using TReply = ivesk::TVeskReply;
    static std::string Parsed(TReply& r)
    {
        TDateTime t = NullDate;
        if (r.GetBuf(3) == ivesk::repTime)
            return r.AsTime(t) ? TimeText(t) : "refused";
        int address = 0;
        std::vector<uint8_t> bytes;
        if (r.GetBuf(3) == ivesk::repMem)
            return r.AsMem(address, bytes) ? MemText(address, bytes.data(), static_cast<int>(bytes.size())) : "refused";
        return "no parser";
    }
};

TBytes Join(std::initializer_list<TBytes> parts)
{
    TBytes out;
    for (const TBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TBytes Line(uint8_t addr, uint8_t code, const TBytes& data)
{
    return Escape(MakeFrame(VeskReplyStart, addr, code, data));
}

const TBytes Clock = Hex("0C 0C 1A 11 2D 3B");
constexpr const char* ClockText = "time 2026-12-12 17:45:59";

struct TCase {
    const char* Name;
    TBytes Line;
    TVeskTake Take;
    const char* Parsed; // what both generations' parsers make of it
};

std::vector<TCase> Cases()
{
    TBytes clock = Line(1, 5, Clock);
    TBytes badCheck = clock;
    badCheck.back() ^= 0x40;
    // A data byte 0C sent escaped although it needs no escape: F3 F3.
    TBytes needlessFrame = MakeFrame(VeskReplyStart, 1, 12, Hex("01 02 03 55 0C"));
    TBytes needlessCheck = Escape({ 0, needlessFrame[9], needlessFrame[10] });
    TBytes needless = Join({ Escape(TBytes(needlessFrame.begin(), needlessFrame.begin() + 8)), Hex("F3 F3"),
        TBytes(needlessCheck.begin() + 1, needlessCheck.end()) });
    // A reply that ends between an escape and its follower.
    TBytes escaped = Line(1, 12, Hex("00 00 00 2B"));
    const TBytes escape2B = Hex("F3 D4");
    TBytes pending(escaped.begin(), std::search(escaped.begin(), escaped.end(), escape2B.begin(), escape2B.end()) + 1);
    return {
        { "nothing", {}, TVeskTake::NotForUs, "no parser" },
        { "noise without a start", Hex("00 11 F3 F1 55 2B"), TVeskTake::NotForUs, "no parser" },
        { "a whole reply", clock, TVeskTake::Frame, ClockText },
        { "noise before the start", Join({ Hex("00 7A F3"), clock }), TVeskTake::Frame, ClockText },
        { "a false start", Join({ Hex("F2 01 30 05 AA"), clock }), TVeskTake::Frame, ClockText },
        { "bytes after the reply", Join({ clock, Hex("F2 01 00 00") }), TVeskTake::Frame, ClockText },
        { "escaped bytes in the header and the data", Line(0xF3, 12, Hex("13 2B 11 F1 F2 F3")), TVeskTake::Frame,
          "memory 1125139 F1 F2 F3" },
        { "the length byte escaped", Line(2, 12, TBytes(0x11, 0xF3)), TVeskTake::Frame,
          "memory 15987699 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3" },
        { "a byte escaped that needs no escape", needless, TVeskTake::Frame, "memory 197121 55 0C" },
        { "the longest reply, all escaped", Line(1, 12, Join({ Hex("F1 F2 F3"), TBytes(252, 0x2B) })), TVeskTake::Frame,
          nullptr },
        { "cut short", TBytes(clock.begin(), clock.end() - 1), TVeskTake::NeedMore, "refused" },
        { "cut after an escape", pending, TVeskTake::NeedMore, "refused" },
        { "a bad check", badCheck, TVeskTake::Malformed, "refused" },
        { "a length of 255 and a flood of escapes", Join({ Hex("F2 01 FF 0C"), TBytes(2000, VeskEscape) }),
          TVeskTake::Malformed, "refused" },
    };
}

template<typename T>
class VeskReplyFrame : public testing::Test {};

using TGenerations = testing::Types<TNewer, TOlder>;
TYPED_TEST_SUITE(VeskReplyFrame, TGenerations);

// Every row split in two at every point, and fed a byte at a time: the
// reader answers as it does for the whole line, stores the same bytes, and
// both generations read the same record from them.
TYPED_TEST(VeskReplyFrame, EverySplitOfTheLineAnswersAsTheWholeLine)
{
    using TReply = typename TypeParam::TReply;
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const int n = static_cast<int>(c.Line.size());
        TReply whole;
        ASSERT_EQ(whole.Acquire(c.Line.data(), n), c.Take);
        EXPECT_LE(whole.GetLen(), VeskBufSize);
        EXPECT_EQ(whole.GetIncomplete(), c.Take == TVeskTake::NotForUs || c.Take == TVeskTake::NeedMore);
        for (int cut = 0; cut <= n; ++cut) {
            TReply r;
            TVeskTake first = r.Acquire(c.Line.data(), cut);
            EXPECT_EQ(first == TVeskTake::NotForUs || first == TVeskTake::NeedMore, r.GetIncomplete()) << cut;
            ASSERT_EQ(r.Acquire(c.Line.data() + cut, n - cut), c.Take) << "cut at " << cut;
            EXPECT_EQ(FrameBytes(r), FrameBytes(whole)) << "cut at " << cut;
        }
        TReply trickle;
        TVeskTake last = trickle.Acquire(nullptr, 0);
        for (uint8_t b : c.Line)
            last = trickle.Acquire(&b, 1);
        EXPECT_EQ(last, c.Take);
        EXPECT_EQ(FrameBytes(trickle), FrameBytes(whole));

        whole.SetPacked(false);
        EXPECT_EQ(whole.GetValid(), c.Take == TVeskTake::Frame);
        if (c.Parsed)
            EXPECT_EQ(TypeParam::Parsed(whole), c.Parsed);
        else
            EXPECT_NE(TypeParam::Parsed(whole), "refused");
    }
}

// Bytes from the line go only into an escaped reply; an unescaped one holds
// a judged frame, and taking them into it would lose them without a word.
TYPED_TEST(VeskReplyFrame, AcquireOnAnUnpackedReplyIsAUsageErrorThatKeepsTheReply)
{
    using TReply = typename TypeParam::TReply;
    TBytes line = Line(1, 5, Clock);
    TReply r;
    ASSERT_EQ(r.Acquire(line.data(), static_cast<int>(line.size())), TVeskTake::Frame);
    r.SetPacked(false);
    const TBytes kept = FrameBytes(r);
    EXPECT_THROW(r.Acquire(line.data(), static_cast<int>(line.size())), EInvalidOperation);
    EXPECT_EQ(FrameBytes(r), kept);
    EXPECT_EQ(TypeParam::Parsed(r), ClockText);
    // Nothing to add is no error, and the answer is the reply's own.
    EXPECT_EQ(r.Acquire(nullptr, 5), TVeskTake::Frame);
    EXPECT_EQ(r.Acquire(line.data(), 0), TVeskTake::Frame);
    r.Clear();
    EXPECT_EQ(r.Acquire(line.data(), static_cast<int>(line.size())), TVeskTake::Frame);
}

}
