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
    , FShot(NewTimerShot([this] { Fired(); }))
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
    // A periodic timer counts its next interval from the end of this tick;
    // a handler that restarted it has armed the shot already.
    if (FActive && !FShot->GetArmed())
        FShot->Start(FInterval);
}

void TMMTimer::Timer()
{
    // A copy: a handler that frees the timer frees its own closure too.
    if (TNotifyEvent handler = OnTimer)
        handler(this);
}
