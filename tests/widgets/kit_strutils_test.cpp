/*
 * Compares the string helpers with literal results: words and delimited fields, padding,
 * replacing, quoting, numerals, wildcards, XOR encoding and command-line switches. Positions count
 * from 1, and 0 stands for "not found". The cases build on no results of one another. Only the
 * switch test touches shared state, the stored argument list, which it empties again at its end.
 */
#include "widgets/kit_strutils.h"

#include "platform/core/exception.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {
const TCharSet BlankComma = CharSet(" ,");
}

TEST(KitStrUtils, Words)
{
    // A run of separators counts as one gap here, so "a,,b" has two words and asking for a third
    // gives an empty string.
    EXPECT_EQ(ExtractWord(2, "a,,b", BlankComma), "b");
    EXPECT_EQ(ExtractWord(3, "a,,b", BlankComma), "");
    EXPECT_EQ(WordCount(" one two,,three ", BlankComma), 3);
    // The leading blank is counted: "one" fills positions 2 to 4, the gap is 5, and "two" starts
    // at 6.
    EXPECT_EQ(WordPosition(2, " one two", BlankComma), 6);
    // Starts at -1 so that the 0 below proves the position is written even when the word does not
    // exist.
    int pos = -1;
    EXPECT_EQ(ExtractWordPos(3, "a b", BlankComma, pos), "");
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(ExtractWordPos(2, "a bc d", BlankComma, pos), "bc");
    EXPECT_EQ(pos, 3);
    const TCharSet comma = CharSet(",");
    // Unlike ExtractWord, every comma ends a field: "a,,b" has three fields and the second is
    // empty.
    EXPECT_EQ(ExtractDelimited(3, "a,,b", comma), "b");
    EXPECT_EQ(ExtractDelimited(2, "a,,b", comma), "");
    EXPECT_EQ(ExtractDelimited(1, "a,,b", comma), "a");
    EXPECT_TRUE(IsWordPresent("Иван", "Пётр Иван", Blanks()));
    EXPECT_FALSE(IsWordPresent("иван", "Пётр Иван", Blanks()));
}

