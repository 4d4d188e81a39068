// vesksim: a simulated controller on loopback for trying the configurator
// without hardware. It listens where it is told, prints where, and runs
// until interrupted; with --memory it starts from that file and writes its
// memory back to it when stopped.
#include "platform/core/exception.h"
#include "platform/core/file_io.h"
#include "tools/simulator/vesk_simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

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
    "  --verbose           print every request received\n"
    "While it runs, a line \"card NUMBER [READER]\" on standard input presents\n"
    "that card at that reader (0 unless given).\n";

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

// A card number as typed: decimal digits, at most 32 bits.
bool CardNumber(const std::string& text, uint32_t& card)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long long v = std::stoull(text);
    if (v > 0xFFFFFFFFull)
        return false;
    card = static_cast<uint32_t>(v);
    return true;
}

// A line typed while the simulator runs: "card NUMBER [READER]" presents
// a card at a reader, as a person holding it to the reader would.
void Command(TVeskSimulator& sim, const std::string& line)
{
    std::istringstream in(line);
    std::string word, number, reader = "0", extra;
    if (!(in >> word))
        return;
    uint32_t card = 0;
    if (word == "card" && (in >> number) && CardNumber(number, card)) {
        in >> reader;
        if (!(in >> extra) && reader.size() == 1 && reader[0] >= '0' && reader[0] <= '3') {
            int r = reader[0] - '0';
            sim.PresentCard(card, r);
            std::printf("Card %u presented at reader %d.\n", card, r);
            std::fflush(stdout);
            return;
        }
    }
    std::printf("Not understood: \"%s\"; type: card NUMBER [READER 0-3]\n", line.c_str());
    std::fflush(stdout);
}

// Runs until one of the signals of stop arrives, handing every line of
// standard input to command meanwhile; an input that ends (or is not
// there) is simply no longer read.
void WaitForStop(const sigset_t& stop, const std::function<void(const std::string&)>& command)
{
    int signals = signalfd(-1, &stop, SFD_CLOEXEC);
    if (signals < 0) {
        int sig = 0;
        sigwait(&stop, &sig);
        return;
    }
    bool input = true;
    std::string pending;
    for (;;) {
        pollfd p[2] = { { signals, POLLIN, 0 }, { input ? 0 : -1, POLLIN, 0 } };
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[0].revents)
            break;
        if (!p[1].revents)
            continue;
        char buf[512];
        ssize_t n = read(0, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            input = false;
            continue;
        }
        pending.append(buf, static_cast<size_t>(n));
        // A line longer than any command is thrown away, not kept growing.
        if (pending.size() > 4096 && pending.find('\n') == std::string::npos)
            pending.clear();
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            command(line);
        }
    }
    close(signals);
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
            // A missing memory file starts the controller empty; anything
            // else under its name is read, and refused at once when it is
            // no regular file (opened to test, a FIFO would wait for ever).
            if (!o.MemoryFile.empty() && FileKindOf(o.MemoryFile) != TFileKind::Missing)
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
        WaitForStop(stop, [&](const std::string& line) { Command(sim, line); });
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
