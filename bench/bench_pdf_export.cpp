// The PDF export of the events report: the 10,000 events of a long download
// on 286 pages of 35 rows of five framed text objects under the report's
// page header, column titles and page footer, handed to the PDF filter page
// by page as the export driver does (its scratch file in use, as for any
// report of more than 200 pages), compressed and not, with the fonts embedded and not. Each run
// reports the file's size and the peak resident memory of the export, and
// beside it stands the floor: the same table drawn with a plain QPainter
// onto Qt's PDF writer, no engine. With the events report's settings
// (compressed, fonts not embedded) the file must stay within 1.5 MiB, the
// export within half the floor's time and the peak within 60 MiB.
//
// PdfNumber compares the number formatting of page content with the
// general formatter of the report engine it replaced.
#include "bench/events_log.h"
#include "bench/process_memory.h"
#include "config/file_data.h"
#include "platform/core/file_io.h"
#include "platform/core/utf16.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_startup.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/pdf/vez_pdf_element.h"
#include "report/output/pdf/vez_pdf_export.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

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

// Prepared pages that only say how many there are.
class TCountedPages final : public TvezCustomPreviewPages {
public:
    using TvezCustomPreviewPages::TvezCustomPreviewPages;
    int GetCount() override { return Count; }
    int Count { 0 };
};

// The events report's page: A4 across with margins of 10 mm (38 report
// pixels); a page header of the system's title, the date and a line; the
// framed, bold, centred column titles; 35 rows of the five framed cells of
// an event (the card centred); a page footer of a line, the report's
// caption and the page number.
constexpr Extended Margin = 37.8;
constexpr int RowsPerPage = 35;
constexpr Extended RowHeight = 18;
constexpr Extended DataTop = Margin + 44;
const Extended CellWidths[] = { 139.84, 332.60, 75.59, 359.06, 139.84 };
const char* const CellFields[] = { "DateTime", "EventString", "Card", "User", "DeviceString" };
const char16_t* const ColumnTitles[] = { u"Дата и Время", u"Сообщение", u"Карточка", u"Абонент", u"Объект" };

// One report page of the events report, rebuilt with the texts of the
// next 35 events for each page, as the prepared pages rebuild a page for
// the export driver.
class TEventsReport {
public:
    explicit TEventsReport(int events)
    {
        vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TCountedPages>(&report); });
        FReport = std::make_unique<TvezReport>(nullptr);
        vezSetPreviewPagesClass(nullptr);
        FReport->GetReportOptions().SetName("Отчет Журнал событий");
        Pages = (events + RowsPerPage - 1) / RowsPerPage;
        dynamic_cast<TCountedPages&>(*FReport->GetPreviewPages()).Count = Pages;
        FPage = new TvezReportPage(FReport.get());
        FPage->SetName("Page1");
        FPage->SetDefaults();
        FPage->SetOrientation(poLandscape);

        TvezMemoView* title = Memo(Margin, Margin, 600, 19, u"Система контроля доступа и административного мониторинга Vostrelian");
        (void)title;
        FDate = Memo(Margin + 700, Margin, 346.93, 19, u"");
        FDate->SetHAlign(haRight);
        Line(Margin, Margin + 20);
        Extended left = Margin;
        for (size_t k = 0; k < std::size(CellWidths); ++k) {
            TvezMemoView* header = Memo(left, Margin + 24, CellWidths[k], 20, ColumnTitles[k]);
            header->GetFont().SetStyle(fsBold);
            header->SetHAlign(haCenter);
            header->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
            left += CellWidths[k];
        }
        for (int row = 0; row < RowsPerPage; ++row) {
            left = Margin;
            for (size_t k = 0; k < std::size(CellWidths); ++k) {
                TvezMemoView* cell = Memo(left, DataTop + row * RowHeight, CellWidths[k], RowHeight, u"");
                cell->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
                if (k == 2)
                    cell->SetHAlign(haCenter);
                FCells.push_back(cell);
                left += CellWidths[k];
            }
        }
        const Extended footer = 793.7 - Margin - 24;
        Line(Margin, footer);
        Memo(Margin, footer + 3, 600, 19, u"Отчет \"Журнал событий\"");
        FPageNumber = Memo(Margin + 700, footer + 3, 346.93, 19, u"");
        FPageNumber->SetHAlign(haRight);
    }
    ~TEventsReport() { FReport.reset(); }

    TvezReport& Report() { return *FReport; }
    TvezReportPage& Page() { return *FPage; }
    const std::vector<TvezComponent*>& Objects() const { return FObjects; }

    // The page's cells take the next rows of t; false at its end.
    bool Fill(TDataSet& t, int index)
    {
        if (t.GetEof())
            return false;
        FDate->SetText(u"13.12.2026 11:40");
        FPageNumber->SetText(Utf8ToUtf16("Страница " + std::to_string(index + 1) + " из " + std::to_string(Pages)));
        size_t cell = 0;
        for (int row = 0; row < RowsPerPage; ++row) {
            for (const char* field : CellFields) {
                const std::string text = t.GetEof() ? std::string() : t.FieldByName(field)->GetDisplayText();
                FCells[cell++]->SetText(Utf8ToUtf16(text));
            }
            if (!t.GetEof())
                t.Next();
        }
        return true;
    }

    int Pages { 0 };

