/*
 * Carries one holiday between memory, the controller and the file. Write and Read must handle the
 * same fields in the same order, and Size must equal the bytes Write puts.
 */
#include "config/holiday_item.h"

#include "platform/core/services.h"

// Holiday record of the file (9 bytes, every version): id u32 | flags |
// date i32 days.

THolidaysCacheItem::THolidaysCacheItem()
    : FDate(Now())
{
}

THolidaysCacheItem::THolidaysCacheItem(uint32_t id)
    : TCacheItem(id)
    , FDate(Now())
{
}

void THolidaysCacheItem::SetFromController(uint8_t flags, TDateTime date)
{
    FFlags = flags;
    FDate = date;
}

std::unique_ptr<TVeskRequest> THolidaysCacheItem::MakeSetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->SetHoliday(addr, static_cast<int>(FId), FFlags, FDate);
    return request;
}

std::unique_ptr<TVeskRequest> THolidaysCacheItem::MakeGetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->GetHoliday(addr, static_cast<int>(FId));
    return request;
}

void THolidaysCacheItem::Write(TVskWriter& stream) const
{
    stream.PutLong(FId);
    stream.PutByte(FFlags);
    stream.PutDate(FDate);
}

void THolidaysCacheItem::Read(uint8_t, TVskReader& stream)
{
    // Unlike SetFromController, reading a record replaces the id too, so the item becomes
    // whichever holiday the record names.
    FId = stream.GetLong();
    FFlags = stream.GetByte();
    FDate = stream.GetDate();
}

uint32_t THolidaysCacheItem::Size(uint8_t) const
{
    // 4 for the id, 1 for the flags and 4 for the date; no field varies in length.
    return 9;
}
