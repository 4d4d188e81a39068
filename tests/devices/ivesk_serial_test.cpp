// The older protocol component over a serial line whose far end is a
// controller played by the test on a pseudo-terminal.
#include "tests/devices/ivesk_rig.h"

#include "tests/support/fake_serial_port.h"
#include "tests/support/fake_services.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace ivesk {

namespace {

std::vector<int> Codes(const std::vector<TBytes>& frames)
{
    std::vector<int> codes;
    for (const TBytes& f : frames)
        codes.push_back(f.size() > 3 ? f[3] : -1);
    return codes;
}

}

TEST(IveskSerial, IdleTurnsAskTheStateTenTimesThenTheClock)
{
    TSerialRig rig;
    for (int i = 0; i < 22; ++i)
        ASSERT_TRUE(rig.Exchange()) << i;
    // Activation queues a clock request; then ten state requests and the
    // clock, over and over.
    std::vector<int> expected { 10 };
    for (int round = 0; round < 2; ++round) {
        expected.insert(expected.end(), 10, 1);
        expected.push_back(10);
    }
    expected.pop_back();
    EXPECT_EQ(Codes(rig.Ctl.Requests), expected);
    EXPECT_EQ(rig.Events.Count("1: stat 1.2.3.4.5"), 20);
    EXPECT_EQ(rig.Events.Count("1: online"), 1);
    EXPECT_EQ(rig.Events.Results().front(), "1: online");
    EXPECT_EQ(rig.List.FindById(1)->GetState(), vsOnline);
}

TEST(IveskSerial, EveryReplyReachesItsEvent)
{
    TSerialRig rig;
    ASSERT_TRUE(rig.Exchange()); // the clock request of the activation
    TDateTime clock = 0;
    ASSERT_TRUE(TryEncodeDateTime(2026, 12, 12, 17, 45, 59, 0, clock));
    TVeskDbCellData cell;
    cell.Number = 77;
    cell.Flags = 1;
    const struct {
        std::function<void(TVeskRequest&)> Build;
        std::string Event;
    } rows[] = {
        { [](auto& r) { r.NoDataRequest(1, 2); }, "1: event 7 2 4660" },
        { [](auto& r) { r.NoDataRequest(1, 3); }, "1: ok 3" },
        { [](auto& r) { r.MaskInputs(1, 1, 2, 3, 4); }, "1: ok 4" },
        { [](auto& r) { r.RelayCtl(1, 1, 2, 3); }, "1: ok 5" },
        { [](auto& r) { r.NoDataRequest(1, 6); }, "1: modes 1.2.3.4" },
        { [](auto& r) { r.SetRdrModes(1, TVeskRdrModes { { 4, 3, 2, 1 } }); }, "1: modes 4.3.2.1" },
        { [](auto& r) { r.WordDataRequest(1, 8, 5); }, "1: cell 1 0" },
        { [&](auto& r) { r.SetDbCell(1, 9, cell); }, "1: cell 9 77" },
        { [&](auto& r) { r.SetTime(1, clock); }, "1: time " + DateText(clock) },
        { [](auto& r) { r.ByteDataRequest(1, 12, 3); }, "1: error 12" },
        { [](auto& r) { r.SetHoliday(1, 3, 0, 0); }, "1: holiday 3 0 0.000000" },
        { [](auto& r) { r.SetTimeZone(1, 2, TVeskTzData { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9 } }); },
          "1: zone 2 9" },
        { [](auto& r) { r.SetRdrCfg(1, 1, TVeskRdrCfgData { { 1, 2, 3, 4, 5, 6, 7, 8 } }); }, "1: reader 1 1.2.3.4.5.6.7.8" },
        { [](auto& r) { r.SetCfg(1, TVeskCfgData { { 6, 5, 4, 3, 2, 1 } }); }, "1: settings 6.5.4.3.2.1" },
        { [](auto& r) { r.SetLink(1, 4, TVeskLinkData { { 5, 6, 7, 8, 9 } }); }, "1: link 4 5.6.7.8.9" },
        { [](auto& r) { r.GetMem(1, 0x123, 10); }, "1: memory 291 10" },
        { [](auto& r) { const uint8_t b[] = { 1 }; r.SetMem(1, 0, 1, b); }, "1: ok 25" },
        { [](auto& r) { r.NoDataRequest(1, 27); }, "1: location 772 5" },
        { [](auto& r) { r.SetLocat(1, 1, 1); }, "1: ok 28" },
        // An access command is a set command like the others.
        { [](auto& r) { r.AccessCmd(1, 1); }, "1: ok 43" },
    };
    // The controller refuses holiday reads.
    rig.Ctl.Answers[12] = [&](const TBytes&) { return rig.Ctl.Reply(15, Hex("02")); };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Event);
        TVeskRequest r;
        row.Build(r);
        ASSERT_TRUE(rig.Vesk.AddRequest(1, r));
        rig.Events.Lines.clear();
        // The request waits its turn behind at most a few idle polls.
        for (int i = 0; i < 6 && rig.Events.Count(row.Event) == 0; ++i)
            ASSERT_TRUE(rig.Exchange());
        EXPECT_EQ(rig.Events.Count(row.Event), 1);
        // A refusal counts as an error until the next good reply.
        EXPECT_EQ(rig.List.FindById(1)->GetErrorCount(), row.Event == "1: error 12" ? 1 : 0);
    }
    EXPECT_EQ(rig.Events.Count("1: offline"), 0);
    EXPECT_FALSE(rig.Vesk.AddRequest(99, TVeskRequest()));
}

