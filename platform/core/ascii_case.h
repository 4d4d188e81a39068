#pragma once

#include <cstddef>
#include <string_view>

// A-Z to a-z, every other byte as it is, whatever the process locale: for
// names, keywords and pattern letters that are ASCII by their format (HTTP
// header names, ini sections and keys, format letters, property names),
// where no other letter may fold. Text in the user's language goes through
// AnsiLowerCase (text_case.h) instead.
constexpr char AsciiLowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a and b are the same text but for the case of A-Z.
constexpr bool SameAsciiText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLowerCase(a[i]) != AsciiLowerCase(b[i]))
            return false;
    return true;
}
