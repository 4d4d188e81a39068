/*
 * Answers requests the way a card access controller would, from records held in memory. Handle
 * takes a command code and its data bytes, asks Allowed whether the session may run it, then reads
 * or changes the fields and builds a reply, either in its switch or in a method per command. The
 * Get and Set methods further down reach the same fields directly, so a record stored one way is
 * seen the other way. Bad data in a request gives an error reply, while a bad index or address in
 * a direct call throws EInvalidOperation. The constructor runs Clear first because it gives the
 * vectors their size.
 */
#include "tools/simulator/sim_controller.h"

#include "platform/core/exception.h"
#include "platform/core/services.h"
#include "platform/core/text_codec.h"

#include <algorithm>

namespace {

// Names and passwords each take exactly this many bytes in commands 44 and 46 and in the operator
// reply, so the offsets in those methods depend on it.
constexpr int CredentialSize = 8;

// Low byte first: 0x34 0x12 gives 0x1234. There is no bounds check, so the caller must already
// know that d holds i + 2 bytes.
uint16_t Word(const TSimBytes& d, size_t i)
{
    return static_cast<uint16_t>(d[i] | (d[i + 1] << 8));
}

// Low byte first, the order Word reads. Bits above the lowest 16 are dropped.
void PutWord(TSimBytes& out, int w)
{
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
}

// Three bytes, lowest first: 0x012345 goes out as 45 23 01. GetMem and SetMem read addresses in
// the same order.
void Put24(TSimBytes& out, int v)
{
    for (int i = 0; i < 3; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// Both bounds are inclusive. Serves the direct accessors only; request handlers compare indexes
// themselves, because they must answer with an error reply instead of throwing.
void CheckIndex(int index, int low, int high, const char* what)
{
    if (index < low || index > high)
        throw EInvalidOperation(std::string("Simulator: no ") + what + " " + std::to_string(index) + " (" + std::to_string(low)
            + " to " + std::to_string(high) + ")");
}

TSimAnswer Reply(uint8_t code, TSimBytes data = {})
{
    return TSimAnswer { true, code, std::move(data) };
}

}

// The cells, events and raw memory are empty vectors until Clear assigns them, and other methods
// index them without looking at their size.
TSimController::TSimController()
{
    Clear();
}

// The numbers given by SetInfo, the login switch and the random generator keep their current
// values here.
void TSimController::Clear()
{
    ClearMemory();
    FClockOffset = 0;
    FInputMasks = {};
    FRelay = {};
    // An access command stores a byte, 0 to 255, so -1 can stand for none received yet.
    FAccess = -1;
    DefaultRights();
}

// Restart(2) resets the configuration and the operators; what follows is the part a restart leaves
// alone.
void TSimController::ClearMemory()
{
    Restart(2);
    // Events are indexed by uint16_t values without a range check, so the store needs a slot for
    // each of the 65536 possible indexes.
    FEvents.assign(SimEventSlots, TSimEvent {});
    // Equal pointers mean an empty store, whatever the slots contain.
    FEventFirst = FEventNext = 0;
    FState = {};
    FLocatValue = FLocatByte = 0;
    FMemory.assign(SimMemorySize, 0);
}

// Any mode but 2 keeps the operators; the restart command lets only 1 and 2 through. Event store,
// clock, state bytes and raw memory are not touched.
void TSimController::Restart(int mode)
{
    FCells.assign(SimCellCount, TSimCell {});
    FReaders.fill(SimFactoryReader);
    FTimeZones = {};
    FHolidays = {};
    FLinks.fill(SimFactoryLink);
    FConfig = SimFactoryConfig;
    FModes = SimFactoryModes;
    if (mode == 2)
        FOperators = {};
}

// Reading is free; each kind of change needs the right the operators
// editor names for it.
void TSimController::DefaultRights()
{
    // A zero mask means that any logged-in operator may run the command. The array has 256
    // entries, so every uint8_t code is a valid index, known command or not.
    FRequired.fill(0);
    FRequired[scGetEventSeq] = srStatusAndEvents;
    FRequired[scSetRdrModes] = srChangeReaders;
    FRequired[scMaskInputs] = srMaskAlarms;
    FRequired[scRelayCtl] = srControlRelay;
    FRequired[scSetLocat] = srChangeUserLocation;
    for (uint8_t c : { scSetTime, scSetHoliday, scSetTimeZone, scSetRdrCfg, scSetCfg, scSetLink, scSetMem, scSetCell })
        FRequired[c] = srChangeConfig;
    FRequired[scSetOperator] = srChangeOperators;
    // An exception among the reads, as the reply carries the operator's name and password. Reading
    // events needs a right too.
    FRequired[scGetOperator] = srChangeOperators;
    FRequired[scRestart] = srReset;
}

// An error is an ordinary reply with code srcError whose single data byte tells the cause.
TSimAnswer TSimController::Error(uint8_t code) const
{
    return Reply(srcError, { code });
}

// The order matters: a null session or a switched-off login passes everything, and the login
// command must pass before the operator check, or nobody could log in.
bool TSimController::Allowed(uint8_t code, const TSimSession* session) const
{
    if (!session || !FLoginRequired || code == scSetLogin)
        return true;
    // The clock, the state and code 26 have no error reply: they are
    // answered before a login too.
    if (code == scGetTime || code == scGetStateEx || code == scInfo)
        return true;
    // This also keeps -1 from being used as an index below.
    if (session->Operator < 0)
        return false;
    // All bits of the mask must be present: need 6 with rights 2 gives 2, not 6, and is refused.
    // Rights are read afresh on each request, so a changed operator affects connections already
    // logged in.
    uint8_t need = FRequired[code];
    return (FOperators[static_cast<size_t>(session->Operator)].Rights & need) == need;
}

// Rights are checked before the data and before the code is recognised, so an operator not logged
// in gets the rights error even for an unknown command.
TSimAnswer TSimController::Handle(uint8_t code, const TSimBytes& d, TSimSession* session)
{
    if (!Allowed(code, session))
        return Error(SimErrorNoRights);
    // Minimum data length of each command with data.
    auto needs = [&](size_t n) { return d.size() >= n; };
    // A break in any case leads to the bad data reply after the switch; a case that succeeds must
    // therefore return.
    switch (code) {
    case scMaskInputs:
        if (!needs(4)) break;
        std::copy_n(d.begin(), 4, FInputMasks.begin());
        return Reply(srcDone);
    // The bytes are only recorded, for GetRelayCommand to show; the input masks above work the
    // same way.
    case scRelayCtl:
        if (!needs(3)) break;
        std::copy_n(d.begin(), 3, FRelay.begin());
        return Reply(srcDone);
    case scGetRdrModes:
        return Reply(srcRdrModes, TSimBytes(FModes.begin(), FModes.end()));
    case scSetRdrModes:
        if (!needs(4)) break;
        // Mode 0 leaves that reader as it is; the reply gives the modes in
        // force.
        for (size_t i = 0; i < FModes.size(); ++i)
            if (d[i] != 0)
                FModes[i] = d[i];
        return Reply(srcRdrModes, TSimBytes(FModes.begin(), FModes.end()));
    case scGetCell:
        return GetCells(d);
    case scSetCell:
        return SetCells(d);
    case scGetTime:
        return TimeReply();
    case scSetTime:
        return SetTime(d);
    case scGetHoliday:
    case scSetHoliday:
        // The get needs just the index, the set also the flags and three date bytes, 5 in all. The
        // length test stands first so that d[0] is not read from empty data.
        if (!needs(code == scSetHoliday ? 5 : 1) || d[0] >= SimHolidayCount) break;
        if (code == scSetHoliday)
            FHolidays[d[0]] = { d[1], { d[2], d[3], d[4] } };
        // Get and set share this reply, so a set is answered with the record as stored.
        return HolidayReply(d[0]);
    case scGetTimeZone:
    case scSetTimeZone:
        if (!needs(code == scSetTimeZone ? 1 + SimTimeZoneSize : 1) || d[0] >= SimTimeZoneCount) break;
        if (code == scSetTimeZone)
            FTimeZones[d[0]] = SimGetTimeZone(d.data() + 1);
        return TimeZoneReply(d[0]);
    case scGetRdrCfg:
    case scSetRdrCfg:
        // SimGetReader gets a bare pointer and no length, so the full record size has to be
        // checked before it is called.
        if (!needs(code == scSetRdrCfg ? 1 + SimReaderSize : 1) || d[0] >= SimReaderCount) break;
        if (code == scSetRdrCfg)
            FReaders[d[0]] = SimGetReader(d.data() + 1);
        return ReaderReply(d[0]);
    case scGetCfg:
    case scSetCfg: {
        if (code == scSetCfg) {
            if (!needs(SimConfigSize)) break;
            FConfig = SimGetConfig(d.data());
        }
        TSimBytes out;
        SimPut(out, FConfig);
        return Reply(srcCfg, out);
    }
    case scGetLink:
        return GetLinks(d);
    case scSetLink:
        return SetLinks(d);
    case scGetMem:
        return GetMem(d);
    case scSetMem:
        return SetMem(d);
    case scInfo: {
        TSimBytes out { static_cast<uint8_t>(FInfoA) };
        Put24(out, FInfoB);
        Put24(out, FInfoC);
        return Reply(srcInfo, out);
    }
    case scLocat: {
        TSimBytes out;
        PutWord(out, FLocatValue);
        out.push_back(static_cast<uint8_t>(FLocatByte));
        return Reply(srcLocat, out);
    }
    case scSetLocat:
        if (!needs(3)) break;
        FLocatValue = Word(d, 0);
        FLocatByte = d[2];
        return Reply(srcDone);
    case scRestart:
        if (!needs(1) || (d[0] != 1 && d[0] != 2)) break;
        Restart(d[0]);
        // Success comes back as an error reply with code 0, so a caller must not take every
        // srcError for a failure.
        return Error(SimErrorDone);
    // Eight bytes: four of state, then the first and next event indexes, from which a client can
    // tell what to ask of command 32.
    case scGetStateEx: {
        TSimBytes out(FState.begin(), FState.end());
        PutWord(out, FEventFirst);
        PutWord(out, FEventNext);
        return Reply(srcStateEx, out);
    }
    case scGetEventSeq:
        return GetEvents(d);
    case scAccessCmd:
        if (!needs(1)) break;
        FAccess = d[0];
        return Reply(srcDone);
    case scSetOperator:
        return SetOperatorCmd(d);
    case scGetOperator:
        if (!needs(1) || d[0] >= SimOperatorCount) break;
        return OperatorReply(d[0]);
    case scSetLogin:
        return Login(d, session);
    default:
        return Error(SimErrorUnknownCommand);
    }
    return Error(SimErrorBadData);
}

// Day, month, year, hour, minute, second. The year is one byte counted from 2000, so 2024 is sent
// as 24.
TSimAnswer TSimController::TimeReply() const
{
    TDateTimeParts t = DecodeDateTime(GetClock());
    return Reply(srcTime,
        { static_cast<uint8_t>(t.Day), static_cast<uint8_t>(t.Month), static_cast<uint8_t>(static_cast<unsigned>(t.Year - 2000) & 0xFF),
            static_cast<uint8_t>(t.Hour), static_cast<uint8_t>(t.Minute), static_cast<uint8_t>(t.Second) });
}

// Takes the bytes in the order TimeReply sends them. A date that does not exist, such as 31 2 24,
// is refused before SetClock, so the clock keeps running as it was.
TSimAnswer TSimController::SetTime(const TSimBytes& d)
{
    TDateTime t;
    if (d.size() < 6 || !TryEncodeDateTime(2000 + d[2], d[1], d[0], d[3], d[4], d[5], 0, t))
        return Error(SimErrorBadData);
    SetClock(t);
    return TimeReply();
}

// This and the next two replies use the index unchecked; Handle has compared it with the record
// count before calling.
TSimAnswer TSimController::HolidayReply(int index) const
{
    const TSimHoliday& h = FHolidays[static_cast<size_t>(index)];
    return Reply(srcHoliday, { static_cast<uint8_t>(index), h.Flags, h.Date[0], h.Date[1], h.Date[2] });
}

TSimAnswer TSimController::TimeZoneReply(int index) const
{
    TSimBytes out { static_cast<uint8_t>(index) };
    SimPut(out, FTimeZones[static_cast<size_t>(index)]);
    return Reply(srcTimeZone, out);
}

TSimAnswer TSimController::ReaderReply(int index) const
{
    TSimBytes out { static_cast<uint8_t>(index) };
    SimPut(out, FReaders[static_cast<size_t>(index)]);
    return Reply(srcRdrCfg, out);
}

// 08: start u16, n. Cells past the last one are left out of the reply.
TSimAnswer TSimController::GetCells(const TSimBytes& d) const
{
    if (d.size() < 3)
        return Error(SimErrorBadData);
    // Cells are numbered from 1 in requests but from 0 in FCells, hence the start - 1 below.
    int start = Word(d, 0);
    if (start < 1 || start > SimCellCount)
        return Error(SimErrorBadData);
    // The smallest of what was asked for, what fits a reply and what is left. With start one below
    // SimCellCount, SimCellCount + 1 - start is 2, so a request for 10 gets two cells.
    int n = std::min({ static_cast<int>(d[2]), SimMaxCellsPerReply, SimCellCount + 1 - start });
    TSimBytes out;
    PutWord(out, start);
    for (int i = 0; i < n; ++i)
        SimPut(out, FCells[static_cast<size_t>(start - 1 + i)]);
    return Reply(srcCell, out);
}

// 30: start u16, then cells of 18 or 1 bytes to the end of the data. The
// whole run is checked before any cell is stored, so a malformed run
// changes nothing.
TSimAnswer TSimController::SetCells(const TSimBytes& d)
{
    if (d.size() < 2)
        return Error(SimErrorBadData);
    int start = Word(d, 0);
    std::vector<TSimCell> cells;
    size_t pos = 2;
    while (pos < d.size()) {
        TSimCell c;
        int used = 0;
        if (!SimGetCell(d.data() + pos, static_cast<int>(d.size() - pos), c, used))
            return Error(SimErrorBadData);
        cells.push_back(c);
        // SimGetCell reports how many bytes the cell took; that must be at least 1 for the loop to
        // end.
        pos += static_cast<size_t>(used);
    }
    // The last cell is start + size - 1, so a single cell at SimCellCount still fits. A request
    // without cells passes with any start and stores nothing.
    if (!cells.empty() && (start < 1 || start + static_cast<int>(cells.size()) - 1 > SimCellCount))
        return Error(SimErrorBadData);
    for (size_t i = 0; i < cells.size(); ++i)
        FCells[static_cast<size_t>(start - 1) + i] = cells[i];
    return Reply(srcDone);
}

// 22: start, n; answered by index and 5 bytes per link.
TSimAnswer TSimController::GetLinks(const TSimBytes& d) const
{
    if (d.size() < 2 || d[0] >= SimLinkCount)
        return Error(SimErrorBadData);
    int start = d[0];
    // Links count from 0, so SimLinkCount - start are left, without the + 1 that cells need.
    int n = std::min({ static_cast<int>(d[1]), SimMaxLinksPerReply, SimLinkCount - start });
    TSimBytes out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<uint8_t>(start + i));
        SimPut(out, FLinks[static_cast<size_t>(start + i)]);
    }
    return Reply(srcLink, out);
}

