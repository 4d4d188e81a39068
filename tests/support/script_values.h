#pragma once

// The scripts' tests' shorthand for a whole-number value, shared so that
// every suite writes it the same way.

#include "platform/variant/variant.h"

#include <cstdint>

inline TVariant I(int32_t v) { return TVariant(v); }
