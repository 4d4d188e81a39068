// One request through its whole road: build, escape for the line, receive
// as a reply, unescape and parse.
#include "protocol/vesk_frame.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Turns an escaped request into the escaped reply a controller would send
// with the same data (start byte and code changed, check recomputed).
std::vector<uint8_t> AsReplyLine(const TVeskRequest& request, uint8_t code)
{
    std::vector<uint8_t> frame(static_cast<size_t>(request.GetDataLen()) + 4);
    frame[0] = VeskReplyStart;
    frame[1] = request.GetBuf(1);
    frame[2] = request.GetBuf(2);
    frame[3] = code;
    for (int i = 0; i < request.GetDataLen(); ++i)
        frame[static_cast<size_t>(4 + i)] = request.GetBuf(4 + i);
    uint16_t fcs = static_cast<uint16_t>(~VeskFcs16(0xFFFF, frame.data(), static_cast<int>(frame.size())));
    frame.push_back(static_cast<uint8_t>(fcs & 0xFF));
    frame.push_back(static_cast<uint8_t>(fcs >> 8));
    std::vector<uint8_t> line { frame[0] };
    for (size_t i = 1; i < frame.size(); ++i) {
        if (VeskNeedsEscape(frame[i])) {
            line.push_back(VeskEscape);
            line.push_back(static_cast<uint8_t>(~frame[i]));
        } else {
            line.push_back(frame[i]);
        }
    }
    return line;
}

void BM_CellRunRoundTrip(benchmark::State& state)
{
    std::vector<TVeskCellData> cells(13);
    for (size_t i = 0; i < cells.size(); ++i) {
        cells[i].Flags = 1;
        cells[i].Number = 0xF1F2F300u + static_cast<uint32_t>(i);
        cells[i].Activate = EncodeDate(2024, 1, 1);
    }
    TVeskRequest seed;
    seed.SetCellSeq(1, 1, cells.data(), 13);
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
        reply.SetPacked(false);
        benchmark::DoNotOptimize(reply.GetValid());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallFrameRoundTrip);

}
