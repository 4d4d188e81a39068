/*
 * Drives one simulated controller over loopback UDP, HTTP and a pseudo-terminal, then checks three
 * things: the reply bytes, the shared request log and the controller's memory. A test opens the
 * transports it needs, lets a client send a framed request, and compares the answer with a line
 * built by the support helpers. Where replies carry the time, a fake clock is set up before the
 * simulator so that the bytes are fixed. One test runs the simulator on its own thread, because
 * its client blocks in recv.
 */
#include "tools/simulator/vesk_simulator.h"

#include "platform/core/exception.h"
#include "tests/support/fake_services.h"
#include "tests/tools/sim_clients.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/time.h>

namespace {

const TDateTime ClockTime = EncodeDateTime(2009, 3, 7, 14, 5, 9, 0);
// A whole request as sent on the line: start byte F1, address 1, data length 0, command 0A (10),
// then two check bytes. The damaged frames below are this one with the last byte changed to 63.
const TBytes ClockRead = Hex("F1 01 00 0A C8 62");

}

TEST(VeskSimulator, EveryTransportAnswersAClockRead)
{
    TFakeClock clock(ClockTime);
    TVeskSimulator sim;
    // Port 0 lets the system pick a free port, which the call returns, so test runs do not collide
    // on a fixed one.
    int udpPort = sim.ListenUdp("127.0.0.1", 0);
    int httpPort = sim.ListenHttp("127.0.0.1", 0);
    std::string tty = sim.OpenSerial();
    // Without this the HTTP request would need a login first and would be answered with code 15.
    sim.Controller().SetLoginRequired(false);
    // The data is the fake time as day, month, year, hour, minute and second: 7, 3, 9, 14 (0E), 5,
    // 9.
    TBytes expected = ReplyLine(1, 5, Hex("07 03 09 0E 05 09"));

    TUdpClient udp("127.0.0.1", udpPort);
    udp.Send(ClockRead);
    EXPECT_EQ(udp.Datagram(), expected);

    THttpClient http("127.0.0.1", httpPort);
    ASSERT_TRUE(http.Connected());
    http.Get(ClockRead);
    std::string response = http.Response();
    EXPECT_EQ(response.substr(0, 17), "HTTP/1.1 200 OK\r\n");
    // HTTP carries the same frame as the other transports, but written as hex text in the body.
    EXPECT_EQ(THttpClient::Body(response), SimHex(expected));
    EXPECT_EQ(THttpClient::Body(response).substr(0, 2), "F2");
    EXPECT_EQ(HexBody(response), expected);

    TPtyClient serial(tty);
    ASSERT_GE(serial.Fd(), 0) << tty;
    serial.Send(ClockRead);
    EXPECT_EQ(Bytes(serial.ReadAtLeastTty(expected.size())), expected);

    // All transports write to one log. Its order is fixed here because each client has its reply
    // before the next one sends.
    std::vector<TSimLogEntry> log = sim.GetRequestLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].Transport, TSimTransport::stUdp);
    EXPECT_EQ(log[1].Transport, TSimTransport::stHttp);
    EXPECT_EQ(log[2].Transport, TSimTransport::stSerial);
    for (const TSimLogEntry& e : log) {
        EXPECT_EQ(e.Addr, 1);
        EXPECT_EQ(e.Code, 10);
        EXPECT_TRUE(e.Data.empty());
    }
}

