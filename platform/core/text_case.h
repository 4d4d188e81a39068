#pragma once

#include <string>
#include <string_view>

// Case mapping with one fixed table, whatever the process locale: ASCII
// letters and the Cyrillic letters А–Я, а–я, Ё, ё (the letters Windows-1251
// has). Text is UTF-8; every other character is left as it is.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// Compares by the fixed table's upper case, then by bytes: -1, 0 or 1.
int AnsiCompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
