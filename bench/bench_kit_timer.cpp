// What the threaded timer costs: the process's CPU time over 200 ms of
// event loop, with the timer's thread waiting out a long interval (idle)
// and with it ticking every 10 ms, each tick handed to the loop. The CPU
// column against the real-time column is the share of one core.
#include "platform/loop/event_loop.h"
#include "widgets/kit_timer.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr auto Span = std::chrono::milliseconds(200);

void RunLoop(benchmark::State& state, unsigned interval, bool sync)
{
    EnsureEventLoop();
    TKitTimer timer(nullptr);
    int64_t ticks = 0;
    timer.SetInterval(interval);
    timer.SetSyncEvent(sync);
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    for (auto _ : state) {
        auto end = std::chrono::steady_clock::now() + Span;
        while (std::chrono::steady_clock::now() < end)
            WaitForEvents(50);
    }
    timer.SetOnTimer(nullptr);
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}

void BM_KitTimerIdle(benchmark::State& state) { RunLoop(state, 60000, true); }
void BM_KitTimerEvery10ms(benchmark::State& state) { RunLoop(state, 10, true); }
void BM_KitTimerEvery10msInItsThread(benchmark::State& state) { RunLoop(state, 10, false); }

}

BENCHMARK(BM_KitTimerIdle)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitTimerEvery10ms)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitTimerEvery10msInItsThread)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
