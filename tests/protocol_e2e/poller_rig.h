#pragma once

// A poller against the controller simulator on one transport, driven tick
// by tick: the test calls TimerTick itself and pumps the loop, on which the
// simulator runs too, until the request or the reply has arrived. The
// monotonic clock is the test's, so HTTP time-outs pass only when the test
// moves it.

#include "protocol/http_transport.h"
#include "protocol/vesk_poller.h"
#include "tests/support/fake_services.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/pump_loop.h"
#include "tests/support/temp_folder.h"
#include "tools/simulator/vesk_simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Every event as one line of text, requests apart.
struct TRecorder {
    std::vector<std::string> Log;
    std::vector<int> Sent;
    std::vector<TObject*> Senders;

    void Hook(TVeskEvents& e)
    {
        auto from = [this](TObject* s) { Senders.push_back(s); };
        e.OnRequest = [this, from](TObject* s, int, TVeskRequest* r) {
            from(s);
            Sent.push_back(r->GetCode());
        };
        e.OnComm = [this, from](TObject* s, int id, int state) {
            from(s);
            Log.push_back("comm " + std::to_string(id) + " " + std::to_string(state));
        };
        e.OnTime = [this, from](TObject* s, int, TDateTime) {
            from(s);
            Log.push_back("time");
        };
        e.OnStateEx = [this, from](TObject* s, int, const TVeskStateEx& st) {
            from(s);
            Log.push_back("stateex " + std::to_string(st.First) + " " + std::to_string(st.Next));
        };
        e.OnCfg = [this, from](TObject* s, int, const TVeskCfgData& cfg) {
            from(s);
            Log.push_back("cfg " + std::to_string(cfg.FC));
        };
        e.OnOk = [this, from](TObject* s, int, TVeskRequest* r) {
            from(s);
            Log.push_back("ok " + std::to_string(r->GetCode()));
        };
        e.OnError = [this, from](TObject* s, int, int error, TVeskRequest* r) {
            from(s);
            Log.push_back("error " + std::to_string(error) + " " + std::to_string(r->GetCode()));
        };
        e.OnCell = [this, from](TObject* s, int, int index, const TVeskCellData& c) {
            from(s);
            Log.push_back("cell " + std::to_string(index) + " " + std::to_string(c.Number));
        };
        e.OnEvent = [this, from](TObject* s, int, int index, const TVeskEvent& ev) {
            from(s);
            Log.push_back("event " + std::to_string(index) + " " + std::to_string(ev.Card));
        };
        e.OnRdrModes = [this, from](TObject* s, int, const TVeskRdrModes& m) {
            from(s);
            Log.push_back("rdrmodes " + std::to_string(m.Modes[0]) + " " + std::to_string(m.Modes[3]));
        };
        e.OnHoliday = [this, from](TObject* s, int, int index, int flags, TDateTime date) {
            from(s);
            Log.push_back("holiday " + std::to_string(index) + " " + std::to_string(flags) + " "
                          + std::to_string(static_cast<int>(date)));
        };
        e.OnTimeZone = [this, from](TObject* s, int, int index, const TVeskTzData& tz) {
            from(s);
            Log.push_back("timezone " + std::to_string(index) + " " + std::to_string(tz.Intervals[0].StartH));
        };
        e.OnRdrCfg = [this, from](TObject* s, int, int reader, const TVeskRdrCfgData& cfg) {
            from(s);
            Log.push_back("rdrcfg " + std::to_string(reader) + " " + std::to_string(cfg.Type));
        };
        e.OnLink = [this, from](TObject* s, int, int index, const TVeskLinkData& l) {
            from(s);
            Log.push_back("link " + std::to_string(index) + " " + std::to_string(l.Msg));
        };
        e.OnMem = [this, from](TObject* s, int, int address, int count, const uint8_t* bytes) {
            from(s);
            std::string line = "mem " + std::to_string(address) + " " + std::to_string(count);
            for (int i = 0; i < count; ++i)
                line += " " + std::to_string(bytes[i]);
            Log.push_back(line);
        };
        e.OnLocat = [this, from](TObject* s, int, int value, int b) {
            from(s);
            Log.push_back("locat " + std::to_string(value) + " " + std::to_string(b));
        };
        e.OnOperator = [this, from](TObject* s, int, int index, uint8_t rights, const std::string& name,
                                    const std::string& password) {
            from(s);
            Log.push_back("operator " + std::to_string(index) + " " + std::to_string(rights) + " " + name + " " + password);
        };
    }
    int Count(const std::string& line) const
    {
        return static_cast<int>(std::count(Log.begin(), Log.end(), line));
    }
};

