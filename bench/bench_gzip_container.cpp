// The engine's gzip container both ways over 8 MB of prepared-report XML
// at each level that is used (default for prepared reports, best for
// templates). The figure is megabytes of uncompressed data per second.
#include "platform/core/stream.h"
#include "report/output/pages/vez_gzip.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr size_t kDataSize = 8 * 1000 * 1000;

// Prepared-page XML of the events table: one memo per cell, the values
// varying as in a log.
const std::string& PreparedXml()
{
    static const std::string xml = [] {
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><preparedreport><page0>";
        for (unsigned row = 0; text.size() < kDataSize; ++row)
            text += "<b l=\"37.8\" t=\"" + std::to_string(100 + row % 40 * 18) + "\"><m n=\"Memo3\" u=\"0"
                + std::to_string(row * 7919u % 100000) + "\" x=\"Проход разрешён, считыватель "
                + std::to_string(row % 4 + 1) + "\"/></b>";
        text.resize(kDataSize);
        return text;
    }();
    return xml;
}

void BM_Compress(benchmark::State& state)
{
    const auto level = static_cast<TvezCompressionLevel>(state.range(0));
    TMemoryStream source;
    source.WriteBuffer(PreparedXml().data(), static_cast<int64_t>(kDataSize));
    for (auto _ : state) {
        TMemoryStream dest;
        vezCompressStream(source, dest, level, "1.vp3");
        state.counters["ratio"] = static_cast<double>(kDataSize) / static_cast<double>(dest.GetSize());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}
BENCHMARK(BM_Compress)
    ->Arg(static_cast<int>(TvezCompressionLevel::gzDefault))
    ->Arg(static_cast<int>(TvezCompressionLevel::gzMax))
    ->Unit(benchmark::kMillisecond);

void BM_Decompress(benchmark::State& state)
{
    TMemoryStream source;
    source.WriteBuffer(PreparedXml().data(), static_cast<int64_t>(kDataSize));
    TMemoryStream packed;
    vezCompressStream(source, packed, static_cast<TvezCompressionLevel>(state.range(0)), "1.vp3");
    for (auto _ : state) {
        packed.SetPosition(0);
        TMemoryStream dest;
        vezDecompressStream(packed, dest);
        benchmark::DoNotOptimize(dest.GetSize());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}
BENCHMARK(BM_Decompress)
    ->Arg(static_cast<int>(TvezCompressionLevel::gzDefault))
    ->Arg(static_cast<int>(TvezCompressionLevel::gzMax))
    ->Unit(benchmark::kMillisecond);

}
