// The memory file of the simulator program: plain text, one record a line,
// "#" starting a comment. Only records that differ from a fresh controller
// (its factory defaults) are written; loading starts from a fresh controller, so nothing is lost.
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
#include "platform/core/file_io.h"
#include "platform/core/text_codec.h"
#include "tools/simulator/sim_frame.h"

#include <functional>
#include <sstream>

namespace {

// Memory is saved in rows of this many bytes. SimMemorySize has to be a multiple of it, or the
// last row in SaveToText would run past the end: 65536 / 32 = 2048 full rows.
constexpr int MemoryRow = 32;
// Every record of a full memory, written out, stays well below this.
constexpr size_t MaxMemoryFile = 16u << 20;

// An empty credential becomes "-", because the fields of a line are split at blanks and an empty
// one would vanish, making the password read as the name.
std::string CredentialHex(const std::string& text)
{
    std::string bytes = Utf8ToCp1251(text);
    return bytes.empty() ? "-" : SimHex(TSimBytes(bytes.begin(), bytes.end()));
}

// The record's type picks the matching SimPut overload, so the text holds the same bytes as the
// wire form. TSimHoliday has no such overload, and SaveToText lists its four bytes itself.
template<typename T>
std::string RecordHex(const T& record)
{
    TSimBytes b;
    SimPut(b, record);
    return SimHex(b);
}

// Reads one line of the file field by field. Word, and through it Number, Bytes and Credential,
// takes the next blank-separated word, so the calls must follow the order of the fields, with End
// last. A wrong field throws through Fail with the place in front, for example: memory.txt:12: bad
// cell index "0" (1 to 10000).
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

    // The whole word has to be a decimal number: for "12x" stol stops after two characters, used
    // is 2 and not 3, and the word is refused. Text that is no number, or too big for a long,
    // throws in stol and is refused the same way, since used becomes 0 and a word from Word is not
    // empty.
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

    // The limits count bytes, not digits, and are themselves allowed. Callers that pass the same
    // value twice get exactly the length that the SimGet functions read without checking.
    TSimBytes Bytes(const char* what, size_t minCount, size_t maxCount)
    {
        std::string w = Word(what);
        TSimBytes b;
        if (!SimParseHex(w, b) || b.size() < minCount || b.size() > maxCount)
            Fail(std::string("bad ") + what + " \"" + w + "\"");
        return b;
    }

    // The inverse of CredentialHex: "-" gives an empty string. The limit of 8 applies to the
    // Windows-1251 bytes, so to 16 hex digits, and not to the UTF-8 text returned, which may be
    // longer.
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

