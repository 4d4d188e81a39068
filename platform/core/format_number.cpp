/*
 * Appends numbers to a string in fixed, scientific, general and money form. A value that is not
 * finite is settled first; the magnitude of any other is broken into decimal digits, rounded in
 * decimal and laid out with the separators of FormatSettings. The sign is kept apart from the
 * digits, so that a value rounded to zero shows no minus. Fixed and money amounts from kFixedLimit
 * upward are handed to the general form.
 */
#include "platform/core/format_number.h"

#include "platform/core/format_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The general form takes over from the fixed one at 10^MaxFormatDigits:
// beyond it the fixed digits would only show conversion noise.
constexpr double kFixedLimit = 1e18;
// Ties the two constants together: below 1E18 a value has at most 18 whole digits, as many as
// ToDigits delivers.
static_assert(MaxFormatDigits == 18);

// At least this many exponent digits in the scientific and general forms.
constexpr int kExponentDigits = 3;

// A magnitude as decimal digits: 0.D[0]D[1]...D[Count-1] × 10^Exponent,
// without trailing zeros. Zero has no digits.
struct TDigits {
    // Characters '0' to '9', not numbers; only the first Count are meaningful, as rounding leaves
    // old ones behind.
    char D[MaxFormatDigits + 1] {};
    int Count { 0 };
    // The number of whole places when positive: 123.4 is "1234" with 3, 0.00125 is "125" with -2.
    int Exponent { 0 };
};

// The magnitude must be finite and not negative, since the loop would store a minus sign as a
// digit.
TDigits ToDigits(double magnitude)
{
    TDigits d;
    if (magnitude == 0)
        return d;
    // "d.ddddddddddddddddde+XX", rounded once, correctly.
    char text[48];
    auto written = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, MaxFormatDigits - 1);
    const char* p = text;
    for (; p < written.ptr && *p != 'e'; ++p)
        if (*p != '.' && d.Count < MaxFormatDigits)
            d.D[d.Count++] = *p;
    int exponent = 0;
    if (p < written.ptr) {
        ++p;
        bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        std::from_chars(p, written.ptr, exponent);
        if (negative)
            exponent = -exponent;
    }
    // to_chars puts the point after the first digit, TDigits before it, hence one more: 1234.5 is
    // written with e+03 and gets 4.
    d.Exponent = exponent + 1;
    while (d.Count > 0 && d.D[d.Count - 1] == '0')
        --d.Count;
    return d;
}

// Keeps count significant digits, a half rounded away from zero. Nothing is
// left when everything was rounded off.
void RoundTo(TDigits& d, int count)
{
    // Missing places need no zeros here; NumberDigitAt supplies them.
    if (count >= d.Count)
        return;
    // The cut lies above the place before the first digit, so not even a 9 could round up. A count
    // of 0 still can: 0.006 with two decimals becomes 0.01.
    if (count < 0) {
        d = TDigits {};
        return;
    }
    bool up = d.D[count] >= '5';
    d.Count = count;
    // Carries leftwards through nines: 199.5 cut to three digits turns "199" into "200", which the
    // trimming below stores as "2" with Exponent still 3.
    for (int i = count - 1; up && i >= 0; --i) {
        if (d.D[i] == '9') {
            d.D[i] = '0';
        } else {
            ++d.D[i];
            up = false;
        }
    }
    if (up) {
        // 9.99 became 10.0: one digit "1", a place higher.
        d.D[0] = '1';
        d.Count = 1;
        ++d.Exponent;
    }
    while (d.Count > 0 && d.D[d.Count - 1] == '0')
        --d.Count;
    // Brings a value that was rounded off to the same state as zero from ToDigits.
    if (d.Count == 0)
        d.Exponent = 0;
}

// Places outside the stored digits read as '0', so callers can index before the first digit and
// past the last.
char NumberDigitAt(const TDigits& d, int i) { return i >= 0 && i < d.Count ? d.D[i] : '0'; }

// "NAN", "INF", "-INF" for what has no digits; false for a finite value.
bool AppendSpecial(std::string& out, double value)
{
    if (std::isnan(value))
        out += "NAN";
    else if (std::isinf(value))
        out += value < 0 ? "-INF" : "INF";
    else
        return false;
    return true;
}

// Pads to kExponentDigits: 5 gives "E+005" with plus and "E005" without, -7 gives "E-007" either
// way.
void AppendExponent(std::string& out, int exponent, bool plus)
{
    out += 'E';
    if (exponent < 0)
        out += '-';
    else if (plus)
        out += '+';
    char digits[8];
    auto written = std::to_chars(digits, digits + sizeof digits, std::abs(exponent));
    for (auto n = written.ptr - digits; n < kExponentDigits; ++n)
        out += '0';
    out.append(digits, written.ptr);
}

// The whole places of d (a "0" when there are none), grouped by thousands
// when asked.
void AppendWhole(std::string& out, const TDigits& d, bool thousands)
{
    if (d.Exponent <= 0) {
        out += '0';
        return;
    }
    const std::string& separator = FormatSettings().ThousandSeparator;
    for (int i = 0; i < d.Exponent; ++i) {
        out += NumberDigitAt(d, i);
        // Whole digits still to come; 1234567 gets a separator where 6 and 3 are left.
        int left = d.Exponent - 1 - i;
        if (thousands && left > 0 && left % 3 == 0)
            out += separator;
    }
}

