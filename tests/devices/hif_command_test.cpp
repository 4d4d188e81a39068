/*
 * Checks the command side of TAswHif on objects that are not active: texts go into the queue and
 * are read back from it, and events are handed in directly. Add spreads a TRecord over the 31
 * arguments of AddModify, so a test sets just the fields it needs. Every test makes its own
 * objects, so queue, limits and last sequence number start fresh.
 */
#include "devices/aswhif.h"
#include "platform/core/date_time.h"
#include "platform/core/text_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Field names end in the position of the argument in AddModify, counted from 1; tail[i] is
// argument 16 + i, so tail[15] is number 31.
struct TRecord {
    int a1 { 0 }, a2 { 0 }, a3 { 0 };
    std::string s4, s5, s6;
    int a7 { 0 }, a8 { 0 }, a9 { 0 }, a10 { 0 }, a11 { 0 };
    TDateTime d12 { 0 }, d13 { 0 };
    bool b14 { false }, b15 { false };
    std::array<std::string, 16> tail;
};

void Add(TAswHif& hif, const TRecord& r)
{
    const auto& t = r.tail;
    hif.AddModify(r.a1, r.a2, r.a3, r.s4, r.s5, r.s6, r.a7, r.a8, r.a9, r.a10, r.a11, r.d12, r.d13, r.b14, r.b15,
        t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]);
}

}

TEST(HifCommands, AddModifyAndDeleteTexts)
{
    TRecord full;
    full.a1 = 1, full.a2 = 22, full.a3 = 3;
    full.s4 = "Иванов", full.s5 = "ёжик", full.s6 = "Smith";
    full.a7 = 7, full.a8 = -8, full.a9 = 9, full.a10 = 10, full.a11 = 11;
    full.d12 = EncodeDate(2024, 3, 5), full.d13 = EncodeDate(2025, 12, 31);
    full.b14 = true, full.b15 = false;
    for (int i = 0; i < 16; ++i)
        full.tail[static_cast<size_t>(i)] = "s" + std::to_string(16 + i);
    full.tail[1] = "Отдел";
    TRecord zeros; // blanks for zeros, the default end date

    // In the zeros row a3 and a8 come out as a blank while the other numbers stay 0, and three
    // empty names leave the two blanks that join them. Date 0 gives 18991230 as the start but
    // 20321108 as the end.
    struct {
        const char* name;
        TRecord record;
        std::string text;
    } cases[] = {
        { "every field", full,
            "A1|22|3|ИВАНОВ ЁЖИК SMITH|7|-8|9|10|11|20240305|20251231|Y|N|S16|ОТДЕЛ|S18|S19|S20|S21|S22|S23|S24|S25|"
            "S26|S27|S28|S29|S30|S31" },
        { "zeros", zeros, "A0|0| |  |0| |0|0|0|18991230|20321108|N|N" + std::string(16, '|') },
    };
    for (const auto& c : cases) {
        TAswHif hif(nullptr);
        Add(hif, c.record);
        ASSERT_EQ(hif.GetQueueCount(), 1) << c.name;
        EXPECT_EQ(hif.GetQueue().front(), Utf8ToCp1251(c.text)) << c.name;
    }
    TAswHif hif(nullptr);
    hif.Delete(5);
    hif.Delete(-12);
    EXPECT_EQ(hif.GetQueue(), (std::deque<std::string> { "D5", "D-12" }));
}

TEST(HifCommands, TextsThatWouldBreakTheFramingAreRefused)
{
    TAswHif hif(nullptr);
    // 0x02, 0x17 and 0x03 mark the parts of a frame, so a text holding one could not be told from
    // the framing. The NUL case needs the explicit length 3, or the string would end at D1.
    for (std::string text : { std::string(""), std::string("A\x02"), std::string("A\x03x"), std::string("\x17"),
             std::string("D1\0", 3) }) {
        EXPECT_THROW(hif.SendCommand(text), EAswHifError) << text.size();
    }
    struct {
        int argument;
        const char* value;
    } refusals[] = { { 4, "a|b" }, { 6, "x\ty" }, { 16, "|" }, { 31, "line\n" } };
    for (const auto& r : refusals) {
        TRecord rec;
        if (r.argument == 4)
            rec.s4 = r.value;
        else if (r.argument == 6)
            rec.s6 = r.value;
        else
            rec.tail[static_cast<size_t>(r.argument - 16)] = r.value;
        try {
            Add(hif, rec);
            ADD_FAILURE() << "argument " << r.argument << " accepted";
        } catch (const EAswHifError& e) {
            EXPECT_NE(std::string(e.what()).find("argument " + std::to_string(r.argument) + " "), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(hif.GetQueueCount(), 0);
    hif.SendCommand("D7");
    EXPECT_EQ(hif.GetQueueCount(), 1);
}

TEST(HifCommands, SettersClampAndReadyFollowsTheQueue)
{
    TAswHif hif(nullptr);
    EXPECT_EQ(hif.GetAnswTimeout(), 500000);
    EXPECT_EQ(hif.GetICTimeout(), 50000);
    EXPECT_EQ(hif.GetMaxRepeats(), 4);
    EXPECT_EQ(hif.GetQueueLimit(), 128);
    EXPECT_EQ(hif.GetComPort(), cpCOM2);
    EXPECT_EQ(hif.GetPriority(), tpLower);
    EXPECT_TRUE(hif.GetOnline());
    // Values outside a range move to its nearest end and are not refused: 1 repeat becomes 3, 1000
    // becomes 100.
    hif.SetMaxRepeats(1);
    EXPECT_EQ(hif.GetMaxRepeats(), 3);
    hif.SetMaxRepeats(1000);
    EXPECT_EQ(hif.GetMaxRepeats(), 100);
    hif.SetQueueLimit(0);
    EXPECT_EQ(hif.GetQueueLimit(), 1);
    hif.SetQueueLimit(251);
    EXPECT_EQ(hif.GetQueueLimit(), 250);
    hif.SetAnswTimeout(50);
    EXPECT_EQ(hif.GetAnswTimeout(), 100);
    hif.SetICTimeout(2000000);
    EXPECT_EQ(hif.GetICTimeout(), 1000000);
    hif.SetPriority(tpHighest);
    EXPECT_EQ(hif.GetPriority(), tpNormal);
    hif.SetPriority(tpIdle);
    EXPECT_EQ(hif.GetPriority(), tpIdle);

    // One command under a limit of 2 leaves room, yet ready stays false: room is not enough while
    // the object is not active.
    hif.SetQueueLimit(2);
    EXPECT_FALSE(hif.GetReady()); // not active
    hif.Delete(1);
    EXPECT_FALSE(hif.GetReady());
}

TEST(HifCommands, RepeatedSequenceNumbersAreNotDeliveredTwice)
{
    TAswHif hif(nullptr);
    std::vector<int> delivered;
    hif.OnEvent = [&](TObject* sender, TDateTime, int, int, int, int, int, int sn, const std::string&) {
        EXPECT_EQ(sender, &hif);
        delivered.push_back(sn);
    };
    // An event passes only when its number is above the last one delivered. After 3, the second 3
    // and the 2 are dropped; 5 passes although 4 has not come, so the late 4 is dropped too, and
    // so is -1.
    for (int sn : { 3, 3, 2, 5, -1, 4, 6 })
        hif.ProcessEvent(0, 1, 0, 0, 0, 0, sn, "");
    EXPECT_EQ(delivered, (std::vector<int> { 3, 5, 6 }));
    EXPECT_EQ(hif.GetLastSn(), 6);
}
