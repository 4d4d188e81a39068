// The login and the connection's life on an HTTP link.

#include "tests/protocol_e2e/poller_rig.h"

namespace {

int CountCode(const std::vector<int>& codes, size_t from, int code)
{
    return static_cast<int>(std::count(codes.begin() + static_cast<long>(from), codes.end(), code));
}

// Queues a settings read and ticks, each answer awaited, until it has gone
// out; false when it did not.
bool AskForCfg(TPollerRig& rig)
{
    auto r = std::make_unique<TVeskRequest>();
    r->GetCfg(1);
    rig.Entry->AddRequest(std::move(r));
    for (int i = 0; i < 4 && rig.SimCodes().back() != vcGetCfg; ++i) {
        rig.Tick();
        if (!rig.AwaitRequests(rig.Sim.GetRequestLog().size() + 1))
            return false;
        if (rig.SimCodes().back() != vcGetCfg && !rig.AwaitReply())
            return false;
    }
    return rig.SimCodes().back() == vcGetCfg;
}

// Ticks the poller as its timer would, the test's clock passing the pause
// before each new connection, until done() holds or the steps run out.
// Each tick that sends a request waits for its answer or for the
// connection to go.
template<typename F>
void RunHttp(TPollerRig& rig, F done, int steps = 60)
{
    for (int step = 0; step < steps && !done(); ++step) {
        if (!rig.Poller->GetHttp()->GetConnected()) {
            PassHttpDelay(rig);
            rig.Tick();
            PumpUntil([&] { return rig.Poller->GetHttp()->GetConnected(); }, 2000);
            continue;
        }
        rig.Tick();
        PumpUntil([&] { return rig.Poller->GetArrivedBytes() > 0 || !rig.Poller->GetHttp()->GetConnected(); }, 2000);
    }
}

}

TEST(PollerHttp, ARefusedLoginBringsTheLinkDownAndTheLoginGoesAgain)
{
    TPollerRig rig(TSimTransport::stHttp);
    rig.Entry->FPassword = "wrong";
    rig.Activate();
    rig.Cycle();
    rig.Tick();
    std::vector<std::string> expected { "comm 0 0", "error 3 46" };
    EXPECT_EQ(rig.Rec.Log, expected);
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Offline);
    EXPECT_TRUE(rig.Entry->FNeedLogin);
    ASSERT_TRUE(rig.AwaitRequests(2));
    std::vector<int> logins { vcSetLogin, vcSetLogin };
    EXPECT_EQ(rig.SimCodes(), logins);
}

TEST(PollerHttp, ALoginAnsweredWithAWrongCodeRaisesNoLinkStateAndIsSentAgain)
{
    TPollerRig rig(TSimTransport::stHttp);
    rig.Sim.AddFault({ TSimFaultKind::fkWrongCode, 1, vcSetLogin, 0, -1, {} });
    rig.Activate();
    rig.Cycle();
    rig.Tick();
    EXPECT_TRUE(rig.Rec.Log.empty()) << "no link state from a reply that answers nothing";
    EXPECT_EQ(rig.Entry->FErrors, 1);
    EXPECT_EQ(rig.Entry->FSkipped, 0) << "a login is no command of the transfer";
    ASSERT_TRUE(rig.AwaitRequests(2));
    ASSERT_TRUE(rig.AwaitReply());
    rig.Tick();
    std::vector<std::string> expected { "comm 0 1", "ok 46" };
    EXPECT_EQ(rig.Rec.Log, expected);
    EXPECT_EQ(rig.Entry->FErrors, 0);
}

