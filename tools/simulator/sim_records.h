#pragma once

#include "platform/core/date_time.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The simulated controller's memory, record by record, in the order and
// widths of the wire. Dates are kept as the raw day, month and year - 2000
// bytes the controller stores, so that a test can preset a date that is no
// calendar date and watch the configurator cope with it.
//
// These records and their readers and writers deliberately repeat what
// protocol/ knows of the wire instead of sharing it: the simulator stands
// for the controller, and a fault in the product's reading of the wire
// must show up as a mismatch against an independent copy, not be agreed
// with by the very code under test.

using TSimBytes = std::vector<uint8_t>;
using TSimDate = std::array<uint8_t, 3>; // day, month, year - 2000

constexpr int SimCellCount = 10000;   // cells 1 .. 10000
constexpr int SimReaderCount = 4;     // readers 0 .. 3
constexpr int SimTimeZoneCount = 16;  // zones 0 .. 15
constexpr int SimHolidayCount = 32;   // holidays 0 .. 31
constexpr int SimLinkCount = 100;     // links 0 .. 99
constexpr int SimOperatorCount = 32;  // operators 0 .. 31
constexpr int SimMemorySize = 65536;  // bytes reached by the memory commands
constexpr int SimEventSlots = 65536;  // event indexes are 16-bit and wrap

// The date bytes of t (day, month, year - 2000); 00 00 00 for 0.0.
TSimDate SimDateOf(TDateTime t);
// The date the bytes stand for; false when they are no calendar date.
bool SimDateValue(const TSimDate& d, TDateTime& t);

// One card cell. Used (Flags bit 0 set) it goes as 18 bytes:
//   Flags | Number u32 | Activate d m y | Deactivate d m y | PIN u16 | TZRdr x4 | Limit
// free as its Flags byte alone.
struct TSimCell {
    uint8_t Flags { 0 };
    uint32_t Number { 0 };
    TSimDate Activate { 0, 0, 0 };          // 00 00 00: no first day
    TSimDate Deactivate { 0xFF, 0xFF, 0xFF }; // FF FF FF: no last day
    uint16_t PIN { 0 };
    std::array<int8_t, 4> TZRdr { -1, -1, -1, -1 };
    uint8_t Limit { 255 };

    bool Used() const { return (Flags & 0x01) != 0; }
    bool operator==(const TSimCell&) const = default;
};

// One reader, 8 bytes.
struct TSimReader {
    uint8_t Type { 0 };
    uint8_t Program { 0 };
    uint8_t Flags { 0 };
    uint8_t HOTime { 0 };
    uint8_t LockerTime { 0 };
    uint8_t LockerDelay { 0 };
    uint8_t AreaEnter { 0 };
    uint8_t AreaExit { 0 };
    bool operator==(const TSimReader&) const = default;
};

// One interval of a time zone, 6 bytes; a zone is four of them, 24 bytes.
struct TSimInterval {
    uint8_t StartH { 0 };
    uint8_t StartM { 0 };
    uint8_t FinishH { 0 };
    uint8_t FinishM { 0 };
    uint8_t WeekMask { 0 };
    uint8_t HolidayMask { 0 };
    bool operator==(const TSimInterval&) const = default;
};

struct TSimTimeZone {
    std::array<TSimInterval, 4> Intervals {};
    bool operator==(const TSimTimeZone&) const = default;
};

// One holiday: flags, then the date bytes (sent whatever the flags say).
struct TSimHoliday {
    uint8_t Flags { 0 };
    TSimDate Date { 0, 0, 0 };
    bool operator==(const TSimHoliday&) const = default;
};

// One event link, 5 bytes.
struct TSimLink {
    uint8_t Msg { 0 };
    uint8_t Source { 0 };
    uint8_t Action { 0 };
    uint8_t Goal { 0 };
    uint8_t Obj { 0 };
    bool operator==(const TSimLink&) const = default;
};

