/*
 * Runs a non-blocking IPv4 TCP client on the event loop. Open looks the target up if it does not
 * parse as an address, StartConnect begins the connection, ConnectDone takes its outcome, and from
 * then on ReadReady and WriteReady pass readiness to the handlers. Failures go through Fail, which
 * releases the descriptor at once and reports later. Generation ties a pending lookup or report to
 * the attempt that started it, and State, shared with the closures, tells late ones that the
 * socket is gone.
 */
#include "platform/net/client_socket.h"

#include "platform/loop/event_loop.h"
#include "platform/net/host_lookup.h"
#include "platform/net/notify_scope.h"
#include "platform/net/socket_error.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* ErrorEventName(TErrorEvent e)
{
    switch (e) {
    case eeSend: return "send";
    case eeReceive: return "receive";
    case eeConnect: return "connect";
    case eeDisconnect: return "disconnect";
    case eeAccept: return "accept";
    case eeGeneral: break;
    }
    return "socket";
}

}

class TClientSocket::TImpl {
public:
    int Fd { -1 };
    QSocketNotifier* ReadNotifier { nullptr };
    QSocketNotifier* WriteNotifier { nullptr };
    std::shared_ptr<TNotifyState> State { std::make_shared<TNotifyState>() };
    THostLookup Lookup;
    // Bumped by every close, so that a failure reported for an earlier
    // connection never reaches the next one.
    unsigned Generation { 0 };
};

TClientSocket::TClientSocket(TComponent* AOwner)
    : TComponent(AOwner)
    , FImpl(std::make_unique<TImpl>())
{
    EnsureEventLoop();
}

TClientSocket::~TClientSocket()
{
    // Cleared before the close, so a failure report still queued in the loop returns without
    // touching this object.
    FImpl->State->Alive = false;
    CloseSocket();
}

void TClientSocket::SetAddress(const std::string& address)
{
    // Address and host replace each other: the one set last is the target of the next Open.
    FAddress = address;
    FHost.clear();
}

void TClientSocket::SetHost(const std::string& host)
{
    FHost = host;
    FAddress.clear();
}

void TClientSocket::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TClientSocket::ReleaseFd()
{
    FImpl->Lookup.Cancel();
    // The notifiers go before the descriptor is closed, or they would watch a number the system
    // may give to another file.
    DisposeNotifier(FImpl->ReadNotifier, *FImpl->State);
    DisposeNotifier(FImpl->WriteNotifier, *FImpl->State);
    if (FImpl->Fd >= 0)
        ::close(FImpl->Fd);
    FImpl->Fd = -1;
}

void TClientSocket::CloseSocket()
{
    ReleaseFd();
    ++FImpl->Generation;
    FActive = false;
    FConnected = false;
}

void TClientSocket::Close()
{
    CloseSocket();
}

void TClientSocket::Open()
{
    if (FActive)
        return;
    ++FImpl->Generation;
    // Set before the checks, so that even a failure found right here leaves the socket active
    // until its report is delivered.
    FActive = true;
    const std::string& target = FAddress.empty() ? FHost : FAddress;
    if (target.empty()) {
        Fail(eeConnect, EDESTADDRREQ);
        return;
    }
    TIPv4 address = 0;
    if (ParseIPv4(target, address)) {
        StartConnect(address);
        return;
    }
    if (LooksLikeIPv4(target)) {
        Fail(eeConnect, SocketErrorHostNotFound);
        return;
    }
    unsigned generation = FImpl->Generation;
    FImpl->Lookup.Start(target, [this, generation](bool found, TIPv4 address) {
        // A first Open makes the generation 1 and a Close makes it 2, so an answer still carrying
        // 1 belongs to an abandoned attempt and is dropped.
        if (generation != FImpl->Generation)
            return;
        if (!found)
            Fail(eeConnect, SocketErrorHostNotFound);
        else
            StartConnect(address);
    });
}

void TClientSocket::StartConnect(unsigned address)
{
    if (FPort <= 0 || FPort > 65535) {
        Fail(eeConnect, EINVAL);
        return;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail(eeConnect, errno);
        return;
    }
    FImpl->Fd = fd;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    // The address is stored unswapped, so it must arrive in network byte order; only the port is
    // converted here.
    to.sin_addr.s_addr = address;
    to.sin_port = htons(static_cast<uint16_t>(FPort));
    // EINPROGRESS is the normal answer of a non-blocking connect. For other errors errno is read
    // as an argument, before Fail closes the descriptor and may change it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        Fail(eeConnect, errno);
        return;
    }
    // Whether connect finished at once or not, the outcome is reported from
    // the loop when the socket becomes writable.
    FImpl->WriteNotifier = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(FImpl->WriteNotifier, &QSocketNotifier::activated, [this, state = FImpl->State] {
        TNotifyScope scope(state);
        CallGuarded([&] { ConnectDone(); });
    });
}

