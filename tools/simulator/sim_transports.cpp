/*
 * Moves request frames from clients to the simulator and its replies back, over UDP, HTTP and a
 * pseudo-terminal. Reactor callbacks read until a descriptor has nothing more, a TSimFrameDecoder
 * cuts the bytes into frames, and FSim.Answer returns the deliveries to make. These go out at once
 * or through FSim.Schedule, so a send may run long after its request was read. HTTP callbacks
 * therefore carry a connection's id and look it up again, while UDP and serial ones use the
 * transport's own descriptor or object, which has to outlive them.
 */
#include "tools/simulator/sim_transports.h"

#include "platform/core/exception.h"
#include "tools/simulator/sim_reactor.h"
#include "tools/simulator/vesk_simulator.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Larger than the biggest UDP payload over IPv4 (65507 bytes), so recvfrom never cuts a datagram
// short.
constexpr int MaxDatagram = 65536;
constexpr size_t MaxHttpHead = 16384;     // a request head longer than this is refused
constexpr size_t MaxHttpPending = 1 << 20; // unread request bytes before a connection is dropped
constexpr const char CommandPath[] = "/ctl?cmd=";

sockaddr_in LoopbackAddress(const std::string& host, int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1)
        throw Exception("Simulator: \"" + host + "\" is no IPv4 address");
    if ((ntohl(a.sin_addr.s_addr) >> 24) != 127)
        throw Exception("Simulator: " + host + " is not a loopback address");
    if (port < 0 || port > 65535)
        throw Exception("Simulator: no port " + std::to_string(port));
    return a;
}

// A socket bound to host:port; the port actually bound comes back in port.
int BoundSocket(int type, const std::string& host, int& port)
{
    sockaddr_in a = LoopbackAddress(host, port);
    int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw Exception(std::string("Simulator: no socket: ") + std::strerror(errno));
    int one = 1;
    // Lets TSimHttp bind the same port again after SetAccepting(false), while connections accepted
    // earlier are still open or in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // Saved first, because close may overwrite errno.
        int e = errno;
        close(fd);
        throw Exception("Simulator: cannot bind " + host + ":" + std::to_string(port) + ": " + std::strerror(e));
    }
    // Port 0 lets the kernel pick a free port, so the number has to be read back from the socket.
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

std::string Lower(std::string s)
{
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char above 0x7F may have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    // If b was found, e was too. For " ab " b is 1 and e is 2, so two characters are kept.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string Status(int code, const char* text)
{
    // The explicit zero length tells a keep-alive client that the reply ends with the head.
    return "HTTP/1.1 " + std::to_string(code) + " " + text + "\r\nContent-Length: 0\r\n\r\n";
}

}

// ---------------------------------------------------------------- UDP

TSimUdp::TSimUdp(TVeskSimulator& sim, const std::string& host, int port)
    : FSim(sim)
    , FPort(port)
{
    // FPort goes in as the wanted port and comes back as the bound one, which Port() then reports.
    FFd = BoundSocket(SOCK_DGRAM, host, FPort);
    FSim.Reactor().Watch(FFd, [this] { OnReadable(); });
}

TSimUdp::~TSimUdp()
{
    FSim.Reactor().Unwatch(FFd);
    close(FFd);
}

void TSimUdp::OnReadable()
{
    std::vector<uint8_t> buf(MaxDatagram);
    // Drains the socket: it is non-blocking, so recvfrom fails once the queue is empty, and that
    // ends the loop.
    for (;;) {
        sockaddr_in peer {};
        socklen_t len = sizeof peer;
        ssize_t n = recvfrom(FFd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&peer), &len);
        if (n < 0)
            return;
        // A datagram is a whole request; nothing carries over to the next.
        TSimFrameDecoder decoder;
        for (const TSimFrame& f : decoder.Feed(buf.data(), static_cast<size_t>(n))) {
            TVeskSimulator::TOutcome o = FSim.Answer(TSimTransport::stUdp, f, nullptr);
            for (const TVeskSimulator::TDelivery& d : o.Deliveries) {
                int fd = FFd;
                // The sender's address and the bytes are copied into the callback, so a delayed
                // reply still reaches its own client after other datagrams have been read.
                FSim.Schedule(d.DelayMs, [fd, peer, bytes = d.Bytes] {
                    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
                });
            }
        }
    }
}

// ---------------------------------------------------------------- HTTP

TSimHttp::TSimHttp(TVeskSimulator& sim, const std::string& host, int port)
    : FSim(sim)
    , FHost(host)
    , FPort(port)
{
    Listen();
}

TSimHttp::~TSimHttp()
{
    DropAll();
    SetAccepting(false);
}