TEST(VeskSimulator, TheLogKeepsEveryRequestInOrderWithItsData)
{
    TVeskSimulator sim;
    TUdpClient udp("127.0.0.1", sim.ListenUdp("127.0.0.1", 0));
    udp.Send(Request(1, 14, Hex("03")));
    udp.Send(Request(7, 31));                       // another controller's
    udp.Send(Hex("F1 01 00 0A C8 63"));             // damaged
    udp.Send(Request(1, 32, Hex("05 00 14")));
    // Three and not four, since the damaged frame is counted apart and never logged. It was sent
    // before the last good one, so its count can be checked once the third entry is there.
    ASSERT_TRUE(sim.WaitForRequests(3, SimTestWaitMs));
    auto log = sim.GetRequestLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].Code, 14);
    EXPECT_EQ(log[0].Data, Hex("03"));
    EXPECT_EQ(log[1].Addr, 7);
    EXPECT_EQ(log[2].Data, Hex("05 00 14"));
    EXPECT_EQ(sim.GetBadFrameCount(), 1);
    // Only two of the four were for this controller and whole.
    EXPECT_FALSE(udp.Datagram().empty());
    EXPECT_FALSE(udp.Datagram().empty());
    // Requests 14 and 32 have used up the two replies; a third would mean that address 7 or the
    // damaged frame was answered.
    EXPECT_TRUE(udp.ReadNow().empty());
    sim.ClearRequestLog();
    EXPECT_TRUE(sim.GetRequestLog().empty());
}

TEST(VeskSimulator, SerialTakesRequestsSplitAnywhereAndAnswersItsEscapedAddress)
{
    TFakeClock clock(ClockTime);
    TVeskSimulator sim;
    // 0x11 cannot stand on the line as itself: it goes out as F3 followed by its complement EE,
    // which makes this six-byte request seven bytes long.
    sim.SetAddress(0x11);
    TPtyClient serial(sim.OpenSerial());
    TBytes line = Request(0x11, 10); // F1 F3 EE 00 0A 5D E7
    ASSERT_EQ(line, Hex("F1 F3 EE 00 0A 5D E7"));
    // The cut falls after F1 F3, inside the escape pair, so the receiver has to remember a pending
    // escape between two reads.
    serial.Send(TBytes(line.begin(), line.begin() + 2));
    // Lets the simulator take the first piece alone; otherwise both pieces could arrive in one
    // read.
    ProcessMessages();
    serial.Send(TBytes(line.begin() + 2, line.end()));
    TBytes expected = ReplyLine(0x11, 5, Hex("07 03 09 0E 05 09"));
    EXPECT_EQ(Bytes(serial.ReadAtLeastTty(expected.size())), expected);
}

TEST(VeskSimulator, HttpKeepsTheConnectionAndLogsInPerConnection)
{
    TVeskSimulator sim;
    int port = sim.ListenHttp("127.0.0.1", 0);
    sim.Controller().SetOperator(0, { 0xFF, "admin", "secret" });
    TScriptedRandom random({}, 0x1234);
    TVeskRequest login;
    login.SetLogin(1, "admin", "secret");
    // Switches to the escaped line form, so it has to come before the pointer and length are
    // taken.
    login.SetPacked(true);
    TBytes loginLine(login.GetPtr(), login.GetPtr() + login.GetLen());

    THttpClient a("127.0.0.1", port);
    THttpClient b("127.0.0.1", port);
    a.Get(loginLine);
    EXPECT_EQ(HexBody(a.Response()), ReplyLine(1, 0, {}));
    a.Get(Request(1, 20));
    EXPECT_EQ(HexBody(a.Response()), ReplyLine(1, 10, Hex("00 00 04 05 00 F0 00 00 10 08 00 10")));
    b.Get(Request(1, 20));
    // The login on a must not leak to b: the same command 20 that a has just had answered is
    // refused here with code 15.
    EXPECT_EQ(HexBody(b.Response()), ReplyLine(1, 15, { SimErrorNoRights })) << "b has not logged in";

    TVeskRequest wrong;
    wrong.SetLogin(1, "admin", "guess");
    wrong.SetPacked(true);
    b.Get(TBytes(wrong.GetPtr(), wrong.GetPtr() + wrong.GetLen()));
    EXPECT_EQ(HexBody(b.Response()), ReplyLine(1, 15, { SimErrorLoginRefused }));
    // Four requests over two connections: the second request of each client reused its connection.
    EXPECT_EQ(sim.GetHttpConnectionCount(), 2);
    EXPECT_FALSE(a.Closed());
}

