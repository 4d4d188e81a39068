// The millisecond timer on the real event loop: how far each gap between
// two ticks strays from the interval over 10 seconds at 1 ms and 10 ms
// (the gap is the interval plus the handler, empty here, since the timer is
// armed again once the handler returns), and the process's CPU time over
// 2 seconds of a timer ticking every 10 ms; the CPU column against the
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
    std::vector<TClock::time_point> ticks;
    ticks.reserve(20000);
    TMMTimer timer(nullptr);
    timer.SetOneShot(false);
    timer.SetInterval(interval);
    timer.OnTimer = [&](TObject*) { ticks.push_back(TClock::now()); };
    for (auto _ : state) {
        timer.SetActive(true);
        RunLoopFor(std::chrono::seconds(10));
        timer.SetActive(false);
    }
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
}

}

BENCHMARK(BM_MMTimerJitter)->Arg(1)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MMTimerEvery10msCpu)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
