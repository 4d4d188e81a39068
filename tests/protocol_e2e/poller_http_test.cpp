// The login and the connection's life on an HTTP link.

#include "tests/protocol_e2e/poller_rig.h"

namespace {

int CountCode(const std::vector<int>& codes, size_t from, int code)
{
    return static_cast<int>(std::count(codes.begin() + static_cast<long>(from), codes.end(), code));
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
    auto r = std::make_unique<TVeskRequest>();
    r->GetCfg(1);
    rig.Entry->AddRequest(std::move(r));
    for (int i = 0; i < 4 && rig.SimCodes().back() != vcGetCfg; ++i) {
        rig.Tick();
        ASSERT_TRUE(rig.AwaitRequests(rig.Sim.GetRequestLog().size() + 1));
        if (rig.SimCodes().back() != vcGetCfg) {
            ASSERT_TRUE(rig.AwaitReply());
        }
    }
    ASSERT_EQ(rig.SimCodes().back(), vcGetCfg);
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
