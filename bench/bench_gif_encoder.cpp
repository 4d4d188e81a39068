// The GIF writer's LZW encoder over palette indexes of two kinds: a report
// page (long runs of white, short ones of text) and noise, which fills the
// dictionary and clears it over and over. The figure is megabytes of
// pixels (one byte each) per second; whole-picture writing adds the
// palette cut of a drawn A4 page at 96 dpi.
#include "platform/gdi/bitmap.h"
#include "report/output/export/vez_gif_writer.h"
#include "platform/core/stream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int PageWidth = 794;
constexpr int PageHeight = 1123;

std::vector<uint8_t> PagePixels()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(PageWidth) * PageHeight, 0);
    uint32_t state = 7;
    for (int y = 0; y < PageHeight; ++y) {
        // Rows of text 17 pixels apart, 12 of them inked.
        if (y % 17 >= 12)
            continue;
        for (int x = 40; x < PageWidth - 40; ++x) {
            state = state * 1103515245u + 12345u;
            if ((state >> 28) < 3)
                pixels[static_cast<size_t>(y) * PageWidth + static_cast<size_t>(x)] = static_cast<uint8_t>(1 + (state >> 20) % 6);
        }
    }
    return pixels;
}

std::vector<uint8_t> NoisePixels()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(PageWidth) * PageHeight);
    uint32_t state = 12345;
    for (uint8_t& p : pixels) {
        state = state * 1103515245u + 12345u;
        p = static_cast<uint8_t>(state >> 24);
    }
    return pixels;
}

void Encode(benchmark::State& state, const std::vector<uint8_t>& pixels)
{
    size_t size = 0;
    for (auto _ : state) {
        const std::string lzw = GIFEncodeLZW(pixels.data(), pixels.size());
        size = lzw.size();
        benchmark::DoNotOptimize(lzw.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
    state.counters["ratio"] = static_cast<double>(pixels.size()) / static_cast<double>(size);
}

void BM_GifLzwReportPage(benchmark::State& state) { Encode(state, PagePixels()); }
void BM_GifLzwNoise(benchmark::State& state) { Encode(state, NoisePixels()); }

void BM_GifWholePage(benchmark::State& state)
{
    TBitmap bitmap(PageWidth, PageHeight);
    const std::vector<uint8_t> pixels = PagePixels();
    const TColor colors[] = { clWhite, clBlack, clNavy, clMaroon, clGreen, clGray, clTeal };
    for (int y = 0; y < PageHeight; ++y)
        for (int x = 0; x < PageWidth; ++x)
            if (uint8_t p = pixels[static_cast<size_t>(y) * PageWidth + static_cast<size_t>(x)]) {
                bitmap.GetCanvas().GetBrush().SetColor(colors[p]);
                bitmap.GetCanvas().FillRect(Rect(x, y, x + 1, y + 1));
            }
    for (auto _ : state) {
        TMemoryStream stream;
        GIFSaveToStream(stream, bitmap);
        benchmark::DoNotOptimize(stream.GetSize());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PageWidth * PageHeight);
}

}

BENCHMARK(BM_GifLzwReportPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifLzwNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifWholePage)->Unit(benchmark::kMillisecond);
