// Arbitrary bytes from the line through Acquire, the checks and every reply
// parser.
#include "platform/core/exception.h"
#include "protocol/vesk_frame.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TVeskReply reply;
    size_t half = size / 2;
    reply.Acquire(data, static_cast<int>(half));
    reply.Acquire(data + half, static_cast<int>(size - half));
    (void)reply.GetIncomplete();
    (void)reply.GetAsString();
    {
        TVeskReply& r = reply;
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
        r.AsRdrModes(modes), r.AsCell(a, cells, b), r.AsTime(t), r.AsHoliday(a, b, t), r.AsTimeZone(a, tz);
        r.AsRdrCfg(a, rdr), r.AsCfg(cfg), r.AsLink(a, links, b), r.AsMem(a, mem), r.AsInfo(a, b, c);
        r.AsLocat(a, b), r.AsError(a), r.AsStateEx(st), r.AsEventSeq(a, events, b), r.AsOperator(a, b, n, p);
        try {
            (void)r.GetData(static_cast<int>(size % 300));
        } catch (const Exception&) {
        }
    }
    return 0;
}
