#include "platform/gui/application.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/pages/output_startup.h"

#include <gtest/gtest.h>

namespace {

// The events viewer holds the events report, so the report engine runs for
// the whole test process, started and ended as the program does.
class ReportEngine final : public testing::Environment {
public:
    void SetUp() override
    {
        InitApplication();
        vezInitialize();
        vezOutputInitialize();
        vezExportInitialize();
    }
    void TearDown() override
    {
        vezOutputFinalize();
        vezFinalize();
    }
};

[[maybe_unused]] testing::Environment* const Engine = testing::AddGlobalTestEnvironment(new ReportEngine);

}