void TClientSocket::ConnectDone()
{
    // A connected socket is writable most of the time, so a notifier left in place would keep
    // waking the loop.
    DisposeNotifier(FImpl->WriteNotifier, *FImpl->State);
    int error = 0;
    socklen_t len = sizeof error;
    // SO_ERROR holds the result of the finished connect: 0 for success, otherwise an errno value
    // such as ECONNREFUSED.
    if (::getsockopt(FImpl->Fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        error = errno;
    if (error != 0) {
        Fail(eeConnect, error);
        return;
    }
    FConnected = true;
    FImpl->ReadNotifier = new QSocketNotifier(FImpl->Fd, QSocketNotifier::Read);
    QObject::connect(FImpl->ReadNotifier, &QSocketNotifier::activated, [this, state = FImpl->State] {
        TNotifyScope scope(state);
        CallGuarded([&] { ReadReady(); });
    });
    // Handlers run from a copy: one may free this socket, and with it the
    // closure that is running.
    if (TNotifyEvent handler = OnConnect)
        handler(this);
}

void TClientSocket::ReadReady()
{
    if (ReceiveLength() > 0) {
        // The handler fetches the bytes with ReceiveBuf; what it leaves unread makes the notifier
        // fire again.
        if (TNotifyEvent handler = OnRead)
            handler(this);
        return;
    }
    // Readable with nothing to read: the peer closed, or the connection broke.
    char probe;
    // Peeking leaves a byte that arrived since the length check in place for the next
    // notification. A result of 0 is the peer's orderly close.
    ssize_t n = ::recv(FImpl->Fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
        return;
    if (n < 0) {
        Fail(eeReceive, errno);
        return;
    }
    // Closed before the handler runs, so OnDisconnect finds the socket inactive and may open it
    // again.
    CloseSocket();
    if (TNotifyEvent handler = OnDisconnect)
        handler(this);
}

int TClientSocket::ReceiveLength() const
{
    int n = 0;
    if (FImpl->Fd < 0 || ::ioctl(FImpl->Fd, FIONREAD, &n) != 0)
        return 0;
    return n;
}

int TClientSocket::ReceiveBuf(void* buffer, int count)
{
    if (FImpl->Fd < 0 || !FConnected || !buffer || count <= 0)
        return 0;
    ssize_t n = ::recv(FImpl->Fd, buffer, static_cast<size_t>(count), MSG_DONTWAIT);
    // An end of stream also returns 0 here, just like no data yet; ReadReady is what tells the two
    // apart.
    if (n >= 0)
        return static_cast<int>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    Fail(eeReceive, errno);
    return -1;
}

// May accept only part: if 600 of 1000 bytes are taken it returns 600, and the caller must send
// the other 400 again, normally from OnWrite. Returns -1 once a failure has been queued.
int TClientSocket::SendBuf(const void* buffer, int count)
{
    if (FImpl->Fd < 0 || !FConnected || !buffer || count <= 0)
        return 0;
    // MSG_NOSIGNAL makes a broken connection return EPIPE instead of raising SIGPIPE, which by
    // default ends the process.
    ssize_t n = ::send(FImpl->Fd, buffer, static_cast<size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
        if (n < count)
            WatchWritable();
        return static_cast<int>(n);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        WatchWritable();
        return 0;
    }
    Fail(eeSend, errno);
    return -1;
}

void TClientSocket::WatchWritable()
{
    // Connected, so the notifier that waited for the connection is gone and
    // the field is free for this one.
    if (FImpl->WriteNotifier)
        return;
    FImpl->WriteNotifier = new QSocketNotifier(FImpl->Fd, QSocketNotifier::Write);
    QObject::connect(FImpl->WriteNotifier, &QSocketNotifier::activated, [this, state = FImpl->State] {
        TNotifyScope scope(state);
        CallGuarded([&] { WriteReady(); });
    });
}

void TClientSocket::WriteReady()
{
    // Removed before the handler, so that a SendBuf inside OnWrite that falls short again can
    // install a new one.
    DisposeNotifier(FImpl->WriteNotifier, *FImpl->State);
    if (TNotifyEvent handler = OnWrite)
        handler(this);
}

void TClientSocket::Fail(TErrorEvent event, int code)
{
    // The connection is released at once; the owner hears of it from the
    // loop, so that its handler never runs inside one of its own calls, and
    // the socket stays active until then, so that the owner waits for the
    // reason instead of finding it closed without one.
    ReleaseFd();
    FConnected = false;
    std::shared_ptr<TNotifyState> state = FImpl->State;
    unsigned generation = FImpl->Generation;
    PostDeferred([this, state, generation, event, code] {
        if (!state->Alive || generation != FImpl->Generation)
            return;
        // Advanced first, so another report queued under the same generation is dropped.
        ++FImpl->Generation;
        FActive = false;
        TNotifyScope scope(state);
        int errorCode = code;
        if (TSocketErrorEvent handler = OnError)
            handler(this, event, errorCode);
        // A handler that sets the code to 0 has dealt with the error; otherwise the exception goes
        // to the barrier around PostDeferred's call. Only locals and captured values are used from
        // here on, since the handler may have freed the socket.
        if (errorCode != 0)
            throw ESocketError(std::string("Socket ") + ErrorEventName(event) + " error: " + SocketErrorText(errorCode)
                               + " (" + std::to_string(errorCode) + ")");
    });
}