// 23: per link its index and 5 bytes; answered with the links as stored.
TSimAnswer TSimController::SetLinks(const TSimBytes& d)
{
    constexpr size_t Group = 1 + SimLinkSize;
    // Empty data passes and is answered with an empty link reply.
    if (d.size() % Group != 0)
        return Error(SimErrorBadData);
    // All indexes are checked before the first link is stored, so one bad index leaves every link
    // unchanged. If an index comes twice, the later group wins.
    for (size_t p = 0; p < d.size(); p += Group)
        if (d[p] >= SimLinkCount)
            return Error(SimErrorBadData);
    TSimBytes out;
    for (size_t p = 0; p < d.size(); p += Group) {
        FLinks[d[p]] = SimGetLink(d.data() + p + 1);
        out.push_back(d[p]);
        SimPut(out, FLinks[d[p]]);
    }
    return Reply(srcLink, out);
}

TSimAnswer TSimController::GetMem(const TSimBytes& d) const
{
    if (d.size() < 4)
        return Error(SimErrorBadData);
    int address = d[0] | (d[1] << 8) | (d[2] << 16);
    // With the 3 address bytes a full reply is 255 bytes, the most a single length byte can state.
    // The range check below uses the reduced count.
    int count = std::min(static_cast<int>(d[3]), SimMaxMemPerReply);
    if (address + count > SimMemorySize)
        return Error(SimErrorBadData);
    TSimBytes out;
    Put24(out, address);
    out.insert(out.end(), FMemory.begin() + address, FMemory.begin() + address + count);
    return Reply(srcMem, out);
}

