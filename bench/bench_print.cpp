// Printing must not stall the preview: how long listing the printers with
// their papers takes, and starting and ending an empty document, against a
// print scheduler of the benchmark's own (needs root and cupsd).
#include "platform/gui/application.h"
#include "report/core/print/printers.h"
#include "tests/support/private_cups.h"

#include <benchmark/benchmark.h>

namespace {

TPrivateCups& Scheduler()
{
    static TPrivateCups cups(16320);
    static bool ready = cups.Available()
        && cups.Run("lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")
        // A queue that takes jobs and holds them: nothing is printed.
        && cups.Run("lpadmin -p Held -E -v socket://127.0.0.1:9 -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")
        && cups.Run("cupsdisable Held") && cups.Run("lpadmin -d Held");
    (void)ready;
    return cups;
}

void BM_ListPrintersWithPapers(benchmark::State& state)
{
    if (!Scheduler().Available()) {
        state.SkipWithError("no print scheduler here");
        return;
    }
    size_t papers = 0;
    for (auto _ : state) {
        vezFreePrinters();
        TvezPrinters& printers = vezPrinters();
        for (int i = 0; i < printers.GetCount(); ++i) {
            printers.GetItem(i)->Init();
            papers += printers.GetItem(i)->GetPapers().size();
        }
    }
    benchmark::DoNotOptimize(papers);
}
BENCHMARK(BM_ListPrintersWithPapers)->Unit(benchmark::kMillisecond);

void BM_StartAndEndAnEmptyDocument(benchmark::State& state)
{
    if (!Scheduler().Available()) {
        state.SkipWithError("no print scheduler here");
        return;
    }
    vezFreePrinters();
    TvezCustomPrinter* printer = vezPrinters().GetCurrentPrinter();
    printer->SetTitle("empty");
    for (auto _ : state) {
        printer->BeginDoc();
        printer->EndDoc();
    }
}
BENCHMARK(BM_StartAndEndAnEmptyDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Pages are drawn without a screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vezFreePrinters();
    return 0;
}
