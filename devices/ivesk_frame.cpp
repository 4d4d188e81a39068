/*
 * Turns commands into request frames for the controllers and the data of their replies back into
 * structures. A builder starts the frame with Begin, puts its fields in wire order and closes it
 * with Finish. On the way back, TIVesk checks a reply with GetValid, matches it to the outstanding
 * request with Pairs, then calls the parser for its code. The parsers pass through Prepare before
 * reading data by offset, and a false result is counted against the controller as an error.
 */
#include "devices/ivesk_frame.h"

#include "platform/core/services.h"

#include <algorithm>

namespace ivesk {

// A missing date still takes three bytes, the width AsDbCell steps over for a date, so the fields
// behind it keep their offsets.
void TVeskRequest::PutDateOr(TDateTime date, uint8_t none)
{
    if (date != NullDate) {
        PutDate(date);
        return;
    }
    for (int i = 0; i < 3; ++i)
        Put(none);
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

// The field order must stay in step with AsDbCell, which reads the same layout back: cell at 0,
// flags at 2, number at 3, the dates at 5 and 8, PIN at 11, time zones from 13 and the limit at
// 17.
void TVeskRequest::SetDbCell(int addr, int cell, const TVeskDbCellData& data)
{
    Begin(addr, cmdSetDbCell);
    PutWord(cell);
    Put(data.Flags);
    PutWord(data.Number);
    // The two dates mark "none" differently, zeros for activation and 0xFF for deactivation.
    // AsDbCell tests for the same fillers, so change both sides together.
    PutDateOr(data.Activation, 0x00);
    PutDateOr(data.Deactivation, 0xFF);
    PutWord(data.PIN);
    // The cast keeps the bit pattern, so a time zone of -2 travels as 254 and AsDbCell turns it
    // back into -2.
    for (int8_t tz : data.TimeZones)
        Put(static_cast<uint8_t>(tz));
    Put(data.Limit);
    Finish();
}

void TVeskRequest::SetTime(int addr, TDateTime dt)
{
    Begin(addr, cmdSetTime);
    PutDateTime(dt);
    Finish();
}

void TVeskRequest::SetHoliday(int addr, int holiday, int flags, TDateTime date)
{
    Begin(addr, cmdSetHoliday);
    Put(Lo(holiday));
    Put(Lo(flags));
    // AsHoliday looks at the date only when bit 0 of the flags is set, so the zeros sent for a
    // null date do not come back as a date.
    PutDateOr(date, 0x00);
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
    PutTriple(memAddr);
    Put(Lo(count));
    Finish();
}

void TVeskRequest::SetMem(int addr, int memAddr, int count, const uint8_t* bytes)
{
    // Returns before Begin, so with a null pointer the request keeps whatever it held before the
    // call.
    if (!bytes)
        return;
    // A negative count sends the address with no bytes, and bytes beyond MaxMemBytes are left out
    // without notice to the caller.
    count = std::clamp(count, 0, MaxMemBytes);
    Begin(addr, cmdSetMem);
    PutTriple(memAddr);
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

// Looks up the one data or acknowledge code for the request and accepts repError only where the
// table allows it. For example, cmdGetDbCell pairs with repDbCell or repError, but cmdStat with
// repStat alone. An error reply to cmdStat is therefore unpaired: TIVesk counts it as an error and
// raises neither OnReply nor OnError.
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
        // Set commands listed beside their get are answered by the same data reply, not by repOk.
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
        // No reply byte equals -1, so an unlisted request pairs with nothing. A new command needs
        // its own case here or its answers count as errors.
        default: return { -1, false };
        }
    };
    TPairing p = pairing(requestCode);
    return replyCode == p.Reply || (p.ErrorToo && replyCode == repError);
}

// ---- TVeskReply

bool TVeskReply::GetValid() const
{
    return Judge() == TVeskTake::Frame;
}

// The minimum length is what keeps the fixed offsets in the parsers inside the data; raise it when
// a parser reads further. Longer data is accepted and the surplus ignored. The parsers call this
// before writing any result, so on false the caller's variables are unchanged.
bool TVeskReply::Prepare(int code, int minData)
{
    return TVeskReplyFrame::Prepare(code) && GetDataLen() >= minData;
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
    // An unreadable time does not reject the event: it is stamped with the current time and still
    // delivered. AsTime instead reports NullDate, also with success.
    if (!DataDateTime(0, event.DateTime))
        event.DateTime = Now();
    event.Code = D(6);
    event.Device = D(7);
    event.Value = DataWord(8);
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
    cell = DataWord(0);
    data = TVeskDbCellData {};
    data.Flags = D(2);
    // For a cell not in use only the cell number and flags come from the reply. The other fields
    // take fixed values, including -2 (254 - 256) for each time zone, whatever bytes were sent.
    if (!(data.Flags & CellInUse)) {
        std::fill(std::begin(data.TimeZones), std::end(data.TimeZones), static_cast<int8_t>(254 - 256));
        data.Limit = 255;
        return true;
    }
    data.Number = DataWord(3);
    // NullDate results either from three filler bytes or from a date DataDate cannot read. All
    // three must match: at offset 8, FF FF FF means none, while FF FF 01 goes to DataDate.
    auto date = [&](int o, uint8_t none) -> TDateTime {
        TDateTime d = NullDate;
        if (D(o) == none && D(o + 1) == none && D(o + 2) == none)
            return NullDate;
        return DataDate(o, d) ? d : NullDate;
    };
    data.Activation = date(5, 0x00);
    data.Deactivation = date(8, 0xFF);
    data.PIN = DataWord(11);
    for (int r = 0; r < 4; ++r)
        data.TimeZones[r] = static_cast<int8_t>(D(13 + r));
    data.Limit = D(17);
    return true;
}

bool TVeskReply::AsTime(TDateTime& dt)
{
    if (!Prepare(repTime, 6))
        return false;
    if (!DataDateTime(0, dt))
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
    // DataDate may have touched the variable before failing, so it is set to NullDate again.
    if ((flags & 1) && !DataDate(2, date))
        date = NullDate;
    return true;
}

bool TVeskReply::AsTimeZone(int& zone, TVeskTzData& data)
{
    // One index byte precedes the 24 table bytes, hence the shift by one in the loop; AsRdrCfg and
    // AsLink are laid out the same way.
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
    memAddr = static_cast<int>(Data24(0));
    // FBuf holds the whole frame, so HeaderSize is added here, unlike in D and Data24, which count
    // from the data. Prepare guarantees at least MemHeader bytes, so the range cannot run
    // backwards; exactly that many gives an empty vector and still succeeds.
    bytes.assign(FBuf.begin() + HeaderSize + MemHeader, FBuf.begin() + HeaderSize + GetDataLen());
    return true;
}

// Dispatch raises no event for this reply. An OnReply handler that wants the values must parse a
// copy, since it receives a const reply and the parsers are not const.
bool TVeskReply::AsInfo(int& a, int& b, int& c)
{
    if (!Prepare(repInfo, 7))
        return false;
    a = D(0);
    b = static_cast<int>(Data24(1));
    c = static_cast<int>(Data24(4));
    return true;
}

bool TVeskReply::AsLocat(int& cell, int& area)
{
    if (!Prepare(repLocat, 3))
        return false;
    cell = DataWord(0);
    area = D(2);
    return true;
}

}
