// The memory file of the simulator program: plain text, one record a line,
// "#" starting a comment. Only records that differ from a fresh controller
// are written; loading starts from a fresh controller, so nothing is lost.
//
//   cell <1..10000> <hex: 18 bytes used, 1 byte free>
//   reader <0..3> <hex: 8 bytes>        timezone <0..15> <hex: 24 bytes>
//   holiday <0..31> <hex: flags d m y>  link <0..99> <hex: 5 bytes>
//   config <hex: 12 bytes>              modes <hex: 4 bytes>
//   operator <0..31> <rights hex> <name hex|-> <password hex|->   (Windows-1251 bytes)
//   events <first> <next>               event <0..65535> <hex: 12 bytes>
//   state <hex: 4 bytes>                locat <value> <byte>
//   memory <address> <hex: 1..32 bytes>
#include "tools/simulator/sim_controller.h"

#include "platform/core/exception.h"
#include "platform/core/text_codec.h"
#include "tools/simulator/sim_frame.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

constexpr int MemoryRow = 32;

std::string CredentialHex(const std::string& text)
{
    std::string bytes = Utf8ToCp1251(text);
    return bytes.empty() ? "-" : SimHex(TSimBytes(bytes.begin(), bytes.end()));
}

template<typename T>
std::string RecordHex(const T& record)
{
    TSimBytes b;
    SimPut(b, record);
    return SimHex(b);
}

class TLineReader {
public:
    TLineReader(const std::string& line, std::string where)
        : FIn(line)
        , FWhere(std::move(where))
    {
    }

    [[noreturn]] void Fail(const std::string& what) const { throw Exception(FWhere + ": " + what); }

    std::string Word(const char* what)
    {
        std::string w;
        if (!(FIn >> w))
            Fail(std::string("missing ") + what);
        return w;
    }

    long Number(const char* what, long low, long high)
    {
        std::string w = Word(what);
        size_t used = 0;
        long v = 0;
        try {
            v = std::stol(w, &used, 10);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != w.size() || v < low || v > high)
            Fail(std::string("bad ") + what + " \"" + w + "\" (" + std::to_string(low) + " to " + std::to_string(high) + ")");
        return v;
    }

    TSimBytes Bytes(const char* what, size_t minCount, size_t maxCount)
    {
        std::string w = Word(what);
        TSimBytes b;
        if (!SimParseHex(w, b) || b.size() < minCount || b.size() > maxCount)
            Fail(std::string("bad ") + what + " \"" + w + "\"");
        return b;
    }

    std::string Credential(const char* what)
    {
        std::string w = Word(what);
        if (w == "-")
            return {};
        TSimBytes b;
        if (!SimParseHex(w, b) || b.empty() || b.size() > 8)
            Fail(std::string("bad ") + what + " \"" + w + "\"");
        return Cp1251ToUtf8(std::string(b.begin(), b.end()));
    }

    void End()
    {
        std::string extra;
        if (FIn >> extra)
            Fail("unexpected \"" + extra + "\"");
    }

private:
    std::istringstream FIn;
    std::string FWhere;
};

}

std::string TSimController::SaveToText() const
{
    std::ostringstream out;
    out << "# simulated controller memory\n";
    for (int i = 1; i <= SimCellCount; ++i)
        if (!(FCells[static_cast<size_t>(i - 1)] == TSimCell {}))
            out << "cell " << i << ' ' << RecordHex(FCells[static_cast<size_t>(i - 1)]) << '\n';
    for (int i = 0; i < SimReaderCount; ++i)
        if (!(FReaders[static_cast<size_t>(i)] == TSimReader {}))
            out << "reader " << i << ' ' << RecordHex(FReaders[static_cast<size_t>(i)]) << '\n';
    for (int i = 0; i < SimTimeZoneCount; ++i)
        if (!(FTimeZones[static_cast<size_t>(i)] == TSimTimeZone {}))
            out << "timezone " << i << ' ' << RecordHex(FTimeZones[static_cast<size_t>(i)]) << '\n';
    for (int i = 0; i < SimHolidayCount; ++i) {
        const TSimHoliday& h = FHolidays[static_cast<size_t>(i)];
        if (!(h == TSimHoliday {}))
            out << "holiday " << i << ' ' << SimHex({ h.Flags, h.Date[0], h.Date[1], h.Date[2] }) << '\n';
    }
    for (int i = 0; i < SimLinkCount; ++i)
        if (!(FLinks[static_cast<size_t>(i)] == TSimLink {}))
            out << "link " << i << ' ' << RecordHex(FLinks[static_cast<size_t>(i)]) << '\n';
    if (!(FConfig == TSimConfig {}))
        out << "config " << RecordHex(FConfig) << '\n';
    if (FModes != TSimReaderModes {})
        out << "modes " << SimHex(TSimBytes(FModes.begin(), FModes.end())) << '\n';
    for (int i = 0; i < SimOperatorCount; ++i) {
        const TSimOperator& op = FOperators[static_cast<size_t>(i)];
        if (!(op == TSimOperator {}))
            out << "operator " << i << ' ' << SimHex({ op.Rights }) << ' ' << CredentialHex(op.Name) << ' '
                << CredentialHex(op.Password) << '\n';
    }
    out << "events " << FEventFirst << ' ' << FEventNext << '\n';
    for (uint16_t i = FEventFirst; i != FEventNext; ++i)
        out << "event " << i << ' ' << RecordHex(FEvents[i]) << '\n';
    if (FState != TState {})
        out << "state " << SimHex(TSimBytes(FState.begin(), FState.end())) << '\n';
    if (FLocatValue != 0 || FLocatByte != 0)
        out << "locat " << FLocatValue << ' ' << FLocatByte << '\n';
    for (int a = 0; a < SimMemorySize; a += MemoryRow) {
        TSimBytes row(FMemory.begin() + a, FMemory.begin() + a + MemoryRow);
        if (row != TSimBytes(MemoryRow, 0))
            out << "memory " << a << ' ' << SimHex(row) << '\n';
    }
    return out.str();
}

