#pragma once

#include "platform/core/date_time.h"
#include "protocol/vesk_reply_frame.h"
#include "protocol/vesk_request_frame.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The earlier generation of the controller protocol. Its frames are those of
// the newer stack (protocol/vesk_frame_base.h), and so are the classes that
// write, assemble and check them:
//
//   offset  size  field
//   0       1     start byte: F1 request, F2 reply
//   1       1     controller address
//   2       1     data length n
//   3       1     command code (request) or reply code (reply)
//   4       n     data
//   4+n     2     complemented FCS-16, low byte first
//
// but its commands, records and pairing differ, so its request and reply
// classes live in a namespace of their own.
namespace ivesk {

using TVeskBase = ::TVeskBase;

// Both ways the buffer holds the largest legal frame escaped, so that every
// frame goes out escaped and every reply arrives whole.
constexpr int BufSize = VeskBufSize;
constexpr int HeaderSize = VeskHeaderSize;
constexpr int Overhead = VeskOverhead;
// A memory write carries at most this many bytes after its 3-byte address.
constexpr int MaxMemBytes = 252;
// The data of a memory reply before its bytes: the 3-byte address.
constexpr int MemHeader = 3;

// Command codes.
enum TCommand : uint8_t {
    cmdStat = 1, cmdEvent = 2, cmdMaskInputs = 4, cmdRelayCtl = 5, cmdGetRdrModes = 6, cmdSetRdrModes = 7,
    cmdGetDbCell = 8, cmdSetDbCell = 9, cmdGetTime = 10, cmdSetTime = 11, cmdGetHoliday = 12,
    cmdSetHoliday = 13, cmdGetTimeZone = 14, cmdSetTimeZone = 15, cmdGetRdrCfg = 18, cmdSetRdrCfg = 19,
    cmdGetCfg = 20, cmdSetCfg = 21, cmdGetLink = 22, cmdSetLink = 23, cmdGetMem = 24, cmdSetMem = 25,
    cmdInfo = 26, cmdGetLocat = 27, cmdSetLocat = 28, cmdAccess = 43,
};

// Reply codes.
enum TReplyCode : uint8_t {
    repOk = 0, repStat = 1, repEvent = 2, repRdrModes = 3, repDbCell = 4, repTime = 5, repHoliday = 6,
    repTimeZone = 7, repRdrCfg = 9, repCfg = 10, repLink = 11, repMem = 12, repInfo = 13, repLocat = 14,
    repError = 15,
};

// Records. Where this generation's field meanings are not the component's
// business the bytes are kept as the controller sends them.

// Controller state: five bytes.
struct TVeskStat {
    std::array<uint8_t, 5> Data {};
};

// One event: day month year-2000 hour minute second | code | device | value u16.
struct TVeskEvent {
    TDateTime DateTime { 0 };
    uint8_t Code { 0 };
    uint8_t Device { 0 };
    uint16_t Value { 0 };
};

// One mode byte per reader.
struct TVeskRdrModes {
    std::array<uint8_t, 4> Modes {};
};

// One card cell, 16 bytes on the wire after its 2-byte number:
//   Flags | Number u16 | Activation d m y | Deactivation d m y | PIN u16 | TZ x4 | Limit
// The year byte is year - 2000; activation 00 00 00 and deactivation
// FF FF FF mean "none" (0 here).
struct TVeskDbCellData {
    uint8_t Flags { 0 }; // bit 0: the cell is in use
    uint16_t Number { 0 };
    TDateTime Activation { 0 };
    TDateTime Deactivation { 0 };
    uint16_t PIN { 0 };
    int8_t TimeZones[4] {};
    uint8_t Limit { 0 };
};

constexpr int DbCellSize = 16;
constexpr uint8_t CellInUse = 0x01;

// A time zone: 24 bytes.
struct TVeskTzData {
    std::array<uint8_t, 24> Data {};
};

// One reader's configuration: 8 bytes.
struct TVeskRdrCfgData {
    std::array<uint8_t, 8> Data {};
};

// Controller configuration: 6 bytes.
struct TVeskCfgData {
    std::array<uint8_t, 6> Data {};
};

// One event link: 5 bytes.
struct TVeskLinkData {
    std::array<uint8_t, 5> Data {};
};

class TVeskRequest : public TVeskRequestFrame {
public:
    // Builders. Each clears the request and writes the unpacked frame with
    // its check; addresses and one-byte arguments are taken modulo 256.
    void MaskInputs(int addr, int a, int b, int c, int d);
    void RelayCtl(int addr, int a, int b, int c);
    void SetRdrModes(int addr, const TVeskRdrModes& modes);
    void SetDbCell(int addr, int cell, const TVeskDbCellData& data);
    void SetTime(int addr, TDateTime dt);
    void SetHoliday(int addr, int holiday, int flags, TDateTime date);
    void SetTimeZone(int addr, int zone, const TVeskTzData& data);
    void SetRdrCfg(int addr, int reader, const TVeskRdrCfgData& data);
    void SetCfg(int addr, const TVeskCfgData& data);
    void SetLink(int addr, int link, const TVeskLinkData& data);
    void GetMem(int addr, int memAddr, int count);
    // At most 252 bytes are taken; with no bytes the request stays as it was.
    void SetMem(int addr, int memAddr, int count, const uint8_t* bytes);
    void SetLocat(int addr, int cell, int area);
    void AccessCmd(int addr, int value);

    // Whether a reply with that code answers a request with this code.
    static bool Pairs(int requestCode, int replyCode);

private:
    // A date, or three bytes of none for no date.
    void PutDateOr(TDateTime date, uint8_t none);
};

class TVeskReply : public TVeskReplyFrame {
public:
    // Complete and intact, packed or not.
    bool GetValid() const override;

    // Parsers: each unpacks the reply and returns false, outputs untouched
    // or partly written, unless the reply is valid, has the code and holds
    // every byte the record needs.
    bool AsStat(TVeskStat& stat);
    // A date or time that does not encode gives the current date and time.
    bool AsEvent(TVeskEvent& event);
    bool AsRdrModes(TVeskRdrModes& modes);
    // A free cell (flag bit 0 clear) reads as number 0, no dates, PIN 0,
    // zones 254 and limit 255; a date that does not encode reads as none.
    bool AsDbCell(int& cell, TVeskDbCellData& data);
    // A date and time that does not encode gives 0 (still true).
    bool AsTime(TDateTime& dt);
    // The date only when flag bit 0 is set and it encodes, else 0.
    bool AsHoliday(int& holiday, int& flags, TDateTime& date);
    bool AsTimeZone(int& zone, TVeskTzData& data);
    bool AsRdrCfg(int& reader, TVeskRdrCfgData& data);
    bool AsCfg(TVeskCfgData& data);
    bool AsLink(int& link, TVeskLinkData& data);
    // The bytes after the 3-byte address; false with fewer than 3 data bytes.
    bool AsMem(int& memAddr, std::vector<uint8_t>& bytes);
    bool AsInfo(int& a, int& b, int& c);
    bool AsLocat(int& cell, int& area);

private:
    // Prepare, and at least minData data bytes.
    bool Prepare(int code, int minData);
};

}
