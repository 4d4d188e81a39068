/*
 * Checks when a TKitTimer ticks, on which thread, and what becomes of a tick when the timer is
 * stopped or destroyed. A fake clock stands in for the timer thread's sleep: a test waits until
 * the thread sleeps, lets the sleep elapse, then pumps the event loop so that work handed to the
 * loop can run. Until the loop is pumped such a tick stays pending, which lets tests act between
 * its sending and its delivery. With threading switched off the ticks come from a window timer in
 * real time, and the fake clock plays no part.
 */
#include "platform/core/exception.h"
#include "platform/loop/event_loop.h"
#include "tests/support/fake_timer_clock.h"
#include "tests/support/pump_loop.h"
#include "widgets/kit_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

// Long enough for a window timer of a few milliseconds to fire many times.
constexpr int QuietMs = 150;

}

// Interval, enabling and priority are all set first to show that none of them starts the thread;
// assigning a handler does.
TEST(KitTimer, WithoutAHandlerNoThreadStarts)
{
    EnsureEventLoop();
    // Declared before the timer so that it is destroyed after it, and the timer's thread never
    // outlives the clock it sleeps on.
    TFakeTimerClock clock;
    TKitTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    timer.SetThreadPriority(tpLower);
    EXPECT_EQ(clock.Threads(), 0);
    timer.SetOnTimer([](TObject*) {});
    EXPECT_EQ(clock.WaitNextSleep(), 10u);
    EXPECT_EQ(clock.Threads(), 1);
    // Taking the handler away sends the thread back to its gate.
    timer.SetOnTimer(nullptr);
    EXPECT_TRUE(clock.WaitNoneAsleep());
}

TEST(KitTimer, ThreadedTickRunsOnTheLoopThreadWithTheTimerAsSender)
{
    EnsureEventLoop();
    TFakeTimerClock clock;
    TKitTimer timer(nullptr);
    int ticks = 0;
    TObject* sender = nullptr;
    std::thread::id ranOn;
    timer.SetInterval(25);
    timer.SetOnTimer([&](TObject* s) {
        ++ticks;
        sender = s;
        ranOn = std::this_thread::get_id();
    });
    for (int i = 1; i <= 3; ++i) {
        // Waiting for the sleep first makes sure Elapse() has one to end; each round therefore
        // yields exactly one tick.
        ASSERT_EQ(clock.WaitNextSleep(), 25u);
        clock.Elapse();
        ASSERT_TRUE(PumpUntil([&] { return ticks == i; }));
    }
    EXPECT_EQ(sender, &timer);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(KitTimer, WithoutSyncEventTheTickRunsInTheTimerThreadAndItsErrorReachesTheLoop)
{
    EnsureEventLoop();
    std::string reported;
    std::thread::id reportedOn;
    TExceptionHandler previous = SetExceptionHandler([&](const std::string& m) {
        reported = m;
        reportedOn = std::this_thread::get_id();
    });
    TFakeTimerClock clock;
    TKitTimer timer(nullptr);
    std::promise<std::thread::id> ranOn;
    auto ran = ranOn.get_future();
    timer.SetSyncEvent(false);
    timer.SetOnTimer([&](TObject*) {
        // The id is stored before the throw, otherwise ran.get() below would never return.
        ranOn.set_value(std::this_thread::get_id());
        throw EConvertError("tick failed");
    });
    clock.WaitNextSleep();
    clock.Elapse();
    // get() blocks the loop thread without pumping, which works because this tick does not need
    // the loop. The error report does, hence the pumping that follows.
    EXPECT_NE(ran.get(), std::this_thread::get_id());
    EXPECT_TRUE(PumpUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, "tick failed");
    EXPECT_EQ(reportedOn, std::this_thread::get_id());
    // The handler refers to ranOn, which is destroyed before the timer, and the exception handler
    // refers to locals of this test. Both are taken out before the test returns.
    timer.SetOnTimer(nullptr);
    SetExceptionHandler(previous);
}

TEST(KitTimer, IntervalZeroStopsBothModes)
{
    EnsureEventLoop();
    TFakeTimerClock clock;
    TKitTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(40);
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    ASSERT_EQ(clock.WaitNextSleep(), 40u);
    timer.SetInterval(0);
    // The fake clock has not moved, so the thread left its 40 ms sleep because of the zero
    // interval alone.
    ASSERT_TRUE(clock.WaitNoneAsleep());
    clock.Elapse();
    EXPECT_FALSE(PumpUntil([&] { return ticks > 0; }, QuietMs));
    timer.SetInterval(30);
    EXPECT_EQ(clock.WaitNextSleep(), 30u);

    timer.SetThreaded(false);
    timer.SetInterval(2);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 2; }));
    timer.SetInterval(0);
    // Read after the timer is stopped, so one further tick within the quiet period would fail the
    // test.
    int stopped = ticks;
    EXPECT_FALSE(PumpUntil([&] { return ticks > stopped; }, QuietMs));
}

