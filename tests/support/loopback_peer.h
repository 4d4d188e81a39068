#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// The far ends of the transports in tests: plain sockets on 127.0.0.1 with
// ports the system chooses, so tests never need a fixed port to be free.
// Waits are bounded polls on the peer's own socket.

inline int BoundPort(int fd)
{
    sockaddr_in a {};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

inline sockaddr_in Loopback(int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

inline bool WaitReadable(int fd, int timeoutMs = 5000)
{
    pollfd p { fd, POLLIN, 0 };
    return poll(&p, 1, timeoutMs) == 1;
}

class TUdpPeer {
public:
    // host: the loopback address the peer sends from.
    explicit TUdpPeer(const char* host = "127.0.0.1")
    {
        Fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Loopback(0);
        inet_pton(AF_INET, host, &a.sin_addr);
        bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        Port = BoundPort(Fd);
    }
    ~TUdpPeer() { close(Fd); }

    void SendTo(int port, const std::vector<uint8_t>& bytes) const
    {
        sockaddr_in to = Loopback(port);
        sendto(Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // One datagram, or nothing after the bound; FromPort gets its sender.
    std::vector<uint8_t> Receive(int timeoutMs = 5000)
    {
        if (!WaitReadable(Fd, timeoutMs))
            return {};
        std::vector<uint8_t> buf(65536);
        sockaddr_in from {};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(Fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        FromPort = ntohs(from.sin_port);
        return buf;
    }

    int Fd { -1 };
    int Port { 0 };
    int FromPort { 0 };
};

// A listening TCP socket; Accept takes one connection.
class TTcpListener {
public:
    TTcpListener()
    {
        Fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(0);
        bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(Fd, 4);
        Port = BoundPort(Fd);
    }
    ~TTcpListener()
    {
        if (Fd >= 0)
            close(Fd);
    }
    // The accepted connection, -1 when none came within the bound.
    int Accept(int timeoutMs = 5000) const
    {
        if (!WaitReadable(Fd, timeoutMs))
            return -1;
        return accept(Fd, nullptr, nullptr);
    }

    int Fd { -1 };
    int Port { 0 };
};

// A port on which nothing listens: bound, read and released.
inline int UnusedTcpPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int port = BoundPort(fd);
    close(fd);
    return port;
}

inline void SendAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Reads what arrives until `until` is found in it or the bound is up.
inline std::string ReceiveUntil(int fd, const std::string& until, int timeoutMs = 5000)
{
    std::string got;
    while (got.find(until) == std::string::npos) {
        if (!WaitReadable(fd, timeoutMs))
            break;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}
