/*
 * Checks the conversions between UTF-8, UTF-16 and Windows or OEM code pages, mostly with tables
 * of text and expected bytes. Pairs that survive both directions run as one parameterized test;
 * one-way cases, where a character or sequence has no counterpart, have their own tables. Two
 * tests walk a whole range instead: the 256 bytes of Windows-1251, and the basic plane of UTF-16,
 * with the UTF-8 conversion as the reference. Text that can't be converted mostly becomes "?",
 * while an unknown code page number throws.
 */
#include "platform/core/text_codec.h"
#include "platform/core/exception.h"
#include "platform/core/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Bytes and Utf8 are std::string rather than C strings so that a case can hold a zero byte.
struct TCodecCase {
    const char* Name;
    TCodePage Page;
    std::string Bytes;
    std::string Utf8;
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const TCodecCase& c, std::ostream* os) { *os << c.Name; }

class TextCodecRoundTrip : public testing::TestWithParam<TCodecCase> { };

TEST_P(TextCodecRoundTrip, DecodesAndEncodes)
{
    const TCodecCase& c = GetParam();
    EXPECT_EQ(CodePageToUtf8(c.Bytes, c.Page), c.Utf8);
    EXPECT_EQ(Utf8ToCodePage(c.Utf8, c.Page), c.Bytes);
}

// The lambda makes each case's name part of the test name, so names must be unique and made of
// letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Table, TextCodecRoundTrip,
    testing::Values(
        TCodecCase { "ascii", TCodePage::cp1251, "Card 12", "Card 12" },
        TCodecCase { "cyrillic1251", TCodePage::cp1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет" },
        TCodecCase { "yo1251", TCodePage::cp1251, "\xA8\xB8", "Ёё" },
        TCodecCase { "cyrillic866", TCodePage::cp866, "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет" },
        TCodecCase { "empty", TCodePage::cp1251, "", "" },
        TCodecCase { "embeddedZero", TCodePage::cp1251, std::string("a\0b", 3), std::string("a\0b", 3) }),
    [](const testing::TestParamInfo<TCodecCase>& info) { return info.param.Name; });

TEST(TextCodec, UnmappableCharactersBecomeQuestionMarks)
{
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \x88 escape.
    EXPECT_EQ(Utf8ToCp1251("a€b"), "a\x88" "b"); // the euro sign is in 1251
    EXPECT_EQ(Utf8ToCp1251("a日b"), "a?b");
    EXPECT_EQ(Utf8ToOem866("x€"), "x?");
}

TEST(TextCodec, InvalidUtf8BecomesQuestionMarks)
{
    // The byte FF never occurs in UTF-8. It costs one "?" and the letter after it is kept.
    EXPECT_EQ(Utf8ToCp1251("a\xFF" "b"), "a?b");
    EXPECT_EQ(Utf8ToCp1251("a\xD0"), "a?"); // cut-off sequence
}

// Windows-1251 text is made through a table of our own where the system's
// converter was once opened for each text; these are the converter's
// answers, which the table must give too, and appending gives the same
// bytes after what the string held.
TEST(TextCodec, EncodingToWindows1251GivesTheConvertersBytes)
{
    // A broken or unmappable sequence gives one "?", not one per byte: ED A0 80 becomes a single
    // mark. A lead byte followed by a plain letter loses only itself, so D0 41 gives "?A".
    const struct {
        const char* Name;
        std::string Utf8;
        std::string Bytes;
    } cases[] = {
        { "cyrillic, numero, euro", "Ия № €", "\xC8\xFF \xB9 \x88" },
        { "overlong", "x\xC0\x80y", "x?y" },
        { "encoded surrogate", "x\xED\xA0\x80y", "x?y" },
        { "three bytes cut short", "x\xE0\x80y", "x?y" },
        { "lead without continuation", "x\xD0\x41y", "x?Ay" },
        { "past the basic plane", "x\xF0\x9F\x98\x80y", "x?y" },
        { "language tag, dropped", "x\xF3\xA0\x80\x81y", "xy" },
        { "replacement character", "x\xEF\xBF\xBDy", "x?y" },
        { "stray byte after cyrillic", "Я\xFF", "\xDF?" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp1251(c.Utf8), c.Bytes) << c.Name;
        // Starts with content, so an append that overwrote or cleared the string would show.
        std::string out = "pre";
        AppendUtf8AsCp1251(out, c.Utf8);
        EXPECT_EQ(out, "pre" + c.Bytes) << c.Name;
    }
}

TEST(TextCodec, UndefinedCodePageByteBecomesQuestionMark)
{
    EXPECT_EQ(Cp1251ToUtf8("a\x98" "b"), "a?b");
}

TEST(TextCodec, OneCharacterBecomesItsUtf8Bytes)
{
    const std::pair<char32_t, std::string> cases[] = {
        { U',', "," }, { U'ё', "ё" }, { U'Я', "Я" }, { U'\u00A0', "\xC2\xA0" }, { U'€', "€" },
        { U'\U0001F600', "\xF0\x9F\x98\x80" },
    };
    for (const auto& [c, bytes] : cases)
        EXPECT_EQ(CharToUtf8(c), bytes) << static_cast<uint32_t>(c);
}

// Every byte of Windows-1251 decodes to the character the system's encoder
// turns back into that byte; the one undefined byte becomes "?".
TEST(TextCodec, EveryCp1251ByteDecodesToTheCharacterThatEncodesBackToIt)
{
    // An int counter, as an unsigned char would wrap at 255 and never end the loop.
    for (int b = 0; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        std::string text = Cp1251ToUtf8(byte);
        // This byte can't make the round trip: its "?" would encode back to 3F, not 98.
        if (b == 0x98) {
            EXPECT_EQ(text, "?");
            continue;
        }
        EXPECT_EQ(Utf8ToCp1251(text), byte) << "byte " << b << " read as " << text;
    }
    EXPECT_EQ(Cp1251ToUtf8("\xC0\xFF\xA8\xB9\x88 ok"), "АяЁ№€ ok");
}

