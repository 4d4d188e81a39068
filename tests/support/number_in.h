#pragma once

#include <charconv>
#include <stdexcept>
#include <string>

// A number in a text another program wrote (a spreadsheet program's report,
// a PDF page's operators, a script's output): always with a point, so read
// with std::from_chars, never through the C library, whose reading follows
// the process's locale.
inline double NumberIn(const std::string& text)
{
    double value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first)
        throw std::invalid_argument("no number in \"" + text + "\"");
    return value;
}