inline const char* TransportName(TSimTransport t)
{
    switch (t) {
    case TSimTransport::stUdp: return "Udp";
    case TSimTransport::stHttp: return "Http";
    case TSimTransport::stSerial: return "Serial";
    }
    return "?";
}

constexpr const char* SimHost = "127.0.0.5";
constexpr int SimSerialPort = 3;
constexpr const char* OperatorName = "admin";
constexpr const char* OperatorPassword = "секрет";

class TPollerRig {
public:
    explicit TPollerRig(TSimTransport kind)
        : Kind(kind)
    {
        Sim.Controller().SetOperator(0, { 0xFF, OperatorName, OperatorPassword });
        TVeskConType type = ctUDP;
        std::string sign;
        int simPort = 0;
        switch (kind) {
        case TSimTransport::stUdp:
            simPort = Sim.ListenUdp(SimHost, 0);
            // Port 0: the system picks a free local port for the poller.
            sign = "0";
            break;
        case TSimTransport::stHttp:
            simPort = Sim.ListenHttp(SimHost, 0);
            type = ctHTTP;
            sign = SimHost;
            break;
        case TSimTransport::stSerial:
            Mapping = std::make_unique<TPortMapping>(SimSerialPort, Sim.OpenSerial());
            type = ctDirect;
            sign = std::to_string(SimSerialPort);
            break;
        }
        auto entry = std::make_unique<TVeskListItem>(0, 1, kind == TSimTransport::stSerial ? SimSerialPort : 0, type,
                                                     kind == TSimTransport::stSerial ? "" : SimHost);
        entry->FLogin = OperatorName;
        entry->FPassword = OperatorPassword;
        Entry = entry.get();
        List.Add(entry);
        Poller = std::make_unique<TVeskPoller>(type, sign, &List);
        Poller->SetRemotePort(simPort);
        Poller->SetLogFileName(Dir.File("vesk.log"));
        Rec.Hook(*Poller);
    }

    bool Http() const { return Kind == TSimTransport::stHttp; }

    // Opens the link; on HTTP waits until the connection is made.
    void Activate()
    {
        Poller->SetActive(true);
        if (Http()) {
            ASSERT_TRUE(PumpUntil([&] { return Poller->GetHttp()->GetConnected(); }));
        }
    }

    void Tick() { Poller->TimerTick(); }

    // Waits until the simulator has logged count requests in all.
    bool AwaitRequests(size_t count) { return Sim.WaitForRequests(count, 5000); }
    // Waits until bytes for the poller have arrived.
    bool AwaitReply()
    {
        return PumpUntil([&] { return Poller->GetArrivedBytes() > 0; });
    }
    // A tick that sends a request, and the wait for its answer.
    void Cycle()
    {
        size_t before = Sim.GetRequestLog().size();
        Tick();
        ASSERT_TRUE(AwaitRequests(before + 1)) << "no request after tick";
        ASSERT_TRUE(AwaitReply()) << "no reply";
    }
    // Activates and ticks until the link is up and the first idle poll is
    // in flight, its answer waiting: the same point on every transport.
    void BringUp()
    {
        Activate();
        for (int i = 0; i < 4 && (SimCodes().empty() || SimCodes().back() != vcGetStateEx); ++i)
            Cycle();
        ASSERT_EQ(SimCodes().back(), vcGetStateEx);
        ASSERT_EQ(Entry->GetState(), TLinkState::Online);
    }

    std::vector<int> SimCodes() const
    {
        std::vector<int> codes;
        for (const TSimLogEntry& e : Sim.GetRequestLog())
            codes.push_back(e.Code);
        return codes;
    }

    std::string LogText() const
    {
        std::ifstream in(Dir.File("vesk.log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TSimTransport Kind;
    TFakeMonotonicClock Mono;
    // A private folder for the debug log.
    TTempFolder Dir { "vesk-poller" };
    TVeskSimulator Sim;
    std::unique_ptr<TPortMapping> Mapping;
    TVeskList List;
    TVeskListItem* Entry { nullptr };
    // Before the poller: its last switch-off still reports to it.
    TRecorder Rec;
    std::unique_ptr<TVeskPoller> Poller;
};

// Moves the test's clock past the HTTP answer delay.
inline void PassHttpDelay(TPollerRig& rig)
{
    rig.Mono.AdvanceMicroseconds(int64_t { rig.Poller->GetHttp()->GetDelay() } * 1000000 + 1000);
}
