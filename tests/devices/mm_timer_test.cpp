// The millisecond timer on a clock the test moves (the loop's precise timers
// once, without asserting on their timing).
#include "devices/mm_timer.h"

#include "platform/loop/event_loop.h"
#include "tests/support/fake_shot_clock.h"
#include "tests/support/pump_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records the clock's time of every tick; a handler may work for a while
// (Spend) or do something to the timer.
struct TTickLog {
    explicit TTickLog(TFakeShotClock& clock)
        : Clock(clock)
    {
    }
    TFakeShotClock& Clock;
    std::vector<uint64_t> Ticks;
    int Running { 0 };
    int Overlaps { 0 };

    TNotifyEvent Handler(uint64_t busyMs = 0, std::function<void(TMMTimer&)> more = {})
    {
        return [this, busyMs, more](TObject* sender) {
            if (Running++)
                ++Overlaps;
            Ticks.push_back(Clock.NowMs());
            Clock.Spend(busyMs);
            if (more)
                more(*static_cast<TMMTimer*>(sender));
            --Running;
        };
    }
};

}

TEST(MMTimer, StartsOffAsAOneShotOf35Milliseconds)
{
    TFakeShotClock clock;
    TMMTimer timer(nullptr);
    EXPECT_FALSE(timer.GetActive());
    EXPECT_TRUE(timer.GetOneShot());
    EXPECT_EQ(timer.GetInterval(), 35u);
    EXPECT_EQ(timer.GetResolution(), 10u);
    EXPECT_EQ(clock.Advance(1000), 0);
}

TEST(MMTimer, AOneShotFiresOnceAndReArmingItInsideOnTimerSchedulesTheNext)
{
    TFakeShotClock clock;
    TTickLog log(clock);
    TMMTimer timer(nullptr);
    timer.SetInterval(50);
    timer.OnTimer = log.Handler();
    timer.SetActive(true);
    EXPECT_EQ(clock.Advance(1000), 1);
    EXPECT_EQ(log.Ticks, std::vector<uint64_t>({ 50 }));
    EXPECT_FALSE(timer.GetActive());

    // Off already while the handler runs, so that switching it on re-arms.
    int rearms = 2;
    bool activeInside = true;
    timer.OnTimer = log.Handler(0, [&](TMMTimer& t) {
        activeInside = t.GetActive();
        if (rearms-- > 0)
            t.SetActive(true);
    });
    timer.SetActive(true);
    EXPECT_EQ(clock.Advance(1000), 3);
    EXPECT_EQ(log.Ticks, std::vector<uint64_t>({ 50, 1050, 1100, 1150 }));
    EXPECT_FALSE(activeInside);
    EXPECT_FALSE(timer.GetActive());
    EXPECT_EQ(clock.ArmedCount(), 0);
}

TEST(MMTimer, APeriodicTimerKeepsItsRateWhateverItsHandlerTakesAndASlowOneTicksOncePerRunNeverABacklog)
{
    // gap: the distance between two ticks. A handler quicker than the
    // interval does not stretch the period; a slower one gets the first due
    // time after it ended, so one tick per run and nothing queued.
    struct Case {
        unsigned interval;
        uint64_t busy;
        uint64_t gap;
    };
    for (Case c : { Case { 10, 0, 10 }, Case { 10, 3, 10 }, Case { 10, 9, 10 }, Case { 7, 2, 7 },
             Case { 10, 10, 10 }, Case { 10, 25, 30 }, Case { 10, 20, 20 }, Case { 1, 7, 7 },
             Case { 20, 200, 200 } }) {
        TFakeShotClock clock;
        TTickLog log(clock);
        TMMTimer timer(nullptr);
        timer.SetOneShot(false);
        timer.SetInterval(c.interval);
        timer.OnTimer = log.Handler(c.busy);
        timer.SetActive(true);
        clock.Advance(1000);
        ASSERT_GE(log.Ticks.size(), 2u) << c.interval << "/" << c.busy;
        EXPECT_EQ(log.Ticks.front(), c.interval);
        for (size_t i = 1; i < log.Ticks.size(); ++i)
            EXPECT_EQ(log.Ticks[i] - log.Ticks[i - 1], c.gap) << c.interval << "/" << c.busy << " tick " << i;
        EXPECT_EQ(log.Overlaps, 0);
        EXPECT_EQ(clock.ArmedCount(), 1);
        EXPECT_TRUE(timer.GetActive());
    }
}

