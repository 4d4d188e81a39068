#include "protocol/http_message.h"
#include "protocol/http_transport.h"

#include "tests/support/fake_services.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/pump_loop.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vesk_frames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace std::string_literals;

namespace {

const TBytes Frame = Hex("F1 01 00 0A C8 62");
const std::string Answer = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nF20100050102";

std::string Ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A transport against a listener of the test on 127.0.0.1, with the
// monotonic clock in the test's hands and the trace in a file of its own.
struct THttpFixture {
    TFakeMonotonicClock Clock { 1000 };
    TTcpListener Listener;
    TTempFolder Folder { "vesk-http" };
    std::unique_ptr<THTTP> Http = std::make_unique<THTTP>(nullptr);
    std::vector<bool> Connects;
    std::string Shown;
    TExceptionHandler Previous;
    int Peer { -1 };

    THttpFixture()
    {
        Previous = SetExceptionHandler([this](const std::string& m) { Shown = m; });
        std::ofstream(Folder.File("vesk.log")).flush();
        Http->SetLogFileName(Folder.File("vesk.log"));
        Http->SetAddress("127.0.0.1");
        Http->SetPort(Listener.Port);
        Http->OnConnect = [this](TObject* sender, bool up) {
            EXPECT_EQ(sender, Http.get());
            Connects.push_back(up);
        };
    }
    ~THttpFixture()
    {
        Http.reset();
        if (Peer >= 0)
            close(Peer);
        SetExceptionHandler(Previous);
        EXPECT_EQ(Shown, ""); // no socket error ever reaches the user
    }

