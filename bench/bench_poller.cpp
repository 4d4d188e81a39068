// The poller's cost and pace.
//
// BM_RequestCycleUdp: one whole request cycle over loopback UDP, CPU time:
// the tick settles the reply in hand (read, unescape, frame check, pairing,
// parse, event) and builds, escapes and sends the next request; a plain
// socket answers it with a ready reply, and the loop delivers that reply to
// the poller.
//
// BM_TicksPerRequest/<transport>: the poller against the controller
// simulator, ticked by a window timer at the shortest poll period (10 ms)
// for a long run; ticks_per_request is the pace (1 is the bound: every tick
// settles one reply and sends the next request).
#include "platform/loop/event_loop.h"
#include "platform/loop/timer.h"
#include "platform/net/udp.h"
#include "protocol/http_transport.h"
#include "protocol/vesk_poller.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/vesk_frames.h"
#include "tools/simulator/vesk_simulator.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A controller that answers the idle polls with ready replies.
class TReadyController {
public:
    TReadyController()
    {
        FFd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len);
        Port = ntohs(a.sin_port);
        FState = Escape(MakeFrame(VeskReplyStart, 1, vrStateEx, Hex("01 02 03 04 10 00 20 00")));
        FTime = Escape(MakeFrame(VeskReplyStart, 1, vrTime, Hex("0C 0C 1A 0A 14 1E")));
    }
    ~TReadyController() { close(FFd); }

    // Takes one request (blocking: it is already on its way) and answers.
    void Answer()
    {
        uint8_t buf[600];
        sockaddr_in from {};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(FFd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        const TBytes& reply = n > 3 && buf[3] == vcGetTime ? FTime : FState;
        sendto(FFd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }

    int Port { 0 };

private:
    int FFd { -1 };
    TBytes FState;
    TBytes FTime;
};

void BM_RequestCycleUdp(benchmark::State& state)
{
    EnsureEventLoop();
    TReadyController controller;
    TVeskList list;
    auto entry = std::make_unique<TVeskListItem>(0, 1, 0, ctUDP, "127.0.0.1");
    list.Add(entry);
    TVeskPoller poller(ctUDP, "0", &list);
    poller.SetRemotePort(controller.Port);
    int64_t settled = 0;
    poller.OnStateEx = [&](TObject*, int, const TVeskStateEx&) { ++settled; };
    poller.OnTime = [&](TObject*, int, TDateTime) { ++settled; };
    poller.SetActive(true);
    for (auto _ : state) {
        poller.TimerTick();
        controller.Answer();
        while (poller.GetArrivedBytes() == 0)
            WaitForEvents(100);
    }
    poller.TimerTick();
    if (settled != state.iterations())
        state.SkipWithError("a reply was not settled in its tick");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestCycleUdp)->MeasureProcessCPUTime()->UseRealTime();

// The registry maps COM3 to the simulator's pseudo-terminal; a file of the
// benchmark's own, so that the user's settings are never touched.
class TPrivateRegistry {
public:
    TPrivateRegistry()
        : FPath("/tmp/bench-poller-" + std::to_string(getpid()) + ".ini")
    {
        setenv("VESKCFG_REGISTRY", FPath.c_str(), 1);
    }
    ~TPrivateRegistry() { std::remove(FPath.c_str()); }

private:
    std::string FPath;
};

constexpr int PollPeriodMs = 10;
constexpr int Requests = 300;
constexpr int SerialPort = 3;

void BM_TicksPerRequest(benchmark::State& state)
{
    auto transport = static_cast<TSimTransport>(state.range(0));
    EnsureEventLoop();
    TPrivateRegistry registry;
    TVeskSimulator sim;
    sim.Controller().SetOperator(0, { 0xFF, "admin", "pass" });
    TVeskList list;
    std::unique_ptr<TPortMapping> mapping;
    std::unique_ptr<TVeskPoller> poller;
    int port = 0;
    switch (transport) {
    case TSimTransport::stUdp: {
        port = sim.ListenUdp("127.0.0.5", 0);
        auto e = std::make_unique<TVeskListItem>(0, 1, 0, ctUDP, "127.0.0.5");
        list.Add(e);
        poller = std::make_unique<TVeskPoller>(ctUDP, "0", &list);
        break;
    }
    case TSimTransport::stHttp: {
        port = sim.ListenHttp("127.0.0.5", 0);
        auto e = std::make_unique<TVeskListItem>(0, 1, 0, ctHTTP, "127.0.0.5");
        e->FLogin = "admin";
        e->FPassword = "pass";
        list.Add(e);
        poller = std::make_unique<TVeskPoller>(ctHTTP, "127.0.0.5", &list);
        break;
    }
    case TSimTransport::stSerial: {
        mapping = std::make_unique<TPortMapping>(SerialPort, sim.OpenSerial());
        auto e = std::make_unique<TVeskListItem>(0, 1, SerialPort, ctDirect, "");
        list.Add(e);
        poller = std::make_unique<TVeskPoller>(ctDirect, std::to_string(SerialPort), &list);
        break;
    }
    }
    poller->SetRemotePort(port);
    int sent = 0;
    poller->OnRequest = [&](TObject*, int, TVeskRequest*) { ++sent; };
    int64_t ticks = 0;
    TTimer timer(nullptr);
    timer.SetInterval(PollPeriodMs);
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        poller->TimerTick();
    };
    for (auto _ : state) {
        poller->SetActive(true);
        // The link first (on HTTP the connection and the login), then the run.
        while (list.GetItems(0)->GetState() != TLinkState::Online)
            WaitForEvents(100);
        ticks = 0;
        int start = sent;
        while (sent - start < Requests)
            WaitForEvents(100);
        state.counters["ticks_per_request"] = static_cast<double>(ticks) / (sent - start);
        state.counters["requests"] = sent - start;
        poller->SetActive(false);
    }
    timer.SetEnabled(false);
}
BENCHMARK(BM_TicksPerRequest)
    ->ArgName("transport")
    ->Arg(static_cast<int>(TSimTransport::stUdp))
    ->Arg(static_cast<int>(TSimTransport::stHttp))
    ->Arg(static_cast<int>(TSimTransport::stSerial))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}
