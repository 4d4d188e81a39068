#pragma once

#include "platform/gdi/graphics.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The pixels of the canvas's shapes, worked out here rather than left to the
// drawing back end so that a report looks the same on the screen, in a
// picture and on every machine. Boxes exclude their right and bottom edges.

// The pixels [Left, Right) of one row; empty when Left >= Right.
struct TRowSpan {
    int Left { 0 };
    int Right { 0 };
    bool operator==(const TRowSpan&) const = default;
};

// The rows of a rectangle whose corners are quarters of a cornerWidth ×
// cornerHeight ellipse, one span per row from box.Top: 0 × 0 is a plain
// rectangle, the box's own size an ellipse. Corners larger than the box are
// clamped to it.
std::vector<TRowSpan> RoundRectRows(const TRect& box, int cornerWidth,
    int cornerHeight);

// A rectangle filled in one call: the rows of a shape with equal neighbours
// merged.
std::vector<TRect> RowsToRects(int top, const std::vector<TRowSpan>& rows);

// The outline of a shape width pixels thick lying inside its box: the
// shape's rows less those of the shape shrunk by width on every side (its
// corners shrunk alike). A width at or past half the box leaves no hole, so
// the cost never grows with the width.
std::vector<TRect> OutlineRects(const TRect& box, int cornerWidth,
    int cornerHeight, int width);

// The pixels of the one-pixel line from `from` to `to`, without `to`.
std::vector<TPoint> LinePixels(const TPoint& from, const TPoint& to);

// The one-pixel outline of a shape in drawing order: clockwise from the top
// left, so that a dash pattern runs round it once.
std::vector<TPoint> OutlinePixels(const TRect& box, int cornerWidth,
    int cornerHeight);

// On and off run lengths of the dashed pen styles, in pixels, starting with
// a run drawn; empty for styles without a pattern.
std::span<const int> DashPattern(TPenStyle style);

// The pixels of path that a pattern starting at its first pixel draws.
std::vector<TPoint> DashedPixels(const std::vector<TPoint>& path,
    std::span<const int> pattern);

// The 8 × 8 pattern of a hatch brush style, one byte a row, the leftmost
// pixel in the top bit, set bits drawn in the brush colour. It is aligned to
// the device's top-left pixel.
std::array<uint8_t, 8> HatchPattern(TBrushStyle style);
