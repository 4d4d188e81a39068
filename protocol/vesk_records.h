#pragma once

#include "platform/core/date_time.h"

#include <cstdint>

// The records exchanged with the controller: arguments of the set-request
// builders, results of the reply parsers and of the protocol component's
// events. Widths are those of the wire.

// One mode byte per reader, reader 0 first.
struct TVeskRdrModes {
    uint8_t Modes[4] {};
};

// One card cell. On the wire a used cell is 18 bytes:
//   Flags | Number u32 | Activate d m y | Deactivate d m y | PIN u16 | TZRdr x4 | Limit
// with the year as year - 2000, Activate 00 00 00 and Deactivate FF FF FF for
// "none". A free cell is its Flags byte alone (bit 0 clear).
struct TVeskCellData {
    uint8_t Flags { 0 };        // bit 0: the cell is used
    uint32_t Number { 0 };
    TDateTime Activate { 0 };   // 0.0 = none
    TDateTime Deactivate { 0 }; // 0.0 = none
    uint16_t PIN { 0 };
    int8_t TZRdr[4] { -1, -1, -1, -1 }; // per reader: -2 any time, -1 never, 0..15 a zone
    uint8_t Limit { 255 };      // 255 = unlimited
};

constexpr uint8_t VeskCellUsed = 0x01;
constexpr int VeskUsedCellSize = 18;

// One interval of a time zone.
struct TVeskTzInterval {
    uint8_t StartH { 0 };
    uint8_t StartM { 0 };
    uint8_t FinishH { 0 };
    uint8_t FinishM { 0 };
    uint8_t WeekMask { 0 };
    uint8_t HolidayMask { 0 };
};

// One time zone: 24 bytes, four intervals, interval 0 first.
struct TVeskTzData {
    TVeskTzInterval Intervals[4] {};
};

// One reader, 8 bytes.
struct TVeskRdrCfgData {
    uint8_t Type { 0 };
    uint8_t Program { 0 };
    uint8_t Flags { 0 };
    uint8_t HOTime { 0 };
    uint8_t LockerTime { 0 };
    uint8_t LockerDelay { 0 };
    uint8_t AreaEnter { 0 };
    uint8_t AreaExit { 0 };
};

// Controller settings, 12 bytes: FC u16 then ten bytes.
struct TVeskCfgData {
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
};

// One event link, 5 bytes.
struct TVeskLinkData {
    uint8_t Msg { 0 };
    uint8_t Source { 0 };
    uint8_t Action { 0 };
    uint8_t Goal { 0 };
    uint8_t Obj { 0 };
};

// One controller event. On the wire 12 bytes:
//   day month year-2000 hour minute second | Event | Device | Card u32
struct TVeskEvent {
    TDateTime DateTime { 0 };
    uint8_t Event { 0 };
    uint8_t Device { 0 };
    uint32_t Card { 0 };
};

constexpr int VeskEventSize = 12;

// Extended controller state. The controller keeps its events in a ring of
// 16-bit indexes: First is the oldest event it still holds, and Next is the
// index the next event will be written at, so the stored events are First
// up to (not including) Next, Next - First of them modulo 65536, and
// First == Next means none. Both exchange windows read the indexes this
// way: the exchange dialog downloads First .. Next - 1, and card enrolment
// asks for the events from its own next index up to Next, wrapping from
// 65535 to 0.
struct TVeskStateEx {
    uint8_t State[4] {};
    uint16_t First { 0 };
    uint16_t Next { 0 };
};

// Error codes of reply 15 that the exchange acts on.
constexpr int VeskErrorLoginRefused = 3;
constexpr int VeskErrorNoRights = 4;
