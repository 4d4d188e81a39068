/*
 * Keeps requests in order of arrival as a chain in which each item owns the next, with a raw
 * pointer to the last so that adding needs no walk. Requests are copied or taken over on the way
 * in, and GetItem hands the detached head to the caller.
 */
#include "devices/ivesk_queue.h"

namespace ivesk {

TVeskQueueItem::TVeskQueueItem(const TVeskRequest& request)
    : FRequest(std::make_unique<TVeskRequest>(request))
{
}

TVeskQueueItem::TVeskQueueItem(std::unique_ptr<TVeskRequest> request)
    : FRequest(std::move(request))
{
}

void TVeskQueueItem::SetRequest(const TVeskRequest* request)
{
    if (request == FRequest.get())
        return;
    // The copy is made before the old request goes, so a request that lives
    // inside it is still whole when copied.
    std::unique_ptr<TVeskRequest> copy = request ? std::make_unique<TVeskRequest>(*request) : nullptr;
    FRequest = std::move(copy);
}

TVeskQueue::~TVeskQueue()
{
    Clear();
}

TVeskQueue::TVeskQueue(const TVeskQueue& other)
{
    for (TVeskQueueItem* i = other.PeekItem(); i; i = i->GetNext()) {
        auto item = std::make_unique<TVeskQueueItem>();
        item->SetRequest(i->GetRequest());
        Add(std::move(item));
    }
}

TVeskQueue& TVeskQueue::operator=(const TVeskQueue& other)
{
    if (this != &other) {
        // The full copy is built first, so a failure while copying leaves this queue unchanged;
        // its items are then moved over one by one.
        TVeskQueue copy(other);
        Clear();
        while (auto item = copy.GetItem())
            Add(std::move(item));
    }
    return *this;
}

void TVeskQueue::Add(std::unique_ptr<TVeskQueueItem> item)
{
    if (!item)
        return;
    // Any old link is dropped so that the item really is the last and the count grows by exactly
    // one.
    item->FNext.reset();
    TVeskQueueItem* raw = item.get();
    if (FTail)
        FTail->FNext = std::move(item);
    else
        FHead = std::move(item);
    FTail = raw;
    ++FCount;
}

void TVeskQueue::Add(const TVeskRequest& request)
{
    Add(std::make_unique<TVeskQueueItem>(request));
}

std::unique_ptr<TVeskQueueItem> TVeskQueue::GetItem()
{
    if (!FHead)
        return nullptr;
    std::unique_ptr<TVeskQueueItem> head = std::move(FHead);
    FHead = std::move(head->FNext);
    // Without this, the next Add would write through a pointer to an item the queue no longer
    // owns.
    if (!FHead)
        FTail = nullptr;
    --FCount;
    return head;
}

void TVeskQueue::Clear()
{
    // Item by item: a long chain of owners must not unwind recursively.
    while (GetItem()) {
    }
}

}
