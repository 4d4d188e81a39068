#include "app/startup.h"
#include "platform/gui/application.h"

#include <gtest/gtest.h>

namespace {

// The events viewer holds the events report, so the report engine runs for
// the whole test process, started and ended by the program's own steps.
class ReportEngine final : public testing::Environment {
public:
    void SetUp() override
    {
        InitApplication();
        StartReportEngine();
    }
    void TearDown() override { StopReportEngine(); }
};

[[maybe_unused]] testing::Environment* const Engine = testing::AddGlobalTestEnvironment(new ReportEngine);

}
