/*
 * Keeps zoomed page sizes, lays them out in rows and finds the page at a point. AddPage only
 * records a size, so CalcBounds must run after the last one, and again for a new width, before
 * positions are asked for.
 */
#include "report/output/preview/vez_page_list.h"

#include "report/core/text/vez_utils.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Positions add up over thousands of pages: summed wide, then held to int.
int Clamped(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
        std::numeric_limits<int>::max()));
}

bool Holds(const TvezPageItem& item, int x, int y)
{
    // Right and bottom edges lie outside, so a point in a gap belongs to no page.
    return x >= item.X && int64_t { x } < int64_t { item.X } + item.Width && y >= item.Y
        && int64_t { y } < int64_t { item.Y } + item.Height;
}

}

void TvezPageList::AddPage(int width, int height, Extended zoom)
{
    TvezPageItem item;
    item.Width = std::max(0, vezRound(width * zoom));
    item.Height = std::max(0, vezRound(height * zoom));
    FItems.push_back(item);
}

void TvezPageList::Clear()
{
    FItems.clear();
    FMaxWidth = 0;
    FBottom = 0;
}

void TvezPageList::CalcBounds(int width)
{
    FMaxWidth = 0;
    FBottom = 0;
    int64_t rowTop = Gap;
    size_t i = 0;
    while (i < FItems.size()) {
        const size_t first = i;
        int64_t used = 0;
        int64_t rowHeight = 0;
        // The first page is taken even when too wide, or the outer loop would never advance. With
        // width 300 and pages 100 wide, used runs 0, 110, 220; a third page would need 320 and
        // opens the next row.
        while (i < FItems.size() && (i == first || used + FItems[i].Width <= width)) {
            TvezPageItem& item = FItems[i];
            item.X = Clamped(used);
            item.Y = Clamped(rowTop);
            used += int64_t { item.Width } + Gap;
            rowHeight = std::max<int64_t>(rowHeight, item.Height);
            ++i;
        }
        // used ends with the gap after the last page, which + Gap takes off. A row too wide for
        // the area starts at Gap.
        const int64_t d = (int64_t { width } - used + Gap) / 2;
        const int64_t shift = d < 0 ? Gap : d + Gap;
        for (size_t k = first; k < i; ++k)
            FItems[k].X = Clamped(FItems[k].X + shift);
        FMaxWidth = std::max(FMaxWidth, Clamped(used));
        FBottom = Clamped(rowTop + rowHeight);
        rowTop += rowHeight + Gap;
    }
}

int TvezPageList::FindPage(int y, int x) const
{
    // The items lie in ascending y, so the last one reached is found by
    // halving.
    auto reached = [&](const TvezPageItem& item) {
        // A page 1000 high at Y 1000 is reached from y 800 on.
        if (x == 0)
            return int64_t { item.Y } <= int64_t { y } + vezRound(item.Height / 5.0);
        return item.Y <= y;
    };
    int lo = 0;
    int hi = Count() - 1;
    int found = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (reached(FItems[static_cast<size_t>(mid)])) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (x == 0)
        return found;
    // Pages of one row share a Y, so the search lands on the row's last page and the one holding
    // the point may lie before it. In an empty list to is -1 and the loop does not run.
    const int from = std::max(0, found - HitSpan);
    const int to = std::min(Count() - 1, found + HitSpan);
    for (int i = from; i <= to; ++i)
        if (Holds(FItems[static_cast<size_t>(i)], x, y))
            return i;
    return found;
}

TRect TvezPageList::GetPageBounds(int index, int clientWidth, Extended zoom) const
{
    if (index >= 0 && index < Count()) {
        const TvezPageItem& item = FItems[static_cast<size_t>(index)];
        return Rect(item.X, item.Y, Clamped(int64_t { item.X } + item.Width),
            Clamped(int64_t { item.Y } + item.Height));
    }
    const int width = vezRound(PlaceholderWidth * zoom);
    const int height = vezRound(PlaceholderHeight * zoom);
    const int top = vezRound(Gap * zoom);
    // At zoom 0.5 the sheet is 397 wide; in a client width of 797 it starts at 200.
    const int left = clientWidth >= width ? vezRound((static_cast<Extended>(clientWidth) - width) / 2) : Gap;
    return Rect(left, top, Clamped(int64_t { left } + width), Clamped(int64_t { top } + height));
}

TPoint TvezPageList::GetMaxBounds() const
{
    if (FItems.empty())
        return TPoint { 0, 0 };
    return TPoint { FMaxWidth, FBottom };
}
