// Reading the events table through the report's data source: a walk of
// 10,000 events reading six fields of each, against the floor of printing
// the same table, the rows drawn with a plain QPainter onto Qt's PDF writer
// with no report engine at all. The walk should cost a small part of the
// floor.
#include "bench/events_log.h"
#include "config/file_data.h"
#include "platform/core/date_time.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "report/core/model/vez_db_data_set.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

TFileData& Events() { return TenThousandEvents(); }

void BM_WalkEventsThroughDataSource(benchmark::State& state)
{
    TFileData& data = Events();
    TDataSource events(nullptr);
    events.SetDataSet(data.cdsEvents);
    TvezDBDataset source(nullptr);
    source.SetName("EventsDS");
    source.SetDataSource(&events);
    int64_t records = 0;
    for (auto _ : state) {
        source.Initialize();
        for (source.First(); !source.Eof(); source.Next()) {
            for (const char* field : EventsReportFields)
                benchmark::DoNotOptimize(source.GetValue(field));
            ++records;
        }
        source.Finalize();
    }
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkEventsThroughDataSource)->Unit(benchmark::kMillisecond);

void BM_PlainPainterPdfFloor(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_report_data";
    static char* argv[] = { name, nullptr };
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
    MeasurePlainPdfFloor(state, *Events().cdsEvents);
}
BENCHMARK(BM_PlainPainterPdfFloor)->Unit(benchmark::kMillisecond);

}
