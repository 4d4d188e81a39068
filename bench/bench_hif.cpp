// The host-interface component over a pseudo-terminal.
//
// BM_HifIdleCpu: the CPU the process spends, as a share of one core, while
// the component is active and the line is quiet (the worker sleeps in its
// passes; the loop wakes for the worker's rounds).
//
// BM_HifTimedPass: how long one pass takes while an acknowledgement is
// awaited: the device leaves a command unanswered and the time from its
// arrival to the disconnection (AnswTimeout 10,000 passes) is divided by
// the passes.
//
// BM_HifEventRoundTrip: the device sends one event message and waits for
// its acknowledgement. A pseudo-terminal has no line rate: line_ms_9600 is
// what the frame and its ACK take on the line at 9600 baud (ten bits a
// byte), beside the measured time.
#include "devices/aswhif.h"
#include "devices/aswhif_frame.h"
#include "platform/loop/event_loop.h"
#include "tests/support/pseudo_terminal.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

class TPrivateRegistry {
public:
    TPrivateRegistry()
        : FPath("/tmp/bench-hif-" + std::to_string(getpid()) + ".ini")
    {
        setenv("VESKCFG_REGISTRY", FPath.c_str(), 1);
    }
    ~TPrivateRegistry() { std::remove(FPath.c_str()); }

private:
    std::string FPath;
};

double CpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Serves the loop until the master has input; false after timeoutMs.
bool AwaitMaster(int master, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p { master, POLLIN, 0 };
        if (poll(&p, 1, 1) == 1)
            return true;
        ProcessMessages();
    }
    return false;
}

// The component active on COM2, the far end ready; the first command has
// gone out and been acknowledged, so the port is open.
struct TRig {
    TPrivateRegistry Registry;
    TPseudoTerminal Pty;
    TPortMapping Mapping { 2, Pty.SlavePath };
    TAswHif Hif { nullptr };

    bool Start()
    {
        EnsureEventLoop();
        Hif.Delete(0);
        Hif.SetActive(true);
        if (!AwaitMaster(Pty.Master, 5000))
            return false;
        std::vector<uint8_t> frame = Pty.Read(HifFrame("D0").size(), 1000);
        Pty.Write({ HifAck });
        return frame.size() == HifFrame("D0").size();
    }
};

void BM_HifIdleCpu(benchmark::State& state)
{
    TRig rig;
    if (!rig.Start()) {
        state.SkipWithError("the component did not open the port");
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        double cpu0 = CpuSeconds();
        auto wall0 = std::chrono::steady_clock::now();
        auto end = wall0 + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end)
            WaitForEvents(100);
        cpu += CpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    }
    state.counters["idle_cpu_pct"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_HifIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HifTimedPass(benchmark::State& state)
{
    TRig rig;
    if (!rig.Start()) {
        state.SkipWithError("the component did not open the port");
        return;
    }
    constexpr int Passes = 10000;
    rig.Hif.SetAnswTimeout(Passes);
    bool down = false;
    rig.Hif.OnDisconnect = [&](TObject*) { down = true; };
    rig.Hif.OnReconnect = [&](TObject*) { down = false; };
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        rig.Hif.Delete(++n);
        if (!AwaitMaster(rig.Pty.Master, 15000)) {
            state.SkipWithError("no command");
            return;
        }
        auto start = std::chrono::steady_clock::now();
        rig.Pty.Read(HifFrame("D" + std::to_string(n)).size(), 1000);
        while (!down)
            WaitForEvents(1);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The resent command is acknowledged: the line is up again.
        if (!AwaitMaster(rig.Pty.Master, 15000)) {
            state.SkipWithError("no resend");
            return;
        }
        rig.Pty.Read(HifFrame("D" + std::to_string(n)).size(), 1000);
        rig.Pty.Write({ HifAck });
        while (down)
            WaitForEvents(1);
    }
    state.counters["pass_us"] = total * 1e6 / Passes / static_cast<double>(n);
}
BENCHMARK(BM_HifTimedPass)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_HifEventRoundTrip(benchmark::State& state)
{
    TRig rig;
    if (!rig.Start()) {
        state.SkipWithError("the component did not open the port");
        return;
    }
    int sn = 0;
    std::string text;
    for (auto _ : state) {
        text = "E|12|1|3|1001|4294967295|" + std::to_string(++sn) + "|THU 05 JAN 2024 13:45|||Comment|";
        std::string frame = HifFrame(text);
        if (write(rig.Pty.Master, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())
            || !AwaitMaster(rig.Pty.Master, 5000) || rig.Pty.Read(1, 1000) != std::vector<uint8_t> { HifAck }) {
            state.SkipWithError("no acknowledgement");
            return;
        }
    }
    ProcessMessages();
    state.counters["line_ms_9600"] = static_cast<double>(HifFrame(text).size() + 1) * 10 * 1000 / 9600;
}
BENCHMARK(BM_HifEventRoundTrip)->Unit(benchmark::kMicrosecond);

}
