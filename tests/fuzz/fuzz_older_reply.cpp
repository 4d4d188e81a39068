// Arbitrary bytes through the older protocol's Acquire, the checks and every
// reply parser: once as they come off the line (split in two pieces), and
// once wrapped in a frame with a good check (first byte the reply code, the
// rest its data) so that the parsers see valid frames of every shape.
#include "devices/ivesk_frame.h"
#include "platform/core/exception.h"
#include "tests/support/vesk_frames.h"

namespace ivesk {

void ParseAll(TVeskReply& r, size_t size)
{
    int a, b, c;
    TDateTime t;
    std::vector<uint8_t> mem;
    TVeskStat st;
    TVeskEvent ev;
    TVeskRdrModes modes;
    TVeskDbCellData cell;
    TVeskTzData tz;
    TVeskRdrCfgData rdr;
    TVeskCfgData cfg;
    TVeskLinkData link;
    (void)r.GetIncomplete(), (void)r.GetValid(), (void)r.GetAsString(), (void)r.GetAddr();
    r.AsStat(st), r.AsEvent(ev), r.AsRdrModes(modes), r.AsDbCell(a, cell), r.AsTime(t), r.AsHoliday(a, b, t);
    r.AsTimeZone(a, tz), r.AsRdrCfg(a, rdr), r.AsCfg(cfg), r.AsLink(a, link), r.AsMem(a, mem), r.AsInfo(a, b, c);
    r.AsLocat(a, b);
    try {
        (void)r.GetData(static_cast<int>(size % 300));
    } catch (const Exception&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ivesk::TVeskReply raw;
    size_t cut = size ? data[0] % (size + 1) : 0;
    raw.Acquire(data, static_cast<int>(cut));
    raw.Acquire(data + cut, static_cast<int>(size - cut));
    ivesk::ParseAll(raw, size);

    if (size == 0 || size > VeskMaxData + 1)
        return 0;
    TBytes line = Escape(MakeFrame(VeskReplyStart, 1, data[0] % 16, TBytes(data + 1, data + size)));
    ivesk::TVeskReply framed;
    framed.Acquire(line.data(), static_cast<int>(line.size()));
    ivesk::ParseAll(framed, size);
    return 0;
}
