/*
 * Checks that the simulated controller's memory survives being saved as text and loaded again, and
 * that bad text is refused with the line and the reason. Fill puts unusual values into each kind
 * of record and ExpectSameMemory compares two controllers through their getters. A new kind of
 * record needs adding to both, or its loss would go unnoticed.
 */
#include "tools/simulator/sim_controller.h"

#include "platform/core/exception.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Favours the last index and values that differ from a fresh controller's, since records equal to
// the factory settings are not written and would prove nothing.
void Fill(TSimController& c)
{
    TSimCell cell;
    cell.Flags = 0x03;
    cell.Number = 123456;
    cell.Activate = { 31, 2, 9 }; // no calendar date: kept as it is
    cell.TZRdr = { -2, 0, 5, -1 };
    c.SetCell(10000, cell);
    // A free cell with a flag set still differs from an empty one, so it has to be saved as well.
    TSimCell freeWithFlags;
    freeWithFlags.Flags = 0x04;
    c.SetCell(2, freeWithFlags);
    c.SetReader(3, { 1, 2, 3, 4, 5, 6, 7, 8 });
    TSimTimeZone tz;
    tz.Intervals[3] = { 8, 0, 17, 30, 0x1F, 1 };
    c.SetTimeZone(15, tz);
    c.SetHoliday(31, { 0x05, { 1, 1, 24 } });
    c.SetLink(99, { 40, 1, 2, 3, 4 });
    c.SetConfig({ 0x1234, 4, 1, 15, 2, 3, 5, 6, 7, 8, 9 });
    // The setter stores the 0 as it is; only the command reads 0 as "leave this reader alone".
    c.SetReaderModes({ 8, 0, 1, 2 });
    c.SetOperator(31, { 0xC1, "Пётр", "пароль12" });
    // Equal pointers mean no events. Starting at 65535 makes the two events below wrap around,
    // into places 65535 and 0, with the next index at 1.
    c.SetEventPointers(65535, 65535);
    c.AddEvent(SimMakeEvent(EncodeDateTime(2023, 4, 5, 6, 7, 8, 0), 40, 2, 0xDEADBEEF));
    c.AddEvent(SimMakeEvent(EncodeDateTime(2023, 4, 5, 6, 7, 9, 0), 41, 3, 77));
    c.SetState({ 1, 2, 3, 4 });
    // Six bytes from 65530 end exactly at the last address, 65535.
    c.SetMemory(65530, { 1, 2, 3, 4, 5, 6 });
    c.Handle(scSetLocat, { 0x34, 0x12, 9 }, nullptr);
}

void ExpectSameMemory(const TSimController& a, const TSimController& b)
{
    // Cells count from 1, the other records from 0. The assert leaves this helper at the first
    // difference, so one fault does not print thousands of lines.
    for (int i = 1; i <= SimCellCount; ++i)
        ASSERT_EQ(a.GetCell(i), b.GetCell(i)) << "cell " << i;
    for (int i = 0; i < SimReaderCount; ++i)
        EXPECT_EQ(a.GetReader(i), b.GetReader(i));
    for (int i = 0; i < SimTimeZoneCount; ++i)
        EXPECT_EQ(a.GetTimeZone(i), b.GetTimeZone(i));
    for (int i = 0; i < SimHolidayCount; ++i)
        EXPECT_EQ(a.GetHoliday(i), b.GetHoliday(i));
    for (int i = 0; i < SimLinkCount; ++i)
        EXPECT_EQ(a.GetLink(i), b.GetLink(i));
    for (int i = 0; i < SimOperatorCount; ++i)
        EXPECT_EQ(a.GetOperator(i), b.GetOperator(i));
    EXPECT_EQ(a.GetConfig(), b.GetConfig());
    EXPECT_EQ(a.GetReaderModes(), b.GetReaderModes());
    EXPECT_EQ(a.GetEventFirst(), b.GetEventFirst());
    EXPECT_EQ(a.GetEventNext(), b.GetEventNext());
    // Stops on inequality and relies on the 16-bit index wrapping from 65535 to 0; a "less than"
    // test would skip wrapped events.
    for (uint16_t i = a.GetEventFirst(); i != a.GetEventNext(); ++i)
        EXPECT_EQ(a.GetEvent(i), b.GetEvent(i));
    EXPECT_EQ(a.GetState(), b.GetState());
    EXPECT_EQ(a.GetMemory(0, SimMemorySize), b.GetMemory(0, SimMemorySize));
    EXPECT_EQ(a.GetLocatValue(), b.GetLocatValue());
    EXPECT_EQ(a.GetLocatByte(), b.GetLocatByte());
}

}

TEST(SimMemoryFile, WholeMemoryGoesThroughAFileAndBack)
{
    TSimController a;
    Fill(a);
    TTempFolder folder("vesksim-test");
    std::string file = folder.File("memory.txt");
    a.SaveToFile(file);
    TSimController b;
    // Cell 1 is free in the saved controller, so a load that merely added records would leave this
    // one behind.
    b.SetCell(1, a.GetCell(10000)); // overwritten by the load
    b.LoadFromFile(file);
    ExpectSameMemory(a, b);
}

// The event pointers are written even when both are 0; other records appear only if they differ
// from the factory settings.
TEST(SimMemoryFile, AFreshControllerWritesNoRecordLines)
{
    TSimController c;
    EXPECT_EQ(c.SaveToText(), "# simulated controller memory\nevents 0 0\n");
}

TEST(SimMemoryFile, ABadLineIsNamedAndTheMemoryStaysAsItWas)
{
    struct TCase {
        const char* Text;
        const char* Message;
    };
    const TCase cases[] = {
        { "cell 0 00", "mem:1: bad cell index \"0\" (1 to 10000)" },
        { "# comment\n\ncell 1 01", "mem:3: a used cell takes 18 bytes, a free one 1" },
        { "reader 1 0102", "mem:1: bad reader bytes \"0102\"" },
        { "link 5", "mem:1: missing link bytes" },
        { "modes 01020304 extra", "mem:1: unexpected \"extra\"" },
        { "operator 1 FF 414243444546474849 -", "mem:1: bad operator name \"414243444546474849\"" },
        { "events 70000 1", "mem:1: bad first event \"70000\" (0 to 65535)" },
        { "memory 65535 0102", "mem:1: memory row runs past the end of memory" },
        { "clock 5", "mem:1: unknown record kind \"clock\"" },
    };
    for (const TCase& k : cases) {
        TSimController c;
        // Values unlike the factory ones show both a partial load and a reset to defaults.
        c.SetReader(0, { 9, 9, 9, 9, 9, 9, 9, 9 });
        try {
            c.LoadFromText(k.Text, "mem");
            ADD_FAILURE() << k.Text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), k.Message);
        }
        EXPECT_EQ(c.GetReader(0), (TSimReader { 9, 9, 9, 9, 9, 9, 9, 9 })) << k.Text;
    }
}

TEST(SimMemoryFile, AMissingFileIsAClearError)
{
    TSimController c;
    EXPECT_THROW(c.LoadFromFile("/nonexistent/vesksim-memory"), Exception);
}
