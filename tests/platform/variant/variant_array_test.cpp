/*
 * Checks variants that hold arrays: creating them from bounds, reading and storing elements,
 * converting to the element type, copying and nesting. Elements are reached by a list of indexes,
 * one for each dimension, or by a single index through the At functions. Refusals are checked by
 * exception class and, in the tables, by exact message, so rewording a message in the array code
 * breaks these tests.
 */
#include "platform/variant/variant_array.h"

#include <gtest/gtest.h>

#include <climits>

TEST(VariantArray, KeepsEachElementOfEveryDimensionApart)
{
    // Bounds come as low and high pairs with both ends included: dimension 1 runs 1..3 and
    // dimension 2 runs -2..2, which makes 15 elements. Dimensions are numbered from 1.
    TVariant a = VarArrayCreate({ 1, 3, -2, 2 }, varInteger);
    EXPECT_EQ(VarType(a), varArray | varInteger);
    EXPECT_TRUE(VarIsArray(a));
    ASSERT_EQ(VarArrayDimCount(a), 2);
    EXPECT_EQ(VarArrayLowBound(a, 1), 1);
    EXPECT_EQ(VarArrayHighBound(a, 1), 3);
    EXPECT_EQ(VarArrayLowBound(a, 2), -2);
    EXPECT_EQ(VarArrayHighBound(a, 2), 2);
    EXPECT_EQ(VarType(VarArrayGet(a, { 3, 2 })), varInteger);
    EXPECT_EQ(VarArrayGet(a, { 3, 2 }).AsInteger(), 0);

    // The sum i * 10 + j differs for each pair, from 8 at (1, -2) to 32 at (3, 2), so two index
    // pairs sharing one element would show up.
    for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = -2; j <= 2; ++j)
            VarArrayPut(a, TVariant(i * 10 + j), { i, j });
    for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = -2; j <= 2; ++j)
            EXPECT_EQ(VarArrayGet(a, { i, j }).AsInteger(), i * 10 + j) << i << "," << j;
}

TEST(VariantArray, ConvertsWhatIsStoredToTheElementType)
{
    TVariant numbers = VarArrayCreate({ 0, 1 }, varInteger);
    VarArrayPut(numbers, TVariant("7"), { 0 });
    EXPECT_EQ(VarType(VarArrayGet(numbers, { 0 })), varInteger);
    EXPECT_EQ(VarArrayGet(numbers, { 0 }).AsInteger(), 7);
    // The conversion fails before anything is stored, so the element still holds 7.
    EXPECT_THROW(VarArrayPut(numbers, TVariant("семь"), { 0 }), EVariantTypeCastError);
    EXPECT_EQ(VarArrayGet(numbers, { 0 }).AsInteger(), 7);

    TVariant texts = VarArrayCreate({ 0, 0 }, varString);
    EXPECT_EQ(VarType(VarArrayGet(texts, { 0 })), varString);
    VarArrayPut(texts, TVariant(5), { 0 });
    EXPECT_EQ(VarArrayGet(texts, { 0 }).AsString(), "5");

    // Elements of type Variant start out Empty and keep the type of what is stored, here Double,
    // instead of converting it.
    TVariant anything = VarArrayCreate({ 0, 1 }, varVariant);
    EXPECT_TRUE(VarIsEmpty(VarArrayGet(anything, { 1 })));
    VarArrayPut(anything, TVariant(2.5), { 1 });
    EXPECT_EQ(VarType(VarArrayGet(anything, { 1 })), varDouble);
}

