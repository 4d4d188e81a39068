// The poller on each of the three transports against the simulator.

#include "tests/protocol_e2e/poller_rig.h"

#include "protocol/xcomm_port.h"

#include <fstream>

namespace {

// Runs a live poller against the controller simulator and checks which requests go out, which
// events come back and how the entry's state and counters move, with the PollerLink tests repeated
// over UDP, HTTP and serial. The tests lean on one rhythm: a tick first settles the reply that has
// arrived and then sends the next request. So after a Cycle the newest answer is waiting unread
// and takes effect only on the next tick. Faults must be armed before the request they are to hit
// goes out. The PollerGroup test builds its own list, as the rig holds a single entry.
class PollerLink : public ::testing::TestWithParam<TSimTransport> {};

// The generator turns the transport into the test's name suffix, so a failure shows which link it
// happened on. GoogleTest needs these suffixes to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Transports, PollerLink,
                         ::testing::Values(TSimTransport::stUdp, TSimTransport::stHttp, TSimTransport::stSerial),
                         [](const auto& info) { return std::string(TransportName(info.param)); });

// Cycles until the simulator has been sent a request with this code; its
// answer is then waiting for the next tick.
void CycleUntilSent(TPollerRig& rig, int code)
{
    // The bound turns a request that never goes out into a failure instead of an endless loop.
    // Idle polls and other queued requests may go first, hence the many cycles.
    for (int i = 0; i < 40; ++i) {
        rig.Cycle();
        // Cycle has waited for a request to be logged, so there is a last code to look at.
        if (rig.SimCodes().back() == code)
            return;
    }
    FAIL() << "request " << code << " never sent";
}

// Only queues the read; it goes out on a later tick, when the commands queue gets its turn.
void QueueCfgRead(TVeskListItem& entry)
{
    auto r = std::make_unique<TVeskRequest>();
    r->GetCfg(entry.FAddr);
    entry.AddRequest(std::move(r));
}

}

TEST_P(PollerLink, TheLinkComesUpOnTheFirstValidReplyAndDeactivationReportsItDown)
{
    TPollerRig rig(GetParam());
    rig.Activate();
    // Sends the first request and waits for the answer's bytes but does not parse them, so the
    // state must still be undetermined here.
    rig.Cycle();
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Undetermined);
    EXPECT_TRUE(rig.Rec.Log.empty()) << "nothing is raised before the reply is checked";
    rig.Tick();
    // On HTTP the first exchange is the login, acknowledged as "ok 46", where 46 is the login's
    // request code. The other links have no login and start with the clock read.
    std::vector<std::string> expected { "comm 0 1", rig.Http() ? "ok 46" : "time" };
    EXPECT_EQ(rig.Rec.Log, expected);
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Online);
    EXPECT_EQ(rig.SimCodes().front(), rig.Http() ? vcSetLogin : vcGetTime);
    for (TObject* sender : rig.Rec.Senders)
        EXPECT_EQ(sender, rig.Poller.get());

    // Switching off an entry that is up raises "comm 0 0" but leaves it Undetermined, not Offline:
    // nothing is known of a controller that is no longer polled. The transports are released as
    // well, so their getters give null.
    rig.Poller->SetActive(false);
    EXPECT_EQ(rig.Rec.Log.back(), "comm 0 0");
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Undetermined);
    EXPECT_EQ(rig.Poller->GetComm(), nullptr);
    EXPECT_EQ(rig.Poller->GetUdp(), nullptr);
    EXPECT_EQ(rig.Poller->GetHttp(), nullptr);
}

// A reply has arrived here but no tick has settled it, so the entry was never reported up and
// there is nothing to report down.
TEST_P(PollerLink, DeactivationReportsNothingForAnEntryThatNeverCameUp)
{
    TPollerRig rig(GetParam());
    rig.Activate();
    rig.Cycle();
    rig.Poller->SetActive(false);
    EXPECT_TRUE(rig.Rec.Log.empty());
}

