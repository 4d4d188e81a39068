// One request through its whole road: build, escape for the line, receive
// as a reply, unescape and parse.
#include "protocol/vesk_frame.h"
#include "tests/support/vesk_frames.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The escaped reply a controller would send with the request's data.
std::vector<uint8_t> AsReplyLine(const TVeskRequest& request, uint8_t code)
{
    // Byte 1 of the request's buffer and the request's own data go back into the reply, so the
    // frame matches the request it is built from; only the start byte and the code differ.
    return Escape(MakeFrame(VeskReplyStart, request.GetBuf(1), code, RequestData(request)));
}

void BM_CellRunRoundTrip(benchmark::State& state)
{
    // The literal 13 passed to both SetCellSeq calls must match this size, since a bare pointer
    // carries no length.
    std::vector<TVeskCellData> cells(13);
    for (size_t i = 0; i < cells.size(); ++i) {
        cells[i].Flags = 1;
        // Each cell gets its own number, from 0xF1F2F300 up to 0xF1F2F30C for i = 12.
        cells[i].Number = 0xF1F2F300u + static_cast<uint32_t>(i);
        cells[i].Activate = EncodeDate(2024, 1, 1);
    }
    TVeskRequest seed;
    seed.SetCellSeq(1, 1, cells.data(), 13);
    // Built once ahead of the loop, so making the reply is not timed.
    std::vector<uint8_t> line = AsReplyLine(seed, vrCell);
    for (auto _ : state) {
        TVeskRequest r;
        r.SetCellSeq(1, 1, cells.data(), 13);
        r.SetPacked(true);
        benchmark::DoNotOptimize(r.GetPtr());
        TVeskReply reply;
        reply.Acquire(line.data(), static_cast<int>(line.size()));
        int first, count;
        std::vector<TVeskCellData> out;
        benchmark::DoNotOptimize(reply.AsCell(first, out, count));
    }
    // An item is one round trip, not one cell: cells per second are 13 times the figure.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CellRunRoundTrip);

void BM_SmallFrameRoundTrip(benchmark::State& state)
{
    TVeskRequest seed;
    seed.GetTime(0x11);
    std::vector<uint8_t> line = AsReplyLine(seed, vrDone);
    for (auto _ : state) {
        TVeskRequest r;
        r.GetTime(0x11);
        r.SetPacked(true);
        benchmark::DoNotOptimize(r.GetPtr());
        TVeskReply reply;
        reply.Acquire(line.data(), static_cast<int>(line.size()));
        // Nothing is parsed out of this reply, so it is unpacked explicitly before its validity is
        // read.
        reply.SetPacked(false);
        benchmark::DoNotOptimize(reply.GetValid());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallFrameRoundTrip);

}
