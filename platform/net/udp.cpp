/*
 * Runs a non-blocking UDP socket from the event loop. A readable socket is drained datagram by
 * datagram into one byte queue, which the owner empties through ReadBuffer. Outgoing datagrams go
 * straight to sendto once the remote address is known, and otherwise queue until the lookup
 * answers and FlushWaiting sends them. Handlers may destroy the component, so the shared
 * TNotifyState outlives it and tells loops further up the stack to stop. Without a bound socket
 * nothing is sent.
 */
#include "platform/net/udp.h"

#include "platform/loop/event_loop.h"
#include "platform/net/host_lookup.h"
#include "platform/net/notify_scope.h"
#include "platform/net/socket_error.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <deque>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Datagrams sent while a host name is being looked up wait for the answer;
// past this many the oldest goes, since the poller resends anyway.
constexpr size_t MaxWaitingDatagrams = 16;
// The largest UDP payload, so that every datagram is read whole.
constexpr size_t MaxDatagram = 65536;

}

class TNMUDP::TImpl {
public:
    int Fd { -1 };
    QSocketNotifier* Notifier { nullptr };
    std::shared_ptr<TNotifyState> State { std::make_shared<TNotifyState>() };
    // Received bytes end to end, with no marks between datagrams; their sizes are told only
    // through OnDataReceived.
    std::deque<uint8_t> Held;
    std::vector<uint8_t> Datagram = std::vector<uint8_t>(MaxDatagram);
    // Set by the first Bind, successful or not, so that SendBuffer does not retry a failed bind at
    // each call.
    bool BindTried { false };
    THostLookup Lookup;
    std::string ResolvedHost;
    bool Resolved { false };
    TIPv4 RemoteAddress { 0 };
    std::deque<std::string> Waiting;

    // The notifier goes before the descriptor it watches, so the loop is not left watching a
    // closed number.
    void CloseSocket()
    {
        DisposeNotifier(Notifier, *State);
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }
};

TNMUDP::TNMUDP(TComponent* AOwner)
    : TComponent(AOwner)
    , FImpl(std::make_unique<TImpl>())
{
    EnsureEventLoop();
}

TNMUDP::~TNMUDP()
{
    // Cleared before anything is torn down: ReadDatagrams and FlushWaiting hold their own
    // reference to the state and test it after a handler has run.
    FImpl->State->Alive = false;
    FImpl->CloseSocket();
}

void TNMUDP::SetRemoteHost(const std::string& host)
{
    if (host == FRemoteHost)
        return;
    FRemoteHost = host;
    // Datagrams waiting for the old host are dropped with its lookup, so none of them reach the
    // new one.
    FImpl->Resolved = false;
    FImpl->Lookup.Cancel();
    FImpl->Waiting.clear();
}

void TNMUDP::SetLocalHost(const std::string& host)
{
    FLocalHost = host;
    if (FImpl->Fd >= 0)
        Bind();
}

void TNMUDP::SetLocalPort(int port)
{
    FLocalPort = port;
    Bind();
}

std::string TNMUDP::GetRemoteAddress() const
{
    if (FImpl->Resolved && FImpl->ResolvedHost == FRemoteHost)
        return IPv4ToString(FImpl->RemoteAddress);
    TIPv4 address = 0;
    return ParseIPv4(FRemoteHost, address) ? IPv4ToString(address) : std::string();
}

bool TNMUDP::GetBound() const
{
    return FImpl->Fd >= 0;
}

int TNMUDP::GetPendingBytes() const
{
    return static_cast<int>(FImpl->Held.size());
}

void TNMUDP::Status(const std::string& text)
{
    // Handlers run from a copy: one may free this component, and with it the
    // closure that is running.
    if (TUdpStatusEvent handler = OnStatus)
        handler(this, text);
}

void TNMUDP::Bind()
{
    // The old socket must go first, or binding the same port again would collide with it. A failed
    // bind therefore leaves the component unbound.
    FImpl->CloseSocket();
    FImpl->BindTried = true;
    FLastError.clear();
    FBindReason.clear();
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (FLocalPort < 0 || FLocalPort > 65535) {
        FBindReason = "no such port";
    } else if (!FLocalHost.empty() && !ParseIPv4(FLocalHost, local.sin_addr.s_addr)) {
        FBindReason = "\"" + FLocalHost + "\" is no local address";
    } else {
        local.sin_port = htons(static_cast<uint16_t>(FLocalPort));
        // No SO_REUSEADDR: a port another program holds must stay its own.
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            // errno is read before close, which may overwrite it.
            FBindReason = SocketErrorText(errno);
            if (fd >= 0)
                ::close(fd);
        } else {
            socklen_t len = sizeof local;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
            // A requested port 0 is replaced by the one the system chose, so a later SetLocalHost
            // asks for that same port again.
            FLocalPort = ntohs(local.sin_port);
            FImpl->Fd = fd;
            FImpl->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
            QObject::connect(FImpl->Notifier, &QSocketNotifier::activated, [this, state = FImpl->State] {
                // Raises Depth while handlers run, so a Bind or a destruction from inside them
                // defers deleting this notifier instead of deleting it while it emits.
                TNotifyScope scope(state);
                CallGuarded([&] { ReadDatagrams(); });
            });
        }
    }
    if (!FBindReason.empty()) {
        FLastError = "Cannot bind UDP port " + std::to_string(FLocalPort) + ": " + FBindReason;
        Status(FLastError);
    }
}

