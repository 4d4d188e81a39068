#include "devices/ivesk_frame.h"

#include "platform/core/exception.h"
#include "platform/core/services.h"

#include <algorithm>

namespace ivesk {

namespace {

uint8_t Lo(int v) { return static_cast<uint8_t>(static_cast<unsigned>(v) & 0xFF); }
uint8_t Hi(int v) { return static_cast<uint8_t>((static_cast<unsigned>(v) >> 8) & 0xFF); }

// The year byte counts from 2000; years outside 2000..2255 are clamped so
// that 2300 never goes out as 2044.
uint8_t YearByte(int year)
{
    return static_cast<uint8_t>(std::clamp(year - 2000, 0, 255));
}

}

// ---- TVeskBase

uint16_t TVeskBase::CalcCS(const uint8_t* buffer, int count, int position) const
{
    FCS = 0xFFFF;
    if (FPacked || !buffer || count < 0 || position < 0 || position + count > BufSize)
        return 0;
    FCS = VeskFcs16(FCS, buffer + position, count);
    return FCS;
}

void TVeskBase::Clear()
{
    FBuf.fill(0);
    FLen = 0;
}

const uint8_t* TVeskBase::Unpacked(TBuffer& scratch, int& len) const
{
    if (!FPacked) {
        len = FLen;
        return FBuf.data();
    }
    len = VeskUnescape(FBuf.data(), FLen, scratch.data());
    return scratch.data();
}

uint8_t TVeskBase::GetBuf(int i) const
{
    if (i < 0)
        return 0;
    if (!FPacked)
        return i < FLen ? FBuf[static_cast<size_t>(i)] : 0;
    TBuffer scratch;
    int len = 0;
    const uint8_t* plain = Unpacked(scratch, len);
    return i < len ? plain[i] : 0;
}

int TVeskBase::GetAddr() const
{
    return GetValid() ? GetBuf(1) : -1;
}

int TVeskBase::GetCode() const
{
    return GetValid() ? GetBuf(3) : -1;
}

void TVeskBase::SetPacked(bool packed)
{
    if (packed == FPacked)
        return;
    if (packed && GetValid()) {
        TBuffer work {};
        int len = VeskEscapeFrame(FBuf.data(), FLen, work.data(), BufSize);
        if (len >= 0) {
            FBuf = work;
            FLen = len;
        }
    } else if (!packed) {
        // Unescaping never writes ahead of what it reads.
        int len = VeskUnescape(FBuf.data(), FLen, FBuf.data());
        std::fill(FBuf.begin() + len, FBuf.begin() + FLen, 0);
        FLen = len;
    }
    FPacked = packed;
}

std::string TVeskBase::Byte2HEX(uint8_t b)
{
    static const char digits[] = "0123456789ABCDEF";
    return { digits[b >> 4], digits[b & 0x0F] };
}

std::string TVeskBase::GetAsString() const
{
    TBuffer scratch;
    int len = 0;
    const uint8_t* plain = Unpacked(scratch, len);
    static const char digits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(len) * 3, ' ');
    for (int i = 0; i < len; ++i) {
        text[static_cast<size_t>(3 * i)] = digits[plain[i] >> 4];
        text[static_cast<size_t>(3 * i + 1)] = digits[plain[i] & 0x0F];
    }
    return text;
}

uint8_t TVeskBase::ByteToBCD(uint8_t b)
{
    return static_cast<uint8_t>(((b / 10) % 10) * 16 + b % 10);
}

uint8_t TVeskBase::BCDToByte(uint8_t b)
{
    return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F));
}

// ---- TVeskRequest

bool TVeskRequest::GetValid() const
{
    TBuffer scratch;
    int len = 0;
    const uint8_t* plain = Unpacked(scratch, len);
    return len >= Overhead && plain[0] == VeskRequestStart && VeskFcs16(0xFFFF, plain, len) == VeskGoodFcs;
}

void TVeskRequest::Clear()
{
    TVeskBase::Clear();
    FPacked = false;
}

