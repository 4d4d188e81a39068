// What lies on the way from the events viewer's report button to the first
// page before the build: the report engine's start-up and shut-down (the
// globals, the hidden parent form, the three cursors and the class
// registrations, and freeing them again). Reading the events report's
// template is measured beside it in bench_events_template.
#include "platform/gui/application.h"
#include "report/core/model/vez_startup.h"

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
