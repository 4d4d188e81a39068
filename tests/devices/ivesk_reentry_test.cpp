// Handlers that change the component's ground while a tick runs: the tick
// ends safely and the poll goes on with what is left. Run under
// AddressSanitizer, any use of what a handler freed fails the test.
#include "tests/devices/ivesk_rig.h"

#include <gtest/gtest.h>

namespace ivesk {

namespace {

// Two controllers, ids 1 and 2 at addresses 1 and 2.
struct TTwoRig : TSerialRig {
    TTwoRig()
        : TSerialRig(false)
    {
        AddController(2, 2);
        Vesk.SetActive(true);
        Vesk.TimerTick();
    }
    std::vector<int> AddressesServed(int exchanges)
    {
        std::vector<int> addresses;
        for (int i = 0; i < exchanges; ++i) {
            TBytes request = Ctl.NextRequest(200);
            if (request.empty()) {
                // A tick that a handler ended sent nothing; the next one does.
                Vesk.TimerTick();
                request = Ctl.NextRequest(200);
            }
            if (request.empty())
                break;
            addresses.push_back(request[1]);
            Ctl.Send(Ctl.AnswerTo(request));
            Vesk.TimerTick();
        }
        return addresses;
    }
};

}

TEST(IveskReentry, AHandlerDeletingTheCurrentEntry)
{
    TTwoRig rig;
    rig.Vesk.OnStat = [&](TObject*, int id, const TVeskStat&) {
        if (id == 1)
            rig.List.DeleteById(1);
    };
    std::vector<int> served = rig.AddressesServed(8);
    // 1 and 2 take turns with their clock requests, then 1's state reply
    // deletes it; from then on only 2 is asked.
    ASSERT_GE(served.size(), 6u);
    EXPECT_EQ(std::vector<int>(served.begin(), served.begin() + 3), (std::vector<int> { 1, 2, 1 }));
    for (size_t i = 3; i < served.size(); ++i)
        EXPECT_EQ(served[i], 2) << i;
    EXPECT_EQ(rig.List.GetCount(), 1);
    EXPECT_TRUE(rig.Vesk.GetActive());
}

TEST(IveskReentry, AHandlerDeletingTheLastEntry)
{
    TSerialRig rig;
    rig.Vesk.OnTime = [&](TObject*, int id, TDateTime) { rig.List.DeleteById(id); };
    ASSERT_TRUE(rig.Exchange());
    EXPECT_EQ(rig.List.GetCount(), 0);
    for (int i = 0; i < 3; ++i)
        rig.Vesk.TimerTick();
    EXPECT_TRUE(rig.Ctl.NextRequest(100).empty()) << "nobody left to ask";
    EXPECT_FALSE(rig.Vesk.CheckState());
}

TEST(IveskReentry, AHandlerClearingTheList)
{
    TTwoRig rig;
    rig.Vesk.OnComm = [&](TObject*, int, bool online) {
        if (online)
            rig.List.Clear();
    };
    ASSERT_TRUE(rig.Ctl.Serve());
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.List.GetCount(), 0);
    EXPECT_EQ(rig.Events.Count("1: stat 1.2.3.4.5") + rig.Events.Count("1: time 46368.740266"), 0)
        << "nothing is raised for an entry that is gone";
    rig.Vesk.TimerTick();
    EXPECT_TRUE(rig.Ctl.NextRequest(100).empty());
    // Entries added again are polled from a fresh start.
    rig.AddController(5, 2);
    rig.Vesk.TimerTick();
    TBytes request = rig.Ctl.NextRequest();
    ASSERT_FALSE(request.empty());
    EXPECT_EQ(request[1], 2);
}

TEST(IveskReentry, AHandlerSwitchingActiveOff)
{
    TSerialRig rig;
    rig.Vesk.OnReply = [&](TObject*, int, const TVeskReply&, bool&) { rig.Vesk.SetActive(false); };
    ASSERT_TRUE(rig.Exchange());
    EXPECT_FALSE(rig.Vesk.GetActive());
    EXPECT_FALSE(rig.Port.GetActive());
    EXPECT_EQ(rig.Events.Count("1: time 46368.740266"), 0) << "the dispatch stops with the component";
    rig.Vesk.TimerTick();
    EXPECT_TRUE(rig.Ctl.NextRequest(100).empty());

    // Switched on again, the poll starts afresh.
    rig.Vesk.OnReply = nullptr;
    rig.Vesk.SetActive(true);
    rig.Vesk.TimerTick();
    ASSERT_TRUE(rig.Exchange());
    EXPECT_EQ(rig.Events.Count("1: time 46368.740266"), 1);
}