void TVeskRequest::Begin(int addr, int code)
{
    Clear();
    FBuf[0] = VeskRequestStart;
    FBuf[1] = Lo(addr);
    FBuf[2] = 0;
    FBuf[3] = Lo(code);
    FLen = HeaderSize;
}

void TVeskRequest::Put(uint8_t b)
{
    // No builder passes 255 data bytes; the guard keeps a mistake inside the
    // frame.
    if (FLen < VeskMaxFrame - 2)
        FBuf[static_cast<size_t>(FLen++)] = b;
}

void TVeskRequest::PutWord(int w)
{
    Put(Lo(w));
    Put(Hi(w));
}

void TVeskRequest::PutDate(TDateTime date, uint8_t none)
{
    if (date == NullDate) {
        for (int i = 0; i < 3; ++i)
            Put(none);
        return;
    }
    TDateTimeParts p = DecodeDateTime(date);
    Put(static_cast<uint8_t>(p.Day));
    Put(static_cast<uint8_t>(p.Month));
    Put(YearByte(p.Year));
}

void TVeskRequest::Finish()
{
    FBuf[2] = static_cast<uint8_t>(FLen - HeaderSize);
    uint16_t fcs = static_cast<uint16_t>(~CalcCS(FBuf.data(), FLen, 0));
    FBuf[static_cast<size_t>(FLen++)] = static_cast<uint8_t>(fcs & 0xFF);
    FBuf[static_cast<size_t>(FLen++)] = static_cast<uint8_t>(fcs >> 8);
}

void TVeskRequest::NoDataRequest(int addr, int code)
{
    Begin(addr, code);
    Finish();
}

void TVeskRequest::ByteDataRequest(int addr, int code, int value)
{
    Begin(addr, code);
    Put(Lo(value));
    Finish();
}

void TVeskRequest::WordDataRequest(int addr, int code, int value)
{
    Begin(addr, code);
    PutWord(value);
    Finish();
}

void TVeskRequest::MaskInputs(int addr, int a, int b, int c, int d)
{
    Begin(addr, cmdMaskInputs);
    for (int v : { a, b, c, d })
        Put(Lo(v));
    Finish();
}

void TVeskRequest::RelayCtl(int addr, int a, int b, int c)
{
    Begin(addr, cmdRelayCtl);
    for (int v : { a, b, c })
        Put(Lo(v));
    Finish();
}

void TVeskRequest::SetRdrModes(int addr, const TVeskRdrModes& modes)
{
    Begin(addr, cmdSetRdrModes);
    for (uint8_t m : modes.Modes)
        Put(m);
    Finish();
}

void TVeskRequest::SetDbCell(int addr, int cell, const TVeskDbCellData& data)
{
    Begin(addr, cmdSetDbCell);
    PutWord(cell);
    Put(data.Flags);
    PutWord(data.Number);
    PutDate(data.Activation, 0x00);
    PutDate(data.Deactivation, 0xFF);
    PutWord(data.PIN);
    for (int8_t tz : data.TimeZones)
        Put(static_cast<uint8_t>(tz));
    Put(data.Limit);
    Finish();
}

void TVeskRequest::SetTime(int addr, TDateTime dt)
{
    TDateTimeParts p = DecodeDateTime(dt);
    Begin(addr, cmdSetTime);
    Put(static_cast<uint8_t>(p.Day));
    Put(static_cast<uint8_t>(p.Month));
    Put(YearByte(p.Year));
    Put(static_cast<uint8_t>(p.Hour));
    Put(static_cast<uint8_t>(p.Minute));
    Put(static_cast<uint8_t>(p.Second));
    Finish();
}

void TVeskRequest::SetHoliday(int addr, int holiday, int flags, TDateTime date)
{
    Begin(addr, cmdSetHoliday);
    Put(Lo(holiday));
    Put(Lo(flags));
    PutDate(date, 0x00);
    Finish();
}