TEST(MMTimer, AHandlerTakingAThirdOfTheIntervalStillGetsATickPerIntervalOverAHundredTicks)
{
    // Time also passes between ticks outside the handler (the loop's own
    // latency): neither is added to the period.
    for (unsigned interval : { 1u, 10u, 35u }) {
        TFakeShotClock clock;
        TTickLog log(clock);
        TMMTimer timer(nullptr);
        timer.SetOneShot(false);
        timer.SetInterval(interval);
        uint64_t busy = interval * 3 / 10;
        timer.OnTimer = log.Handler(busy);
        timer.SetActive(true);
        while (log.Ticks.size() < 101)
            clock.Advance(1);
        EXPECT_EQ(log.Ticks[100] - log.Ticks[0], 100u * interval) << interval;
        EXPECT_EQ(log.Ticks[0], interval);
    }
}

TEST(MMTimer, AfterAHandlerTakingTwoAndAHalfIntervalsTheTimerGoesOnAtItsRateWithoutABurst)
{
    TFakeShotClock clock;
    TTickLog log(clock);
    TMMTimer timer(nullptr);
    timer.SetOneShot(false);
    timer.SetInterval(10);
    int slow = 20;
    timer.OnTimer = [&](TObject* sender) {
        log.Handler(slow-- > 0 ? 25 : 0)(sender);
    };
    timer.SetActive(true);
    clock.Advance(600);
    // 20 slow runs: one tick every 30 ms (10, 40, ..., 580), the last ending
    // at 605.
    ASSERT_EQ(log.Ticks.size(), 20u);
    for (size_t i = 1; i < 20; ++i)
        EXPECT_EQ(log.Ticks[i] - log.Ticks[i - 1], 30u) << i;
    EXPECT_EQ(log.Ticks[19], 580u);
    // The quick handler is back on the 10 ms grid at once; the due times
    // the slow runs skipped never come back.
    EXPECT_EQ(clock.Advance(1000), 100);
    EXPECT_EQ(log.Ticks[20], 610u);
    EXPECT_EQ(log.Overlaps, 0);
    for (size_t i = 21; i < log.Ticks.size(); ++i)
        EXPECT_EQ(log.Ticks[i] - log.Ticks[i - 1], 10u) << i;
}

TEST(MMTimer, ChangingTheIntervalWhileRunningRestartsTheCount)
{
    TFakeShotClock clock;
    TTickLog log(clock);
    TMMTimer timer(nullptr);
    timer.SetOneShot(false);
    timer.SetInterval(100);
    timer.OnTimer = log.Handler();
    timer.SetActive(true);
    clock.Advance(60);
    timer.SetInterval(30);
    clock.Advance(29);
    EXPECT_TRUE(log.Ticks.empty());
    clock.Advance(1);
    clock.Advance(60);
    EXPECT_EQ(log.Ticks, std::vector<uint64_t>({ 90, 120, 150 }));

    // Inside the handler too: the next tick counts from the change, once.
    timer.OnTimer = log.Handler(5, [](TMMTimer& t) { t.SetInterval(t.GetInterval() == 30 ? 40 : 30); });
    clock.Advance(200);
    EXPECT_EQ(std::vector<uint64_t>(log.Ticks.begin() + 3, log.Ticks.end()),
        std::vector<uint64_t>({ 180, 225, 260, 305, 340 }));
    EXPECT_EQ(log.Overlaps, 0);
}

TEST(MMTimer, AnIntervalOfNothingOrOverTheLoopsLimitIsRefusedAndLeavesTheTimerOff)
{
    TFakeShotClock clock;
    for (unsigned bad : { 0u, TMMTimer::MaxInterval + 1 }) {
        TMMTimer timer(nullptr);
        timer.SetInterval(bad);
        try {
            timer.SetActive(true);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const ETimerError& e) {
            EXPECT_STREQ(e.what(), "Не могу запустить таймер");
        }
        EXPECT_FALSE(timer.GetActive());
        EXPECT_EQ(clock.ArmedCount(), 0);

        timer.SetInterval(10);
        timer.SetActive(true);
        EXPECT_THROW(timer.SetInterval(bad), ETimerError) << bad;
        EXPECT_FALSE(timer.GetActive());
        EXPECT_EQ(clock.Advance(100), 0);
    }
}

