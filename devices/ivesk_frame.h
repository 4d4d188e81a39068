#pragma once

#include "platform/core/date_time.h"
#include "protocol/vesk_frame.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The earlier generation of the controller protocol. Its frames have the
// layout, check and escaping of the newer stack (protocol/vesk_frame.h):
//
//   offset  size  field
//   0       1     start byte: F1 request, F2 reply
//   1       1     controller address
//   2       1     data length n
//   3       1     command code (request) or reply code (reply)
//   4       n     data
//   4+n     2     complemented FCS-16, low byte first
//
// but its commands, records and pairing differ, so its classes live in a
// namespace of their own.
namespace ivesk {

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

// What every frame has: the buffer, its used length and whether it holds the
// escaped (packed) form.
class TVeskBase {
public:
    using TBuffer = std::array<uint8_t, BufSize>;

    TVeskBase() = default;
    TVeskBase(const TVeskBase&) = default;
    TVeskBase& operator=(const TVeskBase&) = default;
    virtual ~TVeskBase() = default;

    virtual bool GetValid() const = 0;

    // The FCS-16 of count bytes of buffer from position; 0 when the frame is
    // packed or the range leaves the buffer.
    uint16_t CalcCS(const uint8_t* buffer, int count, int position) const;

    // Byte i of the unpacked frame; 0 outside it.
    uint8_t GetBuf(int i) const;
    // Bytes 1 and 3 of a valid frame, else -1.
    int GetAddr() const;
    int GetCode() const;
    int GetDataLen() const { return GetBuf(2); }
    bool GetHasData() const { return GetDataLen() > 0; }
    int GetLen() const { return FLen; }
    bool GetPacked() const { return FPacked; }
    const uint8_t* GetPtr() const { return FBuf.data(); }

    // Packs (only a valid frame) or unpacks the buffer in place; the flag
    // is set in either case.
    void SetPacked(bool packed);

    static std::string Byte2HEX(uint8_t b);
    // The unpacked frame as upper-case hex, each byte followed by a blank.
    std::string GetAsString() const;
    static uint8_t ByteToBCD(uint8_t b);
    static uint8_t BCDToByte(uint8_t b);

protected:
    void Clear();
    // The unpacked frame, whatever the state: the buffer itself, or its
    // unpacked copy made in scratch.
    const uint8_t* Unpacked(TBuffer& scratch, int& len) const;

    TBuffer FBuf {};
    int FLen { 0 };
    mutable uint16_t FCS { 0xFFFF };
    bool FPacked { false };
};

class TVeskRequest : public TVeskBase {
public:
    TVeskRequest() = default;

    // Six bytes at least, F1 first, intact check.
    bool GetValid() const override;
    virtual void Clear();

    // Builders. Each clears the request and writes the unpacked frame with
    // its check; addresses and one-byte arguments are taken modulo 256.
    void NoDataRequest(int addr, int code);
    void ByteDataRequest(int addr, int code, int value);
    void WordDataRequest(int addr, int code, int value);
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
    void Begin(int addr, int code);
    void Put(uint8_t b);
    void PutWord(int w);
    void PutDate(TDateTime date, uint8_t none);
    void Finish();
};

class TVeskReply : public TVeskBase {
public:
    TVeskReply() { FPacked = true; }

    // Complete and intact.
    bool GetValid() const override;
    // Empties the buffer, ready for escaped bytes from the line.
    virtual void Clear();

    // Appends bytes received from the line to a packed reply. Bytes before
    // the first F2 are dropped; while the reply is incomplete a new F2
    // starts it again (escaping keeps raw F2 out of every frame, so noise
    // holding one cannot swallow the real reply); once complete, further
    // bytes are not stored. An unpacked reply takes nothing.
    void Acquire(const uint8_t* bytes, int count);
    // Judged on the unpacked form: fewer than 6 bytes, no F2 first, fewer
    // than length + 6 bytes, or (packed) a lone F3 at the end.
    bool GetIncomplete() const;

    // Data byte i; throws "VESK reply is packed.", "VESK reply is invalid."
    // or "Data index out of range.".
    uint8_t GetData(int i) const;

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
    // The unpacked length the frame announces, or -1 while incomplete.
    int PlainFrameLen(TBuffer& scratch, int& len) const;
    bool Prepare(int code, int minData);
    uint8_t D(int i) const { return FBuf[static_cast<size_t>(HeaderSize + i)]; }
    int Word(int i) const { return D(i) | (D(i + 1) << 8); }
    int Triple(int i) const { return D(i) | (D(i + 1) << 8) | (D(i + 2) << 16); }
};

}
