#include "devices/mm_timer.h"

#include "platform/loop/event_loop.h"
#include "platform/loop/timer_shot.h"

namespace {

const char* const StartError = "Не могу запустить таймер";
const char* const ResolutionError = "Недопустимое разрешение таймера";

bool ResolutionValid(unsigned value)
{
    return value >= TMMTimer::MinResolution && value <= TMMTimer::MaxResolution;
}

}

TMMTimer::TMMTimer(TComponent* AOwner)
    : TComponent(AOwner)
    , FClock(TimerShotClock())
    , FShot(FClock.NewShot([this] { Fired(); }))
{
}

TMMTimer::~TMMTimer()
{
    *FAlive = false;
    FShot->Stop();
}

void TMMTimer::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    UpdateTimer();
}

void TMMTimer::SetOneShot(bool value)
{
    if (value == FOneShot)
        return;
    FOneShot = value;
    UpdateTimer();
}

void TMMTimer::SetInterval(unsigned value)
{
    if (value == FInterval)
        return;
    FInterval = value;
    UpdateTimer();
}

void TMMTimer::SetResolution(unsigned value)
{
    if (value == FResolution)
        return;
    if (!ResolutionValid(value)) {
        FShot->Stop();
        FActive = false;
        throw ETimerError(ResolutionError);
    }
    FResolution = value;
}

void TMMTimer::UpdateTimer()
{
    FShot->Stop();
    if (!FActive)
        return;
    if (FInterval < MinInterval || FInterval > MaxInterval) {
        FActive = false;
        throw ETimerError(StartError);
    }
    FDue = FClock.NowMs() + FInterval;
    FShot->Start(FInterval);
}

void TMMTimer::Fired()
{
    // Off before the handler runs, so that setting Active inside it arms
    // the next shot.
    if (FOneShot)
        FActive = false;
    std::shared_ptr<bool> alive = FAlive;
    CallGuarded([this] { Timer(); });
    if (!*alive)
        return;
    // A handler that restarted the timer has armed the shot already, and
    // counts from that moment.
    if (FActive && !FShot->GetArmed())
        ArmNext();
}

void TMMTimer::ArmNext()
{
    // The next tick is due one interval after this one was due. Due times
    // the handler (or a stalled loop) overran are skipped: the next is the
    // first not yet past, so a slow handler never gets a burst of ticks.
    const uint64_t now = FClock.NowMs();
    FDue += FInterval;
    if (FDue < now)
        FDue += (now - FDue + FInterval - 1) / FInterval * FInterval;
    FShot->Start(static_cast<unsigned>(FDue - now));
}

void TMMTimer::Timer()
{
    // A copy: a handler that frees the timer frees its own closure too.
    if (TNotifyEvent handler = OnTimer)
        handler(this);
}
