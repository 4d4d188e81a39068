#pragma once

#include <span>

// The standard paper sizes by their Windows paper numbers, portrait, in
// tenths of a millimetre. Numbers 48 and 49 were never assigned.
struct TPaperInfo {
    int Number;
    int Width;
    int Height;
};

// A paper number that names no size: the page keeps its own width and
// height.
constexpr int vezCustomPaper = 256;
// A4, the paper pages start with.
constexpr int vezDefaultPaper = 9;

std::span<const TPaperInfo> vezPaperTable();

// The portrait size of a standard paper in millimetres; false (and width and
// height untouched) for a number not in the table.
bool vezGetPaperDimensions(int paperNumber, double& width, double& height);
