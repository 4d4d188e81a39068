// What lies on the way from the events viewer's report button to the first
// page before the build: the report engine's start-up and shut-down (the
// globals, the hidden parent form, the three cursors and the class
// registrations, and freeing them again), and reading a template shaped
// like the events report's: a page with the bands of a list report and 40
// text objects.
#include "platform/core/stream.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_startup.h"
#include "tests/support/report_tree.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_InitializeFinalize(benchmark::State& state)
{
    for (auto _ : state) {
        vezInitialize();
        vezFinalize();
    }
}
BENCHMARK(BM_InitializeFinalize)->Unit(benchmark::kMicrosecond);

template<typename T>
T* AddBand(TvezReportPage* page, const std::string& name, Extended top, int& objects, int count)
{
    auto* band = new T(page);
    band->SetName(name);
    band->SetBounds(0, top, 718, 20);
    for (int i = 0; i < count; ++i) {
        auto* memo = new TvezMemoView(band);
        memo->SetName("Memo" + std::to_string(++objects));
        memo->SetBounds(i * 120, 0, 118, 18.9);
        memo->SetText(u"[Events.\"Field" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"\"]");
        memo->GetFont().SetStyle(fsBold);
    }
    return band;
}

std::string EventsTemplate()
{
    TTestReport report;
    auto* page = new TvezReportPage(&report);
    page->SetName("Page1");
    int objects = 0;
    AddBand<TvezReportTitle>(page, "ReportTitle1", 0, objects, 2);
    AddBand<TvezPageHeader>(page, "PageHeader1", 30, objects, 4);
    AddBand<TvezColumnHeader>(page, "ColumnHeader1", 60, objects, 6);
    AddBand<TvezHeader>(page, "Header1", 90, objects, 6);
    AddBand<TvezMasterData>(page, "MasterData1", 120, objects, 6)->SetDataSetName("Events");
    AddBand<TvezFooter>(page, "Footer1", 150, objects, 4);
    AddBand<TvezColumnFooter>(page, "ColumnFooter1", 180, objects, 4);
    AddBand<TvezPageFooter>(page, "PageFooter1", 210, objects, 4);
    AddBand<TvezReportSummary>(page, "ReportSummary1", 240, objects, 4);
    TMemoryStream stream;
    report.SaveToStream(stream);
    return stream.Bytes();
}

void BM_LoadEventsTemplate(benchmark::State& state)
{
    vezInitialize();
    RegisterTestReportClasses();
    const std::string bytes = EventsTemplate();
    size_t objects = 0;
    for (auto _ : state) {
        TTestReport report;
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        report.LoadFromStream(stream);
        objects = report.GetAllObjects().size();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    vezFinalize();
}
BENCHMARK(BM_LoadEventsTemplate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The hidden form is made without a screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
