#pragma once

#include "tests/support/number_in.h"

#include <regex>
#include <string>
#include <vector>

// The page sizes of a PDF written by the print layer, in millimetres, read
// from the page objects' media boxes (the page dictionaries are plain text).
struct TPdfPageSize {
    double Width;
    double Height;
};

inline std::vector<TPdfPageSize> PdfPageSizes(const std::string& pdf)
{
    std::vector<TPdfPageSize> pages;
    static const std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it)
        pages.push_back({ NumberIn((*it)[1]) * 25.4 / 72, NumberIn((*it)[2]) * 25.4 / 72 });
    return pages;
}
