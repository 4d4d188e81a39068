// The text layout of text objects: a 1,000-line text object laid out and
// drawn on a page; the six one-line cells of an events-report row laid out
// as the band engine lays them out (font, options, gaps, dimensions, text,
// height); and, in the same run, the 10,000 rows of the events table laid
// out against the floor of the same table drawn with a plain QPainter onto
// Qt's PDF writer, no engine. The layout should stay within a tenth of it.
#include "bench/events_log.h"
#include "config/file_data.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/application.h"
#include "report/core/text/unicode.h"
#include "report/core/text/vez_draw_text.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <string>

namespace {

void StartGui()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
}

TFont Arial(int size)
{
    TFont font;
    font.SetName("Arial");
    font.SetSize(size);
    font.SetColor(clBlack);
    return font;
}

struct TCell {
    std::u16string Text;
    int Width; // report pixels
};

// One row of the events report: date and time, event, device kind,
// device, card and user.
std::array<TCell, 6> Row(int i)
{
    return { TCell { u"13.12.2026 01:" + std::u16string(1, u'0' + i % 6) + u"4:1" + std::u16string(1, u'0' + i % 10),
                 110 },
        TCell { i % 3 ? u"Проход разрешён" : u"Доступ запрещён: карта не найдена", 170 },
        TCell { u"Считыватель", 80 }, TCell { u"Считыватель " + std::u16string(1, u'1' + i % 4) + u" (Вход)", 120 },
        TCell { u"00" + std::u16string(1, u'0' + i % 10) + u"45671", 70 },
        TCell { u"Иванов Иван Иванович", 150 } };
}

void LayOutCell(TvezDrawText& layout, const TFont& font, const TCell& cell, TWideStrings& lines)
{
    layout.Lock();
    layout.SetFont(font);
    layout.SetOptions(true, false, false, false, true, true, 0);
    layout.SetGaps(0, 0, 2);
    layout.SetDimensions(1, 1, 1, Rect(0, 0, cell.Width - 4, 16), Rect(0, 0, cell.Width, 18));
    lines.Clear();
    lines.Add(cell.Text);
    layout.SetText(lines);
    benchmark::DoNotOptimize(layout.CalcHeight());
    layout.Unlock();
}

void BM_LayOutAndDraw1000LineText(benchmark::State& state)
{
    StartGui();
    TWideStrings text;
    for (int i = 0; i < 1000; ++i) {
        std::array<TCell, 6> row = Row(i);
        std::u16string line;
        for (const TCell& cell : row)
            line += cell.Text + u" ";
        text.Add(line);
    }
    TBitmap page(794, 1123);
    TvezDrawText layout;
    for (auto _ : state) {
        layout.Lock();
        layout.SetFont(Arial(10));
        layout.SetOptions(true, false, false, true, true, true, 0);
        layout.SetGaps(0, 0, 2);
        layout.SetDimensions(1, 1, 1, Rect(0, 0, 754, 100000), Rect(20, 20, 774, 1103));
        layout.SetText(text);
        layout.DrawText(page.GetCanvas(), haBlock, vaTop);
        layout.Unlock();
        benchmark::DoNotOptimize(page.GetPixel(30, 30));
    }
    state.counters["lines"] = layout.GetWrappedLines().Count();
}
BENCHMARK(BM_LayOutAndDraw1000LineText)->Unit(benchmark::kMillisecond);

constexpr int LogSize = 10000;
// The events report's cells, in report pixels.
constexpr int CellWidths[] = { 110, 170, 120, 70, 150, 60 };

TDataSet& Events()
{
    static TFileData* data = [] {
        auto* d = new TFileData(nullptr);
        FillEventsLog(*d->cdsEvents, LogSize);
        return d;
    }();
    return *data->cdsEvents;
}

// The six cells of the current row.
void LayOutRow(TvezDrawText& layout, const TFont& font, TDataSet& t, TWideStrings& lines)
{
    for (size_t k = 0; k < std::size(EventsReportFields); ++k)
        LayOutCell(layout, font,
            TCell { UTF8Decode(t.FieldByName(EventsReportFields[k])->GetDisplayText()), CellWidths[k] }, lines);
}

void BM_LayOutEventsRowCells(benchmark::State& state)
{
    StartGui();
    TDataSet& t = Events();
    TvezDrawText layout;
    TFont font = Arial(8);
    TWideStrings lines;
    t.First();
    for (auto _ : state) {
        if (t.GetEof())
            t.First();
        LayOutRow(layout, font, t, lines);
        t.Next();
    }
}
BENCHMARK(BM_LayOutEventsRowCells)->Unit(benchmark::kMicrosecond);

void BM_LayOut10000EventRows(benchmark::State& state)
{
    StartGui();
    TDataSet& t = Events();
    TvezDrawText layout;
    TFont font = Arial(8);
    TWideStrings lines;
    int64_t records = 0;
    for (auto _ : state)
        for (t.First(); !t.GetEof(); t.Next()) {
            LayOutRow(layout, font, t, lines);
            ++records;
        }
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayOut10000EventRows)->Unit(benchmark::kMillisecond);

void BM_PlainPainterPdfFloor(benchmark::State& state)
{
    StartGui();
    int64_t records = 0;
    for (auto _ : state)
        records += DrawEventsOntoPlainPdf(Events());
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainPainterPdfFloor)->Unit(benchmark::kMillisecond);

}
