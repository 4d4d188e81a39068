// Whole exchanges through the exchange dialog against the controller
// simulator (on a thread of its own, so that its work is not counted as the
// configurator's): an upload of a new configuration over loopback UDP at two
// poll periods, and an upload and a download on each transport (UDP, HTTP,
// a pseudo-terminal for the serial line) at the shortest period.
//
// Time is the wall time from the start button to the end of the exchange;
// CPU is the time the configurator's thread spent. requests counts every
// request the controller received (the configuration's, the login, the
// clock reads, the input masks and the idle polls); tick_bound_ms is
// requests times the poll period, the time the exchange would take if every
// timer tick settled one reply and sent the next request, and
// wall_per_bound the wall time against it. cpu_pct is the configurator
// thread's CPU time against the wall time. max_event_delay_ms is the longest
// wait of a probe timer, due every 20 ms on the window's loop, between
// becoming due and being handled: how long a click or a repaint could wait
// during the exchange.
#include "forms/form_translate.h"
#include "config/file_data.h"
#include "exchange/exchange_dialog.h"
#include "platform/gui/application.h"
#include "platform/loop/timer.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/sim_link.h"
#include "tools/simulator/vesk_simulator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

// The benchmark's own settings store, so that the user's are never touched.
class TPrivateRegistry {
public:
    TPrivateRegistry()
        : FPath("/tmp/bench-exchange-" + std::to_string(getpid()) + ".ini")
    {
        setenv("VESKCFG_REGISTRY", FPath.c_str(), 1);
    }
    ~TPrivateRegistry() { std::remove(FPath.c_str()); }

private:
    std::string FPath;
};

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A timer on the window's loop that notes how late each of its ticks is
// handled.
class TLatencyProbe {
public:
    static constexpr int PeriodMs = 20;

    TLatencyProbe()
        : FTimer(nullptr)
    {
        FTimer.SetEnabled(false);
        FTimer.SetInterval(PeriodMs);
        FTimer.OnTimer = [this](TObject*) { Tick(); };
    }
    void Start()
    {
        FLast = std::chrono::steady_clock::now();
        FMaxLateMs = 0;
        FTimer.SetEnabled(true);
    }
    void Stop() { FTimer.SetEnabled(false); }
    double MaxLateMs() const { return FMaxLateMs; }

private:
    void Tick()
    {
        auto now = std::chrono::steady_clock::now();
        double gap = std::chrono::duration<double, std::milli>(now - FLast).count();
        FMaxLateMs = std::max(FMaxLateMs, gap - PeriodMs);
        FLast = now;
    }

    TTimer FTimer;
    std::chrono::steady_clock::time_point FLast;
    double FMaxLateMs { 0 };
};

// Runs the dialog's exchange once, timed, and sets the counters.
void TimedExchange(benchmark::State& state, TfrmExchange& dlg, TVeskSimulator& sim, int poll)
{
    TLatencyProbe probe;
    probe.Start();
    double cpu0 = ThreadCpuMs();
    auto wall0 = std::chrono::steady_clock::now();
    state.ResumeTiming();

    dlg.bBeginClick(nullptr);

    state.PauseTiming();
    double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    double cpuMs = ThreadCpuMs() - cpu0;
    probe.Stop();
    if (!dlg.GetSucceeded())
        state.SkipWithError("the exchange did not succeed");
    double requests = static_cast<double>(sim.GetRequestLog().size());
    state.counters["requests"] = requests;
    state.counters["tick_bound_ms"] = requests * poll;
    state.counters["wall_ms"] = wallMs;
    state.counters["wall_per_bound"] = wallMs / (requests * poll);
    state.counters["cpu_pct"] = 100.0 * cpuMs / wallMs;
    state.counters["max_event_delay_ms"] = probe.MaxLateMs();
}

constexpr const char* LoginName = "admin";
constexpr const char* LoginPassword = "pw";

// One whole exchange of mode on kind, at poll milliseconds a tick, for each
// iteration.
void BenchExchange(benchmark::State& state, TSimTransport kind, TExchangeMode mode, int poll)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    TPrivateRegistry registry;
    TScriptedDialogs dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        TVeskSimulator sim(TSimRunMode::rmThread);
        sim.SetAddress(5);
        {
            auto lock = sim.Lock();
            sim.Controller().SetOperator(0, { 0xFF, LoginName, LoginPassword });
        }
        TFileData data(nullptr);
        // The upload writes the login's own account back, rights and all.
        TOperatorsCacheItem* op = data.FOperators->Find(0);
        op->FRights = 0xFF;
        op->FName = LoginName;
        op->FPassword = LoginPassword;
        TfrmExchange dlg(nullptr, &data);
        dlg.frmTranslate->SetLangTerm("ru");
        dlg.FLoginName = LoginName;
        dlg.FLoginPassword = LoginPassword;
        auto mapping = LinkToSimulator(*dlg.iVESK, *dlg.Timer, sim, kind, { "127.0.0.5", 5, 7, poll });
        dlg.FMode = mode;
        dlg.FormShow(nullptr);
        TimedExchange(state, dlg, sim, poll);
        state.ResumeTiming();
    }
}

void BM_WholeUploadUdp(benchmark::State& state)
{
    BenchExchange(state, TSimTransport::stUdp, xmUpload, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_WholeUploadUdp)
    ->ArgName("poll_ms")
    ->Arg(55)
    ->Arg(10)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The shortest poll period the settings allow.
constexpr int ShortestPoll = 10;

void BM_WholeExchange(benchmark::State& state)
{
    BenchExchange(state, static_cast<TSimTransport>(state.range(0)), static_cast<TExchangeMode>(state.range(1)),
        ShortestPoll);
}
BENCHMARK(BM_WholeExchange)
    ->ArgNames({ "transport", "mode" })
    ->ArgsProduct({ { static_cast<int>(TSimTransport::stUdp), static_cast<int>(TSimTransport::stHttp),
                        static_cast<int>(TSimTransport::stSerial) },
        { xmUpload, xmDownload } })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}