void TSimController::LoadFromText(const std::string& text, const std::string& source)
{
    TSimController next;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        TLineReader r(line, source + ":" + std::to_string(number));
        std::string kind;
        std::istringstream peek(line);
        if (!(peek >> kind) || kind[0] == '#')
            continue;
        r.Word("record kind");
        if (kind == "cell") {
            int i = static_cast<int>(r.Number("cell index", 1, SimCellCount));
            TSimBytes b = r.Bytes("cell bytes", 1, SimUsedCellSize);
            TSimCell c;
            int used = 0;
            if (!SimGetCell(b.data(), static_cast<int>(b.size()), c, used) || used != static_cast<int>(b.size()))
                r.Fail("a used cell takes 18 bytes, a free one 1");
            next.FCells[static_cast<size_t>(i - 1)] = c;
        } else if (kind == "reader") {
            int i = static_cast<int>(r.Number("reader index", 0, SimReaderCount - 1));
            next.FReaders[static_cast<size_t>(i)] = SimGetReader(r.Bytes("reader bytes", SimReaderSize, SimReaderSize).data());
        } else if (kind == "timezone") {
            int i = static_cast<int>(r.Number("time zone index", 0, SimTimeZoneCount - 1));
            next.FTimeZones[static_cast<size_t>(i)] = SimGetTimeZone(r.Bytes("time zone bytes", SimTimeZoneSize, SimTimeZoneSize).data());
        } else if (kind == "holiday") {
            int i = static_cast<int>(r.Number("holiday index", 0, SimHolidayCount - 1));
            TSimBytes b = r.Bytes("holiday bytes", 4, 4);
            next.FHolidays[static_cast<size_t>(i)] = { b[0], { b[1], b[2], b[3] } };
        } else if (kind == "link") {
            int i = static_cast<int>(r.Number("link index", 0, SimLinkCount - 1));
            next.FLinks[static_cast<size_t>(i)] = SimGetLink(r.Bytes("link bytes", SimLinkSize, SimLinkSize).data());
        } else if (kind == "config") {
            next.FConfig = SimGetConfig(r.Bytes("config bytes", SimConfigSize, SimConfigSize).data());
        } else if (kind == "modes") {
            TSimBytes b = r.Bytes("reader modes", 4, 4);
            std::copy(b.begin(), b.end(), next.FModes.begin());
        } else if (kind == "operator") {
            int i = static_cast<int>(r.Number("operator index", 0, SimOperatorCount - 1));
            TSimOperator& op = next.FOperators[static_cast<size_t>(i)];
            op.Rights = r.Bytes("operator rights", 1, 1)[0];
            op.Name = r.Credential("operator name");
            op.Password = r.Credential("operator password");
        } else if (kind == "events") {
            next.FEventFirst = static_cast<uint16_t>(r.Number("first event", 0, SimEventSlots - 1));
            next.FEventNext = static_cast<uint16_t>(r.Number("next event", 0, SimEventSlots - 1));
        } else if (kind == "event") {
            int i = static_cast<int>(r.Number("event index", 0, SimEventSlots - 1));
            next.FEvents[static_cast<size_t>(i)] = SimGetEvent(r.Bytes("event bytes", SimEventSize, SimEventSize).data());
        } else if (kind == "state") {
            TSimBytes b = r.Bytes("state bytes", 4, 4);
            std::copy(b.begin(), b.end(), next.FState.begin());
        } else if (kind == "locat") {
            next.FLocatValue = static_cast<int>(r.Number("locat value", 0, 65535));
            next.FLocatByte = static_cast<int>(r.Number("locat byte", 0, 255));
        } else if (kind == "memory") {
            int a = static_cast<int>(r.Number("memory address", 0, SimMemorySize - 1));
            TSimBytes b = r.Bytes("memory bytes", 1, MemoryRow);
            if (a + static_cast<int>(b.size()) > SimMemorySize)
                r.Fail("memory row runs past the end of memory");
            std::copy(b.begin(), b.end(), next.FMemory.begin() + a);
        } else {
            r.Fail("unknown record kind \"" + kind + "\"");
        }
        r.End();
    }
    // Only the memory comes from the file; the clock and the knobs stay.
    FCells = std::move(next.FCells);
    FReaders = next.FReaders;
    FTimeZones = next.FTimeZones;
    FHolidays = next.FHolidays;
    FLinks = next.FLinks;
    FConfig = next.FConfig;
    FModes = next.FModes;
    FOperators = next.FOperators;
    FEvents = std::move(next.FEvents);
    FEventFirst = next.FEventFirst;
    FEventNext = next.FEventNext;
    FState = next.FState;
    FLocatValue = next.FLocatValue;
    FLocatByte = next.FLocatByte;
    FMemory = std::move(next.FMemory);
}

void TSimController::SaveToFile(const std::string& fileName) const
{
    // Written beside the target and renamed over it, so that a failed save
    // never leaves a half-written memory file.
    std::string temp = fileName + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << SaveToText();
        out.flush();
        if (!out)
            throw Exception("Simulator: cannot write the memory file " + temp);
    }
    if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
        std::remove(temp.c_str());
        throw Exception("Simulator: cannot replace the memory file " + fileName);
    }
}

void TSimController::LoadFromFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw Exception("Simulator: cannot open the memory file " + fileName);
    std::ostringstream text;
    text << in.rdbuf();
    LoadFromText(text.str(), fileName);
}