TEST_P(PollerLink, EachTickSettlesOneReplyAndSendsTheNextWithIdlePollsAndAClockReadEveryEleventh)
{
    TPollerRig rig(GetParam());
    rig.Activate();
    constexpr int Ticks = 30;
    for (int i = 0; i < Ticks; ++i) {
        size_t before = rig.Sim.GetRequestLog().size();
        rig.Cycle();
        // Exactly one more: a second request sent in the same tick would break the one-in-flight
        // rule, and none at all would mean a lost turn.
        ASSERT_EQ(rig.Sim.GetRequestLog().size(), before + 1) << "one request in flight at tick " << i;
    }
    std::vector<int> expected;
    if (rig.Http())
        expected.push_back(vcSetLogin);
    expected.push_back(vcGetTime); // queued by the activation
    // Builds the idle pattern after the opening requests: a run of extended state polls, then a
    // clock read, cut off at exactly Ticks entries. With runs of 10, UDP gives 1 + 10 + 1 + 10 + 1
    // + 7 = 30, and HTTP, with its login in front, ends on a run of 6.
    while (expected.size() < static_cast<size_t>(Ticks)) {
        for (int i = 0; i < TVeskListItem::IdlePollsPerClockRead && expected.size() < Ticks; ++i)
            expected.push_back(vcGetStateEx);
        if (expected.size() < Ticks)
            expected.push_back(vcGetTime);
    }
    EXPECT_EQ(rig.SimCodes(), expected);
    // Sent is filled by the poller's own event and SimCodes by the simulator, so the two together
    // show that no request was repeated or lost on the way.
    EXPECT_EQ(rig.Rec.Sent, expected) << "every request sent once";
    // Every tick but the first settled one reply.
    int settled = rig.Rec.Count("time") + rig.Rec.Count("stateex 0 0") + rig.Rec.Count("ok 46");
    // The answer to the last request is still waiting when the loop ends, so 30 ticks settle 29
    // replies.
    EXPECT_EQ(settled, Ticks - 1);
    EXPECT_EQ(rig.Entry->FErrors, 0);
    EXPECT_EQ(rig.Entry->FAttempts, 0);
}

TEST_P(PollerLink, CommandsAndEventsQueuesAreServedByTurns)
{
    TPollerRig rig(GetParam());
    rig.BringUp();
    // BringUp leaves an idle poll already sent, so only codes logged from here on belong to this
    // test.
    size_t start = rig.Sim.GetRequestLog().size();
    for (int i = 0; i < 3; ++i)
        QueueCfgRead(*rig.Entry);
    for (int i = 0; i < 2; ++i) {
        auto r = std::make_unique<TVeskRequest>();
        r->GetEventSeq(1, 0, 1);
        rig.Entry->AddRequest(std::move(r));
    }
    for (int i = 0; i < 7; ++i)
        rig.Cycle();
    std::vector<int> codes = rig.SimCodes();
    std::vector<int> after(codes.begin() + static_cast<long>(start), codes.end());
    // The events queue goes first and then alternates with the commands. Once its two reads are
    // gone, its turns go to idle state polls, so the third configuration read still waits for its
    // own turn instead of following the second directly.
    std::vector<int> expected { vcGetEventSeq, vcGetCfg, vcGetEventSeq, vcGetCfg, vcGetStateEx, vcGetCfg, vcGetStateEx };
    EXPECT_EQ(after, expected);
    // The third read goes out on the sixth cycle and is settled by the seventh, so no extra tick
    // is needed.
    EXPECT_EQ(rig.Rec.Count("cfg 0"), 3);
}