    // Refuses leftover words, so that a line with a field too many is not half accepted.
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
    // Cells are numbered from 1 but stored from 0, so cell 1 is FCells[0]. The other tables use
    // the same number for both.
    for (int i = 1; i <= SimCellCount; ++i)
        if (!(FCells[static_cast<size_t>(i - 1)] == TSimCell {}))
            out << "cell " << i << ' ' << RecordHex(FCells[static_cast<size_t>(i - 1)]) << '\n';
    for (int i = 0; i < SimReaderCount; ++i)
        if (!(FReaders[static_cast<size_t>(i)] == SimFactoryReader))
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
        if (!(FLinks[static_cast<size_t>(i)] == SimFactoryLink))
            out << "link " << i << ' ' << RecordHex(FLinks[static_cast<size_t>(i)]) << '\n';
    if (!(FConfig == SimFactoryConfig))
        out << "config " << RecordHex(FConfig) << '\n';
    if (FModes != SimFactoryModes)
        out << "modes " << SimHex(TSimBytes(FModes.begin(), FModes.end())) << '\n';
    for (int i = 0; i < SimOperatorCount; ++i) {
        const TSimOperator& op = FOperators[static_cast<size_t>(i)];
        if (!(op == TSimOperator {}))
            out << "operator " << i << ' ' << SimHex({ op.Rights }) << ' ' << CredentialHex(op.Name) << ' '
                << CredentialHex(op.Password) << '\n';
    }
    out << "events " << FEventFirst << ' ' << FEventNext << '\n';
    // FEventNext is one past the last event, and equal pointers write no event lines. The 16-bit
    // index wraps by itself: from first 65534 to next 1 the loop writes events 65534, 65535 and 0.
    // A wider type would run past slot 65535 instead.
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

// Works in two passes: the first turns each record line into a checked value and a closure that
// stores it, the second runs the closures. A bad line throws during the first pass, naming source
// and line number, and the present memory is kept.
void TSimController::LoadFromText(const std::string& text, const std::string& source)
{
    // Every line is checked before the memory is touched; the records are
    // then put into a fresh memory in file order.
    std::vector<std::function<void(TSimController&)>> apply;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        TLineReader r(line, source + ":" + std::to_string(number));
        std::string kind;
        // A second stream looks at the first word, because a blank line must be skipped here while
        // TLineReader::Word would throw on it.
        std::istringstream peek(line);
        if (!(peek >> kind) || kind[0] == '#')
            continue;
        // Moves the reader past the kind already seen through peek, so that the next call gets the
        // first field.
        r.Word("record kind");
        if (kind == "cell") {
            int i = static_cast<int>(r.Number("cell index", 1, SimCellCount));
            TSimBytes b = r.Bytes("cell bytes", 1, SimUsedCellSize);
            TSimCell c;
            int used = 0;
            // The Flags byte decides how many bytes belong to the cell, so the count used is
            // compared with the count given. Eighteen bytes with Flags 00 are refused, as a free
            // cell uses 1; five bytes with Flags 01 are refused as too few.
            if (!SimGetCell(b.data(), static_cast<int>(b.size()), c, used) || used != static_cast<int>(b.size()))
                r.Fail("a used cell takes 18 bytes, a free one 1");
            // The closure holds copies of the index and the record, because the locals are gone
            // when the second pass runs.
            apply.push_back([i, c](TSimController& m) { m.SetCell(i, c); });
        } else if (kind == "reader") {
            int i = static_cast<int>(r.Number("reader index", 0, SimReaderCount - 1));
            // The exact length keeps the reads of SimGetReader within the vector, a temporary that
            // lives until the end of this statement.
            TSimReader v = SimGetReader(r.Bytes("reader bytes", SimReaderSize, SimReaderSize).data());
            apply.push_back([i, v](TSimController& m) { m.SetReader(i, v); });
        } else if (kind == "timezone") {
            int i = static_cast<int>(r.Number("time zone index", 0, SimTimeZoneCount - 1));
            TSimTimeZone v = SimGetTimeZone(r.Bytes("time zone bytes", SimTimeZoneSize, SimTimeZoneSize).data());
            apply.push_back([i, v](TSimController& m) { m.SetTimeZone(i, v); });
        } else if (kind == "holiday") {
            int i = static_cast<int>(r.Number("holiday index", 0, SimHolidayCount - 1));
            TSimBytes b = r.Bytes("holiday bytes", 4, 4);
            TSimHoliday v { b[0], { b[1], b[2], b[3] } };
            apply.push_back([i, v](TSimController& m) { m.SetHoliday(i, v); });
        } else if (kind == "link") {
            int i = static_cast<int>(r.Number("link index", 0, SimLinkCount - 1));
            TSimLink v = SimGetLink(r.Bytes("link bytes", SimLinkSize, SimLinkSize).data());
            apply.push_back([i, v](TSimController& m) { m.SetLink(i, v); });
        } else if (kind == "config") {
            TSimConfig v = SimGetConfig(r.Bytes("config bytes", SimConfigSize, SimConfigSize).data());
            apply.push_back([v](TSimController& m) { m.SetConfig(v); });
        } else if (kind == "modes") {
            TSimBytes b = r.Bytes("reader modes", 4, 4);
            TSimReaderModes v { b[0], b[1], b[2], b[3] };
            apply.push_back([v](TSimController& m) { m.SetReaderModes(v); });
        } else if (kind == "operator") {
            int i = static_cast<int>(r.Number("operator index", 0, SimOperatorCount - 1));
            TSimOperator op;
            op.Rights = r.Bytes("operator rights", 1, 1)[0];
            op.Name = r.Credential("operator name");
            op.Password = r.Credential("operator password");
            apply.push_back([i, op](TSimController& m) { m.SetOperator(i, op); });
        } else if (kind == "events") {
            auto first = static_cast<uint16_t>(r.Number("first event", 0, SimEventSlots - 1));
            auto next = static_cast<uint16_t>(r.Number("next event", 0, SimEventSlots - 1));
            apply.push_back([first, next](TSimController& m) { m.SetEventPointers(first, next); });
        } else if (kind == "event") {
            auto i = static_cast<uint16_t>(r.Number("event index", 0, SimEventSlots - 1));
            TSimEvent v = SimGetEvent(r.Bytes("event bytes", SimEventSize, SimEventSize).data());
            apply.push_back([i, v](TSimController& m) { m.SetEvent(i, v); });
        } else if (kind == "state") {
            TSimBytes b = r.Bytes("state bytes", 4, 4);
            TState v { b[0], b[1], b[2], b[3] };
            apply.push_back([v](TSimController& m) { m.SetState(v); });
        } else if (kind == "locat") {
            int value = static_cast<int>(r.Number("locat value", 0, 65535));
            int b = static_cast<int>(r.Number("locat byte", 0, 255));
            apply.push_back([value, b](TSimController& m) {
                m.FLocatValue = value;
                m.FLocatByte = b;
            });
        } else if (kind == "memory") {
            int a = static_cast<int>(r.Number("memory address", 0, SimMemorySize - 1));
            TSimBytes b = r.Bytes("memory bytes", 1, MemoryRow);
            // A row may start at an address that is no multiple of 32 and be shorter than 32
            // bytes, so its end is checked: 8 bytes at 65530 would end at 65538 and are refused.
            if (a + static_cast<int>(b.size()) > SimMemorySize)
                r.Fail("memory row runs past the end of memory");
            apply.push_back([a, b](TSimController& m) { m.SetMemory(a, b); });
        } else {
            r.Fail("unknown record kind \"" + kind + "\"");
        }
        r.End();
    }
    // Only the memory comes from the file; the clock and the knobs stay.
    ClearMemory();
    for (const auto& put : apply)
        put(*this);
}

void TSimController::SaveToFile(const std::string& fileName) const
{
    // The file holds the operators' passwords: private to the user.
    WriteFileAtomic(fileName, SaveToText(), TFilePrivacy::Private);
}

void TSimController::LoadFromFile(const std::string& fileName)
{
    LoadFromText(ReadFileBytes(fileName, MaxMemoryFile), fileName);
}