TSimAnswer TSimController::SetMem(const TSimBytes& d)
{
    if (d.size() < 3)
        return Error(SimErrorBadData);
    int address = d[0] | (d[1] << 8) | (d[2] << 16);
    // The three address bytes are not part of what is written, hence the - 3. The sum may equal
    // SimMemorySize, which fills memory up to its last byte.
    if (address + static_cast<int>(d.size()) - 3 > SimMemorySize)
        return Error(SimErrorBadData);
    std::copy(d.begin() + 3, d.end(), FMemory.begin() + address);
    return Reply(srcDone);
}

// 32: first u16, count; answered with the stored events from first on, as
// many as were asked for and fit one reply. Indexes outside the store end
// the run, so a batch past Next comes back short or empty.
TSimAnswer TSimController::GetEvents(const TSimBytes& d) const
{
    if (d.size() < 3)
        return Error(SimErrorBadData);
    uint16_t first = Word(d, 0);
    int count = std::min(static_cast<int>(d[2]), SimMaxEventsPerReply);
    TSimBytes out;
    PutWord(out, first);
    for (int i = 0; i < count; ++i) {
        // The cast makes the index wrap: with first 65535 the second event is taken from slot 0.
        uint16_t index = static_cast<uint16_t>(first + i);
        if (!EventStored(index))
            break;
        SimPut(out, FEvents[index]);
    }
    return Reply(srcEventSeq, out);
}