TEST(IveskSerial, InformationReplyRaisesOnlyTheReply)
{
    TSerialRig rig;
    TVeskRequest info;
    info.NoDataRequest(1, 26);
    rig.Vesk.AddRequest(1, info);
    for (int i = 0; i < 6; ++i)
        rig.Exchange();
    EXPECT_EQ(rig.Events.Count("1: reply 13"), 1);
    EXPECT_EQ(rig.List.FindById(1)->GetErrorCount(), 0);
}

// The clock is answered by reply 5 only: an error reply to it pairs with
// nothing, counts as an error, and the entry still moves on.
TEST(IveskSerial, ClockRequestPairsWithTheClockNotTheErrorReply)
{
    TSerialRig rig;
    rig.Ctl.Answers[10] = [&](const TBytes&) { return rig.Ctl.Reply(15, Hex("01")); };
    ASSERT_TRUE(rig.Exchange());
    EXPECT_EQ(rig.Events.Count("1: error 10"), 0);
    EXPECT_EQ(rig.Events.Count("1: reply 15"), 0);
    EXPECT_EQ(rig.List.FindById(1)->GetErrorCount(), 1);
    EXPECT_EQ(rig.List.FindById(1)->GetRequest()->GetBuf(3), 1) << "the next request is current";
    rig.Ctl.Answers.clear();
    ASSERT_TRUE(rig.Exchange());
    EXPECT_EQ(rig.Events.Count("1: stat 1.2.3.4.5"), 1);
}

