#pragma once

#include "protocol/vesk_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One protocol frame, unescaped form:
//
//   offset  size  field
//   0       1     start byte: F1 request, F2 reply
//   1       1     controller address
//   2       1     data length n
//   3       1     command code (request) or reply code (reply)
//   4       n     data
//   4+n     2     frame check, low byte first
//
// The frame check is the FCS-16 of RFC 1662 over the start byte through the
// last data byte, complemented; a whole frame checks good when the FCS-16 run
// over it, check bytes included, ends at VeskGoodFcs.
//
// On the line every byte after the start byte that is one of F1 F2 F3 11 13
// 2B goes as F3 followed by its complement, so a raw F1 or F2 always begins a
// frame.

constexpr uint8_t VeskRequestStart = 0xF1;
constexpr uint8_t VeskReplyStart = 0xF2;
constexpr uint8_t VeskEscape = 0xF3;
constexpr uint16_t VeskGoodFcs = 0xF0B8;
constexpr int VeskHeaderSize = 4;
constexpr int VeskOverhead = 6;                  // header and check
constexpr int VeskMaxData = 255;                 // one length byte
constexpr int VeskMaxFrame = VeskMaxData + VeskOverhead; // 261
// Every byte after the start byte may need escaping, so the largest frame
// takes 2 * 261 - 1 bytes on the line; the buffer holds that much, so every
// legal frame can be sent and received whole.
constexpr int VeskBufSize = 2 * VeskMaxFrame - 1; // 521

bool VeskNeedsEscape(uint8_t b);
// The FCS-16 of RFC 1662 over count bytes, continuing from fcs.
uint16_t VeskFcs16(uint16_t fcs, const uint8_t* data, int count);
// Escapes a frame of count bytes for the line into out, which has room for
// room bytes; the start byte goes as it is. The escaped length, or -1 when
// it would not fit.
int VeskEscapeFrame(const uint8_t* frame, int count, uint8_t* out, int room);
// Unescapes count line bytes into out, which has room for count bytes; an
// F3 that is the last byte is dropped. The unescaped length.
int VeskUnescape(const uint8_t* line, int count, uint8_t* out);

class TVeskBase {
public:
    using TBuffer = std::array<uint8_t, VeskBufSize>;

    TVeskBase() = default;
    TVeskBase(const TVeskBase& other);
    TVeskBase& operator=(const TVeskBase& other);
    virtual ~TVeskBase() = default;

    virtual bool GetValid() const = 0;

    // Byte i of the unescaped frame; 0 outside 0 .. FLen - 1.
    uint8_t GetBuf(int i) const;
    int GetAddr() const;
    int GetCode() const;
    int GetDataLen() const;
    bool GetHasData() const { return GetDataLen() > 0; }
    int GetLen() const { return FLen; }
    bool GetPacked() const { return FPacked; }

    void SetPacked(bool packed);

    // The frame check over count bytes of data from offset, not complemented;
    // 0 when the frame is escaped or the range leaves the buffer.
    uint16_t CalcCS(const uint8_t* data, int count, int offset) const;

    // Each byte of the unescaped frame as two upper-case hex digits and a
    // blank: the form the debug log shows.
    std::string GetAsString() const;
    static void Byte2HEX(uint8_t b, char out[2]);

    static uint8_t ByteToBCD(uint8_t b);
    static uint8_t BCDToByte(uint8_t b);

    // The frame as it stands, escaped or not, for a transport to send.
    const uint8_t* GetPtr() const { return FBuf.data(); }

protected:
    void ClearBuffer();
    void EncodeData();
    void DecodeData();
    // The unescaped view of the frame, whatever its state; readers use it so
    // that FBuf only changes through Acquire, Clear and SetPacked.
    int Unescaped(TBuffer& out) const;

    TBuffer FBuf {};
    int FLen { 0 };
    mutable uint16_t FCrc { 0xFFFF };
    bool FPacked { false };
};

