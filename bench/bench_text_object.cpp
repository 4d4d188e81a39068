// The text objects of the events report while it is built: each record's
// six cells bound to the table's fields fetch their value, format it by
// their display format and measure their height (GetData and CalcHeight, as
// the band engine calls them), over the 10,000 events of a long download,
// beside the floor of the same table drawn with a plain QPainter onto Qt's
// PDF writer, no engine. The cells should stay within a fifth of the floor.
#include "bench/events_log.h"
#include "config/file_data.h"
#include "platform/data/data_source.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/model/vez_memo.h"
#include "tests/support/report_tree.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void StartGui()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
}

TFileData& Events() { return TenThousandEvents(); }

// One cell: the field it shows, its width in report pixels and its format.
struct TCellKind {
    const char* Field;
    int Width;
    TvezFormatKind Kind;
    const char* Pattern;
};

// The events report's six cells, the numbers with numeric formats.
const TCellKind EventCells[] = {
    { "DateTime", 110, TvezFormatKind::fkDateTime, "dd.mm.yyyy hh:nn:ss" },
    { "EventString", 170, TvezFormatKind::fkText, "" },
    { "DeviceString", 120, TvezFormatKind::fkText, "" },
    { "Card", 70, TvezFormatKind::fkNumeric, "#,##0" },
    { "User", 150, TvezFormatKind::fkText, "" },
    { "Event", 60, TvezFormatKind::fkNumeric, "%d" },
};

// The cells bound to source, each with its format, on a band of a page of
// a report as the band engine meets them.
class TCells {
public:
    TCells(TvezDataSet& source, const TCellKind* kinds, size_t count)
    {
        RegisterTestReportClasses();
        auto* page = new TTestReportPage(&FReport);
        auto* band = new TTestBand(page);
        band->SetBounds(0, 100, 700, 18);
        Extended left = 0;
        TFont font;
        font.SetName("Arial");
        font.SetSize(8);
        for (size_t k = 0; k < count; ++k) {
            auto* memo = new TvezMemoView(band);
            memo->SetBounds(left, 0, kinds[k].Width, 18);
            left += kinds[k].Width;
            memo->SetFont(font);
            memo->SetDataSet(&source);
            memo->SetDataField(kinds[k].Field);
            memo->GetDisplayFormat().SetKind(kinds[k].Kind);
            memo->GetDisplayFormat().SetFormatStr(kinds[k].Pattern);
            FMemos.push_back(memo);
        }
    }
    void Fetch()
    {
        for (TvezMemoView* memo : FMemos) {
            memo->GetData();
            benchmark::DoNotOptimize(memo->CalcHeight());
        }
    }

private:
    TTestReport FReport;
    std::vector<TvezMemoView*> FMemos;
};

// The source over the events table, open for the length of the run.
struct TEventsSource {
    TEventsSource()
    {
        Table.SetDataSet(Events().cdsEvents);
        Source.SetName("EventsDS");
        Source.SetDataSource(&Table);
        Source.Initialize();
    }
    ~TEventsSource() { Source.Finalize(); }
    TDataSource Table { nullptr };
    TvezDBDataset Source { nullptr };
};

void BM_NumericTextObjectGetDataAndCalcHeight(benchmark::State& state)
{
    StartGui();
    TEventsSource events;
    const TCellKind card = { "Card", 70, TvezFormatKind::fkNumeric, "#,##0" };
    TCells cell(events.Source, &card, 1);
    events.Source.First();
    for (auto _ : state) {
        if (events.Source.Eof())
            events.Source.First();
        cell.Fetch();
        events.Source.Next();
    }
}
BENCHMARK(BM_NumericTextObjectGetDataAndCalcHeight)->Unit(benchmark::kMicrosecond);

void BM_EventsReportCells10000Rows(benchmark::State& state)
{
    StartGui();
    TEventsSource events;
    TCells cells(events.Source, EventCells, std::size(EventCells));
    int64_t records = 0;
    for (auto _ : state)
        for (events.Source.First(); !events.Source.Eof(); events.Source.Next()) {
            cells.Fetch();
            ++records;
        }
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EventsReportCells10000Rows)->Unit(benchmark::kMillisecond);

void BM_PlainPainterPdfFloor(benchmark::State& state)
{
    StartGui();
    MeasurePlainPdfFloor(state, *Events().cdsEvents);
}
BENCHMARK(BM_PlainPainterPdfFloor)->Unit(benchmark::kMillisecond);

}
