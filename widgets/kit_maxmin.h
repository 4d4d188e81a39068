#pragma once

#include "platform/core/date_time.h"
#include "platform/variant/variant.h"

#include <cstdint>
#include <span>

// The kit's small numeric routines. The array routines return the first
// extreme element; an empty array is refused with EInvalidOperation (there
// is no element to return).

void SwapInt(int32_t& a, int32_t& b);
inline void SwapLong(int32_t& a, int32_t& b) { SwapInt(a, b); }
void SwapInt64(int64_t& a, int64_t& b);

int32_t Max(int32_t a, int32_t b);
int32_t Min(int32_t a, int32_t b);

int32_t MaxInteger(std::span<const int32_t> values);
int32_t MinInteger(std::span<const int32_t> values);
int64_t MaxInt64(std::span<const int64_t> values);
int64_t MinInt64(std::span<const int64_t> values);
// A not-a-number element replaces the maximum found so far, as it does not
// compare as less than or equal to it.
double MaxFloat(std::span<const double> values);
double MinFloat(std::span<const double> values);
TDateTime MaxDateTime(std::span<const TDateTime> values);
TDateTime MinDateTime(std::span<const TDateTime> values);
// A copy of the largest, the smallest element by VarCompare; its errors (an
// array element, a text that is no number beside a number) pass through.
TVariant MaxOf(std::span<const TVariant> values);
TVariant MinOf(std::span<const TVariant> values);
