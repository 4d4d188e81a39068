// The designer's property list of a selection of text objects: every
// object's list is built and the common properties are joined.
#include "report/core/model/vez_memo.h"
#include "report/output/export/vez_property_list.h"
#include "report/output/export/vez_standard_editors.h"
#include "tests/support/report_tree.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int SelectedObjects = 50;

void BM_PropertyListOfTextObjects(benchmark::State& state)
{
    RegisterTestReportClasses();
    vezRegisterMemoClasses();
    vezRegisterComponentProperties();
    vezRegisterStandardEditors();
    TTestReport report;
    auto* page = new TTestReportPage(&report);
    std::vector<TObject*> selection;
    for (int i = 0; i < SelectedObjects; ++i) {
        auto* memo = new TvezMemoView(page);
        memo->CreateUniqueName();
        selection.push_back(memo);
    }
    for (auto _ : state) {
        std::unique_ptr<TvezPropertyList> list = vezCreatePropertyList(selection, nullptr);
        benchmark::DoNotOptimize(list->GetCount());
    }
    vezUnregisterStandardEditors();
}
BENCHMARK(BM_PropertyListOfTextObjects)->Unit(benchmark::kMillisecond);

}
