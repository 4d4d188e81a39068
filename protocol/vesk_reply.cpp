/*
 * Takes received replies apart into records. Each parser goes through Prepare, which unpacks the
 * reply, validates it and compares its code; the parser then checks the data length and reads
 * fields by offset, 0 being the first data byte after the header. Words and longer numbers arrive
 * low byte first. Outputs count only when a parser returns true: after false they may be untouched
 * or partly filled. Data longer than a record needs is accepted.
 */
#include "protocol/vesk_frame.h"

#include "platform/core/services.h"
#include "platform/core/text_codec.h"

#include <algorithm>

// Every parser reads only bytes inside the reply's data: a record that the
// data does not hold whole is refused, except where a parser's comment in
// the header says otherwise. Lengths are checked before fields are read, so
// the range exception of D never fires on a valid reply.

bool TVeskReply::GetValid() const
{
    // A packed reply is never valid, so SetPacked(false) has to come first; Prepare does this for
    // the parsers.
    return !FPacked && Judge() == TVeskTake::Frame;
}

bool TVeskReply::AsRdrModes(TVeskRdrModes& modes)
{
    if (!Prepare(vrRdrModes) || GetDataLen() < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        modes.Modes[i] = D(i);
    return true;
}

bool TVeskReply::AsCell(int& first, std::vector<TVeskCellData>& cells, int& count)
{
    if (!Prepare(vrCell) || GetDataLen() < 2)
        return false;
    // A reply of 255 data bytes holds up to 253 free cells; the vector takes
    // them all.
    cells.clear();
    count = 0;
    first = DataWord(0);
    const int len = GetDataLen();
    int offset = 2;
    // Cells have no common stride, so each flags byte decides how far to step: 1 for a free cell,
    // 18 for a used one. With 21 data bytes, a free cell at 2 and a used one at 3 end exactly at
    // 21; with 20, the used cell is cut short and the whole reply is refused.
    while (offset < len) {
        TVeskCellData cell;
        uint8_t flags = D(offset);
        if (!(flags & VeskCellUsed)) {
            cell.Flags = 0;
            cells.push_back(cell);
            ++count;
            ++offset;
            continue;
        }
        if (offset + VeskUsedCellSize > len)
            return false;
        cell.Flags = flags;
        cell.Number = DataLong(offset + 1);
        int a = offset + 5;
        // Three zero bytes mean no date and must be caught before DataDate, since day 0 of month 0
        // is no calendar date and would refuse the reply.
        if (D(a) == 0 && D(a + 1) == 0 && D(a + 2) == 0)
            cell.Activate = NullDate;
        else if (!DataDate(a, cell.Activate))
            return false;
        int d = offset + 8;
        if (D(d) == 0xFF && D(d + 1) == 0xFF && D(d + 2) == 0xFF)
            cell.Deactivate = NullDate;
        else if (!DataDate(d, cell.Deactivate))
            return false;
        cell.PIN = DataWord(offset + 11);
        // The signed cast turns 0xFF into -1 and 0xFE into -2; zones 0 to 15 pass unchanged.
        for (int r = 0; r < 4; ++r)
            cell.TZRdr[r] = static_cast<int8_t>(D(offset + 13 + r));
        cell.Limit = D(offset + 17);
        cells.push_back(cell);
        ++count;
        offset += VeskUsedCellSize;
    }
    return true;
}

bool TVeskReply::AsTime(TDateTime& t)
{
    if (!Prepare(vrTime))
        return false;
    // A short or impossible time still counts as an answer: the caller gets NullDate and true.
    if (GetDataLen() < 6 || !DataDateTime(0, t))
        t = NullDate;
    return true;
}

bool TVeskReply::AsHoliday(int& index, int& flags, TDateTime& date)
{
    if (!Prepare(vrHoliday) || GetDataLen() < 2)
        return false;
    index = D(0);
    flags = D(1);
    date = NullDate;
    // The date is read only when bit 0 of the flags is set and all three of its bytes are there;
    // otherwise it stays NullDate and the reply is still accepted.
    if ((flags & 1) && GetDataLen() >= 5 && !DataDate(2, date))
        date = NullDate;
    return true;
}

bool TVeskReply::AsTimeZone(int& index, TVeskTzData& tz)
{
    if (!Prepare(vrTimeZone) || GetDataLen() < 25)
        return false;
    index = D(0);
    for (int i = 0; i < 4; ++i) {
        // Byte 0 is the index, so interval 3 starts at 19 and ends at 24, the last of the 25 bytes
        // required.
        int o = 1 + i * 6;
        TVeskTzInterval& v = tz.Intervals[i];
        v.StartH = D(o);
        v.StartM = D(o + 1);
        v.FinishH = D(o + 2);
        v.FinishM = D(o + 3);
        v.WeekMask = D(o + 4);
        v.HolidayMask = D(o + 5);
    }
    return true;
}

bool TVeskReply::AsRdrCfg(int& reader, TVeskRdrCfgData& cfg)
{
    if (!Prepare(vrRdrCfg) || GetDataLen() < 9)
        return false;
    reader = D(0);
    cfg.Type = D(1);
    cfg.Program = D(2);
    cfg.Flags = D(3);
    cfg.HOTime = D(4);
    cfg.LockerTime = D(5);
    cfg.LockerDelay = D(6);
    cfg.AreaEnter = D(7);
    cfg.AreaExit = D(8);
    return true;
}

bool TVeskReply::AsCfg(TVeskCfgData& cfg)
{
    if (!Prepare(vrCfg) || GetDataLen() < 12)
        return false;
    cfg.FC = DataWord(0);
    cfg.PINDigits = D(2);
    cfg.Duress = D(3);
    cfg.ActiveReaders = D(4);
    cfg.Inputs = D(5);
    cfg.InputTypes = D(6);
    cfg.TryCount = D(7);
    cfg.FC1 = D(8);
    cfg.FC2 = D(9);
    cfg.CN1 = D(10);
    cfg.CN2 = D(11);
    return true;
}

bool TVeskReply::AsLink(int& first, std::vector<TVeskLinkData>& links, int& count)
{
    if (!Prepare(vrLink))
        return false;
    count = 0;
    links.clear();
    if (GetDataLen() < 1)
        return false;
    first = D(0);
    // Groups are 6 bytes apart but a link fills only 5. With 12 data bytes, the links lie at 1 to
    // 5 and 7 to 11; byte 6 is passed over, as only byte 0 is used as the index.
    const int groups = GetDataLen() / 6;
    for (int k = 0; k < groups; ++k) {
        int o = 6 * k + 1;
        links.push_back(TVeskLinkData { D(o), D(o + 1), D(o + 2), D(o + 3), D(o + 4) });
        ++count;
    }
    return true;
}

bool TVeskReply::AsMem(int& address, uint8_t* bytes)
{
    if (!bytes || !Prepare(vrMem) || GetDataLen() < 3)
        return false;
    address = static_cast<int>(Data24(0));
    // The caller's buffer must have room for VeskMaxMemBytes; the number copied is not returned.
    const int n = std::min(GetDataLen() - 3, VeskMaxMemBytes);
    for (int i = 0; i < n; ++i)
        bytes[i] = D(3 + i);
    return true;
}

bool TVeskReply::AsInfo(int& a, int& b, int& c)
{
    if (!Prepare(vrInfo) || GetDataLen() < 7)
        return false;
    a = D(0);
    b = static_cast<int>(Data24(1));
    c = static_cast<int>(Data24(4));
    return true;
}

bool TVeskReply::AsLocat(int& value, int& b)
{
    if (!Prepare(vrLocat) || GetDataLen() < 3)
        return false;
    value = DataWord(0);
    b = D(2);
    return true;
}

bool TVeskReply::AsError(int& error)
{
    if (!Prepare(vrError) || GetDataLen() < 1)
        return false;
    error = D(0);
    return true;
}

bool TVeskReply::AsStateEx(TVeskStateEx& state)
{
    if (!Prepare(vrStateEx) || GetDataLen() < 8)
        return false;
    for (int i = 0; i < 4; ++i)
        state.State[i] = D(i);
    state.First = DataWord(4);
    state.Next = DataWord(6);
    return true;
}

bool TVeskReply::AsEventSeq(int& first, std::vector<TVeskEvent>& events, int& count)
{
    if (!Prepare(vrEventSeq) || GetDataLen() < 2)
        return false;
    first = DataWord(0);
    // Division drops an incomplete last event: 30 data bytes give 28 / 12 = 2 events, and the last
    // 4 bytes are ignored.
    count = (GetDataLen() - 2) / VeskEventSize;
    events.assign(static_cast<size_t>(count), TVeskEvent {});
    for (int i = 0; i < count; ++i) {
        int o = 2 + VeskEventSize * i;
        TVeskEvent& e = events[static_cast<size_t>(i)];
        // An event with an impossible date is kept and stamped with the current time, so the
        // indexes of those after it do not shift.
        if (!DataDateTime(o, e.DateTime))
            e.DateTime = Now();
        e.Event = D(o + 6);
        e.Device = D(o + 7);
        e.Card = DataLong(o + 8);
    }
    return true;
}

namespace {

// Even positions are XORed with lowKey and odd ones with highKey. The text ends at the first byte
// that unmasks to zero, or after VeskNameSize bytes when there is none.
std::string Unmask(const uint8_t* bytes, uint8_t lowKey, uint8_t highKey)
{
    std::string text;
    for (int p = 0; p < VeskNameSize; ++p) {
        uint8_t b = static_cast<uint8_t>(bytes[p] ^ (p % 2 == 0 ? lowKey : highKey));
        if (b == 0)
            break;
        text += static_cast<char>(b);
    }
    return Cp1251ToUtf8(text);
}

}

bool TVeskReply::AsOperator(int& index, int& rights, std::string& name, std::string& password)
{
    if (!Prepare(vrOperator) || GetDataLen() < 20)
        return false;
    index = D(0);
    rights = D(1);
    uint16_t key = DataWord(2);
    uint8_t lo = static_cast<uint8_t>(key & 0xFF);
    uint8_t hi = static_cast<uint8_t>(key >> 8);
    uint8_t raw[2 * VeskNameSize];
    for (int i = 0; i < 2 * VeskNameSize; ++i)
        raw[i] = D(4 + i);
    name = Unmask(raw, lo, hi);
    // The password uses the complement of both key bytes: for key 0x1234 the name takes 0x34 and
    // 0x12, the password 0xCB and 0xED. Its positions count from 0 again, so it starts with the
    // low one.
    password = Unmask(raw + VeskNameSize, static_cast<uint8_t>(~lo), static_cast<uint8_t>(~hi));
    return true;
}
