/*
 * Checks how a report turns a component's name into the component and back. The lookup takes a
 * plain name from the report or its neighbours, and a name with a dot from a data module. The full
 * name and the component list use the same dotted form.
 */
#include "report/core/model/vez_component_utils.h"
#include "report/core/model/vez_serializer.h"

#include "platform/core/string_list.h"
#include "platform/gui/data_module.h"
#include "tests/support/gui_support.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

namespace {

TEST(ComponentLookup, QualifiedNamesThroughDataModules)
{
    RegisterTestReportClasses();
    TDataModule module(Application);
    module.SetName("Data1");
    auto* source = new TTestDialogComponent(&module);
    source->SetName("Events");
    // Owns both the report and the component beside it; this shared owner is what makes them
    // neighbours.
    TComponent holder(nullptr);
    holder.SetName("Viewer");
    auto* report = new TTestReport(&holder);
    report->SetName("Report1");
    auto* beside = new TTestDialogComponent(&holder);
    beside->SetName("Local");
    auto* page = new TTestReportPage(report);
    page->SetName("Page1");

    EXPECT_EQ(vezFindComponent(report, "Data1.Events"), source);
    EXPECT_EQ(vezFindComponent(report, "data1.events"), source);
    EXPECT_EQ(vezFindComponent(report, "Page1"), page);
    // A plain name not in the report is looked for beside it.
    EXPECT_EQ(vezFindComponent(report, "Local"), beside);
    // A known module without that component gives null, whereas an unknown module, as below,
    // raises an error.
    EXPECT_EQ(vezFindComponent(report, "Data1.Nothing"), nullptr);
    EXPECT_EQ(vezFindComponent(report, "Nothing"), nullptr);
    try {
        vezFindComponent(report, "Nowhere.Events");
        FAIL() << "no error";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Missing Nowhere.Events");
    }

    EXPECT_EQ(vezGetFullName(report, source), "Data1.Events");
    EXPECT_EQ(vezGetFullName(report, page), "Page1");
    EXPECT_EQ(vezGetFullName(report, beside), "Local");
    EXPECT_EQ(vezGetFullName(report, nullptr), "");

    TStringList list;
    vezGetComponents(report, "TTestDialogComponent", list, nullptr);
    EXPECT_NE(list.IndexOf("Data1.Events"), -1) << list.GetText();
    vezGetComponents(report, "TTestDialogComponent", list, source);
    // Names left by the earlier calls must not pass for results of the next one.
    list.Clear();
    // The last argument is the component to leave out.
    vezGetComponents(report, "TTestDialogComponent", list, source);
    EXPECT_EQ(list.IndexOf("Data1.Events"), -1) << list.GetText();
}

}
