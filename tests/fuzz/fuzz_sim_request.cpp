// Arbitrary bytes into the simulator's input paths: the stream decoder (fed
// in two pieces), the controller with the bytes as one request's code and
// data, once with and once without a login session, and the memory-file
// reader with the bytes as text.
#include "platform/core/exception.h"
#include "tools/simulator/sim_controller.h"
#include "tools/simulator/sim_frame.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSimController controller;
    TSimFrameDecoder decoder;
    size_t half = size / 2;
    decoder.Feed(data, half);
    for (const TSimFrame& f : decoder.Feed(data + half, size - half))
        controller.Handle(static_cast<uint8_t>(f.Code()), f.Data(), nullptr);
    if (size > 0 && size <= 256) {
        TSimBytes d(data + 1, data + size);
        TSimSession session { 0 };
        controller.Handle(data[0], d, nullptr);
        controller.Handle(data[0], d, &session);
    }
    try {
        controller.LoadFromText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    } catch (const Exception&) {
    }
    return 0;
}
