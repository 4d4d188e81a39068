// The older protocol component over UDP on loopback, its controller played
// by the test behind a socket of its own; the component's ports are chosen
// by the system and the controller's port given as the remote port.
#include "tests/devices/ivesk_rig.h"

#include <gtest/gtest.h>

namespace ivesk {

namespace {

struct TUdpRig : TIveskRig {
    TOlderUdpController Ctl { 1 };

    // When started, the rig has already ticked once, so the clock request of the activation waits
    // at the controller when the test body begins.
    explicit TUdpRig(bool start = true)
    {
        // The trailing dot goes: the controller is 127.0.0.1.
        AddController(1, 1, "127.0.0.");
        Vesk.SetLocalPort(0);
        Vesk.SetRemotePort(Ctl.Peer.Port);
        if (start) {
            Vesk.SetActive(true);
            Vesk.TimerTick();
        }
    }
    // Sends line bytes as one datagram and waits until the component has
    // been told of them.
    void Deliver(const TBytes& line)
    {
        // The count is taken before sending, so bytes still unread from an earlier datagram are
        // not mistaken for this one.
        int before = Vesk.GetWaitingBytes();
        Ctl.Send(line);
        ASSERT_TRUE(PumpUntil([&] { return Vesk.GetWaitingBytes() >= before + static_cast<int>(line.size()); }));
    }
    bool Exchange()
    {
        TBytes request = Ctl.NextRequest();
        if (request.empty())
            return false;
        Deliver(Ctl.AnswerTo(request));
        // The tick that reads the answer also sends the next request, so calls can follow one
        // another without ticks between them.
        Vesk.TimerTick();
        return true;
    }
};

}

TEST(IveskUdp, PollsAndPairsOverLoopback)
{
    TUdpRig rig;
    ASSERT_TRUE(rig.Vesk.GetActive()) << rig.Vesk.GetLastError();
    TVeskRequest access;
    access.AccessCmd(1, 1);
    rig.Vesk.AddRequest(1, access);
    TVeskRequest mem;
    mem.GetMem(1, 0x20, 4);
    rig.Vesk.AddRequest(1, mem);
    // Eight turns hold the clock request and the two added ones, which leaves five for idle state
    // requests; the check below asks for four. Address 0x20 is reported as decimal 32.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(rig.Exchange()) << i;
    EXPECT_EQ(rig.Events.Count("1: online"), 1);
    EXPECT_EQ(rig.Events.Count("1: ok 43"), 1);
    EXPECT_EQ(rig.Events.Count("1: memory 32 4"), 1);
    EXPECT_EQ(rig.Events.MemBytes, Hex("00 01 02 03"));
    EXPECT_GE(rig.Events.Count("1: stat 1.2.3.4.5"), 4);
    for (const TBytes& r : rig.Ctl.Requests)
        EXPECT_EQ(r[1], 1);
    EXPECT_NE(rig.Log().find("<< F1 01 00 0A C8 62 "), std::string::npos) << rig.Log();
}

TEST(IveskUdp, AReplySplitOverDatagramsAtEveryOffset)
{
    TUdpRig rig;
    // A byte such as F3 goes out as two on the line, so some cuts fall between the halves of an
    // escaped byte, which the component must remember over a tick.
    const TBytes data = Hex("F3 F3 11 F2 2B");
    rig.Ctl.Answers[1] = [&](const TBytes&) { return rig.Ctl.Reply(1, data); };
    ASSERT_TRUE(rig.Exchange());
    TBytes line = rig.Ctl.Reply(1, data);
    for (size_t cut = 1; cut < line.size(); ++cut) {
        SCOPED_TRACE(cut);
        TBytes request = rig.Ctl.NextRequest();
        while (request.size() > 3 && request[3] != 1) {
            rig.Deliver(rig.Ctl.AnswerTo(request));
            rig.Vesk.TimerTick();
            request = rig.Ctl.NextRequest();
        }
        ASSERT_EQ(request.size() > 3 ? request[3] : 0, 1);
        rig.Deliver(TBytes(line.begin(), line.begin() + static_cast<long>(cut)));
        rig.Vesk.TimerTick();
        rig.Deliver(TBytes(line.begin() + static_cast<long>(cut), line.end()));
        // Cleared after the tick on the first piece, so an event raised too early is dropped and
        // the count of 1 fails.
        rig.Events.Lines.clear();
        rig.Vesk.TimerTick();
        EXPECT_EQ(rig.Events.Count("1: stat 243.243.17.242.43"), 1);
    }
}

TEST(IveskUdp, SixHundredBytesInOneDatagramAreReadOverTwoTicks)
{
    TUdpRig rig;
    ASSERT_TRUE(rig.Exchange());
    rig.Ctl.NextRequest();
    TBytes reply = rig.Ctl.Reply(1, TOlderController::Stat());
    TBytes line(600 - reply.size(), 0x13);
    line.insert(line.end(), reply.begin(), reply.end());
    rig.Deliver(line);
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.Vesk.GetWaitingBytes(), 600 - TIVesk::MaxReadPerTick);
    EXPECT_EQ(rig.Events.Count("1: stat 1.2.3.4.5"), 0);
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.Events.Count("1: stat 1.2.3.4.5"), 1);
    EXPECT_EQ(rig.Vesk.GetWaitingBytes(), 0);
}

