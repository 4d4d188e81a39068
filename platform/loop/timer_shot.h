#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// One precise one-shot timer of the event loop: once started, the loop calls
// its fire function once, ms milliseconds later, unless it is stopped or
// started again first. A timer that is re-armed only after its handler has
// returned can never queue ticks behind a slow handler.
//
// The fire function runs on the loop's thread, outside any exception
// barrier (the owner puts its own around its handler). It may stop, restart
// or destroy the shot that called it.
class ITimerShot {
public:
    virtual ~ITimerShot() = default;
    // Arms the shot (re-arms it when armed), ms from now.
    virtual void Start(unsigned ms) = 0;
    virtual void Stop() = 0;
    virtual bool GetArmed() const = 0;
};

// Makes the shots. The program's is the loop's precise timers; tests put a
// clock of their own in whose time moves only when the test says so.
class ITimerShotClock {
public:
    virtual ~ITimerShotClock() = default;
    virtual std::unique_ptr<ITimerShot> NewShot(std::function<void()> fire) = 0;
    // The time its shots count in, in milliseconds from an arbitrary start:
    // a periodic owner schedules against deadlines on it, so that the time
    // its handler and the loop take is not added to every period.
    virtual uint64_t NowMs() const = 0;
};

// The longest delay a shot takes: the loop counts its timers' milliseconds
// in a signed 32-bit value, and a poll clock of over a quarter hour is no
// clock at all.
constexpr unsigned MaxTimerShotMs = 1000000;

ITimerShotClock& TimerShotClock();
// Puts clock in (null: the loop's again) and returns the one it replaces.
// The caller keeps ownership and keeps it alive while shots made by it live.
ITimerShotClock* SetTimerShotClock(ITimerShotClock* clock);

inline std::unique_ptr<ITimerShot> NewTimerShot(std::function<void()> fire)
{
    return TimerShotClock().NewShot(std::move(fire));
}
