#include "widgets/kit_maxmin.h"

#include "platform/core/exception.h"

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
    int64_t c = 1, d = int64_t(1) << 40;
    SwapInt64(c, d);
    EXPECT_EQ(d, 1);
}

TEST(KitMaxMin, Arrays)
{
    EXPECT_EQ(MaxInteger(std::vector<int32_t> { 7 }), 7);
    EXPECT_EQ(MinInteger(std::vector<int32_t> { 3, -9, 4 }), -9);
    EXPECT_EQ(MaxInt64(std::vector<int64_t> { 0x100000000LL, 0xFFFFFFFFLL }), 0x100000000LL);
    EXPECT_EQ(MinInt64(std::vector<int64_t> { -1, 0 }), -1);
    TDateTime today = 46000;
    EXPECT_EQ(MaxDateTime(std::vector<TDateTime> { today - 1, today, today + 1 }), today + 1);
    EXPECT_EQ(MinDateTime(std::vector<TDateTime> { today - 1, today, today + 1 }), today - 1);
    EXPECT_EQ(MinFloat(std::vector<double> { 2.5, -0.5 }), -0.5);
    EXPECT_TRUE(std::isnan(MaxFloat(std::vector<double> { 1.0, NAN })));
}

TEST(KitMaxMin, EmptyArraysAreRefused)
{
    EXPECT_THROW(MaxInteger({}), EInvalidOperation);
    EXPECT_THROW(MinInt64({}), EInvalidOperation);
    EXPECT_THROW(MaxFloat({}), EInvalidOperation);
    EXPECT_THROW(MinDateTime({}), EInvalidOperation);
}
