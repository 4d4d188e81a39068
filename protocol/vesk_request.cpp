/*
 * Builds the request frames of one protocol generation in the inherited buffer and tells which
 * reply codes answer a command. A builder opens the frame with Begin, which discards the previous
 * one, appends its data and closes with Finish, so the order of the Put calls is the wire layout.
 * Values are cut to a byte or a word unless the builder limits them first. SetLinkSeq and
 * SetCellSeq take as many records as one frame may hold and return that number, so that a caller
 * can send the rest in further frames.
 */
#include "protocol/vesk_frame.h"

#include "platform/core/services.h"
#include "platform/core/text_codec.h"

#include <algorithm>

namespace {

// Which reply codes answer each command. The error reply 15 answers every
// command but GetTime, GetStateEx and the two that have no builder.
struct TPairing {
    uint8_t Command;
    uint8_t Reply;
    bool ErrorToo;
};

constexpr TPairing Pairings[] = {
    { vcMaskInputs, vrDone, true }, { vcRelayCtl, vrDone, true }, { vcGetRdrModes, vrRdrModes, true },
    { vcSetRdrModes, vrRdrModes, true }, { vcGetCell, vrCell, true }, { vcGetTime, vrTime, false },
    { vcSetTime, vrTime, true }, { vcGetHoliday, vrHoliday, true }, { vcSetHoliday, vrHoliday, true },
    { vcGetTimeZone, vrTimeZone, true }, { vcSetTimeZone, vrTimeZone, true }, { vcGetRdrCfg, vrRdrCfg, true },
    { vcSetRdrCfg, vrRdrCfg, true }, { vcGetCfg, vrCfg, true }, { vcSetCfg, vrCfg, true },
    { vcGetLink, vrLink, true }, { vcSetLink, vrLink, true }, { vcGetMem, vrMem, true },
    { vcSetMem, vrDone, true }, { vcInfo, vrInfo, false }, { vcLocat, vrLocat, true },
    { vcSetLocat, vrDone, true }, { vcSetCell, vrDone, true }, { vcGetStateEx, vrStateEx, false },
    { vcGetEventSeq, vrEventSeq, true }, { vcAccessCmd, vrDone, true }, { vcSetOperator, vrOperator, true },
    { vcGetOperator, vrOperator, true }, { vcSetLogin, vrDone, true },
};

// Restart is answered by the error reply alone.
constexpr bool RestartPairing(int reply) { return reply == vrError; }

}

bool TVeskRequest::IsAnsweredBy(int commandCode, int replyCode)
{
    // Restart has no row in Pairings, so it is settled before the search, which would answer false
    // for it.
    if (commandCode == vcRestart)
        return RestartPairing(replyCode);
    for (const TPairing& p : Pairings)
        if (p.Command == commandCode)
            return replyCode == p.Reply || (p.ErrorToo && replyCode == vrError);
    // A command without a row is answered by nothing, the error reply included.
    return false;
}

bool TVeskRequest::IsAnsweredBy(int replyCode) const
{
    // Byte 3 is where Begin stores the command code. The length is tested first, so an empty
    // request matches no reply instead of being judged by a leftover byte.
    return FLen >= VeskHeaderSize && IsAnsweredBy(GetBuf(3), replyCode);
}

void TVeskRequest::MaskInputs(int addr, int m1, int m2, int m3, int m4)
{
    Begin(addr, vcMaskInputs);
    for (int m : { m1, m2, m3, m4 })
        Put(Lo(m));
    Finish();
}

void TVeskRequest::RelayCtl(int addr, int a, int b, int c)
{
    Begin(addr, vcRelayCtl);
    for (int v : { a, b, c })
        Put(Lo(v));
    Finish();
}

void TVeskRequest::GetRdrModes(int addr) { NoDataRequest(addr, vcGetRdrModes); }
void TVeskRequest::GetTime(int addr) { NoDataRequest(addr, vcGetTime); }
void TVeskRequest::GetCfg(int addr) { NoDataRequest(addr, vcGetCfg); }
void TVeskRequest::GetStateEx(int addr) { NoDataRequest(addr, vcGetStateEx); }
void TVeskRequest::GetHoliday(int addr, int index) { ByteDataRequest(addr, vcGetHoliday, index); }
void TVeskRequest::GetTimeZone(int addr, int index) { ByteDataRequest(addr, vcGetTimeZone, index); }
void TVeskRequest::GetRdrCfg(int addr, int reader) { ByteDataRequest(addr, vcGetRdrCfg, reader); }
void TVeskRequest::Restart(int addr, int mode) { ByteDataRequest(addr, vcRestart, mode); }
void TVeskRequest::GetOperator(int addr, int index) { ByteDataRequest(addr, vcGetOperator, index); }
void TVeskRequest::AccessCmd(int addr, int b) { ByteDataRequest(addr, vcAccessCmd, b); }

