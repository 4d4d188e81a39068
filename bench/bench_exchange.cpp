// A whole upload of a new configuration through the exchange dialog, over
// loopback UDP against the controller simulator (on a thread of its own, so
// that its work is not counted as the configurator's).
//
// Time is the wall time from the start button to the end of the exchange;
// CPU is the time the configurator's thread spent. requests counts every
// request the controller received (the configuration's, the clock reads,
// the input masks and the idle polls); tick_bound_ms is requests times the
// poll period, the time the exchange would take if every timer tick settled
// one reply and sent the next request.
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

#include <cstdio>
#include <cstdlib>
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
        state.ResumeTiming();

        dlg.bBeginClick(nullptr);

        state.PauseTiming();
        if (!dlg.GetSucceeded())
            state.SkipWithError("the upload did not succeed");
        double requests = static_cast<double>(sim.GetRequestLog().size());
        state.counters["requests"] = requests;
        state.counters["tick_bound_ms"] = requests * poll;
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