void TVeskRequest::SetTimeZone(int addr, int zone, const TVeskTzData& data)
{
    Begin(addr, cmdSetTimeZone);
    Put(Lo(zone));
    for (uint8_t b : data.Data)
        Put(b);
    Finish();
}

void TVeskRequest::SetRdrCfg(int addr, int reader, const TVeskRdrCfgData& data)
{
    Begin(addr, cmdSetRdrCfg);
    Put(Lo(reader));
    for (uint8_t b : data.Data)
        Put(b);
    Finish();
}

void TVeskRequest::SetCfg(int addr, const TVeskCfgData& data)
{
    Begin(addr, cmdSetCfg);
    for (uint8_t b : data.Data)
        Put(b);
    Finish();
}

void TVeskRequest::SetLink(int addr, int link, const TVeskLinkData& data)
{
    Begin(addr, cmdSetLink);
    Put(Lo(link));
    for (uint8_t b : data.Data)
        Put(b);
    Finish();
}

void TVeskRequest::GetMem(int addr, int memAddr, int count)
{
    Begin(addr, cmdGetMem);
    Put(Lo(memAddr));
    Put(Lo(memAddr >> 8));
    Put(Lo(memAddr >> 16));
    Put(Lo(count));
    Finish();
}

void TVeskRequest::SetMem(int addr, int memAddr, int count, const uint8_t* bytes)
{
    if (!bytes)
        return;
    count = std::clamp(count, 0, MaxMemBytes);
    Begin(addr, cmdSetMem);
    Put(Lo(memAddr));
    Put(Lo(memAddr >> 8));
    Put(Lo(memAddr >> 16));
    for (int i = 0; i < count; ++i)
        Put(bytes[i]);
    Finish();
}

void TVeskRequest::SetLocat(int addr, int cell, int area)
{
    Begin(addr, cmdSetLocat);
    PutWord(cell);
    Put(Lo(area));
    Finish();
}

void TVeskRequest::AccessCmd(int addr, int value)
{
    ByteDataRequest(addr, cmdAccess, value);
}

bool TVeskRequest::Pairs(int requestCode, int replyCode)
{
    // The reply codes that answer each request; "error too" adds reply 15.
    struct TPairing {
        int Reply;
        bool ErrorToo;
    };
    auto pairing = [](int code) -> TPairing {
        switch (code) {
        case cmdStat: return { repStat, false };
        case cmdEvent: return { repEvent, true };
        case 3: case cmdMaskInputs: case cmdRelayCtl: case cmdSetMem: case cmdSetLocat:
        // An access command is a set command like the others: done or refused.
        case cmdAccess:
            return { repOk, true };
        case cmdGetRdrModes: return { repRdrModes, false };
        case cmdSetRdrModes: return { repRdrModes, true };
        case cmdGetDbCell: case cmdSetDbCell: return { repDbCell, true };
        case cmdGetTime: case cmdSetTime: return { repTime, false };
        case cmdGetHoliday: case cmdSetHoliday: return { repHoliday, true };
        case cmdGetTimeZone: case cmdSetTimeZone: return { repTimeZone, true };
        case cmdGetRdrCfg: case cmdSetRdrCfg: return { repRdrCfg, true };
        case cmdGetCfg: case cmdSetCfg: return { repCfg, false };
        case cmdGetLink: case cmdSetLink: return { repLink, true };
        case cmdGetMem: return { repMem, true };
        case cmdInfo: return { repInfo, false };
        case cmdGetLocat: return { repLocat, true };
        default: return { -1, false };
        }
    };
    TPairing p = pairing(requestCode);
    return replyCode == p.Reply || (p.ErrorToo && replyCode == repError);
}

// ---- TVeskReply

void TVeskReply::Clear()
{
    TVeskBase::Clear();
    FPacked = true;
}

bool TVeskReply::GetIncomplete() const
{
    TBuffer scratch;
    int len = 0;
    return PlainFrameLen(scratch, len) < 0;
}