// Replies with a bad check or from another address count as errors and
// the request goes again; more than MaxError of them take the controller
// offline, and its next good reply brings it back.
TEST(IveskSerial, OfflineByErrorsAndOnlineAgainWithLogLines)
{
    TSerialRig rig;
    rig.Vesk.SetMaxError(2);
    ASSERT_TRUE(rig.Exchange());
    ASSERT_EQ(rig.Events.Count("1: online"), 1);
    bool badCheck = true;
    rig.Ctl.Answers[1] = [&](const TBytes&) {
        TBytes frame = MakeFrame(VeskReplyStart, badCheck ? 1 : 2, 1, TOlderController::Stat());
        if (badCheck)
            frame.back() ^= 1;
        badCheck = !badCheck;
        return Escape(frame);
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(rig.Exchange());
    EXPECT_EQ(Codes(rig.Ctl.Requests), (std::vector<int> { 10, 1, 1, 1 })) << "the request goes again";
    EXPECT_EQ(rig.Events.Count("1: offline"), 1);
    EXPECT_EQ(rig.List.FindById(1)->GetState(), vsOffline);
    EXPECT_EQ(rig.List.FindById(1)->GetErrorCount(), 0);
    // Offline, it keeps its turn; errors keep counting.
    ASSERT_TRUE(rig.Exchange());
    EXPECT_EQ(rig.List.FindById(1)->GetErrorCount(), 1);
    rig.Ctl.Answers.clear();
    ASSERT_TRUE(rig.Exchange());
    EXPECT_EQ(rig.Events.Count("1: online"), 2);
    EXPECT_EQ(rig.List.FindById(1)->GetErrorCount(), 0);

    std::vector<std::string> log = rig.LogLines();
    auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(has("<< F1 01 00 0A C8 62 ")) << rig.Log();
    EXPECT_TRUE(has("************* DISCONNECT BY MAX ERROR 3 ************")) << rig.Log();
    EXPECT_NE(rig.Log().find("bad CRC"), std::string::npos);
    EXPECT_NE(rig.Log().find("F2 02 05 01 01 02 03 04 05 "), std::string::npos);
    EXPECT_NE(rig.Log().find("bad address"), std::string::npos);
}

// A silent controller: each request waits MaxTick ticks, more than
// MaxConnect unanswered requests take it offline; an offline entry's
// counts saturate instead of wrapping.
TEST(IveskSerial, OfflineByUnansweredRequests)
{
    TSerialRig rig;
    rig.Vesk.SetMaxTick(3);
    rig.Vesk.SetMaxConnect(2);
    int ticks = 0;
    while (rig.Events.Count("1: offline") == 0 && ticks < 100) {
        rig.Vesk.TimerTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 9) << "three requests of three ticks each";
    TVeskListItem* entry = rig.List.FindById(1);
    EXPECT_EQ(entry->GetAttemptCount(), 0);
    std::vector<std::string> log = rig.LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "************* DISCONNECT BY MAX CONNECT 3 ************"), log.end())
        << rig.Log();
    EXPECT_NE(rig.Log().find(">> not complete on 3 tick"), std::string::npos) << rig.Log();
    // The same clock request went out four times.
    for (int i = 0; i < 4; ++i) {
        TBytes request = rig.Ctl.NextRequest();
        EXPECT_EQ(request, MakeFrame(VeskRequestStart, 1, 10, {})) << i;
    }

    entry->SetAttemptCount(INT_MAX);
    entry->SetErrorCount(INT_MAX);
    for (int i = 0; i < 3; ++i)
        rig.Vesk.TimerTick();
    EXPECT_EQ(entry->GetAttemptCount(), INT_MAX);
    rig.Ctl.Answers[10] = [&](const TBytes&) { return rig.Ctl.Reply(7, Hex("01")); }; // pairs with nothing
    rig.Ctl.Serve();
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.Events.Count("1: online"), 1);
}

// A port whose output never leaves: an answer already waiting is not taken
// for the request still queued, each tick counts toward MaxTick, and the
// controller goes offline after MaxConnect unanswered requests, with its
// log line.
TEST(IveskSerial, TicksWithOutputStillWaitingCountTowardMaxTick)
{
    TFakeSerialService ports;
    TFakeSerialLine& line = ports.Line("/dev/fake-held");
    line.StuckTransmitter = true;
    TPortMapping map { 6, "/dev/fake-held" };
    TXCommPort port { nullptr };
    TIveskRig rig;
    port.SetPortNum(6);
    rig.Vesk.SetComm(&port);
    rig.AddController(1, 1);
    rig.Vesk.SetMaxTick(3);
    rig.Vesk.SetMaxConnect(2);
    rig.Vesk.SetActive(true);
    rig.Vesk.TimerTick(); // the clock request is written and stays queued
    ASSERT_GT(line.Queued.size(), 0u);
    // The held output keeps whatever the component writes after it.
    ASSERT_TRUE(line.Sent.empty());
    TBytes answer = Escape(MakeFrame(VeskReplyStart, 1, 10, { 0, 0, 0, 1, 1, 26, 0 }));
    line.Input.assign(answer.begin(), answer.end());

    TVeskListItem* entry = rig.List.FindById(1);
    int ticks = 0;
    for (; ticks < 3; ++ticks)
        rig.Vesk.TimerTick();
    EXPECT_EQ(entry->GetAttemptCount(), 1) << "the first request went unanswered after MaxTick ticks";
    EXPECT_EQ(line.Input.size(), answer.size()) << "nothing is read while the request waits to leave";
    EXPECT_EQ(rig.Events.Count("1: online"), 0);
    while (rig.Events.Count("1: offline") == 0 && ticks < 100) {
        rig.Vesk.TimerTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 9) << "three requests of three ticks each";
    std::vector<std::string> log = rig.LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "************* DISCONNECT BY MAX CONNECT 3 ************"), log.end())
        << rig.Log();
    rig.Vesk.SetActive(false);
    rig.Vesk.SetComm(nullptr);
}

