/*
 * Exchanges datagrams between a UDP component and a plain peer socket, both on the loopback
 * address. Sending to a numeric address takes effect at once, while received datagrams are
 * announced by events and stay held in the component until they are read. The tests follow both
 * directions and then the failures: a port already taken, malformed hosts and too much unread
 * data. A failure goes to its event first and becomes an exception if no handler takes it.
 */
#include "platform/net/socket_error.h"
#include "platform/net/udp.h"

#include "tests/support/loopback_peer.h"
#include "tests/support/pump_loop.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Gives n consecutive byte values that wrap after 255: Bytes(521, 7) starts at 7 and is back at 0
// after 249 bytes. Lost or swapped bytes therefore show up in a comparison.
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 0)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// A component bound to loopback and aimed at its own peer, with a record of the datagrams
// announced. Its handler only notes sizes and sender and reads nothing, so the data stays pending.
struct TUdpFixture {
    TNMUDP Udp { nullptr };
    TUdpPeer Peer;
    std::vector<int> Sizes;
    std::string From;
    int FromPort { 0 };

    TUdpFixture()
    {
        Udp.SetLocalHost("127.0.0.1");
        // Port 0 lets the system choose a free port; GetLocalPort then gives the one chosen.
        Udp.SetLocalPort(0);
        Udp.SetRemoteHost("127.0.0.1");
        Udp.SetRemotePort(Peer.Port);
        Udp.OnDataReceived = [this](TObject* sender, int n, const std::string& ip, int port) {
            EXPECT_EQ(sender, &Udp);
            Sizes.push_back(n);
            From = ip;
            FromPort = port;
        };
    }
};

}

