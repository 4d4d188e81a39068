/*
 * Lays numbers into pictures such as "#,##0.00;(0.00)" and converts text and floating-point values
 * to numbers. A picture is split into sections, a section's placeholders are counted, the
 * magnitude becomes decimal digits rounded to those counts, and only then are the digits laid in
 * from left to right. Rounding comes first because a carry can add an integer digit or raise the
 * exponent, and because the rounded digits help decide which section applies. The sign travels
 * apart from the digits throughout.
 */
#include "platform/core/float_text.h"

#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/core/integer_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

// A type's decimal digits: max_digits10 significant places (17 for a
// double, 21 for an Extended) hold every value exactly enough to round it
// once more, as the picture asks.
template<typename T>
constexpr int kSignificantDigits = std::numeric_limits<T>::max_digits10;

// Pictures beyond this many exponent digits show no more.
constexpr int kMaxExponentDigits = 4;

// Fixed pictures show values from this power of ten on in the general form.
constexpr int kMaxFixedExponent = 18;

// The value as decimal digits "d1 d2 ... dn" worth 0.d1d2...dn × 10^Exponent.
struct TDecimal {
    // Empty means zero, which is how a value that rounded away is recognised later.
    std::string Digits;
    int Exponent { 0 };
};

// Takes a finite value that is not negative. For a double, 12.5 is written as
// "1.2500000000000000e+01", which gives the digits 125 followed by zeros and Exponent 2, that is
// 0.125 × 10^2.
template<typename T>
TDecimal ToDecimal(T magnitude)
{
    TDecimal d;
    if (magnitude == 0)
        return d;
    char buffer[96];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
        kSignificantDigits<T> - 1);
    std::string text(buffer, written.ptr);
    size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            d.Digits += text[i];
    // The exponent after "e", its sign "+" or "-".
    const char* at = text.c_str() + e + 1;
    // from_chars accepts a minus but no plus, so the plus is stepped over.
    if (*at == '+')
        ++at;
    std::from_chars(at, text.c_str() + text.size(), d.Exponent);
    // The text has one digit before its point and TDecimal has none, hence one more.
    d.Exponent += 1;
    return d;
}

// Keeps count digits, a half rounded away from zero; no digits are left
// when everything was rounded off.
void RoundDigits(TDecimal& d, int count)
{
    // A negative count means the first digit lies beyond the place after the last one kept, so the
    // value is below half a unit there: 0.05 without fraction places has Exponent -1 and becomes
    // zero.
    if (count < 0 || d.Digits.empty()) {
        d.Digits.clear();
        return;
    }
    if (static_cast<size_t>(count) >= d.Digits.size())
        return;
    // Only the first dropped digit decides. With count 0 the loop below has nothing to raise and
    // the carry alone makes the number: 0.7 becomes 1.
    bool up = d.Digits[static_cast<size_t>(count)] >= '5';
    d.Digits.resize(static_cast<size_t>(count));
    int i = count - 1;
    while (up && i >= 0) {
        if (d.Digits[static_cast<size_t>(i)] == '9') {
            d.Digits[static_cast<size_t>(i)] = '0';
            --i;
        } else {
            ++d.Digits[static_cast<size_t>(i)];
            up = false;
        }
    }
    // The carry ran through every kept digit: 9.96 to one place turns 99 into 00, and the new 1 in
    // front with Exponent 2 makes it 10.
    if (up) {
        d.Digits.insert(d.Digits.begin(), '1');
        ++d.Exponent;
    }
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits.empty())
        d.Exponent = 0;
}

// The digit at a place: 0 the first digit after the point, -1 the units...
char DigitAt(const TDecimal& d, int indexFromPoint)
{
    // For 12.5, with Exponent 2, places -2, -1 and 0 give 1, 2 and 5. Places outside the stored
    // digits read as 0, so trimmed zeros need not be kept.
    int i = d.Exponent + indexFromPoint;
    return i >= 0 && static_cast<size_t>(i) < d.Digits.size() ? d.Digits[static_cast<size_t>(i)] : '0';
}

// What one section of a picture asks for.
struct TPicture {
    std::string Text;
    int IntegerPlaces { 0 };    // 0 and # before the point
    int MinInteger { 0 };       // from the first 0 to the point
    int FractionPlaces { 0 };   // 0 and # after the point
    int MinFraction { 0 };      // up to the last 0 after the point
    bool Thousands { false };
    bool Scientific { false };
    bool ExponentSign { false };    // E+ rather than E-
    int ExponentDigits { 0 };
};

