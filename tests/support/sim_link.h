#pragma once

#include "exchange/link_settings.h"
#include "platform/loop/timer.h"
#include "protocol/ivesk_http.h"
#include "protocol/vesk_list.h"
#include "protocol/vesk_poller.h"
#include "tests/support/pseudo_terminal.h"
#include "tools/simulator/vesk_simulator.h"

#include <memory>
#include <string>

// Where a test's simulated controller listens: tests run side by side, so
// each suite takes its own host, bus address and serial port number.
struct TSimPlace {
    const char* Host;
    int Addr;
    int SerialPort;
    int Poll;
};

// Silence is judged after this many poll ticks. A loaded machine can hold
// a reply back for more than the program's ten ticks of 10 ms; a real
// silence still ends the link within a second.
constexpr int SimSilenceTicks = 40;

// Points a window's protocol component at the simulator over kind, as the
// stored link settings would. Serial needs the port mapping returned, kept
// while the link is used; UDP and HTTP return none (HTTP's login is the
// window's own).
inline std::unique_ptr<TPortMapping> LinkToSimulator(TIVeskhttp& c, TTimer& timer, TVeskSimulator& sim,
    TSimTransport kind, const TSimPlace& place)
{
    std::unique_ptr<TPortMapping> mapping;
    switch (kind) {
    case TSimTransport::stUdp: {
        int port = sim.ListenUdp(place.Host, 0);
        ApplyLinkSettings(c, timer, 0, ctUDP, place.Poll, place.Addr, 0, 0, 127);
        // The system picks the local port.
        c.Clear();
        c.GetList()->FindById(LinkEntryId)->FPort = 0;
        c.AddPoller(ctUDP, "0");
        c.GetPoller(0)->SetRemotePort(port);
        break;
    }
    case TSimTransport::stHttp: {
        int port = sim.ListenHttp(place.Host, 0);
        ApplyLinkSettings(c, timer, 0, ctHTTP, place.Poll, place.Addr, 0, 0, 127);
        c.GetPoller(0)->SetRemotePort(port);
        break;
    }
    case TSimTransport::stSerial:
        mapping = std::make_unique<TPortMapping>(place.SerialPort, sim.OpenSerial());
        ApplyLinkSettings(c, timer, place.SerialPort, ctDirect, place.Poll, place.Addr, 0, 0, 127);
        break;
    }
    for (int i = 0; i < c.GetPollerCount(); ++i)
        c.GetPoller(i)->SetMaxTick(SimSilenceTicks);
    return mapping;
}