void TVeskRequest::SetRdrModes(int addr, const TVeskRdrModes& modes)
{
    Begin(addr, vcSetRdrModes);
    for (uint8_t m : modes.Modes)
        Put(m);
    Finish();
}

void TVeskRequest::GetCell(int addr, int start, int n)
{
    Begin(addr, vcGetCell);
    PutWord(start);
    // The cap has to come before Lo: a count of 300 cut to its low byte would ask for 44 cells,
    // not for the most a reply can carry.
    Put(Lo(std::min(n, VeskMaxCellsPerGet)));
    Finish();
}

void TVeskRequest::SetTime(int addr, TDateTime t)
{
    Begin(addr, vcSetTime);
    PutDateTime(t);
    Finish();
}

void TVeskRequest::SetHoliday(int addr, int index, int flags, TDateTime date)
{
    Begin(addr, vcSetHoliday);
    Put(Lo(index));
    Put(Lo(flags));
    PutDate(date);
    Finish();
}

void TVeskRequest::SetTimeZone(int addr, int index, const TVeskTzData& tz)
{
    Begin(addr, vcSetTimeZone);
    Put(Lo(index));
    // The frame carries no interval count, so all intervals go out, six bytes each, in exactly
    // this field order.
    for (const TVeskTzInterval& i : tz.Intervals)
        for (uint8_t b : { i.StartH, i.StartM, i.FinishH, i.FinishM, i.WeekMask, i.HolidayMask })
            Put(b);
    Finish();
}

void TVeskRequest::SetRdrCfg(int addr, int reader, const TVeskRdrCfgData& c)
{
    Begin(addr, vcSetRdrCfg);
    Put(Lo(reader));
    for (uint8_t b : { c.Type, c.Program, c.Flags, c.HOTime, c.LockerTime, c.LockerDelay, c.AreaEnter, c.AreaExit })
        Put(b);
    Finish();
}

void TVeskRequest::SetCfg(int addr, const TVeskCfgData& c)
{
    Begin(addr, vcSetCfg);
    PutWord(c.FC);
    for (uint8_t b : { c.PINDigits, c.Duress, c.ActiveReaders, c.Inputs, c.InputTypes, c.TryCount, c.FC1, c.FC2,
             c.CN1, c.CN2 })
        Put(b);
    Finish();
}

void TVeskRequest::GetLink(int addr, int start, int n)
{
    // The start is limited first, so that at least one link lies between it and the end of the
    // table. The count is then cut to what is left: from VeskLinkCount - 2, a request for 5 links
    // asks for 2.
    start = std::min(start, VeskLinkCount - 1);
    n = std::min(n, VeskMaxLinksPerRun);
    if (start + n > VeskLinkCount)
        n = VeskLinkCount - start;
    Begin(addr, vcGetLink);
    Put(Lo(start));
    Put(Lo(n));
    Finish();
}

// Each link takes six bytes, its own index and five fields. Null links or a count below 1 still
// build a frame, with no data, and return 0; a longer run is cut to VeskMaxLinksPerRun.
int TVeskRequest::SetLinkSeq(int addr, int start, const TVeskLinkData* links, int count)
{
    int n = links ? std::clamp(count, 0, VeskMaxLinksPerRun) : 0;
    Begin(addr, vcSetLink);
    for (int i = 0; i < n; ++i) {
        const TVeskLinkData& l = links[i];
        Put(Lo(start + i));
        for (uint8_t b : { l.Msg, l.Source, l.Action, l.Goal, l.Obj })
            Put(b);
    }
    Finish();
    return n;
}

void TVeskRequest::SetLink(int addr, int index, const TVeskLinkData& link)
{
    SetLinkSeq(addr, index, &link, 1);
}

void TVeskRequest::GetMem(int addr, int address, int count)
{
    Begin(addr, vcGetMem);
    PutTriple(address);
    Put(Lo(count));
    Finish();
}

void TVeskRequest::SetMem(int addr, int address, int count, const uint8_t* bytes)
{
    // Null bytes leave before Begin, so the request keeps whatever frame it held.
    if (!bytes)
        return;
    count = std::clamp(count, 0, VeskMaxMemBytes);
    Begin(addr, vcSetMem);
    PutTriple(address);
    for (int i = 0; i < count; ++i)
        Put(bytes[i]);
    Finish();
}

void TVeskRequest::SetLocat(int addr, int value, int b)
{
    Begin(addr, vcSetLocat);
    PutWord(value);
    Put(Lo(b));
    Finish();
}