TEST_P(PollerLink, RepliesSplitAcrossReadsAreAssembled)
{
    struct TCase {
        const char* Name;
        bool BothPartsBeforeTheTick;
    };
    // The first case makes the parser keep a half reply from one tick to the next; the second lets
    // both halves arrive before a single tick reads them.
    for (TCase c : { TCase { "one part a tick", false }, TCase { "both parts before the tick", true } }) {
        SCOPED_TRACE(c.Name);
        TPollerRig rig(GetParam());
        // Pointers 0x11 and 0x13 are escaped on the line; the cut falls
        // right after the first escape byte.
        rig.Sim.Controller().SetEventPointers(0x11, 0x13);
        // With SimHold the second part stays in the simulator until ReleaseHeld, so the test and
        // not the timing decides when it arrives.
        rig.Sim.AddFault({ TSimFaultKind::fkSplit, 1, vcGetStateEx, SimHold, -1, {} });
        rig.Activate();
        CycleUntilSent(rig, vcGetTime);
        rig.Tick(); // the clock reply settled, the extended state asked for
        // Once one part is held, the reply has been cut and its first part is on the way.
        ASSERT_TRUE(PumpUntil([&] { return rig.Sim.GetHeldCount() == 1; }));
        size_t sent = rig.Sim.GetRequestLog().size();
        ASSERT_TRUE(rig.AwaitReply());
        if (!c.BothPartsBeforeTheTick) {
            rig.Tick();
            EXPECT_EQ(rig.Rec.Count("stateex 17 19"), 0);
            EXPECT_EQ(rig.Sim.GetRequestLog().size(), sent) << "nothing sent while the reply is incomplete";
        }
        // What is still unread differs between the cases, as the first has just ticked. Waiting
        // for more than this count therefore proves in both that the second part has come.
        int partial = rig.Poller->GetArrivedBytes();
        ASSERT_EQ(rig.Sim.ReleaseHeld(), 1);
        ASSERT_TRUE(PumpUntil([&] { return rig.Poller->GetArrivedBytes() > partial; }));
        rig.Tick();
        // 0x11 and 0x13 are 17 and 19 in decimal, so this line appears only if the escape pair cut
        // in two was joined and decoded properly.
        EXPECT_EQ(rig.Rec.Count("stateex 17 19"), 1);
        EXPECT_EQ(rig.Entry->FErrors, 0);
        EXPECT_TRUE(rig.AwaitRequests(sent + 1)) << "the next request goes out in the same tick";
    }
}

TEST_P(PollerLink, ABadReplyCountsAnErrorAndEitherSkipsOrResendsTheCommand)
{
    struct TCase {
        const char* Name;
        TSimFaultKind Fault;
        bool Resent;
    };
    // A sound frame with the wrong code makes the poller drop the command and count it as skipped.
    // A frame with a bad check or another address is no answer to the command, so the same command
    // goes again.
    const TCase cases[] = {
        { "wrong code", TSimFaultKind::fkWrongCode, false },
        { "bad frame check", TSimFaultKind::fkBadCheck, true },
        { "foreign address", TSimFaultKind::fkWrongAddress, true },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPollerRig rig(GetParam());
        // Armed for one configuration read only, so the bring-up is untouched and a resent read
        // gets a good answer.
        rig.Sim.AddFault({ c.Fault, 1, vcGetCfg, 0, -1, {} });
        rig.BringUp();
        QueueCfgRead(*rig.Entry);
        CycleUntilSent(rig, vcGetCfg);
        size_t sent = rig.Sim.GetRequestLog().size();
        // Settles the bad reply and sends the next request in one tick, which is why both the
        // counters and the next code can be checked after it.
        rig.Tick();
        EXPECT_EQ(rig.Entry->FErrors, 1);
        EXPECT_EQ(rig.Entry->FSkipped, c.Resent ? 0 : 1);
        EXPECT_EQ(rig.Rec.Count("cfg 0"), 0);
        ASSERT_TRUE(rig.AwaitRequests(sent + 1));
        // Compares two booleans: a resent command must be the last code, and a skipped one must
        // not be.
        EXPECT_EQ(rig.SimCodes().back() == vcGetCfg, c.Resent) << "the request goes again in the same tick";
        ASSERT_TRUE(rig.AwaitReply());
        for (int i = 0; i < 3; ++i)
            rig.Cycle();
        EXPECT_EQ(rig.Rec.Count("cfg 0"), c.Resent ? 1 : 0);
        EXPECT_EQ(rig.Entry->FErrors, 0) << "a good paired reply clears the count";
        EXPECT_EQ(rig.Entry->GetState(), TLinkState::Online);
    }
}

