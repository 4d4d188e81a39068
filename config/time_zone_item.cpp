/*
 * Carries one time zone between memory, the controller and the file. In memory each property has
 * its own array over the four intervals, while the request's structure and the record go interval
 * by interval, so GetTzData, SetFromController and Write turn one arrangement into the other. Data
 * from the controller and from a file both enter through SetFromController, which replaces values
 * out of range; the single accessors check their indexes first.
 */
#include "config/time_zone_item.h"

// Time-zone record of the file (28 bytes, every version): id u32, then for
// the intervals 0 to 3 in turn: start hour | start minute | finish hour |
// finish minute | week mask | holiday mask.

namespace {

// A value out of range becomes 0, not the nearest bound: hour 23 stays, and 24 gives 0 rather than
// 23.
uint8_t Hour(uint8_t h) { return h > 23 ? 0 : h; }
uint8_t Minute(uint8_t m) { return m > 59 ? 0 : m; }
// Bit 7 discards the whole mask, not just that bit: 0x7F stays, 0x81 gives 0.
uint8_t WeekMask(uint8_t m) { return m & 0x80 ? 0 : m; }
// 3 is both holiday types together; 4 and above have a bit that stands for no type, and the whole
// mask is dropped.
uint8_t HolidayMask(uint8_t m) { return m > 3 ? 0 : m; }

}

TTZCacheItem::TTZCacheItem() = default;

TTZCacheItem::TTZCacheItem(uint32_t id)
    : TCacheItem(id)
{
}

// Every accessor calls this before it indexes an array, so a bad index throws before anything is
// read or changed.
void TTZCacheItem::Check(const char* accessor, int n)
{
    if (n < 0 || n >= TimeZoneIntervals)
        throw Exception(std::string("Не существует индекса в TZCacheItem::") + accessor + "[" + std::to_string(n) + "]!");
}

// For accessors that pick a bit within an interval. secondMax is the last index allowed, while the
// interval count is one past the last.
void TTZCacheItem::Check(const char* accessor, int n, int second, int secondMax)
{
    if (n < 0 || n >= TimeZoneIntervals || second < 0 || second > secondMax)
        throw Exception(std::string("Не существует индекса в TZCacheItem::") + accessor + "[" + std::to_string(n) + "]["
            + std::to_string(second) + "]!");
}

uint8_t TTZCacheItem::GetStartH(int n) const { Check("GetStartH", n); return FStartH[n]; }
void TTZCacheItem::SetStartH(int n, uint8_t value) { Check("SetStartH", n); FStartH[n] = value; }
uint8_t TTZCacheItem::GetStartM(int n) const { Check("GetStartM", n); return FStartM[n]; }
void TTZCacheItem::SetStartM(int n, uint8_t value) { Check("SetStartM", n); FStartM[n] = value; }
uint8_t TTZCacheItem::GetFinishH(int n) const { Check("GetFinishH", n); return FFinishH[n]; }
void TTZCacheItem::SetFinishH(int n, uint8_t value) { Check("SetFinishH", n); FFinishH[n] = value; }
uint8_t TTZCacheItem::GetFinishM(int n) const { Check("GetFinishM", n); return FFinishM[n]; }
void TTZCacheItem::SetFinishM(int n, uint8_t value) { Check("SetFinishM", n); FFinishM[n] = value; }

bool TTZCacheItem::GetWeekDay(int n, int d) const
{
    Check("GetWeekDay", n, d, 7);
    return GetBit(FWeekMask[n], d);
}

void TTZCacheItem::SetWeekDay(int n, int d, bool value)
{
    Check("SetWeekDay", n, d, 7);
    SetBit(FWeekMask[n], d, value);
}

// t counts from 0 while the types count from 1: t 0 asks for type 1 and t 1 for type 2.
bool TTZCacheItem::GetHolidayDay(int n, int t) const
{
    Check("GetHolidayDay", n, t, 1);
    return GetBit(FHolidayMask[n], t);
}

void TTZCacheItem::SetHolidayDay(int n, int t, bool value)
{
    Check("SetHolidayDay", n, t, 1);
    SetBit(FHolidayMask[n], t, value);
}

TVeskTzData TTZCacheItem::GetTzData() const
{
    // Each interval is filled by position, so the order of the six values has to follow the
    // members of TVeskTzInterval.
    TVeskTzData tz;
    for (int n = 0; n < TimeZoneIntervals; ++n)
        tz.Intervals[n] = { FStartH[n], FStartM[n], FFinishH[n], FFinishM[n], FWeekMask[n], FHolidayMask[n] };
    return tz;
}

void TTZCacheItem::SetFromController(const TVeskTzData& tz)
{
    for (int n = 0; n < TimeZoneIntervals; ++n) {
        const TVeskTzInterval& i = tz.Intervals[n];
        FStartH[n] = Hour(i.StartH);
        FStartM[n] = Minute(i.StartM);
        FFinishH[n] = Hour(i.FinishH);
        FFinishM[n] = Minute(i.FinishM);
        FWeekMask[n] = WeekMask(i.WeekMask);
        FHolidayMask[n] = HolidayMask(i.HolidayMask);
    }
}

std::unique_ptr<TVeskRequest> TTZCacheItem::MakeSetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->SetTimeZone(addr, static_cast<int>(FId), GetTzData());
    return request;
}

std::unique_ptr<TVeskRequest> TTZCacheItem::MakeGetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->GetTimeZone(addr, static_cast<int>(FId));
    return request;
}

void TTZCacheItem::Write(TVskWriter& stream) const
{
    stream.PutLong(FId);
    // The interval is the outer loop: all six bytes of interval 0 come before the first of
    // interval 1, as Read expects.
    for (int n = 0; n < TimeZoneIntervals; ++n)
        for (uint8_t b : { FStartH[n], FStartM[n], FFinishH[n], FFinishM[n], FWeekMask[n], FHolidayMask[n] })
            stream.PutByte(b);
}

void TTZCacheItem::Read(uint8_t, TVskReader& stream)
{
    FId = stream.GetLong();
    // Through the same bounds as a record from the controller, so a damaged
    // file cannot put an hour 24 or a minute 60 into the editors.
    TVeskTzData tz;
    // All 24 bytes are gathered before any interval changes. If the record breaks off and GetByte
    // throws, the intervals keep their old values, though FId is already the new one.
    for (TVeskTzInterval& i : tz.Intervals)
        for (uint8_t* b : { &i.StartH, &i.StartM, &i.FinishH, &i.FinishM, &i.WeekMask, &i.HolidayMask })
            *b = stream.GetByte();
    SetFromController(tz);
}

uint32_t TTZCacheItem::Size(uint8_t) const
{
    // 4 for the id and 4 intervals of 6 bytes: 4 + 24.
    return 28;
}
