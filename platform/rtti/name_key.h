#pragma once

#include "platform/core/ascii_case.h"

#include <string>
#include <string_view>

// Class and property names compare without regard to ASCII case: their
// tables are keyed by the name with A-Z lowered.
inline std::string NameKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = AsciiLowerCase(c);
    return key;
}
