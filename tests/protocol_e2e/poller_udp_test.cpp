// The poller's UDP side against controllers played by the test: replies
// the simulator would never send, and senders that are not the controller.

#include "platform/net/udp.h"
#include "protocol/vesk_poller.h"
#include "tests/protocol_e2e/poller_rig.h"
#include "tests/support/vesk_frames.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A datagram socket on one loopback address and port, the port chosen by
// the system when 0.
class TLoopbackUdp {
public:
    explicit TLoopbackUdp(const std::string& host, int port = 0)
    {
        Fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        Bound = bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        socklen_t len = sizeof a;
        getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &len);
        Port = ntohs(a.sin_port);
    }
    ~TLoopbackUdp() { close(Fd); }
    TLoopbackUdp(const TLoopbackUdp&) = delete;
    TLoopbackUdp& operator=(const TLoopbackUdp&) = delete;

    void SendTo(int port, const TBytes& bytes) const
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        sendto(Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next request, pumping the loop while it is on its way.
    TBytes Receive()
    {
        TBytes got;
        PumpUntil([&] {
            uint8_t buf[2048];
            ssize_t n = recv(Fd, buf, sizeof buf, 0);
            if (n > 0)
                got.assign(buf, buf + n);
            return n > 0;
        });
        return got;
    }

    int Fd { -1 };
    int Port { 0 };
    bool Bound { false };
};

constexpr const char* ControllerHost = "127.0.0.7";

TBytes Reply(uint8_t code, const TBytes& data)
{
    return Escape(MakeFrame(VeskReplyStart, 1, code, data));
}

const TBytes TimeData = Hex("0C 0C 1A 0A 14 1E");

// A poller whose one entry is the controller at ControllerHost.
struct TUdpRig {
    TFakeMonotonicClock Mono;
    TTempFolder Dir { "vesk-poller" };
    TLoopbackUdp Controller { ControllerHost };
    TVeskList List;
    TVeskListItem* Entry { nullptr };
    TRecorder Rec;
    TVeskPoller Poller { ctUDP, "0", nullptr };

