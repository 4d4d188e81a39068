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
