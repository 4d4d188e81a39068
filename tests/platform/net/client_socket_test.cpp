/*
 * Runs a non-blocking TCP client socket against a listener on the loopback address. Open only
 * starts the connection; the outcome, incoming data and the close arrive later as events while the
 * loop is pumped, so the tests alternate between acting on the peer and pumping. TSocketLog
 * gathers those events for most tests, and errors it does not clear go on to the exception
 * handler. The rest covers full send buffers and freeing or closing a socket with events still to
 * come.
 */
#include "platform/net/client_socket.h"
#include "platform/net/socket_error.h"

#include "tests/support/loopback_peer.h"
#include "tests/support/pump_loop.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Counts a socket's events and collects its data and errors, so that a test can pump until a count
// is reached and then check the totals.
struct TSocketLog {
    int Connects { 0 };
    int Disconnects { 0 };
    std::vector<std::pair<TErrorEvent, int>> Errors;
    std::string Received;

    // The handlers hold this log and the socket by address, so neither may move while events can
    // come. With clearErrors false the error code is left standing, which sends the error on to
    // the exception handler.
    void Hook(TClientSocket& s, bool clearErrors = true)
    {
        s.OnConnect = [this](TObject*) { ++Connects; };
        s.OnDisconnect = [this](TObject*) { ++Disconnects; };
        s.OnRead = [this, &s](TObject*) {
            char buf[100];
            int n;
            // Reads until nothing more is waiting, so a message longer than the 100-byte buffer is
            // still taken in one event.
            while ((n = s.ReceiveBuf(buf, sizeof buf)) > 0)
                Received.append(buf, static_cast<size_t>(n));
        };
        s.OnError = [this, clearErrors](TObject*, TErrorEvent e, int& code) {
            Errors.emplace_back(e, code);
            if (clearErrors)
                code = 0;
        };
    }
};

}