// Command codes of the requests.
enum TVeskCommand : uint8_t {
    vcMaskInputs = 4, vcRelayCtl = 5, vcGetRdrModes = 6, vcSetRdrModes = 7, vcGetCell = 8,
    vcGetTime = 10, vcSetTime = 11, vcGetHoliday = 12, vcSetHoliday = 13, vcGetTimeZone = 14,
    vcSetTimeZone = 15, vcGetRdrCfg = 18, vcSetRdrCfg = 19, vcGetCfg = 20, vcSetCfg = 21,
    vcGetLink = 22, vcSetLink = 23, vcGetMem = 24, vcSetMem = 25, vcInfo = 26, vcLocat = 27,
    vcSetLocat = 28, vcRestart = 29, vcSetCell = 30, vcGetStateEx = 31, vcGetEventSeq = 32,
    vcAccessCmd = 43, vcSetOperator = 44, vcGetOperator = 45, vcSetLogin = 46,
};

// Reply codes.
enum TVeskReplyCode : uint8_t {
    vrDone = 0, vrRdrModes = 3, vrCell = 4, vrTime = 5, vrHoliday = 6, vrTimeZone = 7, vrRdrCfg = 9,
    vrCfg = 10, vrLink = 11, vrMem = 12, vrInfo = 13, vrLocat = 14, vrError = 15, vrStateEx = 17,
    vrEventSeq = 18, vrOperator = 24,
};

constexpr int VeskMaxCellsPerGet = 13;
constexpr int VeskMaxLinksPerRun = 40;
constexpr int VeskLinkCount = 100;
constexpr int VeskMaxMemBytes = 252;
// Used cells are written while the frame holds at most this many bytes, free
// ones while it holds at most VeskFreeCellLimit, so that no frame passes 252
// bytes unescaped.
constexpr int VeskUsedCellLimit = 232;
constexpr int VeskFreeCellLimit = 249;
constexpr int VeskNameSize = 8;

class TVeskRequest : public TVeskBase {
public:
    TVeskRequest() { FPacked = false; }

    bool GetValid() const override;
    virtual void Clear();

    // Whether a reply with this code answers this request (the poller's
    // pairing table); the addresses are compared by the poller.
    bool IsAnsweredBy(int replyCode) const;
    static bool IsAnsweredBy(int commandCode, int replyCode);

    // Builders. Each clears the request, writes the unescaped frame with its
    // check and leaves it unescaped. The address's low byte is sent.
    void NoDataRequest(int addr, int code);
    void ByteDataRequest(int addr, int code, int b);
    void WordDataRequest(int addr, int code, int w);

    void MaskInputs(int addr, int m1, int m2, int m3, int m4);
    void RelayCtl(int addr, int a, int b, int c);
    void GetRdrModes(int addr);
    void SetRdrModes(int addr, const TVeskRdrModes& modes);
    void GetCell(int addr, int start, int n);
    void GetTime(int addr);
    void SetTime(int addr, TDateTime t);
    void GetHoliday(int addr, int index);
    void SetHoliday(int addr, int index, int flags, TDateTime date);
    void GetTimeZone(int addr, int index);
    void SetTimeZone(int addr, int index, const TVeskTzData& tz);
    void GetRdrCfg(int addr, int reader);
    void SetRdrCfg(int addr, int reader, const TVeskRdrCfgData& cfg);
    void GetCfg(int addr);
    void SetCfg(int addr, const TVeskCfgData& cfg);
    void GetLink(int addr, int start, int n);
    int SetLinkSeq(int addr, int start, const TVeskLinkData* links, int count);
    void SetLink(int addr, int index, const TVeskLinkData& link);
    void GetMem(int addr, int address, int count);
    void SetMem(int addr, int address, int count, const uint8_t* bytes);
    void SetLocat(int addr, int value, int b);
    void Restart(int addr, int mode);
    int SetCellSeq(int addr, int start, const TVeskCellData* cells, int count);
    void SetCell(int addr, int index, const TVeskCellData& cell);
    void GetStateEx(int addr);
    void GetEventSeq(int addr, int first, int count);
    void AccessCmd(int addr, int b);
    // Names and passwords are UTF-8 here and Windows-1251 on the wire, at most
    // 8 bytes each, masked with a key drawn from the random source.
    void SetOperator(int addr, int index, int rights, const std::string& name, const std::string& password);
    void GetOperator(int addr, int index);
    void SetLogin(int addr, const std::string& login, const std::string& password);

private:
    void Begin(int addr, int code);
    void Put(uint8_t b);
    void PutWord(int w);
    void PutDate(TDateTime t);
    void PutMasked(const std::string& text, uint8_t lowKey, uint8_t highKey);
    void Finish();
};