TEST(VariantArray, RefusesIndexesAndDimensionsItDoesNotHave)
{
    TVariant a = VarArrayCreate({ 1, 3, 0, 1 }, varVariant);
    struct Case {
        std::vector<int32_t> Indices;
        const char* Message;
    } cases[] = {
        { { 4, 0 }, "Variant array index 4 is out of bounds 1..3 of dimension 1" },
        { { 0, 0 }, "Variant array index 0 is out of bounds 1..3 of dimension 1" },
        { { 1, 2 }, "Variant array index 2 is out of bounds 0..1 of dimension 2" },
        { { 1, INT_MIN }, "Variant array index -2147483648 is out of bounds 0..1 of dimension 2" },
        { { 1 }, "Variant array of 2 dimension(s) given 1 index(es)" },
        { { 1, 0, 0 }, "Variant array of 2 dimension(s) given 3 index(es)" },
    };
    // Reading and storing must refuse the same indexes. The INT_MIN row makes sure that the range
    // check and the message cope with the lowest possible index.
    for (const Case& c : cases) {
        try {
            VarArrayGet(a, c.Indices);
            ADD_FAILURE() << c.Message;
        } catch (const EVariantBadIndexError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_THROW(VarArrayPut(a, TVariant(1), c.Indices), EVariantBadIndexError) << c.Message;
    }
    // The array has dimensions 1 and 2, so 0 and 3 are the nearest numbers that do not exist.
    EXPECT_THROW(VarArrayLowBound(a, 0), EVariantBadIndexError);
    EXPECT_THROW(VarArrayHighBound(a, 3), EVariantBadIndexError);

    // Asking a plain value for its dimension count is allowed and gives 0. The other calls fail as
    // invalid operations, not as bad indexes.
    TVariant scalar(5);
    EXPECT_EQ(VarArrayDimCount(scalar), 0);
    EXPECT_THROW(VarArrayLowBound(scalar, 1), EVariantInvalidOpError);
    EXPECT_THROW(VarArrayGet(scalar, { 0 }), EVariantInvalidOpError);
    EXPECT_THROW(VarArrayPut(scalar, TVariant(1), { 0 }), EVariantInvalidOpError);
}

TEST(VariantArray, RefusesBoundsThatWouldAllocateAbsurdSizes)
{
    // The limit counts elements, and both bounds are included, so 0..4194304 is one too many. Two
    // dimensions of 65536 make 2 to the power 32, a product that would wrap to 0 in 32 bits and
    // slip under the limit. A high bound of -2 under a low bound of 0 is reversed, while -1 is
    // accepted below as an empty dimension.
    struct Case {
        std::vector<int32_t> Bounds;
        TVarType Type;
        const char* Message;
    } cases[] = {
        { {}, varVariant, "Variant array bounds must come in low and high pairs, 0 given" },
        { { 0 }, varVariant, "Variant array bounds must come in low and high pairs, 1 given" },
        { { 5, 3 }, varVariant, "Variant array bounds 5..3 of dimension 1 are reversed" },
        { { 0, 1, 0, -2 }, varInteger, "Variant array bounds 0..-2 of dimension 2 are reversed" },
        { { INT_MAX, INT_MIN }, varVariant, "Variant array bounds 2147483647..-2147483648 of dimension 1 are reversed" },
        { { INT_MIN, INT_MAX }, varVariant, "Variant array of more than 4194304 elements refused" },
        { { 0, 4194304 }, varByte, "Variant array of more than 4194304 elements refused" },
        { { 0, 65535, 0, 65535 }, varVariant, "Variant array of more than 4194304 elements refused" },
    };
    for (const Case& c : cases) {
        try {
            VarArrayCreate(c.Bounds, c.Type);
            ADD_FAILURE() << c.Message;
        } catch (const EVariantBadIndexError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // Each dimension is 0..0, so the array would have a single element and the number of
    // dimensions is the one thing left to refuse.
    std::vector<int32_t> tooMany(2 * (MaxVarArrayDims + 1), 0);
    EXPECT_THROW(VarArrayCreate(tooMany, varVariant), EVariantBadIndexError);
    for (TVarType type : { varEmpty, varNull, TVarType(varArray | varInteger), TVarType(9) })
        EXPECT_THROW(VarArrayCreate({ 0, 1 }, type), EVariantBadVarTypeError) << type;

    // An empty dimension makes the whole array empty, however large the others.
    TVariant empty = VarArrayCreate({ 0, -1, INT_MIN, INT_MAX }, varVariant);
    // The bounds 0..-1 hold no index at all, so even index 0 is refused.
    EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
    EXPECT_THROW(VarArrayGet(empty, { 0, 0 }), EVariantBadIndexError);
}

TEST(VariantArray, CopiesAreDeep)
{
    TVariant inner = VarArrayOf({ TVariant(2) });
    TVariant a = VarArrayOf({ TVariant(1), TVariant("x"), inner });
    EXPECT_EQ(VarType(a), varArray | varVariant);
    EXPECT_EQ(VarArrayLowBound(a, 1), 0);
    EXPECT_EQ(VarArrayHighBound(a, 1), 2);

    TVariant b = a;
    VarArrayPut(b, TVariant(99), { 0 });
    // The inner array is taken out, changed and stored back, because a change to bInner alone does
    // not reach b.
    TVariant bInner = VarArrayGet(b, { 2 });
    VarArrayPut(bInner, TVariant("changed"), { 0 });
    VarArrayPut(b, bInner, { 2 });
    // Changes the variable that a was built from. The copy stored in a must still hold 2.
    VarArrayPut(inner, TVariant(3), { 0 });

    EXPECT_EQ(VarArrayGet(a, { 0 }).AsInteger(), 1);
    EXPECT_EQ(VarArrayGet(VarArrayGet(a, { 2 }), { 0 }).AsInteger(), 2);
    EXPECT_EQ(VarArrayGet(VarArrayGet(b, { 2 }), { 0 }).AsString(), "changed");

    TVariant c;
    // Assignment to an existing variant is a separate path from the copy construction of b and
    // must be just as deep: c keeps 99 after b changes to 5.
    c = b;
    VarArrayPut(b, TVariant(5), { 0 });
    EXPECT_EQ(VarArrayGet(c, { 0 }).AsInteger(), 99);

    // An array of no values has the bounds 0..-1.
    EXPECT_EQ(VarArrayHighBound(VarArrayOf({}), 1), -1);
}

TEST(VariantArray, AnArrayStoredIntoItselfNestsOnlyToTheLimit)
{
    TVariant a = VarArrayOf({ TVariant(1) });
    int stored = 0;
    try {
        // Each round stores a copy of the whole array into its own first element and so adds one
        // level. The array starts one level deep, so 63 stores reach the limit of 64 and the next
        // one throws. The loop's own bound merely ends the test if nothing is refused.
        for (; stored < 2 * MaxVarArrayNesting; ++stored)
            VarArrayPut(a, a, { 0 });
    } catch (const EVariantBadIndexError& e) {
        EXPECT_EQ(e.Message(), "Variant arrays nested deeper than 64 refused");
    }
    EXPECT_EQ(stored, MaxVarArrayNesting - 1);
    // Going down once for each successful store must arrive at the original 1, so the refused
    // store did no damage.
    TVariant innermost = a;
    for (int i = 0; i < stored; ++i)
        innermost = VarArrayGet(innermost, { 0 });
    EXPECT_EQ(VarArrayGet(innermost, { 0 }).AsInteger(), 1);
}

TEST(VariantArray, ElementsKeepWhatWasStoredHoweverTheArrayHoldsThem)
{
    // Integers alone first, then a text among them, then Empty again.
    TVariant a = VarArrayCreate({ 0, 199 }, varVariant);
    EXPECT_TRUE(VarIsEmpty(VarArrayGetAt(a, 7)));
    // Fills the even indexes with three times the index and leaves the odd ones Empty, so the
    // array mixes both kinds.
    for (int32_t i = 0; i < 200; i += 2)
        VarArrayPutAt(a, TVariant(i * 3), i);
    TVariant copy = a;
    VarArrayPutAt(a, TVariant(), 4);
    for (int32_t i = 0; i < 200; ++i) {
        TVariant element = VarArrayGetAt(a, i);
        if (i % 2 == 1 || i == 4)
            EXPECT_TRUE(VarIsEmpty(element)) << i;
        else
            EXPECT_EQ(element.AsInteger(), i * 3) << i;
    }
    VarArrayPutAt(a, TVariant("сто"), 100);
    // Writes through the element itself instead of a Put call, and must still change its type from
    // Integer to Double.
    VarArrayElement(a, { 102 }) = TVariant(2.5);
    EXPECT_EQ(VarToStr(VarArrayGetAt(a, 100)), "сто");
    EXPECT_EQ(VarType(VarArrayGetAt(a, 102)), varDouble);
    // The neighbours of the changed elements keep their values: 98 still holds 98 * 3 = 294, and
    // 99 is still Empty.
    EXPECT_EQ(VarArrayGetAt(a, 98).AsInteger(), 294);
    EXPECT_TRUE(VarIsEmpty(VarArrayGetAt(a, 99)));
    EXPECT_TRUE(VarIsEmpty(VarArrayGetAt(a, 4)));
    // The copy taken before kept its own elements.
    EXPECT_EQ(VarArrayGetAt(copy, 4).AsInteger(), 12);
    EXPECT_EQ(VarArrayGetAt(copy, 100).AsInteger(), 300);
    // Typed Integer elements start as 0 and stay Integers.
    TVariant numbers = VarArrayCreate({ 1, 3 }, varInteger);
    // The single index follows the array's bounds and does not count from 0: in 1..3 index 2 is
    // the middle element and 4 is refused.
    VarArrayPutAt(numbers, TVariant("7"), 2);
    EXPECT_EQ(VarType(VarArrayGetAt(numbers, 1)), varInteger);
    EXPECT_EQ(VarArrayGetAt(numbers, 1).AsInteger(), 0);
    EXPECT_EQ(VarArrayGetAt(numbers, 2).AsInteger(), 7);
    EXPECT_THROW(VarArrayGetAt(numbers, 4), EVariantBadIndexError);
    // A single index does not fit an array of two dimensions, even where the number itself is
    // within bounds.
    EXPECT_THROW(VarArrayGetAt(VarArrayCreate({ 0, 1, 0, 1 }, varVariant), 0), EVariantBadIndexError);
}
