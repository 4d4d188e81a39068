// Arbitrary bytes through Acquire, the checks and every reply parser: once
// as they come off the line, and once wrapped in a frame with a good check
// (first byte the reply code, the rest its data) so that the parsers see
// valid frames of every shape.
#include "platform/core/exception.h"
#include "protocol/vesk_frame.h"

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
    std::vector<uint8_t> frame { VeskReplyStart, 1, static_cast<uint8_t>(size - 1), data[0] };
    frame.insert(frame.end(), data + 1, data + size);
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
    TVeskReply framed;
    framed.Acquire(line.data(), static_cast<int>(line.size()));
    ParseAll(framed, size);
    return 0;
}
