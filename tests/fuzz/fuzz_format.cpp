// Arbitrary format texts and arguments through the classic formatter of
// reports and scripts. The first byte gives the number of arguments (0 to
// 7); each argument is a kind byte and its bytes (an integer, a double as
// any bits, a text of up to 255 bytes, a Boolean, an object or nil); the
// rest is the format text. Refusals are EConvertError; what is formatted
// can never grow beyond what the placeholders' limits allow.
#include "platform/core/exception.h"
#include "platform/core/format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TObject object;
    size_t pos = 0;
    auto take = [&](void* out, size_t n) {
        size_t got = std::min(n, size - pos);
        std::memset(out, 0, n);
        std::memcpy(out, data + pos, got);
        pos += got;
    };
    uint8_t count = 0;
    take(&count, 1);
    std::vector<TFormatArg> args;
    size_t longest = 0;
    for (int i = 0; i < (count & 7); ++i) {
        uint8_t kind = 0, length = 0;
        int64_t integer = 0;
        double number = 0;
        take(&kind, 1);
        switch (kind % 6) {
        case 0: take(&integer, sizeof integer); args.emplace_back(integer); break;
        case 1: take(&number, sizeof number); args.emplace_back(number); break;
        case 2: {
            take(&length, 1);
            size_t n = std::min<size_t>(length, size - pos);
            args.emplace_back(std::string(reinterpret_cast<const char*>(data) + pos, n));
            pos += n;
            longest = std::max(longest, n);
            break;
        }
        case 3: args.emplace_back(kind >= 128); break;
        case 4: args.emplace_back(TFormatObject(&object)); break;
        default: args.emplace_back(TFormatObject(nullptr)); break;
        }
    }
    std::string_view format(reinterpret_cast<const char*>(data) + pos, size - pos);
    std::string kinds;
    (void)FormatPlaceholders(format, kinds);
    try {
        std::string out = Format(format, TFormatArgs(args.data(), args.size()));
        // Each placeholder takes at least two bytes of the text and gives at
        // most its width, its 1000 zeros or an argument's text, and a number.
        if (out.size() > format.size() + format.size() / 2 * (MaxFormatWidth + longest + 64))
            std::abort();
    } catch (const EConvertError&) {
        // a malformed placeholder or a mismatched argument: refused, as it should be
    }
    return 0;
}