// 44: index, rights, key u16, name (8), password (8), masked as below.
TSimAnswer TSimController::SetOperatorCmd(const TSimBytes& d)
{
    if (d.size() < 4 + 2 * CredentialSize || d[0] >= SimOperatorCount)
        return Error(SimErrorBadData);
    TSimOperator& op = FOperators[d[0]];
    op.Rights = d[1];
    op.Name = Unmask(d.data() + 4, d[2], d[3]);
    // The password is masked with the complement of the name's key: a key byte 0x12 becomes 0xED.
    // OperatorReply and Login follow the same rule.
    op.Password = Unmask(d.data() + 4 + CredentialSize, static_cast<uint8_t>(~d[2]), static_cast<uint8_t>(~d[3]));
    return OperatorReply(d[0]);
}

TSimAnswer TSimController::OperatorReply(int index)
{
    const TSimOperator& op = FOperators[static_cast<size_t>(index)];
    // The key lies in 1 to 65534, so neither it nor its complement is zero as a whole, which would
    // leave a text unmasked. Each reply draws a new key, so the same operator usually looks
    // different each time.
    int key = static_cast<int>(FRandom() % 65534) + 1;
    uint8_t lo = static_cast<uint8_t>(key & 0xFF);
    uint8_t hi = static_cast<uint8_t>(key >> 8);
    TSimBytes out { static_cast<uint8_t>(index), op.Rights, lo, hi };
    PutMasked(out, op.Name, lo, hi);
    PutMasked(out, op.Password, static_cast<uint8_t>(~lo), static_cast<uint8_t>(~hi));
    return Reply(srcOperator, out);
}

