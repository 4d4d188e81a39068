/*
 * Carries one event link between memory, the controller and the file. GetLinkData and
 * SetFromController translate between the fields and the request's structure, and Write and Read
 * do the same for the record.
 */
#include "config/link_item.h"

// Event-link record of the file (9 bytes, every version): id u32 | event |
// source | action | goal | argument.

TIVCacheItem::TIVCacheItem() = default;

TIVCacheItem::TIVCacheItem(uint32_t id)
    : TCacheItem(id)
{
}

void TIVCacheItem::GetLinkData(TVeskLinkData& link) const
{
    // Filled by position, not by name: the order here has to follow the members of TVeskLinkData.
    link = { FMsg, FSource, FAction, FGoal, FObj };
}

TVeskLinkData TIVCacheItem::GetLinkData() const
{
    TVeskLinkData link;
    GetLinkData(link);
    return link;
}

void TIVCacheItem::SetFromController(const TVeskLinkData& link)
{
    FMsg = link.Msg;
    FSource = link.Source;
    FAction = link.Action;
    FGoal = link.Goal;
    FObj = link.Obj;
}

std::unique_ptr<TVeskRequest> TIVCacheItem::MakeSetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->SetLink(addr, static_cast<int>(FId), GetLinkData());
    return request;
}

std::unique_ptr<TVeskRequest> TIVCacheItem::MakeGetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    // The last argument is how many links to ask for, one here; BuildDownloadList asks for whole
    // runs instead.
    request->GetLink(addr, static_cast<int>(FId), 1);
    return request;
}

void TIVCacheItem::Write(TVskWriter& stream) const
{
    stream.PutLong(FId);
    // Read lists the same five fields in this order.
    for (uint8_t b : { FMsg, FSource, FAction, FGoal, FObj })
        stream.PutByte(b);
}

void TIVCacheItem::Read(uint8_t, TVskReader& stream)
{
    FId = stream.GetLong();
    for (uint8_t* b : { &FMsg, &FSource, &FAction, &FGoal, &FObj })
        *b = stream.GetByte();
}

uint32_t TIVCacheItem::Size(uint8_t) const
{
    return 9;
}
