// What a user trying the program meets first: a fresh simulator holds a
// new controller's settings, reader mode 0 changes nothing, the HTTP side
// answers the commands that have no error reply before a login, stays up
// when it runs out of file descriptors and lets idle connections go, and
// the vesksim program takes a card presented by hand.
#include "tests/support/built_program.h"
#include "tests/support/sim_program.h"
#include "tests/support/vesk_frames.h"
#include "tests/tools/sim_clients.h"
#include "tools/simulator/vesk_simulator.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace {

// A reply frame as it was before escaping for the line.
TBytes Unescaped(const TBytes& line)
{
    TBytes out;
    for (size_t i = 0; i < line.size(); ++i)
        out.push_back(i > 0 && line[i] == VeskEscape && i + 1 < line.size() ? static_cast<uint8_t>(~line[++i]) : line[i]);
    return out;
}

}

TEST(SimDefaults, AFreshControllerHoldsTheFactorySettings)
{
    TSimController c;
    for (int r = 0; r < SimReaderCount; ++r)
        EXPECT_EQ(c.GetReader(r), (TSimReader { 1, 0, 0, 30, 3, 0, 0, 0 })) << r;
    for (int l = 0; l < SimLinkCount; ++l)
        EXPECT_EQ(c.GetLink(l).Msg, 255) << l;
    EXPECT_EQ(c.GetConfig(), (TSimConfig { 0, 4, 5, 0, 0xF0, 0, 0, 16, 8, 0, 16 }));
    EXPECT_EQ(c.GetReaderModes(), (TSimReaderModes { 1, 1, 1, 1 }));
    EXPECT_FALSE(c.GetCell(1).Used());
    EXPECT_EQ(c.GetTimeZone(0), TSimTimeZone {});
    EXPECT_EQ(c.GetOperator(0), TSimOperator {});
    // Nothing of it is written to a memory file, and what differs from it
    // (a zero record included) comes back.
    EXPECT_EQ(c.SaveToText(), "# simulated controller memory\nevents 0 0\n");
    c.SetReader(2, TSimReader {});
    c.SetLink(7, TSimLink {});
    c.SetConfig(TSimConfig {});
    c.SetReaderModes({ 1, 0, 8, 1 });
    TSimController back;
    back.LoadFromText(c.SaveToText(), "memory");
    EXPECT_EQ(back.GetReader(2), TSimReader {});
    EXPECT_EQ(back.GetReader(1), SimFactoryReader);
    EXPECT_EQ(back.GetLink(7), TSimLink {});
    EXPECT_EQ(back.GetConfig(), TSimConfig {});
    EXPECT_EQ(back.GetReaderModes(), (TSimReaderModes { 1, 0, 8, 1 }));
}

TEST(SimDefaults, ReaderModeZeroLeavesThatReaderAsItIs)
{
    struct TCase {
        TSimReaderModes Before;
        TSimBytes Asked;
        TSimReaderModes After;
    };
    const std::vector<TCase> cases = {
        { { 1, 1, 1, 1 }, { 0, 0, 0, 0 }, { 1, 1, 1, 1 } },
        { { 1, 2, 3, 4 }, { 8, 0, 0, 7 }, { 8, 2, 3, 7 } },
        { { 8, 8, 8, 8 }, { 5, 6, 7, 1 }, { 5, 6, 7, 1 } },
        { { 3, 5, 6, 7 }, { 0, 1, 0, 2 }, { 3, 1, 6, 2 } },
    };
    for (const TCase& k : cases) {
        TSimController c;
        c.SetReaderModes(k.Before);
        TSimAnswer a = c.Handle(scSetRdrModes, k.Asked, nullptr);
        EXPECT_EQ(a.Code, srcRdrModes);
        EXPECT_EQ(a.Data, TSimBytes(k.After.begin(), k.After.end())) << "the reply gives the modes in force";
        EXPECT_EQ(c.GetReaderModes(), k.After);
    }
}

TEST(SimDefaults, OverHttpTheCommandsWithoutAnErrorReplyAreAnsweredBeforeALogin)
{
    TVeskSimulator sim;
    int port = sim.ListenHttp("127.0.0.1", 0);
    sim.Controller().SetOperator(0, { 0xFF, "admin", "secret" });
    sim.Controller().SetInfo(1, 10000, 65535);
    struct TCase {
        uint8_t Command;
        uint8_t Reply;
    };
    // The clock, the state and code 26 with their own replies; a command
    // that has an error reply still needs the login.
    const std::vector<TCase> cases = { { 10, 5 }, { 31, 17 }, { 26, 13 }, { 20, 15 }, { 6, 15 }, { 45, 15 } };
    THttpClient client("127.0.0.1", port);
    ASSERT_TRUE(client.Connected());
    for (const TCase& k : cases) {
        client.Get(Request(1, k.Command, k.Command == 45 ? TBytes { 0 } : TBytes {}));
        TBytes reply = Unescaped(HexBody(client.Response()));
        ASSERT_GE(reply.size(), 5u) << int { k.Command };
        EXPECT_EQ(reply[3], k.Reply) << "command " << int { k.Command };
        if (k.Reply == 15) {
            EXPECT_EQ(reply[4], SimErrorNoRights) << int { k.Command };
        }
    }
}

TEST(SimDefaults, IdleHttpConnectionsAreClosed)
{
    TVeskSimulator sim;
    int port = sim.ListenHttp("127.0.0.1", 0);
    sim.SetHttpIdleTimeout(150);
    sim.Controller().SetLoginRequired(false);
    THttpClient quiet("127.0.0.1", port);
    THttpClient busy("127.0.0.1", port);
    ASSERT_TRUE(quiet.Connected() && busy.Connected());
    busy.Get(Request(1, 10));
    EXPECT_EQ(HexBody(busy.Response())[3], 5);
    EXPECT_TRUE(PumpUntil([&] { return quiet.Closed() && busy.Closed(); }));
    EXPECT_TRUE(PumpUntil([&] { return sim.GetHttpConnectionCount() == 0; }));
    // The simulator still takes new connections.
    THttpClient next("127.0.0.1", port);
    next.Get(Request(1, 10));
    EXPECT_EQ(HexBody(next.Response())[3], 5);
}