private:
    TvezMemoView* Memo(Extended left, Extended top, Extended width, Extended height, const std::u16string& text)
    {
        auto* memo = new TvezMemoView(FPage);
        memo->SetBounds(left, top, width, height);
        TFont font;
        font.SetName("Arial");
        font.SetSize(10);
        memo->SetFont(font);
        memo->SetText(text);
        FObjects.push_back(memo);
        return memo;
    }
    void Line(Extended left, Extended top)
    {
        auto* line = new TvezLineView(FPage);
        line->SetBounds(left, top, 1046.93, 0);
        FObjects.push_back(line);
    }

    std::unique_ptr<TvezReport> FReport;
    TvezReportPage* FPage { nullptr };
    TvezMemoView* FDate { nullptr };
    TvezMemoView* FPageNumber { nullptr };
    std::vector<TvezMemoView*> FCells;
    std::vector<TvezComponent*> FObjects;
};

std::string OutputFile()
{
    return "/tmp/vesk-bench-pdf-" + std::to_string(getpid()) + ".pdf";
}

void BM_PdfExport10000Rows(benchmark::State& state)
{
    StartGui();
    TDataSet& t = *TenThousandEvents().cdsEvents;
    const bool compressed = state.range(0) != 0;
    const bool embedded = state.range(1) != 0;
    const std::string path = OutputFile();
    double peak = 0;
    int64_t size = 0;
    int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakMemory();
        {
            TEventsReport events(t.GetRecordCount());
            TvezPDFExport filter;
            filter.SetReport(&events.Report());
            filter.SetFileName(path);
            filter.SetCompressed(compressed);
            filter.SetEmbeddedFonts(embedded);
            t.First();
            state.ResumeTiming();
            if (!filter.Start()) {
                state.SkipWithError("the export did not start");
                break;
            }
            for (int index = 0;; ++index) {
                state.PauseTiming();
                const bool more = events.Fill(t, index);
                state.ResumeTiming();
                if (!more)
                    break;
                filter.StartPage(&events.Page(), index);
                for (TvezComponent* object : events.Objects())
                    filter.ExportObject(object);
                filter.FinishPage(&events.Page(), index);
            }
            filter.Finish();
            state.PauseTiming();
            if (!filter.GetWritten()) {
                state.SkipWithError("the export failed");
                break;
            }
            records += t.GetRecordCount();
            peak = std::max(peak, PeakMemoryMiB());
        }
        std::string bytes;
        ReadWholeFile(path, bytes);
        size = static_cast<int64_t>(bytes.size());
        // VESK_BENCH_KEEP names a file that keeps the last document, to be
        // looked at.
        if (const char* keep = std::getenv("VESK_BENCH_KEEP"))
            WriteFileAtomic(keep, bytes);
        RemoveFile(path);
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = static_cast<double>(size) / (1024 * 1024);
    state.counters["peak_rss_MiB"] = peak;
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PdfExport10000Rows)
    ->ArgNames({ "compressed", "embedded" })
    ->Args({ 1, 0 })
    ->Args({ 0, 0 })
    ->Args({ 1, 1 })
    ->Args({ 0, 1 })
    ->Unit(benchmark::kMillisecond);

void BM_PlainPainterPdfFloor(benchmark::State& state)
{
    StartGui();
    ResetPeakMemory();
    MeasurePlainPdfFloor(state, *TenThousandEvents().cdsEvents);
    state.counters["peak_rss_MiB"] = PeakMemoryMiB();
}
BENCHMARK(BM_PlainPainterPdfFloor)->Unit(benchmark::kMillisecond);

// Coordinates as a page's content has them: points with two decimals at
// most, many of them whole.
std::vector<double> ContentNumbers()
{
    std::vector<double> numbers;
    for (int i = 0; i < 1000; ++i) {
        numbers.push_back(30 + i * 0.75);
        numbers.push_back(841.89 - i * 13.5);
        numbers.push_back(i);
    }
    return numbers;
}

void BM_PdfNumber(benchmark::State& state)
{
    const std::vector<double> numbers = ContentNumbers();
    const bool general = state.range(0) == 0;
    for (auto _ : state)
        for (double n : numbers)
            benchmark::DoNotOptimize(general ? vezFloat2Str(n, 2) : vezPDFNumber(n));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(numbers.size()));
}
BENCHMARK(BM_PdfNumber)->ArgName("content")->Arg(0)->Arg(1);

}
