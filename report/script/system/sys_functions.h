#pragma once

#include "platform/core/exception.h"
#include "platform/core/object.h"

#include <cstdint>
#include <string>

class TvsScript;

// The names every script sees before anything else is registered: the
// built-in type names, True, False, nil and Null, the two indexing helpers,
// the exception variables a try statement fills, the Variant type codes and
// the system functions (conversions, formats, dates, strings, mathematics
// and the rest), all in the script given to the constructor. The module
// holds no state: each function works on its arguments alone.
class TvsSysFunctions final : public TObject {
public:
    explicit TvsSysFunctions(TvsScript& script);

    static constexpr const char* ctString = "ctString";
    static constexpr const char* ctDate = "ctDate";
    static constexpr const char* ctConv = "ctConv";
    static constexpr const char* ctFormat = "ctFormat";
    static constexpr const char* ctMath = "ctMath";
    static constexpr const char* ctOther = "ctOther";
};

// Enters the module first in the list AddRTTI makes, once.
void vsRegisterSysFunctions();

