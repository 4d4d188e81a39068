/*
 * Checks how a variant holds, converts, copies and edits a value. Tables list values with their
 * type code and text, or conversions with the exact result or error message they must give; a
 * number outside the target's range raises instead of wrapping. The text tests cover storage
 * shared between copies, and the facts reported about a text, such as its character count, which
 * have to stay right through appends and replacements. Tests that print or parse fractions and
 * dates pin the format settings first.
 */
#include "platform/variant/variant.h"

#include "platform/core/format_settings.h"
#include "platform/variant/variant_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

TEST(Variant, HoldsEachKindUnderItsTypeCode)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    // Type codes are written as bare numbers, so a changed constant fails here instead of passing
    // unnoticed. Currency is a count of 1/10000: -123450 reads -12,345. A date at midnight prints
    // no time, and a Single prints its own short form, 0,1, not the longer digits it has as a
    // Double.
    struct Case {
        TVariant Value;
        TVarType Type;
        const char* Text;
    } cases[] = {
        { TVariant(), 0, "" },
        { Null(), 1, "" },
        { TVariant(int16_t { -32768 }), 2, "-32768" },
        { TVariant(int32_t { 2147483647 }), 3, "2147483647" },
        { TVariant(0.1f), 4, "0,1" },
        { TVariant(-0.1), 5, "-0,1" },
        { VarFromCurrency(-123450), 6, "-12,345" },
        { VarFromCurrency(std::numeric_limits<int64_t>::min()), 6, "-922337203685477,5808" },
        { VarFromDateTime(EncodeDate(2024, 3, 5)), 7, "05.03.2024" },
        { VarFromDateTime(EncodeDateTime(2024, 3, 5, 7, 8, 9, 0)), 7, "05.03.2024 7:08:09" },
        { TVariant(true), 11, "True" },
        { TVariant(false), 11, "False" },
        { TVariant(int8_t { -128 }), 16, "-128" },
        { TVariant(uint8_t { 255 }), 17, "255" },
        { TVariant(uint16_t { 65535 }), 18, "65535" },
        { TVariant(uint32_t { 4294967295u }), 19, "4294967295" },
        { TVariant(std::numeric_limits<int64_t>::min()), 20, "-9223372036854775808" },
        { TVariant("Привет, мир"), 256, "Привет, мир" },
        { TVariant(std::string()), 256, "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VarType(c.Value), c.Type) << c.Text;
        EXPECT_EQ(VarToStr(c.Value), c.Text) << c.Type;
        EXPECT_EQ(VarIsEmpty(c.Value), c.Type == varEmpty) << c.Text;
        EXPECT_EQ(VarIsNull(c.Value), c.Type == varNull) << c.Text;
        EXPECT_FALSE(VarIsArray(c.Value)) << c.Text;
    }
    EXPECT_TRUE(VarIsEmpty(Unassigned()));
}

namespace {

// Overflow means the source is numeric but the target cannot hold it, NaN included. CastError
// means the source has no reading in the target type at all.
enum class TOutcome { Converts, CastError, Overflow };

struct ConversionCase {
    TVariant Value;
    TVarType Target;
    TOutcome Outcome;
    std::string Expected; // the result as text, or the error message
};

}

