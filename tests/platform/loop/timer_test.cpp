/*
 * Drives timers, deferred calls and the replaceable pause through the event loop. Some tests pump
 * the real loop until a tick arrives, so they wait for at least a given number of ticks. Others
 * use a fake timer service whose time moves only by Advance, which lets them check exact counts.
 * Handlers reach the test's locals by reference, so a test has to end or disable what calls them
 * before those locals go.
 */
#include "platform/loop/event_loop.h"
#include "platform/loop/timer.h"
#include "tests/support/fake_timer_service.h"
#include "tests/support/pump_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>


TEST(Timer, FiresWhileEnabledWithItselfAsSender)
{
    TTimer timer(nullptr);
    int ticks = 0;
    TObject* sender = nullptr;
    timer.OnTimer = [&](TObject* s) {
        sender = s;
        ++ticks;
    };
    timer.SetInterval(5);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(sender, &timer);
    timer.SetEnabled(false);
    // The count is taken after disabling, since the pump may have let through more than the three
    // ticks waited for.
    int stopped = ticks;
    ProcessMessages();
    EXPECT_EQ(ticks, stopped);
}

TEST(Timer, ExceptionInAHandlerGoesToTheBarrierAndTheTimerGoesOn)
{
    std::string shown;
    auto old = SetExceptionHandler([&](const std::string& m) { shown = m; });
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(1);
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        throw std::runtime_error("boom");
    };
    // A second tick shows that the first exception did not stop the timer.
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 2; }));
    EXPECT_EQ(shown, "boom");
    SetExceptionHandler(old);
}

TEST(EventLoop, DeferredCallRunsAfterTheHandlerReturned)
{
    auto owner = std::make_unique<TTimer>(nullptr);
    bool freed = false;
    owner->SetInterval(1);
    owner->OnTimer = [&](TObject*) {
        // Freeing the timer from its own notification waits until it returned.
        owner->SetEnabled(false);
        // The running lambda belongs to the timer's own OnTimer, so resetting the owner directly
        // would destroy it in mid-call. The deferred call runs once the handler has returned.
        PostDeferred([&] {
            owner.reset();
            freed = true;
        });
    };
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
}

TEST(EventLoop, PauseServiceStandsInForTheSleep)
{
    std::vector<int> pauses;
    auto old = SetPauseService([&](int ms) { pauses.push_back(ms); });
    auto started = std::chrono::steady_clock::now();
    SleepMs(10000);
    SleepMs(55);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(pauses, (std::vector<int> { 10000, 55 }));
    // Restoring gives back the stand-in; the real pause is the empty one.
    EXPECT_TRUE(SetPauseService(old));
    EXPECT_FALSE(SetPauseService(nullptr));
}

TEST(Timer, TicksThroughTheInjectedServiceWithoutWaiting)
{
    // Declared before the timer, so it is destroyed after it.
    TFakeTimerService service;
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(50);
    // One short of the interval gives no tick; the next step reaches 50 and gives the first.
    EXPECT_EQ(service.Advance(49), 0);
    EXPECT_EQ(service.Advance(1), 1);
    // Two more intervals give two more ticks.
    EXPECT_EQ(service.Advance(100), 2);
    EXPECT_EQ(ticks, 3);
    // Interval 0 and a disabled timer stop it; enabling starts the count anew.
    timer.SetEnabled(false);
    EXPECT_EQ(service.ActiveCount(), 0);
    EXPECT_EQ(service.Advance(500), 0);
    timer.SetEnabled(true);
    // The count starts from zero at enabling: the 500 that passed while disabled brings no tick
    // nearer.
    EXPECT_EQ(service.Advance(49), 0);
    EXPECT_EQ(service.Advance(1), 1);
    timer.SetInterval(0);
    EXPECT_EQ(service.Advance(500), 0);
    // Three ticks before the stop and one after enabling.
    EXPECT_EQ(ticks, 4);
}

TEST(Timer, AHandlerStoppingItsTimerEndsTheTicksAtOnce)
{
    TFakeTimerService service;
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        timer.SetEnabled(false);
    };
    // At an interval of 10 there is room for 100 ticks in 1000, but the first handler stops the
    // timer and the same Advance gives no more.
    EXPECT_EQ(service.Advance(1000), 1);
    EXPECT_EQ(ticks, 1);
}
