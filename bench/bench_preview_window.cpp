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
#include "platform/gui/application.h"
#include "report/core/model/vez_startup.h"
#include "report/output/pages/output_startup.h"
#include "report/output/preview/vez_preview.h"
#include "report/output/preview/vez_preview_form.h"
#include "report/output/preview/vez_preview_workspace.h"
#include "report/script/system/sys_functions.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_ShowEventsReport(benchmark::State& state)
{
    StartReportEngine();
    events_bench::TEventsReport events;
    TvezReport& report = events.Report;
    report.GetPreviewOptions().SetModal(false);
    report.GetPreviewOptions().SetMaximized(false);
    Clock::time_point start;
    double firstPage = 0;
    double end = 0;
    bool finished = false;
    bool firstSeen = false;
    int pages = 0;
    report.OnProgress = [&](TvezReport*, TvezProgressType type, int progress) {
        // At the second page's progress the window has taken the first one
        // and had it painted; paint once more to be sure it is on screen.
        if (type != TvezProgressType::ptRunning || progress != 2 || firstSeen)
            return;
        auto* form = dynamic_cast<TvezPreviewForm*>(report.GetPreviewForm());
        if (form)
            form->GetPreviewControl().GetWorkspace().Repaint();
        firstPage += MsSince(start);
        firstSeen = true;
    };
    report.OnEndDoc = [&](TObject*) { finished = true; };
    for (auto _ : state) {
        finished = false;
        firstSeen = false;
        start = Clock::now();
        report.ShowReport();
        while (!finished)
            Application->HandleMessage();
        auto* form = dynamic_cast<TvezPreviewForm*>(report.GetPreviewForm());
        if (!form) {
            state.SkipWithError("the preview window did not stay open");
            return;
        }
        form->GetPreviewControl().GetWorkspace().Repaint();
        end += MsSince(start);
        pages = form->GetPreviewControl().GetPageCount();
        form->Close();
        Application->ProcessMessages();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["first_page_ms"] = firstPage / iterations;
    state.counters["end_ms"] = end / iterations;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ShowEventsReport)->Unit(benchmark::kMillisecond)->UseRealTime();

}
