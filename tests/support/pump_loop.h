#pragma once

#include "platform/loop/event_loop.h"

#include <chrono>

// Handles events until done() holds or the bound is up; true when it held.
// Tests wait on conditions this way, never by sleeping.
template<typename F>
bool PumpUntil(F done, int timeoutMs = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        WaitForEvents(20);
    }
    return true;
}

// While it lives, the pause between the passes of a long operation's
// pumping loop waits for events (at most the pause asked for) instead of
// sleeping, so a transfer in a test runs at the speed of its replies.
class TEventDrivenPause final {
public:
    TEventDrivenPause()
        : FPrevious(SetPauseService([](int ms) { WaitForEvents(ms); }))
    {
    }
    ~TEventDrivenPause() { SetPauseService(std::move(FPrevious)); }
    TEventDrivenPause(const TEventDrivenPause&) = delete;
    TEventDrivenPause& operator=(const TEventDrivenPause&) = delete;

private:
    TPauseService FPrevious;
};