int TVeskReply::PlainFrameLen(TBuffer& scratch, int& len) const
{
    if (FLen < Overhead || FBuf[0] != VeskReplyStart)
        return -1;
    // A lone F3 at the end still waits for its follower: in a run of F3s
    // ending the buffer, escapes and followers alternate.
    if (FPacked) {
        int run = 0;
        for (int i = FLen - 1; i > 0 && FBuf[static_cast<size_t>(i)] == VeskEscape; --i)
            ++run;
        if (run % 2 == 1)
            return -1;
    }
    const uint8_t* plain = Unpacked(scratch, len);
    int frameLen = plain[2] + Overhead;
    return len < frameLen ? -1 : frameLen;
}

bool TVeskReply::GetValid() const
{
    TBuffer scratch;
    int len = 0;
    int frameLen = PlainFrameLen(scratch, len);
    if (frameLen < 0)
        return false;
    const uint8_t* plain = FPacked ? scratch.data() : FBuf.data();
    return VeskFcs16(0xFFFF, plain, frameLen) == VeskGoodFcs;
}

void TVeskReply::Acquire(const uint8_t* bytes, int count)
{
    if (!bytes || count <= 0 || !FPacked)
        return;
    // Follow the unpacked length as bytes arrive, so that completeness is
    // known without unpacking the reply again for every byte.
    TBuffer scratch;
    int plainLen = 0;
    int need = -1; // unpacked frame length, once the length byte is in
    bool pending = false;
    if (FLen > 0) {
        const uint8_t* plain = Unpacked(scratch, plainLen);
        int run = 0;
        for (int i = FLen - 1; i > 0 && FBuf[static_cast<size_t>(i)] == VeskEscape; --i)
            ++run;
        pending = run % 2 == 1;
        if (plainLen >= 3)
            need = plain[2] + Overhead;
    }
    for (int i = 0; i < count; ++i) {
        if (need >= 0 && plainLen >= need)
            return; // complete: later bytes wait for the next reply
        uint8_t b = bytes[i];
        if (b == VeskReplyStart) {
            Clear();
            FBuf[static_cast<size_t>(FLen++)] = b;
            plainLen = 1;
            need = -1;
            pending = false;
            continue;
        }
        if (FLen == 0 || FLen >= BufSize)
            continue;
        FBuf[static_cast<size_t>(FLen++)] = b;
        if (b == VeskEscape && !pending) {
            pending = true;
            continue;
        }
        uint8_t plainByte = pending ? static_cast<uint8_t>(~b) : b;
        pending = false;
        if (plainLen == 2)
            need = plainByte + Overhead;
        ++plainLen;
    }
}

uint8_t TVeskReply::GetData(int i) const
{
    if (FPacked)
        throw Exception("VESK reply is packed.");
    if (!GetValid())
        throw Exception("VESK reply is invalid.");
    if (i < 0 || i >= GetDataLen())
        throw Exception("Data index out of range.");
    return D(i);
}

bool TVeskReply::Prepare(int code, int minData)
{
    SetPacked(false);
    return GetValid() && GetBuf(3) == code && GetDataLen() >= minData;
}

namespace {

bool EncodeStamp(int day, int month, int yearByte, int hour, int minute, int second, TDateTime& dt)
{
    return TryEncodeDateTime(yearByte + 2000, month, day, hour, minute, second, 0, dt);
}

}

bool TVeskReply::AsStat(TVeskStat& stat)
{
    if (!Prepare(repStat, 5))
        return false;
    for (int i = 0; i < 5; ++i)
        stat.Data[static_cast<size_t>(i)] = D(i);
    return true;
}

bool TVeskReply::AsEvent(TVeskEvent& event)
{
    if (!Prepare(repEvent, 10))
        return false;
    if (!EncodeStamp(D(0), D(1), D(2), D(3), D(4), D(5), event.DateTime))
        event.DateTime = Now();
    event.Code = D(6);
    event.Device = D(7);
    event.Value = static_cast<uint16_t>(Word(8));
    return true;
}

