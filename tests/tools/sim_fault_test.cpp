/*
 * Checks what a client sees over UDP, HTTP and a serial line when the simulator is told to
 * misbehave. A test queues a fault with AddFault, sends a request, mostly a clock read, and
 * compares the bytes that come back with the undisturbed reply. A fake clock stands at a fixed
 * time, so that reply can be built in advance. Faults whose delay is SimHold keep their late parts
 * until ReleaseHeld, which lets a test look between the two parts without depending on timing.
 */
#include "tools/simulator/vesk_simulator.h"

#include "tests/support/fake_services.h"
#include "tests/tools/sim_clients.h"

#include <gtest/gtest.h>

namespace {

// The year 2017 goes as 0x11, which is escaped on the line: the clock reply
// then holds an F3 to split at.
const TDateTime FaultClockTime = EncodeDateTime(2017, 3, 7, 14, 5, 9, 0);
// Day, month, year, hour, minute and second of FaultClockTime, one byte each; the year counts from
// 2000, so 2017 gives 17, or 0x11.
const TBytes ClockData = Hex("07 03 11 0E 05 09");
// Command 10 to address 1 with no data. No byte of it needs escaping, so it is sent just as it
// stands.
const TBytes FaultClockRead = Hex("F1 01 00 0A C8 62");

// The undisturbed answer to FaultClockRead in its escaped form: code 5 from address 1. It matches
// only while the clock stands at FaultClockTime.
TBytes Normal()
{
    return ReplyLine(1, 5, ClockData);
}

// Takes the first part by value, so the caller's bytes stay as they were.
TBytes Cat(TBytes a, const TBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TBytes Head(const TBytes& b, size_t n)
{
    return TBytes(b.begin(), b.begin() + static_cast<long>(n));
}

// Head and Tail with the same n give back the whole between them; n must not exceed the size, as
// neither checks it.
TBytes Tail(const TBytes& b, size_t n)
{
    return TBytes(b.begin() + static_cast<long>(n), b.end());
}

// Gives the position just past the first F3, so a cut there parts the escape from its inverted
// byte. The search begins after the start byte; 0 means that no escape was found.
size_t AfterFirstEscape(const TBytes& line)
{
    for (size_t i = 1; i < line.size(); ++i)
        if (line[i] == VeskEscape)
            return i + 1;
    return 0;
}

// Takes what has already arrived without waiting, one element per datagram, so the expected lists
// also check where the datagrams divide. Call it only after the simulator has handled the
// requests, or an empty result proves nothing.
std::vector<TBytes> DatagramsNow(TUdpClient& c)
{
    std::vector<TBytes> got;
    uint8_t buf[2048];
    for (;;) {
        ssize_t n = recv(c.Fd(), buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0)
            return got;
        got.emplace_back(buf, buf + n);
    }
}

// A value of -1 leaves the choice to the kind: a split then falls after the first F3, a wrong
// address is 2 for a request to 1, and an error carries code 4.
TSimFault Fault(TSimFaultKind kind, int value = -1, int delayMs = 0)
{
    TSimFault f;
    f.Kind = kind;
    f.Value = value;
    f.DelayMs = delayMs;
    return f;
}

// The order of the members matters: the clock is in place before the simulator exists, and the
// client's initializer needs a live Sim to learn its port.
struct TUdpRig {
    TFakeClock Clock { FaultClockTime };
    TVeskSimulator Sim;
    TUdpClient Client { "127.0.0.1", Sim.ListenUdp("127.0.0.1", 0) };
};

// A client of the simulator's HTTP side, which asks for no login.
struct THttpRig {
    // Runs after the members are built, so the client has already connected by now, but it has
    // sent no request yet.
    THttpRig() { Sim.Controller().SetLoginRequired(false); }

    TFakeClock Clock { FaultClockTime };
    TVeskSimulator Sim;
    THttpClient Client { "127.0.0.1", Sim.ListenHttp("127.0.0.1", 0) };
};

}

// Runs the same clock read through each kind of fault and looks twice: right after the request is
// handled, and again after the held parts are let go. Kinds that belong to a connection fall back
// to silence or to the plain reply on UDP.
TEST(SimFaults, EachFaultChangesWhatAUdpClientSees)
{
    TBytes normal = Normal();
    size_t cut = AfterFirstEscape(normal);
    ASSERT_GT(cut, 0u);
    TBytes badCheck = MakeFrame(VeskReplyStart, 1, 5, ClockData);
    // Spoils the first of the two check bytes while the frame is still unescaped, where its place
    // is known; the case below escapes the result afterwards.
    badCheck[badCheck.size() - 2] ^= 0xFF;
    TSimFault garbage = Fault(TSimFaultKind::fkGarbage);
    garbage.Garbage = Hex("F2 01");
    struct TCase {
        const char* Name;
        TSimFault Fault;
        std::vector<TBytes> Before; // datagrams at once
        std::vector<TBytes> After;  // datagrams once the held ones are released
    };
    // An odd length puts the extra byte in the first half of the trickle: 13 bytes would go as 7
    // and 6. Unlike a split, a trickle holds its first piece too, so nothing comes at once.
    const TCase cases[] = {
        { "silence", Fault(TSimFaultKind::fkSilence), {}, {} },
        { "held reply", Fault(TSimFaultKind::fkDelay, -1, SimHold), {}, { normal } },
        { "split after F3", Fault(TSimFaultKind::fkSplit, -1, SimHold), { Head(normal, cut) }, { Tail(normal, cut) } },
        { "split at 3", Fault(TSimFaultKind::fkSplit, 3, SimHold), { Head(normal, 3) }, { Tail(normal, 3) } },
        { "garbage", Fault(TSimFaultKind::fkGarbage), { Cat(Hex("00 7A 55 AA"), normal) }, {} },
        { "garbage given", garbage, { Cat(Hex("F2 01"), normal) }, {} },
        { "wrong address", Fault(TSimFaultKind::fkWrongAddress), { ReplyLine(2, 5, ClockData) }, {} },
        { "address given", Fault(TSimFaultKind::fkWrongAddress, 9), { ReplyLine(9, 5, ClockData) }, {} },
        { "bad check", Fault(TSimFaultKind::fkBadCheck), { Escape(badCheck) }, {} },
        { "wrong code", Fault(TSimFaultKind::fkWrongCode), { ReplyLine(1, 13, ClockData) }, {} },
        { "error", Fault(TSimFaultKind::fkError), { ReplyLine(1, 15, { 4 }) }, {} },
        { "error given", Fault(TSimFaultKind::fkError, 3), { ReplyLine(1, 15, { 3 }) }, {} },
        { "late duplicate", Fault(TSimFaultKind::fkDuplicate, -1, SimHold), { normal }, { normal } },
        { "204 is silence here", Fault(TSimFaultKind::fkHttp204), {}, {} },
        { "close is silence here", Fault(TSimFaultKind::fkClose), {}, {} },
        { "close after is the reply alone here", Fault(TSimFaultKind::fkCloseAfter), { normal }, {} },
        { "trickle in two", Fault(TSimFaultKind::fkTrickle, 2, SimHold), {},
            { Head(normal, (normal.size() + 1) / 2), Tail(normal, (normal.size() + 1) / 2) } },
    };
    for (const TCase& k : cases) {
        TUdpRig rig;
        rig.Sim.AddFault(k.Fault);
        rig.Client.Send(FaultClockRead);
        // The request must be handled before the read that does not wait; otherwise silence and a
        // late start would look the same.
        ASSERT_TRUE(rig.Sim.WaitForRequests(1, SimTestWaitMs)) << k.Name;
        EXPECT_EQ(DatagramsNow(rig.Client), k.Before) << k.Name;
        // Counts the parts let go, not the replies: the trickle in two gives 2, a split 1 and
        // silence 0.
        EXPECT_EQ(rig.Sim.ReleaseHeld(), static_cast<int>(k.After.size())) << k.Name;
        EXPECT_EQ(DatagramsNow(rig.Client), k.After) << k.Name;
        // Used up: the next request is answered normally.
        rig.Client.Send(FaultClockRead);
        EXPECT_EQ(rig.Client.Datagram(), normal) << k.Name;
    }
}

// With a delay in milliseconds instead of SimHold, the reply comes without ReleaseHeld and nothing
// stays held.
TEST(SimFaults, ADelayedReplyComesOnItsOwn)
{
    TUdpRig rig;
    rig.Sim.AddFault(Fault(TSimFaultKind::fkDelay, -1, 30));
    rig.Client.Send(FaultClockRead);
    EXPECT_EQ(rig.Client.Datagram(), Normal());
    EXPECT_EQ(rig.Sim.GetHeldCount(), 0);
}

// Two faults wait side by side, each for its own command. Of 31, 10, 31, 31, 20, 20, the first two
// 31s are swallowed, and the 10 between them does not use up the count. That leaves four
// datagrams: the clock, the third 31, and two replies from address 2.
TEST(SimFaults, FaultsMatchTheirCommandAndCountDown)
{
    TUdpRig rig;
    TSimFault silentState = Fault(TSimFaultKind::fkSilence);
    silentState.OnlyCode = 31;
    silentState.Times = 2;
    rig.Sim.AddFault(silentState);
    TSimFault wrongForever = Fault(TSimFaultKind::fkWrongAddress);
    wrongForever.OnlyCode = 20;
    // A count of -1 never runs out, so this fault lasts until ClearFaults.
    wrongForever.Times = -1;
    rig.Sim.AddFault(wrongForever);
    for (uint8_t code : { 31, 10, 31, 31, 20, 20 })
        rig.Client.Send(Request(1, code));
    ASSERT_TRUE(rig.Sim.WaitForRequests(6, SimTestWaitMs));
    std::vector<TBytes> got = DatagramsNow(rig.Client);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0][3], 5);  // the clock
    EXPECT_EQ(got[1], ReplyLine(1, 17, TBytes(8, 0))); // the third state read
    EXPECT_EQ(got[2][1], 2);
    EXPECT_EQ(got[3][1], 2);
    rig.Sim.ClearFaults();
    rig.Client.Send(Request(1, 20));
    EXPECT_EQ(rig.Client.Datagram()[1], 1);
}

