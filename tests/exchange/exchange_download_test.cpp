// A download from a peer that forges: replies from another port of the
// controller's host never reach the configuration.

#include "tests/exchange/exchange_rig.h"

#include "platform/net/udp.h"
#include "protocol/vesk_poller.h"
#include "tests/support/loopback_peer.h"

namespace {

// The poll timer's period in the download below, milliseconds. On one loop
// with the simulator a reply is in before the next tick whatever the
// machine's load, so no wait runs out early.
constexpr int FastPoll = 2;

// The controller's memory, unlike the configuration's in every kind of
// record.
void FillController(TExchangeRig& rig)
{
    auto lock = rig.Sim.Lock();
    TSimController& c = rig.Sim.Controller();
    for (int i = 1; i <= static_cast<int>(CardCount); ++i) {
        TSimCell cell;
        cell.Flags = 1;
        cell.Number = static_cast<uint32_t>(5000000 + i);
        c.SetCell(i, cell);
    }
    TSimConfig cfg;
    cfg.FC = 4321;
    c.SetConfig(cfg);
    c.SetReader(1, { 2, 1, 0x81, 5, 6, 7, 1, 2 });
    c.SetTimeZone(2, { { TSimInterval { 8, 0, 17, 30, 0x3E, 0 } } });
    c.SetHoliday(9, { 1, { 8, 3, 25 } });
    c.SetLink(40, { 1, 2, 3, 4, 5 });
    c.SetOperator(7, { 0x0F, "opera7", "pw7" });
}

}

// Before every reply of the controller a datagram arrives from another port
// of the controller's own host, a well-formed reply to the same request
// carrying records of the forger's: each is dropped, and the download ends
// with the controller's records alone.
TEST(ExchangeDownloadForged, RepliesFromAnotherPortOfTheControllersHostNeverReachTheConfiguration)
{
    TExchangeRig rig(TSimTransport::stUdp, TSimRunMode::rmEventLoop);
    rig.Dlg->Timer->SetInterval(FastPoll);
    FillController(rig);
    TSimController forger;
    TSimConfig cfg;
    cfg.FC = 666;
    forger.SetConfig(cfg);
    for (int i = 1; i <= static_cast<int>(CardCount); ++i) {
        TSimCell cell;
        cell.Flags = 1;
        cell.Number = 666;
        forger.SetCell(i, cell);
    }
    forger.SetOperator(7, { 0xFF, "forged", "forged" });
    TUdpPeer forgery(RigHost);
    int forged = 0;
    // Runs as the request reaches the controller, before its reply goes.
    rig.Sim.OnRequest = [&](const TSimLogEntry& e) {
        TSimAnswer answer = forger.Handle(static_cast<uint8_t>(e.Code), e.Data, nullptr);
        if (!answer.Reply)
            return;
        TSimBytes frame = SimEscape(SimBuildFrame(SimReplyStart, RigAddr, answer.Code, answer.Data));
        forgery.SendTo(rig.Dlg->iVESK->GetPoller(0)->GetUdp()->GetLocalPort(), frame);
        ++forged;
    };

    rig.Run(xmDownload);
    rig.Sim.OnRequest = nullptr;

    EXPECT_EQ(rig.Status(), RigDone);
    EXPECT_EQ(rig.Dlg->GetFailedCommands(), 0);
    EXPECT_GE(forged, static_cast<int>(rig.Commands().size()));
    EXPECT_EQ(rig.Data.FController->FFC, 4321);
    int forgedCards = 0;
    rig.Data.FCards->ForEach([&](const TCardsCacheItem& card) { forgedCards += card.FNumber == 666; });
    EXPECT_EQ(forgedCards, 0);
    EXPECT_EQ(rig.Data.FCards->Find(10000)->FNumber, 5010000u);
    EXPECT_EQ(rig.Data.FOperators->Find(7)->FName, "opera7");
}