TEST(Variant, ConvertsBetweenTypesOrSaysWhyNot)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halves go to the even neighbour, from text, Double and Currency alike: "2,5" gives 2, "3,5"
    // gives 4, and 25000 units, which is 2,5, give 2. Some rows sit one step outside a limit: 1 <<
    // 31 is 2147483648, one more than Integer holds. "1.5" is a cast error because the pinned
    // settings expect a comma.
    const ConversionCase cases[] = {
        { TVariant("1,5"), varDouble, TOutcome::Converts, "1,5" },
        { TVariant("  42 "), varInteger, TOutcome::Converts, "42" },
        { TVariant("2,5"), varInteger, TOutcome::Converts, "2" },
        { TVariant("3,5"), varInteger, TOutcome::Converts, "4" },
        { TVariant(-2.5), varInteger, TOutcome::Converts, "-2" },
        { TVariant(5), varString, TOutcome::Converts, "5" },
        { TVariant(), varInteger, TOutcome::Converts, "0" },
        { TVariant(), varString, TOutcome::Converts, "" },
        { TVariant(), varBoolean, TOutcome::Converts, "False" },
        { TVariant(true), varInteger, TOutcome::Converts, "-1" },
        { TVariant(false), varDouble, TOutcome::Converts, "0" },
        { TVariant("tRUE"), varBoolean, TOutcome::Converts, "True" },
        { TVariant("0"), varBoolean, TOutcome::Converts, "False" },
        { TVariant("2"), varBoolean, TOutcome::Converts, "True" },
        { VarFromCurrency(12345), varInteger, TOutcome::Converts, "1" },
        { VarFromCurrency(25000), varInteger, TOutcome::Converts, "2" },
        { VarFromCurrency(35000), varInteger, TOutcome::Converts, "4" },
        { VarFromCurrency(-25000), varInteger, TOutcome::Converts, "-2" },
        { TVariant(1.23456), varCurrency, TOutcome::Converts, "1,2346" },
        { TVariant(7), varCurrency, TOutcome::Converts, "7" },
        { TVariant("05.03.2024 7:08:09"), varDate, TOutcome::Converts, "05.03.2024 7:08:09" },
        { TVariant(EncodeDate(2024, 3, 5) + 0.5), varDate, TOutcome::Converts, "05.03.2024 12:00:00" },
        { TVariant("9223372036854775807"), varInt64, TOutcome::Converts, "9223372036854775807" },
        { TVariant(300), varWord, TOutcome::Converts, "300" },
        { TVariant(0.5), varSingle, TOutcome::Converts, "0,5" },
        { TVariant(1e10), varInteger, TOutcome::Overflow, "Overflow while converting variant of type (Double) into type (Integer)" },
        { TVariant(nan), varInt64, TOutcome::Overflow, "Overflow while converting variant of type (Double) into type (Int64)" },
        { TVariant(int64_t { 1 } << 31), varInteger, TOutcome::Overflow, "Overflow while converting variant of type (Int64) into type (Integer)" },
        { TVariant(300), varByte, TOutcome::Overflow, "Overflow while converting variant of type (Integer) into type (Byte)" },
        { TVariant(-1), varLongWord, TOutcome::Overflow, "Overflow while converting variant of type (Integer) into type (LongWord)" },
        { TVariant(40000), varSmallint, TOutcome::Overflow, "Overflow while converting variant of type (Integer) into type (Smallint)" },
        { TVariant(1e39), varSingle, TOutcome::Overflow, "Overflow while converting variant of type (Double) into type (Single)" },
        { TVariant(std::numeric_limits<int64_t>::max()), varCurrency, TOutcome::Overflow, "Overflow while converting variant of type (Int64) into type (Currency)" },
        { TVariant("9223372036854775808"), varInt64, TOutcome::Overflow, "Overflow while converting variant of type (String) into type (Int64)" },
        { TVariant("abc"), varInteger, TOutcome::CastError, "Could not convert variant of type (String) into type (Integer)" },
        { TVariant("1.5"), varDouble, TOutcome::CastError, "Could not convert variant of type (String) into type (Double)" },
        { TVariant("да"), varBoolean, TOutcome::CastError, "Could not convert variant of type (String) into type (Boolean)" },
        { TVariant("31.02.2024"), varDate, TOutcome::CastError, "Could not convert variant of type (String) into type (Date)" },
        { TVariant(true), varDate, TOutcome::CastError, "Could not convert variant of type (Boolean) into type (Date)" },
        { Null(), varInteger, TOutcome::CastError, "Could not convert variant of type (Null) into type (Integer)" },
        { Null(), varString, TOutcome::CastError, "Could not convert variant of type (Null) into type (String)" },
        { VarArrayOf({ TVariant(1) }), varString, TOutcome::CastError, "Could not convert variant of type (Array of Variant) into type (String)" },
        { TVariant(1), varArray | varInteger, TOutcome::CastError, "Could not convert variant of type (Integer) into type (Array of Integer)" },
    };
    for (const ConversionCase& c : cases) {
        // An array has no text form, so Empty takes its place in the label. VarToStr suits the
        // other rows because it accepts Null, which AsString refuses.
        std::string what = VarTypeAsText(VarType(c.Value)) + " " + VarToStr(VarIsArray(c.Value) ? TVariant() : c.Value)
            + " into " + VarTypeAsText(c.Target);
        try {
            TVariant result = VarAsType(c.Value, c.Target);
            EXPECT_EQ(c.Outcome, TOutcome::Converts) << what;
            EXPECT_EQ(VarType(result), c.Target) << what;
            EXPECT_EQ(VarToStr(result), c.Expected) << what;
        } catch (const EVariantOverflowError& e) {
            EXPECT_EQ(c.Outcome, TOutcome::Overflow) << what;
            EXPECT_EQ(e.Message(), c.Expected) << what;
        } catch (const EVariantTypeCastError& e) {
            EXPECT_EQ(c.Outcome, TOutcome::CastError) << what;
            EXPECT_EQ(e.Message(), c.Expected) << what;
        }
    }
    // A date beyond the years 1 to 9999 has no text, and is never shown as
    // 30.12.1899.
    for (double date : { 2958466.0, -693594.0, 1e300, -1e300, nan }) {
        // The first two dates miss the limits by a single day: counted from 30.12.1899, day
        // 2958465 is 31.12.9999 and day -693593 is 01.01.0001.
        try {
            (void)VarToStr(VarFromDateTime(date));
            ADD_FAILURE() << date;
        } catch (const EVariantOverflowError& e) {
            EXPECT_EQ(e.Message(), "Overflow while converting variant of type (Date) into type (String)") << date;
        }
        EXPECT_THROW(VarAsType(VarFromDateTime(date), varString), EVariantOverflowError) << date;
    }
    EXPECT_THROW(VarAsType(TVariant(1), 9), EVariantBadVarTypeError);
    // Null and Empty are valid targets and discard the value, so even Null, which refuses Integer
    // and String, becomes Empty.
    EXPECT_TRUE(VarIsNull(VarAsType(TVariant(1), varNull)));
    EXPECT_TRUE(VarIsEmpty(VarAsType(Null(), varEmpty)));
}