class TVeskReply : public TVeskBase {
public:
    TVeskReply() { FPacked = true; }

    bool GetValid() const override;
    virtual void Clear();

    bool GetIncomplete() const;

    // Appends bytes received from the line to an escaped reply. Bytes before
    // the first F2 are dropped. While the frame is incomplete a new F2 starts
    // it again: escaping keeps raw F2 out of every frame, so an F2 can only
    // be a new start and junk before it must not swallow the real reply.
    // Once the frame is complete later bytes are not stored: they wait for
    // the next reply. Bytes that would not fit the buffer are dropped; the
    // reply then fails its check. Throws EInvalidOperation on an unescaped
    // reply.
    void Acquire(const uint8_t* bytes, int count);

    // Data byte i; throws "VESK reply is packed.", "VESK reply is invalid."
    // or "Data index out of range.".
    uint8_t GetData(int i) const;

    // Parsers. Each unescapes the reply first (it stays unescaped) and
    // returns false, outputs untouched, when the reply is not valid or has
    // another code. A record cut short by the end of the data is refused
    // (false), never read past the data; the exceptions are named below.
    bool AsRdrModes(TVeskRdrModes& modes);
    // Every cell of the reply, used or free; a date that is no calendar date
    // or a used cell cut short ends the parse with false, cells keeping what
    // was decoded before it.
    bool AsCell(int& first, std::vector<TVeskCellData>& cells, int& count);
    // Bytes that are no valid date and time, or fewer than six, give 0.0 and
    // true.
    bool AsTime(TDateTime& t);
    // A missing or invalid date gives 0.0 and true.
    bool AsHoliday(int& index, int& flags, TDateTime& date);
    bool AsTimeZone(int& index, TVeskTzData& tz);
    bool AsRdrCfg(int& reader, TVeskRdrCfgData& cfg);
    bool AsCfg(TVeskCfgData& cfg);
    // Links are taken as consecutive from first; only whole 6-byte groups
    // are read, a trailing partial group is ignored.
    bool AsLink(int& first, std::vector<TVeskLinkData>& links, int& count);
    // Copies the data after the address into bytes (at most 252 are ever
    // present); false for a null buffer or fewer than 3 data bytes.
    bool AsMem(int& address, uint8_t* bytes);
    bool AsInfo(int& a, int& b, int& c);
    bool AsLocat(int& value, int& b);
    bool AsError(int& error);
    bool AsStateEx(TVeskStateEx& state);
    // Whole 12-byte events only; an event whose date is no valid date and
    // time gets the clock service's current time.
    bool AsEventSeq(int& first, std::vector<TVeskEvent>& events, int& count);
    // Names come back as UTF-8.
    bool AsOperator(int& index, int& rights, std::string& name, std::string& password);

private:
    bool Prepare(int code);
    uint8_t D(int i) const;
    uint16_t DataWord(int i) const;
    uint32_t DataLong(int i) const;
    uint32_t Data24(int i) const;
    bool DataDate(int i, TDateTime& date) const;
};
