// Arbitrary patterns through the picture formatters templates and scripts
// call: the first eight bytes are the value (a double, as any bits), the rest
// the picture for numbers and for dates.
#include "platform/core/classic_date_format.h"
#include "platform/core/exception.h"
#include "platform/core/float_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(double))
        return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    std::string pattern(reinterpret_cast<const char*>(data) + sizeof value, size - sizeof value);
    (void)FormatFloat(pattern, value);
    try {
        (void)FormatDateTimeClassic(pattern, value);
        (void)Round(value);
    } catch (const EConvertError&) {
        // a value that is no date or no whole number: refused, as it should be
    }
    return 0;
}
