#pragma once

#include <string>

class TvezIEMStyle;

// What both Excel exports make of a cell's text and its display format.

// The most decimals a spreadsheet number format shows.
constexpr int vezExcelMaxDecimals = 30;

// The decimals of a display format such as "%2.3f": the number between the
// first "." and the last character; none, or anything that is not a number,
// counts as 0, and more than vezExcelMaxDecimals count as that many.
int vezExcelDecimals(const std::string& formatStr);

// A number as the files write one: an optional "-", digits and at most one
// "." with a digit on at least one side of it. Nothing else, no blanks.
bool vezIsFileNumber(const std::string& text);

// The text of a number shown in a numeric display format, in the file's
// notation: the system's thousand separator and currency removed, the
// format's decimal separator (the system's when it has none) turned into
// ".", blanks trimmed. Only the notation changes; whether the result is a
// number is vezIsFileNumber's to say.
std::string vezExcelNumberText(const std::string& text, const TvezIEMStyle& style);
