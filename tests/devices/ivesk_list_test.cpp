/*
 * Exercises, with GoogleTest, the three layers that decide which controller is asked what next. A
 * queue hands out requests in the order they came in, a list entry picks its current request from
 * an events queue, a commands queue or idle polling, and the list moves a cursor from entry to
 * entry. NextRequest advances within an entry, while Next advances the list, and the two are
 * tested apart. Many checks concern ownership: setters and copies must duplicate what they are
 * given, yet keep an object they already hold. No port or timer is involved, so each test drives
 * the steps by hand.
 */
#include "devices/ivesk_list.h"

#include <gtest/gtest.h>

// Inside the namespace its names win over the newer stack's.
namespace ivesk {

namespace {

// The code given here is what GetBuf(3) reads back, so the tests tell requests apart by that byte.
TVeskRequest Req(int addr, int code)
{
    TVeskRequest r;
    r.NoDataRequest(addr, code);
    return r;
}

// The codes of the requests an entry makes current, one NextRequest each.
std::vector<int> Turns(TVeskListItem& item, int n)
{
    std::vector<int> codes;
    for (int i = 0; i < n; ++i) {
        item.NextRequest();
        // A missing current request is recorded as -1, so it shows up as a mismatch in the
        // compared sequence instead of a null dereference.
        codes.push_back(item.GetRequest() ? item.GetRequest()->GetBuf(3) : -1);
    }
    return codes;
}

std::unique_ptr<TVeskListItem> Item(int id, int addr)
{
    return std::make_unique<TVeskListItem>(id, addr, "");
}

}

TEST(IveskQueue, FirstInFirstOutAndDeepCopies)
{
    TVeskQueue q;
    EXPECT_TRUE(q.GetEmpty());
    EXPECT_EQ(q.GetItem(), nullptr);
    for (int code : { 4, 5, 6 })
        q.Add(Req(1, code));
    // An empty pointer is dropped, so the count below stays at 3.
    q.Add(std::unique_ptr<TVeskQueueItem>());
    EXPECT_EQ(q.GetCount(), 3);
    EXPECT_EQ(q.PeekItem()->GetRequest()->GetBuf(3), 4);

    TVeskQueue copy(q);
    // Overwriting the original's front request with 99 after the copy shows whether the two queues
    // share requests: the copy must still yield 4.
    q.PeekItem()->GetRequest()->NoDataRequest(1, 99);
    std::vector<int> order;
    // GetItem takes the front entry out and gives its ownership to the caller, with null as the
    // end mark. PeekItem leaves the entry in the queue.
    while (auto item = copy.GetItem())
        order.push_back(item->GetRequest()->GetBuf(3));
    EXPECT_EQ(order, (std::vector<int> { 4, 5, 6 }));
    EXPECT_TRUE(copy.GetEmpty());
    copy.Add(Req(1, 7));
    EXPECT_EQ(copy.GetCount(), 1);

    // Assignment replaces the contents: q held three requests and ends with one, not four.
    q = copy;
    EXPECT_EQ(q.GetCount(), 1);
    q.Clear();
    EXPECT_TRUE(q.GetEmpty());
    EXPECT_EQ(q.GetCount(), 0);
}

TEST(IveskQueue, SetRequestCopiesAndKeepsItsOwn)
{
    TVeskQueueItem item(Req(1, 4));
    TVeskRequest* own = item.GetRequest();
    // Passing an entry its own request must be harmless. A setter that freed the old request
    // before copying would read freed memory here.
    item.SetRequest(own);
    ASSERT_EQ(item.GetRequest(), own);
    EXPECT_EQ(own->GetBuf(3), 4);
    TVeskRequest other = Req(1, 5);
    item.SetRequest(&other);
    EXPECT_NE(item.GetRequest(), &other);
    EXPECT_EQ(item.GetRequest()->GetBuf(3), 5);
    item.SetRequest(nullptr);
    EXPECT_EQ(item.GetRequest(), nullptr);
}

TEST(IveskListItem, ConstructionAndSetters)
{
    TVeskListItem plain;
    EXPECT_EQ(plain.GetMaxQueueCount(), 2);
    EXPECT_EQ(plain.GetState(), vsUnknown);
    EXPECT_EQ(plain.GetAddrMask(), "192.168.0");
    // The address is clamped to 0..255, so 300 becomes 255 and -4 below becomes 0. The trailing
    // dot of the mask is cut off.
    TVeskListItem item(7, 300, "10.0.0.");
    EXPECT_EQ(item.GetId(), 7);
    EXPECT_EQ(item.GetAddr(), 255);
    EXPECT_EQ(item.GetAddrMask(), "10.0.0");
    EXPECT_EQ(item.GetMaxQueueCount(), 1);
    item.SetAddr(-4);
    EXPECT_EQ(item.GetAddr(), 0);
    item.SetAddrMask("");
    EXPECT_EQ(item.GetAddrMask(), "192.168.0");
    // The limit is held within 1..32: 0 is raised to 1, 5 passes unchanged and 40 is lowered to
    // 32.
    for (auto [given, kept] : { std::pair { 0, 1 }, { 5, 5 }, { 40, 32 } }) {
        item.SetMaxQueueCount(given);
        EXPECT_EQ(item.GetMaxQueueCount(), kept);
    }
    item.SetState(vsOnline);
    EXPECT_TRUE(item.GetCameOnline());

    EXPECT_TRUE(item.VerificationEmpty());
    item.AddVerification(1, 2);
    item.AddVerification(3, 4);
    EXPECT_TRUE(item.CheckVerification(3, 4));
    // A verification is an ordered pair, so 3, 4 does not match 4, 3.
    EXPECT_FALSE(item.CheckVerification(4, 3));
    item.DeleteVerification(1, 2);
    EXPECT_FALSE(item.CheckVerification(1, 2));
    item.ClearVerification();
    EXPECT_TRUE(item.VerificationEmpty());
}

TEST(IveskListItem, TenStateRequestsThenTheClock)
{
    TVeskListItem item(1, 5, "");
    std::vector<int> expected(10, 1);
    expected.push_back(10);
    EXPECT_EQ(Turns(item, 11), expected);
    // The same eleven codes again show that the idle count starts over after the clock request.
    EXPECT_EQ(Turns(item, 11), expected);
    EXPECT_EQ(item.GetRequest()->GetAddr(), 5);
}

TEST(IveskListItem, RequestsGoToTheirQueuesAndCommandsGetEveryFewTurns)
{
    TVeskListItem item(1, 5, "");
    // With a limit of 2, the first command waits for three event turns and later ones for two, so
    // 24, 25 and 43 come out on turns 4, 7 and 10. Turns 8, 9, 11 and 12 find no event and poll
    // with code 1.
    item.SetMaxQueueCount(2);
    for (int code : { 1, 2, 3, 10, 11 })
        item.AddRequest(Req(5, code));
    for (int code : { 24, 25, 43 })
        item.AddRequest(Req(5, code));
    EXPECT_EQ(item.GetEventsQueue()->GetCount(), 5);
    EXPECT_EQ(item.GetCommandsQueue()->GetCount(), 3);
    // Turn count 0, 1, 2 serve events; at 3 a command, then again.
    EXPECT_EQ(Turns(item, 8), (std::vector<int> { 1, 2, 3, 24, 10, 11, 25, 1 }));
    // Events queue empty: an idle poll; the command turn still takes its command.
    EXPECT_EQ(Turns(item, 4), (std::vector<int> { 1, 43, 1, 1 }));
}

TEST(IveskListItem, ResetAsksTheClockAndKeepsTheTurnCount)
{
    TVeskListItem item(1, 5, "");
    item.AddRequest(Req(5, 24));
    item.NextRequest();
    item.SetErrorCount(4);
    item.SetAttemptCount(3);
    item.SetState(vsOnline);
    // Taken before Reset, because the turn count is the one counter here that must survive it.
    int turn = item.GetQueueTurn();
    item.Reset();
    EXPECT_EQ(item.GetErrorCount(), 0);
    EXPECT_EQ(item.GetAttemptCount(), 0);
    EXPECT_EQ(item.GetIdleCount(), 0);
    EXPECT_FALSE(item.GetCameOnline());
    EXPECT_EQ(item.GetState(), vsUnknown);
    EXPECT_EQ(item.GetRequest(), nullptr);
    EXPECT_EQ(item.GetQueueTurn(), turn);
    EXPECT_EQ(item.GetCommandsQueue()->GetCount(), 0);
    ASSERT_EQ(item.GetEventsQueue()->GetCount(), 1);
    EXPECT_EQ(item.GetEventsQueue()->PeekItem()->GetRequest()->GetBuf(3), 10);
}

TEST(IveskListItem, SettersCopyAndKeepWhatTheyAlreadyHold)
{
    TVeskListItem item(1, 5, "");
    item.NextRequest();
    TVeskRequest* own = item.GetRequest();
    item.SetRequest(own);
    ASSERT_EQ(item.GetRequest(), own);
    EXPECT_TRUE(own->GetValid());

    TVeskQueue* commands = item.GetCommandsQueue();
    item.AddRequest(Req(5, 24));
    // Handing back the queue already held must leave both the pointer and the queued request in
    // place.
    item.SetCommandsQueue(commands);
    ASSERT_EQ(item.GetCommandsQueue(), commands);
    EXPECT_EQ(commands->GetCount(), 1);
    item.SetEventsQueue(item.GetEventsQueue());
    EXPECT_NE(item.GetEventsQueue(), nullptr);

    TVeskQueue other;
    other.Add(Req(5, 25));
    item.SetCommandsQueue(&other);
    EXPECT_NE(item.GetCommandsQueue(), &other);
    EXPECT_EQ(item.GetCommandsQueue()->GetCount(), 1);
    item.SetCommandsQueue(nullptr);
    EXPECT_EQ(item.GetCommandsQueue(), nullptr);
    // A request for a queue that was dropped is not lost.
    item.AddRequest(Req(5, 28));
    ASSERT_NE(item.GetCommandsQueue(), nullptr);
    EXPECT_EQ(item.GetCommandsQueue()->GetCount(), 1);

    TVeskListItem copy(item);
    EXPECT_NE(copy.GetRequest(), item.GetRequest());
    EXPECT_EQ(copy.GetRequest()->GetBuf(3), item.GetRequest()->GetBuf(3));
    EXPECT_EQ(copy.GetCommandsQueue()->GetCount(), 1);
}

TEST(IveskList, AddRefusesDuplicatesNullAndTheThirtyThird)
{
    TVeskList list;
    EXPECT_FALSE(list.Add(nullptr));
    for (int i = 0; i < MaxListCount; ++i)
        EXPECT_TRUE(list.Add(Item(i, i + 1)));
    // Both identifier and address are new, so only the full list can be the reason for refusal.
    EXPECT_FALSE(list.Add(Item(100, 200)));
    EXPECT_EQ(list.GetCount(), 32);
    // Frees one place, so that the next two refusals come from the duplicates and not from the
    // limit.
    list.DeleteByIndex(31);
    EXPECT_FALSE(list.Add(Item(50, 1))) << "address taken";
    EXPECT_FALSE(list.Add(Item(0, 100))) << "identifier taken";
    EXPECT_TRUE(list.Add(Item(50, 100)));
    EXPECT_EQ(list.FindById(50)->GetAddr(), 100);
    EXPECT_EQ(list.FindByAddr(100)->GetId(), 50);
    EXPECT_EQ(list.FindById(999), nullptr);
}

// Deleting keeps the cursor on the same entry, or wraps to the first when
// that one went last, so the poll never stops.
TEST(IveskList, DeletingKeepsTheCursorValid)
{
    // Deleting before the cursor shifts it down: cursor 2, entry 0 deleted, gives 1. Deleting the
    // current entry keeps the index, which then names the following entry, unless it was the last:
    // 3 of 4 wraps to 0. An emptied list also rests at 0.
    const struct {
        int Count, Cursor, Deleted;
        int CursorAfter;
    } rows[] = {
        { 4, 2, 0, 1 }, { 4, 2, 1, 1 }, { 4, 2, 2, 2 }, { 4, 2, 3, 2 },
        { 4, 3, 3, 0 }, { 4, 3, 1, 2 }, { 1, 0, 0, 0 }, { 2, 1, 1, 0 }, { 2, 1, 0, 0 },
    };
    for (const auto& row : rows) {
        TVeskList list;
        for (int i = 0; i < row.Count; ++i)
            list.Add(Item(i, i));
        list.SetItemIndex(row.Cursor);
        TVeskListItem* current = list.GetItem();
        ASSERT_TRUE(list.DeleteByIndex(row.Deleted));
        EXPECT_EQ(list.GetItemIndex(), row.CursorAfter) << row.Count << " " << row.Cursor << " " << row.Deleted;
        // When the current entry itself was deleted, the saved pointer no longer refers to a live
        // object, so it is compared only in the other cases.
        if (row.Deleted != row.Cursor) {
            EXPECT_EQ(list.GetItem(), current);
        }
        if (list.GetCount() > 0) {
            EXPECT_NE(list.GetItem(), nullptr);
        }
    }
    TVeskList list;
    for (int i = 0; i < 3; ++i)
        list.Add(Item(i, i + 10));
    EXPECT_TRUE(list.DeleteById(1));
    EXPECT_TRUE(list.DeleteByAddr(12));
    EXPECT_FALSE(list.DeleteByAddr(12));
    // After identifier 1 and address 12 are gone, the entry with identifier 0 is the only one
    // left, and deleting it by pointer empties the list.
    EXPECT_TRUE(list.Delete(list.GetItems(0)));
    EXPECT_FALSE(list.Delete(nullptr));
    EXPECT_EQ(list.GetItem(), nullptr);
}

TEST(IveskList, CursorSetItemsResetAndCopies)
{
    TVeskList list;
    list.Next();
    EXPECT_EQ(list.GetItemIndex(), 0);
    list.Add(Item(1, 1));
    list.Next();
    EXPECT_EQ(list.GetItemIndex(), 0);
    list.Add(Item(2, 2));
    list.Add(Item(3, 3));
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i) {
        list.Next();
        ids.push_back(list.GetItem()->GetId());
    }
    // Next moves before the entry is read, so the walk starts at the second entry and wraps after
    // the third.
    EXPECT_EQ(ids, (std::vector<int> { 2, 3, 1, 2 }));
    // An index outside the list is ignored: the cursor stays at 1, where the four steps left it.
    list.SetItemIndex(7);
    EXPECT_EQ(list.GetItemIndex(), 1);

