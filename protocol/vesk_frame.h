#pragma once

#include "protocol/vesk_records.h"
#include "protocol/vesk_reply_frame.h"
#include "protocol/vesk_request_frame.h"

#include <cstdint>
#include <string>
#include <vector>

// The controller protocol: its command table, its pairing of replies to
// requests and its records. The frames themselves (layout, check, escaping,
// assembly from the line) are vesk_frame_base.h and the two frame classes.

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

class TVeskRequest : public TVeskRequestFrame {
public:
    // Whether a reply with this code answers this request (the poller's
    // pairing table); the addresses are compared by the poller.
    bool IsAnsweredBy(int replyCode) const;
    static bool IsAnsweredBy(int commandCode, int replyCode);

    // Builders. Each clears the request, writes the unescaped frame with its
    // check and leaves it unescaped. The address's low byte is sent.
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
    void PutMasked(const std::string& text, uint8_t lowKey, uint8_t highKey);
};

class TVeskReply : public TVeskReplyFrame {
public:
    // Complete and intact, and unescaped: an escaped reply is never valid,
    // the poller judges a reply only after unescaping it.
    bool GetValid() const override;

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
};
