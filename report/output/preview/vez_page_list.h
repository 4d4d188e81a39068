#pragma once

#include "platform/core/extended.h"
#include "platform/gdi/graphics.h"

#include <vector>

// One page as a preview area places it: its size at the area's zoom and its
// position, in pixels of the area's whole scrolled surface. Sizes are 32-bit,
// so that a large page at a large zoom never wraps.
struct TvezPageItem {
    int Height { 0 };
    int Width { 0 };
    int X { 0 };
    int Y { 0 };
};

// The pages of a preview area laid out in rows, as many side by side as the
// area's width takes, each row centred.
class TvezPageList final {
public:
    // Gap between pages, between rows and above the first row.
    static constexpr int Gap = 10;
    // The page shown for an index of no page (no pages yet): A4 at 96 dpi.
    static constexpr int PlaceholderWidth = 794;
    static constexpr int PlaceholderHeight = 1123;
    // How far around the page a point's vertical search lands on the pages
    // are tested for holding the point: rows hold at most this many pages
    // in practice.
    static constexpr int HitSpan = 20;

    // Appends a page of round(width × zoom) × round(height × zoom).
    void AddPage(int width, int height, Extended zoom);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    const TvezPageItem& GetItems(int index) const { return FItems.at(static_cast<size_t>(index)); }

    // Places the pages in rows no wider than width (a row's first page goes
    // in whatever its width), rows centred within width.
    void CalcBounds(int width);
    // With x = 0: the last page whose top lies above y, a fifth of the page
    // counted as above; -1 when none. Otherwise the page holding the point,
    // or when none does the last page whose top lies above y.
    int FindPage(int y, int x = 0) const;
    // The page's rectangle; for an index of no page, an A4 placeholder
    // centred in clientWidth.
    TRect GetPageBounds(int index, int clientWidth, Extended zoom) const;
    // The widest row's width and the bottom of the last row (its tallest
    // page, which need not be its last); (0, 0) when empty.
    TPoint GetMaxBounds() const;

private:
    std::vector<TvezPageItem> FItems;
    int FMaxWidth { 0 };
    int FBottom { 0 };
};

