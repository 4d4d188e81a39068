/*
 * Exercises request queues, the entries that own them, the list of entries and the group that
 * picks which entry is polled next, with no transport involved. Requests go into an entry's events
 * or commands queue by their code, and NextRequest moves one of them, a login or an idle poll into
 * FRequest. The list owns the entries, while a group holds pointers to those matching its
 * connection type and sign, so a list has to outlive its groups. Time and random numbers come from
 * scripted fakes where a result depends on them.
 */
#include "protocol/vesk_group.h"
#include "protocol/vesk_list.h"

#include "tests/support/fake_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The builder is passed as a member pointer so that tables of cases can name it. It fits the
// builders that take just an address; requests with more arguments have their own helpers below.
std::unique_ptr<TVeskRequest> Request(void (TVeskRequest::*build)(int), int addr = 1)
{
    auto r = std::make_unique<TVeskRequest>();
    (r.get()->*build)(addr);
    return r;
}

// Builds a vcSetCell request for two zeroed cells, which AddRequest files under commands.
std::unique_ptr<TVeskRequest> SetCellRun()
{
    auto r = std::make_unique<TVeskRequest>();
    TVeskCellData cells[2] {};
    r->SetCellSeq(1, 1, cells, 2);
    return r;
}

// Builds a vcGetEventSeq request, which AddRequest files under events.
std::unique_ptr<TVeskRequest> EventRead()
{
    auto r = std::make_unique<TVeskRequest>();
    r->GetEventSeq(1, 0, 20);
    return r;
}

// The command codes NextRequest hands out, one per call.
std::vector<int> Take(TVeskListItem& e, int calls)
{
    std::vector<int> codes;
    for (int i = 0; i < calls; ++i) {
        e.NextRequest();
        // A call that leaves no request is recorded as -1, so it shows up as a mismatch in the
        // compared vector instead of a null dereference.
        codes.push_back(e.FRequest ? e.FRequest->GetCode() : -1);
    }
    return codes;
}

// The argument order differs from the constructor's: here the type comes before the port, so that
// tests can leave out the port and host.
std::unique_ptr<TVeskListItem> Entry(int id, int addr, TVeskConType type = ctUDP, int port = 2048,
                                     const std::string& host = "10.0.0.1")
{
    return std::make_unique<TVeskListItem>(id, addr, port, type, host);
}

}

TEST(VeskListItem, CreationDefaults)
{
    TVeskListItem e(7, 3, 2050, ctUDP, "192.168.0.3");
    EXPECT_EQ(e.GetState(), TLinkState::Undetermined);
    EXPECT_TRUE(e.FThrottle);
    EXPECT_TRUE(e.FNeedLogin);
    EXPECT_EQ(e.FMaxQueueCount, 1);
    EXPECT_EQ(e.GetTurn(), TQueueTurn::Events);
    EXPECT_TRUE(e.FCommands->GetEmpty());
    EXPECT_TRUE(e.FEvents->GetEmpty());
    EXPECT_EQ(e.FRequest, nullptr);
    ASSERT_NE(e.FRetryTimer, nullptr);
    // The default constructor starts with a queue count of 2, while the full constructor above
    // gave 1.
    EXPECT_EQ(TVeskListItem().FMaxQueueCount, 2);
}

TEST(VeskListItem, AddressKeepsItsLowByteAndNegativeBecomesZero)
{
    // Negative values become 0 before the low byte is taken: -5 is stored as 0 and not as 251.
    // Above the range the high bits are dropped, so 0x1FF becomes 0xFF and 256 becomes 0.
    const struct { int Given, Stored; } cases[] = { { -5, 0 }, { 0, 0 }, { 255, 255 }, { 0x1FF, 0xFF }, { 256, 0 } };
    for (auto c : cases)
        EXPECT_EQ(TVeskListItem(0, c.Given, 0, ctDirect, "").FAddr, c.Stored) << c.Given;
}

TEST(VeskListItem, RequestsGoToTheQueueOfTheirCode)
{
    const struct { void (TVeskRequest::*Build)(int); bool ToEvents; } cases[] = {
        { &TVeskRequest::GetTime, true }, { &TVeskRequest::GetStateEx, true }, { &TVeskRequest::GetCfg, false },
        { &TVeskRequest::GetRdrModes, false },
    };
    for (auto c : cases) {
        TVeskListItem e(0, 1, 1, ctDirect, "");
        e.AddRequest(Request(c.Build));
        EXPECT_EQ(e.FEvents->GetCount(), c.ToEvents ? 1 : 0);
        EXPECT_EQ(e.FCommands->GetCount(), c.ToEvents ? 0 : 1);
    }
    // Going through all 256 codes pins the exact set, so a new code that belongs with the events
    // has to be added here as well.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(TVeskListItem::GoesToEvents(code), code == 10 || code == 11 || code == 31 || code == 32 || code == 46)
            << code;
}

