#include "platform/gdi/font_substitutes.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

struct TFontSubstitute {
    const char* Name;
    const char* Family;
};

// The Liberation faces (fonts-liberation2) are metric twins of the three
// classic families. The dialog face "Tahoma" has no free twin; Liberation
// Sans is the nearest in width and is installed everywhere the others are.
constexpr TFontSubstitute FontSubstitutes[] = {
    { "Tahoma", "Liberation Sans" },
    { "Arial", "Liberation Sans" },
    { "Times New Roman", "Liberation Serif" },
    { "Courier New", "Liberation Mono" },
};

bool SameName(const std::string& a, const char* b)
{
    auto lower = [](unsigned char c) { return std::tolower(c); };
    std::string_view other(b);
    return a.size() == other.size()
        && std::equal(a.begin(), a.end(), other.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}

std::string SubstituteFontFamily(const std::string& family)
{
    auto it = std::find_if(std::begin(FontSubstitutes), std::end(FontSubstitutes),
        [&](const TFontSubstitute& s) { return SameName(family, s.Name); });
    return it == std::end(FontSubstitutes) ? family : std::string(it->Family);
}
