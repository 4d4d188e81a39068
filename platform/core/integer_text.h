#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

// What reading a whole number from text found.
enum class TIntegerText {
    Ok,
    // Not a whole decimal number: empty, blanks only, a second sign, blanks
    // after the digits, a fraction or anything else.
    NotANumber,
    // A whole number, but outside the range asked for.
    OutOfRange,
};

// Reads the whole text as a decimal number within lo..hi: blanks before it,
// at most one sign ("+" or "-"), then digits to the end of the text. Every
// window and setting that takes a typed number reads it here, so that they
// all accept the same texts. value is set only when the result is Ok.
TIntegerText ReadIntegerText(std::string_view text, int64_t lo, int64_t hi, int64_t& value);

// The same over the whole range of T; false for anything but Ok.
template<typename T>
bool TryReadInteger(std::string_view text, T& value)
{
    static_assert(std::numeric_limits<T>::max() <= std::numeric_limits<int64_t>::max());
    int64_t read = 0;
    if (ReadIntegerText(text, std::numeric_limits<T>::min(), static_cast<int64_t>(std::numeric_limits<T>::max()), read)
        != TIntegerText::Ok)
        return false;
    value = static_cast<T>(read);
    return true;
}
