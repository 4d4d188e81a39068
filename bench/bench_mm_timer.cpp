// The millisecond timer on the real event loop: the ticks per second it
// reached against the rate asked (1000 / interval) and how far each gap
// between two ticks strays from the interval, over 10 seconds at 1 ms and
// 10 ms, also with a handler busy for 0.3 of the interval (each tick is due
// one interval after the previous one was due, so neither the handler nor
// the loop's latency should lower the rate); and the process's CPU time
// over 2 seconds of a timer ticking every 10 ms; the CPU column against the
// real-time column is the share of one core.
#include "devices/mm_timer.h"
#include "platform/loop/event_loop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

void RunLoopFor(std::chrono::milliseconds span)
{
    auto end = TClock::now() + span;
    while (TClock::now() < end)
        WaitForEvents(50);
}

void BM_MMTimerJitter(benchmark::State& state)
{
    EnsureEventLoop();
    auto interval = static_cast<unsigned>(state.range(0));
    // The handler's own work, in tenths of the interval.
    auto busy = std::chrono::duration<double, std::milli>(interval * static_cast<double>(state.range(1)) / 10);
    std::vector<TClock::time_point> ticks;
    ticks.reserve(20000);
    TMMTimer timer(nullptr);
    timer.SetOneShot(false);
    timer.SetInterval(interval);
    timer.OnTimer = [&](TObject*) {
        ticks.push_back(TClock::now());
        auto until = ticks.back() + std::chrono::duration_cast<TClock::duration>(busy);
        while (TClock::now() < until) {
        }
    };
    TClock::time_point started;
    TClock::time_point stopped;
    for (auto _ : state) {
        started = TClock::now();
        timer.SetActive(true);
        RunLoopFor(std::chrono::seconds(10));
        timer.SetActive(false);
        stopped = TClock::now();
    }
    double seconds = std::chrono::duration<double>(stopped - started).count();
    std::vector<double> stray;
    double sum = 0;
    for (size_t i = 1; i < ticks.size(); ++i) {
        double gap = std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count();
        sum += gap;
        stray.push_back(std::abs(gap - interval));
    }
    std::sort(stray.begin(), stray.end());
    auto at = [&](double q) { return stray.empty() ? 0.0 : stray[static_cast<size_t>(q * (stray.size() - 1))]; };
    state.counters["ticks"] = static_cast<double>(ticks.size());
    state.counters["ticks/s"] = seconds > 0 ? static_cast<double>(ticks.size()) / seconds : 0.0;
    state.counters["asked/s"] = 1000.0 / interval;
    state.counters["mean_gap_ms"] = stray.empty() ? 0.0 : sum / static_cast<double>(stray.size());
    state.counters["stray_p50_ms"] = at(0.5);
    state.counters["stray_p99_ms"] = at(0.99);
    state.counters["stray_max_ms"] = at(1.0);
}

void BM_MMTimerEvery10msCpu(benchmark::State& state)
{
    EnsureEventLoop();
    TMMTimer timer(nullptr);
    int64_t ticks = 0;
    timer.SetOneShot(false);
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetActive(true);
    for (auto _ : state)
        RunLoopFor(std::chrono::seconds(2));
    timer.SetActive(false);
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["asked/s"] = 100;
}

}

BENCHMARK(BM_MMTimerJitter)->ArgNames({ "interval_ms", "busy_tenths" })->Args({ 1, 0 })->Args({ 10, 0 })->Args({ 1, 3 })->Args({ 10, 3 })->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MMTimerEvery10msCpu)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
