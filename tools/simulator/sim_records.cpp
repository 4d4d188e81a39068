/*
 * Translates the controller's records to and from their wire bytes, and dates to and from their
 * raw bytes. The writers append to the buffer, so records can be put one after another; the
 * readers pick fixed offsets and leave the length to the caller, except SimGetCell, whose record
 * has two sizes. Words and longs go low byte first. The readers fill most records by position, so
 * a change to a struct's field order has to be followed here.
 */
#include "tools/simulator/sim_records.h"

namespace {

void PutRecordWord(TSimBytes& out, uint16_t w)
{
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

void PutLong(TSimBytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

uint16_t GetWord(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetLong(const uint8_t* p)
{
    // Each byte is widened before the shift: a uint8_t would be promoted to int, and a top byte of
    // 0x80 or more shifted by 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

}

TSimDate SimDateOf(TDateTime t)
{
    if (t == 0.0)
        return { 0, 0, 0 };
    TDateTimeParts d = DecodeDateTime(t);
    // One byte holds the year less 2000: 2024 gives 24, and 1999 gives -1, stored as 255.
    return { static_cast<uint8_t>(d.Day), static_cast<uint8_t>(d.Month),
        static_cast<uint8_t>(static_cast<unsigned>(d.Year - 2000) & 0xFF) };
}

bool SimDateValue(const TSimDate& d, TDateTime& t)
{
    // The bytes 31, 12, 24 stand for 31 December 2024. The year byte covers 2000 to 2255.
    return TryEncodeDate(2000 + d[2], d[1], d[0], t);
}

TSimEvent SimMakeEvent(TDateTime when, uint8_t event, uint8_t device, uint32_t card)
{
    TDateTimeParts d = DecodeDateTime(when);
    TSimEvent e;
    e.When = { static_cast<uint8_t>(d.Day), static_cast<uint8_t>(d.Month),
        static_cast<uint8_t>(static_cast<unsigned>(d.Year - 2000) & 0xFF), static_cast<uint8_t>(d.Hour),
        static_cast<uint8_t>(d.Minute), static_cast<uint8_t>(d.Second) };
    e.Event = event;
    e.Device = device;
    e.Card = card;
    return e;
}

void SimPut(TSimBytes& out, const TSimCell& cell)
{
    out.push_back(cell.Flags);
    // A free cell ends here, so its remaining fields are not carried and come back as defaults
    // from SimGetCell.
    if (!cell.Used())
        return;
    PutLong(out, cell.Number);
    out.insert(out.end(), cell.Activate.begin(), cell.Activate.end());
    out.insert(out.end(), cell.Deactivate.begin(), cell.Deactivate.end());
    PutRecordWord(out, cell.PIN);
    // A zone of -1 goes out as FF, and the cast to int8_t in SimGetCell restores it.
    for (int8_t z : cell.TZRdr)
        out.push_back(static_cast<uint8_t>(z));
    out.push_back(cell.Limit);
}

void SimPut(TSimBytes& out, const TSimReader& r)
{
    out.insert(out.end(), { r.Type, r.Program, r.Flags, r.HOTime, r.LockerTime, r.LockerDelay, r.AreaEnter, r.AreaExit });
}

void SimPut(TSimBytes& out, const TSimTimeZone& tz)
{
    for (const TSimInterval& i : tz.Intervals)
        out.insert(out.end(), { i.StartH, i.StartM, i.FinishH, i.FinishM, i.WeekMask, i.HolidayMask });
}

void SimPut(TSimBytes& out, const TSimLink& l)
{
    out.insert(out.end(), { l.Msg, l.Source, l.Action, l.Goal, l.Obj });
}

void SimPut(TSimBytes& out, const TSimConfig& c)
{
    PutRecordWord(out, c.FC);
    out.insert(out.end(), { c.PINDigits, c.Duress, c.ActiveReaders, c.Inputs, c.InputTypes, c.TryCount, c.FC1, c.FC2, c.CN1, c.CN2 });
}

void SimPut(TSimBytes& out, const TSimEvent& e)
{
    out.insert(out.end(), e.When.begin(), e.When.end());
    out.push_back(e.Event);
    out.push_back(e.Device);
    PutLong(out, e.Card);
}

TSimReader SimGetReader(const uint8_t* p)
{
    return { p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7] };
}

TSimTimeZone SimGetTimeZone(const uint8_t* p)
{
    TSimTimeZone tz;
    for (int k = 0; k < 4; ++k, p += 6)
        tz.Intervals[static_cast<size_t>(k)] = { p[0], p[1], p[2], p[3], p[4], p[5] };
    return tz;
}

TSimLink SimGetLink(const uint8_t* p)
{
    return { p[0], p[1], p[2], p[3], p[4] };
}

TSimConfig SimGetConfig(const uint8_t* p)
{
    // GetWord takes p[0] and p[1], so the single bytes start at p[2].
    return { GetWord(p), p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11] };
}

TSimEvent SimGetEvent(const uint8_t* p)
{
    TSimEvent e;
    for (int i = 0; i < 6; ++i)
        e.When[static_cast<size_t>(i)] = p[i];
    e.Event = p[6];
    e.Device = p[7];
    e.Card = GetLong(p + 8);
    return e;
}

bool SimGetCell(const uint8_t* p, int avail, TSimCell& cell, int& used)
{
    if (avail < 1)
        return false;
    cell = TSimCell {};
    cell.Flags = p[0];
    if (!cell.Used()) {
        used = 1;
        return true;
    }
    // The Flags byte has announced a used cell, which needs all 18 bytes. On this failure cell
    // already holds that Flags byte with default fields and used is not written, so a caller must
    // not rely on either.
    if (avail < SimUsedCellSize)
        return false;
    cell.Number = GetLong(p + 1);
    cell.Activate = { p[5], p[6], p[7] };
    cell.Deactivate = { p[8], p[9], p[10] };
    cell.PIN = GetWord(p + 11);
    for (int i = 0; i < 4; ++i)
        cell.TZRdr[static_cast<size_t>(i)] = static_cast<int8_t>(p[13 + i]);
    cell.Limit = p[17];
    used = SimUsedCellSize;
    return true;
}