TEST(IveskSerial, MaxTickOneDeclaresARequestUnansweredOnTheFirstTick)
{
    TSerialRig rig;
    rig.Vesk.SetMaxTick(1);
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.List.FindById(1)->GetAttemptCount(), 1);
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.List.FindById(1)->GetAttemptCount(), 2);
    EXPECT_EQ(Codes({ rig.Ctl.NextRequest(), rig.Ctl.NextRequest(), rig.Ctl.NextRequest() }),
              (std::vector<int> { 10, 10, 10 }));
}

// The reply cut at every offset, the last piece arriving a tick later.
TEST(IveskSerial, AReplySplitAtEveryOffsetIsAssembled)
{
    TSerialRig rig;
    const TBytes data = Hex("F3 11 F2 13 2B");
    rig.Ctl.Answers[1] = [&](const TBytes&) { return rig.Ctl.Reply(1, data); };
    ASSERT_TRUE(rig.Exchange());
    TBytes line = rig.Ctl.Reply(1, data);
    for (size_t cut = 1; cut < line.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The clock's turns are answered whole.
        TBytes request = rig.Ctl.NextRequest();
        while (request.size() > 3 && request[3] != 1) {
            rig.Ctl.Send(rig.Ctl.AnswerTo(request));
            rig.Vesk.TimerTick();
            request = rig.Ctl.NextRequest();
        }
        ASSERT_EQ(request.size() > 3 ? request[3] : 0, 1);
        rig.Ctl.Send(TBytes(line.begin(), line.begin() + static_cast<long>(cut)));
        rig.Vesk.TimerTick();
        rig.Ctl.Send(TBytes(line.begin() + static_cast<long>(cut), line.end()));
        rig.Events.Lines.clear();
        rig.Vesk.TimerTick();
        EXPECT_EQ(rig.Events.Count("1: stat 243.17.242.19.43"), 1);
        EXPECT_EQ(rig.List.FindById(1)->GetErrorCount(), 0);
    }
}

TEST(IveskSerial, SixHundredBytesWaitingAreReadOverTwoTicks)
{
    TSerialRig rig;
    ASSERT_TRUE(rig.Exchange());
    rig.Ctl.NextRequest();
    TBytes reply = rig.Ctl.Reply(1, TOlderController::Stat());
    TBytes line(600 - reply.size(), 0x55);
    line.insert(line.end(), reply.begin(), reply.end());
    rig.Ctl.Send(line);
    ASSERT_EQ(rig.Vesk.GetWaitingBytes(), 600);
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.Vesk.GetWaitingBytes(), 600 - TIVesk::MaxReadPerTick);
    EXPECT_EQ(rig.Events.Count("1: stat 1.2.3.4.5"), 0);
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.Events.Count("1: stat 1.2.3.4.5"), 1);
}

TEST(IveskSerial, AMemoryReplyLongerThan384BytesEscapedArrivesWhole)
{
    TSerialRig rig;
    ASSERT_TRUE(rig.Exchange());
    rig.Ctl.Answers[24] = [&](const TBytes& req) {
        TBytes d(req.begin() + 4, req.begin() + 7);
        d.insert(d.end(), 252, 0xF3);
        return rig.Ctl.Reply(12, d);
    };
    TVeskRequest mem;
    mem.GetMem(1, 0x10000, 252);
    rig.Vesk.AddRequest(1, mem);
    for (int i = 0; i < 4 && rig.Events.Count("1: memory 65536 252") == 0; ++i) {
        rig.Exchange();
        rig.Vesk.TimerTick(); // the escaped reply is 513 bytes: two reads
    }
    EXPECT_EQ(rig.Events.Count("1: memory 65536 252"), 1);
    EXPECT_EQ(rig.Events.MemBytes, TBytes(252, 0xF3));
    EXPECT_EQ(rig.List.FindById(1)->GetErrorCount(), 0);
}

