// Arbitrary bytes through Acquire, the checks and every reply parser: once
// as they come off the line, and once wrapped in a frame with a good check
// (first byte the reply code, the rest its data) so that the parsers see
// valid frames of every shape.
#include "platform/core/exception.h"
#include "protocol/vesk_frame.h"
#include "tests/support/vesk_frames.h"

#include <vector>

namespace {

void ParseAll(TVeskReply& r, size_t size)
{
    int a, b, c;
    TDateTime t;
    std::vector<TVeskCellData> cells;
    std::vector<TVeskLinkData> links;
    std::vector<TVeskEvent> events;
    uint8_t mem[VeskMaxMemBytes];
    std::string n, p;
    TVeskRdrModes modes;
    TVeskTzData tz;
    TVeskRdrCfgData rdr;
    TVeskCfgData cfg;
    TVeskStateEx st;
    (void)r.GetIncomplete();
    (void)r.GetAsString();
    r.AsRdrModes(modes), r.AsCell(a, cells, b), r.AsTime(t), r.AsHoliday(a, b, t), r.AsTimeZone(a, tz);
    r.AsRdrCfg(a, rdr), r.AsCfg(cfg), r.AsLink(a, links, b), r.AsMem(a, mem), r.AsInfo(a, b, c);
    r.AsLocat(a, b), r.AsError(a), r.AsStateEx(st), r.AsEventSeq(a, events, b), r.AsOperator(a, b, n, p);
    try {
        (void)r.GetData(static_cast<int>(size % 300));
    } catch (const Exception&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TVeskReply raw;
    size_t half = size / 2;
    raw.Acquire(data, static_cast<int>(half));
    raw.Acquire(data + half, static_cast<int>(size - half));
    ParseAll(raw, size);

    if (size == 0 || size > VeskMaxData + 1)
        return 0;
    TBytes line = Escape(MakeFrame(VeskReplyStart, 1, data[0], TBytes(data + 1, data + size)));
    TVeskReply framed;
    framed.Acquire(line.data(), static_cast<int>(line.size()));
    ParseAll(framed, size);
    return 0;
}
