/*
 * Turns floating-point values into text and back through std::to_chars and std::from_chars, so the
 * C locale plays no part. For writing, both widths share one template that takes the correctly
 * rounded scientific digits and lays them out again as plain digits or with an exponent. For
 * reading, another template checks the text character by character, rewrites it in C form and lets
 * from_chars compute the value. Overloads without a separator argument take it from FormatSettings
 * at the time of the call.
 */
#include "platform/core/float_text.h"

#include "platform/core/format_settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The value as "-d.ddddde-XXX" with decimals digits after the point, the
// digits rounded once, correctly, whatever the system's locale.
template<typename T>
std::string Scientific(T value, int decimals)
{
    char buffer[96];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, decimals);
    return std::string(buffer, written.ptr);
}

// The general text of FloatToStr; no type needs more significant places
// than its max_digits10 to be told apart from its neighbours.
template<typename T>
std::string GeneralText(T value, int precision)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Negative zero compares equal too, so it loses its sign here.
    if (value == 0)
        return "0";
    constexpr int maxPrecision = std::numeric_limits<T>::max_digits10;
    // Scientific gets precision - 1 decimals, which must not be negative; the upper bound also
    // keeps its text well inside the buffer.
    if (precision < 1)
        precision = 1;
    if (precision > maxPrecision)
        precision = maxPrecision;

    std::string scientific = Scientific(value, precision - 1);
    size_t e = scientific.find('e');
    bool negative = scientific[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (IsDigit(scientific[i]))
            digits += scientific[i];
    // The exponent is read after rounding, so a carry is already in it: 9.99 at precision 2
    // arrives as "1.0e+01" and comes out as "10".
    int exponent = 0;
    // The exponent after "e", its sign "+" or "-".
    const char* at = scientific.c_str() + e + 1;
    // from_chars takes a minus sign but refuses a plus.
    if (*at == '+')
        ++at;
    std::from_chars(at, scientific.c_str() + scientific.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const std::string& separator = FormatSettings().DecimalSeparator;
    std::string out = negative ? "-" : "";
    // At precision 15, 1E15 has exponent 15 and takes the exponent form; 0.0001 has -4 and stays
    // plain.
    if (exponent >= precision || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1)
            out += separator + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent >= 0) {
        // 1200 has digits "12" and exponent 3, so two zeros fill its four whole places; 12.5 has
        // "125" and exponent 1, so it splits after "12".
        size_t integerDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= integerDigits)
            out += digits + std::string(integerDigits - digits.size(), '0');
        else
            out += digits.substr(0, integerDigits) + separator + digits.substr(integerDigits);
    } else {
        // 0.00125 has digits "125" and exponent -3, which puts two zeros after the separator.
        out += "0" + separator + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return out;
}

// Checking the grammar here keeps out words such as "inf" and "nan", which from_chars would
// accept.
template<typename T>
bool ReadFloat(const std::string& text, T& value, const std::string& separator)
{
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    // The number rewritten in the C form that from_chars reads.
    std::string plain;
    // A leading plus is skipped, not copied, because from_chars would reject it.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '-')
            plain += '-';
        ++pos;
    }
    size_t mantissaDigits = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        plain += text[pos++];
        ++mantissaDigits;
    }
    // An empty separator would match at any position, so it is ruled out first. pos is at most
    // text.size(), as compare requires.
    if (!separator.empty() && text.compare(pos, separator.size(), separator) == 0) {
        pos += separator.size();
        plain += '.';
        while (pos < text.size() && IsDigit(text[pos])) {
            plain += text[pos++];
            ++mantissaDigits;
        }
    }
    // Digits on both sides count together: "5." and ".5" pass, a lone separator does not.
    if (mantissaDigits == 0)
        return false;
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
        plain += 'e';
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            plain += text[pos++];
        size_t exponentDigits = 0;
        while (pos < text.size() && IsDigit(text[pos])) {
            plain += text[pos++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos != text.size())
        return false;

    T result = 0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
    // A number too large for T, such as 1E400 for a double, comes back with an error code, not as
    // infinity.
    if (ec != std::errc() || end != plain.data() + plain.size())
        return false;
    value = result;
    return true;
}

}

std::string FloatToStr(double value, int precision) { return GeneralText(value, precision); }

std::string ExtendedToStr(Extended value, int precision) { return GeneralText(value, precision); }

bool TryStrToFloat(const std::string& text, double& value)
{
    return ReadFloat(text, value, FormatSettings().DecimalSeparator);
}

bool TryStrToFloat(const std::string& text, double& value, const std::string& separator)
{
    return ReadFloat(text, value, separator);
}

bool TryStrToFloat(const std::string& text, Extended& value)
{
    return ReadFloat(text, value, FormatSettings().DecimalSeparator);
}

bool TryStrToFloat(const std::string& text, Extended& value, const std::string& separator)
{
    return ReadFloat(text, value, separator);
}
