#include "report/output/preview/vez_page_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TLayoutCase {
    std::string Name;
    int Width;
    std::vector<TPoint> Pages;
    std::vector<TPoint> Expected;
    TPoint MaxBounds;
};

TEST(VezPageList, LaysPagesOutInCentredRows)
{
    const std::vector<TLayoutCase> cases = {
        // Two pages fit a row (0 + 200 + 10 + 200 <= 500); each row is
        // centred: (500 - 420 + 10) div 2 + 10 = 55.
        { "two a row", 500, { { 200, 100 }, { 200, 100 }, { 200, 100 }, { 200, 100 }, { 200, 100 } },
            { { 55, 10 }, { 265, 10 }, { 55, 120 }, { 265, 120 }, { 160, 230 } }, { 420, 330 } },
        // A page wider than the row still takes it, moved in by 10.
        { "too wide", 500, { { 600, 100 } }, { { 10, 10 } }, { 610, 110 } },
        // The row is as high as its tallest page, and the surface reaches
        // down to that page's bottom, not to the last page's.
        { "tallest", 500, { { 100, 50 }, { 100, 300 }, { 100, 50 } }, { { 100, 10 }, { 210, 10 }, { 320, 10 } },
            { 330, 310 } },
        { "one a row", 150, { { 100, 40 }, { 100, 40 } }, { { 35, 10 }, { 35, 60 } }, { 110, 100 } },
    };
    for (const TLayoutCase& c : cases) {
        TvezPageList list;
        for (const TPoint& size : c.Pages)
            list.AddPage(size.X, size.Y, 1);
        list.CalcBounds(c.Width);
        for (size_t i = 0; i < c.Expected.size(); ++i) {
            EXPECT_EQ(list.GetItems(static_cast<int>(i)).X, c.Expected[i].X) << c.Name << " page " << i;
            EXPECT_EQ(list.GetItems(static_cast<int>(i)).Y, c.Expected[i].Y) << c.Name << " page " << i;
        }
        EXPECT_EQ(list.GetMaxBounds().X, c.MaxBounds.X) << c.Name;
        EXPECT_EQ(list.GetMaxBounds().Y, c.MaxBounds.Y) << c.Name;
    }
}

TEST(VezPageList, EmptyListHasNoBounds)
{
    TvezPageList list;
    list.CalcBounds(500);
    EXPECT_EQ(list.GetMaxBounds().X, 0);
    EXPECT_EQ(list.GetMaxBounds().Y, 0);
}

TEST(VezPageList, SizesFollowTheZoomWithoutWrapping)
{
    TvezPageList list;
    list.AddPage(794, 1123, 0.5);
    // A big page at the largest zoom is far beyond 16 bits.
    list.AddPage(30000, 40000, 20);
    EXPECT_EQ(list.GetItems(0).Width, 397);
    EXPECT_EQ(list.GetItems(0).Height, 562);
    EXPECT_EQ(list.GetItems(1).Width, 600000);
    EXPECT_EQ(list.GetItems(1).Height, 800000);
}

TEST(VezPageList, PlaceholderIsACentredA4)
{
    struct TCase {
        int ClientWidth;
        Extended Zoom;
        TRect Expected;
    };
    const std::vector<TCase> cases = {
        { 1000, 1, { 103, 10, 897, 1133 } },
        { 500, 1, { 10, 10, 804, 1133 } },
        { 1000, 0.5, { 302, 5, 699, 567 } },
    };
    TvezPageList list;
    for (const TCase& c : cases) {
        const TRect r = list.GetPageBounds(0, c.ClientWidth, c.Zoom);
        EXPECT_EQ(r.Left, c.Expected.Left) << c.ClientWidth << " at " << static_cast<double>(c.Zoom);
        EXPECT_EQ(r.Top, c.Expected.Top);
        EXPECT_EQ(r.Right, c.Expected.Right);
        EXPECT_EQ(r.Bottom, c.Expected.Bottom);
    }
}

TEST(VezPageList, FindsThePageByVerticalPosition)
{
    // One page a row, 100 high: tops 10, 120, 230.
    TvezPageList list;
    for (int i = 0; i < 3; ++i)
        list.AddPage(100, 100, 1);
    list.CalcBounds(150);
    const std::vector<std::pair<int, int>> cases = {
        { -15, -1 }, { -10, 0 }, { 0, 0 }, { 99, 0 }, { 100, 1 }, { 209, 1 }, { 210, 2 }, { 5000, 2 },
    };
    for (auto [y, page] : cases)
        EXPECT_EQ(list.FindPage(y), page) << "y " << y;
    EXPECT_EQ(TvezPageList().FindPage(100), -1);
}

TEST(VezPageList, HitTestLooksTwentyPagesAroundTheRow)
{
    // 60 pages of 10 x 10 in one row (x = 5 + 20 i), then a second row.
    TvezPageList list;
    for (int i = 0; i < 120; ++i)
        list.AddPage(10, 10, 1);
    list.CalcBounds(1200);
    ASSERT_EQ(list.GetItems(59).Y, 10);
    ASSERT_EQ(list.GetItems(60).Y, 30);
    auto xOf = [&](int page) { return list.GetItems(page).X + 5; };
    struct TCase {
        int X;
        int Y;
        int Expected;
    };
    // The vertical search lands on page 59, the row's last: pages 39 to 79
    // are tested for holding the point.
    const std::vector<TCase> cases = {
        { xOf(45), 15, 45 },
        { xOf(59), 15, 59 },
        { xOf(39), 15, 39 },
        { xOf(38), 15, 59 },
        { xOf(5), 15, 59 },
        { xOf(45) + 7, 15, 59 },
        { xOf(110), 35, 110 },
        { xOf(70), 35, 119 },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(list.FindPage(c.Y, c.X), c.Expected) << c.X << "," << c.Y;
}

}
