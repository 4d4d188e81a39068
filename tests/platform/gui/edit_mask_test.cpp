/*
 * Checks the edit mask as plain text logic, with no widget involved. A mask string is parsed into
 * editable positions, literals and a blank character; from there a whole value can be filled in,
 * or keys typed one by one at a caret. The filled text is then turned back into a value or
 * searched for required positions left empty. The date and time separators come from the format
 * settings, so the tests that depend on them set those before parsing a mask.
 */
#include "platform/gui/edit_mask.h"

#include "platform/core/format_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Filled(const std::string& mask, const std::string& value)
{
    return MaskUtf8(TEditMask(mask).Fill(MaskChars(value)));
}

// Types keys into an empty mask from the first stop; a refused key is
// written as "!" in the trace.
std::string Typed(const std::string& mask, const std::string& keys, std::string* refused = nullptr)
{
    TEditMask m(mask);
    std::u32string text = m.EmptyText();
    int caret = m.StopAtOrAfter(0);
    for (char32_t ch : MaskChars(keys)) {
        // Type changes the text in place and returns the next caret. A negative result means the
        // key was refused: it is added to the refused string and the caret stays for the next key.
        int next = m.Type(text, caret, ch);
        if (next < 0) {
            if (refused)
                *refused += MaskUtf8(std::u32string(1, ch));
            continue;
        }
        caret = next;
    }
    return MaskUtf8(text);
}

}

TEST(EditMask, FieldsOfTheMaskText)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    struct Case {
        // Up to three parts divided by semicolons: the positions, "0" to leave literals out of the
        // value, and the blank. A backslash makes the next character a literal, even a semicolon.
        // The signs "!", ">" and "<" take no position, so ">LL<ll<>cc" shows six blanks.
        const char* Mask;
        const char* Empty;
        bool Save;
        // An underscore when the mask leaves it out.
        char32_t Blank;
    } cases[] = {
        { "!99/99/9999;1; ", "  .  .    ", true, U' ' },
        { "!99/99/99;1; ", "  .  .  ", true, U' ' },
        { "!9999/99/99;1;*", "****.**.**", true, U'*' },
        { "(000) 000-00-00;0;_", "(___) ___-__-__", false, U'_' },
        { "00:00", "__:__", true, U'_' },
        { "99;1;", "__", true, U'_' },
        { "\\;\\\\0;1;#", ";\\#", true, U'#' },
        { ">LL<ll<>cc", "______", true, U'_' },
        { "a_a", "_ _", true, U'_' },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Mask);
        TEditMask m(k.Mask);
        EXPECT_EQ(MaskUtf8(m.EmptyText()), k.Empty);
        EXPECT_EQ(m.GetSaveLiterals(), k.Save);
        EXPECT_EQ(m.GetBlank(), k.Blank);
    }
    // The separators follow the settings.
    TFormatSettings us;
    us.DateSeparator = "/";
    us.TimeSeparator = "-";
    TFormatSettingsGuard other(us);
    EXPECT_EQ(MaskUtf8(TEditMask("99/99 99:99;1;_").EmptyText()), "__/__ __-__");
}

TEST(EditMask, AValueFillsThePositions)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    struct Case {
        const char* Mask;
        const char* Value;
        const char* Shown;
    } cases[] = {
        { "!99/99/9999;1; ", "12.05.2024", "12.05.2024" },
        { "!99/99/9999;1; ", "12052024", "12.05.2024" },
        // A short field ends at its separator; "!" fills from the right.
        { "!99/99/9999;1; ", "1.5.2024", " 1. 5.2024" },
        { "99/99/9999;1; ", "1.5.2024", "1 .5 .2024" },
        { "!99/99/99;1; ", "31.12.99", "31.12.99" },
        { "!99/99/99;1; ", "", "  .  .  " },
        { "!99/99/9999;1; ", "  .  .    ", "  .  .    " },
        // What a position refuses leaves it empty.
        { "!99/99/9999;1; ", "ab.cd.2024", "  .  .2024" },
        { "(000) 000-00-00;0;_", "9161234567", "(916) 123-45-67" },
        { "(000) 000-00-00;0;_", "(916) 123-45-67", "(916) 123-45-67" },
        { ">LL<ll;1;_", "abCD", "ABcd" },
        { "#99;1;_", "-12", "-12" },
        { "000;1;_", "1234", "123" },
        { "Cc;1;_", "¤ü", "¤ü" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Mask) + " <- " + k.Value);
        // Separators may be missing from the value: "12052024" gives "12.05.2024". Characters
        // beyond the last position are dropped, so "1234" in "000" gives "123".
        EXPECT_EQ(Filled(k.Mask, k.Value), k.Shown);
    }
}