TEST(ClientSocket, ConnectsExchangesBytesAndSeesTheDataBeforeTheClose)
{
    TTcpListener listener;
    TClientSocket s(nullptr);
    TSocketLog log;
    log.Hook(s);
    s.SetAddress("127.0.0.1");
    s.SetPort(listener.Port);
    s.Open();
    EXPECT_TRUE(s.GetActive());
    EXPECT_EQ(log.Connects, 0); // never from inside Open
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Connects == 1; }));
    EXPECT_TRUE(s.GetConnected());

    std::string request = "GET / HTTP/1.1\r\n\r\n";
    EXPECT_EQ(s.SendBuf(request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
    EXPECT_EQ(ReceiveUntil(peer, "\r\n\r\n"), request);

    // The length is given because a plain literal would end at the zero byte: 6 letters, the zero
    // and 5 letters make 12.
    std::string answer("binary\0bytes", 12);
    SendAll(peer, answer);
    // Closing right after sending lets data and close wait together at the client, which must
    // deliver all 12 bytes before it reports the disconnect.
    close(peer);
    ASSERT_TRUE(PumpUntil([&] { return log.Disconnects == 1; }));
    EXPECT_EQ(log.Received, answer);
    EXPECT_FALSE(s.GetActive());
    EXPECT_FALSE(s.GetConnected());
    EXPECT_TRUE(log.Errors.empty());
}

TEST(ClientSocket, ARefusedConnectionIsAConnectError)
{
    TClientSocket s(nullptr);
    TSocketLog log;
    log.Hook(s);
    s.SetAddress("127.0.0.1");
    s.SetPort(UnusedTcpPort());
    s.Open();
    ASSERT_TRUE(PumpUntil([&] { return !log.Errors.empty(); }));
    EXPECT_EQ(log.Errors[0], std::make_pair(eeConnect, ECONNREFUSED));
    EXPECT_FALSE(s.GetActive());
    EXPECT_EQ(log.Connects, 0);
}

TEST(ClientSocket, AnErrorNoHandlerClearedReachesTheBarrier)
{
    std::string shown;
    TExceptionHandler old = SetExceptionHandler([&](const std::string& m) { shown = m; });
    TClientSocket s(nullptr);
    TSocketLog log;
    log.Hook(s, false);
    s.SetAddress("127.0.0.1");
    s.SetPort(UnusedTcpPort());
    s.Open();
    bool reached = PumpUntil([&] { return !shown.empty(); });
    // Restored before the assertion, which leaves the test on failure and would otherwise keep a
    // handler that refers to a dead local.
    SetExceptionHandler(old);
    ASSERT_TRUE(reached);
    EXPECT_NE(shown.find("Socket connect error"), std::string::npos) << shown;
}

TEST(ClientSocket, AHostNameIsLookedUpWithoutBlocking)
{
    TTcpListener listener;
    TClientSocket s(nullptr);
    TSocketLog log;
    log.Hook(s);
    s.SetHost("localhost");
    // Setting a host name does not fill in the address; the name is looked up after Open.
    EXPECT_EQ(s.GetAddress(), "");
    s.SetPort(listener.Port);
    s.Open();
    // Waits for either outcome, so a failed lookup ends the wait early and shows in the next
    // check.
    ASSERT_TRUE(PumpUntil([&] { return log.Connects == 1 || !log.Errors.empty(); }));
    EXPECT_EQ(log.Connects, 1);
}

TEST(ClientSocket, MalformedAddressesAndPortsAreConnectErrors)
{
    // No address, a part above 255, and ports on both sides of the valid range 1 to 65535. Each is
    // reported as an event after Open, like a refused connection.
    const struct { const char* Address; int Port; int Code; } cases[] = {
        { "", 80, EDESTADDRREQ }, { "300.1.1.1", 80, SocketErrorHostNotFound }, { "127.0.0.1", 0, EINVAL },
        { "127.0.0.1", 70000, EINVAL },
    };
    for (auto c : cases) {
        TClientSocket s(nullptr);
        TSocketLog log;
        log.Hook(s);
        s.SetAddress(c.Address);
        s.SetPort(c.Port);
        s.Open();
        ASSERT_TRUE(PumpUntil([&] { return !log.Errors.empty(); })) << c.Address;
        EXPECT_EQ(log.Errors[0], std::make_pair(eeConnect, c.Code)) << c.Address << ":" << c.Port;
    }
}

TEST(ClientSocket, SendingNeverBlocksOnAPeerThatDoesNotRead)
{
    TTcpListener listener;
    TClientSocket s(nullptr);
    TSocketLog log;
    log.Hook(s);
    s.SetAddress("127.0.0.1");
    s.SetPort(listener.Port);
    s.Open();
    int peer = listener.Accept();
    ASSERT_TRUE(PumpUntil([&] { return log.Connects == 1; }));
    std::string chunk(1 << 20, 'x');
    long total = 0;
    int n;
    // Chunks of 1 MiB go out until SendBuf takes nothing. The bound of 200 keeps the loop finite
    // should the data keep being accepted.
    for (int i = 0; i < 200 && (n = s.SendBuf(chunk.data(), static_cast<int>(chunk.size()))) > 0; ++i)
        total += n;
    // A full buffer gives 0, which is not an error: the caller may try again later.
    EXPECT_EQ(s.SendBuf(chunk.data(), static_cast<int>(chunk.size())), 0);
    EXPECT_GT(total, 0);
    close(peer);
}

TEST(ClientSocket, OnWriteFiresOnceThePeerDrainsAFullBuffer)
{
    TTcpListener listener;
    TClientSocket s(nullptr);
    TSocketLog log;
    log.Hook(s);
    int writable = 0;
    s.OnWrite = [&](TObject*) { ++writable; };
    s.SetAddress("127.0.0.1");
    s.SetPort(listener.Port);
    s.Open();
    int peer = listener.Accept();
    ASSERT_TRUE(PumpUntil([&] { return log.Connects == 1; }));
    std::string chunk(1 << 20, 'x');
    long total = 0;
    int n = 0;
    // A count short of the full chunk means the buffer filled up in the middle of it. That last
    // part is added after the loop, so that total is what the peer can really read.
    while ((n = s.SendBuf(chunk.data(), static_cast<int>(chunk.size()))) == static_cast<int>(chunk.size()))
        total += n;
    total += n;
    ProcessMessages();
    EXPECT_EQ(writable, 0); // nothing drained yet
    long drained = 0;
    char buf[65536];
    // Reading stops at total because recv would block once everything sent has been taken. Pumping
    // between reads lets the socket notice the room as soon as there is enough of it.
    while (drained < total) {
        ssize_t got = recv(peer, buf, sizeof buf, 0);
        ASSERT_GT(got, 0);
        drained += got;
        if (writable > 0)
            break;
        ProcessMessages();
    }
    ASSERT_TRUE(PumpUntil([&] { return writable == 1; }));
    close(peer);
}

TEST(ClientSocket, AHandlerMayFreeTheSocketThatCalledIt)
{
    TTcpListener listener;
    auto s = std::make_unique<TClientSocket>(nullptr);
    bool freed = false;
    s->SetAddress("127.0.0.1");
    s->SetPort(listener.Port);
    s->OnConnect = [&](TObject*) {};
    s->OnDisconnect = [&](TObject*) {
        s.reset();
        freed = true;
    };
    s->Open();
    int peer = listener.Accept();
    ASSERT_TRUE(PumpUntil([&] { return s->GetConnected(); }));
    close(peer);
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
    // One more round, so that an event still queued for the freed socket would show itself here.
    ProcessMessages();
}

TEST(ClientSocket, CloseByTheOwnerIsSilentAndDropsALateError)
{
    TClientSocket s(nullptr);
    TSocketLog log;
    log.Hook(s);
    s.SetAddress("");
    s.SetPort(80);
    s.Open(); // the error is on its way
    // The empty address already failed, but its error waits for the loop. Closing first drops it,
    // and a close by the owner raises no disconnect event either.
    s.Close();
    ProcessMessages();
    ProcessMessages();
    EXPECT_TRUE(log.Errors.empty());
    EXPECT_EQ(log.Disconnects, 0);
}