TEST_P(PollerLink, MoreThanTenBadRepliesBringTheLinkDown)
{
    struct TCase {
        const char* Name;
        TSimFaultKind Fault;
    };
    // A controller that answers everything with a wrong code counts as
    // broken: its replies pair with nothing, so they never clear the count.
    for (TCase c : { TCase { "foreign address", TSimFaultKind::fkWrongAddress },
                     TCase { "wrong code", TSimFaultKind::fkWrongCode } }) {
        SCOPED_TRACE(c.Name);
        TPollerRig rig(GetParam());
        rig.BringUp(); // the reply settled by the next tick is a good one
        // The two -1 values make the fault hit every request, whatever its code, without end.
        rig.Sim.AddFault({ c.Fault, -1, -1, 0, -1, {} });
        // Settles the good reply left by BringUp and sends the first request to be answered badly,
        // so the loop below starts counting from one.
        rig.Cycle();
        for (int bad = 1; bad <= 10; ++bad) {
            rig.Cycle();
            ASSERT_EQ(rig.Entry->FErrors, bad);
            ASSERT_EQ(rig.Entry->GetState(), TLinkState::Online);
        }
        // Settles the eleventh bad reply. Ten are tolerated, as the loop has just shown, and this
        // one takes the entry down.
        rig.Tick();
        EXPECT_EQ(rig.Entry->GetState(), TLinkState::Offline);
        EXPECT_EQ(rig.Rec.Count("comm 0 0"), 1);
        EXPECT_EQ(rig.Entry->FErrors, 0) << "the entry was reset";
    }
}

TEST_P(PollerLink, SilenceResendsTheSameRequestAndThreeSilencesBringTheLinkDown)
{
    TPollerRig rig(GetParam());
    rig.BringUp();
    rig.Sim.AddFault({ TSimFaultKind::fkSilence, -1, -1, 0, -1, {} });
    size_t sent = rig.Sim.GetRequestLog().size();
    rig.Tick(); // settles the waiting reply and sends a request that gets no answer
    ASSERT_TRUE(rig.AwaitRequests(sent + 1));
    // The code that has to come back on each resend; after BringUp it is neither the login nor the
    // clock read, which keeps the count at the end exact.
    int silent = rig.SimCodes().back();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        size_t before = rig.Sim.GetRequestLog().size();
        // The answer time-out runs on the test's clock on HTTP and on a count of ticks elsewhere.
        // Moving the clock sends nothing by itself; it takes the tick after it to notice.
        if (rig.Http()) {
            rig.Tick();
            PassHttpDelay(rig);
        } else {
            // Stops one tick short of the limit: were it 5, four ticks would pass quietly and the
            // fifth, below, would time out.
            for (int t = 1; t < rig.Poller->GetMaxTick(); ++t)
                rig.Tick();
        }
        EXPECT_EQ(rig.Sim.GetRequestLog().size(), before) << "nothing resent before the time-out";
        EXPECT_EQ(rig.Entry->GetState(), TLinkState::Online);
        rig.Tick();
        ASSERT_TRUE(rig.AwaitRequests(before + 1));
        // The third time-out gives the controller up instead of resending, so the request sent by
        // that tick is a fresh one and is checked after the loop.
        if (attempt < 3) {
            EXPECT_EQ(rig.SimCodes().back(), silent) << "the same request again";
            EXPECT_EQ(rig.Entry->FAttempts, attempt);
        }
    }
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Offline);
    EXPECT_EQ(rig.Rec.Log.back(), "comm 0 0");
    // The entry was reset: the clock read it then queued, or the login, goes next.
    EXPECT_EQ(rig.SimCodes().back(), rig.Http() ? vcSetLogin : vcGetTime);
    std::vector<int> codes = rig.SimCodes();
    // The first sending and two resends make three; the third time-out adds no fourth.
    EXPECT_EQ(std::count(codes.begin() + static_cast<long>(sent), codes.end(), silent), 3);
}

TEST_P(PollerLink, ARightsErrorIsReportedWithTheRequestAndTheLinkStaysUp)
{
    TPollerRig rig(GetParam());
    rig.Sim.AddFault({ TSimFaultKind::fkError, 1, vcSetCfg, 0, VeskErrorNoRights, {} });
    rig.BringUp();
    auto r = std::make_unique<TVeskRequest>();
    r->SetCfg(1, TVeskCfgData {});
    rig.Entry->AddRequest(std::move(r));
    CycleUntilSent(rig, vcSetCfg);
    rig.Tick();
    // 21 is the code of the configuration write. A refusal is still a valid answer to its request,
    // so it raises an event but counts no bad reply.
    EXPECT_EQ(rig.Rec.Count("error 4 21"), 1);
    EXPECT_EQ(rig.Entry->GetState(), TLinkState::Online);
    EXPECT_EQ(rig.Entry->FErrors, 0);
}

