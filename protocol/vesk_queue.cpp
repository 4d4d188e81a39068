/*
 * Keeps requests in line in a deque of owned nodes. Ownership travels with the unique pointers:
 * Add and AddFirst take a node in and GetItem hands it out, while PeekItem only lends a pointer,
 * usable as long as the node lives.
 */
#include "protocol/vesk_queue.h"

TVeskQueueItem::TVeskQueueItem(std::unique_ptr<TVeskRequest> request)
    : FRequest(std::move(request))
{
}

TVeskQueueItem::TVeskQueueItem(const TVeskRequest& request)
    : FRequest(std::make_unique<TVeskRequest>(request))
{
}

// The attempt count is left as it was; only the request changes.
void TVeskQueueItem::SetRequest(const TVeskRequest* request)
{
    FRequest.reset();
    if (request)
        FRequest = std::make_unique<TVeskRequest>(*request);
}

TVeskQueue::TVeskQueue(const TVeskQueue& other)
{
    *this = other;
}

TVeskQueue& TVeskQueue::operator=(const TVeskQueue& other)
{
    if (this == &other)
        return *this;
    // Built aside and moved in at the end, so an allocation that throws leaves this queue as it
    // was.
    std::deque<std::unique_ptr<TVeskQueueItem>> copy;
    for (const auto& item : other.FItems) {
        if (TVeskRequest* r = item->GetRequest())
            copy.push_back(std::make_unique<TVeskQueueItem>(*r));
        else
            copy.push_back(std::make_unique<TVeskQueueItem>(std::unique_ptr<TVeskRequest>()));
        // A new node starts at zero attempts, so the count has to be carried over separately.
        copy.back()->SetAttempts(item->GetAttempts());
    }
    FItems = std::move(copy);
    return *this;
}

void TVeskQueue::Add(std::unique_ptr<TVeskQueueItem> item)
{
    if (item)
        FItems.push_back(std::move(item));
}

void TVeskQueue::AddFirst(std::unique_ptr<TVeskQueueItem> item)
{
    if (item)
        FItems.push_front(std::move(item));
}

std::unique_ptr<TVeskQueueItem> TVeskQueue::GetItem()
{
    if (FItems.empty())
        return nullptr;
    std::unique_ptr<TVeskQueueItem> head = std::move(FItems.front());
    FItems.pop_front();
    return head;
}

TVeskQueueItem* TVeskQueue::PeekItem() const
{
    return FItems.empty() ? nullptr : FItems.front().get();
}
