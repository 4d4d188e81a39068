/*
 * Exercises the reading of whole numbers from typed text. ReadIntegerText takes explicit bounds
 * and tells a text that is no number from one that is out of range; TryReadInteger takes its
 * bounds from the type of its output and answers only yes or no.
 */
#include "platform/core/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>

// Every window that takes a typed number reads it here; they used to differ
// on "+-5" and on blanks after the digits.
TEST(IntegerText, AcceptedAndRefusedTexts)
{
    // Leading blanks, one sign and leading zeros are accepted; a tab, or a blank after the sign or
    // the digits, is not. Form is judged before size: twenty nines are out of range, but with an x
    // behind them they are no number, so reading must go on after the overflow.
    struct Case {
        const char* text;
        TIntegerText result;
        int64_t value;
    };
    constexpr auto Ok = TIntegerText::Ok;
    constexpr auto NaN = TIntegerText::NotANumber;
    constexpr auto Range = TIntegerText::OutOfRange;
    const Case cases[] = {
        { "0", Ok, 0 },
        { "42", Ok, 42 },
        { "-42", Ok, -42 },
        { "+42", Ok, 42 },
        { "   7", Ok, 7 },
        { "  -7", Ok, -7 },
        { "007", Ok, 7 },
        { "-1000", Ok, -1000 },
        { "1000", Ok, 1000 },
        { "", NaN, 0 },
        { "   ", NaN, 0 },
        { "7 ", NaN, 0 },
        { " 7 ", NaN, 0 },
        { "+-5", NaN, 0 },
        { "-+5", NaN, 0 },
        { "--5", NaN, 0 },
        { "++5", NaN, 0 },
        { "+", NaN, 0 },
        { "-", NaN, 0 },
        { "+ 5", NaN, 0 },
        { "- 5", NaN, 0 },
        { "1e3", NaN, 0 },
        { "1.0", NaN, 0 },
        { "0x10", NaN, 0 },
        { "12a", NaN, 0 },
        { "abc", NaN, 0 },
        { "\t5", NaN, 0 },
        { "1001", Range, 0 },
        { "-1001", Range, 0 },
        { "99999999999999999999", Range, 0 },
        { "-99999999999999999999", Range, 0 },
        { "99999999999999999999x", NaN, 0 },
    };
    for (const Case& c : cases) {
        // 12345 lies outside the bounds of -1000 to 1000, so no accepted text can produce it, and
        // finding it unchanged shows that a refusal wrote nothing.
        int64_t value = 12345;
        EXPECT_EQ(ReadIntegerText(c.text, -1000, 1000, value), c.result) << '"' << c.text << '"';
        EXPECT_EQ(value, c.result == Ok ? c.value : 12345) << '"' << c.text << '"';
    }
}

TEST(IntegerText, TheWholeRangeOfATypeAndNoFurther)
{
    int32_t i = 0;
    EXPECT_TRUE(TryReadInteger("-2147483648", i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_TRUE(TryReadInteger("2147483647", i));
    EXPECT_EQ(i, INT32_MAX);
    EXPECT_FALSE(TryReadInteger("2147483648", i));
    EXPECT_FALSE(TryReadInteger("-2147483649", i));
    EXPECT_EQ(i, INT32_MAX);
    uint16_t u = 0;
    EXPECT_TRUE(TryReadInteger("65535", u));
    EXPECT_EQ(u, 65535);
    EXPECT_FALSE(TryReadInteger("65536", u));
    // A negative number must not wrap round to 65535.
    EXPECT_FALSE(TryReadInteger("-1", u));
    int64_t wide = 0;
    // The magnitude of this number is one more than a positive int64_t holds, so reading the
    // digits as positive and negating at the end would overflow.
    EXPECT_TRUE(TryReadInteger("-9223372036854775808", wide));
    EXPECT_EQ(wide, INT64_MIN);
    EXPECT_FALSE(TryReadInteger("9223372036854775808", wide));
}
