#pragma once

#include "config/file_data.h"
#include "platform/core/date_time.h"
#include "platform/data/data_set.h"

#include <QBuffer>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

// The events table as a long download leaves it: count events from
// 2025-01-01, 100 a day, four readers and four card holders by turns.
inline const char* const EventsLogHolders[] = { "Иванов Иван", "Петров Пётр", "Сидорова Анна", "О'Брайен Шон" };

inline void FillEventsLog(TDataSet& t, int count)
{
    TDateTime start = EncodeDateTime(2025, 1, 1, 0, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        t.Append();
        t.FieldByName("DateTime")->SetAsDateTime(start + i / 100.0);
        t.FieldByName("Event")->SetAsInteger(i % 40);
        t.FieldByName("EventString")->SetAsString("Доступ предоставлен");
        t.FieldByName("DeviceType")->SetAsInteger(2);
        t.FieldByName("Device")->SetAsInteger(i % 4);
        t.FieldByName("DeviceString")->SetAsString("Считыватель " + std::to_string(i % 4));
        t.FieldByName("Card")->SetAsInteger(1000 + i % 50);
        t.FieldByName("User")->SetAsString(EventsLogHolders[i % 4]);
        t.Post();
    }
}

// The fields of the events report's six cells.
inline const char* const EventsReportFields[] = { "DateTime", "EventString", "DeviceString", "Card", "User", "Event" };

// The floor of printing the table: its rows drawn with a plain QPainter onto
// Qt's PDF writer with no report engine at all, fifty rows to an A4 page,
// the six fields 120 pixels apart. Returns the rows drawn; size, when
// given, gets the document's size in bytes.
inline int64_t DrawEventsOntoPlainPdf(TDataSet& t, int64_t* size = nullptr)
{
    constexpr int RowsPerPage = 50;
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QPdfWriter writer(&bytes);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(96);
    QPainter painter(&writer);
    painter.setFont(QFont("Arial", 8));
    int row = 0;
    int64_t records = 0;
    for (t.First(); !t.GetEof(); t.Next()) {
        if (row == RowsPerPage) {
            writer.newPage();
            row = 0;
        }
        int y = 40 + row * 20;
        int x = 20;
        for (const char* field : EventsReportFields) {
            painter.drawText(x, y, QString::fromStdString(t.FieldByName(field)->GetDisplayText()));
            x += 120;
        }
        ++row;
        ++records;
    }
    painter.end();
    if (size)
        *size = bytes.size();
    return records;
}

// The events table of a long download, 10,000 events, filled once a run.
inline TFileData& TenThousandEvents()
{
    static TFileData* data = [] {
        auto* d = new TFileData(nullptr);
        FillEventsLog(*d->cdsEvents, 10000);
        return d;
    }();
    return *data;
}

// The floor's benchmark body: the table drawn each iteration, the time per
// row as its counter. The caller starts the GUI first.
inline void MeasurePlainPdfFloor(benchmark::State& state, TDataSet& t)
{
    int64_t records = 0;
    for (auto _ : state)
        records += DrawEventsOntoPlainPdf(t);
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
