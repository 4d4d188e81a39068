#pragma once

#include "tools/simulator/sim_records.h"

#include <array>
#include <random>
#include <string>
#include <vector>

// Command codes the simulated controller understands.
enum TSimCommand : uint8_t {
    scMaskInputs = 4, scRelayCtl = 5, scGetRdrModes = 6, scSetRdrModes = 7, scGetCell = 8,
    scGetTime = 10, scSetTime = 11, scGetHoliday = 12, scSetHoliday = 13, scGetTimeZone = 14,
    scSetTimeZone = 15, scGetRdrCfg = 18, scSetRdrCfg = 19, scGetCfg = 20, scSetCfg = 21,
    scGetLink = 22, scSetLink = 23, scGetMem = 24, scSetMem = 25, scInfo = 26, scLocat = 27,
    scSetLocat = 28, scRestart = 29, scSetCell = 30, scGetStateEx = 31, scGetEventSeq = 32,
    scAccessCmd = 43, scSetOperator = 44, scGetOperator = 45, scSetLogin = 46,
};

// Reply codes it sends.
enum TSimReplyCode : uint8_t {
    srcDone = 0, srcRdrModes = 3, srcCell = 4, srcTime = 5, srcHoliday = 6, srcTimeZone = 7, srcRdrCfg = 9,
    srcCfg = 10, srcLink = 11, srcMem = 12, srcInfo = 13, srcLocat = 14, srcError = 15, srcStateEx = 17,
    srcEventSeq = 18, srcOperator = 24,
};

// Codes carried by the error reply. 3 and 4 are the ones the configurator
// acts on; the others are this controller's own: 0 answers a restart that
// was carried out, 1 a command it does not know, 2 a request whose data is
// short, out of range or no valid date.
constexpr uint8_t SimErrorDone = 0;
constexpr uint8_t SimErrorUnknownCommand = 1;
constexpr uint8_t SimErrorBadData = 2;
constexpr uint8_t SimErrorLoginRefused = 3;
constexpr uint8_t SimErrorNoRights = 4;

// Cells and links per reply, as the frame's one length byte allows.
constexpr int SimMaxCellsPerReply = 13;
constexpr int SimMaxLinksPerReply = 40;
constexpr int SimMaxMemPerReply = 252;
constexpr int SimMaxEventsPerReply = (255 - 2) / SimEventSize; // 21

// What the controller does with one request: a reply (code and data), or
// nothing at all.
struct TSimAnswer {
    bool Reply { true };
    uint8_t Code { srcDone };
    TSimBytes Data;
};

// The login state of one HTTP connection.
struct TSimSession {
    int Operator { -1 }; // the operator logged in, -1 none
};

// The whole controller in memory and its answer to every request. It knows
// nothing of transports or faults: those live in TVeskSimulator.
class TSimController final {
public:
    TSimController();

    // Carries out one request. session is null on links without a login
    // (serial, UDP); on HTTP every command but the login, the clock read,
    // the state read and code 26 needs a logged-in operator holding the
    // command's rights.
    TSimAnswer Handle(uint8_t code, const TSimBytes& data, TSimSession* session);

    // Memory, record by record. Indexes outside the controller's ranges
    // throw EInvalidOperation.
    TSimCell GetCell(int index) const;
    void SetCell(int index, const TSimCell& cell);
    TSimReader GetReader(int index) const;
    void SetReader(int index, const TSimReader& reader);
    TSimTimeZone GetTimeZone(int index) const;
    void SetTimeZone(int index, const TSimTimeZone& tz);
    TSimHoliday GetHoliday(int index) const;
    void SetHoliday(int index, const TSimHoliday& holiday);
    TSimLink GetLink(int index) const;
    void SetLink(int index, const TSimLink& link);
    TSimOperator GetOperator(int index) const;
    void SetOperator(int index, const TSimOperator& op);
    const TSimConfig& GetConfig() const { return FConfig; }
    void SetConfig(const TSimConfig& cfg) { FConfig = cfg; }
    const TSimReaderModes& GetReaderModes() const { return FModes; }
    void SetReaderModes(const TSimReaderModes& modes) { FModes = modes; }

    // The controller's clock runs with the clock service, shifted.
    TDateTime GetClock() const;
    void SetClock(TDateTime t);

    // The event store: events First up to, not including, Next (indexes
    // wrap at 65536). AddEvent writes at Next and advances it; a full store
    // drops its oldest event.
    uint16_t GetEventFirst() const { return FEventFirst; }
    uint16_t GetEventNext() const { return FEventNext; }
    void SetEventPointers(uint16_t first, uint16_t next);
    TSimEvent GetEvent(uint16_t index) const { return FEvents[index]; }
    void SetEvent(uint16_t index, const TSimEvent& e) { FEvents[index] = e; }
    void AddEvent(const TSimEvent& e);
    bool EventStored(uint16_t index) const;