TEST_P(PollerLink, TheDebugLogIsWrittenOnlyWhenItsFileExists)
{
    // Fixes the wall clock so that the time stamp in the log can be matched to the millisecond. It
    // is declared before the rig and so outlives the poller that logs with it.
    TFakeClock clock(EncodeDateTime(2026, 12, 12, 10, 20, 30, 456));
    TPollerRig rig(GetParam());
    std::string name = rig.Dir.File("vesk.log");
    rig.Activate();
    rig.Cycle();
    rig.Tick();
    // Opening for reading does not create the file, so the check cannot bring about what it tests.
    EXPECT_FALSE(std::ifstream(name).good()) << "tracing never creates the file";

    // Makes an empty file while the poller is already active: its presence has to be noticed
    // without another activation.
    std::ofstream(name).flush();
    rig.Cycle();
    rig.Tick();
    std::string text = rig.LogText();
    EXPECT_NE(text.find("10:20:30:456: << F1 01 00 "), std::string::npos) << text;
    EXPECT_NE(text.find("10:20:30:456: >> F2 01 "), std::string::npos) << text;
}

TEST(PollerGroup, AnOfflineEntryAmongOthersIsPolledAgainOnlyAfterAMinute)
{
    // Declared first so that it is in place before the poller starts and is destroyed after it.
    TFakeMonotonicClock mono;
    TVeskSimulator sim;
    int simPort = sim.ListenUdp(SimHost, 0);
    // Two controllers behind one local port; the second one never answers.
    TVeskList list;
    auto a = std::make_unique<TVeskListItem>(0, 1, 0, ctUDP, SimHost);
    auto b = std::make_unique<TVeskListItem>(1, 2, 0, ctUDP, SimHost);
    list.Add(a);
    list.Add(b);
    TVeskPoller poller(ctUDP, "0", &list);
    poller.SetRemotePort(simPort);
    std::vector<int> asked;
    poller.OnRequest = [&](TObject*, int id, TVeskRequest*) { asked.push_back(id); };
    poller.SetActive(true);
    auto tick = [&] {
        size_t before = asked.size();
        poller.TimerTick();
        // Waits for an answer only when entry 0 was asked. Waiting after a request to the silent
        // entry would run into the time-out and fail the test.
        if (asked.size() > before && asked.back() == 0) {
            ASSERT_TRUE(PumpUntil([&] { return poller.GetArrivedBytes() > 0; }));
        }
    };
    // The silent entry needs several time-outs to be given up, and the other one is polled in
    // between; 80 ticks is the upper bound.
    for (int i = 0; i < 80 && list.FindById(1)->GetState() != TLinkState::Offline; ++i)
        tick();
    ASSERT_EQ(list.FindById(1)->GetState(), TLinkState::Offline);
    EXPECT_EQ(list.FindById(0)->GetState(), TLinkState::Online);
    size_t offline = asked.size();
    for (int i = 0; i < 20; ++i)
        tick();
    std::vector<int> since(asked.begin() + static_cast<long>(offline), asked.end());
    // Comparing with exactly twenty zeros also shows that the offline entry costs no ticks: each
    // of the 20 sent a request to entry 0.
    EXPECT_EQ(since, std::vector<int>(20, 0)) << "only the answering controller is polled";

    // The retry time has a spread added to its base, so the clock moves by their sum to be past
    // the longest wait. The product is taken in 64 bits.
    mono.AdvanceMicroseconds(int64_t { TVeskGroup::RetryAfterSeconds + TVeskGroup::RetrySpreadSeconds } * 1000000);
    for (int i = 0; i < 3; ++i)
        tick();
    // Counted from the moment it went offline, so one request in all means none before the minute
    // and a single one after it.
    EXPECT_EQ(std::count(asked.begin() + static_cast<long>(offline), asked.end(), 1), 1)
        << "after a minute offline it is asked again";
}

