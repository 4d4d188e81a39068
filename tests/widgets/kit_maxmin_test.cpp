/*
 * Checks the largest and smallest value helpers for pairs, typed arrays and variants, together
 * with the integer swaps. The typed arrays are plain comparisons apart from NaN and empty input.
 * The variant tests look at the type of the result as well as its value, because the helpers
 * return one of the given elements unconverted, and that type shows which element was picked.
 */
#include "widgets/kit_maxmin.h"

#include "platform/core/exception.h"
#include "platform/variant/variant_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(KitMaxMin, PairsAndSwaps)
{
    EXPECT_EQ(Max(-1, 1), 1);
    EXPECT_EQ(Min(-1, 1), -1);
    int32_t a = 1, b = 2;
    SwapInt(a, b);
    EXPECT_EQ(a, 2);
    // 2 to the power of 40 does not fit in 32 bits, so the pair needs the 64-bit swap.
    int64_t c = 1, d = int64_t(1) << 40;
    SwapInt64(c, d);
    EXPECT_EQ(d, 1);
}

TEST(KitMaxMin, Arrays)
{
    EXPECT_EQ(MaxInteger(std::vector<int32_t> { 7 }), 7);
    EXPECT_EQ(MinInteger(std::vector<int32_t> { 3, -9, 4 }), -9);
    // The two values differ by one, but the low 32 bits of the larger are all 0, so a comparison
    // cut to 32 bits would pick the wrong one.
    EXPECT_EQ(MaxInt64(std::vector<int64_t> { 0x100000000LL, 0xFFFFFFFFLL }), 0x100000000LL);
    EXPECT_EQ(MinInt64(std::vector<int64_t> { -1, 0 }), -1);
    TDateTime today = 46000;
    EXPECT_EQ(MaxDateTime(std::vector<TDateTime> { today - 1, today, today + 1 }), today + 1);
    EXPECT_EQ(MinDateTime(std::vector<TDateTime> { today - 1, today, today + 1 }), today - 1);
    EXPECT_EQ(MinFloat(std::vector<double> { 2.5, -0.5 }), -0.5);
    // Any comparison with NaN is false, so a plain "greater than" loop would keep 1.0 here. The
    // result must be NaN.
    EXPECT_TRUE(std::isnan(MaxFloat(std::vector<double> { 1.0, NAN })));
}

TEST(KitMaxMin, EmptyArraysAreRefused)
{
    EXPECT_THROW(MaxInteger({}), EInvalidOperation);
    EXPECT_THROW(MinInt64({}), EInvalidOperation);
    EXPECT_THROW(MaxFloat({}), EInvalidOperation);
    EXPECT_THROW(MinDateTime({}), EInvalidOperation);
}

TEST(KitMaxMin, VariantsReturnTheFirstOfEqualExtremes)
{
    // Integer 5 and Double 5.0 compare equal: the type tells which came back.
    std::vector<TVariant> intFirst { TVariant(5), TVariant(5.0), TVariant(1) };
    EXPECT_EQ(VarType(MaxOf(intFirst)), varInteger);
    std::vector<TVariant> doubleFirst { TVariant(-3), TVariant(5.0), TVariant(5) };
    EXPECT_EQ(VarType(MaxOf(doubleFirst)), varDouble);
    std::vector<TVariant> lows { TVariant(1.0), TVariant(int64_t { 1 }), TVariant(2) };
    EXPECT_EQ(VarType(MinOf(lows)), varDouble);
    std::vector<TVariant> single { TVariant("один") };
    EXPECT_EQ(MaxOf(single).AsString(), "один");
}

TEST(KitMaxMin, VariantsOfMixedKinds)
{
    // Null is below everything; the text "10" counts as the number beside
    // numbers; True counts as -1 beside a number.
    std::vector<TVariant> values { TVariant(3), Null(), TVariant(7.5), TVariant("10"), TVariant(true), VarFromCurrency(25000) };
    TVariant largest = MaxOf(values);
    EXPECT_EQ(VarType(largest), varString);
    EXPECT_EQ(largest.AsString(), "10");
    EXPECT_TRUE(VarIsNull(MinOf(values)));
    // With Null replaced, True is the smallest: it counts as -1 against 2, 3, 7.5 and "10".
    values[1] = TVariant(2);
    TVariant smallest = MinOf(values);
    EXPECT_EQ(VarType(smallest), varBoolean);
    EXPECT_TRUE(smallest.AsBoolean());

    std::vector<TVariant> allNull { Null(), Null() };
    EXPECT_TRUE(VarIsNull(MaxOf(allNull)));
}

TEST(KitMaxMin, VariantsThatCannotBeOrderedAreRefused)
{
    EXPECT_THROW(MaxOf({}), EInvalidOperation);
    EXPECT_THROW(MinOf({}), EInvalidOperation);
    // A text that is no number fails as soon as it stands beside one, though a single text is
    // returned without any comparison.
    std::vector<TVariant> text { TVariant(1), TVariant("много") };
    EXPECT_THROW(MaxOf(text), EVariantTypeCastError);
    std::vector<TVariant> arrays { TVariant(1), VarArrayOf({ TVariant(2) }) };
    EXPECT_THROW(MinOf(arrays), EVariantInvalidOpError);
}
