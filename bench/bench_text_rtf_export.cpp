// The plain-text and RTF exports of the events report: the 10,000 events of
// a long download built once by the band engine (one master band of six
// fields over the in-memory events table, a page footer with the page
// number, A4 pages), then handed to each filter by the export driver, page
// after page, the document written into memory.
//
// Counters: pages the pages of the report; bytes what the filter wrote;
// peak_MiB the peak resident memory of the run.
#include "bench/events_report.h"
#include "bench/process_memory.h"
#include "bench/report_engine.h"
#include "platform/core/stream.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_rtf_export.h"
#include "report/output/export/vez_text_export.h"
#include "report/output/pages/output_startup.h"
#include "report/script/system/sys_functions.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace {

void StartEngine()
{
    StartReportEngine();
    static const bool started = [] {
        vezExportInitialize();
        return true;
    }();
    (void)started;
}

// The report built once for the whole run.
events_bench::TEventsReport& BuiltReport()
{
    static events_bench::TEventsReport* events = [] {
        auto* e = new events_bench::TEventsReport;
        if (!e->Report.PrepareReport())
            std::abort();
        return e;
    }();
    return *events;
}

void MeasureExport(benchmark::State& state, const std::function<std::unique_ptr<TvezCustomExportFilter>()>& make)
{
    StartEngine();
    TvezCustomPreviewPages& pages = *BuiltReport().Report.GetPreviewPages();
    double peak = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        TMemoryStream stream;
        std::unique_ptr<TvezCustomExportFilter> filter = make();
        filter->SetStream(&stream);
        filter->SetShowProgress(false);
        if (!pages.Export(filter.get()))
            std::abort();
        bytes = stream.GetSize();
        peak = PeakMemoryMiB();
    }
    state.counters["pages"] = pages.GetCount();
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["peak_MiB"] = peak;
}

void BM_TextExport10000Rows(benchmark::State& state)
{
    MeasureExport(state, [] { return std::make_unique<TvezSimpleTextExport>(); });
}
BENCHMARK(BM_TextExport10000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RtfExport10000Rows(benchmark::State& state)
{
    MeasureExport(state, [] { return std::make_unique<TvezRTFExport>(); });
}
BENCHMARK(BM_RtfExport10000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

}
