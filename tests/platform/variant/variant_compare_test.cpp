/*
 * Checks the order VarCompare gives to two variants of the same or different kinds, and the pairs
 * it refuses to order. Both tests walk a table and try each pair in both directions, so a rule
 * that depends on which operand comes first fails. Default format settings are pinned first,
 * because strings are turned into numbers and dates by them.
 */
#include "platform/variant/variant_compare.h"

#include "platform/core/format_settings.h"
#include "platform/variant/variant_array.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr auto Less = TVariantRelationship::vrLessThan;
constexpr auto Equal = TVariantRelationship::vrEqual;
constexpr auto Greater = TVariantRelationship::vrGreaterThan;

// Gives the answer expected when the operands change places; Equal stays as it is.
TVariantRelationship Reversed(TVariantRelationship r)
{
    return r == Less ? Greater : r == Greater ? Less : Equal;
}

// Labels a failed row with type and value. An array is shown as [...] and is not passed to
// VarToStr.
std::string Describe(const TVariant& v)
{
    return VarTypeAsText(VarType(v)) + " '" + (VarIsArray(v) ? std::string("[...]") : VarToStr(v)) + "'";
}

}

TEST(VariantCompare, OrdersMixedKindsByTheDocumentedRules)
{
    // The rows rely on a decimal comma and on dates written day.month.year, so settings left by
    // other code must not apply here.
    TFormatSettingsGuard pin { TFormatSettings {} };
    // Unlike in plain floating-point comparison, not-a-number equals itself here and sorts below
    // every number, even minus infinity. Null alone sorts lower still.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // As a double this value rounds up to 2 to the power 63, one more than the integer, so the
    // integer must come out Less. Converting both sides to double would wrongly call them equal.
    // The row with 2 to the power 53 plus 1 guards the same rule.
    const int64_t int64Max = std::numeric_limits<int64_t>::max();
    const int64_t int64Min = std::numeric_limits<int64_t>::min();
    // A date compares as its number of days, with the time as a fraction: day + 0.5 is noon and
    // greater than the whole day.
    const TDateTime day = EncodeDate(2024, 3, 5);
    // Empty takes the neutral value of the other side: 0, an empty text or False. Currency is
    // given in ten-thousandths, so 15000 is 1.5 and lies above 1. True beside a number counts as
    // -1 and is less than 0, yet between Booleans False is less than True; "0" beside True follows
    // the Boolean order. Two strings compare by code point, which puts "10" before "9", but "10"
    // beside the number 9 is read as a number and is greater.
    struct Case {
        TVariant A;
        TVariant B;
        TVariantRelationship Expected;
    } cases[] = {
        // Null and Empty
        { Null(), Null(), Equal },
        { Null(), TVariant(), Less },
        { Null(), TVariant(int64Min), Less },
        { Null(), TVariant(""), Less },
        { Null(), TVariant(nan), Less },
        { Null(), TVariant(false), Less },
        { TVariant(), TVariant(), Equal },
        { TVariant(), TVariant(0), Equal },
        { TVariant(), TVariant(-1), Greater },
        { TVariant(), TVariant(0.5), Less },
        { TVariant(), TVariant(""), Equal },
        { TVariant(), TVariant("a"), Less },
        { TVariant(), TVariant(false), Equal },
        { TVariant(), TVariant(true), Less },
        { TVariant(), VarFromDateTime(0), Equal },
        // numbers of every kind, exactly
        { TVariant(5), TVariant(5.0), Equal },
        { TVariant(int16_t { 2 }), TVariant(uint8_t { 3 }), Less },
        { TVariant(int64Max), TVariant(uint32_t { 4294967295u }), Greater },
        { TVariant(int64Max), TVariant(9223372036854775807.0), Less },
        { TVariant(int64Max - 1), TVariant(int64Max), Less },
        { TVariant((int64_t { 1 } << 53) + 1), TVariant(9007199254740992.0), Greater },
        { TVariant(int64Min), TVariant(-9223372036854775808.0), Equal },
        { TVariant(int64Min), TVariant(-inf), Greater },
        { TVariant(uint32_t { 4294967295u }), TVariant(4294967295.5), Less },
        { TVariant(-1), TVariant(-1.5), Greater },
        { TVariant(0.1f), TVariant(0.1), Greater },
        { VarFromCurrency(15000), TVariant(1), Greater },
        { VarFromCurrency(20000), TVariant(int8_t { 2 }), Equal },
        { VarFromCurrency(-15000), TVariant(-1), Less },
        { VarFromCurrency(-15000), TVariant(-2), Greater },
        { VarFromCurrency(int64Max), TVariant(int64Max), Less },
        { VarFromCurrency(1000), TVariant(0.1), Equal },
        { VarFromCurrency(1), VarFromCurrency(2), Less },
        { VarFromDateTime(day), TVariant(day), Equal },
        { VarFromDateTime(day + 0.5), TVariant(int32_t(day)), Greater },
        // Booleans
        { TVariant(false), TVariant(true), Less },
        { TVariant(true), TVariant(-1), Equal },
        { TVariant(true), TVariant(0), Less },
        { TVariant(false), TVariant(0.0), Equal },
        // not-a-number
        { TVariant(nan), TVariant(nan), Equal },
        { TVariant(nan), TVariant(-inf), Less },
        { TVariant(nan), TVariant(int64Min), Less },
        { TVariant(std::numeric_limits<float>::quiet_NaN()), VarFromCurrency(0), Less },
        // strings, by code point
        { TVariant("abc"), TVariant("abd"), Less },
        { TVariant("abc"), TVariant("ABC"), Greater },
        { TVariant(""), TVariant("a"), Less },
        { TVariant("z"), TVariant("а"), Less },
        { TVariant("Я"), TVariant("а"), Less },
        { TVariant("а"), TVariant("я"), Less },
        { TVariant("ёж"), TVariant("еж"), Greater },
        { TVariant("Ёж"), TVariant("Ёж"), Equal },
        { TVariant("10"), TVariant("9"), Less },
        // a string beside another kind
        { TVariant("10"), TVariant(9), Greater },
        { TVariant(" 2,5 "), TVariant(2.5), Equal },
        { TVariant("9223372036854775807"), TVariant(int64Max), Equal },
        { TVariant("9223372036854775806"), TVariant(int64Max), Less },
        { TVariant("1E3"), TVariant(1000), Equal },
        { TVariant("1,5"), VarFromCurrency(15000), Equal },
        { TVariant("-1"), TVariant(true), Equal },
        { TVariant("False"), TVariant(false), Equal },
        { TVariant("0"), TVariant(true), Less },
        { TVariant("05.03.2024"), VarFromDateTime(day), Equal },
        { TVariant("05.03.2024 12:00"), VarFromDateTime(day), Greater },
        { TVariant(std::to_string(int(day))), VarFromDateTime(day), Equal },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VarCompare(c.A, c.B), c.Expected) << Describe(c.A) << " vs " << Describe(c.B);
        // The swapped call must give the mirrored answer, or sorting with this comparison would
        // depend on the order of its input.
        EXPECT_EQ(VarCompare(c.B, c.A), Reversed(c.Expected)) << Describe(c.B) << " vs " << Describe(c.A);
    }
}