// 46: key u16, login (8), password (8). The session remembers who logged
// in; a refused login logs the connection out.
TSimAnswer TSimController::Login(const TSimBytes& d, TSimSession* session) const
{
    if (d.size() < 2 + 2 * CredentialSize)
        return Error(SimErrorBadData);
    // Unmasking first lets the comparison below work on the same UTF-8 text that the operators are
    // stored with.
    std::string login = Unmask(d.data() + 2, d[0], d[1]);
    std::string password = Unmask(d.data() + 2 + CredentialSize, static_cast<uint8_t>(~d[0]), static_cast<uint8_t>(~d[1]));
    for (int i = 0; i < SimOperatorCount; ++i) {
        const TSimOperator& op = FOperators[static_cast<size_t>(i)];
        // Operators without a name are skipped, so an empty login cannot match an unused entry. If
        // two entries are equal, the lower index wins.
        if (!op.Name.empty() && op.Name == login && op.Password == password) {
            // On links without a session the credentials are still checked and answered, but
            // nothing is remembered.
            if (session)
                session->Operator = i;
            return Reply(srcDone);
        }
    }
    // Reached only after a full comparison; data that is too short returned earlier and left the
    // session as it was.
    if (session)
        session->Operator = -1;
    return Error(SimErrorLoginRefused);
}

