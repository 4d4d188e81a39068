#include "app/events_form.h"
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
    void TearDown() override { EndReportEngine(); }
};

[[maybe_unused]] testing::Environment* const Engine = testing::AddGlobalTestEnvironment(new ReportEngine);

}
