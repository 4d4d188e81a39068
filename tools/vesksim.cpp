// vesksim: a simulated controller on loopback for trying the configurator
// without hardware. It listens where it is told, prints where, and runs
// until interrupted; with --memory it starts from that file and writes its
// memory back to it when stopped.
#include "platform/core/exception.h"
#include "tools/simulator/vesk_simulator.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const char Usage[] =
    "usage: vesksim [--udp HOST[:PORT]] [--http HOST[:PORT]] [--serial]\n"
    "               [--address N] [--operator NAME:PASSWORD[:RIGHTS]] [--no-login]\n"
    "               [--memory FILE] [--verbose]\n"
    "  --udp HOST[:PORT]   answer UDP on a loopback address (port 2048 unless given)\n"
    "  --http HOST[:PORT]  answer HTTP on a loopback address (port 80 unless given)\n"
    "  --serial            open a pseudo-terminal and print its path\n"
    "  --address N         bus address to answer (default: last number of the first host, else 1)\n"
    "  --operator ...      an HTTP login; RIGHTS is a number, 255 (all rights) unless given\n"
    "  --no-login          HTTP without login\n"
    "  --memory FILE       load the memory from FILE if it exists, save it there on exit\n"
    "  --verbose           print every request received\n";

struct TOptions {
    std::string UdpHost, HttpHost, MemoryFile;
    int UdpPort { 2048 };
    int HttpPort { 80 };
    bool Serial { false };
    int Address { -1 };
    std::vector<TSimOperator> Operators;
    bool NoLogin { false };
    bool Verbose { false };
};

int Number(const std::string& text, int low, int high, const char* what)
{
    size_t used = 0;
    int v = -1;
    try {
        v = std::stoi(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || used == 0 || v < low || v > high)
        throw Exception(std::string("bad ") + what + " \"" + text + "\"");
    return v;
}

void HostPort(const std::string& text, std::string& host, int& port)
{
    size_t colon = text.find(':');
    host = text.substr(0, colon);
    if (colon != std::string::npos)
        port = Number(text.substr(colon + 1), 0, 65535, "port");
}

TOptions Parse(int argc, char** argv)
{
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw Exception(a + " needs a value");
            return argv[++i];
        };
        if (a == "--udp") {
            HostPort(value(), o.UdpHost, o.UdpPort);
        } else if (a == "--http") {
            HostPort(value(), o.HttpHost, o.HttpPort);
        } else if (a == "--serial") {
            o.Serial = true;
        } else if (a == "--address") {
            o.Address = Number(value(), 0, 255, "address");
        } else if (a == "--operator") {
            std::string v = value();
            size_t c1 = v.find(':');
            if (c1 == std::string::npos)
                throw Exception("--operator takes NAME:PASSWORD[:RIGHTS]");
            size_t c2 = v.find(':', c1 + 1);
            TSimOperator op;
            op.Name = v.substr(0, c1);
            op.Password = v.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
            op.Rights = static_cast<uint8_t>(c2 == std::string::npos ? 255 : Number(v.substr(c2 + 1), 0, 255, "rights"));
            if (op.Name.empty())
                throw Exception("an operator needs a name");
            o.Operators.push_back(op);
        } else if (a == "--no-login") {
            o.NoLogin = true;
        } else if (a == "--memory") {
            o.MemoryFile = value();
        } else if (a == "--verbose") {
            o.Verbose = true;
        } else {
            throw Exception("unknown option " + a);
        }
    }
    if (o.UdpHost.empty() && o.HttpHost.empty() && !o.Serial)
        throw Exception("nothing to listen on");
    if (o.Address < 0) {
        std::string host = o.UdpHost.empty() ? o.HttpHost : o.UdpHost;
        size_t dot = host.rfind('.');
        o.Address = dot == std::string::npos ? 1 : Number(host.substr(dot + 1), 0, 255, "address");
    }
    return o;
}

// An operator given on the command line replaces the one of that name, or
// takes the first empty slot.
void AddOperator(TSimController& c, const TSimOperator& op)
{
    int slot = -1;
    for (int i = 0; i < SimOperatorCount && slot < 0; ++i)
        if (c.GetOperator(i).Name == op.Name)
            slot = i;
    for (int i = 0; i < SimOperatorCount && slot < 0; ++i)
        if (c.GetOperator(i).Name.empty())
            slot = i;
    if (slot < 0)
        throw Exception("no free operator slot for " + op.Name);
    c.SetOperator(slot, op);
}

const char* TransportName(TSimTransport t)
{
    return t == TSimTransport::stUdp ? "udp" : t == TSimTransport::stHttp ? "http" : "serial";
}

}

int main(int argc, char** argv)
{
    TOptions o;
    try {
        o = Parse(argc, argv);
    } catch (const Exception& e) {
        std::fprintf(stderr, "vesksim: %s\n%s", e.what(), Usage);
        return 2;
    }
    // The signals are taken by sigwait below, never by a handler, so the
    // simulator's thread must inherit them blocked.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    try {
        TVeskSimulator sim(TSimRunMode::rmThread);
        {
            auto lock = sim.Lock();
            if (!o.MemoryFile.empty() && std::ifstream(o.MemoryFile))
                sim.Controller().LoadFromFile(o.MemoryFile);
            for (const TSimOperator& op : o.Operators)
                AddOperator(sim.Controller(), op);
            sim.Controller().SetLoginRequired(!o.NoLogin);
            if (o.Verbose)
                sim.OnRequest = [](const TSimLogEntry& e) {
                    std::printf("%s: address %d, command %d, data %s\n", TransportName(e.Transport), e.Addr, e.Code, SimHex(e.Data).c_str());
                    std::fflush(stdout);
                };
        }
        sim.SetAddress(o.Address);
        if (!o.UdpHost.empty())
            std::printf("UDP: %s:%d\n", o.UdpHost.c_str(), sim.ListenUdp(o.UdpHost, o.UdpPort));
        if (!o.HttpHost.empty())
            std::printf("HTTP: %s:%d\n", o.HttpHost.c_str(), sim.ListenHttp(o.HttpHost, o.HttpPort));
        if (o.Serial)
            std::printf("Serial: %s\n", sim.OpenSerial().c_str());
        std::printf("Controller address %d. Stop with Ctrl+C.\n", o.Address);
        std::fflush(stdout);
        int sig = 0;
        sigwait(&stop, &sig);
        if (!o.MemoryFile.empty()) {
            auto lock = sim.Lock();
            sim.Controller().SaveToFile(o.MemoryFile);
            std::printf("Memory saved to %s\n", o.MemoryFile.c_str());
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "vesksim: %s\n", e.what());
        return 1;
    }
    return 0;
}