TEST(VeskSimulator, HttpAnswersWhatIsNoCommandWithAStatus)
{
    TVeskSimulator sim;
    int port = sim.ListenHttp("127.0.0.1", 0);
    sim.Controller().SetLoginRequired(false);
    struct TCase {
        const char* Name;
        std::string Request;
        const char* Status;
    };
    // Bad HTTP or bad hex gets a 4xx status. A well-formed query whose frame the controller would
    // ignore on a line, damaged or for address 2, gets 204. The POST carries a good command, so
    // only its method is refused, and its two body bytes must be consumed before the next request
    // can be parsed.
    const TCase cases[] = {
        { "other path", "GET /index.html HTTP/1.1\r\n\r\n", "HTTP/1.1 404 " },
        { "odd hex", "GET /ctl?cmd=F1010 HTTP/1.1\r\n\r\n", "HTTP/1.1 400 " },
        { "no frame", "GET /ctl?cmd=00 HTTP/1.1\r\n\r\n", "HTTP/1.1 400 " },
        { "post", "POST /ctl?cmd=F101000AC862 HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", "HTTP/1.1 405 " },
        { "damaged frame", "GET /ctl?cmd=F101000AC863 HTTP/1.1\r\n\r\n", "HTTP/1.1 204 " },
        { "another controller", "GET /ctl?cmd=" + SimHex(Request(2, 10)) + " HTTP/1.1\r\n\r\n", "HTTP/1.1 204 " },
    };
    THttpClient client("127.0.0.1", port);
    for (const TCase& k : cases) {
        client.Raw(k.Request);
        // Thirteen characters cover the version, the status number and the space after it, leaving
        // the reason phrase free.
        EXPECT_EQ(client.Response().substr(0, 13), k.Status) << k.Name;
    }
    // The connection survived all of them.
    client.Get(ClockRead);
    // Index 3 of a reply frame is its code, after the start byte, address and length.
    EXPECT_EQ(HexBody(client.Response()).at(3), 5);

    THttpClient once("127.0.0.1", port);
    once.Raw("GET /ctl?cmd=F101000AC862 HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_FALSE(once.Response().empty());
    EXPECT_TRUE(PumpUntil([&] { return once.Closed(); }));
}

TEST(VeskSimulator, RunsOnItsOwnThreadForBlockingClients)
{
    TFakeClock clock(ClockTime);
    TVeskSimulator sim(TSimRunMode::rmThread);
    int port = sim.ListenUdp("127.0.0.1", 0);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // A lost reply fails the test after five seconds instead of hanging it in recv.
    timeval limit { 5, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in to = Loopback("127.0.0.1", port);
    sendto(fd, ClockRead.data(), ClockRead.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    uint8_t buf[64];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    close(fd);
    ASSERT_GT(n, 0);
    EXPECT_EQ(TBytes(buf, buf + n), ReplyLine(1, 5, Hex("07 03 09 0E 05 09")));
    EXPECT_TRUE(sim.WaitForRequests(1, SimTestWaitMs));
    // The simulator's thread is still running, so its controller is read only under the lock.
    auto lock = sim.Lock();
    EXPECT_EQ(sim.Controller().GetEventNext(), 0);
}

TEST(VeskSimulator, ListeningWhereItCannotIsAClearError)
{
    TVeskSimulator sim;
    EXPECT_THROW(sim.ListenUdp("192.168.0.1", 0), Exception);
    EXPECT_THROW(sim.ListenHttp("localhost", 0), Exception);
    // The failed attempt above must not count as an open UDP transport; only the second successful
    // one is refused, at line's end with EInvalidOperation.
    int port = sim.ListenUdp("127.0.0.1", 0);
    TVeskSimulator other;
    EXPECT_THROW(other.ListenHttp("127.0.0.1", 70000), Exception);
    EXPECT_NE(port, 0);
    EXPECT_THROW(sim.ListenUdp("127.0.0.1", 0), EInvalidOperation);
    sim.OpenSerial();
    EXPECT_THROW(sim.OpenSerial(), EInvalidOperation);
}

TEST(VeskSimulator, TheLargestRequestsOfTheConfiguratorArriveWhole)
{
    // Values full of bytes that are escaped on the line, so that the
    // frames grow towards twice their length.
    std::vector<TVeskCellData> used(20);
    for (size_t i = 0; i < used.size(); ++i) {
        used[i].Flags = 0x01;
        used[i].Number = 0xF1F2F311u + static_cast<uint32_t>(i);
        used[i].PIN = 0x2B13;
        used[i].Limit = 0x11;
    }
    std::vector<TVeskCellData> freeCells(250);
    std::vector<TVeskLinkData> links(45, TVeskLinkData { 0xF1, 0xF2, 0xF3, 0x11, 0x13 });
    struct TCase {
        const char* Name;
        std::function<int(TVeskRequest&)> Build;
        int DataLength;
    };
    // The builders take only what fits one request: of 20, 250 and 45 records offered, 13, 244 and
    // 40 go out. The lengths agree with 2 + 13 * 18 = 236, 2 + 244 = 246 and 40 * 6 = 240.
    const TCase cases[] = {
        { "13 used cells", [&](TVeskRequest& r) { return r.SetCellSeq(1, 0x13, used.data(), 20); }, 236 },
        { "244 free cells", [&](TVeskRequest& r) { return r.SetCellSeq(1, 0x2B, freeCells.data(), 250); }, 246 },
        { "40 links", [&](TVeskRequest& r) { return r.SetLinkSeq(1, 0x11, links.data(), 45); }, 240 },
        { "no links", [&](TVeskRequest& r) { return r.SetLinkSeq(1, 0x11, links.data(), 0); }, 0 },
    };
    TVeskSimulator sim;
    // Cell 0x2B starts out used, so finding it free at the end proves that the free-cell upload
    // was stored.
    sim.Controller().SetCell(0x2B, TSimCell { 0x01, 5 });
    TUdpClient udp("127.0.0.1", sim.ListenUdp("127.0.0.1", 0));
    TPtyClient serial(sim.OpenSerial());
    for (const TCase& k : cases) {
        TVeskRequest r;
        k.Build(r);
        ASSERT_EQ(r.GetDataLen(), k.DataLength) << k.Name;
        // Taken before packing, because the log holds the data without its escapes.
        TBytes data = RequestData(r);
        r.SetPacked(true);
        TBytes line(r.GetPtr(), r.GetPtr() + r.GetLen());
        sim.ClearRequestLog();
        udp.Send(line);
        serial.Send(line);
        ASSERT_TRUE(sim.WaitForRequests(2, SimTestWaitMs)) << k.Name;
        for (const TSimLogEntry& e : sim.GetRequestLog())
            EXPECT_EQ(e.Data, data) << k.Name;
        TBytes reply = udp.Datagram();
        ASSERT_GT(reply.size(), 3u) << k.Name;
        EXPECT_NE(reply[3], 15) << k.Name;
    }
    // The thirteenth and last cell sent, so a request cut short would show here.
    EXPECT_EQ(sim.Controller().GetCell(0x13 + 12).Number, 0xF1F2F311u + 12);
    EXPECT_EQ(sim.Controller().GetCell(0x13 + 12).Limit, 0x11);
    EXPECT_FALSE(sim.Controller().GetCell(0x2B).Used());
    EXPECT_EQ(sim.Controller().GetLink(0x11 + 39), (TSimLink { 0xF1, 0xF2, 0xF3, 0x11, 0x13 }));
    // One past the last link sent keeps its factory value. The empty request that ran last must
    // also have left the forty stored links alone.
    EXPECT_EQ(sim.Controller().GetLink(0x11 + 40), SimFactoryLink);
}

TEST(VeskSimulator, APresentedCardBecomesEventFortyAtTheControllersClock)
{
    TFakeClock clock(ClockTime);
    TVeskSimulator sim;
    // The event is written at index 100, where the next pointer stands, and the pointer then moves
    // on to 101.
    sim.Controller().SetEventPointers(100, 100);
    sim.PresentCard(0x00ABCDEF, 2);
    EXPECT_EQ(sim.Controller().GetEventNext(), 101);
    EXPECT_EQ(sim.Controller().GetEvent(100), SimMakeEvent(ClockTime, 40, 2, 0x00ABCDEF));
}