TEST(VeskListItem, CopyKeepsTheCallersRequestAndNullIsIgnored)
{
    TVeskListItem e(0, 1, 1, ctDirect, "");
    TVeskRequest mine;
    mine.GetCfg(1);
    // Passing by reference queues a copy, while the unique_ptr overload hands the request over.
    // The empty pointer on the next line adds nothing, which is why the count stays at 1.
    e.AddRequest(mine);
    e.AddRequest(std::unique_ptr<TVeskRequest>());
    ASSERT_EQ(e.FCommands->GetCount(), 1);
    EXPECT_NE(e.FCommands->PeekItem()->GetRequest(), &mine);
    EXPECT_EQ(e.FCommands->PeekItem()->GetRequest()->GetCode(), vcGetCfg);
    EXPECT_EQ(mine.GetCode(), vcGetCfg);
}

TEST(VeskListItem, ThrottledTurnsAlternateWithEventsAndIdlePolls)
{
    TVeskListItem e(0, 1, 1, ctDirect, "");
    e.AddRequest(Request(&TVeskRequest::GetTime));
    e.AddRequest(SetCellRun());
    e.AddRequest(EventRead());
    // The turn starts with events: call 1 takes the clock read, call 2 the cell write, call 3 the
    // event read. Call 4 is a commands turn with an empty queue, so it becomes an idle state read.
    EXPECT_EQ(Take(e, 4), (std::vector<int> { vcGetTime, vcSetCell, vcGetEventSeq, vcGetStateEx }));
}

TEST(VeskListItem, ThrottledCommandsGoOutEverySecondCall)
{
    TVeskListItem e(0, 1, 1, ctDirect, "");
    for (int i = 0; i < 3; ++i)
        e.AddRequest(Request(&TVeskRequest::GetCfg));
    // An events turn with nothing queued is spent on an idle poll and not given to the commands,
    // so three commands need six calls.
    EXPECT_EQ(Take(e, 6), (std::vector<int> { vcGetStateEx, vcGetCfg, vcGetStateEx, vcGetCfg, vcGetStateEx, vcGetCfg }));
}

TEST(VeskListItem, UnthrottledCommandsAlsoTakeTheEventsTurn)
{
    TVeskListItem e(0, 1, 1, ctDirect, "");
    e.FThrottle = false;
    for (int i = 0; i < 3; ++i)
        e.AddRequest(Request(&TVeskRequest::GetCfg));
    e.AddRequest(EventRead());
    // Call 1 takes the event read and call 2 a command. Call 3 is an events turn with no events
    // left, so it takes a command too, and the idle poll waits until both queues are empty at call
    // 5.
    EXPECT_EQ(Take(e, 5), (std::vector<int> { vcGetEventSeq, vcGetCfg, vcGetCfg, vcGetCfg, vcGetStateEx }));
}

TEST(VeskListItem, IdlePollsAreTenStateReadsThenAClockRead)
{
    TVeskListItem e(0, 9, 1, ctDirect, "");
    // Calls 1 to 10 read the state, call 11 reads the clock and call 12 starts the next round,
    // which is why FIdleCount ends at 1.
    std::vector<int> expected(10, vcGetStateEx);
    expected.push_back(vcGetTime);
    expected.push_back(vcGetStateEx);
    EXPECT_EQ(Take(e, 12), expected);
    EXPECT_EQ(e.FRequest->GetAddr(), 9);
    EXPECT_EQ(e.FIdleCount, 1);
}