TEST(IveskSerial, EachControllerGetsOneTurnPerPassOnlineOrNot)
{
    TSerialRig rig(false);
    rig.AddController(2, 2);
    rig.AddController(3, 3);
    rig.Vesk.SetMaxTick(1);
    rig.Vesk.SetActive(true);
    std::vector<int> addresses;
    for (int i = 0; i < 6; ++i) {
        rig.Vesk.TimerTick();
        addresses.push_back(rig.Ctl.NextRequest()[1]);
    }
    EXPECT_EQ(addresses, (std::vector<int> { 1, 2, 3, 1, 2, 3 }));
}

TEST(IveskSerial, ActivationNeedsAListAndAnOpenPort)
{
    TSerialRig rig(false);
    TIVesk bare(nullptr);
    bare.SetActive(true);
    EXPECT_FALSE(bare.GetActive()) << "no list";

    TPortMapping nowhere(6, "/dev/no-such-port");
    rig.Vesk.SetActive(true);
    EXPECT_FALSE(rig.Vesk.GetActive());
    EXPECT_NE(rig.Vesk.GetLastError().find("COM6"), std::string::npos) << rig.Vesk.GetLastError();
    EXPECT_FALSE(rig.Vesk.CheckState());
    EXPECT_NE(rig.Log().find("COM6"), std::string::npos);

    TPortMapping back(6, rig.Pty.SlavePath);
    rig.Vesk.SetActive(true);
    EXPECT_TRUE(rig.Vesk.GetActive()) << rig.Vesk.GetLastError();
    EXPECT_TRUE(rig.Port.GetActive());
    rig.Vesk.SetActive(false);
    EXPECT_FALSE(rig.Port.GetActive());
    EXPECT_FALSE(rig.Vesk.CheckState());
    EXPECT_FALSE(rig.Vesk.AddRequest(1, TVeskRequest()));
}

TEST(IveskSerial, LimitsAreClamped)
{
    TIVesk v(nullptr);
    EXPECT_EQ(v.GetMaxError(), 10);
    EXPECT_EQ(v.GetMaxConnect(), 10);
    EXPECT_EQ(v.GetMaxTick(), 10);
    EXPECT_FALSE(v.GetActive());
    EXPECT_EQ(v.GetComm(), nullptr);
    const std::pair<int, int> cases[] = { { 0, 1 }, { 1, 1 }, { 50, 50 }, { 100, 100 }, { 101, 100 } };
    for (auto [given, kept] : cases) {
        v.SetMaxError(given);
        v.SetMaxConnect(given);
        v.SetMaxTick(given);
        EXPECT_EQ(v.GetMaxError(), kept);
        EXPECT_EQ(v.GetMaxConnect(), kept);
        EXPECT_EQ(v.GetMaxTick(), kept);
    }
}

// The port and the component under one owner: a port freed first is let go
// and polling stops; the owner frees both in either order.
TEST(IveskSerial, APortFreedUnderTheSameOwnerIsLetGo)
{
    TPseudoTerminal pty;
    TPortMapping map(7, pty.SlavePath);
    TVeskList list;
    list.Add(std::make_unique<TVeskListItem>(1, 1, ""));
    {
        TComponent owner(nullptr);
        auto* vesk = new TIVesk(&owner);
        auto* port = new TXCommPort(&owner);
        port->SetPortNum(7);
        vesk->SetList(&list);
        vesk->SetComm(port);
        vesk->SetActive(true);
        ASSERT_TRUE(vesk->GetActive());
        delete port;
        EXPECT_EQ(vesk->GetComm(), nullptr);
        EXPECT_FALSE(vesk->GetActive());
        vesk->TimerTick();
    }
    {
        TComponent owner(nullptr);
        auto* vesk = new TIVesk(&owner);
        auto* port = new TXCommPort(&owner);
        port->SetPortNum(7);
        vesk->SetList(&list);
        vesk->SetComm(port);
        vesk->SetActive(true);
        ASSERT_TRUE(vesk->GetActive());
        // The owner frees the port first, then the component.
    }
}

}
