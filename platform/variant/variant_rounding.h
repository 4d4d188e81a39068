#pragma once

#include "platform/variant/variant.h"

#include <cmath>
#include <cstdint>

// The roundings shared by the checked conversions and the operators, so a
// cast and an arithmetic result never round the same value two ways.
namespace variant_rounding {

// The whole range of a double below 2^63 converts to Int64 without overflow.
inline constexpr double TwoPow63 = 9223372036854775808.0;

// Rounds to nearest, ties to even; floats beyond Int64 and not-a-number raise.
inline int64_t RoundToInt64(double value, TVarType from, TVarType to)
{
    double rounded = std::nearbyint(value);
    if (!(rounded >= -TwoPow63 && rounded < TwoPow63))
        throw EVariantOverflowError(from, to);
    return static_cast<int64_t>(rounded);
}

// Ten-thousandths to units, rounding to nearest with ties to even.
inline int64_t CurrencyToInt64(int64_t tenThousandths)
{
    int64_t units = tenThousandths / CurrencyScale;
    int64_t rest = tenThousandths % CurrencyScale;
    int64_t half = CurrencyScale / 2;
    if (rest > half || (rest == half && units % 2 != 0))
        ++units;
    else if (rest < -half || (rest == -half && units % 2 != 0))
        --units;
    return units;
}

} // namespace variant_rounding