TEST(IveskReentry, AHandlerReplacingTheEntryOrThePort)
{
    TTwoRig rig;
    rig.Vesk.OnRequest = [&](TObject*, int id, const TVeskRequest&) {
        if (id == 2)
            rig.List.SetItems(1, std::make_unique<TVeskListItem>(2, 3, ""));
    };
    std::vector<int> served = rig.AddressesServed(4);
    EXPECT_EQ(served, (std::vector<int> { 1, 3, 1, 3 }));

    rig.Vesk.OnRequest = nullptr;
    rig.Vesk.OnStat = [&](TObject*, int, const TVeskStat&) { rig.Vesk.SetComm(nullptr); };
    rig.Vesk.OnTime = [&](TObject*, int, TDateTime) { rig.Vesk.SetComm(nullptr); };
    ASSERT_TRUE(rig.Ctl.Serve());
    rig.Vesk.TimerTick();
    EXPECT_EQ(rig.Vesk.GetComm(), nullptr);
    EXPECT_TRUE(rig.Ctl.NextRequest(100).empty()) << "the tick stopped with the port gone";
}

TEST(IveskReentry, AHandlerFreeingTheComponent)
{
    TSerialRig rig(false);
    auto* vesk = new TIVesk(nullptr);
    vesk->SetList(&rig.List);
    vesk->SetComm(&rig.Port);
    vesk->SetActive(true);
    int freed = 0;
    vesk->OnTime = [&](TObject*, int, TDateTime) {
        ++freed;
        delete vesk;
    };
    vesk->TimerTick();
    ASSERT_TRUE(rig.Ctl.Serve());
    vesk->TimerTick();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(rig.List.GetCount(), 1);
    EXPECT_TRUE(rig.Ctl.NextRequest(100).empty()) << "nothing goes out after the component is gone";
}

TEST(IveskReentry, AHandlerTickingAgainGetsNothing)
{
    TSerialRig rig;
    int nested = 0;
    rig.Vesk.OnTime = [&](TObject*, int, TDateTime) {
        ++nested;
        rig.Vesk.TimerTick();
    };
    ASSERT_TRUE(rig.Exchange());
    EXPECT_EQ(nested, 1);
    TBytes next = rig.Ctl.NextRequest();
    EXPECT_EQ(next, MakeFrame(VeskRequestStart, 1, 1, {}));
    EXPECT_TRUE(rig.Ctl.NextRequest(100).empty()) << "one request in flight";
}

// A handler that closes the port ends the tick with its reply handled but
// its request still in flight. When the owner opens the port again, the
// bytes that come then begin a new reply: the one handled is not handled a
// second time, and it is not fed the new bytes either.
TEST(IveskReentry, AReplyWhoseHandlerEndedTheTickIsNotHandledAgain)
{
    TSerialRig rig;
    int times = 0;
    rig.Vesk.OnTime = [&](TObject*, int, TDateTime) {
        ++times;
        rig.Port.Close();
    };
    ASSERT_TRUE(rig.Exchange());
    ASSERT_EQ(times, 1);
    ASSERT_FALSE(rig.Vesk.CheckState());

    rig.Port.Open();
    ASSERT_TRUE(rig.Vesk.CheckState());
    TBytes late = rig.Ctl.Reply(5, TOlderController::Clock());
    rig.Ctl.Send(TBytes(late.begin(), late.begin() + 4));
    rig.Vesk.TimerTick();
    EXPECT_EQ(times, 1) << "half a reply handles nothing";
    rig.Ctl.Send(TBytes(late.begin() + 4, late.end()));
    rig.Vesk.TimerTick();
    EXPECT_EQ(times, 2) << "the whole new reply is handled";
}

}