TEST(VeskListItem, HttpSendsTheLoginFirstAndLeavesTheQueues)
{
    TScriptedRandom random({}, 0x1233); // the same login key every time
    TVeskListItem e(0, 5, 0, ctHTTP, "10.0.0.5");
    e.FLogin = "admin";
    e.FPassword = "secret";
    e.AddRequest(Request(&TVeskRequest::GetTime));
    e.AddRequest(Request(&TVeskRequest::GetCfg));
    // Sending the login does not clear FNeedLogin, so it is repeated on each call until someone
    // else clears the flag.
    EXPECT_EQ(Take(e, 3), (std::vector<int> { vcSetLogin, vcSetLogin, vcSetLogin }));
    TVeskRequest login;
    login.SetLogin(5, "admin", "secret");
    e.NextRequest();
    // The whole frames can be compared because the scripted random source gives both logins the
    // same key. With differing keys the bytes could differ for the same name and password.
    EXPECT_EQ(e.FRequest->GetAsString(), login.GetAsString());
    EXPECT_EQ(e.FEvents->GetCount(), 1);
    EXPECT_EQ(e.FCommands->GetCount(), 1);
    // With the flag cleared by hand, the two requests that waited come out in the usual order,
    // events first.
    e.FNeedLogin = false;
    EXPECT_EQ(Take(e, 2), (std::vector<int> { vcGetTime, vcGetCfg }));
}

TEST(VeskListItem, LoginGoesFirstOnlyOverHttp)
{
    // A fresh UDP entry has FNeedLogin set as well, but the flag matters just for ctHTTP.
    // ctHTTPProxy is in this table, so it gets an idle state read like the rest.
    for (TVeskConType type : { ctDirect, ctUDP, ctHTTPProxy, ctUnknown }) {
        TVeskListItem e(0, 1, 1, type, "");
        e.NextRequest();
        EXPECT_EQ(e.FRequest->GetCode(), vcGetStateEx) << int(type);
    }
}

TEST(VeskListItem, ResetEmptiesEverythingAndQueuesAClockRead)
{
    TVeskListItem e(0, 4, 1, ctHTTP, "h");
    // Each field is moved away from its starting value first, so that the checks after Reset can
    // tell a restored value from one that was never changed.
    e.GoOnline();
    e.FErrors = 3;
    e.FAttempts = 2;
    e.FIdleCount = 5;
    e.FNeedLogin = false;
    e.AddRequest(Request(&TVeskRequest::GetCfg));
    e.AddRequest(EventRead());
    // Takes the event read out of its queue, so that FRequest is set when Reset has to drop it.
    e.NextRequest();
    e.Reset();
    EXPECT_EQ(e.GetState(), TLinkState::Undetermined);
    EXPECT_EQ(e.FErrors, 0);
    EXPECT_EQ(e.FAttempts, 0);
    EXPECT_EQ(e.FIdleCount, 0);
    EXPECT_TRUE(e.FNeedLogin);
    EXPECT_EQ(e.FRequest, nullptr);
    EXPECT_TRUE(e.FCommands->GetEmpty());
    // The single event left is the clock read that Reset queues after emptying both queues,
    // addressed to this entry. The poller relies on it to start each entry with the time.
    ASSERT_EQ(e.FEvents->GetCount(), 1);
    EXPECT_EQ(e.FEvents->PeekItem()->GetRequest()->GetCode(), vcGetTime);
    EXPECT_EQ(e.FEvents->PeekItem()->GetRequest()->GetAddr(), 4);
}

TEST(VeskListItem, SetRequestHoldsACopy)
{
    TVeskListItem e(0, 1, 1, ctDirect, "");
    TVeskRequest r;
    r.GetCfg(1);
    // The entry copies the request, so the caller's object may be changed or destroyed afterwards.
    // Passing null drops the current request.
    e.SetRequest(&r);
    ASSERT_NE(e.FRequest, nullptr);
    EXPECT_NE(e.FRequest.get(), &r);
    EXPECT_EQ(e.FRequest->GetCode(), vcGetCfg);
    e.SetRequest(nullptr);
    EXPECT_EQ(e.FRequest, nullptr);
}