TEST(KitTimer, SwitchingThreadedWhileRunningKeepsTheInterval)
{
    EnsureEventLoop();
    TFakeTimerClock clock;
    TKitTimer timer(nullptr);
    int ticks = 0;
    std::thread::id ranOn;
    timer.SetInterval(3);
    timer.SetOnTimer([&](TObject*) {
        ++ticks;
        ranOn = std::this_thread::get_id();
    });
    ASSERT_EQ(clock.WaitNextSleep(), 3u);
    timer.SetThreaded(false);
    // The thread leaves its sleep; the loop's window timer fires instead,
    // although the fake clock never moves.
    ASSERT_TRUE(clock.WaitNoneAsleep());
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(timer.GetInterval(), 3u);
    // Counted while the window timer is in charge. Switching back must add exactly one sleep and
    // still leave one thread.
    int sleeps = clock.SleepsStarted();
    timer.SetThreaded(true);
    EXPECT_EQ(clock.WaitNextSleep(), 3u);
    EXPECT_EQ(clock.SleepsStarted(), sleeps + 1);
    EXPECT_EQ(clock.Threads(), 1);
}

TEST(KitTimer, DestroyedWhileSleepingFiresNothingMore)
{
    EnsureEventLoop();
    TFakeTimerClock clock;
    int ticks = 0;
    auto timer = std::make_unique<TKitTimer>(nullptr);
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    clock.WaitNextSleep();
    // No interval is set in this test, so it relies on the default being above zero; with zero the
    // thread would not have slept.
    timer.reset();
    clock.Elapse();
    EXPECT_FALSE(PumpUntil([&] { return ticks > 0; }, QuietMs));
}

TEST(KitTimer, DestroyedWhileATickWaitsForTheLoopFiresNothing)
{
    EnsureEventLoop();
    TFakeTimerClock clock;
    int ticks = 0;
    auto timer = std::make_unique<TKitTimer>(nullptr);
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    clock.WaitNextSleep();
    clock.Elapse();
    // The thread is on its way to the loop or waiting there; the loop does
    // not serve it before the timer goes, and destruction must not hang.
    ASSERT_TRUE(clock.WaitNoneAsleep());
    // Nothing may pump the loop between Elapse() and this line, or the tick would be delivered and
    // the case under test would not arise.
    timer.reset();
    EXPECT_FALSE(PumpUntil([&] { return ticks > 0; }, QuietMs));
}

TEST(KitTimer, ThreadCallWaitingForTheLoopIsCancelledByDestruction)
{
    EnsureEventLoop();
    TFakeTimerClock clock;
    auto timer = std::make_unique<TKitTimer>(nullptr);
    std::promise<void> entered;
    std::promise<bool> synchronized;
    auto result = synchronized.get_future();
    std::atomic<bool> ran { false };
    // The handler runs in the timer thread while reset() changes the unique_ptr on this one, so it
    // uses a plain pointer instead of reading timer.
    TKitTimer* raw = timer.get();
    timer->SetSyncEvent(false);
    timer->SetOnTimer([&, raw](TObject*) {
        entered.set_value();
        synchronized.set_value(raw->Synchronize([&] { ran = true; }));
    });
    clock.WaitNextSleep();
    clock.Elapse();
    entered.get_future().wait();
    timer.reset();
    // False means the call was dropped and not run. Pumping afterwards gives a leftover call its
    // chance to show up in ran.
    EXPECT_FALSE(result.get());
    ProcessMessages();
    EXPECT_FALSE(ran);
}

TEST(KitTimer, ThreadCallMayStopTheTimerThatWaitsForIt)
{
    EnsureEventLoop();
    TFakeTimerClock clock;
    TKitTimer timer(nullptr);
    std::atomic<int> ticks { 0 };
    std::promise<bool> synchronized;
    auto result = synchronized.get_future();
    timer.SetSyncEvent(false);
    timer.SetOnTimer([&](TObject*) {
        ++ticks;
        // The timer thread is blocked in Synchronize() while the loop runs SetEnabled(false). If
        // disabling waited for the handler to return, each thread would wait for the other.
        synchronized.set_value(timer.Synchronize([&] { timer.SetEnabled(false); }));
    });
    clock.WaitNextSleep();
    clock.Elapse();
    // Polls with a zero wait because get() would block the loop that has to run the synchronized
    // call.
    ASSERT_TRUE(PumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(result.get());
    EXPECT_FALSE(timer.GetEnabled());
    ASSERT_TRUE(clock.WaitNoneAsleep());
    EXPECT_EQ(ticks, 1);
}

TEST(KitTimer, HandlerMayFreeItsOwnTimer)
{
    EnsureEventLoop();
    TFakeTimerClock clock;
    int ticks = 0;
    auto timer = std::make_unique<TKitTimer>(nullptr);
    timer->SetOnTimer([&](TObject*) {
        ++ticks;
        // Has to stay the last statement: destroying the timer may destroy this lambda and its
        // captures with it.
        timer.reset();
    });
    clock.WaitNextSleep();
    clock.Elapse();
    ASSERT_TRUE(PumpUntil([&] { return !timer; }));
    clock.Elapse();
    EXPECT_FALSE(PumpUntil([&] { return ticks > 1; }, QuietMs));
    EXPECT_EQ(ticks, 1);
}

TEST(KitTimer, DisabledTimerFiresNoTickAlreadyOnItsWay)
{
    EnsureEventLoop();
    TFakeTimerClock clock;
    TKitTimer timer(nullptr);
    int ticks = 0;
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    clock.WaitNextSleep();
    clock.Elapse();
    ASSERT_TRUE(clock.WaitNoneAsleep());
    // The thread has already left its sleep, but the loop has not been pumped, so disabling must
    // discard a tick that is already under way.
    timer.SetEnabled(false);
    EXPECT_FALSE(PumpUntil([&] { return ticks > 0; }, QuietMs));
}
