// Saving and loading a configuration with all 10,000 cards used and named,
// in memory and through a file (the file save includes its flush to disk);
// and the first open and the first save of a fresh process, where nothing
// is warm yet: each repetition executes this program anew in a child mode
// that loads and then saves the file once and reports both times.
//
// Why the two opens differ: a load repeated in one process finds the memory
// the previous one freed, while the first open of a process takes every
// page it writes fresh from the system (now the names; before the file was
// read in pieces over a new configuration's cards, also the file's bytes,
// and before the cards were read into the configuration's own collection,
// the cards). A fresh page costs a fault, a fraction of a microsecond on
// bare hardware but tens of microseconds in a virtual machine that maps
// guest memory on demand, and more when the host is busy. Both opens
// therefore report the pages they faulted in and the processor time of the
// opening thread beside their wall time. The instructions differ too: the
// first open is over a new configuration, whose cards take the file's in
// one reading, while a repeated load is over loaded cards, which are kept
// until the whole file was checked and then read again.
#include "config/file_data.h"
#include "platform/core/file_io.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

// Memory pages this process has faulted in so far.
long PagesFaulted()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

int64_t ThreadCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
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
    long faults = PagesFaulted();
    for (auto _ : state)
        if (!target.LoadFromFile(path))
            state.SkipWithError(target.GetLoadError().c_str());
    state.counters["pages_faulted"] = benchmark::Counter(static_cast<double>(PagesFaulted() - faults),
        benchmark::Counter::kAvgIterations);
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
// write-ns open-cpu-ns open-pages"; the write includes waiting for the disk
// to hold the file.
int RunFirstOpenChild(int fd, const std::string& path)
{
    TFileData data(nullptr);
    long faults = PagesFaulted();
    int64_t cpu = ThreadCpuNs();
    int64_t start = NowNs();
    if (!data.LoadFromFile(path))
        return 2;
    int64_t loaded = NowNs();
    cpu = ThreadCpuNs() - cpu;
    faults = PagesFaulted() - faults;
    std::string bytes = data.SaveToBytes();
    int64_t made = NowNs();
    WriteFileAtomic(path + ".saved", bytes);
    int64_t written = NowNs();
    std::remove((path + ".saved").c_str());
    std::string report = std::to_string(loaded - start) + " " + std::to_string(made - loaded) + " "
        + std::to_string(written - made) + " " + std::to_string(cpu) + " " + std::to_string(faults);
    return write(fd, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 3;
}

struct TFirstOpen {
    int64_t OpenNs { 0 }, MakeNs { 0 }, WriteNs { 0 }, OpenCpuNs { 0 }, OpenPages { 0 };
};

bool RunFirstOpen(const std::string& path, TFirstOpen& report)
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
    char buffer[128] {};
    size_t used = 0;
    for (ssize_t n; (n = read(fds[0], buffer + used, sizeof buffer - 1 - used)) > 0;)
        used += static_cast<size_t>(n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return std::sscanf(buffer, "%ld %ld %ld %ld %ld", &report.OpenNs, &report.MakeNs, &report.WriteNs,
               &report.OpenCpuNs, &report.OpenPages)
        == 5
        && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Manual time: the first open; its processor time and the pages it faulted
// in, and the first save (made and written), as counters (times in ms).
void BM_FirstOpenAndSaveInAFreshProcess(benchmark::State& state)
{
    TFileData data(nullptr);
    FillAllCards(data);
    std::string path = TempName();
    data.SaveToFile(path);
    for (auto _ : state) {
        TFirstOpen report;
        if (!RunFirstOpen(path, report)) {
            state.SkipWithError("the child failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(report.OpenNs) / 1e9);
        state.counters["open_cpu_ms"] = static_cast<double>(report.OpenCpuNs) / 1e6;
        state.counters["open_pages"] = static_cast<double>(report.OpenPages);
        state.counters["save_ms"] = static_cast<double>(report.MakeNs + report.WriteNs) / 1e6;
        state.counters["save_made_ms"] = static_cast<double>(report.MakeNs) / 1e6;
        state.counters["save_written_ms"] = static_cast<double>(report.WriteNs) / 1e6;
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