TEST(Variant, ReadsValuesThroughTheCheckedAccessors)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    EXPECT_EQ(TVariant(std::numeric_limits<int64_t>::max()).AsInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(TVariant(uint32_t { 4294967295u }).AsInt64(), 4294967295);
    // 4294967295 fits Int64 but not Integer, and raises there instead of wrapping to -1.
    EXPECT_THROW(TVariant(uint32_t { 4294967295u }).AsInteger(), EVariantOverflowError);
    EXPECT_EQ(VarFromCurrency(15000).AsDouble(), 1.5);
    EXPECT_EQ(TVariant("-7").AsCurrency(), -70000);
    // A fraction counts as True; rounding 0.25 to an integer first would give False.
    EXPECT_TRUE(TVariant(0.25).AsBoolean());
    EXPECT_EQ(TVariant("05.03.2024").AsDateTime(), EncodeDate(2024, 3, 5));
    EXPECT_EQ(TVariant(2.5f).AsString(), "2,5");
    EXPECT_EQ(VarToStr(Null()), "");
    EXPECT_THROW(Null().AsString(), EVariantTypeCastError);
    EXPECT_THROW(Null().AsDouble(), EVariantTypeCastError);

    TFormatSettings dot;
    dot.DecimalSeparator = ".";
    // The inner guard takes over until the end of the test and is destroyed before pin, as locals
    // go in reverse order. Text with a dot, a cast error under the comma, now parses.
    TFormatSettingsGuard english { dot };
    EXPECT_EQ(TVariant("1.5").AsDouble(), 1.5);
    EXPECT_EQ(VarToStr(VarFromCurrency(15000)), "1.5");
}

TEST(Variant, CopiesAreIndependent)
{
    TVariant a("первый");
    TVariant b = a;
    b = TVariant(2);
    EXPECT_EQ(VarToStr(a), "первый");
    TVariant c = std::move(a);
    EXPECT_EQ(VarToStr(c), "первый");
    a = c;
    EXPECT_EQ(VarToStr(a), "первый");
}

TEST(Variant, ALongTextIsSharedByItsCopiesUntilOneChangesIt)
{
    // The length matters: the pointer check below relies on storage shared between copies, while
    // short texts are told apart by content.
    const std::string long1(100, 'a');
    TVariant a(long1);
    TVariant b = a;
    // One text for both: the copy cost nothing of the text.
    EXPECT_EQ(a.GetStringView().data(), b.GetStringView().data());
    EXPECT_TRUE(VarTextIdentical(a, b));
    VarAppendText(b, "Ж");
    EXPECT_EQ(VarToStr(a), long1);
    EXPECT_EQ(VarToStr(b), long1 + "Ж");
    EXPECT_FALSE(VarTextIdentical(a, b));
    VarReplaceText(a, 0, 1, "б");
    EXPECT_EQ(VarToStr(a), "б" + long1.substr(1));
    EXPECT_EQ(VarToStr(b), long1 + "Ж");
    // Short texts are compared; a number is never the same text.
    EXPECT_TRUE(VarTextIdentical(TVariant("ab"), TVariant("ab")));
    EXPECT_FALSE(VarTextIdentical(TVariant("ab"), TVariant("ac")));
    EXPECT_FALSE(VarTextIdentical(TVariant("1"), TVariant(1)));
}