namespace {

// The soft limit of open files, put back when the test ends.
class TFileLimit {
public:
    TFileLimit() { getrlimit(RLIMIT_NOFILE, &FSaved); }
    ~TFileLimit() { Restore(); }
    TFileLimit(const TFileLimit&) = delete;
    TFileLimit& operator=(const TFileLimit&) = delete;

    // No descriptor can be opened any more: the lowest free number is the
    // limit.
    bool Exhaust()
    {
        int lowest = dup(0);
        if (lowest < 0)
            return false;
        close(lowest);
        rlimit r = FSaved;
        r.rlim_cur = static_cast<rlim_t>(lowest);
        return setrlimit(RLIMIT_NOFILE, &r) == 0;
    }
    void Restore() { setrlimit(RLIMIT_NOFILE, &FSaved); }

private:
    rlimit FSaved {};
};

}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VESK_TEST_SANITIZED 1
#endif

TEST(SimDefaults, OutOfFileDescriptorsTheAcceptLoopPausesAndRecovers)
{
#ifdef VESK_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers' own checks need file descriptors, which this test takes away";
#endif
    TVeskSimulator sim;
    int port = sim.ListenHttp("127.0.0.1", 0);
    sim.Controller().SetLoginRequired(false);
    TFileLimit limit;
    // The clients connect before the simulator can take them: the system
    // queues them for accept.
    std::vector<std::unique_ptr<THttpClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<THttpClient>("127.0.0.1", port));
        ASSERT_TRUE(clients.back()->Connected());
    }
    ASSERT_TRUE(limit.Exhaust());
    // The waiting connections cannot be taken: the simulator stops watching
    // for them instead of trying again at once, for ever.
    EXPECT_TRUE(PumpUntil([&] { return sim.GetHttpAcceptPaused(); }));
    EXPECT_EQ(sim.GetHttpConnectionCount(), 0);
    limit.Restore();
    // Descriptors are back: every waiting connection is taken and answered.
    for (auto& c : clients) {
        c->Get(Request(1, 10));
        TBytes reply = HexBody(c->Response());
        ASSERT_GE(reply.size(), 4u);
        EXPECT_EQ(reply[3], 5);
    }
    EXPECT_FALSE(sim.GetHttpAcceptPaused());
    EXPECT_EQ(sim.GetHttpConnectionCount(), 3);
}

namespace {

// One request and its reply on a plain blocking UDP socket.
TBytes AskDefaults(int port, const TBytes& request)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    timeval bound { SimTestWaitMs / 1000, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_in to = Loopback("127.0.0.1", port);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    uint8_t buf[600];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    close(fd);
    return n > 0 ? TBytes(buf, buf + n) : TBytes();
}

}

TEST(SimDefaults, TheProgramTakesACardPresentedByHand)
{
    TSimProgram program(VesksimPath(), { "--udp", "127.0.0.1:0" });
    ASSERT_TRUE(program.Started());
    std::string port = program.ValueAfter("UDP: 127.0.0.1:");
    ASSERT_FALSE(port.empty()) << program.Output();
    program.ReadUntil("Stop with Ctrl+C.");

    struct TCase {
        const char* Line;
        const char* Answer;
    };
    const std::vector<TCase> refused = {
        { "card", "Not understood: \"card\"" },
        { "card 12x", "Not understood: \"card 12x\"" },
        { "card 4294967296", "Not understood: \"card 4294967296\"" },
        { "card 5 4", "Not understood: \"card 5 4\"" },
        { "card 5 1 extra", "Not understood: \"card 5 1 extra\"" },
        { "show 5", "Not understood: \"show 5\"" },
    };
    for (const TCase& k : refused) {
        ASSERT_TRUE(program.WriteLine(k.Line));
        EXPECT_NE(program.ReadUntil(k.Answer).find(k.Answer), std::string::npos) << program.Output();
    }
    ASSERT_TRUE(program.WriteLine("card 4000000123 2"));
    EXPECT_NE(program.ReadUntil("Card 4000000123 presented at reader 2.").find("Card 4000000123 presented at reader 2."),
        std::string::npos)
        << program.Output();
    ASSERT_TRUE(program.WriteLine("card 77"));
    EXPECT_NE(program.ReadUntil("Card 77 presented at reader 0.").find("Card 77 presented at reader 0."),
        std::string::npos);

    // The controller holds the two card-read events and nothing else.
    TBytes state = Unescaped(AskDefaults(std::stoi(port), Request(1, 31)));
    ASSERT_GE(state.size(), 12u);
    EXPECT_EQ(state[3], 17);
    EXPECT_EQ(state[10], 2) << "next event index";
    TBytes events = Unescaped(AskDefaults(std::stoi(port), Request(1, 32, Hex("00 00 05"))));
    ASSERT_GE(events.size(), 4u + 2 + 2 * 12);
    EXPECT_EQ(events[3], 18);
    auto eventAt = [&](size_t i) { return TBytes(events.begin() + 6 + 12 * i + 6, events.begin() + 6 + 12 * i + 12); };
    EXPECT_EQ(eventAt(0), Hex("28 02 7B 28 6B EE"));
    EXPECT_EQ(eventAt(1), Hex("28 00 4D 00 00 00"));
    EXPECT_EQ(program.Stop(SIGINT), 0);
}
