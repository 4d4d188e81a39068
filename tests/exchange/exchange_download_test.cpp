// A download is all or nothing: stopped anywhere, it leaves the
// configuration and its modified flags as they were, and only a whole one
// replaces them; replies forged from another port of the controller's host
// never reach the configuration.

#include "tests/exchange/exchange_rig.h"

#include "platform/loop/event_loop.h"
#include "platform/net/udp.h"
#include "protocol/vesk_poller.h"
#include "tests/support/loopback_peer.h"

#include <algorithm>

namespace {

const char* const DownloadInterrupted = "Обмен с контроллером прерван, конфигурация не изменена";

// The poll timer's period in the downloads below, milliseconds: whole or
// nearly whole downloads stay short. On one loop with the simulator a reply
// is in before the next tick whatever the machine's load, so no wait runs
// out early.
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
    SetOtherRecords(c);
    c.SetOperator(7, { 0x0F, "opera7", "pw7" });
}

// The user's configuration: edited, not saved, some items marked modified.
void EditConfiguration(TFileData& data)
{
    KeepLogin(data);
    TCardsCacheItem* first = data.FCards->Find(1);
    first->SetUsed(true);
    first->FNumber = 111;
    first->FName = "Иванов";
    first->FModified = 1;
    data.FCards->Find(9999)->FNumber = 999;
    data.FReaders->Find(1)->FModified = 1;
    data.FHolidays->Find(9)->FModified = 1;
    data.FOperators->Find(7)->FName = "свой";
    data.FController->FFC = 77;
    data.FController->FModified = 1;
}

// Every modified flag of the configuration, in file order.
std::string ModifiedFlags(TFileData& data)
{
    std::string flags;
    auto add = [&](const auto& item) { flags += static_cast<char>('0' + item.FModified); };
    data.FCards->ForEach(add);
    data.FReaders->ForEach(add);
    data.FTimeZones->ForEach(add);
    data.FHolidays->ForEach(add);
    data.FLinks->ForEach(add);
    add(*data.FController);
    add(*data.FReaderModes);
    data.FOperators->ForEach(add);
    return flags;
}

class ExchangeDownload : public testing::TestWithParam<TSimTransport> {};

INSTANTIATE_TEST_SUITE_P(Transports, ExchangeDownload,
    testing::Values(TSimTransport::stUdp, TSimTransport::stHttp, TSimTransport::stSerial),
    [](const testing::TestParamInfo<TSimTransport>& info) { return std::string(TransportName(info.param)); });

}

// The user closes the window early (the second command, the reader modes),
// among the cards, and when the last run of cards has been asked for: each
// time the configuration, its modified flags and the bytes it would be saved
// as are those from before, and the status line says so. A whole download
// then replaces the records and still leaves every modified flag alone.
TEST_P(ExchangeDownload, StoppedAnywhereItLeavesTheConfigurationAsItWasAndAWholeOneReplacesIt)
{
    // The simulator on the program's loop: the user's click comes there.
    TExchangeRig rig(GetParam(), TSimRunMode::rmEventLoop);
    rig.Dlg->Timer->SetInterval(FastPoll);
    FillController(rig);
    EditConfiguration(rig.Data);
    const std::string bytes = rig.Data.SaveToBytes();
    const std::string flags = ModifiedFlags(rig.Data);
    TVeskRequestList list;
    rig.Data.BuildDownloadList(RigAddr, list);
    const int cellRuns = static_cast<int>(std::count_if(list.begin(), list.end(),
        [](const auto& r) { return r->GetCode() == vcGetCell; }));
    ASSERT_GT(cellRuns, 100);

    struct TPoint {
        const char* Name;
        int Code; // -1: any command
        int Nth;
    };
    const TPoint points[] = {
        { "early", -1, 2 },
        { "in the cards", vcGetCell, 100 },
        { "at the end", vcGetCell, cellRuns },
    };
    for (const TPoint& p : points) {
        SCOPED_TRACE(p.Name);
        int seen = 0;
        rig.Sim.OnRequest = [&](const TSimLogEntry& e) {
            if (IsPollCode(e.Code) || (p.Code >= 0 && e.Code != p.Code))
                return;
            if (++seen == p.Nth)
                PostDeferred([&] { rig.Dlg->bClose->Click(); });
        };

        rig.Run(xmDownload);
        rig.Sim.OnRequest = nullptr;

        EXPECT_GE(seen, p.Nth);
        EXPECT_EQ(rig.Status(), DownloadInterrupted);
        EXPECT_FALSE(rig.Dlg->GetSucceeded());
        EXPECT_FALSE(rig.Dlg->GetConfigurationReplaced());
        EXPECT_TRUE(rig.Data.SaveToBytes() == bytes) << "the configuration changed";
        EXPECT_TRUE(ModifiedFlags(rig.Data) == flags) << "a modified flag changed";
        EXPECT_EQ(rig.Data.FController->FFC, 77);
        EXPECT_EQ(rig.Data.FCards->Find(1)->FNumber, 111u);
    }

    rig.Run(xmDownload);

    EXPECT_EQ(rig.Status(), RigDone);
    EXPECT_TRUE(rig.Dlg->GetConfigurationReplaced());
    EXPECT_FALSE(rig.Data.SaveToBytes() == bytes);
    EXPECT_EQ(rig.Data.FController->FFC, 4321);
    EXPECT_EQ(rig.Data.FCards->Find(1)->FNumber, 5000001u);
    EXPECT_EQ(rig.Data.FCards->Find(9999)->FNumber, 5009999u);
    EXPECT_EQ(rig.Data.FCards->Find(1)->FName, "Иванов") << "the holder's name is the configuration's own";
    EXPECT_EQ(rig.Data.FOperators->Find(7)->FName, "opera7");
    EXPECT_EQ(rig.Data.FReaders->Find(1)->FLockerTime, 6);
    EXPECT_TRUE(ModifiedFlags(rig.Data) == flags) << "a download touches no modified flag";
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