TEST_P(PollerLink, EveryReplyKindRaisesItsEventWithItsIndexes)
{
    TPollerRig rig(GetParam());
    TSimController& c = rig.Sim.Controller();
    const TDateTime day = EncodeDate(2026, 1, 7);
    c.SetReaderModes({ 1, 2, 3, 4 });
    TSimCell used;
    used.Flags = 1;
    used.Number = 1001;
    // Cells 1 and 3 are filled and cell 2 is left alone, so the read of three must also report an
    // empty cell, as "cell 2 0".
    c.SetCell(1, used);
    used.Number = 1003;
    c.SetCell(3, used);
    c.SetHoliday(5, { 1, SimDateOf(day) });
    TSimTimeZone tz;
    tz.Intervals[0].StartH = 8;
    c.SetTimeZone(2, tz);
    TSimReader reader;
    reader.Type = 7;
    c.SetReader(3, reader);
    TSimConfig cfg;
    // Recorded in decimal, as "cfg 4660".
    cfg.FC = 0x1234;
    c.SetConfig(cfg);
    c.SetLink(5, { 9, 0, 0, 0, 0 });
    c.SetLink(6, { 10, 0, 0, 0, 0 });
    c.SetMemory(256, { 1, 2, 3, 4 });
    // Events 65535 and 0: the index wraps with the controller's pointers.
    c.SetEventPointers(65535, 1);
    c.SetEvent(65535, SimMakeEvent(day, 40, 1, 111));
    c.SetEvent(0, SimMakeEvent(day, 40, 1, 222));
    c.SetOperator(2, { 0x40, "Петров", "pw" });
    rig.BringUp();

    std::vector<std::function<void(TVeskRequest&)>> builds {
        [](TVeskRequest& r) { r.GetRdrModes(1); },
        [](TVeskRequest& r) { r.GetCell(1, 1, 3); },
        [](TVeskRequest& r) { r.GetHoliday(1, 5); },
        [](TVeskRequest& r) { r.GetTimeZone(1, 2); },
        [](TVeskRequest& r) { r.GetRdrCfg(1, 3); },
        [](TVeskRequest& r) { r.GetCfg(1); },
        [](TVeskRequest& r) { r.GetLink(1, 5, 2); },
        [](TVeskRequest& r) { r.GetMem(1, 256, 4); },
        [](TVeskRequest& r) { r.NoDataRequest(1, vcLocat); },
        [](TVeskRequest& r) { r.GetEventSeq(1, 65535, 2); },
        [](TVeskRequest& r) { r.GetOperator(1, 2); },
        [](TVeskRequest& r) { r.NoDataRequest(1, vcInfo); },
        [](TVeskRequest& r) { r.SetLocat(1, 300, 7); },
    };
    // Set before the queue is filled. Were every command followed by an idle poll, as in the test
    // of the turns, the twelfth would go out on tick 24, beyond the 20 cycles allowed below.
    rig.Entry->FThrottle = false;
    for (const auto& build : builds) {
        auto r = std::make_unique<TVeskRequest>();
        build(*r);
        rig.Entry->AddRequest(std::move(r));
    }
    // Leaves the events of the bring-up out of the comparison.
    size_t logged = rig.Rec.Log.size();
    // The locat write is queued last, so its "ok 28" marks the end. Being last also keeps it from
    // changing the earlier locat read, which must still give "locat 0 0".
    for (int i = 0; i < 20 && rig.Rec.Count("ok 28") == 0; ++i)
        rig.Cycle();
    rig.Tick();
    // The event read is on the events queue and goes on the first turn.
    const std::vector<std::string> expected {
        "event 65535 111", "event 0 222", "rdrmodes 1 4", "cell 1 1001", "cell 2 0", "cell 3 1003",
        "holiday 5 1 " + std::to_string(static_cast<int>(day)), "timezone 2 8", "rdrcfg 3 7", "cfg 4660",
        "link 5 9", "link 6 10", "mem 256 4 1 2 3 4", "locat 0 0",
        "operator 2 64 Петров pw", "ok 28",
    };
    std::vector<std::string> got;
    // Drops the idle polls and clock reads, which fall between the commands; rfind with position 0
    // is a test for the prefix.
    for (size_t i = logged; i < rig.Rec.Log.size(); ++i)
        if (rig.Rec.Log[i].rfind("stateex", 0) != 0 && rig.Rec.Log[i] != "time")
            got.push_back(rig.Rec.Log[i]);
    // Thirteen requests give sixteen lines: the cell read adds two, the link and event reads one
    // each, and the info request gives none.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(rig.Entry->FErrors, 0);
    EXPECT_EQ(rig.Entry->FSkipped, 0) << "the info reply pairs and carries nothing to raise";
}
