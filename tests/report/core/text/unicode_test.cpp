/*
 * Checks the conversions between UTF-8, UTF-16 code units, variants and single-byte code pages.
 * Malformed input in either direction is expected to turn into U+FFFD while the text around it
 * survives, and valid text must come back the same after a round trip. An unknown charset, on the
 * other hand, is an error.
 */
#include "report/core/text/unicode.h"

#include "platform/core/exception.h"

#include <gtest/gtest.h>

namespace {

struct TUtf8Case {
    const char* Name;
    std::string Bytes;
    std::u16string Wide;
};

void PrintTo(const TUtf8Case& c, std::ostream* os) { *os << c.Name; }

class Utf8Decoding : public testing::TestWithParam<TUtf8Case> { };

}

TEST_P(Utf8Decoding, GivesTheCodeUnits)
{
    EXPECT_EQ(UTF8Decode(GetParam().Bytes), GetParam().Wide);
}

// In the encoded surrogates ED A0 BD is D83D and ED B8 80 is DE00, which together make U+1F600.
// The cut E2 82 and the overlong C0 AF cost one replacement each, not one per byte, and a byte
// that cannot continue a sequence is kept: C3 28 gives U+FFFD and "(". The literal "a\x80" "b" is
// split because the hex escape would otherwise swallow the b.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Decoding,
    testing::Values(
        TUtf8Case { "twoBytes", "\xC3\xA9", u"\u00E9" },
        TUtf8Case { "threeBytes", "\xE2\x82\xAC", u"\u20AC" },
        TUtf8Case { "fourBytesGiveAPair", "\xF0\x9F\x98\x80", u"\U0001F600" },
        // Files written by older versions hold each half of a pair as its
        // own three-byte sequence; they still read as the pair.
        TUtf8Case { "encodedSurrogates", "\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600" },
        TUtf8Case { "badByteIsReplacedNotTheText", "\xC3\x28", u"\uFFFD(" },
        TUtf8Case { "strayContinuation", "a\x80" "b", u"a\uFFFDb" },
        TUtf8Case { "cutSequence", "ok\xE2\x82", u"ok\uFFFD" },
        TUtf8Case { "overlong", "\xC0\xAF", u"\uFFFD" },
        TUtf8Case { "invalidLead", "\xFF", u"\uFFFD" },
        TUtf8Case { "empty", "", u"" },
        TUtf8Case { "cyrillic", "Привет", u"Привет" },
        // ASCII runs before, between and after other characters.
        TUtf8Case { "asciiOnly", "Events.\"Date\" 12:00", u"Events.\"Date\" 12:00" },
        TUtf8Case { "asciiThenCyrillicThenAscii", "Дверь 3: открыта", u"Дверь 3: открыта" },
        TUtf8Case { "asciiThenBadByte", "door\xFF" "1", u"door\uFFFD" "1" },
        TUtf8Case { "asciiThenPair", "x\xF0\x9F\x98\x80y", u"x\U0001F600y" }),
    [](const testing::TestParamInfo<TUtf8Case>& info) { return info.param.Name; });

TEST(Utf8Encode, WritesUtf8AndPairsAsOneSequence)
{
    const std::pair<std::u16string, std::string> cases[] = {
        { u"\u00E9", "\xC3\xA9" },
        { u"\u20AC", "\xE2\x82\xAC" },
        { u"\U0001F600", "\xF0\x9F\x98\x80" },
        { u"", "" },
        { u"A", "A" },
        { u"Events.\"Date\"", "Events.\"Date\"" },
        { u"Door 3 \u00E9t\u00E9 \U0001F600 ok", "Door 3 \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 ok" },
    };
    for (const auto& [wide, bytes] : cases) {
        EXPECT_EQ(Utf8Encode(wide), bytes);
        EXPECT_EQ(UTF8Decode(bytes), wide);
    }
}

TEST(Utf8Encode, LoneSurrogateBecomesReplacementCharacter)
{
    EXPECT_EQ(Utf8Encode(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8Encode(std::u16string(1, char16_t(0xDC00)) + u"a"), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(Utf8Encode(u"a" + std::u16string(1, char16_t(0xD83D))), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf8Encode(u"door " + std::u16string(1, char16_t(0xDC00)) + u" 3"), "door \xEF\xBF\xBD 3");
}

TEST(VarToWideStr, NullIsEmptyAndOthersTheirText)
{
    EXPECT_EQ(VarToWideStr(Null()), u"");
    EXPECT_EQ(VarToWideStr(TVariant()), u"");
    EXPECT_EQ(VarToWideStr(TVariant(std::string("Ёж"))), u"Ёж");
    EXPECT_EQ(VarToWideStr(TVariant(42)), u"42");
}

TEST(AnsiToUnicode, ReadsBytesInTheCharsetsCodePage)
{
    // The default charset must read these bytes just as 204 does.
    EXPECT_EQ(AnsiToUnicode("\xCF\xF0\xE8", DEFAULT_CHARSET), u"При");
    EXPECT_EQ(AnsiToUnicode("\xCF\xF0\xE8", 204), u"При");
    EXPECT_EQ(AnsiToUnicode("caf\xE9", 0), u"café");
    EXPECT_EQ(AnsiToUnicode("\xE1", 161), u"\u03B1");
    EXPECT_EQ(AnsiToUnicode("\x8F", 255), u"П");
    // The charset is refused even though "x" is plain ASCII and would read the same in the other
    // code pages used here.
    EXPECT_THROW(AnsiToUnicode("x", 99), EConvertError);
}