bool TVeskReply::AsRdrModes(TVeskRdrModes& modes)
{
    if (!Prepare(repRdrModes, 4))
        return false;
    for (int i = 0; i < 4; ++i)
        modes.Modes[static_cast<size_t>(i)] = D(i);
    return true;
}

bool TVeskReply::AsDbCell(int& cell, TVeskDbCellData& data)
{
    if (!Prepare(repDbCell, 2 + DbCellSize))
        return false;
    cell = Word(0);
    data = TVeskDbCellData {};
    data.Flags = D(2);
    if (!(data.Flags & CellInUse)) {
        std::fill(std::begin(data.TimeZones), std::end(data.TimeZones), static_cast<int8_t>(254 - 256));
        data.Limit = 255;
        return true;
    }
    data.Number = static_cast<uint16_t>(Word(3));
    auto date = [&](int o, uint8_t none) -> TDateTime {
        TDateTime d = NullDate;
        if (D(o) == none && D(o + 1) == none && D(o + 2) == none)
            return NullDate;
        return TryEncodeDate(D(o + 2) + 2000, D(o + 1), D(o), d) ? d : NullDate;
    };
    data.Activation = date(5, 0x00);
    data.Deactivation = date(8, 0xFF);
    data.PIN = static_cast<uint16_t>(Word(11));
    for (int r = 0; r < 4; ++r)
        data.TimeZones[r] = static_cast<int8_t>(D(13 + r));
    data.Limit = D(17);
    return true;
}

bool TVeskReply::AsTime(TDateTime& dt)
{
    if (!Prepare(repTime, 6))
        return false;
    if (!EncodeStamp(D(0), D(1), D(2), D(3), D(4), D(5), dt))
        dt = NullDate;
    return true;
}

bool TVeskReply::AsHoliday(int& holiday, int& flags, TDateTime& date)
{
    if (!Prepare(repHoliday, 5))
        return false;
    holiday = D(0);
    flags = D(1);
    date = NullDate;
    if ((flags & 1) && !TryEncodeDate(D(4) + 2000, D(3), D(2), date))
        date = NullDate;
    return true;
}

bool TVeskReply::AsTimeZone(int& zone, TVeskTzData& data)
{
    if (!Prepare(repTimeZone, 1 + 24))
        return false;
    zone = D(0);
    for (int i = 0; i < 24; ++i)
        data.Data[static_cast<size_t>(i)] = D(1 + i);
    return true;
}

bool TVeskReply::AsRdrCfg(int& reader, TVeskRdrCfgData& data)
{
    if (!Prepare(repRdrCfg, 1 + 8))
        return false;
    reader = D(0);
    for (int i = 0; i < 8; ++i)
        data.Data[static_cast<size_t>(i)] = D(1 + i);
    return true;
}

bool TVeskReply::AsCfg(TVeskCfgData& data)
{
    if (!Prepare(repCfg, 6))
        return false;
    for (int i = 0; i < 6; ++i)
        data.Data[static_cast<size_t>(i)] = D(i);
    return true;
}

bool TVeskReply::AsLink(int& link, TVeskLinkData& data)
{
    if (!Prepare(repLink, 1 + 5))
        return false;
    link = D(0);
    for (int i = 0; i < 5; ++i)
        data.Data[static_cast<size_t>(i)] = D(1 + i);
    return true;
}

bool TVeskReply::AsMem(int& memAddr, std::vector<uint8_t>& bytes)
{
    if (!Prepare(repMem, MemHeader))
        return false;
    memAddr = Triple(0);
    bytes.assign(FBuf.begin() + HeaderSize + MemHeader, FBuf.begin() + HeaderSize + GetDataLen());
    return true;
}

bool TVeskReply::AsInfo(int& a, int& b, int& c)
{
    if (!Prepare(repInfo, 7))
        return false;
    a = D(0);
    b = Triple(1);
    c = Triple(4);
    return true;
}

bool TVeskReply::AsLocat(int& cell, int& area)
{
    if (!Prepare(repLocat, 3))
        return false;
    cell = Word(0);
    area = D(2);
    return true;
}

}
