#include "platform/core/integer_text.h"

#include <charconv>

TIntegerText ReadIntegerText(std::string_view text, int64_t lo, int64_t hi, int64_t& value)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return TIntegerText::NotANumber;
    const char* begin = text.data() + first;
    const char* end = text.data() + text.size();
    // from_chars takes a minus but no plus: a plus is stepped over, and only
    // where a digit follows, so that "+-5" stays refused.
    if (*begin == '+' && end - begin > 1 && begin[1] >= '0' && begin[1] <= '9')
        ++begin;
    if (*begin != '-' && (*begin < '0' || *begin > '9'))
        return TIntegerText::NotANumber;
    int64_t read = 0;
    auto [ptr, ec] = std::from_chars(begin, end, read);
    if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return TIntegerText::NotANumber;
    if (ec == std::errc::result_out_of_range || read < lo || read > hi)
        return TIntegerText::OutOfRange;
    value = read;
    return TIntegerText::Ok;
}
