#pragma once

#include "devices/ivesk_frame.h"

#include <memory>

namespace ivesk {

// One queued request, owned, and the link to the next item.
class TVeskQueueItem final {
public:
    TVeskQueueItem() = default;
    // Keeps a copy of the request.
    explicit TVeskQueueItem(const TVeskRequest& request);
    // Takes the request over.
    explicit TVeskQueueItem(std::unique_ptr<TVeskRequest> request);

    TVeskRequest* GetRequest() const { return FRequest.get(); }
    // Replaces the request by a copy of the given one (null: none); the
    // request already held is kept as it is.
    void SetRequest(const TVeskRequest* request);
    std::unique_ptr<TVeskRequest> TakeRequest() { return std::move(FRequest); }

    TVeskQueueItem* GetNext() const { return FNext.get(); }

private:
    friend class TVeskQueue;
    std::unique_ptr<TVeskRequest> FRequest;
    std::unique_ptr<TVeskQueueItem> FNext;
};

// First in, first out.
class TVeskQueue final {
public:
    TVeskQueue() = default;
    ~TVeskQueue();
    // Copies every item and its request.
    TVeskQueue(const TVeskQueue& other);
    TVeskQueue& operator=(const TVeskQueue& other);

    void Add(std::unique_ptr<TVeskQueueItem> item);
    void Add(const TVeskRequest& request);
    // Removes and returns the head; null when empty.
    std::unique_ptr<TVeskQueueItem> GetItem();
    TVeskQueueItem* PeekItem() const { return FHead.get(); }
    bool GetEmpty() const { return !FHead; }
    int GetCount() const { return FCount; }
    void Clear();

private:
    std::unique_ptr<TVeskQueueItem> FHead;
    TVeskQueueItem* FTail { nullptr };
    int FCount { 0 };
};

}