// Controller settings, 12 bytes: FC u16 then ten bytes.
struct TSimConfig {
    uint16_t FC { 0 };
    uint8_t PINDigits { 0 };
    uint8_t Duress { 0 };
    uint8_t ActiveReaders { 0 };
    uint8_t Inputs { 0 };
    uint8_t InputTypes { 0 };
    uint8_t TryCount { 0 };
    uint8_t FC1 { 0 };
    uint8_t FC2 { 0 };
    uint8_t CN1 { 0 };
    uint8_t CN2 { 0 };
    bool operator==(const TSimConfig&) const = default;
};

// One mode byte per reader, reader 0 first.
using TSimReaderModes = std::array<uint8_t, 4>;

// A controller fresh from the factory (or reset) holds what the
// configurator's items hold when made with their id: a reader of type 1
// whose door may stand open 30 s and whose lock is released for 3 s, links
// of event 255 (none), the settings below, and every reader in mode 1
// (card); a controller is never in mode 0, which only asks for no change.
// Cells, time zones, holidays and operators start empty.
inline constexpr TSimReader SimFactoryReader { 1, 0, 0, 30, 3, 0, 0, 0 };
inline constexpr TSimLink SimFactoryLink { 255, 0, 0, 0, 0 };
inline constexpr TSimConfig SimFactoryConfig { 0, 4, 5, 0, 0xF0, 0, 0, 16, 8, 0, 16 };
inline constexpr TSimReaderModes SimFactoryModes { 1, 1, 1, 1 };

// One operator account. Name and password are UTF-8 here and at most 8
// Windows-1251 bytes on the wire. An account without a name cannot log in.
struct TSimOperator {
    uint8_t Rights { 0 };
    std::string Name;
    std::string Password;
    bool operator==(const TSimOperator&) const = default;
};

// One stored event, 12 bytes on the wire:
//   day month year-2000 hour minute second | Event | Device | Card u32
struct TSimEvent {
    std::array<uint8_t, 6> When {};
    uint8_t Event { 0 };
    uint8_t Device { 0 };
    uint32_t Card { 0 };
    bool operator==(const TSimEvent&) const = default;
};

TSimEvent SimMakeEvent(TDateTime when, uint8_t event, uint8_t device, uint32_t card);

// Right bits of an operator.
enum TSimRight : uint8_t {
    srStatusAndEvents = 0x01,
    srChangeReaders = 0x02,
    srMaskAlarms = 0x04,
    srControlRelay = 0x08,
    srChangeUserLocation = 0x10,
    srChangeConfig = 0x20,
    srChangeOperators = 0x40,
    srReset = 0x80,
};

// Wire forms of the fixed-size records.
void SimPut(TSimBytes& out, const TSimCell& cell); // 18 bytes used, 1 free
void SimPut(TSimBytes& out, const TSimReader& r);
void SimPut(TSimBytes& out, const TSimTimeZone& tz);
void SimPut(TSimBytes& out, const TSimLink& l);
void SimPut(TSimBytes& out, const TSimConfig& c);
void SimPut(TSimBytes& out, const TSimEvent& e);

// Readers of the same forms from bytes at p (the caller has checked that
// enough bytes are there).
TSimReader SimGetReader(const uint8_t* p);
TSimTimeZone SimGetTimeZone(const uint8_t* p);
TSimLink SimGetLink(const uint8_t* p);
TSimConfig SimGetConfig(const uint8_t* p);
TSimEvent SimGetEvent(const uint8_t* p);
// A used cell takes 18 bytes, a free one 1; false when avail is too short.
bool SimGetCell(const uint8_t* p, int avail, TSimCell& cell, int& used);

constexpr int SimReaderSize = 8;
constexpr int SimTimeZoneSize = 24;
constexpr int SimLinkSize = 5;
constexpr int SimConfigSize = 12;
constexpr int SimEventSize = 12;
constexpr int SimUsedCellSize = 18;
