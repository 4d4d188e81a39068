#include "report/script/runtime/source_pos.h"

#include <charconv>
#include <limits>

namespace {

// The leading decimal number of the text, blanks before it and a sign
// allowed, saturated; 0 when there is none.
int LeadingNumber(std::string_view text)
{
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos)
        return 0;
    text.remove_prefix(at);
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

TvsSourcePos TvsSourcePos::FromText(std::string_view text)
{
    if (text.empty())
        return {};
    size_t colon = text.find(':');
    int line = LeadingNumber(text.substr(0, colon));
    int column = colon == std::string_view::npos ? 0 : LeadingNumber(text.substr(colon + 1));
    return At(line, column);
}

std::string TvsSourcePos::Text() const
{
    if (!Known)
        return {};
    // Two numbers of at most eleven characters each and the colon.
    char buffer[24];
    char* const last = buffer + sizeof buffer;
    char* end = std::to_chars(buffer, last - 12, Line).ptr;
    *end = ':';
    end = std::to_chars(end + 1, last, Column).ptr;
    return std::string(buffer, end);
}
