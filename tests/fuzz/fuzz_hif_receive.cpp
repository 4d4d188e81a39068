// Arbitrary bytes into the host interface's receive buffer, in pieces cut
// where the input says, with the framing handled after each piece (the line
// sometimes quiet), and every good frame decoded as an event message.
#include "devices/aswhif_frame.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct TSink final : THifReceiverSink {
    THifReceiver* Receiver { nullptr };
    size_t Replies { 0 };
    void SendReply(uint8_t reply) override
    {
        if (reply != HifAck && reply != HifNak)
            abort();
        ++Replies;
    }
    void GoodFrame(std::string_view text) override
    {
        if (text.empty())
            abort();
        THifEvent e = HifDecodeEvent(text);
        (void)e;
    }
    void RecvError() override {}
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    TSink sink;
    THifReceiver r(sink);
    r.SetMaxRepeats(3 + data[0] % 5);
    size_t at = 1;
    while (at < size) {
        // Each piece: a length byte, then that many bytes of line input.
        size_t piece = std::min<size_t>(data[at] % 64 + 1, size - at - 1);
        bool quiet = (data[at] & 0x80) != 0;
        ++at;
        r.Append(data + at, static_cast<int>(piece));
        at += piece;
        r.HandleAcc(quiet);
        if (r.Buffer().size() > static_cast<size_t>(THifReceiver::BufferSize))
            abort();
    }
    // A quiet line leaves nothing but a frame's start behind.
    r.HandleAcc(true);
    if (!r.Empty())
        abort();
    // The line's own framing always reads back.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        if (c == 0x02 || c == 0x17 || c == 0x03)
            c = 'x';
    std::string frame = HifFrame(text);
    r.Append(reinterpret_cast<const uint8_t*>(frame.data()), static_cast<int>(std::min<size_t>(frame.size(), 32000)));
    r.HandleAcc(false);
    return 0;
}