// The rounded magnitude in the fixed form; false when it rounded to zero.
bool AppendFixedMagnitude(std::string& out, double magnitude, int decimals, bool thousands)
{
    TDigits d = ToDigits(magnitude);
    // Whole places plus decimals is the count of significant digits to keep: 1234.5 without
    // decimals keeps four and becomes 1235.
    RoundTo(d, d.Exponent + decimals);
    AppendWhole(out, d, thousands);
    if (decimals > 0) {
        out += FormatSettings().DecimalSeparator;
        // The first decimal is at index Exponent, which may be negative: 0.05 has -1 and reads
        // '0', then '5'.
        for (int i = 0; i < decimals; ++i)
            out += NumberDigitAt(d, d.Exponent + i);
    }
    return d.Count > 0;
}

int Clamp(int value, int lo, int hi) { return value < lo ? lo : value > hi ? hi : value; }

}

void AppendFixed(std::string& out, double value, int decimals, bool thousands)
{
    if (AppendSpecial(out, value))
        return;
    double magnitude = std::fabs(value);
    // From here on the requested decimals and the grouping are dropped.
    if (magnitude >= kFixedLimit) {
        AppendGeneral(out, value, DefaultFormatDigits);
        return;
    }
    // The minus is inserted afterwards, at start because out may already hold text. -0.004 with
    // two decimals gives "0.00".
    size_t start = out.size();
    if (AppendFixedMagnitude(out, magnitude, Clamp(decimals, 0, MaxFormatDigits), thousands) && value < 0)
        out.insert(start, 1, '-');
}

void AppendScientific(std::string& out, double value, int digits)
{
    if (AppendSpecial(out, value))
        return;
    // Counts all significant digits, the one before the separator included: 1234.5 with 3 gives
    // "1.23E+003". Trailing zeros are kept, unlike in AppendGeneral.
    digits = Clamp(digits, 1, MaxFormatDigits);
    TDigits d = ToDigits(std::fabs(value));
    RoundTo(d, digits);
    if (d.Count > 0 && value < 0)
        out += '-';
    out += NumberDigitAt(d, 0);
    if (digits > 1) {
        out += FormatSettings().DecimalSeparator;
        for (int i = 1; i < digits; ++i)
            out += NumberDigitAt(d, i);
    }
    // Zero has no digits and would otherwise show an exponent of -1.
    AppendExponent(out, d.Count > 0 ? d.Exponent - 1 : 0, true);
}

void AppendGeneral(std::string& out, double value, int digits)
{
    if (AppendSpecial(out, value))
        return;
    digits = Clamp(digits, 1, MaxFormatDigits);
    TDigits d = ToDigits(std::fabs(value));
    RoundTo(d, digits);
    if (d.Count == 0) {
        out += '0';
        return;
    }
    if (value < 0)
        out += '-';
    const std::string& separator = FormatSettings().DecimalSeparator;
    // The same bounds as in FloatToStr, shifted by one because Exponent counts from before the
    // first digit. With 15 digits, 1E15 has Exponent 16 and gives "1E015"; 0.0001 has -3 and stays
    // plain.
    if (d.Exponent > digits || d.Exponent < -3) {
        out += d.D[0];
        if (d.Count > 1) {
            out += separator;
            out.append(d.D + 1, static_cast<size_t>(d.Count - 1));
        }
        AppendExponent(out, d.Exponent - 1, false);
        return;
    }
    AppendWhole(out, d, false);
    if (d.Count > d.Exponent) {
        out += separator;
        // Zeros between the separator and the first digit: two for 0.00125, whose Exponent is -2.
        // For 12.5 there are none, and the next loop starts at index 2.
        for (int i = std::min(d.Exponent, 0); i < 0; ++i)
            out += '0';
        for (int i = std::max(d.Exponent, 0); i < d.Count; ++i)
            out += d.D[i];
    }
}

void AppendMoney(std::string& out, double value, int decimals)
{
    if (AppendSpecial(out, value))
        return;
    const TFormatSettings& fs = FormatSettings();
    // Built without its sign, so that the minus stands before the whole layout, currency string
    // included, as in "-$5.00".
    std::string amount;
    bool minus = false;
    double magnitude = std::fabs(value);
    if (magnitude >= kFixedLimit) {
        AppendGeneral(amount, magnitude, DefaultFormatDigits);
        minus = value < 0;
    } else {
        minus = AppendFixedMagnitude(amount, magnitude, Clamp(decimals, 0, MaxFormatDigits), true) && value < 0;
    }
    if (minus)
        out += '-';
    // Any value other than 1, 2 or 3 puts the currency string directly before the amount.
    switch (fs.CurrencyFormat) {
    case 1:
        out += amount + fs.CurrencyString;
        break;
    case 2:
        out += fs.CurrencyString + ' ' + amount;
        break;
    case 3:
        out += amount + ' ' + fs.CurrencyString;
        break;
    default:
        out += fs.CurrencyString + amount;
        break;
    }
}