TEST(EditMask, TextLeavesOutUnsavedLiteralsAndShowsBlanksAsSpaces)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    struct Case {
        const char* Mask;
        const char* Value;
        const char* Text;
    } cases[] = {
        { "!99/99/9999;1; ", "12.05.2024", "12.05.2024" },
        { "!99/99/9999;1;_", "12.05", "  .12.  05" },
        { "(000) 000-00-00;0;_", "91612", "91612     " },
        { "00:00;1;*", "7", "7 :  " },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Mask);
        TEditMask m(k.Mask);
        // "91612" fills the phone mask as "(916) 12_-__-__"; without its literals that is five
        // digits and five spaces. With "!" and "12.05" the two fields given land in the month and
        // the year.
        EXPECT_EQ(MaskUtf8(m.TextOf(m.Fill(MaskChars(k.Value)))), k.Text);
    }
}

TEST(EditMask, TypingStepsOverLiteralsAndRefusesWhatAPositionCannotTake)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    struct Case {
        const char* Mask;
        const char* Keys;
        const char* Shown;
        const char* Refused;
    } cases[] = {
        { "!99/99/9999;1; ", "12052024", "12.05.2024", "" },
        // The separator the caret already skipped changes nothing.
        { "!99/99/9999;1; ", "12.05.2024", "12.05.2024", "" },
        // A separator typed early closes the field.
        { "!99/99/9999;1; ", "1.5.2024", "1 .5 .2024", "" },
        { "!99/99/99;1; ", "31129901", "31.12.99", "01" },
        { "!99/99/9999;1; ", "1a/2", "12.  .    ", "a/" },
        { "(000) 000-00-00;0;_", "(916)1234567", "(916) 123-45-67", "" },
        { ">LL<ll;1;_", "aB1cD", "ABcd", "1" },
        { "#0;1;_", "+5", "+5", "" },
        { "AA;1;_", "я7", "я7", "" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Mask) + " typed " + k.Keys);
        std::string refused;
        // Typing does not shift to the right even with "!": "1.5.2024" shows "1 .5 .2024", where
        // filling gives " 1. 5.2024". In "1a/2" the slash is refused because the separator shown
        // is a dot.
        EXPECT_EQ(Typed(k.Mask, k.Keys, &refused), k.Shown);
        EXPECT_EQ(refused, k.Refused);
    }
}

TEST(EditMask, TheCaretRestsOnlyBeforeEditablePositions)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    TEditMask m("(000) 00;1;_"); // "(___) __"
    std::string stops;
    // Runs up to and including Size(), as a text of eight characters has nine caret places. The
    // place after the last digit counts as a stop.
    for (int c = 0; c <= m.Size(); ++c)
        stops += m.IsCaretStop(c) ? 'o' : '.';
    EXPECT_EQ(stops, ".ooo..ooo");
    EXPECT_EQ(m.StopAtOrAfter(0), 1);
    EXPECT_EQ(m.StopAtOrAfter(4), 6);
    EXPECT_EQ(m.StopAtOrAfter(8), 8);
    // Going back from 6 skips the space and the bracket to the digit at 3; before 1 there is only
    // a bracket, hence -1 below.
    EXPECT_EQ(m.EditableBefore(6), 3);
    EXPECT_EQ(m.EditableBefore(1), -1);
}

TEST(EditMask, RequiredPositionsLeftEmptyAreFound)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    struct Case {
        const char* Mask;
        const char* Value;
        // An index into the whole text, literals included, or -1 when nothing is missing.
        // "12.05.24" leaves the year as "24" at 6 and 7, so the first gap is 8.
        int Missing;
    } cases[] = {
        // The date masks hold only optional positions.
        { "!99/99/9999;1; ", "", -1 },
        { "00/00/0000;1;_", "12.05.2024", -1 },
        { "00/00/0000;1;_", "12.05.24", 8 },
        { "00/00/0000;1; ", "1", 1 },
        { "(000) 000-00-00;0;_", "91612345", 13 },
        // A blank typed into a required any-character position counts.
        { "CC;1;_", "a ", -1 },
        { "LL;1;_", "a ", 1 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Mask) + " <- " + k.Value);
        TEditMask m(k.Mask);
        EXPECT_EQ(m.FirstMissing(m.Fill(MaskChars(k.Value))), k.Missing);
    }
}