TEST(VeskListItem, QueueReplacementCopiesAndNullLeavesAnEmptyQueue)
{
    TVeskQueue q;
    q.Add(std::make_unique<TVeskQueueItem>(Request(&TVeskRequest::GetCfg)));
    q.Add(std::make_unique<TVeskQueueItem>(SetCellRun()));
    // A null item is ignored, so the source queue holds two items and not three.
    q.Add(nullptr);
    TVeskListItem e(0, 1, 1, ctDirect, "");
    e.SetCommandsQueue(&q);
    ASSERT_EQ(e.FCommands->GetCount(), 2);
    EXPECT_NE(e.FCommands->PeekItem()->GetRequest(), q.PeekItem()->GetRequest());
    // GetItem takes the head out of the source queue. The entry's queue still counts two, because
    // SetCommandsQueue copied the items.
    EXPECT_EQ(q.GetItem()->GetRequest()->GetCode(), vcGetCfg);
    EXPECT_EQ(e.FCommands->GetCount(), 2);
    // Null gives the entry a new empty queue and not a null pointer, so AddRequest keeps working
    // without a check.
    e.SetEventsQueue(nullptr);
    ASSERT_NE(e.FEvents, nullptr);
    EXPECT_TRUE(e.FEvents->GetEmpty());
    e.AddRequest(Request(&TVeskRequest::GetTime));
    EXPECT_EQ(e.FEvents->GetCount(), 1);
}

TEST(VeskQueue, FirstInFirstOutAndNodeRequestReplacement)
{
    TVeskQueue q;
    EXPECT_EQ(q.GetItem(), nullptr);
    EXPECT_EQ(q.PeekItem(), nullptr);
    q.Add(std::make_unique<TVeskQueueItem>(Request(&TVeskRequest::GetCfg)));
    q.Add(std::make_unique<TVeskQueueItem>(Request(&TVeskRequest::GetTime)));
    EXPECT_EQ(q.PeekItem()->GetRequest()->GetCode(), vcGetCfg);
    // GetItem hands ownership to the caller, unlike PeekItem. Changing the request of the detached
    // node below leaves the queue alone, which still counts its one remaining item.
    auto head = q.GetItem();
    EXPECT_EQ(head->GetRequest()->GetCode(), vcGetCfg);
    TVeskRequest other;
    other.GetStateEx(1);
    head->SetRequest(&other);
    EXPECT_EQ(head->GetRequest()->GetCode(), vcGetStateEx);
    head->SetRequest(nullptr);
    EXPECT_EQ(head->GetRequest(), nullptr);
    EXPECT_EQ(q.GetCount(), 1);
    q.Clear();
    EXPECT_TRUE(q.GetEmpty());
}

TEST(VeskListItem, MaxQueueCountIsKeptWithinOneToThirtyTwo)
{
    // Values below 1 become 1 and values above 32 become 32, with both edges themselves kept.
    const struct { int Given, Kept; } cases[] = { { -3, 1 }, { 0, 1 }, { 1, 1 }, { 17, 17 }, { 32, 32 }, { 33, 32 } };
    TVeskListItem e;
    for (auto c : cases) {
        e.SetMaxQueueCount(c.Given);
        EXPECT_EQ(e.FMaxQueueCount, c.Kept) << c.Given;
    }
}

TEST(VeskListItem, VerificationPairs)
{
    TVeskListItem e;
    EXPECT_TRUE(e.VerificationEmpty());
    e.AddVerification(1, 2);
    // Pairs are stored without a duplicate check, so this second (1, 2) needs its own delete. The
    // order inside a pair matters too: (2, 1) is not found.
    e.AddVerification(1, 2);
    e.AddVerification(3, 4);
    EXPECT_TRUE(e.CheckVerification(1, 2));
    EXPECT_FALSE(e.CheckVerification(2, 1));
    e.DeleteVerification(1, 2);
    EXPECT_TRUE(e.CheckVerification(1, 2)); // only the first match goes
    e.DeleteVerification(1, 2);
    EXPECT_FALSE(e.CheckVerification(1, 2));
    e.ClearVerification();
    EXPECT_TRUE(e.VerificationEmpty());
}

TEST(VeskList, RefusesNullDuplicatesAndTheTwoHundredFiftySixthEntry)
{
    TVeskList list;
    std::unique_ptr<TVeskListItem> none;
    EXPECT_FALSE(list.Add(none));
    auto first = Entry(0, 1);
    // Add takes the pointer by reference and empties it only when it accepts the entry. A refused
    // entry remains the caller's to reuse or destroy.
    ASSERT_TRUE(list.Add(first));
    EXPECT_EQ(first, nullptr);

    // The id is new but the address is taken. The next case is the reverse, because either match
    // alone is enough for a refusal.
    auto sameAddr = Entry(1, 1);
    EXPECT_FALSE(list.Add(sameAddr));
    ASSERT_NE(sameAddr, nullptr); // refused entries stay with the caller
    auto sameId = Entry(0, 2);
    EXPECT_FALSE(list.Add(sameId));
    ASSERT_NE(sameId, nullptr);

    // Ids 1 to 254 with addresses 2 to 255 join the first entry, which makes 255 entries with
    // unique one-byte addresses.
    for (int i = 1; i < 255; ++i) {
        auto e = Entry(i, i + 1);
        ASSERT_TRUE(list.Add(e)) << i;
    }
    EXPECT_EQ(list.GetCount(), 255);
    auto extra = Entry(1000, 1000);
    EXPECT_FALSE(list.Add(extra));
    EXPECT_EQ(list.GetCount(), 255);
}

