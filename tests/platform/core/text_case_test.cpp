#include "platform/core/text_case.h"

#include <gtest/gtest.h>

TEST(TextCase, MapsAsciiAndCyrillicWithTheFixedTable)
{
    struct {
        const char* Lower;
        const char* Upper;
    } table[] = {
        { "readme.txt", "README.TXT" },
        { "абвгдежзийклмноп", "АБВГДЕЖЗИЙКЛМНОП" },
        { "рстуфхцчшщъыьэюя", "РСТУФХЦЧШЩЪЫЬЭЮЯ" },
        { "ёлка", "ЁЛКА" },
        { "mixed пётр 42", "MIXED ПЁТР 42" },
    };
    for (auto& row : table) {
        EXPECT_EQ(AnsiUpperCase(row.Lower), row.Upper);
        EXPECT_EQ(AnsiLowerCase(row.Upper), row.Lower);
    }
}

TEST(TextCase, LeavesOtherCharactersAlone)
{
    EXPECT_EQ(AnsiUpperCase("ß€ü日"), "ß€ü日");
    EXPECT_EQ(AnsiUpperCase("\xD0"), "\xD0"); // a cut-off sequence stays
}

TEST(TextCase, ComparesWithoutRegardToCase)
{
    EXPECT_TRUE(SameText("Иванов", "ИВАНОВ"));
    EXPECT_EQ(AnsiCompareText("abc", "ABD"), -1);
    EXPECT_EQ(AnsiCompareText("Б", "а"), 1);
}