TEST(Variant, AppendingGrowsTheTextInPlaceAndKeepsItsCharacterCount)
{
    TVariant text("");
    std::string expected;
    // Two-byte and one-byte pieces come one to two, so characters and bytes drift apart: 300
    // characters take 400 bytes. The count is asserted after every append, so the first wrong step
    // is the one reported.
    for (int i = 0; i < 300; ++i) {
        const char* piece = i % 3 == 0 ? "д" : "x";
        VarAppendText(text, piece);
        expected += piece;
        ASSERT_EQ(VarTextFacts(text).Characters, static_cast<size_t>(i + 1)) << i;
    }
    EXPECT_EQ(VarToStr(text), expected);
    EXPECT_FALSE(VarTextFacts(text).Ascii);
    EXPECT_TRUE(VarTextFacts(text).WellFormed);
    // A text appended to itself, which moves while it grows.
    VarAppendText(text, text.GetStringView().substr(0, 40));
    // The 40 bytes are ten whole groups of д, x, x, so the cut splits no character.
    EXPECT_EQ(VarToStr(text), expected + expected.substr(0, 40));
    // A break in a sequence that the next piece completes.
    TVariant broken(std::string(20, 'a') + "\xD0");
    // 0xD0 opens a two-byte sequence that 0xB4 completes into д. A check of the new piece alone
    // would find a stray byte, so the append has to look across the seam. The 20 letters and the
    // joined one make 21 characters.
    EXPECT_FALSE(VarTextFacts(broken).WellFormed);
    VarAppendText(broken, "\xB4");
    EXPECT_TRUE(VarTextFacts(broken).WellFormed);
    EXPECT_EQ(VarTextFacts(broken).Characters, 21u);
}

TEST(Variant, CharacterOffsetsWalkForwardAndBackFromTheLastOneFound)
{
    // Two-byte letters among one-byte ones, short and long.
    for (const std::string& s : { std::string("aбв"), std::string("ЖaЖaЖ") + std::string(60, 'z') + "юя" }) {
        TVariant text(s);
        std::vector<size_t> starts;
        // Builds the expected offsets independently: bytes of the form 10xxxxxx continue a
        // character, and the others start one. For "aбв" the starts are 0, 1 and 3.
        for (size_t i = 0; i < s.size(); ++i)
            if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
                starts.push_back(i);
        ASSERT_EQ(VarTextFacts(text).Characters, starts.size());
        for (size_t c = 0; c < starts.size(); ++c)
            EXPECT_EQ(VarTextOffset(text, c), starts[c]) << s << " forward " << c;
        // Testing before the decrement lets the unsigned counter reach 0 without wrapping first.
        // Walking back asks for offsets before the one just found, which a search that only moves
        // forward from there would miss.
        for (size_t c = starts.size(); c-- > 0;)
            EXPECT_EQ(VarTextOffset(text, c), starts[c]) << s << " back " << c;
        // The offset one past the last character is the byte size, and the larger index below is
        // held to it.
        EXPECT_EQ(VarTextOffset(text, starts.size()), s.size());
        EXPECT_EQ(VarTextOffset(text, starts.size() + 5), s.size());
        // A character of another length shifts what follows it.
        VarReplaceText(text, starts[1], starts[2] - starts[1], "щщ");
        std::string changed = s;
        changed.replace(starts[1], starts[2] - starts[1], "щщ");
        EXPECT_EQ(VarToStr(text), changed);
        EXPECT_EQ(VarTextFacts(text).Characters, starts.size() + 1);
        // The inserted pair adds one character, so index starts.size() is now the last character,
        // and its distance from the end is unchanged. For "aбв" the new text aщщв has 7 bytes and
        // в takes 5 - 3 = 2 of them, giving offset 5.
        EXPECT_EQ(VarTextOffset(text, starts.size()), changed.size() - (s.size() - starts.back()));
    }
    // A number has no text to walk, so the answer is 0.
    EXPECT_EQ(VarTextOffset(TVariant(5), 1), 0u);
}
