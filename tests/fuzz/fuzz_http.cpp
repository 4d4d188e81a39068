#include "protocol/http_message.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Takes responses from arbitrary received bytes the way the transport does:
// every step must consume something or ask for more, within the area.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view area(reinterpret_cast<const char*>(data), size);
    for (;;) {
        THttpResponse r = TakeHttpResponse(area);
        if (r.Result == THttpTake::NeedMore)
            break;
        if (r.Consumed == 0 || r.Consumed > area.size() || r.Bytes.size() > HttpAreaSize / 2)
            __builtin_trap();
        area.remove_prefix(r.Consumed);
    }
    return 0;
}