TEST(MMTimer, AResolutionOutsideTheSystemsRangeIsRefusedAndStopsTheTimer)
{
    TFakeShotClock clock;
    TTickLog log(clock);
    TMMTimer timer(nullptr);
    timer.SetOneShot(false);
    timer.SetInterval(10);
    timer.OnTimer = log.Handler();
    timer.SetActive(true);
    // A valid resolution is taken and the ticks go on as they were.
    timer.SetResolution(1);
    EXPECT_EQ(timer.GetResolution(), 1u);
    EXPECT_EQ(clock.Advance(30), 3);
    for (unsigned bad : { 0u, TMMTimer::MaxResolution + 1 }) {
        timer.SetActive(true);
        try {
            timer.SetResolution(bad);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const ETimerError& e) {
            EXPECT_STREQ(e.what(), "Недопустимое разрешение таймера");
        }
        EXPECT_FALSE(timer.GetActive());
        EXPECT_EQ(timer.GetResolution(), 1u);
        EXPECT_EQ(clock.Advance(100), 0);
    }
}

TEST(MMTimer, FreedWhileArmedOrFromInsideItsOwnHandlerItFiresNoMore)
{
    TFakeShotClock clock;
    auto armed = std::make_unique<TMMTimer>(nullptr);
    int ticks = 0;
    armed->OnTimer = [&](TObject*) { ++ticks; };
    armed->SetActive(true);
    armed.reset();
    EXPECT_EQ(clock.Live(), 0);
    EXPECT_EQ(clock.Advance(1000), 0);

    // A periodic timer freed by its handler, with a second one due at the
    // same moment that must still fire.
    auto* self = new TMMTimer(nullptr);
    TMMTimer other(nullptr);
    for (TMMTimer* t : { self, &other }) {
        t->SetOneShot(false);
        t->SetInterval(10);
    }
    self->OnTimer = [&](TObject* sender) {
        ++ticks;
        delete static_cast<TMMTimer*>(sender);
    };
    int others = 0;
    other.OnTimer = [&](TObject*) { ++others; };
    self->SetActive(true);
    other.SetActive(true);
    clock.Advance(35);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(others, 3);
    EXPECT_EQ(clock.Live(), 1);
}

TEST(MMTimer, AnExceptionFromTheHandlerIsShownAndThePeriodicTimerGoesOn)
{
    TFakeShotClock clock;
    std::vector<std::string> shown;
    TExceptionHandler previous = SetExceptionHandler([&](const std::string& m) { shown.push_back(m); });
    TMMTimer timer(nullptr);
    timer.SetOneShot(false);
    timer.SetInterval(10);
    timer.OnTimer = [](TObject*) { throw Exception("handler failed"); };
    timer.SetActive(true);
    EXPECT_EQ(clock.Advance(30), 3);
    SetExceptionHandler(previous);
    EXPECT_EQ(shown, std::vector<std::string>(3, "handler failed"));
    EXPECT_TRUE(timer.GetActive());
}

TEST(MMTimer, OnTheLoopsOwnTimersAPeriodicTickNeverNestsEvenWhenTheHandlerPumpsTheLoop)
{
    TMMTimer timer(nullptr);
    timer.SetOneShot(false);
    timer.SetInterval(1);
    int ticks = 0;
    int running = 0;
    int nested = 0;
    timer.OnTimer = [&](TObject*) {
        if (running++)
            ++nested;
        ++ticks;
        // Events are handled while the tick runs; the tick's own timer is
        // not armed then, so it cannot come again.
        for (int i = 0; i < 3; ++i)
            WaitForEvents(2);
        --running;
    };
    timer.SetActive(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 5; }));
    timer.SetActive(false);
    EXPECT_EQ(nested, 0);

    // Freed from inside its handler on the real loop.
    auto* self = new TMMTimer(nullptr);
    bool freed = false;
    self->SetInterval(1);
    self->OnTimer = [&](TObject* sender) {
        freed = true;
        delete static_cast<TMMTimer*>(sender);
    };
    self->SetActive(true);
    EXPECT_TRUE(PumpUntil([&] { return freed; }));
    ProcessMessages();
}