    TUdpRig()
    {
        auto entry = std::make_unique<TVeskListItem>(0, 1, 0, ctUDP, ControllerHost);
        Entry = entry.get();
        List.Add(entry);
        Poller.SetList(&List);
        Poller.SetRemotePort(Controller.Port);
        std::ofstream(Dir.File("vesk.log")).flush();
        Poller.SetLogFileName(Dir.File("vesk.log"));
        Rec.Hook(Poller);
        Poller.SetActive(true);
    }
    int LocalPort() const { return Poller.GetUdp()->GetLocalPort(); }
    // Ticks; the request that goes out is returned as the controller got it.
    TBytes TickAndReceive()
    {
        Poller.TimerTick();
        return Controller.Receive();
    }
    void Answer(const TBytes& reply)
    {
        int before = Poller.GetArrivedBytes();
        Controller.SendTo(LocalPort(), reply);
        ASSERT_TRUE(PumpUntil([&] { return Poller.GetArrivedBytes() >= before + static_cast<int>(reply.size()); }));
    }
    std::string LogText() const
    {
        std::ifstream in(Dir.File("vesk.log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

}

// A reply counts only from the host and the port the request went to: any
// other program on the controller's host, or a forger on the segment, could
// otherwise answer in its place.
TEST(PollerUdp, OnlyTheControllersHostAndPortMayAnswer)
{
    struct TCase {
        const char* Name;
        const char* Host;
        bool ControllerPort;
        bool Taken;
    };
    const TCase cases[] = {
        { "the controller", ControllerHost, true, true },
        { "another port of the controller's host", ControllerHost, false, false },
        { "another host on the controller's port", "127.0.0.9", true, false },
        { "another host and port", "127.0.0.9", false, false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUdpRig rig;
        ASSERT_EQ(rig.TickAndReceive(), Hex("F1 01 00 0A C8 62"));
        std::unique_ptr<TLoopbackUdp> other;
        const TLoopbackUdp* sender = &rig.Controller;
        if (std::string(c.Host) != ControllerHost || !c.ControllerPort) {
            other = std::make_unique<TLoopbackUdp>(c.Host, c.ControllerPort ? rig.Controller.Port : 0);
            ASSERT_TRUE(other->Bound);
            sender = other.get();
        }
        TBytes reply = Reply(vrTime, TimeData);
        sender->SendTo(rig.LocalPort(), reply);
        if (c.Taken) {
            ASSERT_TRUE(PumpUntil([&] { return rig.Poller.GetArrivedBytes() == static_cast<int>(reply.size()); }));
            rig.Poller.TimerTick();
            EXPECT_EQ(rig.Rec.Log, (std::vector<std::string> { "comm 0 1", "time" }));
            continue;
        }
        std::string note = std::string("from ") + c.Host + ":" + std::to_string(sender->Port) + " ignored";
        ASSERT_TRUE(PumpUntil([&] { return rig.LogText().find(note) != std::string::npos; })) << rig.LogText();
        EXPECT_EQ(rig.Poller.GetArrivedBytes(), 0);
        rig.Poller.TimerTick();
        EXPECT_TRUE(rig.Rec.Log.empty());
        EXPECT_EQ(rig.Entry->GetState(), TLinkState::Undetermined);
    }
}

TEST(PollerUdp, DatagramsWaitingTogetherAreAllKeptForTheTick)
{
    TUdpRig rig;
    rig.TickAndReceive();
    TBytes reply = Reply(vrTime, TimeData);
    TBytes first(reply.begin(), reply.begin() + 4);
    TBytes second(reply.begin() + 4, reply.end());
    rig.Answer(first);
    rig.Answer(second);
    EXPECT_EQ(rig.Poller.GetArrivedBytes(), static_cast<int>(reply.size()));
    rig.Poller.TimerTick();
    std::vector<std::string> expected { "comm 0 1", "time" };
    EXPECT_EQ(rig.Rec.Log, expected);
}

TEST(PollerUdp, APairedReplyThatDoesNotParseCountsAnErrorAndSkipsTheCommand)
{
    TUdpRig rig;
    auto r = std::make_unique<TVeskRequest>();
    r->GetCfg(1);
    rig.Entry->AddRequest(std::move(r));
    rig.TickAndReceive();
    rig.Answer(Reply(vrTime, TimeData));
    TBytes asked = rig.TickAndReceive();
    ASSERT_EQ(asked.at(3), vcGetCfg);
    // Pairs with the request, but two bytes are no settings record.
    rig.Answer(Reply(vrCfg, Hex("01 02")));
    TBytes next = rig.TickAndReceive();
    EXPECT_NE(next.at(3), vcGetCfg) << "skipped, not resent";
    EXPECT_EQ(rig.Entry->FErrors, 1);
    EXPECT_EQ(rig.Entry->FSkipped, 1);
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Online);
    std::vector<std::string> expected { "comm 0 1", "time" };
    EXPECT_EQ(rig.Rec.Log, expected);
}

TEST(PollerUdp, AControllerThatNeverAnswersSensiblyNeverCountsAsLinkedAndReachesTheErrorLimit)
{
    TUdpRig rig;
    // A state reply cut short: it pairs with nothing at first (a clock
    // read) and then with the idle polls, and never parses.
    for (int bad = 0; bad <= TVeskPoller::DefaultMaxError; ++bad) {
        rig.TickAndReceive();
        rig.Answer(Reply(vrStateEx, Hex("01")));
        EXPECT_EQ(rig.Entry->FErrors, bad);
    }
    TBytes next = rig.TickAndReceive();
    EXPECT_EQ(next, Hex("F1 01 00 0A C8 62")) << "reset: the clock read goes first again";
    std::vector<std::string> expected { "comm 0 0" };
    EXPECT_EQ(rig.Rec.Log, expected);
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Offline);
}

TEST(PollerUdp, ATickEnteredAgainFromAHandlerDoesNothing)
{
    TUdpRig rig;
    int nestedSends = -1;
    // A handler that runs a message loop of its own, in which the window
    // timer ticks the poller again.
    rig.Poller.OnTime = [&](TObject*, int, TDateTime) {
        int before = static_cast<int>(rig.Rec.Sent.size());
        rig.Poller.TimerTick();
        nestedSends = static_cast<int>(rig.Rec.Sent.size()) - before;
    };
    rig.TickAndReceive();
    rig.Answer(Reply(vrTime, TimeData));
    TBytes next = rig.TickAndReceive();
    EXPECT_EQ(nestedSends, 0);
    EXPECT_EQ(next.at(3), vcGetStateEx);
    EXPECT_EQ(rig.Rec.Sent.size(), 2u) << "the outer tick sent the next request, once";
}

TEST(PollerUdp, AReplyHandlerThatTakesTheReplyStopsItsTypedEvent)
{
    TUdpRig rig;
    std::vector<int> taken;
    rig.Poller.OnReply = [&](TObject*, int, TVeskReply* reply, bool& handled) {
        taken.push_back(reply->GetCode());
        handled = true;
    };
    rig.TickAndReceive();
    rig.Answer(Reply(vrTime, TimeData));
    TBytes next = rig.TickAndReceive();
    EXPECT_EQ(taken, std::vector<int> { vrTime });
    std::vector<std::string> expected { "comm 0 1" };
    EXPECT_EQ(rig.Rec.Log, expected) << "no time event";
    EXPECT_EQ(next.at(3), vcGetStateEx) << "the next request goes as usual";
}
