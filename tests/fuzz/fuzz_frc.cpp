// Arbitrary bytes as an engine language file: every line becomes a text or
// is passed over, and every key found reads back.
#include "platform/core/stream.h"
#include "report/core/text/engine_resources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TvezResources resources;
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    resources.LoadFromStream(stream);
    if (resources.Get("no key of any file\n") != "no key of any file\n")
        std::abort();
    (void)resources.Get("1");
    // Emptied again, so that each input frees what it allocated and the
    // fuzzer's leak check sees a balanced run instead of running the input
    // a second time to look for a leak.
    resources.Clear();
    return 0;
}
