#pragma once

#include <string>

// The number kinds of Format, each appending the value's text to out with
// the settings' separators. Not-a-number and the infinities give "NAN",
// "INF" and "-INF"; a value that rounds to zero has no minus sign. Halves
// are rounded away from zero, after the value has been taken to
// MaxFormatDigits significant digits.

// The most significant digits a number kind shows, and the most decimals:
// what the classic 80-bit conversion gives, more than a double holds.
constexpr int MaxFormatDigits = 18;
// The significant digits of e and g without a precision, as a double holds.
constexpr int DefaultFormatDigits = 15;

// "-ddd.dd" (with thousand separators when asked): decimals 0 to
// MaxFormatDigits. Values of 1E18 and more take the general form.
void AppendFixed(std::string& out, double value, int decimals, bool thousands);
// "-d.ddddE+ddd": digits significant digits (1 to MaxFormatDigits), the
// exponent signed and of at least three digits.
void AppendScientific(std::string& out, double value, int digits);
// Plain digits while the value is at least 0.00001 and has no more than
// digits whole places, else "-d.dddE-ddd" (no plus sign, at least three
// exponent digits); no trailing zeros.
void AppendGeneral(std::string& out, double value, int digits);
// The fixed form with thousand separators and decimals places, laid out
// with the currency symbol by the settings' currency format; a negative
// amount is preceded by a minus sign.
void AppendMoney(std::string& out, double value, int decimals);
