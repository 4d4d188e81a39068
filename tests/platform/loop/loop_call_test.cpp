/*
 * Hands callables from a worker thread to the thread that runs the event loop and checks what
 * comes back to the worker. The worker posts, the test thread serves the call by pumping events,
 * and the outcome returns through a promise or the call's own Wait. The cases are a call that
 * runs, one cancelled while still queued, and a poster shut down with a call pending.
 */
#include "platform/core/exception.h"
#include "platform/loop/event_loop.h"
#include "platform/loop/loop_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Handles events until the future is ready; each wait returns at the first
// event, so the loop serves the worker's call as soon as it is posted.
template<typename T>
T PumpUntil(std::future<T>& result)
{
    // A zero wait only asks for the state. Blocking here would deadlock, because the worker is
    // waiting for this very thread to serve its call.
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        WaitForEvents(50);
    return result.get();
}

}

TEST(LoopCall, WorkerCallRunsOnTheLoopThreadAndItsErrorStaysInTheBarrier)
{
    EnsureEventLoop();
    std::string reported;
    TExceptionHandler previous = SetExceptionHandler([&](const std::string& m) { reported = m; });
    TLoopCallPoster poster;
    std::thread::id loopThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::promise<std::pair<bool, bool>> done;
    auto result = done.get_future();
    std::thread worker([&] {
        bool first = poster.Call([&] { ranOn = std::this_thread::get_id(); });
        // Call still returns true for a body that throws: the body did run, and its error goes to
        // the handler set above instead of to the worker.
        bool second = poster.Call([] { throw EConvertError("bad value from the worker"); });
        done.set_value({ first, second });
    });
    auto [first, second] = PumpUntil(result);
    worker.join();
    // The handler writes to a local by reference, so it must be replaced before the test returns.
    SetExceptionHandler(previous);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(ranOn, loopThread);
    EXPECT_EQ(reported, "bad value from the worker");
}

TEST(LoopCall, CancelledBeforeTheLoopRanItNeverRuns)
{
    EnsureEventLoop();
    TLoopCallPoster poster;
    std::atomic<bool> ran { false };
    std::shared_ptr<TLoopCall> call;
    std::thread worker([&] { call = poster.Post([&] { ran = true; }); });
    // After the join the call is posted and visible to this thread, yet no event has been served,
    // so Cancel finds it still pending.
    worker.join();
    EXPECT_TRUE(call->Cancel());
    ProcessMessages();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(call->Wait());
    EXPECT_FALSE(call->Cancel());
    EXPECT_EQ(call->State(), TLoopCall::TState::Cancelled);
}

TEST(LoopCall, StoppingWhileACallIsPendingReleasesTheWaitingWorker)
{
    EnsureEventLoop();
    std::atomic<bool> ran { false };
    std::promise<void> posted;
    std::promise<bool> waited;
    auto result = waited.get_future();
    std::thread worker;
    {
        TLoopCallPoster poster;
        worker = std::thread([&] {
            auto call = poster.Post([&] { ran = true; });
            // Set only after Post returned, so the shutdown below meets a call that is already
            // queued.
            posted.set_value();
            waited.set_value(call->Wait());
        });
        posted.get_future().wait();
        // The owner stops its worker without serving events: the pending
        // call is cancelled first, so joining cannot hang.
        poster.Shutdown();
        worker.join();
        // After Shutdown the poster takes nothing more: Call returns false and Post hands back a
        // call that is already cancelled.
        EXPECT_FALSE(poster.Call([&] { ran = true; }));
        EXPECT_EQ(poster.Post([&] { ran = true; })->State(), TLoopCall::TState::Cancelled);
    }
    EXPECT_FALSE(result.get());
    ProcessMessages();
    EXPECT_FALSE(ran);
}