TEST(TextCodec, WindowsCodePagesByNumber)
{
    // In 932 two bytes make one character. Page 42 shifts a byte into the private area, 41
    // becoming U+F041.
    const struct {
        unsigned Page;
        std::string Bytes;
        std::string Utf8;
    } cases[] = {
        { 1251, "\xCF\xF0\xE8", "При" },
        { 1252, "caf\xE9", "café" },
        { 1253, "\xE1\xE2", "αβ" },
        { 1250, "\xB9", "ą" },
        { 932, "\x93\xFA", "日" },
        { 866, "\x8F", "П" },
        { 42, "\x41", "\xEF\x81\x81" }, // U+F041: symbol fonts' private area
        { 1252, "a\x81" "b", "a?b" },  // a byte the code page leaves undefined
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowsCodePageToUtf8(c.Bytes, c.Page), c.Utf8) << c.Page;
    // A page number that isn't known is an error, unlike a byte that isn't defined, which becomes
    // "?".
    EXPECT_THROW(WindowsCodePageToUtf8("x", 12345), EConvertError);
}

TEST(TextCodec, OneCharacterToItsWindows1251Byte)
{
    unsigned char byte = 0;
    ASSERT_TRUE(CharToCp1251(U'Я', byte));
    EXPECT_EQ(byte, 0xDF);
    ASSERT_TRUE(CharToCp1251(U'€', byte));
    EXPECT_EQ(byte, 0x88);
    ASSERT_TRUE(CharToCp1251(U'A', byte));
    EXPECT_EQ(byte, 'A');
    // On false only the result counts; the byte is not looked at.
    EXPECT_FALSE(CharToCp1251(U'é', byte));
    // Characters above every one the code page holds.
    for (char32_t c : { U'\u2200', U'\uFFFD', U'\U0001F600', char32_t { 0x10FFFF } })
        EXPECT_FALSE(CharToCp1251(c, byte)) << static_cast<uint32_t>(c);
}

TEST(TextCodec, TextIsWrittenInTheCodePageOfAFontsCharacterSet)
{
    // The opposite direction of the table by page number. For page 42, U+F028 drops back to the
    // byte 28, a plain "A" stays 41, and a Cyrillic letter has no place there.
    const struct {
        unsigned CodePage;
        const char* Utf8;
        std::string Bytes;
    } rows[] = {
        { 1251, "Привет, мир", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0" },
        { 1251, "a日b€", "a?b\x88" },
        { 1252, "Café €5", "Caf\xE9 \x80" "5" },
        { 1250, "Łódź", "\xA3\xF3" "d\x9F" },
        { 1253, "Ωμέγα", "\xD9\xEC\xDD\xE3\xE1" },
        { 932, "日本", "\x93\xFA\x96\x7B" },
        // Symbol fonts: the private-use glyph or the byte itself.
        { 42, "\xEF\x80\xA8" "A", "\x28" "A" },
        { 42, "Ж", "?" },
        // A broken sequence is one stand-in.
        { 1251, "x\xC3y", "x?y" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(Utf8ToWindowsCodePage(row.Utf8, row.CodePage), row.Bytes) << row.CodePage << " " << row.Utf8;
    EXPECT_THROW(Utf8ToWindowsCodePage("a", 12345), EConvertError);
}

// UTF-16 text gives the bytes its UTF-8 gives, every character of the
// basic plane one by one, pairs and lone halves of pairs among them.
TEST(TextCodec, Utf16ToWindowsCodePageGivesWhatItsUtf8Gives)
{
    for (unsigned page : { 1251u, 42u }) {
        std::u16string all;
        // Skips zero and the surrogate range, whose halves are no characters by themselves; they
        // are tried in the short texts further down.
        for (char32_t c = 1; c < 0x10000; ++c)
            if (c < 0xD800 || c > 0xDFFF)
                all += static_cast<char16_t>(c);
        for (size_t i = 0; i < all.size(); ++i) {
            const std::u16string_view one = std::u16string_view(all).substr(i, 1);
            // ASSERT ends the test at the first mismatch, since a wrong table could otherwise
            // report tens of thousands of lines.
            ASSERT_EQ(Utf16ToWindowsCodePage(one, page), Utf8ToWindowsCodePage(Utf16ToUtf8(one), page))
                << page << " U+" << std::hex << static_cast<unsigned>(one[0]);
        }
        // Converts the same characters in one run, which would show a conversion that goes wrong
        // only when characters stand next to each other.
        EXPECT_EQ(Utf16ToWindowsCodePage(all, page), Utf8ToWindowsCodePage(Utf16ToUtf8(all), page));
        // A proper pair, a lone high half between letters, and a lone low half at the start of a
        // text.
        for (const std::u16string& text : { std::u16string(u"a\U0001F600b"), std::u16string(u"x") + char16_t(0xD800) + u"y",
                 std::u16string(1, char16_t(0xDC00)) + u"Жz" })
            EXPECT_EQ(Utf16ToWindowsCodePage(text, page), Utf8ToWindowsCodePage(Utf16ToUtf8(text), page)) << page;
    }
    EXPECT_EQ(Utf16ToWindowsCodePage(u"Café", 1252), "Caf\xE9");
    EXPECT_THROW(Utf16ToWindowsCodePage(u"a", 12345), EConvertError);
}
