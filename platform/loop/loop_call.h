#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A call handed from another thread to the event loop. It runs on the
// loop's thread inside the exception barrier, unless it is cancelled first.
class TLoopCall final {
public:
    enum class TState { Pending, Running, Done, Cancelled };

    explicit TLoopCall(std::function<void()> fn)
        : FFn(std::move(fn))
    {
    }

    // True when the call had not started: it will never run. False when it
    // runs or ran already.
    bool Cancel();
    // Blocks until the loop ran the call or it was cancelled; true when it
    // ran. Never call it on the loop's thread for a call not yet run.
    bool Wait();
    TState State() const;

    // The loop's side: runs the call unless it was cancelled.
    void Serve();

private:
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::function<void()> FFn;
    TState FState { TState::Pending };
};

class TLoopCallReceiver;

// The calls one worker thread hands to the loop. Its owner, on the loop's
// thread, calls Shutdown before it waits for the worker to end: every call
// still pending is cancelled then and later ones are refused, so a stopping
// worker never waits for a call the loop will not serve.
class TLoopCallPoster final {
public:
    // Made on the loop's thread.
    TLoopCallPoster();
    ~TLoopCallPoster();
    TLoopCallPoster(const TLoopCallPoster&) = delete;
    TLoopCallPoster& operator=(const TLoopCallPoster&) = delete;

    // From any thread. After Shutdown the call comes back cancelled.
    std::shared_ptr<TLoopCall> Post(std::function<void()> fn);
    // Posts and waits: true when the call ran, false when it was cancelled.
    // On the loop's thread the call runs at once, inside the barrier.
    bool Call(std::function<void()> fn);
    void Shutdown();

private:
    std::mutex FMutex;
    std::vector<std::weak_ptr<TLoopCall>> FPending;
    std::unique_ptr<TLoopCallReceiver> FReceiver;
    bool FClosed { false };
};
