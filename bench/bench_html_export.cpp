// The HTML export of a 10,000-row report (bench/export_rows.h): one
// document of 286 tables written into memory, and one file per page
// written into a scratch folder. Each run reports the peak resident memory
// of the work and the bytes written.
#include "bench/export_rows.h"
#include "bench/process_memory.h"
#include "platform/core/stream.h"
#include "report/output/export/vez_html_export.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace export_rows;

void HtmlExport(benchmark::State& state)
{
    StartGui();
    TPage page;
    double peak = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        TMemoryStream stream;
        TvezHTMLExport filter;
        filter.SetStream(&stream);
        filter.SetShowProgress(false);
        ExportAll(filter, page);
        bytes = static_cast<size_t>(stream.GetSize());
        peak = PeakMemoryMiB();
    }
    state.counters["peak_MiB"] = peak;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(HtmlExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void HtmlMultipageExport(benchmark::State& state)
{
    StartGui();
    TPage page;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk-bench-html";
    double peak = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        ResetPeakMemory();
        TvezHTMLExport filter;
        filter.SetFileName((folder / "events.html").string());
        filter.SetMultipage(true);
        filter.SetNavigator(true);
        filter.SetShowProgress(false);
        ExportAll(filter, page);
        peak = PeakMemoryMiB();
    }
    std::filesystem::remove_all(folder);
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(HtmlMultipageExport)->Unit(benchmark::kMillisecond)->Iterations(3);

}
