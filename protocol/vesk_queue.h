#pragma once

#include "protocol/vesk_frame.h"

#include <deque>
#include <memory>

// One waiting request of a controller entry.
class TVeskQueueItem final {
public:
    // Takes the request over (null leaves the node empty).
    explicit TVeskQueueItem(std::unique_ptr<TVeskRequest> request);
    // Holds a copy of the request; the caller keeps its own.
    explicit TVeskQueueItem(const TVeskRequest& request);

    TVeskRequest* GetRequest() const { return FRequest.get(); }
    // Drops the stored request and stores a copy of request (nothing for null).
    void SetRequest(const TVeskRequest* request);
    std::unique_ptr<TVeskRequest> TakeRequest() { return std::move(FRequest); }

    // Failed attempts of the request before it went back to its queue (a
    // lost connection took its answer): they go on counting when it is
    // taken again, whatever came in between.
    int GetAttempts() const { return FAttempts; }
    void SetAttempts(int attempts) { FAttempts = attempts; }

private:
    std::unique_ptr<TVeskRequest> FRequest;
    int FAttempts { 0 };
};

// First in, first out; the queue owns its nodes and their requests.
class TVeskQueue final {
public:
    TVeskQueue() = default;
    // A deep copy: every node and request is copied.
    TVeskQueue(const TVeskQueue& other);
    TVeskQueue& operator=(const TVeskQueue& other);

    // Appends at the tail; a null node is ignored.
    void Add(std::unique_ptr<TVeskQueueItem> item);
    // Puts a node back at the head, so that it is the next one taken: a
    // request that a lost connection interrupted goes out again first.
    void AddFirst(std::unique_ptr<TVeskQueueItem> item);
    // Removes and returns the head, or null when the queue is empty.
    std::unique_ptr<TVeskQueueItem> GetItem();
    // The head without removing it, or null.
    TVeskQueueItem* PeekItem() const;
    bool GetEmpty() const { return FItems.empty(); }
    int GetCount() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::deque<std::unique_ptr<TVeskQueueItem>> FItems;
};
