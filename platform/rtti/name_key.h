#pragma once

#include <string>
#include <string_view>

// Class and property names compare without regard to ASCII case: their
// tables are keyed by the name with A-Z lowered.
inline std::string NameKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return key;
}
