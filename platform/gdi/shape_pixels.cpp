/*
 * Turns shapes into whole pixels by arithmetic alone. Boxes start as one span per row from
 * RoundRectRows; an outline takes the spans of a smaller box out of them, and equal neighbouring
 * rows are merged into rectangles. For dashes, LinePixels or OutlinePixels gives a path of single
 * pixels in drawing order, and DashedPixels keeps those that fall in a drawn run. Nothing is kept
 * between calls.
 */
#include "platform/gdi/shape_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Keeps a pixel whose centre lies on a shape's edge inside it, whatever the
// rounding of the square root.
constexpr double EdgeSlack = 1e-9;

// Up to two spans of one row of an outline: the left and the right side, or
// one span across the top and bottom rows.
using TRowPair = std::array<TRowSpan, 2>;

bool IsEmpty(const TRowSpan& s) { return s.Left >= s.Right; }

std::vector<TRect> PairsToRects(int top, const std::vector<TRowPair>& rows)
{
    std::vector<TRect> rects;
    size_t y = 0;
    while (y < rows.size()) {
        size_t end = y + 1;
        // Both spans must match for a row to join. With top 10, three equal rows from index 0
        // become rectangles from 10 to 13.
        while (end < rows.size() && rows[end] == rows[y])
            ++end;
        for (const TRowSpan& s : rows[y])
            if (!IsEmpty(s))
                rects.push_back(Rect(s.Left, top + static_cast<int>(y), s.Right,
                    top + static_cast<int>(end)));
        y = end;
    }
    return rects;
}

} // namespace

std::vector<TRowSpan> RoundRectRows(const TRect& box, int cornerWidth,
    int cornerHeight)
{
    std::vector<TRowSpan> rows;
    int width = box.Width();
    int height = box.Height();
    if (width <= 0 || height <= 0)
        return rows;
    // The corner sizes are full ellipse diameters, so half of each is a radius.
    double rx = std::clamp(cornerWidth, 0, width) / 2.0;
    double ry = std::clamp(cornerHeight, 0, height) / 2.0;
    rows.reserve(static_cast<size_t>(height));
    for (int y = box.Top; y < box.Bottom; ++y) {
        // Rows are sampled at their pixel centres, and dy is how far the centre lies inside a
        // corner zone; it stays 0 on the straight sides.
        double centre = y + 0.5;
        double dy = 0;
        if (centre < box.Top + ry)
            dy = box.Top + ry - centre;
        else if (centre > box.Bottom - ry)
            dy = centre - (box.Bottom - ry);
        double half = rx;
        if (dy > 0) {
            // dy is above 0 only when ry is, so this never divides by zero.
            double t = dy / ry;
            half = t >= 1 ? 0 : rx * std::sqrt(1 - t * t);
        }
        double lb = box.Left + rx - half;
        double rb = box.Right - rx + half;
        // A pixel belongs to the row when its centre lies between lb and rb. For a 4 × 4 ellipse
        // at 0, row 0 has dy 1.5 and half about 1.32, so lb is 0.68 and rb 3.32, which gives the
        // span [1, 3); row 1 gives [0, 4).
        auto left = static_cast<int>(std::ceil(lb - 0.5 - EdgeSlack));
        auto right = static_cast<int>(std::floor(rb - 0.5 + EdgeSlack)) + 1;
        if (left >= right) {
            // A row thinner than a pixel still shows: the pixels at its middle.
            double middle = (lb + rb) / 2;
            // A middle on a pixel edge gives two pixels and one on a pixel centre gives one, which
            // keeps the row symmetrical: 2.0 gives [1, 3), 2.5 gives [2, 3).
            left = static_cast<int>(std::floor(middle - 0.5));
            right = static_cast<int>(std::ceil(middle - 0.5)) + 1;
        }
        rows.push_back(
            TRowSpan { std::max(left, box.Left), std::min(right, box.Right) });
    }
    return rows;
}

std::vector<TRect> RowsToRects(int top, const std::vector<TRowSpan>& rows)
{
    std::vector<TRowPair> pairs;
    pairs.reserve(rows.size());
    // The second span stays empty, and PairsToRects drops it.
    for (const TRowSpan& s : rows)
        pairs.push_back(TRowPair { s, TRowSpan {} });
    return PairsToRects(top, pairs);
}

std::vector<TRect> OutlineRects(const TRect& box, int cornerWidth,
    int cornerHeight, int width)
{
    // A plain 6 × 6 box one pixel thick has full rows 0 and 5, and [0, 1) with [5, 6) in rows 1 to
    // 4, which merge into four rectangles.
    std::vector<TRowSpan> outer = RoundRectRows(box, cornerWidth, cornerHeight);
    int w = std::max(1, width);
    TRect innerBox = Rect(box.Left + w, box.Top + w, box.Right - w, box.Bottom - w);
    if (innerBox.Width() <= 0 || innerBox.Height() <= 0)
        return RowsToRects(box.Top, outer);
    // A corner size spans two radii and each radius shrinks by w, hence 2 * w: a corner of 10 with
    // width 2 leaves 6.
    std::vector<TRowSpan> inner = RoundRectRows(innerBox, std::max(0, cornerWidth - 2 * w),
        std::max(0, cornerHeight - 2 * w));
    std::vector<TRowPair> rows;
    rows.reserve(outer.size());
    for (size_t i = 0; i < outer.size(); ++i) {
        int y = box.Top + static_cast<int>(i);
        const TRowSpan& o = outer[i];
        if (y < innerBox.Top || y >= innerBox.Bottom) {
            rows.push_back(TRowPair { o, TRowSpan {} });
            continue;
        }
        const TRowSpan& in = inner[static_cast<size_t>(y - innerBox.Top)];
        // The hole is cut to the outer row so that neither side span can reach outside the shape.
        int holeLeft = std::max(in.Left, o.Left);
        int holeRight = std::min(in.Right, o.Right);
        if (holeLeft >= holeRight)
            rows.push_back(TRowPair { o, TRowSpan {} });
        else
            rows.push_back(
                TRowPair { TRowSpan { o.Left, holeLeft }, TRowSpan { holeRight, o.Right } });
    }
    return PairsToRects(box.Top, rows);
}

