// Showing the events report: ShowReport opens the preview window (not
// modally, offscreen) and the report's timer starts the build 50 ms later,
// as it does for the user; the 10,000 events of a long download are built
// into the real prepared pages while the window shows them.
//
// Counters: first_page_ms the time from ShowReport until the first page is
// painted in the window (the 50 ms of the timer included); end_ms until the
// build has ended and the window shows every page; pages the pages built.
// The iteration's own time also counts closing the window.
#include "bench/events_report.h"
#include "bench/report_engine.h"
#include "bench/shown_report.h"

#include <benchmark/benchmark.h>


namespace {

void BM_ShowEventsReport(benchmark::State& state)
{
    StartReportEngine();
    events_bench::TEventsReport events;
    TimeShownReport(state, events.Report, [&] { events.Report.ShowReport(); });
}
BENCHMARK(BM_ShowEventsReport)->Unit(benchmark::kMillisecond)->UseRealTime();

}