void TNMUDP::ReadDatagrams()
{
    std::shared_ptr<TNotifyState> state = FImpl->State;
    while (state->Alive && FImpl->Fd >= 0) {
        sockaddr_in from {};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(FImpl->Fd, FImpl->Datagram.data(), FImpl->Datagram.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                Status(std::string("UDP receive failed: ") + SocketErrorText(errno));
            if (errno != EINTR)
                return;
            continue;
        }
        if (n == 0)
            continue;
        // With 65000 bytes held, a datagram of 536 still fits exactly, while one of 537 is dropped
        // whole.
        if (FImpl->Held.size() + static_cast<size_t>(n) > static_cast<size_t>(HoldLimit)) {
            bool handled = false;
            if (THandledEvent handler = OnBufferInvalid)
                handler(handled);
            if (!state->Alive)
                return;
            if (!handled)
                throw ESocketError("UDP datagram of " + std::to_string(n) + " bytes dropped: "
                                   + std::to_string(FImpl->Held.size()) + " bytes are still unread");
            continue;
        }
        // Stored before the handler runs, so OnDataReceived can take these bytes with ReadBuffer
        // at once.
        FImpl->Held.insert(FImpl->Held.end(), FImpl->Datagram.begin(), FImpl->Datagram.begin() + n);
        if (TUdpDataEvent handler = OnDataReceived)
            handler(this, static_cast<int>(n), IPv4ToString(from.sin_addr.s_addr), ntohs(from.sin_port));
    }
}

void TNMUDP::ReadBuffer(uint8_t* buffer, int max, int& count)
{
    // With count 100, max 64 and 80 bytes held, 64 are taken and 16 stay. A negative count or max,
    // or a null buffer, takes none and sets count to 0.
    int n = std::min({ count, max, GetPendingBytes() });
    if (n < 0 || !buffer)
        n = 0;
    std::copy_n(FImpl->Held.begin(), n, buffer);
    FImpl->Held.erase(FImpl->Held.begin(), FImpl->Held.begin() + n);
    count = n;
}

void TNMUDP::InvalidHost()
{
    bool handled = false;
    // Copied because the handler may free this component before the message is built.
    std::string host = FRemoteHost;
    if (THandledEvent handler = OnInvalidHost)
        handler(handled);
    if (!handled)
        throw ESocketError("Invalid UDP host \"" + host + "\"");
}

void TNMUDP::SendBuffer(const uint8_t* data, int count)
{
    if (!data || count <= 0)
        return;
    if (FImpl->Fd < 0 && !FImpl->BindTried)
        Bind();
    if (FImpl->Fd < 0) {
        Status("UDP datagram not sent: local port " + std::to_string(FLocalPort) + " is not bound");
        return;
    }
    std::string datagram(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
    if (FImpl->Resolved && FImpl->ResolvedHost == FRemoteHost) {
        SendNow(datagram);
        return;
    }
    TIPv4 address = 0;
    if (ParseIPv4(FRemoteHost, address)) {
        FlushWaiting(true, address);
        SendNow(datagram);
        return;
    }
    if (FRemoteHost.empty() || LooksLikeIPv4(FRemoteHost)) {
        InvalidHost();
        return;
    }
    FImpl->Waiting.push_back(std::move(datagram));
    // The seventeenth waiting datagram pushes out the first.
    if (FImpl->Waiting.size() > MaxWaitingDatagrams)
        FImpl->Waiting.pop_front();
    // One lookup serves all the datagrams that gather meanwhile. It is destroyed with this
    // component and then cancels its answer, so the callback does not outlive the captured
    // pointer.
    if (!FImpl->Lookup.GetBusy())
        FImpl->Lookup.Start(FRemoteHost, [this](bool found, TIPv4 a) { FlushWaiting(found, a); });
}

void TNMUDP::FlushWaiting(bool found, uint32_t address)
{
    // Taken out first, since an OnDataSend handler can call SendBuffer or SetRemoteHost and change
    // the member queue during the loop.
    std::deque<std::string> waiting;
    waiting.swap(FImpl->Waiting);
    if (!found) {
        FImpl->Resolved = false;
        InvalidHost();
        return;
    }
    FImpl->Resolved = true;
    FImpl->ResolvedHost = FRemoteHost;
    FImpl->RemoteAddress = address;
    std::shared_ptr<TNotifyState> state = FImpl->State;
    for (const std::string& d : waiting) {
        if (!state->Alive)
            return;
        SendNow(d);
    }
}

void TNMUDP::SendNow(const std::string& datagram)
{
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = FImpl->RemoteAddress;
    to.sin_port = htons(static_cast<uint16_t>(FRemotePort));
    // SetRemotePort stores any number, so the range 1 to 65535 is enforced here.
    if (FRemotePort <= 0 || FRemotePort > 65535) {
        Status("UDP datagram not sent: no remote port " + std::to_string(FRemotePort));
        return;
    }
    ssize_t n = ::sendto(FImpl->Fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                         reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (n < 0) {
        FLastError = "UDP send to " + FRemoteHost + " failed: " + SocketErrorText(errno);
        Status(FLastError);
        return;
    }
    FLastError.clear();
    if (TNotifyEvent handler = OnDataSend)
        handler(this);
}
