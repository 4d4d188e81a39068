// The two Excel exports of a 10,000-row report: rows of five text objects
// (time, event, object, zone, an amount in a numeric format) on pages of 35
// rows, all stacked on one sheet. XmlExport writes the XML spreadsheet into
// memory; XlsxExport builds and saves the workbook through the spreadsheet
// application's stand-in, the fast way (grouped formatting) and the plain
// way (cell by cell). Each run reports the peak resident memory of the
// work and the size of what was written.
#include "bench/export_rows.h"
#include "bench/process_memory.h"
#include "platform/core/stream.h"
#include "report/output/export/vez_xls_export.h"
#include "report/output/export/vez_xml_export.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace export_rows;

std::u16string Digit(int n) { return std::u16string(1, static_cast<char16_t>(u'0' + n % 10)); }

// Texts with markup and numbers in the notation the cells are typed by.
std::u16string ExcelCellText(int row, int column)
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

void XmlExport(benchmark::State& state)
{
    StartGui();
    TPage page(ExcelCellText, true);
    double peak = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        TMemoryStream stream;
        TvezXMLExport filter;
        filter.SetStream(&stream);
        ExportAll(filter, page);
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
    TPage page(ExcelCellText, true);
    const std::string file = (std::filesystem::temp_directory_path() / "bench_excel_export.xlsx").string();
    double peak = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        TvezXLSExport filter;
        filter.SetFastExport(state.range(0) != 0);
        filter.SetFileName(file);
        ExportAll(filter, page);
        peak = PeakMemoryMiB();
    }
    state.counters["peak_MiB"] = peak;
    std::error_code error;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file, error));
    std::filesystem::remove(file, error);
}
BENCHMARK(XlsxExport)->ArgName("fast")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}
