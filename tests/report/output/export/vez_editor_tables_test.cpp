/*
 * Compares the colour, charset, cursor and shortcut tables with expected copies written out or
 * computed here. The name tables are flattened to pairs by EntriesOf, so one vector comparison
 * checks names, values, order and length together. The shortcut list holds plain 16-bit codes and
 * is compared directly. The tests share only constants and helpers, so they can run in any order.
 */
#include "report/output/export/vez_editor_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using TEntries = std::vector<std::pair<std::string, int64_t>>;

TEntries EntriesOf(const std::vector<TvezIdentEntry>& table)
{
    TEntries entries;
    for (const TvezIdentEntry& e : table)
        entries.emplace_back(e.Name, e.Value);
    return entries;
}

// A system colour: its index above the top bit.
constexpr int64_t System(int index) { return 0x80000000LL + index; }

// The modifier bits lie above the low byte that holds the key code, so a shortcut is a plain OR:
// Ctrl with 'A' (0x41) is 0x4041.
constexpr uint16_t Shift = 0x2000;
constexpr uint16_t Ctrl = 0x4000;
constexpr uint16_t Alt = 0x8000;
// Key codes of the keys the listed shortcuts use.
constexpr uint16_t KeyBackspace = 0x08;
constexpr uint16_t KeyInsert = 0x2D;
constexpr uint16_t KeyDelete = 0x2E;
constexpr uint16_t KeyF1 = 0x70;

}

TEST(EditorTables, ColoursAreTheSixteenNamedTheTwentyFiveSystemOnesAndNone)
{
    // Red sits in the lowest byte and blue in the third: clRed is 255, clBlue is 255 * 65536 =
    // 16711680.
    TEntries expected { { "clBlack", 0 }, { "clMaroon", 128 }, { "clGreen", 32768 }, { "clOlive", 32896 },
        { "clNavy", 8388608 }, { "clPurple", 8388736 }, { "clTeal", 8421376 }, { "clGray", 8421504 },
        { "clSilver", 12632256 }, { "clRed", 255 }, { "clLime", 65280 }, { "clYellow", 65535 },
        { "clBlue", 16711680 }, { "clFuchsia", 16711935 }, { "clAqua", 16776960 }, { "clWhite", 16777215 } };
    int index = 0;
    // The position in this list is the system index, so a name moved or left out shifts the values
    // after it. It runs from clScrollBar at 0 to clInfoBk at 24.
    for (const char* name : { "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu",
             "clWindow", "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
             "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace", "clBtnShadow",
             "clGrayText", "clBtnText", "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight",
             "clInfoText", "clInfoBk" })
        expected.emplace_back(name, System(index++));
    expected.emplace_back("clNone", 0x1FFFFFFF);
    ASSERT_EQ(expected.size(), 42u);
    EXPECT_EQ(EntriesOf(vezColorNames()), expected);
}

TEST(EditorTables, CharsetsAreTheEighteenInTheirOrder)
{
    TEntries expected { { "ANSI_CHARSET", 0 }, { "DEFAULT_CHARSET", 1 }, { "SYMBOL_CHARSET", 2 },
        { "MAC_CHARSET", 77 }, { "SHIFTJIS_CHARSET", 128 }, { "HANGEUL_CHARSET", 129 }, { "JOHAB_CHARSET", 130 },
        { "GB2312_CHARSET", 134 }, { "CHINESEBIG5_CHARSET", 136 }, { "GREEK_CHARSET", 161 },
        { "TURKISH_CHARSET", 162 }, { "HEBREW_CHARSET", 177 }, { "ARABIC_CHARSET", 178 },
        { "BALTIC_CHARSET", 186 }, { "RUSSIAN_CHARSET", 204 }, { "THAI_CHARSET", 222 },
        { "EASTEUROPE_CHARSET", 238 }, { "OEM_CHARSET", 255 } };
    EXPECT_EQ(EntriesOf(vezCharsetNames()), expected);
}

TEST(EditorTables, CursorsEndWithTheAliasOfSizeAll)
{
    TEntries expected { { "crDefault", 0 }, { "crArrow", -2 }, { "crCross", -3 }, { "crIBeam", -4 },
        { "crSizeNESW", -6 }, { "crSizeNS", -7 }, { "crSizeNWSE", -8 }, { "crSizeWE", -9 }, { "crUpArrow", -10 },
        { "crHourGlass", -11 }, { "crDrag", -12 }, { "crNoDrop", -13 }, { "crHSplit", -14 }, { "crVSplit", -15 },
        { "crMultiDrag", -16 }, { "crSQLWait", -17 }, { "crNo", -18 }, { "crAppStart", -19 }, { "crHelp", -20 },
        { "crHandPoint", -21 }, { "crSizeAll", -22 }, { "crSize", -22 } };
    EXPECT_EQ(EntriesOf(vezCursorNames()), expected);
    // One less than the 22 entries of the table, which leaves out the alias at its end.
    EXPECT_EQ(vezListedCursorCount, 21);
    // -1 has no name; the alias reads as the name listed before it.
    std::string name;
    EXPECT_FALSE(vezIdentOf(vezCursorNames(), -1, name));
    ASSERT_TRUE(vezIdentOf(vezCursorNames(), -22, name));
    EXPECT_EQ(name, "crSizeAll");
}

TEST(EditorTables, ListedShortCutsHoldTheKeyCodeAndTheModifierBits)
{
    std::vector<uint16_t> expected;
    for (char c = 'A'; c <= 'Z'; ++c)
        expected.push_back(static_cast<uint16_t>(Ctrl | c));
    for (char c = 'A'; c <= 'Z'; ++c)
        expected.push_back(static_cast<uint16_t>(Ctrl | Alt | c));
    // Four runs of F1 to F12, 0x70 to 0x7B; the last run begins with Shift, Ctrl and F1 at 0x6070.
    for (uint16_t modifiers : { uint16_t(0), Ctrl, Shift, uint16_t(Shift | Ctrl) })
        for (uint16_t key = KeyF1; key < KeyF1 + 12; ++key)
            expected.push_back(static_cast<uint16_t>(modifiers | key));
    for (uint16_t s : { KeyInsert, uint16_t(Shift | KeyInsert), uint16_t(Ctrl | KeyInsert), KeyDelete,
             uint16_t(Shift | KeyDelete), uint16_t(Ctrl | KeyDelete), uint16_t(Alt | KeyBackspace),
             uint16_t(Shift | Alt | KeyBackspace) })
        expected.push_back(s);
    // 26 + 26 + 4 * 12 + 8 = 108; a miscount in the expected list stops the test before the
    // comparison.
    ASSERT_EQ(expected.size(), 108u);
    EXPECT_EQ(vezListedShortCuts(), expected);
}