    using TState = std::array<uint8_t, 4>;
    const TState& GetState() const { return FState; }
    void SetState(const TState& state) { FState = state; }

    // What the output commands last asked for.
    const std::array<uint8_t, 4>& GetInputMasks() const { return FInputMasks; }
    const std::array<uint8_t, 3>& GetRelayCommand() const { return FRelay; }
    int GetAccessCommand() const { return FAccess; }
    int GetLocatValue() const { return FLocatValue; }
    int GetLocatByte() const { return FLocatByte; }
    void SetInfo(int a, int b, int c);

    // Raw memory of the memory commands.
    TSimBytes GetMemory(int address, int count) const;
    void SetMemory(int address, const TSimBytes& bytes);

    // The rights an HTTP operator needs for a command (all bits of mask).
    void SetRequiredRights(uint8_t code, uint8_t mask) { FRequired[code] = mask; }
    uint8_t GetRequiredRights(uint8_t code) const { return FRequired[code]; }
    void SetLoginRequired(bool required) { FLoginRequired = required; }
    bool GetLoginRequired() const { return FLoginRequired; }

    // Restart mode 1 puts the configuration back to the factory defaults,
    // mode 2 clears the operators too; the clock and the event store stay.
    void Restart(int mode);
    // Back to a fresh controller, events and all.
    void Clear();

    // The generator of masking keys and filler bytes; its own, so that the
    // simulator never draws from the random source a test has scripted.
    void SetSeed(uint32_t seed) { FRandom.seed(seed); }

    // The memory as text, one record a line, and back. Loading starts from
    // a fresh controller and throws Exception naming the file and line of
    // the first bad line, leaving the memory untouched. The file is written
    // atomically and private to the user (it holds passwords).
    std::string SaveToText() const;
    void LoadFromText(const std::string& text, const std::string& source);
    void SaveToFile(const std::string& fileName) const;
    void LoadFromFile(const std::string& fileName);

private:
    void ClearMemory();
    TSimAnswer Error(uint8_t code) const;
    bool Allowed(uint8_t code, const TSimSession* session) const;
    TSimAnswer GetCells(const TSimBytes& d) const;
    TSimAnswer SetCells(const TSimBytes& d);
    TSimAnswer GetLinks(const TSimBytes& d) const;
    TSimAnswer SetLinks(const TSimBytes& d);
    TSimAnswer GetMem(const TSimBytes& d) const;
    TSimAnswer SetMem(const TSimBytes& d);
    TSimAnswer GetEvents(const TSimBytes& d) const;
    TSimAnswer SetTime(const TSimBytes& d);
    TSimAnswer SetOperatorCmd(const TSimBytes& d);
    TSimAnswer Login(const TSimBytes& d, TSimSession* session) const;
    TSimAnswer TimeReply() const;
    TSimAnswer HolidayReply(int index) const;
    TSimAnswer TimeZoneReply(int index) const;
    TSimAnswer ReaderReply(int index) const;
    TSimAnswer OperatorReply(int index);
    void PutMasked(TSimBytes& out, const std::string& text, uint8_t lo, uint8_t hi);
    static std::string Unmask(const uint8_t* p, uint8_t lo, uint8_t hi);
    void DefaultRights();

    std::vector<TSimCell> FCells;
    std::array<TSimReader, SimReaderCount> FReaders {};
    std::array<TSimTimeZone, SimTimeZoneCount> FTimeZones {};
    std::array<TSimHoliday, SimHolidayCount> FHolidays {};
    std::array<TSimLink, SimLinkCount> FLinks {};
    std::array<TSimOperator, SimOperatorCount> FOperators {};
    TSimConfig FConfig;
    TSimReaderModes FModes {};
    double FClockOffset { 0 };
    std::vector<TSimEvent> FEvents;
    uint16_t FEventFirst { 0 };
    uint16_t FEventNext { 0 };
    TState FState {};
    std::array<uint8_t, 4> FInputMasks {};
    std::array<uint8_t, 3> FRelay {};
    int FAccess { -1 };
    int FLocatValue { 0 };
    int FLocatByte { 0 };
    int FInfoA { 1 };
    int FInfoB { SimCellCount };
    int FInfoC { SimEventSlots - 1 };
    TSimBytes FMemory;
    std::array<uint8_t, 256> FRequired {};
    bool FLoginRequired { true };
    std::mt19937 FRandom { 41 };
};
