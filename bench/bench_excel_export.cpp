// The two Excel exports of a 10,000-row report: rows of five text objects
// (time, event, object, zone, an amount in a numeric format) on pages of 35
// rows, all stacked on one sheet. XmlExport writes the XML spreadsheet into
// memory; XlsxExport builds and saves the workbook through the spreadsheet
// application's stand-in, the fast way (grouped formatting) and the plain
// way (cell by cell). Each run reports the peak resident memory of the
// work and the size of what was written.
#include "bench/process_memory.h"
#include "platform/core/stream.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_xls_export.h"
#include "report/output/export/vez_xml_export.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

std::u16string Digit(int n) { return std::u16string(1, static_cast<char16_t>(u'0' + n % 10)); }

std::u16string CellText(int row, int column)
{
    switch (column) {
    case 0:
        return u"01.02.2026 " + Digit(row) + u":00:00";
    case 1:
        return row % 7 ? u"Проход разрешен" : u"Тревога \"Взлом\" <&>";
    case 2:
        return u"Дверь " + Digit(row + 1);
    case 3:
        return u"Зона А";
    default:
        return u"1\u00A0" + Digit(row) + Digit(row / 10) + Digit(row / 100) + u"," + Digit(row) + u"0";
    }
}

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
                if (c == Columns - 1) {
                    view->GetDisplayFormat().SetKind(TvezFormatKind::fkNumeric);
                    view->GetDisplayFormat().SetFormatStr("%2.2n");
                }
                left += Widths[c];
            }
        }
    }

    int Fill(int firstRow)
    {
        for (int r = 0; r < RowsPerPage; ++r)
            for (int c = 0; c < Columns; ++c)
                Views[static_cast<size_t>(r * Columns + c)]->SetText(
                    firstRow + r < Rows ? CellText(firstRow + r, c) : std::u16string());
        return std::min(RowsPerPage, Rows - firstRow);
    }
};

void Drive(TvezCustomExportFilter& filter, TPage& page)
{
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
}

void XmlExport(benchmark::State& state)
{
    StartGui();
    TPage page;
    double peak = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        TMemoryStream stream;
        TvezXMLExport filter;
        filter.SetStream(&stream);
        Drive(filter, page);
        bytes = static_cast<size_t>(stream.GetSize());
        peak = PeakMemoryMiB();
    }
    state.counters["peak_MiB"] = peak;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(XmlExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void XlsxExport(benchmark::State& state)
{
    StartGui();
    TPage page;
    const std::string file = (std::filesystem::temp_directory_path() / "bench_excel_export.xlsx").string();
    double peak = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        TvezXLSExport filter;
        filter.SetFastExport(state.range(0) != 0);
        filter.SetFileName(file);
        Drive(filter, page);
        peak = PeakMemoryMiB();
    }
    state.counters["peak_MiB"] = peak;
    std::error_code error;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file, error));
    std::filesystem::remove(file, error);
}
BENCHMARK(XlsxExport)->ArgName("fast")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}
