#pragma once

#include "tools/simulator/sim_records.h"

#include <string>
#include <string_view>
#include <vector>

// The frame as the simulated controller sees it on the line:
//
//   F1 | addr | n | code | n data bytes | check low | check high
//
// (F2 in place of F1 in its replies). After the start byte, F1 F2 F3 11 13
// 2B go as F3 and the byte's complement. The check is the complemented
// FCS-16 over the unescaped bytes from the start byte to the last data byte.

constexpr uint8_t SimRequestStart = 0xF1;
constexpr uint8_t SimReplyStart = 0xF2;
constexpr uint8_t SimEscapeByte = 0xF3;

// One request taken off the line, unescaped.
struct TSimFrame {
    TSimBytes Bytes;       // start byte to the second check byte
    bool CheckOk { false };

    int Addr() const { return Bytes[1]; }
    int Code() const { return Bytes[3]; }
    TSimBytes Data() const { return TSimBytes(Bytes.begin() + 4, Bytes.end() - 2); }
};

// Cuts request frames out of a byte stream that may hold noise, replies of
// other controllers and frames split over any number of reads (also between
// an F3 and the byte after it). A raw F1 always starts a new frame and
// abandons an unfinished one; a raw F2 (a reply on a shared line) abandons
// it too. Bytes outside a frame are dropped.
class TSimFrameDecoder final {
public:
    std::vector<TSimFrame> Feed(const uint8_t* bytes, size_t count);
    void Reset();

private:
    TSimBytes FFrame;
    bool FCollecting { false };
    bool FPending { false };
};

// The unescaped frame start, addr, n, code, data, check. At most 255 data
// bytes; longer data is a caller's mistake (EInvalidOperation).
TSimBytes SimBuildFrame(uint8_t start, uint8_t addr, uint8_t code, const TSimBytes& data);
// The frame as it goes on the line.
TSimBytes SimEscape(const TSimBytes& frame);
// Upper-case hexadecimal, two digits per byte, no blanks.
std::string SimHex(const TSimBytes& bytes);
// The bytes of hexadecimal text (either case); false on an odd length or a
// character that is no hex digit.
bool SimParseHex(std::string_view text, TSimBytes& out);
