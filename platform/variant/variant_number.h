#pragma once

#include "platform/variant/variant.h"

#include <cstdint>
#include <string>
#include <string_view>

// A number as the conversions and the comparison see it: exact integers
// and Currency kept apart from floats, so that nothing is rounded before it
// has to be.
struct TVarNumber {
    enum class TKind { Integer, Currency, Float };
    TKind Kind { TKind::Integer };
    int64_t Int { 0 }; // the integer, or Currency's ten-thousandths
    double Float { 0 };
};

// The number a numeric variant holds: Empty is 0, a Boolean -1 or 0, Date
// and Single are floats. False for Null, strings and arrays.
bool VarNumberOf(const TVariant& value, TVarNumber& number);

// An integer text ([blanks][sign]digits[blanks] within Int64) exactly, else
// a float text (TryStrToFloat). False when the text is neither.
bool VarReadNumber(std::string_view text, TVarNumber& number);

double VarNumberToDouble(const TVarNumber& number);