    void Seconds(int s) { Clock.Advance(int64_t(s) * 1000); }
    std::string Log() const
    {
        std::ifstream in(Folder.File("vesk.log"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Ticks the transport while pumping, as the poller's timer would.
    template<typename F>
    bool TickUntil(F done, int timeoutMs = 5000)
    {
        return PumpUntil([&] {
            Http->TimerTick();
            return done();
        }, timeoutMs);
    }
    void Connect()
    {
        Http->SetActive(true);
        Peer = Listener.Accept();
        ASSERT_GE(Peer, 0);
        ASSERT_TRUE(TickUntil([&] { return Http->GetConnected(); }));
    }
    TBytes Read()
    {
        uint8_t area[512];
        int count = 512;
        Http->ReadBuffer(area, 512, count);
        return TBytes(area, area + count);
    }
};

}

TEST(HttpTransport, SendsTheExactRequestAndDecodesTheAnswer)
{
    THttpFixture f;
    f.Connect();
    EXPECT_EQ(f.Connects, std::vector<bool> { true });
    EXPECT_EQ(f.Http->SendBuffer(Frame.data(), 6), 6);
    std::string expected = HttpRequestText(Frame.data(), 6, "127.0.0.1", f.Listener.Port);
    EXPECT_EQ(f.Http->GetOutBytes(), static_cast<int>(expected.size()));
    f.Http->TimerTick();
    EXPECT_EQ(f.Http->GetOutBytes(), 0);
    EXPECT_EQ(ReceiveUntil(f.Peer, "\r\n\r\n"), "GET /ctl?cmd=F101000AC862 HTTP/1.1\r\nConnection:Keep-Alive\r\n"
                                                "Cache-Control:no-cache\r\nUser-Agent:Vostrelian\r\nHost:127.0.0.1:"
                                                    + std::to_string(f.Listener.Port) + "\r\nAccept:*/*\r\n\r\n");
    SendAll(f.Peer, Answer);
    ASSERT_TRUE(f.TickUntil([&] { return f.Http->GetReceivedBytes() == 6; }));
    EXPECT_EQ(f.Read(), Hex("F2 01 00 05 01 02"));
    EXPECT_NE(f.Log().find("RCV: HTTP/1.1 200 OK"), std::string::npos);
}

TEST(HttpTransport, ASplitBodyIsDecodedOnlyWhenWhole)
{
    THttpFixture f;
    f.Connect();
    SendAll(f.Peer, Answer.substr(0, Answer.size() - 5));
    ASSERT_TRUE(f.TickUntil([&] { return f.Log().find("RCV: ") != std::string::npos; }));
    for (int i = 0; i < 3; ++i)
        f.Http->TimerTick();
    EXPECT_EQ(f.Http->GetReceivedBytes(), 0u);
    SendAll(f.Peer, Answer.substr(Answer.size() - 5));
    ASSERT_TRUE(f.TickUntil([&] { return f.Http->GetReceivedBytes() == 6; }));
    EXPECT_EQ(f.Read(), Hex("F2 01 00 05 01 02"));
}

TEST(HttpTransport, ResponsesThatAreNoReplyAreDroppedAloneAndTheRestKept)
{
    // Each arrives in one write, followed by the reply in the same write.
    const std::string fronts[] = {
        "HTTP/1.1 204 No Content\r\n\r\n",
        "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found",
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: twelve\r\n\r\n",
        "HTTP/1.1 500 Oops\r\nContent-Length: 3\r\n\r\na\0b"s,
        std::string(70000, 'x'),
    };
    for (const std::string& front : fronts) {
        THttpFixture f;
        f.Connect();
        SendAll(f.Peer, front + Ok("F2010001AB"));
        ASSERT_TRUE(f.TickUntil([&] { return f.Http->GetReceivedBytes() == 5; })) << front.substr(0, 20);
        EXPECT_EQ(f.Read(), Hex("F2 01 00 01 AB"));
        EXPECT_NE(f.Log().find("DROP: "), std::string::npos);
    }
}

TEST(HttpTransport, RepliesAreReadInPiecesAndCountedOnlyWhenStored)
{
    THttpFixture f;
    f.Connect();
    SendAll(f.Peer, Ok("F2010001AA") + Ok("F2020001BB"));
    ASSERT_TRUE(f.TickUntil([&] { return f.Http->GetReceivedBytes() == 10; }));
    uint8_t area[3];
    int count = 100;
    EXPECT_EQ(f.Http->ReadBuffer(area, 3, count), 3);
    EXPECT_EQ(TBytes(area, area + 3), Hex("F2 01 00"));
    EXPECT_EQ(f.Read(), Hex("01 AA F2 02 00 01 BB"));
    EXPECT_EQ(f.Read(), TBytes());
}

TEST(HttpTransport, RepliesBeforeACloseAreDecodedAndANewConnectionStartsEmpty)
{
    THttpFixture f;
    f.Connect();
    SendAll(f.Peer, Ok("F2010001AA") + "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nF2");
    close(f.Peer);
    f.Peer = -1;
    // No tick between the data and the close: the close handler decodes it.
    ASSERT_TRUE(PumpUntil([&] { return !f.Http->GetConnected(); }));
    EXPECT_EQ(f.Connects, (std::vector<bool> { true, false }));
    EXPECT_EQ(f.Http->GetReceivedBytes(), 5u);

    // A pause of Delay before the next attempt.
    f.Seconds(f.Http->GetDelay() - 1);
    f.Http->TimerTick();
    EXPECT_EQ(f.Listener.Accept(50), -1);
    f.Seconds(1);
    f.Http->TimerTick();
    f.Peer = f.Listener.Accept();
    ASSERT_GE(f.Peer, 0);
    ASSERT_TRUE(f.TickUntil([&] { return f.Http->GetConnected(); }));
    // What the last connection left unread is no answer on this one.
    EXPECT_EQ(f.Http->GetReceivedBytes(), 0u);
    EXPECT_EQ(f.Read(), TBytes());
    SendAll(f.Peer, Ok("F2030001CC"));
    ASSERT_TRUE(f.TickUntil([&] { return f.Http->GetReceivedBytes() == 5; }));
    EXPECT_EQ(f.Read(), Hex("F2 03 00 01 CC"));
}

TEST(HttpTransport, ARefusedConnectionIsLoggedAndRetriedAfterAPause)
{
    THttpFixture f;
    f.Http->SetPort(UnusedTcpPort());
    f.Http->SetActive(true);
    ASSERT_TRUE(f.TickUntil([&] { return f.Log().find("Lost: ") != std::string::npos; }));
    // The system's reason, in the process's language.
    EXPECT_NE(f.Log().find(std::strerror(ECONNREFUSED)), std::string::npos) << f.Log();
    EXPECT_TRUE(f.Connects.empty());
    f.Http->SetPort(f.Listener.Port);
    f.Http->TimerTick();
    EXPECT_EQ(f.Listener.Accept(50), -1);
    f.Seconds(f.Http->GetDelay());
    f.Http->TimerTick();
    f.Peer = f.Listener.Accept();
    ASSERT_GE(f.Peer, 0);
    ASSERT_TRUE(f.TickUntil([&] { return f.Http->GetConnected(); }));
}

TEST(HttpTransport, AnAttemptThatNeverConnectsIsGivenUpAfterDelayThenPaused)
{
    THttpFixture f;
    // A listener whose backlog is full drops every new connection request
    // silently: the attempt neither connects nor fails.
    TTcpListener full;
    listen(full.Fd, 0);
    int filler[2];
    for (int& fd : filler) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a = Loopback(full.Port);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    f.Http->SetDelay(10);
    f.Http->SetPort(full.Port);
    f.Http->SetActive(true);
    for (int i = 0; i < 5; ++i)
        ProcessMessages();
    f.Seconds(9);
    f.Http->TimerTick();
    EXPECT_EQ(f.Log().find("time-out"), std::string::npos) << f.Log();
    f.Seconds(1);
    f.Http->TimerTick();
    EXPECT_NE(f.Log().find("Connect: time-out after 10 sec"), std::string::npos) << f.Log();
    f.Seconds(9);
    f.Http->TimerTick(); // still pausing: no new attempt yet
    f.Seconds(1);
    f.Http->TimerTick(); // the next attempt starts
    f.Seconds(9);
    f.Http->TimerTick();
    auto count = [&] {
        std::string log = f.Log();
        int n = 0;
        for (size_t p = 0; (p = log.find("Connect: time-out", p)) != std::string::npos; ++p)
            ++n;
        return n;
    };
    EXPECT_EQ(count(), 1);
    f.Seconds(1);
    f.Http->TimerTick();
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(f.Connects.empty());
    for (int fd : filler)
        close(fd);
}

TEST(HttpTransport, DelayIsKeptWithinFiveToNinety)
{
    const struct { int Given, Kept; } cases[] = { { -1, 5 }, { 0, 5 }, { 3, 5 }, { 5, 5 }, { 7, 7 }, { 90, 90 }, { 91, 90 }, { 300, 90 } };
    THTTP http(nullptr);
    EXPECT_EQ(http.GetDelay(), 7);
    EXPECT_EQ(http.GetPort(), 80);
    for (auto c : cases) {
        http.SetDelay(c.Given);
        EXPECT_EQ(http.GetDelay(), c.Kept) << c.Given;
    }
}

// Queues requests and ticks until the connection takes no more: the peer's
// buffers are full and request text stays pending. Returns what was queued.
std::string FillTheConnection(THttpFixture& f)
{
    std::string all;
    TBytes big(250, 0x5A);
    big[0] = 0xF1;
    for (int round = 0; round < 1000 && f.Http->GetOutBytes() == 0; ++round) {
        for (int i = 0; i < 50; ++i) {
            big[1] = static_cast<uint8_t>(i);
            big[2] = static_cast<uint8_t>(round);
            if (f.Http->SendBuffer(big.data(), 250) != 250)
                ADD_FAILURE() << "refused at " << round << "/" << i;
            all += HttpRequestText(big.data(), 250, "127.0.0.1", f.Listener.Port);
        }
        f.Http->TimerTick();
    }
    return all;
}

TEST(HttpTransport, APartialSendKeepsTheRestAndSendsNothingTwice)
{
    THttpFixture f;
    f.Connect();
    std::string all = FillTheConnection(f);
    ASSERT_GT(f.Http->GetOutBytes(), 0);
    std::string got;
    ASSERT_TRUE(f.TickUntil([&] {
        while (WaitReadable(f.Peer, 0)) {
            char buf[65536];
            ssize_t n = recv(f.Peer, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got.size() >= all.size();
    }, 20000));
    EXPECT_TRUE(got == all) << got.size() << " of " << all.size();
    EXPECT_EQ(f.Http->GetOutBytes(), 0);
}

TEST(HttpTransport, APeerThatStopsReadingCostsTheConnectionAfterDelay)
{
    THttpFixture f;
    f.Connect();
    FillTheConnection(f);
    ASSERT_GT(f.Http->GetOutBytes(), 0);
    // The system may still take bytes after the connection first held some
    // back (its buffers grow, acknowledgements arrive late on a busy
    // machine), and each time it does the transport starts its count again;
    // it may even take all that waited, so the test queues more then. A
    // second a tick: the connection must stand while less than a delay has
    // passed since the last bytes went out, and go when a whole delay has.
    const int delay = f.Http->GetDelay();
    auto pending = f.Http->GetOutBytes();
    int quiet = 0;
    for (int second = 0; second < 20 * delay && f.Http->GetConnected(); ++second) {
        f.Seconds(1);
        f.Http->TimerTick();
        if (!f.Http->GetConnected()) {
            EXPECT_EQ(quiet + 1, delay) << "seconds without progress when the connection went";
            break;
        }
        bool moved = f.Http->GetOutBytes() != pending;
        if (f.Http->GetOutBytes() == 0) {
            FillTheConnection(f);
            moved = true;
        }
        if (moved) {
            pending = f.Http->GetOutBytes();
            quiet = 0;
        } else {
            ++quiet;
        }
        ASSERT_LT(quiet, delay) << "still connected a whole delay after the last bytes went out";
    }
    EXPECT_FALSE(f.Http->GetConnected());
    EXPECT_EQ(f.Http->GetOutBytes(), 0);
    EXPECT_EQ(f.Connects, (std::vector<bool> { true, false }));
    EXPECT_NE(f.Log().find("Lost: request unsent"), std::string::npos);
    // The answer watch was not restarted: the poller sees an overdue answer.
    EXPECT_GE(f.Http->GetAnswerWatch().FTime_s(), static_cast<uint32_t>(f.Http->GetDelay()));
}

TEST(HttpTransport, AConnectHandlerMayFreeTheTransport)
{
    THttpFixture f;
    f.Connect();
    bool freed = false;
    f.Http->OnConnect = [&](TObject*, bool up) {
        if (!up) {
            f.Http.reset();
            freed = true;
        }
    };
    close(f.Peer);
    f.Peer = -1;
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
    ProcessMessages();
}

TEST(HttpTransport, DeactivationClosesTheConnection)
{
    THttpFixture f;
    f.Connect();
    f.Http->SetActive(false);
    EXPECT_FALSE(f.Http->GetConnected());
    char c;
    ASSERT_TRUE(WaitReadable(f.Peer));
    EXPECT_EQ(recv(f.Peer, &c, 1, 0), 0);
}

TEST(HttpTransport, RepliesThatDoNotFitTheUnreadBytesAreDroppedAndNotCounted)
{
    THttpFixture f;
    f.Connect();
    std::string body = "F2" + std::string(60000, 'A'); // 30001 bytes decoded
    SendAll(f.Peer, Ok(body));
    ASSERT_TRUE(f.TickUntil([&] { return f.Http->GetReceivedBytes() == 30001; }));
    SendAll(f.Peer, Ok(body));
    ASSERT_TRUE(f.TickUntil([&] { return f.Http->GetReceivedBytes() == 60002; }));
    SendAll(f.Peer, Ok(body));
    ASSERT_TRUE(f.TickUntil([&] { return f.Log().find("DROP: 60002 reply bytes still unread") != std::string::npos; }));
    EXPECT_EQ(f.Http->GetReceivedBytes(), 60002u);
    uint8_t area[512];
    int total = 0, count;
    do {
        count = 512;
        f.Http->ReadBuffer(area, 512, count);
        total += count;
    } while (count > 0);
    EXPECT_EQ(total, 60002);
}

namespace {

// Sends a request through the transport and reads it at the peer.
void Ask(THttpFixture& f)
{
    ASSERT_EQ(f.Http->SendBuffer(Frame.data(), 6), 6);
    f.Http->TimerTick();
    ASSERT_NE(ReceiveUntil(f.Peer, "\r\n\r\n"), "");
}

}

// A peer that answers a byte a second never lets the silence between two
// chunks reach Delay, so only the whole answer's deadline ends the wait:
// the connection goes when it has passed, and not a second before.
TEST(HttpTransport, AnAnswerTricklingInLosesTheConnectionAtTheDeadline)
{
    THttpFixture f;
    f.Connect();
    Ask(f);
    const int deadline = f.Http->GetAnswerDeadline();
    ASSERT_EQ(deadline, f.Http->GetDelay() * THTTP::AnswerDeadlineDelays);
    ASSERT_LT(deadline, static_cast<int>(Answer.size())) << "the answer would be whole before the deadline";
    int seconds = 0;
    for (size_t sent = 0; sent < Answer.size() && f.Http->GetConnected(); ++sent) {
        SendAll(f.Peer, Answer.substr(sent, 1));
        ASSERT_TRUE(f.TickUntil([&] { return f.Http->GetUnreadBytes() == static_cast<int>(sent + 1); }));
        EXPECT_EQ(f.Http->GetAnswerWatch().FTime_s(), 0u) << "each byte restarts the silence";
        f.Seconds(1);
        ++seconds;
        f.Http->TimerTick();
    }
    EXPECT_FALSE(f.Http->GetConnected());
    EXPECT_EQ(seconds, deadline);
    EXPECT_EQ(f.Connects, (std::vector<bool> { true, false }));
    EXPECT_EQ(f.Http->GetReceivedBytes(), 0u);
    EXPECT_NE(f.Log().find("Lost: answer not whole " + std::to_string(deadline) + " sec after the request"),
        std::string::npos)
        << f.Log();
}

// Chunks that each come just within Delay and make up the answer within the
// deadline are taken, though the whole took longer than Delay; once the
// reply is in, no deadline runs until the next request.
TEST(HttpTransport, AnAnswerInSlowChunksWithinTheDeadlineIsTaken)
{
    THttpFixture f;
    f.Connect();
    Ask(f);
    const int gap = f.Http->GetDelay() - 1;
    const size_t third = Answer.size() / 3;
    ASSERT_LT(3 * gap, f.Http->GetAnswerDeadline());
    ASSERT_GT(3 * gap, f.Http->GetDelay());
    for (size_t part = 0; part < 3; ++part) {
        f.Seconds(gap);
        f.Http->TimerTick();
        ASSERT_TRUE(f.Http->GetConnected()) << "part " << part;
        size_t end = part == 2 ? Answer.size() : (part + 1) * third;
        SendAll(f.Peer, Answer.substr(part * third, end - part * third));
        ASSERT_TRUE(f.TickUntil([&] {
            return part == 2 ? f.Http->GetReceivedBytes() == 6 : f.Http->GetUnreadBytes() == static_cast<int>(end);
        }));
    }
    EXPECT_EQ(f.Read(), Hex("F2 01 00 05 01 02"));
    f.Seconds(f.Http->GetAnswerDeadline());
    f.Http->TimerTick();
    EXPECT_TRUE(f.Http->GetConnected());
    EXPECT_EQ(f.Connects, std::vector<bool> { true });
}