// Counts the placeholders of one section without producing text; Render walks the same text again
// and must read quotes, point and exponent the same way. "#,##0.0#" gives four integer places with
// at least one digit, and two fraction places with at least one.
TPicture Analyse(const std::string& section)
{
    TPicture p;
    p.Text = section;
    bool afterPoint = false;
    bool zeroSeen = false;
    for (size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (c == '"' || c == '\'') {
            size_t close = section.find(c, i + 1);
            // A quote that is never closed makes the rest of the section literal.
            i = close == std::string::npos ? section.size() : close;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++p.FractionPlaces;
                if (c == '0')
                    p.MinFraction = p.FractionPlaces;
            } else {
                ++p.IntegerPlaces;
                // Once a 0 is seen, a later # also counts towards the minimum, so "0##" asks for
                // three digits.
                zeroSeen = zeroSeen || c == '0';
                if (zeroSeen)
                    ++p.MinInteger;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == ',' && !afterPoint) {
            p.Thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
            p.Scientific = true;
            p.ExponentSign = section[i + 1] == '+';
            i += 2;
            while (i < section.size() && section[i] == '0') {
                ++p.ExponentDigits;
                ++i;
            }
            p.ExponentDigits = std::min(p.ExponentDigits, kMaxExponentDigits);
            break;
        }
    }
    return p;
}

// Splits the picture at ";" outside quotes.
std::vector<std::string> Sections(const std::string& format)
{
    // There is at least one section, even if empty, so the caller may take the first unchecked.
    // Quotes are copied along because Analyse and Render need them to tell text from placeholders.
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// The value laid into the picture; d holds the rounded magnitude.
std::string Render(const TPicture& p, TDecimal d, bool minus)
{
    const TFormatSettings& fs = FormatSettings();
    int exponent = 0;
    if (p.Scientific) {
        int integerPlaces = std::max(p.IntegerPlaces, 1);
        if (!d.Digits.empty()) {
            // Moves the point so that the integer places are filled and the exponent takes up the
            // difference: 12345 in "0.00E+00" arrives as 123 with Exponent 5 and leaves as 1.23
            // with exponent 4.
            exponent = d.Exponent - integerPlaces;
            d.Exponent = integerPlaces;
        }
    }
    // Integer digits, most significant first, padded to the minimum.
    std::string integer;
    for (int i = -d.Exponent; i < 0; ++i)
        integer += DigitAt(d, i);
    if (d.Exponent <= 0)
        integer.clear();
    // With no integer digits, 0.5 shows as "0.5" in "0.0" but as ".5" in "#.0".
    if (static_cast<int>(integer.size()) < p.MinInteger)
        integer.insert(0, static_cast<size_t>(p.MinInteger) - integer.size(), '0');
    std::string fraction;
    for (int i = 0; i < p.FractionPlaces; ++i)
        fraction += DigitAt(d, i);
    // Zeros that only a # asked for are dropped: 1.5 in "0.0##" keeps one fraction digit.
    while (static_cast<int>(fraction.size()) > p.MinFraction && fraction.back() == '0')
        fraction.pop_back();

    std::string out = minus ? "-" : "";
    int n = static_cast<int>(integer.size());
    int placeholder = 0;
    size_t fractionIndex = 0;
    bool afterPoint = false;
    bool exponentDone = false;
    // Weight 0 is the units digit. The separator follows weights 3, 6 and so on, wherever the
    // comma stood in the picture; a weight the number does not reach prints nothing.
    auto emitDigit = [&](int weight) {
        if (weight < 0 || weight >= n)
            return;
        out += integer[static_cast<size_t>(n - 1 - weight)];
        if (p.Thousands && weight > 0 && weight % 3 == 0)
            out += fs.ThousandSeparator;
    };
    const std::string& t = p.Text;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '"' || c == '\'') {
            size_t close = t.find(c, i + 1);
            size_t end = close == std::string::npos ? t.size() : close;
            out.append(t, i + 1, end - i - 1);
            i = end;
        } else if (exponentDone) {
            // What follows the exponent is text: the number is complete.
            out += c;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                if (fractionIndex < fraction.size())
                    out += fraction[fractionIndex];
                ++fractionIndex;
                continue;
            }
            int weight = p.IntegerPlaces - 1 - placeholder;
            // The first placeholder also prints the digits the picture has no room for. 1234567 in
            // "#,##0" has four places, so weights 6, 5 and 4 come out before weight 3, giving
            // "1,234,567" with a comma separator.
            if (placeholder == 0)
                for (int w = n - 1; w > weight; --w)
                    emitDigit(w);
            emitDigit(weight);
            ++placeholder;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            // A point without digits after it is left out: 3 in "0.##" shows as "3".
            if (!fraction.empty())
                out += fs.DecimalSeparator;
        } else if (c == ',' && !afterPoint) {
            continue;
        } else if (p.Scientific && (c == 'E' || c == 'e') && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-')) {
            out += c;
            if (exponent < 0)
                out += '-';
            else if (p.ExponentSign)
                out += '+';
            std::string digits = std::to_string(std::abs(exponent));
            // The picture sets a minimum width only; a longer exponent is printed whole.
            if (static_cast<int>(digits.size()) < p.ExponentDigits)
                digits.insert(0, static_cast<size_t>(p.ExponentDigits) - digits.size(), '0');
            out += digits;
            i += 2;
            while (i < t.size() && t[i] == '0')
                ++i;
            // The loop's own step would otherwise skip the first character after the exponent.
            --i;
            exponentDone = true;
        } else {
            out += c;
        }
    }
    return out;
}

