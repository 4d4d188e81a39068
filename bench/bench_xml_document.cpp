// Writing and reading a 50 MB document of the kind prepared pages are:
// pages of text objects with their attributes, indented, as the 10,000-row
// events report gives when written through this layer. Reported as bytes
// per second of the document; reading whole and partially loaded (pages
// left in the stream), writing to memory and through a file (which ends
// with the flush to disk and the partial reload).
#include "platform/core/stream.h"
#include "report/core/xml/xml_document.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int64_t TargetBytes = 50 * 1000 * 1000;

// Builds 201 items for each call: the page, 40 bands and four memos in each band. Only the number
// and the unloadable mark differ between pages, so one page's size can stand for the others.
void FillPage(TvezXMLItem& page, int number)
{
    page.SetName("page0");
    page.SetProp("n", std::to_string(number), TvezXMLCodePage::Utf8);
    page.SetUnloadable(number > 1);
    for (int row = 0; row < 40; ++row) {
        TvezXMLItem* band = page.Add();
        band->SetName("b" + std::to_string(row % 3));
        band->SetProp("t", std::to_string(row * 18), TvezXMLCodePage::Utf8);
        // The last text holds angle brackets, an ampersand and quotes, which XML escapes in
        // attribute values, so the escaping is measured too. The column indexes this array, so it
        // needs an entry for each of the four.
        const char* texts[] = { "12.12.2026 20:17:08", "Проход разрешён", "Считыватель 1",
                                "Иванов Иван Иванович <гость> & \"охрана\"" };
        for (int col = 0; col < 4; ++col) {
            TvezXMLItem* memo = band->Add();
            memo->SetName("m" + std::to_string(col));
            memo->SetProp("l", std::to_string(col * 120), TvezXMLCodePage::Utf8);
            memo->SetProp("w", "120", TvezXMLCodePage::Utf8);
            memo->SetProp("Text", texts[col], TvezXMLCodePage::Utf8);
            memo->SetProp("u", "1", TvezXMLCodePage::Utf8);
        }
    }
}

// The whole document's bytes, made once.
const std::string& DocumentBytes()
{
    // Built on the first call and shared afterwards; the benchmarks make that call before their
    // timed loops.
    static const std::string bytes = [] {
        TvezXMLDocument document;
        document.SetIndentOutput(true);
        document.GetRoot()->SetName("preparedreport");
        TMemoryStream probe;
        FillPage(*document.GetRoot()->Add(), 0);
        document.SaveToStream(probe);
        // The page count comes from the size of a one-page document: a probe of 20,000 bytes would
        // give 50,000,000 / 20,000 + 1 = 2,501 pages. Page 0 stays in the document, so the loop
        // starts at 1.
        int64_t pages = TargetBytes / probe.GetSize() + 1;
        for (int64_t p = 1; p < pages; ++p)
            FillPage(*document.GetRoot()->Add(), static_cast<int>(p));
        TMemoryStream stream;
        document.SaveToStream(stream);
        return stream.Bytes();
    }();
    return bytes;
}

// Each call copies the whole document into a stream the caller owns, rewound because writing
// leaves the position at the end.
std::unique_ptr<TMemoryStream> BytesStream()
{
    auto stream = std::make_unique<TMemoryStream>();
    const std::string& bytes = DocumentBytes();
    stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

void BM_ReadWhole(benchmark::State& state)
{
    auto stream = BytesStream();
    for (auto _ : state) {
        stream->SetPosition(0);
        TvezXMLDocument document;
        document.LoadFromStream(*stream);
        benchmark::DoNotOptimize(document.GetRoot()->GetCount());
    }
    state.SetBytesProcessed(state.iterations() * stream->GetSize());
}
BENCHMARK(BM_ReadWhole)->Unit(benchmark::kMillisecond);

void BM_ReadPartial(benchmark::State& state)
{
    int64_t size = static_cast<int64_t>(DocumentBytes().size());
    for (auto _ : state) {
        // The document takes the stream over on loading, so every pass needs another copy, made
        // while the clock is stopped.
        state.PauseTiming();
        auto stream = BytesStream();
        state.ResumeTiming();
        TvezXMLDocument document;
        document.LoadFromStream(std::move(stream));
        benchmark::DoNotOptimize(document.GetRoot()->GetCount());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_ReadPartial)->Unit(benchmark::kMillisecond);

void BM_WriteToMemory(benchmark::State& state)
{
    auto source = BytesStream();
    TvezXMLDocument document;
    document.SetIndentOutput(true);
    // Loaded by reference, as in the whole read, so the stream stays with this function.
    document.LoadFromStream(*source);
    int64_t size = 0;
    for (auto _ : state) {
        TMemoryStream stream;
        document.SaveToStream(stream);
        size = stream.GetSize();
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_WriteToMemory)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& state)
{
    auto source = BytesStream();
    TvezXMLDocument document;
    document.SetIndentOutput(true);
    document.LoadFromStream(*source);
    // The process id keeps runs at the same time from writing to one file.
    const std::string path = "/tmp/bench-xml-" + std::to_string(getpid()) + ".xml";
    for (auto _ : state)
        document.SaveToFile(path);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(DocumentBytes().size()));
    // A save ends with the partial reload, so the document lets go of its items before the file
    // behind them is removed.
    document.Clear();
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

}
