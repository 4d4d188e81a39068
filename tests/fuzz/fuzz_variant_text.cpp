// Arbitrary text through the variant conversions and comparisons that read
// it: numbers with the settings' separator, dates, Boolean names.
#include "platform/core/float_text.h"
#include "platform/variant/variant_compare.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TVariant text(std::string(reinterpret_cast<const char*>(data), size));
    const TVarType targets[] = { varSmallint, varInteger, varSingle, varDouble, varCurrency, varDate, varBoolean,
        varShortInt, varByte, varWord, varLongWord, varInt64 };
    for (TVarType target : targets) {
        try {
            TVariant converted = VarAsType(text, target);
            (void)VarToStr(converted);
            (void)VarCompare(text, converted);
        } catch (const EVariantError&) {
        }
    }
    double value = 0;
    if (TryStrToFloat(text.AsString(), value))
        (void)FloatToStr(value);
    return 0;
}