void TSimHttp::Listen()
{
    // FPort holds the real port after the first call, so listening again after a pause returns to
    // the same port even if 0 was asked for at first.
    FListenFd = BoundSocket(SOCK_STREAM, FHost, FPort);
    if (listen(FListenFd, 16) != 0) {
        int e = errno;
        close(FListenFd);
        // Without this SetAccepting would take the closed descriptor for a listening one.
        FListenFd = -1;
        throw Exception("Simulator: cannot listen on " + FHost + ":" + std::to_string(FPort) + ": " + std::strerror(e));
    }
    ++FListenGeneration;
    FAcceptPaused = false;
    FSim.Reactor().Watch(FListenFd, [this] { OnAccept(); });
}

void TSimHttp::SetAccepting(bool accepting)
{
    // Already in the wanted state: a second Listen would overwrite FListenFd and lose the open
    // socket. Accepted connections are not touched either way.
    if (accepting == (FListenFd >= 0))
        return;
    if (accepting) {
        Listen();
    } else {
        FSim.Reactor().Unwatch(FListenFd);
        close(FListenFd);
        FListenFd = -1;
        ++FListenGeneration;
        FAcceptPaused = false;
    }
}

// Out of file descriptors the waiting connection stays queued and the
// listening socket stays readable: watching it would run the accept loop
// without pause. It is left alone for a moment, or until a connection
// closes and gives a descriptor back.
void TSimHttp::PauseAccepting()
{
    FSim.Reactor().Unwatch(FListenFd);
    FAcceptPaused = true;
    uint64_t generation = FListenGeneration;
    FSim.Reactor().After(AcceptBackoffMs, [this, generation] { ResumeAccepting(generation); });
}

void TSimHttp::ResumeAccepting(uint64_t listenGeneration)
{
    // The timer may fire after the pause has ended or the socket was replaced. If a pause began at
    // generation 3 and accepting was switched off and on since, the generation is 5 and the old
    // timer does nothing.
    if (!FAcceptPaused || listenGeneration != FListenGeneration || FListenFd < 0)
        return;
    FAcceptPaused = false;
    FSim.Reactor().Watch(FListenFd, [this] { OnAccept(); });
}

void TSimHttp::WatchIdle(uint64_t id, int ms)
{
    // The timer holds only the id, so it does not keep a closed connection alive; CheckIdle then
    // finds nothing and the chain of timers ends.
    FSim.Reactor().After(ms, [this, id] { CheckIdle(id); });
}

// A connection is idle while it has nothing to send and nothing to come:
// a reply still due keeps it, however long the fault makes it wait.
void TSimHttp::CheckIdle(uint64_t id)
{
    TConnPtr c = Find(id);
    if (!c)
        return;
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - c->LastActive);
    if (idle.count() >= FIdleTimeoutMs && c->Busy == 0 && c->Out.empty()) {
        Close(c);
        return;
    }
    // Activity does not restart the timer; the check works out what is left. With a time-out of
    // 60000 ms and the last traffic 45000 ms ago, the next check comes in 15000 ms. A connection
    // past its time but kept for a pending reply gives zero or less and gets a full period again.
    int rest = static_cast<int>(FIdleTimeoutMs - idle.count());
    WatchIdle(id, rest > 0 ? rest : FIdleTimeoutMs);
}

void TSimHttp::DropAll()
{
    // Iterates over a copy, because Close erases from FConns.
    auto conns = FConns;
    for (auto& [id, c] : conns)
        Close(c);
}

TSimHttp::TConnPtr TSimHttp::Find(uint64_t id) const
{
    auto it = FConns.find(id);
    return it == FConns.end() ? nullptr : it->second;
}

void TSimHttp::OnAccept()
{
    while (FListenFd >= 0) {
        int fd = accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // These concern one attempt only; further connections may be queued behind it.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // An empty queue (EAGAIN) falls through to the return with the watch left in place;
            // only a shortage of resources pauses it.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting();
            return;
        }
        auto c = std::make_shared<TConn>();
        c->Fd = fd;
        c->Id = FNextId++;
        c->LastActive = std::chrono::steady_clock::now();
        FConns[c->Id] = c;
        uint64_t id = c->Id;
        FSim.Reactor().Watch(fd, [this, id] { OnReadable(id); });
        WatchIdle(id, FIdleTimeoutMs);
    }
}

void TSimHttp::OnReadable(uint64_t id)
{
    TConnPtr c = Find(id);
    if (!c)
        return;
    char buf[4096];
    for (;;) {
        ssize_t n = recv(c->Fd, buf, sizeof buf, 0);
        if (n > 0) {
            c->LastActive = std::chrono::steady_clock::now();
            c->In.append(buf, static_cast<size_t>(n));
            // Input is also read while a delayed reply holds up processing, so this limit is what
            // bounds the requests a client can pile up meanwhile.
            if (c->In.size() > MaxHttpPending) {
                Close(c);
                return;
            }
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Close(c);
            return;
        }
        break;
    }
    Process(c);
}

