// Drawing the events report's prepared pages: the 10,000 events of a long
// download built by the band engine (one master band of six fields over the
// in-memory events table, a page footer with the page number, A4 pages),
// then every page drawn at zoom 1 the way the preview paints it, onto an
// A4 bitmap, and onto the recording canvas that keeps every text run. The
// pages are drawn in turn, so most of them are built again from the
// prepared pages' document first (the cache holds 50).
//
// Counters: per_page the time a page; pages the pages of the report.
#include "bench/events_log.h"
#include "config/file_data.h"
#include "platform/data/data_source.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/recording_canvas.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_startup.h"
#include "report/output/pages/output_startup.h"
#include "report/script/system/sys_functions.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

TFileData& Events() { return TenThousandEvents(); }

void StartEngine()
{
    static const bool started = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        InitApplication();
        vezInitialize();
        vsRegisterSysFunctions();
        vezOutputInitialize();
        return true;
    }();
    (void)started;
}

// One cell of the band: its field, width and display format.
struct TCell {
    const char* Field;
    int Width;
    TvezFormatKind Kind;
    const char* Pattern;
};

const TCell EventCells[] = {
    { "DateTime", 110, TvezFormatKind::fkDateTime, "dd.mm.yyyy hh:nn:ss" },
    { "EventString", 170, TvezFormatKind::fkText, "" },
    { "DeviceString", 120, TvezFormatKind::fkText, "" },
    { "Card", 70, TvezFormatKind::fkNumeric, "#,##0" },
    { "User", 150, TvezFormatKind::fkText, "" },
    { "Event", 60, TvezFormatKind::fkNumeric, "%d" },
};

// The events report over the events table, made after the prepared pages'
// class is chosen.
class TEventsReport final {
public:
    TEventsReport()
    {
        FTable.SetDataSet(Events().cdsEvents);
        FSource.SetName("EventsDS");
        FSource.SetUserName("Events");
        FSource.SetDataSource(&FTable);
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Report.GetEngineOptionsObject().SetReloadAfterPrepare(false);
        Report.GetDataSets().Add(&FSource);
        auto* page = new TvezReportPage(&Report);
        page->SetName("Page1");
        page->SetPaperWidth(210);
        page->SetPaperHeight(297);
        page->SetLeftMargin(10);
        page->SetRightMargin(10);
        page->SetTopMargin(10);
        page->SetBottomMargin(10);
        TFont font;
        font.SetName("Arial");
        font.SetSize(8);
        auto* master = new TvezMasterData(page);
        master->SetName("MasterData1");
        master->SetBounds(0, 40, 700, 18);
        master->SetDataSet(&FSource);
        Extended left = 0;
        int n = 0;
        for (const TCell& cell : EventCells) {
            auto* memo = new TvezMemoView(master);
            memo->SetName("Memo" + std::to_string(++n));
            memo->SetBounds(left, 0, cell.Width, 18);
            left += cell.Width;
            memo->SetFont(font);
            memo->SetDataSet(&FSource);
            memo->SetDataField(cell.Field);
            memo->GetDisplayFormat().SetKind(cell.Kind);
            memo->GetDisplayFormat().SetFormatStr(cell.Pattern);
        }
        auto* footer = new TvezPageFooter(page);
        footer->SetName("PageFooter1");
        footer->SetBounds(0, 100, 700, 20);
        auto* number = new TvezMemoView(footer);
        number->SetName("PageNumber");
        number->SetBounds(600, 0, 100, 18);
        number->SetFont(font);
        number->SetText(u"[Page#]");
    }

    // Declared first, so that the report (which lists it) goes first.
    TDataSource FTable { nullptr };
    TvezDBDataset FSource { nullptr };
    TvezReport Report { nullptr };
};

// The report built once for the whole run.
TEventsReport& BuiltReport()
{
    static TEventsReport* events = [] {
        auto* e = new TEventsReport;
        if (!e->Report.PrepareReport())
            std::abort();
        return e;
    }();
    return *events;
}

void MeasureDrawing(benchmark::State& state, const std::function<void(TvezCustomPreviewPages&, int)>& draw)
{
    StartEngine();
    TvezCustomPreviewPages& pages = *BuiltReport().Report.GetPreviewPages();
    const int count = pages.GetCount();
    int64_t drawn = 0;
    int index = 0;
    for (auto _ : state) {
        draw(pages, index);
        index = (index + 1) % count;
        ++drawn;
    }
    state.counters["pages"] = count;
    state.counters["per_page"]
        = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DrawPageOnScreenAtZoomOne(benchmark::State& state)
{
    StartEngine();
    // A4 at 96 dots per inch.
    TBitmap screen(794, 1123);
    MeasureDrawing(state, [&](TvezCustomPreviewPages& pages, int index) {
        pages.DrawPage(index, screen.GetCanvas(), 1, 1, 0, 0);
    });
}
BENCHMARK(BM_DrawPageOnScreenAtZoomOne)->Unit(benchmark::kMicrosecond);

void BM_DrawPageOnTheRecordingCanvas(benchmark::State& state)
{
    MeasureDrawing(state, [](TvezCustomPreviewPages& pages, int index) {
        TRecordingCanvas recording(794, 1123);
        pages.DrawPage(index, recording.GetCanvas(), 1, 1, 0, 0);
        benchmark::DoNotOptimize(recording.GetTexts().size());
    });
}
BENCHMARK(BM_DrawPageOnTheRecordingCanvas)->Unit(benchmark::kMicrosecond);

}