std::vector<TPoint> LinePixels(const TPoint& from, const TPoint& to)
{
    std::vector<TPoint> pixels;
    int dx = std::abs(to.X - from.X);
    int dy = -std::abs(to.Y - from.Y);
    int sx = from.X < to.X ? 1 : -1;
    int sy = from.Y < to.Y ? 1 : -1;
    // Bresenham's method, with dy held negative so that one error term serves both axes. From (0,
    // 0) to (3, 1) err starts at 2 and the pixels are (0, 0), (1, 0) and (2, 1). Equal ends give
    // no pixels.
    int err = dx + dy;
    int x = from.X;
    int y = from.Y;
    pixels.reserve(static_cast<size_t>(std::max(dx, -dy)));
    while (x != to.X || y != to.Y) {
        pixels.push_back(TPoint { x, y });
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return pixels;
}

std::vector<TPoint> OutlinePixels(const TRect& box, int cornerWidth,
    int cornerHeight)
{
    std::vector<TPoint> pixels;
    for (const TRect& r : OutlineRects(box, cornerWidth, cornerHeight, 1))
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                pixels.push_back(TPoint { x, y });
    // Ordered by the angle about the box's centre, y growing downwards, so
    // that increasing angles run clockwise on the screen; the top-left pixel
    // comes first.
    double cx = (box.Left + box.Right) / 2.0;
    double cy = (box.Top + box.Bottom) / 2.0;
    // Angles are measured from the box's top-left pixel, even where a rounded corner leaves that
    // pixel out of the shape.
    double start = std::atan2(box.Top + 0.5 - cy, box.Left + 0.5 - cx);
    // Each pixel's angle is worked out once, not at every comparison.
    std::vector<std::pair<double, TPoint>> keyed;
    keyed.reserve(pixels.size());
    for (const TPoint& p : pixels) {
        double a = std::atan2(p.Y + 0.5 - cy, p.X + 0.5 - cx) - start;
        // Angles before the start wrap to the end of the round: in a plain 4 × 4 box, pixel (0, 1)
        // has about -0.46, becomes 5.82 and comes last. The slack stops rounding from sending the
        // first pixel there.
        keyed.emplace_back(a < -EdgeSlack ? a + 2 * std::numbers::pi : a, p);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        pixels[i] = keyed[i].second;
    return pixels;
}

std::span<const int> DashPattern(TPenStyle style)
{
    // The arrays are static because the returned span only points at them.
    static constexpr int Dash[] = { 18, 6 };
    static constexpr int Dot[] = { 3, 3 };
    static constexpr int DashDot[] = { 9, 6, 3, 6 };
    static constexpr int DashDotDot[] = { 9, 3, 3, 3, 3, 3 };
    switch (style) {
    case psDash:
        return Dash;
    case psDot:
        return Dot;
    case psDashDot:
        return DashDot;
    case psDashDotDot:
        return DashDotDot;
    default:
        return {};
    }
}

std::vector<TPoint> DashedPixels(const std::vector<TPoint>& path,
    std::span<const int> pattern)
{
    if (pattern.empty())
        return path;
    std::vector<TPoint> drawn;
    size_t run = 0;
    int left = pattern[0];
    for (const TPoint& p : path) {
        // A loop, not a single step, so that runs of length 0 are passed over; it ends only at a
        // run of another length.
        while (left == 0) {
            run = (run + 1) % pattern.size();
            left = pattern[run];
        }
        // Even runs are drawn and odd ones skipped. With { 3, 3 } and a path of eight pixels, 0 to
        // 2 and 6 to 7 are drawn.
        if (run % 2 == 0)
            drawn.push_back(p);
        --left;
    }
    return drawn;
}

std::array<uint8_t, 8> HatchPattern(TBrushStyle style)
{
    std::array<uint8_t, 8> rows {};
    for (int y = 0; y < 8; ++y) {
        uint8_t horizontal = y == 0 ? 0xFF : 0x00;
        uint8_t vertical = 0x80;
        // Each diagonal sets one bit a row: row 2 has 0x20 for "\" and 0x04 for "/", so the
        // diagonal cross has 0x24.
        auto forward = static_cast<uint8_t>(0x80 >> y); // "\": down to the right
        auto backward = static_cast<uint8_t>(0x01 << y); // "/": up to the right
        uint8_t row = 0;
        switch (style) {
        case bsHorizontal:
            row = horizontal;
            break;
        case bsVertical:
            row = vertical;
            break;
        case bsFDiagonal:
            row = forward;
            break;
        case bsBDiagonal:
            row = backward;
            break;
        case bsCross:
            row = horizontal | vertical;
            break;
        case bsDiagCross:
            row = forward | backward;
            break;
        default:
            // Styles without a hatch fill every pixel.
            row = 0xFF;
            break;
        }
        rows[static_cast<size_t>(y)] = row;
    }
    return rows;
}
