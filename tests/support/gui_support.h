#pragma once

#include "platform/gui/application.h"
#include "platform/loop/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>

// Window tests make the application before anything else, once per run.
class TGuiEnvironment final : public testing::Environment {
public:
    void SetUp() override { InitApplication(); }
};

inline testing::Environment* const GuiEnvironment = testing::AddGlobalTestEnvironment(new TGuiEnvironment);

// Handles events until done() holds or the time is up; true when it held.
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
