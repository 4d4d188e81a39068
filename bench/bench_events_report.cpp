// The events report end to end, as the viewer builds it: the template built
// into the program, its data set over the events table of a long download,
// the export filters with the settings the viewer gives them (file cache and
// progress on). Beside it stands the floor (bench/events_report_floor.h):
// the same report, page for page, drawn with a plain QPainter onto Qt's PDF
// writer into a file, no engine.
//
// Every case runs in a process of its own, forked before the GUI starts, so
// that its peak resident memory is its own and not what an earlier case
// left behind. The child fills the table, creates and translates the viewer,
// then measures: the time from the start of the build to its first finished
// page (the moment a preview shows page 1) and to the end of the build, and
// the export into a file, each with the peak memory it reached. The process
// figures are the resident memory before the work (Qt, the table, the
// viewer) and the peak of the whole process; every export's peak is also
// given against the PDF export's of the same events (vs_pdf_peak).
//
// BM_EventsReportVsFloor takes the report (build and PDF) and the floor in
// turns, a fresh process each, and gives the median of their ratios
// (vs_floor): the two share whatever load the machine has at the moment.
//
// The build starts through the report's PrepareReport, the step the
// viewer's Report button takes before it opens the preview window.
#include "app/events_form.h"
#include "bench/events_log.h"
#include "bench/events_report_floor.h"
#include "bench/process_memory.h"
#include "config/file_data.h"
#include "forms/form_translate.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_csv_export.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_html_export.h"
#include "report/output/export/vez_rtf_export.h"
#include "report/output/export/vez_xls_export.h"
#include "report/output/export/vez_xml_export.h"
#include "report/output/pages/output_startup.h"
#include "report/output/pdf/vez_pdf_export.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// What a child measured, sent whole through a pipe.
struct TFigures {
    bool Ok { false };
    double FirstPageMs { 0 };
    double PreparedMs { 0 };
    double ExportMs { 0 };
    double BaselineMiB { 0 };
    double PreparePeakMiB { 0 };
    double ExportPeakMiB { 0 };
    double ProcessPeakMiB { 0 };
    double FileMiB { 0 };
    int Pages { 0 };
    char Error[160] {};
};

void Fail(TFigures& f, const std::string& text) { snprintf(f.Error, sizeof f.Error, "%s", text.c_str()); }