void TSimHttp::Process(const TConnPtr& c)
{
    // Requests are taken strictly one after another. A delivery counted in Busy stops the loop,
    // and the callback that brings Busy back to 0 starts it again; ProcessOne may also close the
    // connection, hence the test of Dead.
    while (!c->Dead && c->Busy == 0 && ProcessOne(c)) {
    }
}

// Takes one whole request off the connection's input and answers it;
// false when no whole request is there yet.
bool TSimHttp::ProcessOne(const TConnPtr& c)
{
    size_t headEnd = c->In.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        if (c->In.size() > MaxHttpHead) {
            c->CloseWhenSent = true;
            Send(c, Status(431, "Request Header Fields Too Large"));
        }
        return false;
    }
    std::string head = c->In.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // The version decides the default: HTTP/1.1 stays open unless the client says "close",
    // HTTP/1.0 closes unless it says "keep-alive".
    bool http10 = requestLine.size() >= 8 && requestLine.compare(requestLine.size() - 8, 8, "HTTP/1.0") == 0;
    bool keepAlive = !http10;
    size_t bodyLength = 0;
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t next = head.find("\r\n", pos);
        if (next == std::string::npos)
            next = head.size();
        std::string line = head.substr(pos, next - pos);
        pos = next + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = Lower(Trim(line.substr(0, colon)));
        std::string value = Lower(Trim(line.substr(colon + 1)));
        if (name == "connection")
            keepAlive = value == "keep-alive" || (!http10 && value != "close");
        else if (name == "content-length")
            bodyLength = value.size() <= 7 && !value.empty() && value.find_first_not_of("0123456789") == std::string::npos
                ? std::stoul(value)
                : MaxHttpPending + 1;
    }
    // An empty, non-numeric or longer than seven-digit Content-Length was turned into
    // MaxHttpPending + 1 above, so it ends here as well. The digit limit keeps std::stoul from
    // overflowing.
    if (bodyLength > MaxHttpPending) {
        Close(c);
        return false;
    }
    // The 4 is the blank line's "\r\n\r\n". With headEnd at 50 and a body of 10, 64 bytes must be
    // there before the request is taken.
    if (c->In.size() < headEnd + 4 + bodyLength)
        return false;
    // The body is discarded unread. Removing the request before answering leaves the next
    // pipelined one at the front of In.
    c->In.erase(0, headEnd + 4 + bodyLength);
    if (!keepAlive)
        c->CloseWhenSent = true;

    size_t sp1 = requestLine.find(' ');
    // Without a first space npos is passed on as the start, which makes this search fail too
    // instead of wrapping round to 0.
    size_t sp2 = requestLine.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) {
        Send(c, Status(400, "Bad Request"));
        return true;
    }
    std::string method = requestLine.substr(0, sp1);
    std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    if (method != "GET") {
        Send(c, Status(405, "Method Not Allowed"));
        return true;
    }
    if (target.rfind(CommandPath, 0) != 0) {
        Send(c, Status(404, "Not Found"));
        return true;
    }
    // sizeof counts the terminating zero: the path has 9 characters and sizeof gives 10.
    std::string hex = target.substr(sizeof CommandPath - 1);
    hex = hex.substr(0, hex.find('&'));
    TSimBytes line;
    std::vector<TSimFrame> frames;
    if (SimParseHex(hex, line)) {
        TSimFrameDecoder decoder;
        frames = decoder.Feed(line.data(), line.size());
    }
    // Covers both text that is not hex and hex that holds no frame.
    if (frames.empty()) {
        Send(c, Status(400, "Bad Request"));
        return true;
    }
    // One HTTP request gets one response, so only the first frame counts. The session belongs to
    // the connection and keeps its login between requests.
    TVeskSimulator::TOutcome o = FSim.Answer(TSimTransport::stHttp, frames.front(), &c->Session);
    if (o.Close) {
        Close(c);
        return false;
    }
    if (o.CloseAfter)
        c->CloseWhenSent = true;
    for (const TVeskSimulator::TDelivery& d : o.Deliveries) {
        if (d.DelayMs == 0) {
            Send(c, d.Bytes);
            continue;
        }
        if (d.Busy)
            ++c->Busy;
        uint64_t id = c->Id;
        bool busy = d.Busy;
        FSim.Schedule(d.DelayMs, [this, id, busy, bytes = d.Bytes] {
            TConnPtr conn = Find(id);
            if (!conn)
                return;
            Send(conn, bytes);
            // Requests that arrived during the wait already sit in In and raise no new readable
            // event, so they have to be taken up from here.
            if (busy && --conn->Busy == 0)
                Process(conn);
        });
    }
    // With nothing to deliver no Send will run, and Flush is where CloseWhenSent takes effect.
    if (o.Deliveries.empty() && c->CloseWhenSent)
        Flush(c);
    return true;
}

