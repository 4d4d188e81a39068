#pragma once

#include "platform/core/extended.h"

#include <concepts>
#include <cstdint>
#include <string>

// Floating-point numbers as text, with the decimal separator of
// FormatSettings.

// The general format: the shortest text of the value rounded to precision
// significant digits (15 for a double, 7 for a single), without trailing
// zeros; plain digits while the decimal exponent lies in -5 < e < precision,
// else mantissa and exponent ("1E15", "1,5E-7"). Not-a-number and the
// infinities give "NAN", "INF" and "-INF".
std::string FloatToStr(double value, int precision = 15);
// The same for the widest type, up to 21 significant digits (all an
// Extended has). A template so that a whole number argument still takes
// the double form rather than being ambiguous.
std::string ExtendedToStr(Extended value, int precision);
template<std::same_as<Extended> T>
std::string FloatToStr(T value, int precision = 15)
{
    return ExtendedToStr(value, precision);
}

// Reads [blanks][sign]digits[separator digits][E|e [sign] digits][blanks]
// with the settings' decimal separator (a digit before or after it is
// enough). False for anything else, and for a value beyond the range of a
// double; value is left untouched then.
bool TryStrToFloat(const std::string& text, double& value);
// The same with the decimal separator given.
bool TryStrToFloat(const std::string& text, double& value, const std::string& separator);
// The same into the widest type, every digit it holds kept; false beyond
// its range.
bool TryStrToFloat(const std::string& text, Extended& value);
bool TryStrToFloat(const std::string& text, Extended& value, const std::string& separator);

// The number the text holds, read as TryStrToFloat reads it; EConvertError
// naming the text for anything else.
double StrToFloat(const std::string& text);
// A whole decimal number within the range of int, read as every typed number
// is; EConvertError naming the text for anything else.
int StrToInt(const std::string& text);

// The nearest whole number, a half to the even neighbour; the whole part,
// cut toward zero. EConvertError for not-a-number, the infinities and values
// outside the 64-bit range, which have no whole number to give.
int64_t Round(double value);
int64_t Trunc(double value);

// The value laid into a picture of up to three sections split by ";" (for
// positive values, negative values and zero; an empty or missing negative
// section gives the positive one with a minus): "0" a digit always shown,
// "#" a digit shown when significant, "." where the settings' decimal
// separator goes, "," anywhere before it groups thousands with the settings'
// separator, "E+" "E-" "e+" "e-" followed by up to four "0" the scientific
// form, text in '...' or "..." as it stands, and any other character as it
// stands. A half is rounded away from zero. An empty picture, not-a-number,
// the infinities and fixed pictures of values of 1E18 and more give
// FloatToStr. The result is never longer than the picture asks for.
std::string FormatFloat(const std::string& format, double value);
// The same for the widest type: the picture is filled from every digit it
// holds (21 significant places), so a value keeps digits a double has not.
std::string FormatExtended(const std::string& format, Extended value);
template<std::same_as<Extended> T>
std::string FormatFloat(const std::string& format, T value)
{
    return FormatExtended(format, value);
}
