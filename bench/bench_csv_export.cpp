// The grid and the CSV export of a 10,000-row report: rows of five text
// objects (time, event, object, zone, card) on pages of 35 rows.
// MatrixPrepare lays all the rows out on one grid, as the stacked
// documents do; CsvExport hands the CSV filter 286 pages as the export
// driver does and writes into memory. Each run reports the peak resident
// memory of the work.
#include "bench/process_memory.h"
#include "platform/core/stream.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_csv_export.h"
#include "report/output/export/vez_export_matrix.h"
#include "report/output/export/vez_export_texts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 10000;
constexpr int RowsPerPage = 35;
constexpr int Columns = 5;
constexpr Extended RowHeight = 18.9;
constexpr Extended Widths[Columns] = { 140, 260, 200, 160, 120 };

void StartGui()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    static const bool started = [] {
        vezInitialize();
        vezExportInitialize();
        return true;
    }();
    (void)started;
}

std::u16string CellText(int row, int column)
{
    switch (column) {
    case 0:
        return u"01.02.2026 " + std::u16string(1, static_cast<char16_t>(u'0' + row % 10)) + u":00:00";
    case 1:
        return row % 7 ? u"Проход разрешен" : u"Тревога \"Взлом\"";
    case 2:
        return u"Дверь " + std::u16string(1, static_cast<char16_t>(u'1' + row % 9));
    case 3:
        return u"Зона А";
    default:
        return u"00" + std::u16string(1, static_cast<char16_t>(u'0' + row % 10));
    }
}

// The text objects of a page, their texts those of the page's rows.
struct TPage {
    std::vector<std::unique_ptr<TvezMemoView>> Views;

    TPage()
    {
        for (int r = 0; r < RowsPerPage; ++r) {
            Extended left = 38;
            for (int c = 0; c < Columns; ++c) {
                auto& view = Views.emplace_back(std::make_unique<TvezMemoView>(nullptr));
                view->SetBounds(left, 60 + r * RowHeight, Widths[c], RowHeight);
                view->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
                left += Widths[c];
            }
        }
    }

    // Returns how many rows the page shows: the last page is not full.
    int Fill(int firstRow)
    {
        for (int r = 0; r < RowsPerPage; ++r)
            for (int c = 0; c < Columns; ++c)
                Views[static_cast<size_t>(r * Columns + c)]->SetText(
                    firstRow + r < Rows ? CellText(firstRow + r, c) : std::u16string());
        return std::min(RowsPerPage, Rows - firstRow);
    }
};

void MatrixPrepare(benchmark::State& state)
{
    StartGui();
    TPage page;
    double peak = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        TvezIEMatrix matrix(false, "");
        matrix.MergeDistance = 0.5;
        matrix.ShowProgress = false;
        for (int first = 0; first < Rows; first += RowsPerPage) {
            const int shown = page.Fill(first);
            for (int i = 0; i < shown * Columns; ++i)
                matrix.AddObject(page.Views[static_cast<size_t>(i)].get());
            matrix.AddPage(poLandscape, 1123, 794, 10, 10, 10, 10);
        }
        matrix.Prepare();
        benchmark::DoNotOptimize(matrix.Height);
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
        filter.Start();
        int index = 0;
        for (int first = 0; first < Rows; first += RowsPerPage, ++index) {
            const int shown = page.Fill(first);
            filter.StartPage(nullptr, index);
            for (int i = 0; i < shown * Columns; ++i)
                filter.ExportObject(page.Views[static_cast<size_t>(i)].get());
            filter.FinishPage(nullptr, index);
        }
        filter.Finish();
        bytes = static_cast<size_t>(stream.GetSize());
        peak = PeakMemoryMiB();
    }
    state.counters["peak_MiB"] = peak;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(CsvExport)->Unit(benchmark::kMillisecond)->Iterations(3);

}
