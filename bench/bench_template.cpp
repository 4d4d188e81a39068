// Saving and loading a template of 2,000 objects: a report of 10 pages,
// each with 10 bands of 19 text objects whose properties are off their
// defaults, written as indented XML and read back into a fresh report.
#include "platform/core/stream.h"
#include "tests/support/report_tree.h"

#include <benchmark/benchmark.h>

namespace {

// Bands and views alone make up the 2,000 objects, 10 * 10 * (1 + 19); the ten pages come on top.
constexpr int kPages = 10;
constexpr int kBands = 10;
constexpr int kViews = 19;

void Fill(TTestReport& report)
{
    // Bands and views draw from one counter that runs on across the pages, so no number repeats:
    // Band1 holds Memo2 to Memo20, the next band is Band21, and the last view is Memo2000.
    int number = 0;
    for (int p = 0; p < kPages; ++p) {
        auto* page = new TTestReportPage(&report);
        page->SetName("Page" + std::to_string(p + 1));
        for (int b = 0; b < kBands; ++b) {
            auto* band = new TTestBand(page);
            band->SetName("Band" + std::to_string(++number));
            band->SetBounds(0, b * 30, 718, 30);
            for (int v = 0; v < kViews; ++v) {
                auto* view = new TTestView(band);
                view->SetName("Memo" + std::to_string(++number));
                // Nineteen columns of 37.8 span the band's width: 19 * 37.8 = 718.2.
                view->SetBounds(v * 37.8, 2, 37.8, 18.9);
                view->Caption = "Событие";
                view->Kind = TTestKind::tkSecond;
                view->Frame.Typ = 15;
                view->Memo = u"[Events.\"DateTime\"] Проход разрешён";
                view->GetFont().SetStyle(fsBold);
            }
        }
    }
}

void BM_SaveTemplate(benchmark::State& state)
{
    RegisterTestReportClasses();
    TTestReport report;
    Fill(report);
    int64_t bytes = 0;
    for (auto _ : state) {
        // Each save gets a new stream, so the size read below is that of one save and not a
        // running total.
        TMemoryStream stream;
        report.SaveToStream(stream);
        bytes = stream.GetSize();
    }
    state.counters["objects"] = static_cast<double>(report.GetAllObjects().size());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveTemplate)->Unit(benchmark::kMillisecond);

void BM_LoadTemplate(benchmark::State& state)
{
    RegisterTestReportClasses();
    TTestReport source;
    Fill(source);
    TMemoryStream stream;
    source.SaveToStream(stream);
    for (auto _ : state) {
        TTestReport report;
        // Writing left the position at the end of the stream, so it goes back to the start before
        // each load, the first one included.
        stream.SetPosition(0);
        report.LoadFromStream(stream);
        benchmark::DoNotOptimize(report.GetObjects().size());
    }
}
BENCHMARK(BM_LoadTemplate)->Unit(benchmark::kMillisecond);

}
