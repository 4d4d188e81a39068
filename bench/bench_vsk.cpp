// Saving and loading a configuration with all 10,000 cards used and named,
// in memory and through a file (the file save includes its flush to disk);
// and the first open and the first save of a fresh process, where nothing
// is warm yet: each repetition executes this program anew in a child mode
// that loads and then saves the file once and reports both times.
#include "config/file_data.h"
#include "platform/core/file_io.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <time.h>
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

constexpr const char* ChildFlag = "--first-open-child";

int64_t NowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The child: one open and one save of path (as SaveToFile does it: the
// bytes made, then written atomically), reported as "open-ns make-ns
// write-ns"; the write includes waiting for the disk to hold the file.
int RunFirstOpenChild(int fd, const std::string& path)
{
    TFileData data(nullptr);
    int64_t start = NowNs();
    if (!data.LoadFromFile(path))
        return 2;
    int64_t loaded = NowNs();
    std::string bytes = data.SaveToBytes();
    int64_t made = NowNs();
    WriteFileAtomic(path + ".saved", bytes);
    int64_t written = NowNs();
    std::remove((path + ".saved").c_str());
    std::string report = std::to_string(loaded - start) + " " + std::to_string(made - loaded) + " "
        + std::to_string(written - made);
    return write(fd, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 3;
}

bool RunFirstOpen(const std::string& path, int64_t& openNs, int64_t& makeNs, int64_t& writeNs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execl("/proc/self/exe", "bench_vsk", ChildFlag, fd.c_str(), path.c_str(), nullptr);
        _exit(127);
    }
    close(fds[1]);
    char buffer[64] {};
    size_t used = 0;
    for (ssize_t n; (n = read(fds[0], buffer + used, sizeof buffer - 1 - used)) > 0;)
        used += static_cast<size_t>(n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return std::sscanf(buffer, "%ld %ld %ld", &openNs, &makeNs, &writeNs) == 3 && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// Manual time: the first open; the first save (made and written) as
// counters in ms.
void BM_FirstOpenAndSaveInAFreshProcess(benchmark::State& state)
{
    TFileData data(nullptr);
    FillAllCards(data);
    std::string path = TempName();
    data.SaveToFile(path);
    for (auto _ : state) {
        int64_t openNs = 0, makeNs = 0, writeNs = 0;
        if (!RunFirstOpen(path, openNs, makeNs, writeNs)) {
            state.SkipWithError("the child failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(openNs) / 1e9);
        state.counters["save_ms"] = static_cast<double>(makeNs + writeNs) / 1e6;
        state.counters["save_made_ms"] = static_cast<double>(makeNs) / 1e6;
        state.counters["save_written_ms"] = static_cast<double>(writeNs) / 1e6;
    }
    std::remove(path.c_str());
}

}

BENCHMARK(BM_FirstOpenAndSaveInAFreshProcess)->UseManualTime()->Iterations(1)->Repetitions(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], ChildFlag) == 0)
        return RunFirstOpenChild(std::atoi(argv[2]), argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
