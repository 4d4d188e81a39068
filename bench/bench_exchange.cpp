// A whole upload of a new configuration through the exchange dialog, over
// loopback UDP against the controller simulator (on a thread of its own, so
// that its work is not counted as the configurator's).
//
// Time is the wall time from the start button to the end of the exchange;
// CPU is the time the configurator's thread spent. requests counts every
// request the controller received (the configuration's, the clock reads,
// the input masks and the idle polls); tick_bound_ms is requests times the
// poll period, the time the exchange would take if every timer tick settled
// one reply and sent the next request, and wall_per_bound the wall time
// against it. cpu_pct is the configurator thread's CPU time against the wall
// time. max_event_delay_ms is the longest wait of a probe timer, due every
// 20 ms on the window's loop, between becoming due and being
// handled: how long a click or a repaint could wait during the upload.
#include "forms/form_translate.h"
#include "config/file_data.h"
#include "exchange/exchange_dialog.h"
#include "exchange/link_settings.h"
#include "platform/gui/application.h"
#include "platform/loop/timer.h"
#include "protocol/ivesk_http.h"
#include "protocol/vesk_list.h"
#include "tests/support/fake_dialogs.h"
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

void BM_WholeUploadUdp(benchmark::State& state)
{
    const int poll = static_cast<int>(state.range(0));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    TPrivateRegistry registry;
    TScriptedDialogs dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        TVeskSimulator sim(TSimRunMode::rmThread);
        sim.SetAddress(5);
        int port = sim.ListenUdp("127.0.0.5", 0);
        TFileData data(nullptr);
        TfrmExchange dlg(nullptr, &data);
        dlg.frmTranslate->SetLangTerm("ru");
        ApplyLinkSettings(*dlg.iVESK, *dlg.Timer, 0, ctUDP, static_cast<uint8_t>(poll), 5, 0, 0, 127);
        dlg.iVESK->Clear();
        dlg.iVESK->GetList()->FindById(LinkEntryId)->FPort = 0;
        dlg.iVESK->AddPoller(ctUDP, "0");
        dlg.iVESK->GetPoller(0)->SetRemotePort(port);
        dlg.FMode = xmUpload;
        dlg.FormShow(nullptr);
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
            state.SkipWithError("the upload did not succeed");
        double requests = static_cast<double>(sim.GetRequestLog().size());
        state.counters["requests"] = requests;
        state.counters["tick_bound_ms"] = requests * poll;
        state.counters["wall_ms"] = wallMs;
        state.counters["wall_per_bound"] = wallMs / (requests * poll);
        state.counters["cpu_pct"] = 100.0 * cpuMs / wallMs;
        state.counters["max_event_delay_ms"] = probe.MaxLateMs();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WholeUploadUdp)
    ->ArgName("poll_ms")
    ->Arg(55)
    ->Arg(10)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}
