// Report text on the platform: measuring one 200-character line on the
// 600-dpi measuring canvas, and drawing a 60-line text on an A4 page bitmap
// at 96 dpi, each line measured at 600 dpi and placed character by
// character at its scaled advances, as the report engine draws it.
#include "platform/gdi/bitmap.h"
#include "platform/gdi/measure_canvas.h"
#include "platform/gui/application.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Times text measuring alone, then measuring and drawing together. Both benchmarks start the
// application through StartGui, use Arial 10 and take their text from Line. In the drawing one,
// PartialTextExtents gives positions in fine measuring units, which are scaled down to page pixels
// and passed to ExtTextOut as per-character advances.
constexpr int PageWidth = 794;
constexpr int PageHeight = 1123;
constexpr int LineCount = 60;

// Repeats the 65-character base until length + seed characters exist, then cuts length of them
// from offset seed. Line(100, 6) builds 130 characters and returns those from 6 to 105.
std::u16string Line(size_t length, int seed)
{
    std::u16string base = u"Журнал событий: карта 1234567 вход разрешён, дверь 3 (Main gate) ";
    std::u16string line;
    while (line.size() < length + static_cast<size_t>(seed))
        line += base;
    return line.substr(static_cast<size_t>(seed), length);
}

TFont Arial10()
{
    TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    return font;
}

void StartGui()
{
    // Must precede InitApplication, as Qt picks its platform when the application object is
    // created. The final 0 keeps a value already set by the caller.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
}

void BM_Measure200CharacterLine(benchmark::State& state)
{
    StartGui();
    TMeasureCanvas m;
    m.SetFont(Arial10());
    std::u16string line = Line(200, 0);
    for (auto _ : state) {
        std::vector<int> extents = m.PartialTextExtents(line);
        benchmark::DoNotOptimize(extents.data());
    }
}
BENCHMARK(BM_Measure200CharacterLine);

void BM_Draw60LineText(benchmark::State& state)
{
    StartGui();
    TMeasureCanvas m;
    m.SetFont(Arial10());
    TBitmap page(PageWidth, PageHeight);
    TCanvas& c = page.GetCanvas();
    c.GetFont().SetName("Arial");
    c.GetFont().SetSize(10);
    c.GetBrush().SetStyle(bsClear);
    std::vector<std::u16string> lines;
    for (int i = 0; i < LineCount; ++i)
        lines.push_back(Line(100, i % 7));
    TRect clip = Rect(20, 20, PageWidth - 20, PageHeight - 20);
    std::vector<int> advances;
    for (auto _ : state) {
        for (int i = 0; i < LineCount; ++i) {
            std::vector<int> extents = m.PartialTextExtents(lines[i]);
            advances.resize(extents.size());
            int before = 0;
            for (size_t k = 0; k < extents.size(); ++k) {
                // Extents are running totals, so the position is rounded and the advance is the
                // difference from the previous one; rounding errors cannot add up. Scaled
                // positions 5.4, 10.8, 16.2 become 5, 11, 16 and give advances 5, 6, 5, where
                // rounding each width alone would end at 15.
                int at = static_cast<int>(std::nearbyint(extents[k] / TMeasureCanvas::ReportScale));
                advances[k] = at - before;
                before = at;
            }
            c.ExtTextOut(20, 20 + i * 17, ETO_CLIPPED, &clip, lines[i], advances);
        }
        benchmark::DoNotOptimize(page.GetPixel(30, 30));
    }
}
BENCHMARK(BM_Draw60LineText)->Unit(benchmark::kMillisecond);

}
