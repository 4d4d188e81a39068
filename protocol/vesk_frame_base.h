#pragma once

#include <array>
#include <cstdint>
#include <string>

// One controller frame, unescaped form; both protocol generations use it:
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
constexpr uint16_t VeskFcsStart = 0xFFFF;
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
// Unescapes count line bytes into out, which has room for count bytes and may
// be line itself (no byte is written ahead of the one read); an F3 that is
// the last byte is dropped. The unescaped length.
int VeskUnescape(const uint8_t* line, int count, uint8_t* out);
// The same, telling whether the last byte was an F3 that waits for its
// follower.
int VeskUnescape(const uint8_t* line, int count, uint8_t* out, bool& pending);

// One frame of either protocol generation in its buffer, escaped (packed)
// for the line or not. What differs between requests and replies lives in
// TVeskRequestFrame and TVeskReplyFrame; what differs between the two
// generations (command codes, records, pairing) in their own classes above
// those.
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
    // Bytes 1 and 3 of a valid frame, else -1.
    int GetAddr() const;
    int GetCode() const;
    int GetDataLen() const { return GetBuf(2); }
    bool GetHasData() const { return GetDataLen() > 0; }
    int GetLen() const { return FLen; }
    bool GetPacked() const { return FPacked; }

    // Escapes (only a valid frame) or unescapes the buffer in place; the
    // flag is set in either case.
    void SetPacked(bool packed);

    // The frame check over count bytes of data from offset, not complemented;
    // 0 when the frame is escaped or the range leaves the buffer.
    uint16_t CalcCS(const uint8_t* data, int count, int offset) const;

    // Each byte of the unescaped frame as two upper-case hex digits and a
    // blank: the form the debug log shows.
    std::string GetAsString() const;
    static void Byte2HEX(uint8_t b, char out[2]);
    static std::string Byte2HEX(uint8_t b);

    static uint8_t ByteToBCD(uint8_t b);
    static uint8_t BCDToByte(uint8_t b);

    // The frame as it stands, escaped or not, for a transport to send.
    const uint8_t* GetPtr() const { return FBuf.data(); }

protected:
    // Empties the buffer; the packed flag stays as it is.
    void Clear();
    void EncodeData();
    void DecodeData();
    // The unescaped view of the frame, whatever its state: the buffer itself,
    // or its unescaped copy made in scratch. Readers use it so that FBuf
    // only changes through the frame's own writers.
    const uint8_t* Unescaped(TBuffer& scratch, int& len) const;

    TBuffer FBuf {};
    int FLen { 0 };
    mutable uint16_t FCrc { VeskFcsStart };
    bool FPacked { false };
};