template<typename T>
TDecimal Rounded(const TPicture& p, T magnitude)
{
    TDecimal d = ToDecimal(magnitude);
    if (p.Scientific)
        RoundDigits(d, std::max(p.IntegerPlaces, 1) + p.FractionPlaces);
    else
        RoundDigits(d, d.Exponent + p.FractionPlaces);
    return d;
}

[[noreturn]] void CannotConvert(double value, const char* what)
{
    throw EConvertError("Cannot " + std::string(what) + " " + FloatToStr(value) + " to a whole number");
}

}

double StrToFloat(const std::string& text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError("'" + text + "' не является числом");
    return value;
}

int StrToInt(const std::string& text)
{
    int value = 0;
    if (!TryReadInteger(text, value))
        throw EConvertError("'" + text + "' не является целым числом");
    return value;
}

// Halves go to even, so 2.5 gives 2 and 3.5 gives 4, whereas the pictures round a half away from
// zero.
int64_t Round(double value)
{
    // The default rounding mode takes a half to the even neighbour.
    double r = std::nearbyint(value);
    // The bounds are -2^63 and 2^63, both exact as doubles, the upper one excluded because int64_t
    // ends one below it. The negated test also catches NaN, whose comparisons are false; casting
    // such values would be undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        CannotConvert(value, "round");
    return static_cast<int64_t>(r);
}

// Drops the fraction towards zero, so -2.7 gives -2, within the same range as Round.
int64_t Trunc(double value)
{
    double r = std::trunc(value);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        CannotConvert(value, "truncate");
    return static_cast<int64_t>(r);
}

namespace {

template<typename T>
std::string FormatPicture(const std::string& format, T value)
{
    if (format.empty() || !std::isfinite(value))
        return FloatToStr(value);
    std::vector<std::string> sections = Sections(format);
    TPicture positive = Analyse(sections[0]);
    T magnitude = std::fabs(value);
    TDecimal d = Rounded(positive, magnitude);
    // 1e18 is 0.1 × 10^19, so its Exponent 19 is the first to pass the limit.
    if (!positive.Scientific && d.Exponent > kMaxFixedExponent)
        return FloatToStr(value);
    // Zero is judged after rounding by the first section: -0.001 in "0.00;(0.00);none" takes the
    // third. Without a third section it falls to the first and shows no minus.
    if (d.Digits.empty() && sections.size() >= 3 && !sections[2].empty())
        return Render(Analyse(sections[2]), TDecimal {}, false);
    if (value < 0 && !d.Digits.empty() && sections.size() >= 2 && !sections[1].empty()) {
        TPicture negative = Analyse(sections[1]);
        // The negative section rounds the full magnitude to its own places, as rounding the first
        // section's result would round twice. Its text stands for the sign, so no minus is added:
        // -5 in "0.0;(0)" gives "(5)".
        return Render(negative, Rounded(negative, magnitude), false);
    }
    return Render(positive, d, value < 0 && !d.Digits.empty());
}

}

std::string FormatFloat(const std::string& format, double value) { return FormatPicture(format, value); }

// The value keeps its own type down to ToDecimal, since narrowing it to a double would round it
// before the picture does.
std::string FormatExtended(const std::string& format, Extended value) { return FormatPicture(format, value); }
