// Printing the events report: the 10,000 events of a long download built
// once into prepared pages, then printed in the default mode onto the
// cups-pdf queue of a print scheduler of the benchmark's own (needs root and
// cupsd). The queue takes the jobs and holds them, so that the time is
// Print's own: every page rebuilt from the prepared pages, drawn at the
// printer's resolution into the job's PDF, and the job handed over.
//
// Counters: pages_per_second of Print; pages the pages of one job.
#include "bench/events_report.h"
#include "bench/report_engine.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_startup.h"
#include "report/core/print/printers.h"
#include "report/output/pages/output_startup.h"
#include "report/script/system/sys_functions.h"
#include "tests/support/private_cups.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

bool QueueReady()
{
    static TPrivateCups cups(16322);
    static const bool ready = cups.Available()
        && cups.Run("lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")
        && cups.Run("cupsdisable PDF") && cups.Run("lpadmin -d PDF");
    return ready;
}

void BM_PrintEventsToThePdfQueue(benchmark::State& state)
{
    if (!QueueReady()) {
        state.SkipWithError("no print scheduler here");
        return;
    }
    StartReportEngine();
    vezFreePrinters();
    events_bench::TEventsReport events;
    if (!events.Report.PrepareReport()) {
        state.SkipWithError(events.Report.GetErrors().GetText().c_str());
        return;
    }
    events.Report.GetPrintOptions().SetShowDialog(false);
    events.Report.GetReportOptions().SetName("veskcfg-bench-print");
    const int pages = events.Report.GetPreviewPages()->GetCount();
    int64_t printed = 0;
    for (auto _ : state) {
        if (!events.Report.Print()) {
            state.SkipWithError("printing failed");
            return;
        }
        printed += pages;
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(printed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintEventsToThePdfQueue)->Unit(benchmark::kMillisecond)->Iterations(3);

}
