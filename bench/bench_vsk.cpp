// Saving and loading a configuration with all 10,000 cards used and named,
// in memory and through a file (the file save includes its flush to disk).
#include "config/file_data.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void FillAllCards(TFileData& data)
{
    for (TCardsCacheItem* card = data.FCards->First(); !data.FCards->Eof(); card = data.FCards->Next()) {
        card->SetUsed(true);
        card->SetActive(true);
        card->FNumber = 1000000 + card->FId;
        card->FActivation = 45000;
        card->FDeactivation = 46000;
        card->FPIN = static_cast<uint16_t>(card->FId);
        card->FName = card->FId % 2 ? "Иванов Иван Иванович " + std::to_string(card->FId) : "Holder " + std::to_string(card->FId);
    }
}

std::string TempName()
{
    return "/tmp/bench-vsk-" + std::to_string(getpid()) + ".vsk";
}

void BM_SaveToBytes(benchmark::State& state)
{
    TFileData data(nullptr);
    FillAllCards(data);
    for (auto _ : state)
        benchmark::DoNotOptimize(data.SaveToBytes());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.SaveToBytes().size()));
}

void BM_LoadFromBytes(benchmark::State& state)
{
    TFileData data(nullptr);
    FillAllCards(data);
    std::string bytes = data.SaveToBytes();
    TFileData target(nullptr);
    for (auto _ : state)
        if (!target.LoadFromBytes(bytes, "bench.vsk"))
            state.SkipWithError(target.GetLoadError().c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_SaveToFile(benchmark::State& state)
{
    TFileData data(nullptr);
    FillAllCards(data);
    std::string path = TempName();
    for (auto _ : state)
        data.SaveToFile(path);
    std::remove(path.c_str());
}

void BM_LoadFromFile(benchmark::State& state)
{
    TFileData data(nullptr);
    FillAllCards(data);
    std::string path = TempName();
    data.SaveToFile(path);
    TFileData target(nullptr);
    for (auto _ : state)
        if (!target.LoadFromFile(path))
            state.SkipWithError(target.GetLoadError().c_str());
    std::remove(path.c_str());
}

}

BENCHMARK(BM_SaveToBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);
