/*
 * Pins down the line format byte by byte, then the receiver that takes it apart. HifFrame wraps a
 * text as 0x02, text, 0x17, two check bytes and 0x03. The receiver tests feed such bytes, whole,
 * damaged or cut, through Append, call HandleAcc to have them worked off, and read the outcome
 * from a TRecorder.
 */
#include "devices/aswhif_frame.h"
#include "platform/core/date_time.h"
#include "platform/core/text_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string HifBytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Records what the receiver tells.
struct TRecorder final : THifReceiverSink {
    std::string Replies;
    std::vector<std::string> Texts;
    int Errors { 0 };
    void SendReply(uint8_t reply) override { Replies += reply == HifAck ? 'A' : 'N'; }
    void GoodFrame(std::string_view text) override { Texts.emplace_back(text); }
    void RecvError() override { ++Errors; }
};

void Feed(THifReceiver& r, const std::string& bytes)
{
    r.Append(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

}

TEST(HifFrame, CheckValueAndFrameAreByteExact)
{
    // 0x906E is the well-known check value of CRC-16/X-25. The check covers the text alone and
    // goes out low byte first: for D5 it is 0x486F, sent as 6F 48.
    EXPECT_EQ(HifCheck("123456789"), 0x906E);
    EXPECT_EQ(HifCheck(""), 0x0000);
    EXPECT_EQ(HifFrame("D5"), HifBytes({ 0x02, 0x44, 0x35, 0x17, 0x6F, 0x48, 0x03 }));
    // Check bytes that look like STX come out as they are.
    EXPECT_EQ(HifFrame("D28"), HifBytes({ 0x02, 'D', '2', '8', 0x17, 0x02, 0x9B, 0x03 }));
}

TEST(HifFrame, NumbersAreDecimal32BitOrMinusOne)
{
    // Reading is all or nothing: 2147483648 no longer fits and gives -1, as do trailing letters,
    // hex and inner blanks. A real -1 would therefore look the same as a failed read.
    struct {
        const char* text;
        int value;
    } cases[] = {
        { "0", 0 }, { "17", 17 }, { "-5", -5 }, { "+8", 8 }, { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 }, { "2147483648", -1 }, { "4294967295", -1 },
        { "99999999999999999999", -1 }, { "", -1 }, { "-", -1 }, { "12a", -1 }, { "$1F", -1 }, { "1 2", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HifNumber(c.text), c.value) << c.text;
}

TEST(HifFrame, DateTimeIsReadWithinTheFieldAndRangeChecked)
{
    // Seconds are ignored, so 23:59:58 gives 23:59:00, and the weekday is not checked: 5 January
    // 2024 was a Friday, not THU. A day, hour or minute out of range gives 0, as does 29 February
    // in 2027, which is no leap year.
    struct {
        const char* field;
        TDateTime value;
    } cases[] = {
        { "THU 05 JAN 2024 13:45", EncodeDateTime(2024, 1, 5, 13, 45, 0, 0) },
        { "SAT 31 DEC 2033 23:59:58", EncodeDateTime(2033, 12, 31, 23, 59, 0, 0) },
        { "MON 29 FEB 2028 00:00", EncodeDateTime(2028, 2, 29, 0, 0, 0, 0) },
        // An unknown month name counts as January.
        { "MON 10 XYZ 2024 08:30", EncodeDateTime(2024, 1, 10, 8, 30, 0, 0) },
        { "MON 29 FEB 2027 00:00", 0 },
        { "MON 32 JAN 2024 00:00", 0 },
        { "MON 00 JAN 2024 00:00", 0 },
        { "MON 05 JAN 2024 24:00", 0 },
        { "MON 05 JAN 2024 12:60", 0 },
        { "MON 5X JAN 2024 12:00", 0 },
        { "MON 05 JAN 2024 12:0", 0 },
        { "MON 05 JAN", 0 },
        { "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HifDateTime(c.field), c.value) << c.field;
}

TEST(HifFrame, EventMessageFields)
{
    std::string comment = Utf8ToCp1251("Проход разрешён");
    // Blanks round a number or the comment are cut off, and the comment is turned from code page
    // 1251 into UTF-8. Parm2 takes 4294967295 as 0, while 4294967294 further down gives the usual
    // -1.
    THifEvent e = HifDecodeEvent("E| 12 |1|3|1001|4294967295|7|THU 05 JAN 2024 13:45|x|y| " + comment + " |");
    EXPECT_EQ(e.EvType, 12);
    EXPECT_EQ(e.Port, 1);
    EXPECT_EQ(e.Unit, 3);
    EXPECT_EQ(e.Parm1, 1001);
    EXPECT_EQ(e.Parm2, 0);
    EXPECT_EQ(e.Sn, 7);
    EXPECT_EQ(e.DateTime, EncodeDateTime(2024, 1, 5, 13, 45, 0, 0));
    EXPECT_EQ(e.Comment, "Проход разрешён");

    THifEvent cut = HifDecodeEvent("E|5|x|-3|9|4294967294|8|bad date|");
    EXPECT_EQ(cut.EvType, 5);
    EXPECT_EQ(cut.Port, -1);
    EXPECT_EQ(cut.Unit, -3);
    EXPECT_EQ(cut.Parm2, -1);
    EXPECT_EQ(cut.Sn, 8);
    EXPECT_EQ(cut.DateTime, 0);
    EXPECT_EQ(cut.Comment, "");

    // Only 251 characters count: a sequence number beyond them is missing.
    THifEvent longText = HifDecodeEvent("E|1|2|3|4|5|" + std::string(260, 'z') + "|9|");
    EXPECT_EQ(longText.Sn, -1);
}

// HifBytes in, what the receiver answered ("A" ACK, "N" NAK), the texts it
// delivered and what stays for later.
TEST(HifReceiver, FramesAreHandledWholeAndBadOnesDropped)
{
    const std::string good = HifFrame("E|1|");
    const std::string d28 = HifFrame("D28"); // first check byte is 0x02
    std::string badCheck = good;
    badCheck[badCheck.size() - 2] ^= 0x55;
    std::string lostCheck = good;
    // Without the second check byte 0x03 moves into its place, so the next byte, or silence,
    // stands where 0x03 belongs.
    lostCheck.erase(lostCheck.size() - 2, 1);
    // With quiet set, an unfinished frame is answered N and dropped instead of kept; left is what
    // stays in the buffer. The check of an empty text is 0x0000, so that row has right check bytes
    // and is still refused. In the row with check byte 0x02, the 0x01 is dropped as noise and 0x02
    // z z wait, which makes 3.
    struct {
        const char* name;
        std::string input;
        bool quiet;
        std::string replies;
        std::vector<std::string> texts;
        size_t left;
    } cases[] = {
        { "good", good, false, "A", { "E|1|" }, 0 },
        { "noise before", "xyz" + good, false, "A", { "E|1|" }, 0 },
        { "two in one read", good + d28, false, "AA", { "E|1|", "D28" }, 0 },
        { "check byte 0x02", d28 + "\x01\x02zz", false, "A", { "D28" }, 3 },
        { "bad check", badCheck + good, false, "NA", { "E|1|" }, 0 },
        { "empty text", HifBytes({ 0x02, 0x17, 0x00, 0x00, 0x03 }) + good, false, "NA", { "E|1|" }, 0 },
        { "lost check byte, then a frame", lostCheck + good, false, "NA", { "E|1|" }, 0 },
        { "lost check byte, line quiet", lostCheck, true, "N", {}, 0 },
        { "noise after one STX, then a frame", "\x02noise" + good, false, "NA", { "E|1|" }, 0 },
        { "cut frame waits", "\x02" "E|1", false, "", {}, 4 },
        { "cut frame, line quiet", "\x02" "E|1", true, "N", {}, 0 },
        { "check bytes still coming", good.substr(0, good.size() - 2), false, "", {}, good.size() - 2 },
        { "wrong byte where ETX belongs", good.substr(0, good.size() - 1) + "Q" + good, false, "NA", { "E|1|" }, 0 },
        { "noise only", "abc", true, "", {}, 0 },
    };
    for (const auto& c : cases) {
        TRecorder sink;
        THifReceiver r(sink);
        Feed(r, c.input);
        r.HandleAcc(c.quiet);
        EXPECT_EQ(sink.Replies, c.replies) << c.name;
        EXPECT_EQ(sink.Texts, c.texts) << c.name;
        EXPECT_EQ(r.Buffer().size(), c.left) << c.name;
    }
}

TEST(HifReceiver, FullBufferDropsItsHeadFrame)
{
    TRecorder sink;
    THifReceiver r(sink);
    // This is 11 bytes more than fit, and Append returns how many it took. With no room left the
    // frame can never be finished, so HandleAcc gives it up although the line is not quiet.
    std::string huge = "\x02" + std::string(THifReceiver::BufferSize + 10, 'x');
    EXPECT_EQ(r.Append(reinterpret_cast<const uint8_t*>(huge.data()), static_cast<int>(huge.size())),
        THifReceiver::BufferSize);
    r.HandleAcc(false);
    EXPECT_EQ(sink.Replies, "N");
    EXPECT_TRUE(r.Empty());
    Feed(r, HifFrame("E|2|"));
    r.HandleAcc(false);
    EXPECT_EQ(sink.Texts, std::vector<std::string> { "E|2|" });
}

TEST(HifReceiver, MoreThanMaxRepeatsBadFramesReportOnceUntilAGoodOne)
{
    TRecorder sink;
    THifReceiver r(sink);
    r.SetMaxRepeats(3);
    std::string bad = HifFrame("E|1|");
    bad[1] = 'F';
    // Three bad frames only reach the limit; the next one passes it and reports, and the four
    // after it stay silent. A good frame restarts the run, so four more report again, while
    // GetBadFrames keeps counting: 3 + 5 + 4 = 12.
    for (int i = 0; i < 3; ++i)
        Feed(r, bad);
    r.HandleAcc(false);
    EXPECT_EQ(sink.Errors, 0);
    for (int i = 0; i < 5; ++i)
        Feed(r, bad);
    r.HandleAcc(false);
    EXPECT_EQ(sink.Errors, 1);
    EXPECT_EQ(sink.Replies, "NNNNNNNN");
    Feed(r, HifFrame("E|1|"));
    for (int i = 0; i < 4; ++i)
        Feed(r, bad);
    r.HandleAcc(false);
    EXPECT_EQ(sink.Errors, 2);
    EXPECT_EQ(r.GetBadFrames(), 12);
}