TEST(IveskUdp, AMemoryReplyLongerThan384BytesEscapedArrivesWhole)
{
    TUdpRig rig;
    rig.Ctl.Answers[24] = [&](const TBytes& req) {
        TBytes d(req.begin() + 4, req.begin() + 7);
        d.insert(d.end(), 252, 0x11);
        return rig.Ctl.Reply(12, d);
    };
    TVeskRequest mem;
    mem.GetMem(1, 0x0F0000, 252);
    rig.Vesk.AddRequest(1, mem);
    for (int i = 0; i < 5 && rig.Events.Count("1: memory 983040 252") == 0; ++i) {
        ASSERT_TRUE(rig.Exchange());
        // The escaped reply exceeds one tick's read, and this second tick takes the rest. After a
        // short reply it merely counts one tick against the next request, far below the default
        // MaxTick of 10.
        rig.Vesk.TimerTick();
    }
    EXPECT_EQ(rig.Events.Count("1: memory 983040 252"), 1);
    EXPECT_EQ(rig.Events.MemBytes, TBytes(252, 0x11));
}

TEST(IveskUdp, OfflineWhenSilentOnlineWhenAnswering)
{
    TUdpRig rig;
    // With both limits at 1, one tick is enough to give up a request. The first miss makes the
    // count 1, which is not above MaxConnect; the second makes it 2, the number in the log line.
    rig.Vesk.SetMaxTick(1);
    rig.Vesk.SetMaxConnect(1);
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.Events.Count("1: offline"), 0);
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.Events.Count("1: offline"), 1);
    EXPECT_NE(rig.Log().find("DISCONNECT BY MAX CONNECT 2 "), std::string::npos) << rig.Log();
    // Three clock requests went out; the third is answered.
    for (int i = 0; i < 2; ++i)
        rig.Ctl.NextRequest();
    rig.Vesk.SetMaxTick(100);
    ASSERT_TRUE(rig.Exchange());
    // The entry comes online before the reply's own event. The time is a count of days: the
    // fraction 0.740266 is 17:45:59.
    EXPECT_EQ(rig.Events.Results(), (std::vector<std::string> { "1: offline", "1: online", "1: time 46368.740266" }));
}

TEST(IveskUdp, ABindFailureLeavesItOffAndSaysWhy)
{
    TUdpPeer holder;
    TUdpRig rig(false);
    // Another socket holds the port, so the bind fails. Ticks while off send nothing, and a later
    // good activation clears the error text.
    rig.Vesk.SetLocalPort(holder.Port);
    rig.Vesk.SetActive(true);
    EXPECT_FALSE(rig.Vesk.GetActive());
    EXPECT_NE(rig.Vesk.GetLastError().find("Cannot bind UDP port " + std::to_string(holder.Port)), std::string::npos)
        << rig.Vesk.GetLastError();
    EXPECT_NE(rig.Log().find("Cannot bind UDP port"), std::string::npos);
    rig.Vesk.TimerTick();
    EXPECT_TRUE(rig.Ctl.NextRequest(100).empty());

    rig.Vesk.SetLocalPort(0);
    rig.Vesk.SetActive(true);
    EXPECT_TRUE(rig.Vesk.GetActive());
    EXPECT_EQ(rig.Vesk.GetLastError(), "");
}

TEST(IveskUdp, AnInvalidHostIsLoggedAndCountsAsUnanswered)
{
    TUdpRig rig(false);
    // 300 does not fit an address byte, so nothing can be sent. The first tick takes up the
    // request and the next two count it as unanswered, giving 2; the bad entry does not switch the
    // component off.
    rig.List.FindById(1)->SetAddrMask("300.1.1");
    rig.Vesk.SetMaxTick(1);
    rig.Vesk.SetActive(true);
    for (int i = 0; i < 3; ++i)
        rig.Vesk.TimerTick();
    EXPECT_NE(rig.Log().find("invalid UDP host"), std::string::npos) << rig.Log();
    EXPECT_EQ(rig.List.FindById(1)->GetAttemptCount(), 2);
    EXPECT_TRUE(rig.Vesk.GetActive());
}

}
