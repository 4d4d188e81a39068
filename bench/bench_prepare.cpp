// Building the events report: the 10,000 events of a long download walked
// by the band engine, one master band of six fields bound to the table and
// a page footer with the page number, on A4 pages. Built into recording
// prepared pages (the engine's own share: data walk, text objects, layout
// and the handing over of every band) and into the real prepared pages,
// beside the floor of the same table drawn with a plain QPainter onto Qt's
// PDF writer, no engine, in the same run.
//
// Counters: per_record the time a record; pages the pages built;
// peak_rss_mib the process's peak resident memory during the iterations
// (the peak is reset before them) and above_baseline_mib that peak less the
// memory held before the first iteration.
#include "bench/events_log.h"
#include "bench/process_memory.h"
#include "bench/events_report.h"
#include "config/file_data.h"
#include "platform/data/data_source.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_startup.h"
#include "report/output/pages/output_startup.h"
#include "report/script/system/sys_functions.h"
#include "tests/support/recording_pages.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

TFileData& Events() { return TenThousandEvents(); }

void StartEngine()
{
    static const bool started = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        InitApplication();
        vezInitialize();
        vsRegisterSysFunctions();
        return true;
    }();
    (void)started;
}

using events_bench::TEventsReport;

void MeasurePrepare(benchmark::State& state, TEventsReport& events)
{
    int64_t records = 0;
    int pages = 0;
    const double baseline = MemoryMiB("VmRSS");
    ResetPeakMemory();
    for (auto _ : state) {
        if (!events.Report.PrepareReport()) {
            state.SkipWithError(events.Report.GetErrors().GetText().c_str());
            return;
        }
        records += 10000;
        pages = events.Report.GetPreviewPages()->GetCount();
    }
    const double peak = MemoryMiB("VmHWM");
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pages"] = pages;
    state.counters["peak_rss_mib"] = peak;
    state.counters["above_baseline_mib"] = peak - baseline;
}

void BM_PrepareEventsIntoRecordingPages(benchmark::State& state)
{
    StartEngine();
    vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TRecordingPages>(&report); });
    {
        TEventsReport events;
        MeasurePrepare(state, events);
    }
    vezSetPreviewPagesClass(nullptr);
}
BENCHMARK(BM_PrepareEventsIntoRecordingPages)->Unit(benchmark::kMillisecond);

void BM_PrepareEventsIntoPreparedPages(benchmark::State& state)
{
    StartEngine();
    vezOutputInitialize();
    {
        TEventsReport events;
        MeasurePrepare(state, events);
    }
    vezOutputFinalize();
}
BENCHMARK(BM_PrepareEventsIntoPreparedPages)->Unit(benchmark::kMillisecond);

void BM_PlainPainterPdfFloor(benchmark::State& state)
{
    StartEngine();
    MeasurePlainPdfFloor(state, *Events().cdsEvents);
}
BENCHMARK(BM_PlainPainterPdfFloor)->Unit(benchmark::kMillisecond);

}
