/*
 * Checks that a data module made by the application and a form made on its own are both found by
 * name, through Screen and through the global component lookup. Screen's lookups ignore letter
 * case. Deleting the module must take it out of the count and out of the lookup again.
 */
#include "platform/gui/data_module.h"

#include "platform/gui/application.h"
#include "platform/gui/forms.h"

#include <gtest/gtest.h>

namespace {

class TEventsModule final : public TDataModule {
public:
    explicit TEventsModule(TComponent* AOwner)
        : TDataModule(AOwner)
    {
        SetName("dmEvents");
        Source = new TComponent(this);
        Source->SetName("dsEvents");
    }
    TComponent* Source { nullptr };
};

}

TEST(DataModule, FormsAndDataModulesAreFoundByName)
{
    TApplication& app = InitApplication();
    TEventsModule* module = nullptr;
    app.CreateForm(module);
    EXPECT_EQ(module->GetOwner(), &app);
    TForm form(nullptr);
    form.SetName("frmEvents");

    ASSERT_GE(Screen->GetDataModuleCount(), 1);
    EXPECT_EQ(Screen->GetDataModule(Screen->GetDataModuleCount() - 1), module);
    EXPECT_EQ(Screen->FindForm("FRMEVENTS"), &form);
    EXPECT_EQ(Screen->FindDataModule("dmevents"), module);
    EXPECT_EQ(FindGlobalComponent("frmEvents"), &form);
    EXPECT_EQ(FindGlobalComponent("dmEvents"), module);
    // "Module.Component": the module by name, then its component.
    EXPECT_EQ(FindGlobalComponent("dmEvents")->FindComponent("dsEvents"), module->Source);
    EXPECT_EQ(FindGlobalComponent("dmNone"), nullptr);
    EXPECT_EQ(FindGlobalComponent(""), nullptr);

    // Compared with its own earlier value and not with zero, since other modules may be alive in
    // the same process.
    int before = Screen->GetDataModuleCount();
    delete module;
    EXPECT_EQ(Screen->GetDataModuleCount(), before - 1);
    EXPECT_EQ(FindGlobalComponent("dmEvents"), nullptr);
}