TEST(KitStrUtils, WordAsIntegerReadsOneWordOfAStoredLayout)
{
    struct Case {
        const char* text;
        int n;
        int expected;
    };
    // -7 is the fallback and comes back for a missing word, a stray character, a double sign or a
    // value outside 32 bits. 2147483648 is one too large, while -2147483648 just fits.
    const Case cases[] = {
        { "3,120,1", 1, 3 }, { "3,120,1", 2, 120 }, { "3, 120 ,0", 3, 0 }, { "-2,+40", 1, -2 }, { "-2,+40", 2, 40 },
        { "3,120", 3, -7 }, { "x,120", 1, -7 }, { "3,12a", 2, -7 }, { "+-4", 1, -7 }, { "2147483648", 1, -7 },
        { "-2147483648", 1, INT32_MIN }, { "", 1, -7 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordAsInteger(c.text, c.n, -7), c.expected) << c.text << " #" << c.n;
}

TEST(KitStrUtils, ExtractSubstrWalksFields)
{
    const TCharSet semi = CharSet(";");
    int pos = 1;
    // The position is both input and output: it moves past the delimiter that ended the field. In
    // "ab;;cd" it goes from 1 to 4, then to 5 after the empty field, and ends at 7, one past the
    // text.
    EXPECT_EQ(ExtractSubstr("ab;;cd", pos, semi), "ab");
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(ExtractSubstr("ab;;cd", pos, semi), "");
    EXPECT_EQ(ExtractSubstr("ab;;cd", pos, semi), "cd");
    EXPECT_EQ(pos, 7);
    // 7 is where a finished walk stands, so one call too many yields an empty field, just as a
    // start below 1 does.
    for (int outside : { 0, -5, 7, 100 }) {
        int p = outside;
        EXPECT_EQ(ExtractSubstr("ab;;cd", p, semi), "") << outside;
    }
}

TEST(KitStrUtils, BlanksPaddingAndCopies)
{
    // Matches may overlap: "aa" is found in "aaaa" at 1, 2 and 3, and a fourth does not exist.
    EXPECT_EQ(NPos("aa", "aaaa", 3), 3);
    EXPECT_EQ(NPos("aa", "aaaa", 4), 0);
    EXPECT_EQ(NPos("", "aaaa", 1), 0);
    std::string s = "ab;cd";
    // The symbol version leaves the separator at the front of the remaining text; the space
    // version below removes it as well.
    EXPECT_EQ(Copy2SymbDel(s, ';'), "ab");
    EXPECT_EQ(s, ";cd");
    s = "ab cd";
    EXPECT_EQ(Copy2SpaceDel(s), "ab");
    EXPECT_EQ(s, "cd");
    EXPECT_EQ(Copy2Symb("abc", ';'), "abc");
    // Both ends are trimmed, not just the right one. DelSpace1 shrinks each run of blanks to one,
    // and DelSpace removes them all.
    EXPECT_EQ(DelRSpace("  a b  "), "a b");
    EXPECT_EQ(DelSpace1("a   b  c"), "a b c");
    EXPECT_EQ(DelSpace(" a b "), "ab");
    EXPECT_EQ(Tab2Space("a\tb", 3), "a   b");
    EXPECT_EQ(MakeStr('x', 0), "");
    EXPECT_EQ(MS('x', 3), "xxx");
    // The number is a minimum length: shorter text is filled up, and longer text, as in the next
    // line, is not cut.
    EXPECT_EQ(AddChar('0', "7", 3), "007");
    EXPECT_EQ(AddCharR('.', "abcd", 3), "abcd");
    EXPECT_EQ(LeftStr("ab", 4), "ab  ");
    EXPECT_EQ(RightStr("ab", 4), "  ab");
    // Five blanks are to be shared out, two on the left and three on the right, so the odd one
    // goes right.
    EXPECT_EQ(CenterStr("ab", 7), "  ab   ");
    EXPECT_TRUE(IsEmptyStr("", Blanks()));
    EXPECT_TRUE(IsEmptyStr("  ", Blanks()));
    EXPECT_FALSE(IsEmptyStr(" x ", Blanks()));
}

TEST(KitStrUtils, ReplaceStr)
{
    EXPECT_EQ(ReplaceStr("aaa", "a", "aa"), "aaaaaa"); // the replacement is not searched again
    EXPECT_EQ(ReplaceStr("1 234,5", " ", ""), "1234,5");
    EXPECT_EQ(ReplaceStr("abc", "", "x"), "abc");
    // Matches do not overlap here, unlike in NPos: four letters make two pairs.
    EXPECT_EQ(ReplaceStr("aaaa", "aa", "b"), "bb");
}

TEST(KitStrUtils, Quoting)
{
    EXPECT_EQ(QuotedString("O'Brien", '\''), "'O''Brien'");
    // Reading ends at the closing quote, so " rest" is dropped, while a doubled quote stands for
    // one. A missing closing quote or no quotes at all is accepted.
    EXPECT_EQ(ExtractQuotedString("'O''Brien' rest", '\''), "O'Brien");
    EXPECT_EQ(ExtractQuotedString("'unclosed", '\''), "unclosed");
    EXPECT_EQ(ExtractQuotedString("plain", '\''), "plain");
}

TEST(KitStrUtils, CaseIsFixedAndCyrillicAware)
{
    EXPECT_EQ(AnsiProperCase("иВАН пЕТРОВ-сидоров", CharSet(" -")), "Иван Петров-Сидоров");
    EXPECT_EQ(CompText("ёлка", "ЁЛКА"), 0);
    EXPECT_EQ(CompStr("abc", "abd"), -1);
    EXPECT_EQ(CompStr("a", "A"), -1); // only case differs: lower case first
    // Letters are compared before case; by character code "B" would come before "a".
    EXPECT_EQ(CompStr("B", "a"), 1);
    EXPECT_EQ(OemToAnsiStr(StrToOem("Привет")), "Привет");
}

TEST(KitStrUtils, RomanNumerals)
{
    struct {
        int Value;
        const char* Text;
    } table[] = { { 1994, "MCMXCIV" }, { 4, "IV" }, { 9, "IX" }, { 14, "XIV" }, { 40, "XL" }, { 90, "XC" },
        { 400, "CD" }, { 800, "DCCC" }, { 3999, "MMMCMXCIX" }, { 1, "I" } };
    for (auto& row : table) {
        EXPECT_EQ(IntToRoman(row.Value), row.Text);
        EXPECT_EQ(RomanToInt(row.Text), row.Value);
    }
    EXPECT_EQ(IntToRoman(0), "");
    EXPECT_EQ(RomanToInt("-mcmxciv"), -1994);
    // One foreign letter makes the whole result 0; the valid 1994 in front of it is not kept.
    EXPECT_EQ(RomanToInt("MCMXCIVA"), 0);
    EXPECT_EQ(RomanToInt("XAX"), 0);
    // No overflow on absurd numerals: the value wraps as a 32-bit number.
    EXPECT_NO_THROW(RomanToInt(std::string(5000000, 'M')));
}

TEST(KitStrUtils, NumberBases)
{
    EXPECT_EQ(Dec2Numb(255, 4, 16), "00FF");
    // Negative numbers are written as their unsigned 32-bit pattern, and Numb2Dec below reads that
    // pattern back as -1.
    EXPECT_EQ(Dec2Numb(-1, 0, 16), "FFFFFFFF");
    EXPECT_EQ(Dec2Numb(0, 0, 2), "0");
    EXPECT_EQ(Dec2Numb(35, 0, 36), "Z");
    EXPECT_EQ(Numb2Dec("ff", 16), 255);
    EXPECT_EQ(Numb2Dec("z", 36), 35);
    EXPECT_EQ(Numb2Dec("FFFFFFFF", 16), -1);
    EXPECT_NO_THROW(Numb2Dec(std::string(100, 'Z'), 36));
    // Bases 2 and 36 work above; values beyond either end raise an error in both directions.
    for (int bad : { 0, 1, -2, 37 }) {
        EXPECT_THROW(Dec2Numb(5, 0, bad), EConvertError) << bad;
        EXPECT_THROW(Numb2Dec("5", bad), EConvertError) << bad;
    }
    EXPECT_EQ(Dec2Hex(255, 4), "00FF");
    // The width is a minimum, so all eight digits stay.
    EXPECT_EQ(D2H(-1, 2), "FFFFFFFF");
    EXPECT_EQ(Hex2Dec("ff"), 255);
    EXPECT_EQ(H2D("$1A"), 26);
    EXPECT_EQ(Hex2Dec("xyz"), 0);
    // The "$" is accepted only in front; anywhere else it spoils the number, which then reads as
    // 0.
    EXPECT_EQ(Hex2Dec("1$A"), 0);
    EXPECT_EQ(Hex2Dec("FFFFFFFF"), -1);
    EXPECT_EQ(Numb2USA("1234567"), "1,234,567");
    EXPECT_EQ(Numb2USA("123"), "123");
    // Groups are counted from the right and a blank precedes each full one, even the first. Three
    // digits in groups of two leave a short first group without a blank.
    EXPECT_EQ(IntToBin(5, 8, 4), " 0000 0101");
    EXPECT_EQ(IntToBin(5, 3, 2), "1 01");
    EXPECT_THROW(IntToBin(5, 8, 0), EConvertError);
}

TEST(KitStrUtils, Wildcards)
{
    struct {
        const char* Input;
        const char* Pattern;
        bool IgnoreCase;
        bool Match;
    } table[] = {
        { "readme.txt", "*.TXT", true, true },
        { "readme.txt", "*.TXT", false, false },
        { "readme.txt", "read*", false, true },
        { "readme.txt", "r?adme.*", false, true },
        { "readme.txt", "*e*.t?t", false, true },
        { "ab", "abc*", false, false },     // left-over pattern must be all "*"
        { "Form10", "Form1*", false, true },
        { "Form1", "Form10*", false, false },
        { "ab", "a*ab", false, false },     // the last segment only in what is left
        { "aab", "a*ab", false, true },
        { "abc", "a**c", false, true },
        { "abc", "*", false, true },
        { "", "a", false, false },
        { "abc", "", false, false },
        { "x.y.z", "*.*.z", false, true },
        { "x.y", "*.*.z", false, false },
        { "ФАЙЛ.txt", "файл*", true, true },
    };
    for (auto& row : table)
        EXPECT_EQ(IsWild(row.Input, row.Pattern, row.IgnoreCase), row.Match) << row.Input << " ~ " << row.Pattern;
    // "?" works in FindPart too, so "b?d" matches "bcd" at position 2.
    EXPECT_EQ(FindPart("b?d", "abcde"), 2);
    EXPECT_EQ(FindPart("cd", "abcde"), 3);
    EXPECT_EQ(FindPart("", "abc"), 0);
    EXPECT_EQ(FindPart("abcd", "abc"), 0);
}

TEST(KitStrUtils, XorEncoding)
{
    EXPECT_EQ(XorEncode("", "AZ"), "415a");
    EXPECT_EQ(XorDecode("", "415a"), "AZ");
    std::string secret = "Пароль 1";
    // Decoding needs the same key as encoding, since a second XOR with it cancels the first.
    EXPECT_EQ(XorDecode("key", XorEncode("key", secret)), secret);
    EXPECT_EQ(XorDecode("", "zz41x"), " A");
    EXPECT_EQ(XorString("k", XorString("k", "text")), "text");
    EXPECT_EQ(XorString("", "text"), "text");
}

TEST(KitStrUtils, CommandLineSwitches)
{
    SetCmdLineArgs({ "", "-lang", "en", "/Config", "a.vsk", "-last" });
    // A switch's value is the argument after it. Names match in any case and after either prefix
    // character; "last" has nothing after it and gives an empty string.
    EXPECT_EQ(GetCmdLineArg("LANG", CharSet("-/")), "en");
    EXPECT_EQ(GetCmdLineArg("config", CharSet("-/")), "a.vsk");
    EXPECT_EQ(GetCmdLineArg("last", CharSet("-/")), "");
    EXPECT_EQ(GetCmdLineArg("lang", TCharSet()), "en"); // every argument loses its first character
    SetCmdLineArgs({});
}
