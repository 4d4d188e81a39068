/*
 * Holds what reader and writer must agree on: which type codes exist, how they are named in
 * errors, and how a float becomes 10 bytes and back. The two float functions mirror each other, so
 * a change to the layout in one needs the same change in the other.
 */
#include "platform/core/property_stream.h"

#include <cmath>

namespace {

// The 10-byte extended layout: 64 mantissa bits with the leading bit
// explicit, then 15 exponent bits with this bias and the sign on top.
constexpr int kExtendedBias = 16383;
constexpr int kExtendedMaxExponent = 0x7FFF;
constexpr int kMantissaBits = 64;

// Indexed by type code, so the order must follow TValueType; the null entries are codes 15 to 17,
// which IsKnownValueType rejects.
const char* const kTypeNames[] = {
    "vaNull",  "vaList",  "vaInt8",   "vaInt16",  "vaInt32",  "vaExtended", "vaString",
    "vaIdent", "vaFalse", "vaTrue",   "vaBinary", "vaSet",    "vaLString",  "vaNil",
    "vaCollection", nullptr, nullptr, nullptr, "vaWString", "vaInt64",
};
constexpr size_t kTypeNameCount = sizeof kTypeNames / sizeof kTypeNames[0];

}

bool IsKnownValueType(uint8_t code)
{
    return code < kTypeNameCount && kTypeNames[code] != nullptr;
}

std::string ValueTypeName(uint8_t code)
{
    if (IsKnownValueType(code))
        return kTypeNames[code];
    return "type " + std::to_string(code);
}

std::array<uint8_t, kExtendedSize> ExtendedToBytes(Extended value)
{
    uint64_t mantissa = 0;
    int exponent = 0;
    bool negative = std::signbit(value);
    Extended magnitude = std::fabs(value);
    if (std::isnan(value)) {
        exponent = kExtendedMaxExponent;
        // A NaN keeps its sign, but its payload is replaced by this one pattern.
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        exponent = kExtendedMaxExponent;
        mantissa = 0x8000000000000000ull;
    } else if (magnitude != 0) {
        int e = 0;
        Extended fraction = std::frexp(magnitude, &e); // magnitude = fraction * 2^e, fraction in [0.5, 1)
        // frexp yields 0.5 to 1 while the format counts from 1 to 2, hence the - 1. For 1.0,
        // fraction is 0.5 and e is 1: the exponent is 16383 and the mantissa 0x8000000000000000.
        exponent = e - 1 + kExtendedBias;
        if (exponent >= kExtendedMaxExponent) {
            exponent = kExtendedMaxExponent;
            mantissa = 0x8000000000000000ull;
        } else if (exponent <= 0) {
            // Below the normal range: the exponent field stays 0 and the
            // mantissa counts units of 2^(1 - bias - 63).
            exponent = 0;
            mantissa = static_cast<uint64_t>(std::ldexp(magnitude, kExtendedBias - 1 + kMantissaBits - 1));
        } else {
            mantissa = static_cast<uint64_t>(std::ldexp(fraction, kMantissaBits));
        }
    }
    std::array<uint8_t, kExtendedSize> bytes {};
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(mantissa >> (8 * i));
    // The sign comes from signbit, so -0.0 keeps it. For -2.5 the exponent is 0x4000 and top is
    // 0xC000.
    unsigned top = static_cast<unsigned>(exponent) | (negative ? 0x8000u : 0u);
    bytes[8] = static_cast<uint8_t>(top);
    bytes[9] = static_cast<uint8_t>(top >> 8);
    return bytes;
}

Extended BytesToExtended(const std::array<uint8_t, kExtendedSize>& bytes)
{
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | bytes[static_cast<size_t>(i)];
    unsigned top = bytes[8] | (static_cast<unsigned>(bytes[9]) << 8);
    bool negative = (top & 0x8000u) != 0;
    int exponent = static_cast<int>(top & 0x7FFFu);
    Extended magnitude = 0;
    if (exponent == kExtendedMaxExponent) {
        // The shift drops the explicit leading bit; what remains is zero for an infinity and
        // nonzero for a NaN.
        magnitude = (mantissa << 1) == 0 ? HUGE_VALL : std::nanl("");
    } else {
        // Exponent 0 shares the scale of exponent 1, matching the writer's smallest values. For
        // 1.0 the scale is -63, and 2^63 * 2^-63 is 1.
        int scale = (exponent == 0 ? 1 : exponent) - kExtendedBias - (kMantissaBits - 1);
        magnitude = std::ldexp(static_cast<Extended>(mantissa), scale);
    }
    return negative ? -magnitude : magnitude;
}

EPropertyStreamError::EPropertyStreamError(const std::string& what, int64_t offset)
    : EReadError("Property stream: " + what + " at offset " + std::to_string(offset))
    , FOffset(offset)
{
}
