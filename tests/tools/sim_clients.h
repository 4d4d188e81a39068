#pragma once

// Tiny clients of the simulator for its tests: a loopback UDP socket, an
// HTTP client on a TCP socket and the far side of the pseudo-terminal. They
// never block: while they wait for bytes they pump the event loop, which
// runs the simulator in the same thread.

#include "platform/loop/event_loop.h"
#include "tests/support/vesk_frames.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

constexpr int SimTestWaitMs = 5000;

// Pumps the loop until done() holds or the time is up.
template<typename F>
bool PumpUntil(F done, int timeoutMs = SimTestWaitMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        WaitForEvents(10);
    }
    return true;
}

inline sockaddr_in Loopback(const std::string& host, int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    return a;
}

class TFdClient {
public:
    TFdClient() = default;
    TFdClient(const TFdClient&) = delete;
    TFdClient& operator=(const TFdClient&) = delete;
    ~TFdClient()
    {
        if (FFd >= 0)
            close(FFd);
    }

    int Fd() const { return FFd; }

    // What has arrived so far, without waiting.
    std::string ReadNow()
    {
        std::string got;
        char buf[4096];
        for (;;) {
            ssize_t n = recv(FFd, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    // Pumps the loop until at least count bytes arrived (or the time is up)
    // and returns them.
    std::string ReadAtLeast(size_t count, int timeoutMs = SimTestWaitMs)
    {
        std::string got;
        PumpUntil([&] {
            got += ReadNow();
            return got.size() >= count;
        }, timeoutMs);
        return got;
    }

    // True when the peer closed the connection.
    bool Closed()
    {
        char b;
        ssize_t n = recv(FFd, &b, 1, MSG_DONTWAIT | MSG_PEEK);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

protected:
    int FFd { -1 };
};

class TUdpClient final : public TFdClient {
public:
    TUdpClient(const std::string& host, int port)
        : FPeer(Loopback(host, port))
    {
        FFd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in local = Loopback("127.0.0.1", 0);
        bind(FFd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }

    void Send(const TBytes& bytes)
    {
        sendto(FFd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&FPeer), sizeof FPeer);
    }

    // One datagram, pumping the loop until it comes; empty when none came.
    TBytes Datagram(int timeoutMs = SimTestWaitMs)
    {
        TBytes got;
        PumpUntil([&] {
            uint8_t buf[2048];
            ssize_t n = recv(FFd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                got.assign(buf, buf + n);
            return n > 0;
        }, timeoutMs);
        return got;
    }

private:
    sockaddr_in FPeer;
};

class THttpClient final : public TFdClient {
public:
    // Connects without blocking; false from Connected() when refused.
    THttpClient(const std::string& host, int port)
    {
        FFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(host, port);
        FConnected = connect(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        fcntl(FFd, F_SETFL, fcntl(FFd, F_GETFL) | O_NONBLOCK);
    }

    bool Connected() const { return FConnected; }

    // The configurator's request for an escaped frame.
    void Get(const TBytes& lineBytes)
    {
        std::string hex;
        for (uint8_t b : lineBytes) {
            char d[3];
            std::snprintf(d, sizeof d, "%02X", b);
            hex += d;
        }
        Raw("GET /ctl?cmd=" + hex + " HTTP/1.1\r\nConnection:Keep-Alive\r\nCache-Control:no-cache\r\n"
            "User-Agent:Vostrelian\r\nHost:127.0.0.1:80\r\nAccept:*/*\r\n\r\n");
    }

    void Raw(const std::string& text) { (void)!send(FFd, text.data(), text.size(), MSG_NOSIGNAL); }

    // One whole response (head and Content-Length body), pumping the loop
    // until it is in; empty when it did not come.
    std::string Response(int timeoutMs = SimTestWaitMs)
    {
        std::string result;
        PumpUntil([&] {
            FPending += ReadNow();
            size_t head = FPending.find("\r\n\r\n");
            if (head == std::string::npos)
                return false;
            size_t length = 0;
            size_t cl = FPending.find("Content-Length: ");
            if (cl != std::string::npos && cl < head)
                length = std::stoul(FPending.substr(cl + 16));
            if (FPending.size() < head + 4 + length)
                return false;
            result = FPending.substr(0, head + 4 + length);
            FPending.erase(0, head + 4 + length);
            return true;
        }, timeoutMs);
        return result;
    }

    // Puts bytes read with ReadNow back in front of what Response reads.
    void Unread(const std::string& bytes) { FPending = bytes + FPending; }

    // The body of a response.
    static std::string Body(const std::string& response)
    {
        size_t head = response.find("\r\n\r\n");
        return head == std::string::npos ? std::string() : response.substr(head + 4);
    }

private:
    bool FConnected { false };
    std::string FPending;
};

// The client's end of the simulator's pseudo-terminal: the path it
// reports, opened as a serial port would be.
class TPtyClient final : public TFdClient {
public:
    explicit TPtyClient(const std::string& path)
    {
        FFd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }

    void Send(const TBytes& bytes) { (void)!write(FFd, bytes.data(), bytes.size()); }

    std::string ReadNowTty()
    {
        std::string got;
        char buf[4096];
        for (;;) {
            ssize_t n = read(FFd, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    std::string ReadAtLeastTty(size_t count, int timeoutMs = SimTestWaitMs)
    {
        std::string got;
        PumpUntil([&] {
            got += ReadNowTty();
            return got.size() >= count;
        }, timeoutMs);
        return got;
    }
};

inline TBytes Bytes(const std::string& s)
{
    return TBytes(s.begin(), s.end());
}

// The request frame for address addr, escaped as on the line.
inline TBytes Request(uint8_t addr, uint8_t code, const TBytes& data = {})
{
    return Escape(MakeFrame(VeskRequestStart, addr, code, data));
}

// The reply frame as the simulator should send it, escaped.
inline TBytes ReplyLine(uint8_t addr, uint8_t code, const TBytes& data)
{
    return Escape(MakeFrame(VeskReplyStart, addr, code, data));
}

// The bytes a response's hex body stands for.
inline TBytes HexBody(const std::string& response)
{
    return Hex(THttpClient::Body(response));
}