TEST(VariantCompare, RefusesWhatHasNoOrder)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    TVariant array = VarArrayOf({ TVariant(1) });
    // A string is converted to the type of the other operand, and the message names that type.
    // "1.5" fails because the pinned settings use a comma, and an empty string is no Currency
    // although it equals Empty. Arrays are refused even beside Null, which otherwise orders
    // against anything.
    struct Case {
        TVariant A;
        TVariant B;
        const char* Message;
    } cases[] = {
        { TVariant("abc"), TVariant(1), "Could not convert variant of type (String) into type (Integer)" },
        { TVariant("1.5"), TVariant(1.5), "Could not convert variant of type (String) into type (Double)" },
        { TVariant(""), VarFromCurrency(0), "Could not convert variant of type (String) into type (Currency)" },
        { TVariant("да"), TVariant(true), "Could not convert variant of type (String) into type (Boolean)" },
        { TVariant("вчера"), VarFromDateTime(1), "Could not convert variant of type (String) into type (Date)" },
        { array, TVariant(1), "Invalid variant operation" },
        { array, Null(), "Invalid variant operation" },
        { array, TVariant(), "Invalid variant operation" },
        { array, array, "Invalid variant operation" },
    };
    for (const Case& c : cases) {
        // The message must stay the same with the operands swapped: the string is still the side
        // that gets converted.
        for (bool swapped : { false, true }) {
            try {
                swapped ? VarCompare(c.B, c.A) : VarCompare(c.A, c.B);
                ADD_FAILURE() << c.Message;
            } catch (const EVariantError& e) {
                EXPECT_EQ(e.Message(), c.Message);
            }
        }
    }
    // The loop catches the common base class, so the exact classes for a failed conversion and for
    // an array are checked here.
    EXPECT_THROW(VarCompare(TVariant("x"), TVariant(1)), EVariantTypeCastError);
    EXPECT_THROW(VarCompare(array, TVariant(1)), EVariantInvalidOpError);
}
