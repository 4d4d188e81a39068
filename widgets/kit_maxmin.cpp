/*
 * Finds the largest or smallest element of an array in one left-to-right pass. The public array
 * routines hand their span, their own name for the error text and a strict comparison to Extreme,
 * which does the work. Nothing is shared between calls, so the comparison alone decides how odd
 * values behave.
 */
#include "widgets/kit_maxmin.h"

#include "platform/core/exception.h"
#include "platform/variant/variant_compare.h"

#include <utility>

namespace {

template<typename T>
void CheckNotEmpty(std::span<const T> values, const char* routine)
{
    if (values.empty())
        throw EInvalidOperation(std::string(routine) + ": the array is empty");
}

// A later element replaces the result only when strictly better, so among
// equal extremes the first is kept.
template<typename T, typename Better>
T Extreme(std::span<const T> values, const char* routine, Better better)
{
    // Must come before values[0], which has no element to read in an empty span.
    CheckNotEmpty(values, routine);
    // Starting from the first element rather than from zero keeps all-negative arrays right: {-5,
    // -2} gives -2 as the maximum.
    T result = values[0];
    for (size_t i = 1; i < values.size(); ++i)
        if (better(values[i], result))
            result = values[i];
    return result;
}

}

void SwapInt(int32_t& a, int32_t& b) { std::swap(a, b); }
void SwapInt64(int64_t& a, int64_t& b) { std::swap(a, b); }

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

int32_t MaxInteger(std::span<const int32_t> v) { return Extreme(v, "MaxInteger", [](int32_t a, int32_t b) { return a > b; }); }
int32_t MinInteger(std::span<const int32_t> v) { return Extreme(v, "MinInteger", [](int32_t a, int32_t b) { return a < b; }); }
int64_t MaxInt64(std::span<const int64_t> v) { return Extreme(v, "MaxInt64", [](int64_t a, int64_t b) { return a > b; }); }
int64_t MinInt64(std::span<const int64_t> v) { return Extreme(v, "MinInt64", [](int64_t a, int64_t b) { return a < b; }); }
double MaxFloat(std::span<const double> v) { return Extreme(v, "MaxFloat", [](double a, double b) { return !(a <= b); }); }
// Comparisons with a not-a-number are false, so one is passed over here unless it is the first
// element, which then stays.
double MinFloat(std::span<const double> v) { return Extreme(v, "MinFloat", [](double a, double b) { return a < b; }); }
TDateTime MaxDateTime(std::span<const TDateTime> v) { return Extreme(v, "MaxDateTime", [](double a, double b) { return a > b; }); }
TDateTime MinDateTime(std::span<const TDateTime> v) { return Extreme(v, "MinDateTime", [](double a, double b) { return a < b; }); }

TVariant MaxOf(std::span<const TVariant> v)
{
    // Any relationship but greater-than, including two values without an order, keeps the earlier
    // element.
    return Extreme(v, "MaxOf", [](const TVariant& a, const TVariant& b) { return VarCompare(a, b) == TVariantRelationship::vrGreaterThan; });
}

TVariant MinOf(std::span<const TVariant> v)
{
    return Extreme(v, "MinOf", [](const TVariant& a, const TVariant& b) { return VarCompare(a, b) == TVariantRelationship::vrLessThan; });
}