// A credential is 8 bytes: the text's Windows-1251 bytes, a 0 after a
// shorter text, random filler after that; byte p is XORed with lo at even p
// and hi at odd p.
void TSimController::PutMasked(TSimBytes& out, const std::string& text, uint8_t lo, uint8_t hi)
{
    // Length is counted in Windows-1251 bytes, where a Cyrillic letter takes one byte instead of
    // the two it has in UTF-8.
    std::string bytes = Utf8ToCp1251(text);
    // For "abc" the 0 goes to position 3 and filler to 4 through 7. A text of 8 bytes has no
    // closing 0, and a longer one is cut.
    for (size_t p = 0; p < CredentialSize; ++p) {
        uint8_t b;
        if (p < bytes.size())
            b = static_cast<uint8_t>(bytes[p]);
        else if (p == bytes.size())
            b = 0;
        else
            b = static_cast<uint8_t>(FRandom() % 255);
        out.push_back(static_cast<uint8_t>(b ^ (p % 2 == 0 ? lo : hi)));
    }
}

// Reverses PutMasked, since XOR with the same byte twice restores the value: 0x41 with 0x12 gives
// 0x53, and 0x53 with 0x12 gives 0x41. Reads up to 8 bytes at p, which the caller must have
// checked for.
std::string TSimController::Unmask(const uint8_t* p, uint8_t lo, uint8_t hi)
{
    std::string bytes;
    for (size_t i = 0; i < CredentialSize; ++i) {
        uint8_t b = static_cast<uint8_t>(p[i] ^ (i % 2 == 0 ? lo : hi));
        // The 0 must be looked for after unmasking; stopping there drops the filler. A text of
        // full length ends with the loop instead.
        if (b == 0)
            break;
        bytes.push_back(static_cast<char>(b));
    }
    return Cp1251ToUtf8(bytes);
}

// Cell 1 is FCells[0], the numbering the cell commands use. The caller gets a copy, so changes
// need SetCell.
TSimCell TSimController::GetCell(int index) const
{
    CheckIndex(index, 1, SimCellCount, "card cell");
    return FCells[static_cast<size_t>(index - 1)];
}

void TSimController::SetCell(int index, const TSimCell& cell)
{
    CheckIndex(index, 1, SimCellCount, "card cell");
    FCells[static_cast<size_t>(index - 1)] = cell;
}

// Readers, like the time zones, holidays, links and operators below, count from 0, so the last
// valid index is the count less one.
TSimReader TSimController::GetReader(int index) const
{
    CheckIndex(index, 0, SimReaderCount - 1, "reader");
    return FReaders[static_cast<size_t>(index)];
}

void TSimController::SetReader(int index, const TSimReader& reader)
{
    CheckIndex(index, 0, SimReaderCount - 1, "reader");
    FReaders[static_cast<size_t>(index)] = reader;
}