void TSimHttp::Send(const TConnPtr& c, const std::string& text)
{
    if (c->Dead)
        return;
    // Goes through Out even if the socket has room, so that it cannot overtake bytes still unsent.
    c->Out += text;
    Flush(c);
}

void TSimHttp::Flush(const TConnPtr& c)
{
    while (!c->Dead && !c->Out.empty()) {
        // MSG_NOSIGNAL turns a write to a connection the client has closed into an error instead
        // of a SIGPIPE that would end the process.
        ssize_t n = send(c->Fd, c->Out.data(), c->Out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c->LastActive = std::chrono::steady_clock::now();
            c->Out.erase(0, static_cast<size_t>(n));
            continue;
        }
        // The socket's buffer is full: what is left stays in Out and goes on when the reactor
        // reports room.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            uint64_t id = c->Id;
            FSim.Reactor().WatchWrite(c->Fd, [this, id] {
                if (TConnPtr conn = Find(id))
                    Flush(conn);
            });
            return;
        }
        Close(c);
        return;
    }
    if (c->Dead)
        return;
    // An idle socket is nearly always writable, so a watch left in place would call back without
    // pause.
    FSim.Reactor().WatchWrite(c->Fd, nullptr);
    if (c->CloseWhenSent && c->Busy == 0)
        Close(c);
}

void TSimHttp::Close(const TConnPtr& c)
{
    if (c->Dead)
        return;
    // Others may still hold the pointer, such as the loop in Process, and learn from Dead that Fd
    // must no longer be used. The callers own a reference of their own, so the object survives its
    // removal from FConns below.
    c->Dead = true;
    FSim.Reactor().Unwatch(c->Fd);
    close(c->Fd);
    c->Fd = -1;
    FConns.erase(c->Id);
    // A descriptor came back: a connection waiting for one is taken now.
    ResumeAccepting(FListenGeneration);
}

// ---------------------------------------------------------------- serial

TSimSerial::TSimSerial(TVeskSimulator& sim)
    : FSim(sim)
{
    // O_NOCTTY keeps the terminal from becoming the simulator's own controlling terminal.
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128];
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0 || ptsname_r(FMaster, name, sizeof name) != 0) {
        int e = errno;
        if (FMaster >= 0)
            close(FMaster);
        throw Exception(std::string("Simulator: no pseudo-terminal: ") + std::strerror(e));
    }
    FPath = name;
    // Raw bytes both ways: no echo, no line editing, no CR/LF mapping,
    // whatever the client sets up later.
    termios t {};
    if (tcgetattr(FMaster, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(FMaster, TCSANOW, &t);
    }
    FSlave = open(FPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    FSim.Reactor().Watch(FMaster, [this] { OnReadable(); });
}

TSimSerial::~TSimSerial()
{
    FSim.Reactor().Unwatch(FMaster);
    if (FSlave >= 0)
        close(FSlave);
    close(FMaster);
}

void TSimSerial::OnReadable()
{
    uint8_t buf[1024];
    for (;;) {
        ssize_t n = read(FMaster, buf, sizeof buf);
        if (n <= 0)
            return;
        // FDecoder is a member, unlike the decoder for UDP, because a serial line has no message
        // borders and a frame may arrive over several reads.
        for (const TSimFrame& f : FDecoder.Feed(buf, static_cast<size_t>(n))) {
            TVeskSimulator::TOutcome o = FSim.Answer(TSimTransport::stSerial, f, nullptr);
            for (const TVeskSimulator::TDelivery& d : o.Deliveries)
                FSim.Schedule(d.DelayMs, [this, bytes = d.Bytes] { Write(bytes); });
        }
    }
}

void TSimSerial::Write(const std::string& bytes)
{
    // A reply that comes while an earlier one is stuck queues up behind it.
    FOut += bytes;
    Flush();
}

void TSimSerial::Flush()
{
    while (!FOut.empty()) {
        ssize_t n = write(FMaster, FOut.data(), FOut.size());
        if (n > 0) {
            FOut.erase(0, static_cast<size_t>(n));
            continue;
        }
        // The terminal's buffer is full until the client reads; the rest of FOut waits for the
        // write watch.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            FSim.Reactor().WatchWrite(FMaster, [this] { Flush(); });
            return;
        }
        // A line that takes nothing more drops what was to be sent, as a
        // wire without a listener would.
        FOut.clear();
    }
    FSim.Reactor().WatchWrite(FMaster, nullptr);
}
