#include "report/output/export/vez_net_utils.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any text decodes to its length's share of bytes (plus at most the one
// partial byte), and any bytes come back from their encoding unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view unpadded = text;
    while (!unpadded.empty() && unpadded.back() == '=')
        unpadded.remove_suffix(1);
    size_t expected = unpadded.size() * 3 / 4;
    std::string decoded = Base64Decode(text);
    if (decoded.size() != expected && decoded.size() != expected + 1)
        __builtin_trap();
    if (Base64Decode(Base64Encode(text)) != text)
        __builtin_trap();
    return 0;
}