    EXPECT_FALSE(list.SetItems(0, Item(2, 9))) << "identifier of another entry";
    EXPECT_FALSE(list.SetItems(5, Item(9, 9)));
    // A replacement may reuse the identifier of the entry it replaces; only a clash with another
    // entry is refused.
    EXPECT_TRUE(list.SetItems(0, Item(1, 9)));
    EXPECT_EQ(list.GetItems(0)->GetAddr(), 9);
    TVeskListItem* held = list.GetItems(0);
    // The list already owns this pointer, so for a moment there are two owners. SetItems must keep
    // the object without deleting it, or the list would hold a dangling entry.
    EXPECT_TRUE(list.SetItems(0, std::unique_ptr<TVeskListItem>(held)));
    EXPECT_EQ(list.GetItems(0), held);

    list.GetItems(1)->SetState(vsOnline);
    TVeskList copy(list);
    // Resetting the original after the copy proves them independent: its cursor returns to 0 and
    // its entry to vsUnknown, while the copy keeps cursor 1 and vsOnline.
    list.Reset();
    EXPECT_EQ(list.GetItemIndex(), 0);
    EXPECT_EQ(list.GetItems(1)->GetState(), vsUnknown);
    EXPECT_EQ(copy.GetItems(1)->GetState(), vsOnline);
    EXPECT_NE(copy.GetItems(1), list.GetItems(1));
    EXPECT_EQ(copy.GetItemIndex(), 1);
    copy.Clear();
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(copy.GetItem(), nullptr);
}

}