TSimTimeZone TSimController::GetTimeZone(int index) const
{
    CheckIndex(index, 0, SimTimeZoneCount - 1, "time zone");
    return FTimeZones[static_cast<size_t>(index)];
}

void TSimController::SetTimeZone(int index, const TSimTimeZone& tz)
{
    CheckIndex(index, 0, SimTimeZoneCount - 1, "time zone");
    FTimeZones[static_cast<size_t>(index)] = tz;
}

TSimHoliday TSimController::GetHoliday(int index) const
{
    CheckIndex(index, 0, SimHolidayCount - 1, "holiday");
    return FHolidays[static_cast<size_t>(index)];
}

void TSimController::SetHoliday(int index, const TSimHoliday& holiday)
{
    CheckIndex(index, 0, SimHolidayCount - 1, "holiday");
    FHolidays[static_cast<size_t>(index)] = holiday;
}

TSimLink TSimController::GetLink(int index) const
{
    CheckIndex(index, 0, SimLinkCount - 1, "event link");
    return FLinks[static_cast<size_t>(index)];
}

void TSimController::SetLink(int index, const TSimLink& link)
{
    CheckIndex(index, 0, SimLinkCount - 1, "event link");
    FLinks[static_cast<size_t>(index)] = link;
}

TSimOperator TSimController::GetOperator(int index) const
{
    CheckIndex(index, 0, SimOperatorCount - 1, "operator");
    return FOperators[static_cast<size_t>(index)];
}

// Takes effect with the next request, since Allowed and Login read FOperators each time.
void TSimController::SetOperator(int index, const TSimOperator& op)
{
    CheckIndex(index, 0, SimOperatorCount - 1, "operator");
    FOperators[static_cast<size_t>(index)] = op;
}

TDateTime TSimController::GetClock() const
{
    return Now() + FClockOffset;
}

// Only the difference from the clock service is kept, so a clock set an hour ahead stays an hour
// ahead as Now() moves on.
void TSimController::SetClock(TDateTime t)
{
    FClockOffset = t - Now();
}

// Moves the window without touching the slots, so it can bring older slot contents into view. A
// first greater than next is valid and means that the stored run wraps past 65535.
void TSimController::SetEventPointers(uint16_t first, uint16_t next)
{
    FEventFirst = first;
    FEventNext = next;
}

bool TSimController::EventStored(uint16_t index) const
{
    // Distances from First stay right across the wrap. With first 65534 and next 2, four events
    // are stored: index 1 has offset 3 and is in, index 2 has offset 4 and is out. The casts are
    // needed because the subtraction is done in int and may be negative.
    uint16_t offset = static_cast<uint16_t>(index - FEventFirst);
    uint16_t stored = static_cast<uint16_t>(FEventNext - FEventFirst);
    return offset < stored;
}

void TSimController::AddEvent(const TSimEvent& e)
{
    FEvents[FEventNext] = e;
    ++FEventNext;
    // Next has caught up with First, which would read as empty, so the oldest event is given up.
    // The store thus holds at most 65535 events.
    if (FEventNext == FEventFirst)
        ++FEventFirst;
}

// Cuts the values to the widths the info reply sends, one byte and twice three bytes, so the
// stored numbers match what a client receives.
void TSimController::SetInfo(int a, int b, int c)
{
    FInfoA = a & 0xFF;
    FInfoB = b & 0xFFFFFF;
    FInfoC = c & 0xFFFFFF;
}

TSimBytes TSimController::GetMemory(int address, int count) const
{
    // A count of 0 is allowed even at the very end of memory and gives an empty result.
    if (address < 0 || count < 0 || address + count > SimMemorySize)
        throw EInvalidOperation("Simulator: memory " + std::to_string(address) + "+" + std::to_string(count) + " lies outside its "
            + std::to_string(SimMemorySize) + " bytes");
    return TSimBytes(FMemory.begin() + address, FMemory.begin() + address + count);
}

// GetMemory is called just for its range check and its copy is dropped; it throws before any byte
// is written.
void TSimController::SetMemory(int address, const TSimBytes& bytes)
{
    (void)GetMemory(address, static_cast<int>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), FMemory.begin() + address);
}
