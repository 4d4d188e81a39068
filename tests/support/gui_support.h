#pragma once

#include "platform/gui/application.h"
#include "platform/gui/widget_access.h"
#include "platform/loop/event_loop.h"
#include "tests/support/pump_loop.h"

#include <gtest/gtest.h>

#include <chrono>

// Window tests make the application before anything else, once per run.
class TGuiEnvironment final : public testing::Environment {
public:
    void SetUp() override { InitApplication(); }
};

inline testing::Environment* const GuiEnvironment = testing::AddGlobalTestEnvironment(new TGuiEnvironment);