TEST(PollerHttp, AfterAReconnectionTheLoginGoesFirstAndTheInterruptedRequestOnce)
{
    TPollerRig rig(TSimTransport::stHttp);
    rig.BringUp();
    rig.Sim.AddFault({ TSimFaultKind::fkClose, 1, vcGetCfg, 0, -1, {} });
    ASSERT_TRUE(AskForCfg(rig));
    size_t cfgSent = rig.Sim.GetRequestLog().size();
    // The controller drops the connection instead of answering.
    ASSERT_TRUE(PumpUntil([&] { return !rig.Poller->GetHttp()->GetConnected(); }));
    EXPECT_TRUE(rig.Entry->FNeedLogin);
    EXPECT_EQ(rig.Entry->FRequest, nullptr);
    ASSERT_EQ(rig.Entry->FCommands->GetCount(), 1) << "the request waits at the head of its queue";

    // While the connection is down the login waits in the transport, and a
    // time-out adds no copy of it.
    rig.Tick();
    int unsent = rig.Poller->GetHttp()->GetUnsentBytes();
    EXPECT_GT(unsent, 0);
    PassHttpDelay(rig);
    rig.Tick(); // the pause is over: connecting again; the login timed out
    EXPECT_EQ(rig.Entry->FAttempts, 1);
    EXPECT_EQ(rig.Poller->GetHttp()->GetUnsentBytes(), unsent);
    ASSERT_TRUE(PumpUntil([&] { return rig.Poller->GetHttp()->GetConnected(); }));
    size_t reconnected = rig.Sim.GetRequestLog().size();
    EXPECT_EQ(reconnected, cfgSent) << "nothing reached the controller while down";

    for (int i = 0; i < 4 && rig.Rec.Count("cfg 0") == 0; ++i)
        rig.Cycle();
    rig.Tick();
    ASSERT_EQ(rig.Rec.Count("cfg 0"), 1);
    std::vector<int> codes = rig.SimCodes();
    EXPECT_EQ(codes[reconnected], vcSetLogin);
    EXPECT_EQ(CountCode(codes, reconnected, vcSetLogin), 1);
    EXPECT_EQ(CountCode(codes, reconnected, vcGetCfg), 1);
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Online);
    EXPECT_EQ(rig.Entry->FErrors, 0);
    EXPECT_EQ(rig.Entry->FAttempts, 0);
}

// A controller that drops the connection whenever it is asked one command:
// each lost connection is a failed attempt of that command, which the login
// of the next connection does not clear, and at the attempt limit the
// controller is given up as a silent one is.
TEST(PollerHttp, AControllerThatDropsTheConnectionOnOneRequestEveryTimeIsGivenUpAtTheAttemptLimit)
{
    TPollerRig rig(TSimTransport::stHttp);
    std::ofstream(rig.Dir.File("vesk.log")).flush();
    rig.BringUp();
    rig.Sim.AddFault({ TSimFaultKind::fkClose, -1, vcGetCfg, 0, -1, {} });
    ASSERT_TRUE(AskForCfg(rig));

    RunHttp(rig, [&] { return rig.Rec.Count("comm 0 0") > 0; });

    EXPECT_EQ(rig.Rec.Count("comm 0 0"), 1);
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Offline);
    std::vector<int> codes = rig.SimCodes();
    EXPECT_EQ(CountCode(codes, 0, vcGetCfg), TVeskPoller::DefaultMaxConnect);
    EXPECT_EQ(rig.Rec.Count("ok 46"), TVeskPoller::DefaultMaxConnect) << "a login on each connection, accepted";
    EXPECT_NE(rig.LogText().find("DISCONNECT BY MAX CONNECT 3"), std::string::npos) << rig.LogText();
    EXPECT_EQ(rig.Rec.Count("cfg 0"), 0);
}

// The answer came and then the connection closed: the answer is taken and
// the request was not lost, so it is neither counted nor asked again.
TEST(PollerHttp, AReplyThatCameBeforeTheConnectionClosedStillAnswersItsRequest)
{
    TPollerRig rig(TSimTransport::stHttp);
    rig.BringUp();
    rig.Sim.AddFault({ TSimFaultKind::fkCloseAfter, 1, vcGetCfg, 0, -1, {} });
    ASSERT_TRUE(AskForCfg(rig));
    // The reply and the close are both in before the next tick.
    ASSERT_TRUE(PumpUntil([&] { return !rig.Poller->GetHttp()->GetConnected(); }));
    ASSERT_GT(rig.Poller->GetArrivedBytes(), 0);

    RunHttp(rig, [&] { return rig.Poller->GetHttp()->GetConnected(); });
    for (int i = 0; i < 2; ++i) {
        rig.Cycle();
        rig.Tick();
    }

    EXPECT_EQ(rig.Rec.Count("cfg 0"), 1);
    EXPECT_EQ(CountCode(rig.SimCodes(), 0, vcGetCfg), 1);
    EXPECT_EQ(rig.Rec.Count("ok 46"), 2) << "the next connection logged in";
    EXPECT_EQ(rig.Entry->FErrors, 0);
    EXPECT_EQ(rig.Entry->FAttempts, 0);
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Online);
}
