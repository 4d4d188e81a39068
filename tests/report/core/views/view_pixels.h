#pragma once

#include "platform/gdi/bitmap.h"
#include "report/core/model/vez_view.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

// Pixels as rows of characters: '.' white, '#' black, 'r' red, 'y' yellow,
// 'b' blue, '?' any other colour.
inline std::string Grid(TBitmap& b)
{
    std::string rows;
    for (int y = 0; y < b.GetHeight(); ++y) {
        for (int x = 0; x < b.GetWidth(); ++x) {
            switch (b.GetPixel(x, y)) {
            case clWhite: rows += '.'; break;
            case clBlack: rows += '#'; break;
            case clRed: rows += 'r'; break;
            case clYellow: rows += 'y'; break;
            case clBlue: rows += 'b'; break;
            default: rows += '?'; break;
            }
        }
        rows += '\n';
    }
    return rows;
}

// An expected grid: width x height of '.', each rectangle painted over the
// ones before it in its character.
struct TPaint {
    TRect R;
    char C;
};

inline std::string Painted(int width, int height, std::initializer_list<TPaint> paints)
{
    std::string rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            char c = '.';
            for (const TPaint& p : paints)
                if (x >= p.R.Left && x < p.R.Right && y >= p.R.Top && y < p.R.Bottom)
                    c = p.C;
            rows += c;
        }
        rows += '\n';
    }
    return rows;
}

// An object's bounds in design pixels.
struct TBounds {
    Extended Left, Top, Width, Height;
};

// The view drawn on a white bitmap of that size at scale.
inline std::unique_ptr<TBitmap> Render(TvezView& view, int width, int height, Extended scale = 1)
{
    auto bitmap = std::make_unique<TBitmap>(width, height);
    view.Draw(bitmap->GetCanvas(), scale, scale, 0, 0);
    return bitmap;
}

// Where pictures for a person to look at go.
inline std::string GrabFile(const std::string& name)
{
    const char* dir = std::getenv("VESK_GRAB_DIR");
    return std::string(dir ? dir : testing::TempDir().c_str()) + "/" + name;
}
