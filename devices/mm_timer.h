#pragma once

#include "platform/core/component.h"
#include "platform/core/exception.h"

#include <cstdint>
#include <memory>

class ITimerShot;
class ITimerShotClock;

// A timer of millisecond resolution whose OnTimer runs in the main thread.
// It is a precise one-shot timer of the event loop, armed again for a
// periodic timer only once the handler has returned. A periodic timer keeps
// its rate: each tick is due one Interval after the previous tick's due
// time, not after its handler ended, so the handler's and the loop's time
// are not added to every period. A handler slower than Interval gets one
// tick per run: the due times it overran are skipped, never fired in a
// burst to catch up, and ticks are never queued behind it.
//
// A handler may stop, restart, reconfigure or free the timer that called
// it; after a free nothing of the timer is touched again.
class TMMTimer : public TComponent {
public:
    // Refused as "Не могу запустить таймер": a tick every 0 ms would spin the
    // loop, and the loop takes no longer delay than this.
    static constexpr unsigned MinInterval = 1;
    static constexpr unsigned MaxInterval = 1000000;
    // Refused as "Недопустимое разрешение таймера".
    static constexpr unsigned MinResolution = 1;
    static constexpr unsigned MaxResolution = 1000000;

    explicit TMMTimer(TComponent* AOwner);
    ~TMMTimer() override;

    // Switching on a timer whose Interval is refused throws ETimerError and
    // leaves it off.
    bool GetActive() const { return FActive; }
    void SetActive(bool value);
    // A one-shot timer fires once and is off again before OnTimer runs.
    bool GetOneShot() const { return FOneShot; }
    void SetOneShot(bool value);
    // A new value restarts a running timer with it.
    unsigned GetInterval() const { return FInterval; }
    void SetInterval(unsigned value);
    // The resolution asked of the system. The loop's precise timers keep
    // millisecond accuracy whatever it says, so a valid value changes
    // nothing but the property; an invalid one throws ETimerError and stops
    // the timer.
    unsigned GetResolution() const { return FResolution; }
    void SetResolution(unsigned value);

    TNotifyEvent OnTimer;

protected:
    // Raises OnTimer.
    virtual void Timer();

private:
    void UpdateTimer();
    void Fired();
    void ArmNext();

    ITimerShotClock& FClock;
    std::unique_ptr<ITimerShot> FShot;
    // When the armed periodic tick is due, on FClock.
    uint64_t FDue { 0 };
    std::shared_ptr<bool> FAlive { std::make_shared<bool>(true) };
    bool FActive { false };
    bool FOneShot { true };
    unsigned FInterval { 35 };
    unsigned FResolution { 10 };
};

class ETimerError : public Exception {
public:
    using Exception::Exception;
};