// Only the first index is sent, and the cells follow it without gaps, so a free cell must still
// send its flags byte or the later ones would land on the wrong index. The result is the number of
// cells packed, 0 for null cells; the next frame starts at start plus that number.
int TVeskRequest::SetCellSeq(int addr, int start, const TVeskCellData* cells, int count)
{
    Begin(addr, vcSetCell);
    PutWord(start);
    int written = 0;
    for (; cells && written < count; ++written) {
        const TVeskCellData& c = cells[written];
        if (c.Flags & VeskCellUsed) {
            // Room is checked before the first byte of a record, so a cell is either sent whole or
            // left for the next frame.
            if (FLen > VeskUsedCellLimit)
                break;
            Put(c.Flags);
            // The number goes low byte first: 0x01020304 is sent as 04 03 02 01.
            for (int shift = 0; shift < 32; shift += 8)
                Put(static_cast<uint8_t>((c.Number >> shift) & 0xFF));
            // A missing activation date is sent as three zero bytes and a missing deactivation
            // date as three FF bytes. Neither can be mistaken for a date from PutDate, since no
            // month has a day 0 or 255.
            if (c.Activate == NullDate) {
                Put(0), Put(0), Put(0);
            } else {
                PutDate(c.Activate);
            }
            if (c.Deactivate == NullDate) {
                Put(0xFF), Put(0xFF), Put(0xFF);
            } else {
                PutDate(c.Deactivate);
            }
            PutWord(c.PIN);
            // The values are signed, and the cast keeps their bit pattern: -1 is sent as FF.
            for (int8_t tz : c.TZRdr)
                Put(static_cast<uint8_t>(tz));
            Put(c.Limit);
        } else {
            // A free cell is a single byte, so it has a limit of its own.
            if (FLen > VeskFreeCellLimit)
                break;
            Put(c.Flags);
        }
    }
    Finish();
    return written;
}

void TVeskRequest::SetCell(int addr, int index, const TVeskCellData& cell)
{
    SetCellSeq(addr, index, &cell, 1);
}

void TVeskRequest::GetEventSeq(int addr, int first, int count)
{
    Begin(addr, vcGetEventSeq);
    PutWord(first);
    Put(Lo(count));
    Finish();
}

// Credentials go masked: a fresh key K in clear, then each string in eight
// bytes (its characters, a 0 after the last, random filler beyond) XORed
// with K's low byte at even and high byte at odd positions; the second
// string with the complements of those bytes.
void TVeskRequest::PutMasked(const std::string& text, uint8_t lowKey, uint8_t highKey)
{
    // The conversion comes first because the field is measured in bytes: in code page 1251 a
    // Cyrillic letter takes one, in UTF-8 two.
    std::string bytes = Utf8ToCp1251(text);
    for (int p = 0; p < VeskNameSize; ++p) {
        uint8_t b;
        // A text that fills the field is cut to its size and has no closing 0.
        if (p < static_cast<int>(bytes.size()))
            b = static_cast<uint8_t>(bytes[static_cast<size_t>(p)]);
        else if (p == static_cast<int>(bytes.size()))
            b = 0;
        else
            b = static_cast<uint8_t>(Random(255));
        // With key 0x1234 the low byte is 34 and the high byte 12, so "AB" starts as 75 50 and its
        // closing 0 becomes 34.
        Put(static_cast<uint8_t>(b ^ (p % 2 == 0 ? lowKey : highKey)));
    }
}

void TVeskRequest::SetOperator(int addr, int index, int rights, const std::string& name, const std::string& password)
{
    // The added 1 keeps a drawn 0 from becoming the key, which would send the name unmasked.
    int key = Random(65534) + 1;
    Begin(addr, vcSetOperator);
    Put(Lo(index));
    Put(Lo(rights));
    PutWord(key);
    PutMasked(name, Lo(key), Hi(key));
    // The complement is computed as an int, so the cast is needed to bring it back to a byte: 34
    // gives CB.
    PutMasked(password, static_cast<uint8_t>(~Lo(key)), static_cast<uint8_t>(~Hi(key)));
    Finish();
}

void TVeskRequest::SetLogin(int addr, const std::string& login, const std::string& password)
{
    // The masking is that of SetOperator, but the key comes first in the data, as there is no
    // index or rights byte.
    int key = Random(65534) + 1;
    Begin(addr, vcSetLogin);
    PutWord(key);
    PutMasked(login, Lo(key), Hi(key));
    PutMasked(password, static_cast<uint8_t>(~Lo(key)), static_cast<uint8_t>(~Hi(key)));
    Finish();
}