// Silence and an error take the place of the command, so nothing is stored. A delay or a bad check
// touches only the reply: the set has been carried out even while its reply is still held.
TEST(SimFaults, SilenceAndErrorsLeaveTheMemoryAloneWhileADelayedSetIsCarriedOut)
{
    struct TCase {
        TSimFault Fault;
        bool Stored;
    };
    const TCase cases[] = {
        { Fault(TSimFaultKind::fkSilence), false },
        { Fault(TSimFaultKind::fkError, 3), false },
        { Fault(TSimFaultKind::fkDelay, -1, SimHold), true },
        { Fault(TSimFaultKind::fkBadCheck), true },
    };
    for (const TCase& k : cases) {
        TUdpRig rig;
        rig.Sim.AddFault(k.Fault);
        // The data starts with 34 12, low byte first, which is the 0x1234 looked for in FC.
        rig.Client.Send(Request(1, 21, Hex("34 12 04 01 0F 02 03 05 06 07 08 09")));
        ASSERT_TRUE(rig.Sim.WaitForRequests(1, SimTestWaitMs));
        EXPECT_EQ(rig.Sim.Controller().GetConfig().FC == 0x1234, k.Stored) << static_cast<int>(k.Fault.Kind);
    }
}

// A 204 leaves the connection open, so the next request on it gets the normal reply; the close
// sends no reply at all.
TEST(SimFaults, HttpAnswers204OrClosesTheConnection)
{
    THttpRig rig;
    THttpClient& c = rig.Client;
    rig.Sim.AddFault(Fault(TSimFaultKind::fkHttp204));
    c.Get(FaultClockRead);
    EXPECT_EQ(c.Response(), "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
    c.Get(FaultClockRead);
    EXPECT_EQ(HexBody(c.Response()), Normal());

    rig.Sim.AddFault(Fault(TSimFaultKind::fkClose));
    c.Get(FaultClockRead);
    EXPECT_TRUE(PumpUntil([&] { return c.Closed(); }));
    EXPECT_EQ(rig.Sim.GetHttpConnectionCount(), 0);
}

TEST(SimFaults, HttpCanCloseTheConnectionRightAfterTheReplyOrTrickleIt)
{
    THttpRig rig;
    THttpClient& c = rig.Client;
    // Without a value the trickle goes one byte at a time; the 1 is the pause in milliseconds.
    rig.Sim.AddFault(Fault(TSimFaultKind::fkTrickle, -1, 1));
    c.Get(FaultClockRead);
    EXPECT_EQ(HexBody(c.Response()), Normal()) << "a byte a millisecond, whole in the end";

    rig.Sim.AddFault(Fault(TSimFaultKind::fkCloseAfter));
    c.Get(FaultClockRead);
    EXPECT_EQ(HexBody(c.Response()), Normal());
    EXPECT_TRUE(PumpUntil([&] { return c.Closed(); }));
    EXPECT_EQ(rig.Sim.GetHttpConnectionCount(), 0);
}

TEST(SimFaults, HttpRefusesConnectionsAndDropsThemOnRequest)
{
    TVeskSimulator sim;
    int port = sim.ListenHttp("127.0.0.1", 0);
    THttpClient before("127.0.0.1", port);
    ASSERT_TRUE(before.Connected());
    // A connect can succeed while the connection still waits in the system's queue. The simulator
    // must have taken it first, or there would be nothing to drop.
    ASSERT_TRUE(PumpUntil([&] { return sim.GetHttpConnectionCount() == 1; }));
    sim.DropHttpConnections();
    EXPECT_TRUE(PumpUntil([&] { return before.Closed(); }));

    // Dropping ends only the connections that exist; this is what makes new ones fail, until it is
    // turned on again for the same port.
    sim.SetHttpAccepting(false);
    EXPECT_FALSE(THttpClient("127.0.0.1", port).Connected());
    sim.SetHttpAccepting(true);
    EXPECT_TRUE(THttpClient("127.0.0.1", port).Connected());
}

// Replies on one connection keep their order: while the rest of a split reply is held, the next
// request is neither answered nor logged.
TEST(SimFaults, HttpSplitsTheBodyAfterAnEscapeAndHoldsLaterRequests)
{
    TFakeClock clock(FaultClockTime);
    TVeskSimulator sim;
    int port = sim.ListenHttp("127.0.0.1", 0);
    sim.Controller().SetLoginRequired(false);
    THttpClient c("127.0.0.1", port);
    sim.AddFault(Fault(TSimFaultKind::fkSplit, -1, SimHold));
    c.Get(FaultClockRead);
    c.Get(Request(1, 20)); // waits behind the split reply
    ASSERT_TRUE(sim.WaitForRequests(1, SimTestWaitMs));
    std::string first = c.ReadNow();
    ASSERT_GE(first.size(), 2u);
    // The HTTP body is hex text, so the escape byte shows as the two characters F3.
    EXPECT_EQ(first.substr(first.size() - 2), "F3");
    EXPECT_EQ(first.find("HTTP/1.1 200 OK"), 0u);
    EXPECT_EQ(sim.GetRequestLog().size(), 1u);

    EXPECT_EQ(sim.ReleaseHeld(), 1);
    // Puts the first part back in front of what is still to come, so that Response can read the
    // reply as a whole.
    c.Unread(first);
    EXPECT_EQ(HexBody(c.Response()), Normal());
    // The request that waited is answered now, after the split reply.
    EXPECT_EQ(HexBody(c.Response())[3], 10);
    EXPECT_EQ(sim.GetRequestLog().size(), 2u);
}

// Unlike the rest of a split reply, a held duplicate does not block the connection: the reply to
// command 20 overtakes it. The copy repeats the whole HTTP response, headers included.
TEST(SimFaults, HttpSendsALateDuplicateOnTheSameConnection)
{
    TFakeClock clock(FaultClockTime);
    TVeskSimulator sim;
    int port = sim.ListenHttp("127.0.0.1", 0);
    sim.Controller().SetLoginRequired(false);
    THttpClient c("127.0.0.1", port);
    sim.AddFault(Fault(TSimFaultKind::fkDuplicate, -1, SimHold));
    c.Get(FaultClockRead);
    std::string one = c.Response();
    EXPECT_EQ(HexBody(one), Normal());
    c.Get(Request(1, 20));
    EXPECT_EQ(HexBody(c.Response())[3], 10) << "not held up by the duplicate";
    sim.ReleaseHeld();
    EXPECT_EQ(c.Response(), one);
}

TEST(SimFaults, SerialSplitsBetweenAnEscapeAndTheByteAfterIt)
{
    TFakeClock clock(FaultClockTime);
    TVeskSimulator sim;
    TPtyClient serial(sim.OpenSerial());
    sim.AddFault(Fault(TSimFaultKind::fkSplit, -1, SimHold));
    serial.Send(FaultClockRead);
    TBytes normal = Normal();
    size_t cut = AfterFirstEscape(normal);
    // Equality with the head also shows that no byte after the escape has slipped out early.
    EXPECT_EQ(Bytes(serial.ReadAtLeastTty(cut)), Head(normal, cut));
    EXPECT_EQ(sim.ReleaseHeld(), 1);
    EXPECT_EQ(Bytes(serial.ReadAtLeastTty(normal.size() - cut)), Tail(normal, cut));
}
