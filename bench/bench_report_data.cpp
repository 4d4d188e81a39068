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

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int LogSize = 10000;
constexpr int RowsPerPage = 50;
const char* const Fields[] = { "DateTime", "EventString", "DeviceString", "Card", "User", "Event" };

// The events table as a long download leaves it.
TFileData& Events()
{
    static TFileData* data = [] {
        auto* d = new TFileData(nullptr);
        FillEventsLog(*d->cdsEvents, LogSize);
        return d;
    }();
    return *data;
}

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
            for (const char* field : Fields)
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
    TDataSet* t = Events().cdsEvents;
    int64_t records = 0;
    for (auto _ : state) {
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        QPdfWriter writer(&bytes);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(96);
        QPainter painter(&writer);
        painter.setFont(QFont("Arial", 8));
        int row = 0;
        for (t->First(); !t->GetEof(); t->Next()) {
            if (row == RowsPerPage) {
                writer.newPage();
                row = 0;
            }
            int y = 40 + row * 20;
            int x = 20;
            for (const char* field : Fields) {
                painter.drawText(x, y, QString::fromStdString(t->FieldByName(field)->GetDisplayText()));
                x += 120;
            }
            ++row;
            ++records;
        }
        painter.end();
        benchmark::DoNotOptimize(bytes.size());
    }
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainPainterPdfFloor)->Unit(benchmark::kMillisecond);

}