TEST(VeskList, FindsReplacesAndDeletes)
{
    TVeskList list;
    for (int i = 0; i < 4; ++i) {
        auto e = Entry(10 + i, 20 + i);
        list.Add(e);
    }
    EXPECT_EQ(list.FindById(12)->FAddr, 22);
    EXPECT_EQ(list.FindByAddr(23)->FId, 13);
    EXPECT_EQ(list.FindById(99), nullptr);
    EXPECT_EQ(list.GetItems(-1), nullptr);
    EXPECT_EQ(list.GetItems(4), nullptr);

    auto replacement = Entry(50, 60);
    // Replacing destroys the old entry at index 1, so id 11 is gone, and the ids are now 10, 50,
    // 12, 13.
    EXPECT_TRUE(list.SetItems(1, replacement));
    EXPECT_EQ(list.GetItems(1)->FId, 50);
    EXPECT_EQ(list.FindById(11), nullptr);
    auto outside = Entry(51, 61);
    EXPECT_FALSE(list.SetItems(4, outside));
    EXPECT_NE(outside, nullptr);

    // Later entries move down, so indexes are not stable across a delete. The ids go from 10, 50,
    // 12, 13 to 50, 12, 13, then to 50, 13, and end as 50.
    EXPECT_TRUE(list.DeleteById(10));
    EXPECT_EQ(list.GetItems(0)->FId, 50);
    EXPECT_FALSE(list.DeleteById(10));
    EXPECT_TRUE(list.DeleteByAddr(22));
    EXPECT_FALSE(list.DeleteByIndex(5));
    EXPECT_TRUE(list.Delete(list.FindById(13)));
    EXPECT_FALSE(list.Delete(nullptr));
    ASSERT_EQ(list.GetCount(), 1);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetItem(), nullptr);
}

TEST(VeskList, CursorWrapsAndResetResetsEveryEntry)
{
    TVeskList list;
    for (int i = 0; i < 3; ++i) {
        auto e = Entry(i, i);
        list.Add(e);
    }
    // The cursor starts at 0, two steps reach the last of the three entries, and the third step
    // wraps to the first.
    list.Next();
    list.Next();
    EXPECT_EQ(list.GetItem()->FId, 2);
    list.Next();
    EXPECT_EQ(list.GetItem()->FId, 0);
    // Moves the cursor off 0 and changes one entry's state, so that Reset has both to restore.
    list.SetItemIndex(1);
    list.GetItem()->GoOnline();
    list.Reset();
    EXPECT_EQ(list.GetItemIndex(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetItems(i)->GetState(), TLinkState::Undetermined);
        EXPECT_EQ(list.GetItems(i)->FEvents->GetCount(), 1);
    }
}

