// Drawing the events report's prepared pages: the 10,000 events of a long
// download built by the band engine (one master band of six fields over the
// in-memory events table, a page footer with the page number, A4 pages),
// then every page drawn at zoom 1 the way the preview paints it, onto an
// A4 bitmap, and onto the recording canvas that keeps every text run. The
// pages are drawn in turn, so most of them are built again from the
// prepared pages' document first (the cache holds 50).
//
// Counters: per_page the time a page; pages the pages of the report.
#include "bench/events_log.h"
#include "bench/events_report.h"
#include "bench/report_engine.h"
#include "config/file_data.h"
#include "platform/data/data_source.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/recording_canvas.h"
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

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using events_bench::TEventsReport;

// The report built once for the whole run.
TEventsReport& BuiltReport()
{
    static TEventsReport* events = [] {
        auto* e = new TEventsReport;
        if (!e->Report.PrepareReport())
            std::abort();
        return e;
    }();
    return *events;
}

void MeasureDrawing(benchmark::State& state, const std::function<void(TvezCustomPreviewPages&, int)>& draw)
{
    StartReportEngine();
    TvezCustomPreviewPages& pages = *BuiltReport().Report.GetPreviewPages();
    const int count = pages.GetCount();
    int64_t drawn = 0;
    int index = 0;
    for (auto _ : state) {
        draw(pages, index);
        index = (index + 1) % count;
        ++drawn;
    }
    state.counters["pages"] = count;
    state.counters["per_page"]
        = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DrawPageOnScreenAtZoomOne(benchmark::State& state)
{
    StartReportEngine();
    // A4 at 96 dots per inch.
    TBitmap screen(794, 1123);
    MeasureDrawing(state, [&](TvezCustomPreviewPages& pages, int index) {
        pages.DrawPage(index, screen.GetCanvas(), 1, 1, 0, 0);
    });
}
BENCHMARK(BM_DrawPageOnScreenAtZoomOne)->Unit(benchmark::kMicrosecond);

void BM_DrawPageOnTheRecordingCanvas(benchmark::State& state)
{
    MeasureDrawing(state, [](TvezCustomPreviewPages& pages, int index) {
        TRecordingCanvas recording(794, 1123);
        pages.DrawPage(index, recording.GetCanvas(), 1, 1, 0, 0);
        benchmark::DoNotOptimize(recording.GetTexts().size());
    });
}
BENCHMARK(BM_DrawPageOnTheRecordingCanvas)->Unit(benchmark::kMicrosecond);

}
