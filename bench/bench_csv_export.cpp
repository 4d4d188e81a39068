// The grid and the CSV export of a 10,000-row report: rows of five text
// objects (time, event, object, zone, card) on pages of 35 rows.
// MatrixPrepare lays all the rows out on one grid, as the stacked
// documents do; CsvExport hands the CSV filter 286 pages as the export
// driver does and writes into memory. Each run reports the peak resident
// memory of the work.
#include "bench/export_rows.h"
#include "bench/process_memory.h"
#include "platform/core/stream.h"
#include "report/output/export/vez_csv_export.h"
#include "report/output/export/vez_export_matrix.h"

#include <benchmark/benchmark.h>

namespace {

using namespace export_rows;

void MatrixPrepare(benchmark::State& state)
{
    StartGui();
    TPage page;
    double peak = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        TvezIEMatrix matrix({ .MergeDistance = 0.5 });
        for (int first = 0; first < Rows; first += RowsPerPage) {
            const int shown = page.Fill(first);
            for (int i = 0; i < shown * Columns; ++i)
                matrix.AddObject(page.Views[static_cast<size_t>(i)].get());
            matrix.AddPage(poLandscape, 1123, 794, 10, 10, 10, 10);
        }
        matrix.Prepare();
        benchmark::DoNotOptimize(matrix.GetHeight());
        peak = PeakMemoryMiB();
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(MatrixPrepare)->Unit(benchmark::kMillisecond)->Iterations(3);

void CsvExport(benchmark::State& state)
{
    StartGui();
    TPage page;
    double peak = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        TMemoryStream stream;
        TvezCSVExport filter;
        filter.SetStream(&stream);
        ExportAll(filter, page);
        bytes = static_cast<size_t>(stream.GetSize());
        peak = PeakMemoryMiB();
    }
    state.counters["peak_MiB"] = peak;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(CsvExport)->Unit(benchmark::kMillisecond)->Iterations(3);

}
