#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Fonts and painting need the GUI application; it lives for the whole run.
class GuiEnvironment final : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_report_pdf";
        static char* argv[] = { name, nullptr };
        if (!QGuiApplication::instance())
            FApp = new QGuiApplication(argc, argv);
    }

private:
    QGuiApplication* FApp { nullptr };
};

const auto* const Registered = testing::AddGlobalTestEnvironment(new GuiEnvironment);

}
