#include "platform/core/utf16.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf16, ExamineUtf8CountsCharacterStartsAndTellsAsciiAndWellFormed)
{
    struct TCase {
        std::string Text;
        size_t Characters;
        bool Ascii;
        bool WellFormed;
    };
    const TCase cases[] = {
        { "", 0, true, true },
        { "abc", 3, true, true },
        // More than a step of eight bytes, then a letter after it.
        { std::string(17, 'x') + "ж", 18, false, true },
        { "Привет", 6, false, true },
        { "€𝄞", 2, false, true },
        // U+FFFD written out is a character like any other.
        { "a\xEF\xBF\xBD", 2, false, true },
        // Windows-1251 "Привет": every byte starts a character.
        { "\xCF\xF0\xE8\xE2\xE5\xF2", 6, false, false },
        // A sequence cut short, an overlong form, a surrogate, a lone
        // continuation byte after a letter and at the start.
        { "ab\xD0", 3, false, false },
        { "\xC0\xAF", 1, false, false },
        { "\xED\xA0\x80", 1, false, false },
        { "a\x80", 1, false, false },
        { "\x80" "a", 2, false, false },
    };
    for (const TCase& c : cases) {
        const TUtf8Facts facts = ExamineUtf8(c.Text);
        EXPECT_EQ(facts.Characters, c.Characters) << c.Text;
        EXPECT_EQ(facts.Ascii, c.Ascii) << c.Text;
        EXPECT_EQ(facts.WellFormed, c.WellFormed) << c.Text;
    }
}
