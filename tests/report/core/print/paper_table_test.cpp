/*
 * Compares the paper table with sizes written out by hand, and checks that numbers without an
 * entry are refused. The count is compared as well as the sizes, so the two lists must be changed
 * together when a paper is added or removed.
 */
#include "report/core/print/paper_table.h"

#include <gtest/gtest.h>

namespace {

// One expected row; the values are literals, so they do not follow a change in the table by
// themselves.
struct PaperCase {
    int Number;
    double Width;
    double Height;
};

// Every standard paper, portrait, in millimetres.
constexpr PaperCase Papers[] = {
        { 1, 215.9, 279.4 },
        { 2, 215.9, 279.4 },
        { 3, 279.4, 431.8 },
        { 4, 431.8, 279.4 },
        { 5, 215.9, 355.6 },
        { 6, 139.7, 215.9 },
        { 7, 184.2, 266.7 },
        { 8, 297, 420 },
        { 9, 210, 297 },
        { 10, 210, 297 },
        { 11, 148, 210 },
        { 12, 250, 354 },
        { 13, 182, 257 },
        { 14, 215.9, 330.2 },
        { 15, 215, 275 },
        { 16, 254, 355.6 },
        { 17, 279.4, 431.8 },
        { 18, 215.9, 279.4 },
        { 19, 98.4, 225.4 },
        { 20, 104.8, 241.3 },
        { 21, 114.3, 263.5 },
        { 22, 120.7, 279.4 },
        { 23, 127, 292.1 },
        { 24, 431.8, 558.8 },
        { 25, 558.8, 863.6 },
        { 26, 863.6, 1117.6 },
        { 27, 110, 220 },
        { 28, 162, 229 },
        { 29, 324, 458 },
        { 30, 229, 324 },
        { 31, 114, 162 },
        { 32, 114, 229 },
        { 33, 250, 353 },
        { 34, 176, 250 },
        { 35, 176, 125 },
        { 36, 110, 230 },
        { 37, 98.4, 190.5 },
        { 38, 92, 165.1 },
        { 39, 377.8, 279.4 },
        { 40, 215.9, 304.8 },
        { 41, 215.9, 330.2 },
        { 42, 250, 353 },
        { 43, 100, 148 },
        { 44, 228.6, 279.4 },
        { 45, 254, 279.4 },
        { 46, 381, 279.4 },
        { 47, 220, 220 },
        { 50, 235.5, 304.8 },
        { 51, 235.5, 381 },
        { 52, 296.9, 457.2 },
        { 53, 235.4, 322.3 },
        { 54, 210.1, 279.4 },
        { 55, 210, 297 },
        { 56, 235.5, 304.8 },
        { 57, 227, 356 },
        { 58, 305, 487 },
        { 59, 215.9, 322.3 },
        { 60, 210, 330 },
        { 61, 148, 210 },
        { 62, 182, 257 },
        { 63, 322, 445 },
        { 64, 174, 235 },
        { 65, 201, 276 },
        { 66, 420, 594 },
        { 67, 297, 420 },
        { 68, 322, 445 },
};

TEST(PaperTable, EveryStandardPaperInMillimetres)
{
    // Catches an entry that the loop would miss because no row here asks for it. The rows run from
    // 1 to 47 and from 50 to 68, which makes 66.
    EXPECT_EQ(vezPaperTable().size(), std::size(Papers));
    for (const PaperCase& c : Papers) {
        double width = 0;
        double height = 0;
        // Stops at a failed lookup, since comparing the zeros set above would only add misleading
        // failures.
        ASSERT_TRUE(vezGetPaperDimensions(c.Number, width, height)) << c.Number;
        EXPECT_DOUBLE_EQ(width, c.Width) << c.Number;
        EXPECT_DOUBLE_EQ(height, c.Height) << c.Number;
    }
}

TEST(PaperTable, NumbersWithoutASizeAreRefused)
{
    // These are 0 and -1 below the first number, the gap at 48 and 49, 69 just past the last row,
    // and 256, far outside.
    for (int number : { 0, 48, 49, 69, 256, -1 }) {
        // No paper has a negative size, so finding -7 afterwards proves that a refused lookup
        // leaves the caller's variables alone.
        double width = -7;
        double height = -7;
        EXPECT_FALSE(vezGetPaperDimensions(number, width, height)) << number;
        EXPECT_EQ(width, -7) << number;
        EXPECT_EQ(height, -7) << number;
    }
}

} // namespace
