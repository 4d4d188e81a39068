// The older protocol's frames through their whole road, one request/reply
// pair of each kind per iteration: build the request, pack it for the line,
// receive the controller's escaped reply and parse it.
#include "devices/ivesk_frame.h"
#include "tests/support/vesk_frames.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace ivesk {
namespace {

// Ties each request builder to the parser of the reply that answers it, so that one loop can drive
// unlike message kinds through the same steps. Pairs() fills the table and turns each reply's code
// and data into finished line bytes; BM_OlderFramePairs calls it once before timing and then only
// reads the table. The timed part is therefore the request side and the receiving side, with the
// std::function calls and the construction of both frame objects included.
struct TPair {
    std::function<void(TVeskRequest&)> Build;
    // Returns the typed parser's own verdict; the decoded values land in locals of the lambda and
    // are dropped, so success is checked but not content.
    std::function<bool(TVeskReply&)> Parse;
    uint8_t ReplyCode;
    TBytes ReplyData;
    // Left empty by the initializers in Pairs(), which fills it from ReplyCode and ReplyData in
    // its last loop.
    TBytes Line;
};

std::vector<TPair> Pairs()
{
    // Static, so the SetDbCell lambda can name it without a capture and still read it after
    // Pairs() has returned.
    static TVeskDbCellData cell { 1, 0x1234, 45000, 46000, 0x1111, { 1, 2, 3, 4 }, 9 };
    std::vector<TPair> pairs = {
        { [](TVeskRequest& r) { r.NoDataRequest(1, cmdStat); }, [](TVeskReply& r) { TVeskStat d; return r.AsStat(d); },
          repStat, Hex("01 02 03 04 05"), {} },
        { [](TVeskRequest& r) { r.NoDataRequest(1, cmdEvent); }, [](TVeskReply& r) { TVeskEvent d; return r.AsEvent(d); },
          repEvent, Hex("0C 0C 1A 11 2D 3B 07 02 34 12"), {} },
        { [](TVeskRequest& r) { r.SetTime(1, 46368.5); }, [](TVeskReply& r) { TDateTime t; return r.AsTime(t); },
          repTime, Hex("0C 0C 1A 11 2D 3B"), {} },
        { [](TVeskRequest& r) { r.SetDbCell(1, 7, cell); },
          [](TVeskReply& r) { int c; TVeskDbCellData d; return r.AsDbCell(c, d); }, repDbCell,
          Hex("07 00 01 34 12 05 03 18 1F 0C 19 11 11 01 02 03 04 09"), {} },
        { [](TVeskRequest& r) { r.SetHoliday(1, 3, 1, 46000); },
          [](TVeskReply& r) { int h, f; TDateTime d; return r.AsHoliday(h, f, d); }, repHoliday, Hex("03 01 09 05 1B"), {} },
        { [](TVeskRequest& r) { r.SetTimeZone(1, 2, TVeskTzData {}); },
          [](TVeskReply& r) { int z; TVeskTzData d; return r.AsTimeZone(z, d); }, repTimeZone, TBytes(25, 0x11), {} },
        { [](TVeskRequest& r) { r.SetRdrCfg(1, 1, TVeskRdrCfgData {}); },
          [](TVeskReply& r) { int n; TVeskRdrCfgData d; return r.AsRdrCfg(n, d); }, repRdrCfg, TBytes(9, 2), {} },
        { [](TVeskRequest& r) { r.SetCfg(1, TVeskCfgData {}); }, [](TVeskReply& r) { TVeskCfgData d; return r.AsCfg(d); },
          repCfg, TBytes(6, 0xF1), {} },
        { [](TVeskRequest& r) { r.SetLink(1, 4, TVeskLinkData {}); },
          [](TVeskReply& r) { int n; TVeskLinkData d; return r.AsLink(n, d); }, repLink, TBytes(6, 4), {} },
        { [](TVeskRequest& r) { r.GetMem(1, 0x100, 32); },
          [](TVeskReply& r) { int a; std::vector<uint8_t> b; return r.AsMem(a, b); }, repMem, TBytes(35, 0x2B), {} },
        { [](TVeskRequest& r) { r.NoDataRequest(1, cmdInfo); },
          [](TVeskReply& r) { int a, b, c; return r.AsInfo(a, b, c); }, repInfo, TBytes(7, 1), {} },
        { [](TVeskRequest& r) { r.NoDataRequest(1, cmdGetLocat); },
          [](TVeskReply& r) { int c, a; return r.AsLocat(c, a); }, repLocat, Hex("04 03 05"), {} },
        { [](TVeskRequest& r) { r.SetRdrModes(1, TVeskRdrModes {}); },
          [](TVeskReply& r) { TVeskRdrModes d; return r.AsRdrModes(d); }, repRdrModes, Hex("01 02 03 04"), {} },
    };
    // By reference, since the line must be stored in the table's own element and not in a copy.
    for (TPair& p : pairs)
        p.Line = Escape(MakeFrame(VeskReplyStart, 1, p.ReplyCode, p.ReplyData));
    return pairs;
}

void BM_OlderFramePairs(benchmark::State& state)
{
    // Thirteen pairs, so one iteration counts as 26 frames in the items processed.
    const std::vector<TPair> pairs = Pairs();
    for (auto _ : state) {
        for (const TPair& p : pairs) {
            // A new request and reply for each pair, so no state carries over from the previous
            // kind.
            TVeskRequest request;
            p.Build(request);
            request.SetPacked(true);
            benchmark::DoNotOptimize(request.GetPtr());
            TVeskReply reply;
            reply.Acquire(p.Line.data(), static_cast<int>(p.Line.size()));
            // A failed parse marks the whole run as an error, though the remaining pairs of this
            // pass still run.
            if (!p.Parse(reply))
                state.SkipWithError("a reply did not parse");
        }
    }
    // Each pair is two frames: the request and its reply.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()) * 2);
}
BENCHMARK(BM_OlderFramePairs);

}

}