// Runs work in a fresh child process and gives what it measured. A child
// that does not finish within ten minutes (a box waiting for an answer that
// never comes) is ended by its own alarm.
template <typename TWork> TFigures InChild(TWork work)
{
    int ends[2];
    TFigures figures;
    if (pipe(ends) != 0) {
        Fail(figures, "no pipe");
        return figures;
    }
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        alarm(600);
        TFigures measured;
        work(measured);
        measured.ProcessPeakMiB = std::max({ measured.ProcessPeakMiB, measured.PreparePeakMiB, measured.ExportPeakMiB,
            PeakMemoryMiB() });
        const ssize_t n = write(ends[1], &measured, sizeof measured);
        _exit(n == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        Fail(figures, "no child");
        return figures;
    }
    const ssize_t n = read(ends[0], &figures, sizeof figures);
    close(ends[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (n != static_cast<ssize_t>(sizeof figures)) {
        figures = TFigures();
        Fail(figures, "the child ended without its figures, status " + std::to_string(status));
    }
    // The kernel's own account of the child's peak, whatever was reset.
    figures.ProcessPeakMiB = std::max(figures.ProcessPeakMiB, usage.ru_maxrss / 1024.0);
    return figures;
}

void StartGui()
{
    InitApplication();
    vezInitialize();
    vezOutputInitialize();
    vezExportInitialize();
}

enum class TExportKind { ekNone, ekPdf, ekCsv, ekXlsx, ekHtml, ekXml, ekRtf };

const char* KindName(TExportKind kind)
{
    switch (kind) {
    case TExportKind::ekNone: return "prepare";
    case TExportKind::ekPdf: return "pdf";
    case TExportKind::ekCsv: return "csv";
    case TExportKind::ekXlsx: return "xlsx";
    case TExportKind::ekHtml: return "html";
    case TExportKind::ekXml: return "xml";
    case TExportKind::ekRtf: return "rtf";
    }
    return "?";
}

std::string ScratchFile(const char* ext)
{
    return (std::filesystem::temp_directory_path() / ("vesk-bench-events-" + std::to_string(getpid()) + ext)).string();
}

// The viewer over events rows, its report built and then exported by the
// filter of the kind, with the settings the viewer gave it.
void ReportInChild(int events, TExportKind kind, TFigures& f)
{
    StartGui();
    auto data = std::make_unique<TFileData>(nullptr);
    FillEventsLog(*data->cdsEvents, events);
    auto form = std::make_unique<TfrmEvents>(nullptr, data.get());
    form->frmTranslate->Translate();
    TvezReport& report = *form->vezReport;

    f.ProcessPeakMiB = PeakMemoryMiB();
    f.BaselineMiB = MemoryMiB("VmRSS");
    ResetPeakMemory();
    const TClock::time_point start = TClock::now();
    // The report announces each page as it begins it: when the second page
    // of the final pass begins, the first is finished.
    report.OnProgress = [&](TvezReport*, TvezProgressType type, int progress) {
        if (type == TvezProgressType::ptRunning && progress == 2 && f.FirstPageMs == 0
            && report.GetEngine().GetFinalPass())
            f.FirstPageMs = MsSince(start);
    };
    if (!report.PrepareReport(true)) {
        Fail(f, "the report was not built: " + report.GetErrors().GetText());
        return;
    }
    f.PreparedMs = MsSince(start);
    if (f.FirstPageMs == 0)
        f.FirstPageMs = f.PreparedMs;
    f.PreparePeakMiB = PeakMemoryMiB();
    f.Pages = report.GetPreviewPages()->GetCount();
    f.Ok = true;
    if (kind == TExportKind::ekNone)
        return;

    TvezCustomExportFilter* filter = form->vezPDFExport1;
    switch (kind) {
    case TExportKind::ekCsv: filter = form->vezCSVExport1; break;
    case TExportKind::ekXlsx: filter = form->vezXLSExport1; break;
    case TExportKind::ekHtml: filter = form->vezHTMLExport1; break;
    case TExportKind::ekXml: filter = form->vezXMLExport1; break;
    case TExportKind::ekRtf: filter = form->vezRTFExport1; break;
    default: break;
    }
    const std::string ext = std::filesystem::path(filter->GetFileName()).extension().string();
    const std::string path = ScratchFile(ext.c_str());
    filter->SetShowDialog(false);
    filter->SetFileName(path);
    f.ProcessPeakMiB = std::max(f.ProcessPeakMiB, PeakMemoryMiB());
    ResetPeakMemory();
    const TClock::time_point exportStart = TClock::now();
    const bool exported = report.Export(filter);
    f.ExportMs = MsSince(exportStart);
    f.ExportPeakMiB = PeakMemoryMiB();
    std::error_code error;
    f.FileMiB = static_cast<double>(std::filesystem::file_size(path, error)) / (1024 * 1024);
    if (!exported || error) {
        f.Ok = false;
        Fail(f, std::string("the export failed: ") + report.GetErrors().GetText());
    }
    // VESK_BENCH_KEEP names a folder that keeps the files, to be looked at.
    if (const char* keep = std::getenv("VESK_BENCH_KEEP"))
        std::filesystem::copy_file(path,
            std::filesystem::path(keep) / ("events-" + std::to_string(events) + ext),
            std::filesystem::copy_options::overwrite_existing, error);
    std::filesystem::remove(path, error);
}

// The floor: the same report drawn by hand into a PDF file.
void FloorInChild(int events, TFigures& f)
{
    StartGui();
    auto data = std::make_unique<TFileData>(nullptr);
    FillEventsLog(*data->cdsEvents, events);
    const std::string path = ScratchFile("-floor.pdf");
    f.ProcessPeakMiB = PeakMemoryMiB();
    f.BaselineMiB = MemoryMiB("VmRSS");
    ResetPeakMemory();
    const TClock::time_point start = TClock::now();
    f.Pages = events_floor::DrawEventsReport(*data->cdsEvents, path);
    f.ExportMs = MsSince(start);
    f.ExportPeakMiB = PeakMemoryMiB();
    std::error_code error;
    f.FileMiB = static_cast<double>(std::filesystem::file_size(path, error)) / (1024 * 1024);
    f.Ok = f.Pages > 0 && !error;
    if (!f.Ok)
        Fail(f, "the floor could not write " + path);
    if (const char* keep = std::getenv("VESK_BENCH_KEEP"))
        std::filesystem::copy_file(path, std::filesystem::path(keep) / ("floor-" + std::to_string(events) + ".pdf"),
            std::filesystem::copy_options::overwrite_existing, error);
    std::filesystem::remove(path, error);
}

// The PDF export's peak in this run by the number of events, for the other
// exports' peaks to be held against.
std::map<int, double> PdfPeakMiB;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Report(benchmark::State& state, const TFigures& f, double workMs)
{
    state.SetIterationTime(workMs / 1000);
    state.counters["base_MiB"] = f.BaselineMiB;
    state.counters["peak_MiB"] = f.ProcessPeakMiB;
    state.counters["file_MiB"] = f.FileMiB;
}

// The report (build and PDF export) and the floor in turns, each in a
// fresh process; the iteration's time is the report's. Counters: the
// medians of the report's and the floor's times and of their ratios.
void BM_EventsReportVsFloor(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int events = static_cast<int>(state.range(0));
    std::vector<double> reportMs, floorMs, ratios;
    for (auto _ : state) {
        TFigures floor = InChild([&](TFigures& m) { FloorInChild(events, m); });
        TFigures report = InChild([&](TFigures& m) { ReportInChild(events, TExportKind::ekPdf, m); });
        for (const TFigures* f : { &floor, &report })
            if (!f->Ok) {
                state.SkipWithError(f->Error);
                return;
            }
        if (floor.Pages != report.Pages) {
            state.SkipWithError(("the floor drew " + std::to_string(floor.Pages) + " pages, the report "
                + std::to_string(report.Pages))
                                    .c_str());
            return;
        }
        const double ms = report.PreparedMs + report.ExportMs;
        state.SetIterationTime(ms / 1000);
        reportMs.push_back(ms);
        floorMs.push_back(floor.ExportMs);
        ratios.push_back(ms / floor.ExportMs);
        state.counters["pages"] = report.Pages;
        state.counters["floor_file_MiB"] = floor.FileMiB;
        state.counters["file_MiB"] = report.FileMiB;
    }
    state.counters["report_ms"] = Median(reportMs);
    state.counters["floor_ms"] = Median(floorMs);
    state.counters["vs_floor"] = Median(ratios);
    state.counters["vs_floor_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_EventsReportVsFloor)
    ->ArgName("events")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(65536)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// range(0): events; range(1): the export, 0 none, 1 PDF, 2 CSV, 3 workbook,
// 4 HTML, 5 XML spreadsheet, 6 RTF.
void BM_EventsReport(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int events = static_cast<int>(state.range(0));
    const auto kind = static_cast<TExportKind>(state.range(1));
    state.SetLabel(KindName(kind));
    double firstPage = 0, prepared = 0, exported = 0, preparePeak = 0, exportPeak = 0, peak = 0;
    for (auto _ : state) {
        TFigures f = InChild([&](TFigures& m) { ReportInChild(events, kind, m); });
        if (!f.Ok) {
            state.SkipWithError(f.Error);
            return;
        }
        Report(state, f, f.PreparedMs + f.ExportMs);
        firstPage += f.FirstPageMs;
        prepared += f.PreparedMs;
        exported += f.ExportMs;
        preparePeak = std::max(preparePeak, f.PreparePeakMiB);
        exportPeak = std::max(exportPeak, f.ExportPeakMiB);
        peak = std::max(peak, f.ProcessPeakMiB);
        state.counters["pages"] = f.Pages;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_page_ms"] = firstPage / n;
    state.counters["prepared_ms"] = prepared / n;
    state.counters["prepare_peak_MiB"] = preparePeak;
    state.counters["peak_MiB"] = peak;
    if (kind != TExportKind::ekNone) {
        state.counters["export_ms"] = exported / n;
        state.counters["export_peak_MiB"] = exportPeak;
    }
    if (kind == TExportKind::ekPdf)
        PdfPeakMiB[events] = peak;
    else if (kind != TExportKind::ekNone && PdfPeakMiB.count(events))
        state.counters["vs_pdf_peak"] = peak / PdfPeakMiB[events];
}
BENCHMARK(BM_EventsReport)
    ->ArgNames({ "events", "export" })
    ->Args({ 1000, 0 })
    ->Args({ 1000, 1 })
    ->Args({ 10000, 1 })
    ->Args({ 10000, 0 })
    ->Args({ 10000, 2 })
    ->Args({ 10000, 3 })
    ->Args({ 65536, 0 })
    ->Args({ 65536, 1 })
    ->Args({ 65536, 2 })
    ->Args({ 65536, 3 })
    ->Args({ 65536, 4 })
    ->Args({ 65536, 5 })
    ->Args({ 65536, 6 })
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}
