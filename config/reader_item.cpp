/*
 * Carries one reader's settings between memory, the controller and the file. The eight setting
 * bytes travel together in every direction, while the name only ever comes in from a file, so Read
 * and Size depend on the block's version and Write does not.
 */
#include "config/reader_item.h"

// Reader record of the file: id u32 | type | program | flags | held-open time |
// lock time | lock delay | area entered | area left (12 bytes); versions 1 and 2
// add the reader's name (length byte and text).

namespace {

bool HasName(uint8_t version) { return version == 1 || version == 2; }

}

TReadersCacheItem::TReadersCacheItem() = default;

// A reader made by id starts with type 1, 30 seconds of held-open time and 3 seconds of lock time;
// the other settings stay 0.
TReadersCacheItem::TReadersCacheItem(uint32_t id)
    : TCacheItem(id)
    , FType(1)
    , FHOTime(30)
    , FLockerTime(3)
{
}

TVeskRdrCfgData TReadersCacheItem::GetRdrCfgData() const
{
    // Filled by position, so the order has to follow the members of TVeskRdrCfgData.
    return { FType, FProgram, FFlags, FHOTime, FLockerTime, FLockerDelay, FAreaEnter, FAreaExit };
}

void TReadersCacheItem::SetFromController(const TVeskRdrCfgData& cfg)
{
    FType = cfg.Type;
    FProgram = cfg.Program;
    FFlags = cfg.Flags;
    FHOTime = cfg.HOTime;
    FLockerTime = cfg.LockerTime;
    FLockerDelay = cfg.LockerDelay;
    FAreaEnter = cfg.AreaEnter;
    FAreaExit = cfg.AreaExit;
}

std::unique_ptr<TVeskRequest> TReadersCacheItem::MakeSetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->SetRdrCfg(addr, static_cast<int>(FId), GetRdrCfgData());
    return request;
}

std::unique_ptr<TVeskRequest> TReadersCacheItem::MakeGetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->GetRdrCfg(addr, static_cast<int>(FId));
    return request;
}

void TReadersCacheItem::Write(TVskWriter& stream) const
{
    stream.PutLong(FId);
    for (uint8_t b : { FType, FProgram, FFlags, FHOTime, FLockerTime, FLockerDelay, FAreaEnter, FAreaExit })
        stream.PutByte(b);
}

void TReadersCacheItem::Read(uint8_t version, TVskReader& stream)
{
    FId = stream.GetLong();
    for (uint8_t* b : { &FType, &FProgram, &FFlags, &FHOTime, &FLockerTime, &FLockerDelay, &FAreaEnter, &FAreaExit })
        *b = stream.GetByte();
    // Without a name in the record, FName keeps what it held.
    if (HasName(version))
        FName = stream.GetString();
}

uint32_t TReadersCacheItem::Size(uint8_t version) const
{
    if (!HasName(version))
        return 12;
    // The 13 is the 12 fixed bytes and the name's length byte, which is there even for an empty
    // name. A name of 5 encoded bytes gives 18.
    return 13 + static_cast<uint32_t>(FName.empty() ? 0 : VskEncodeString(FName).size());
}
