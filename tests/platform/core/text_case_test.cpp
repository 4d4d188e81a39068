#include "platform/core/text_case.h"

#include "platform/core/ascii_case.h"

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

TEST(TextCase, OrdersByUpperCaseBytesThenLength)
{
    struct {
        const char* A;
        const char* B;
        int Order;
    } table[] = {
        { "abc", "ABCD", -1 },                // a prefix comes first
        { "ABCD", "abc", 1 },
        { "Zebra", "zEBRA", 0 },
        { "z", "я", -1 },                     // bytes compare unsigned
        { "ё", "е", -1 },                     // Ё is D0 81, before Е
        { "р", "П", 1 },                      // Р is D0 A0, after П
        { "ж", "Я", -1 },
        { "", "", 0 },
        { "", "a", -1 },
        { "\xD0\xD1\x80", "\xD0\xD0\xA0", 1 }, // a stray lead byte takes the next byte with it
        { "a\xD0", "A\xD0", 0 },              // a cut-off sequence compares as it is
        { "Field ё", "FIELD Ё", 0 },          // an ASCII start, then Russian
        { "Fieldя", "FIELDА", 1 },
        { "ab", "ABя", -1 },
        { "ABя", "ab", 1 },
    };
    for (auto& row : table) {
        EXPECT_EQ(AnsiCompareText(row.A, row.B), row.Order) << row.A << " / " << row.B;
        int upper = AnsiUpperCase(row.A).compare(AnsiUpperCase(row.B));
        EXPECT_EQ((upper > 0) - (upper < 0), row.Order) << row.A << " / " << row.B;
        EXPECT_EQ(SameText(row.A, row.B), row.Order == 0) << row.A << " / " << row.B;
    }
}

// Only A-Z fold: the bytes beside them, the lower letters, and the bytes of
// UTF-8 and Windows-1251 letters stay as they are.
TEST(TextCase, AsciiLowerCaseFoldsOnlyTheLatinCapitals)
{
    struct {
        char In;
        char Out;
    } table[] = {
        { 'A', 'a' }, { 'M', 'm' }, { 'Z', 'z' }, { '@', '@' }, { '[', '[' }, { 'a', 'a' }, { 'z', 'z' },
        { '0', '0' }, { '\xD0', '\xD0' }, { '\xC0', '\xC0' }, { '\xFF', '\xFF' },
    };
    for (auto& row : table)
        EXPECT_EQ(AsciiLowerCase(row.In), row.Out) << static_cast<int>(static_cast<unsigned char>(row.In));
}

// Texts are the same when only the case of A-Z differs: a differing length,
// a differing byte beside the letters, or a Cyrillic letter in another case
// makes them differ.
TEST(TextCase, SameAsciiTextIgnoresOnlyTheCaseOfLatinLetters)
{
    struct {
        std::string_view A;
        std::string_view B;
        bool Same;
    } table[] = {
        { "", "", true },
        { "true", "TRUE", true },
        { "Content-Length", "content-length", true },
        { "clBtnFace", "CLBTNFACE", true },
        { "true", "true ", false },
        { "true", "tru", false },
        { "a@", "A`", false },
        { "[", "{", false },
        { "\xD0\x90", "\xD0\xB0", false },
        { std::string_view("tr\0e", 4), std::string_view("tr\0E", 4), true },
        { std::string_view("tr\0e", 4), "true", false },
    };
    for (auto& row : table) {
        EXPECT_EQ(SameAsciiText(row.A, row.B), row.Same) << row.A << " / " << row.B;
        EXPECT_EQ(SameAsciiText(row.B, row.A), row.Same) << row.B << " / " << row.A;
    }
}