TEST(NMUDP, SendsOneDatagramToTheRemotePortFromTheLocalPort)
{
    TUdpFixture f;
    ASSERT_TRUE(f.Udp.GetBound());
    ASSERT_NE(f.Udp.GetLocalPort(), 0);
    int sent = 0;
    f.Udp.OnDataSend = [&](TObject*) { ++sent; };
    std::vector<uint8_t> frame { 0xF1, 0x01, 0x00, 0x0A, 0xC8, 0x62 };
    f.Udp.SendBuffer(frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(f.Peer.Receive(), frame);
    EXPECT_EQ(f.Peer.FromPort, f.Udp.GetLocalPort());
    EXPECT_EQ(sent, 1);
}

TEST(NMUDP, EveryDatagramIsReadWholeAndAnnouncedWithItsSender)
{
    TUdpFixture f;
    // The largest escaped reply is 521 bytes: more than a 512-byte work area.
    std::vector<uint8_t> big = Bytes(521, 7), small = Bytes(5, 200);
    f.Peer.SendTo(f.Udp.GetLocalPort(), big);
    f.Peer.SendTo(f.Udp.GetLocalPort(), small);
    ASSERT_TRUE(PumpUntil([&] { return f.Sizes.size() == 2; }));
    EXPECT_EQ(f.Sizes, (std::vector<int> { 521, 5 }));
    EXPECT_EQ(f.From, "127.0.0.1");
    EXPECT_EQ(f.FromPort, f.Peer.Port);
    // Both datagrams are still held, 521 + 5 bytes, because the handler read neither.
    EXPECT_EQ(f.Udp.GetPendingBytes(), 526);

    // Taken in pieces no larger than the reader's area, nothing is lost.
    std::vector<uint8_t> got;
    uint8_t area[512];
    for (int wanted : { 526, 526 }) {
        int count = wanted;
        // On entry count is what the caller wants, on return what it got, limited by the area and
        // by what is held. Asking for 526 twice gives 512 and then 14, the last 9 bytes of the big
        // datagram together with the 5 of the small one.
        f.Udp.ReadBuffer(area, 512, count);
        got.insert(got.end(), area, area + count);
    }
    EXPECT_EQ(got.size(), 526u);
    std::vector<uint8_t> expected = big;
    expected.insert(expected.end(), small.begin(), small.end());
    EXPECT_EQ(got, expected);
    int count = 10;
    f.Udp.ReadBuffer(area, 512, count);
    // Reading with nothing held gives a count of 0 and no error.
    EXPECT_EQ(count, 0);
}

TEST(NMUDP, APortHeldByAnotherProgramIsNotShared)
{
    TUdpFixture f;
    TNMUDP second(nullptr);
    std::string status;
    second.OnStatus = [&](TObject*, const std::string& text) { status = text; };
    second.SetLocalHost("127.0.0.1");
    second.SetLocalPort(f.Udp.GetLocalPort());
    EXPECT_FALSE(second.GetBound());
    EXPECT_NE(status.find("Cannot bind UDP port " + std::to_string(f.Udp.GetLocalPort())), std::string::npos) << status;
    EXPECT_NE(status.find("in use"), std::string::npos) << status;
    EXPECT_EQ(second.GetLastError(), status);

    // Nothing goes out from the wrong port, so no reply can go astray.
    second.SetRemotePort(f.Peer.Port);
    uint8_t byte = 1;
    // Cleared so that the next check sees the message of the send and not that of the failed bind.
    status.clear();
    second.SendBuffer(&byte, 1);
    EXPECT_NE(status.find("not bound"), std::string::npos) << status;
    EXPECT_TRUE(f.Peer.Receive(50).empty());
}

TEST(NMUDP, MalformedHostsAreInvalidAtOnce)
{
    // An empty host, a part above 255, too few parts and an empty part. None of them is taken for
    // a name to look up, so the error comes from SendBuffer itself, without any pumping.
    for (std::string host : { "", "256.1.1.1", "1.2.3", "10..0.1" }) {
        TUdpFixture f;
        f.Udp.SetRemoteHost(host);
        int invalid = 0;
        f.Udp.OnInvalidHost = [&](bool& handled) {
            ++invalid;
            handled = true;
        };
        uint8_t byte = 1;
        f.Udp.SendBuffer(&byte, 1);
        EXPECT_EQ(invalid, 1) << host;
        // With no handler to set handled, the same error leaves SendBuffer as an exception.
        f.Udp.OnInvalidHost = nullptr;
        EXPECT_THROW(f.Udp.SendBuffer(&byte, 1), ESocketError) << host;
    }
}

TEST(NMUDP, AHostNameIsLookedUpWithoutBlocking)
{
    TUdpFixture f;
    f.Udp.SetRemoteHost("localhost");
    std::vector<uint8_t> frame { 0xF1, 0x02 };
    f.Udp.SendBuffer(frame.data(), 2);
    // Sent before the loop has run, so both datagrams wait for the lookup and must then leave in
    // the order they were given.
    f.Udp.SendBuffer(frame.data(), 1);
    std::vector<std::vector<uint8_t>> got;
    ASSERT_TRUE(PumpUntil([&] {
        // Asks without waiting, since blocking here would keep the loop from finishing the lookup.
        if (WaitReadable(f.Peer.Fd, 0))
            got.push_back(f.Peer.Receive());
        return got.size() == 2;
    }));
    EXPECT_EQ(got[0], frame);
    EXPECT_EQ(got[1], std::vector<uint8_t> { 0xF1 });
}

TEST(NMUDP, DatagramsBeyondTheHoldLimitAreDroppedAndReported)
{
    TUdpFixture f;
    int invalid = 0;
    f.Udp.OnBufferInvalid = [&](bool& handled) {
        ++invalid;
        handled = true;
    };
    f.Peer.SendTo(f.Udp.GetLocalPort(), Bytes(40000));
    f.Peer.SendTo(f.Udp.GetLocalPort(), Bytes(40000));
    f.Peer.SendTo(f.Udp.GetLocalPort(), Bytes(3));
    // The first 40000 bytes are held, another 40000 would go over the limit and are dropped whole,
    // and the 3 that follow still fit: 40003 pending and one report.
    ASSERT_TRUE(PumpUntil([&] { return f.Sizes.size() == 2; }));
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(f.Sizes, (std::vector<int> { 40000, 3 }));
    EXPECT_EQ(f.Udp.GetPendingBytes(), 40003);
}

TEST(NMUDP, UnhandledOverflowReachesTheExceptionBarrier)
{
    std::string shown;
    TExceptionHandler old = SetExceptionHandler([&](const std::string& m) { shown = m; });
    TUdpFixture f;
    f.Peer.SendTo(f.Udp.GetLocalPort(), Bytes(60000));
    // 60000 bytes fit but 66000 do not, so the second datagram is dropped. With no OnBufferInvalid
    // set, that becomes an exception in the loop, which ends in the handler above.
    f.Peer.SendTo(f.Udp.GetLocalPort(), Bytes(6000));
    EXPECT_TRUE(PumpUntil([&] { return !shown.empty(); }));
    SetExceptionHandler(old);
    EXPECT_NE(shown.find("6000 bytes dropped"), std::string::npos) << shown;
}

TEST(NMUDP, AHandlerMayFreeTheComponent)
{
    TUdpPeer peer;
    auto udp = std::make_unique<TNMUDP>(nullptr);
    udp->SetLocalHost("127.0.0.1");
    udp->SetLocalPort(0);
    bool freed = false;
    udp->OnDataReceived = [&](TObject*, int, const std::string&, int) {
        udp.reset();
        freed = true;
    };
    peer.SendTo(udp->GetLocalPort(), Bytes(4));
    // A second datagram is waiting when the handler for the first frees the component, so the
    // receiving side must not go on to it.
    peer.SendTo(udp->GetLocalPort(), Bytes(4));
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
    ProcessMessages();
}