TEST(VeskGroup, LoadsTheEntriesOfItsTransportInListOrder)
{
    TVeskList list;
    const struct { int Id; TVeskConType Type; int Port; const char* Host; } entries[] = {
        { 0, ctDirect, 1, "" }, { 1, ctUDP, 2048, "10.0.0.2" }, { 2, ctDirect, 2, "" },
        { 3, ctHTTP, 0, "10.0.0.4" }, { 4, ctUDP, 2049, "10.0.0.5" }, { 5, ctUDP, 2048, "10.0.0.6" },
        { 6, ctHTTP, 0, "10.0.0.7" }, { 7, ctHTTPProxy, 0, "a" }, { 8, ctHTTPProxy, 0, "b" },
        { 9, ctUnknown, 1, "" }, { 10, ctDirect, 1, "" },
    };
    for (auto c : entries) {
        auto e = Entry(c.Id, c.Id, c.Type, c.Port, c.Host);
        ASSERT_TRUE(list.Add(e));
    }
    // The sign is matched differently for each type: by port text for ctDirect and ctUDP, by host
    // for ctHTTP. Proxy entries are taken whatever the sign, since "proxy:8080" equals neither
    // host. Port text is compared as a string, so "02048" does not match port 2048, and ctUnknown
    // loads nothing although entry 9 has port 1.
    const struct { TVeskConType Type; const char* Sign; std::vector<int> Ids; } groups[] = {
        { ctDirect, "1", { 0, 10 } }, { ctDirect, "2", { 2 } }, { ctUDP, "2048", { 1, 5 } },
        { ctUDP, "2049", { 4 } }, { ctHTTP, "10.0.0.4", { 3 } }, { ctHTTPProxy, "proxy:8080", { 7, 8 } },
        { ctUDP, "02048", {} }, { ctUnknown, "1", {} },
    };
    for (const auto& g : groups) {
        TVeskGroup group(g.Type, g.Sign);
        group.Load(&list);
        std::vector<int> ids;
        for (int i = 0; i < group.Count(); ++i)
            ids.push_back(group.Item(i)->FId);
        EXPECT_EQ(ids, g.Ids) << g.Sign;
        EXPECT_EQ(group.Item(group.Count()), nullptr);
    }
    // A group that was never loaded has no current entry, and loading from a null list leaves it
    // empty.
    TVeskGroup empty(ctDirect, "1");
    EXPECT_EQ(empty.Current(), nullptr);
    empty.Load(nullptr);
    EXPECT_EQ(empty.Count(), 0);
}

namespace {

// Member order matters: the fake clock exists before the first entry creates its retry timer, and
// the group goes away before the list whose entries it points to.
struct TGroupFixture {
    TFakeMonotonicClock Counter { 1000 };
    TVeskList List;
    TVeskGroup Group { ctDirect, "1" };

    TGroupFixture()
    {
        for (int i = 0; i < 3; ++i) {
            auto e = Entry(i, i, ctDirect, 1);
            List.Add(e);
        }
        Group.Load(&List);
    }
    TVeskListItem& At(int i) { return *List.GetItems(i); }
    // Restarts the retry timer at the current fake time, so the wait before a new attempt is
    // counted from this call.
    void Offline(int i)
    {
        At(i).GoOffline();
        At(i).FRetryTimer->Reset();
    }
};

}

TEST(VeskGroup, NextSkipsOfflineEntriesToAnOnlineOne)
{
    TScriptedRandom random;
    TGroupFixture f;
    f.Offline(1);
    f.At(2).GoOnline();
    ASSERT_EQ(f.Group.Current()->FId, 0);
    // Entry 1 went offline at this same fake time, so it is passed over and the search goes on to
    // entry 2.
    f.Group.Next();
    EXPECT_EQ(f.Group.Current()->FId, 2);
    f.Group.Next(); // undetermined entries are polled too
    EXPECT_EQ(f.Group.Current()->FId, 0);
}

TEST(VeskGroup, AllRecentlyOfflineLeavesTheCursorWhereItStarted)
{
    TScriptedRandom random;
    TGroupFixture f;
    for (int i = 0; i < 3; ++i)
        f.Offline(i);
    // At 59 s even a random spread of 0 would not bring an entry back. The search goes once round
    // and leaves the cursor in place.
    f.Counter.Advance(59 * 1000);
    f.Group.Next();
    EXPECT_EQ(f.Group.Current()->FId, 0);
}

TEST(VeskGroup, OfflineEntriesComeBackAfterSixtySecondsAndARandomSpread)
{
    TGroupFixture f;
    for (int i = 0; i < 3; ++i)
        f.Offline(i);
    // The value lies inside the spread, so the draws decide which entries are due.
    f.Counter.Advance(63 * 1000);
    // Entry 1 draws 5 (needs 65 s), entry 2 draws 3 (needs 63 s).
    {
        // The draws are used in the order of the search, which starts after the current entry.
        // Entry 2 needs exactly 63 s and is taken, so the limit is inclusive.
        TScriptedRandom random({ 5, 3 });
        f.Group.Next();
        EXPECT_EQ(f.Group.Current()->FId, 2);
    }
    // Entry 0 draws 4 (needs 64 s), entry 1 draws 2 (needs 62 s).
    {
        // The search now starts after entry 2, so entry 0 draws first. Entry 1 is due this time
        // because the spread is drawn afresh on each visit: 65 s before, 62 s now.
        TScriptedRandom random({ 4, 2 });
        f.Group.Next();
        EXPECT_EQ(f.Group.Current()->FId, 1);
    }
}
