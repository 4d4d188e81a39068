#pragma once

#include <string>

// Floating-point numbers as text, with the decimal separator of
// FormatSettings.

// The general format: the shortest text of the value rounded to precision
// significant digits (15 for a double, 7 for a single), without trailing
// zeros; plain digits while the decimal exponent lies in -5 < e < precision,
// else mantissa and exponent ("1E15", "1,5E-7"). Not-a-number and the
// infinities give "NAN", "INF" and "-INF".
std::string FloatToStr(double value, int precision = 15);

// Reads [blanks][sign]digits[separator digits][E|e [sign] digits][blanks]
// with the settings' decimal separator (a digit before or after it is
// enough). False for anything else, and for a value beyond the range of a
// double; value is left untouched then.
bool TryStrToFloat(const std::string& text, double& value);
