// The poller's settings and its group, without a controller.

#include "protocol/http_transport.h"
#include "protocol/vesk_poller.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/fake_services.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

TEST(VeskPoller, LimitsAreKeptInTheirRanges)
{
    // One given value is checked against two ranges: Limit is what the three counters keep, within
    // 1 to 100, and Timeout is what the server timeout keeps, within 3 to 300.
    struct TCase {
        int Given;
        int Limit;
        int Timeout;
    };
    // 101 separates the two ranges: the counters stop at 100 while the timeout keeps 101. 0 and 1
    // both show the timeout's lower edge of 3.
    const TCase cases[] = { { -5, 1, 3 }, { 0, 1, 3 }, { 1, 1, 3 }, { 4, 4, 4 }, { 100, 100, 100 },
                            { 101, 100, 101 }, { 300, 100, 300 }, { 301, 100, 300 } };
    // The starting values are checked before the first setter runs, since the loop reuses this
    // poller.
    TVeskPoller poller;
    EXPECT_EQ(poller.GetMaxError(), 10);
    EXPECT_EQ(poller.GetMaxConnect(), 3);
    EXPECT_EQ(poller.GetMaxTick(), 10);
    EXPECT_EQ(poller.GetServerTimeout(), 3);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Given);
        poller.SetMaxError(c.Given);
        poller.SetMaxConnect(c.Given);
        poller.SetMaxTick(c.Given);
        poller.SetServerTimeout(c.Given);
        EXPECT_EQ(poller.GetMaxError(), c.Limit);
        EXPECT_EQ(poller.GetMaxConnect(), c.Limit);
        EXPECT_EQ(poller.GetMaxTick(), c.Limit);
        EXPECT_EQ(poller.GetServerTimeout(), c.Timeout);
    }
}

TEST(VeskPoller, TheServerTimeoutBecomesTheHttpDelayWithinItsOwnRange)
{
    TFakeMonotonicClock clock;
    TVeskList list;
    auto entry = std::make_unique<TVeskListItem>(0, 1, 0, ctHTTP, "127.0.0.1");
    list.Add(entry);
    TVeskPoller poller(ctHTTP, "127.0.0.1", &list);
    poller.SetRemotePort(UnusedTcpPort());
    // Set before activation, so the HTTP object has to pick up the stored value, while the later
    // calls change a poller that is already active.
    poller.SetServerTimeout(40);
    poller.SetActive(true);
    ASSERT_NE(poller.GetHttp(), nullptr);
    EXPECT_EQ(poller.GetHttp()->GetDelay(), 40);
    // 3 is within the poller's range but below the lowest HTTP delay, so the delay becomes 5.
    // Likewise 200 becomes 90, while the poller still reports 200: the two limits are applied
    // separately.
    poller.SetServerTimeout(3);
    EXPECT_EQ(poller.GetHttp()->GetDelay(), 5);
    poller.SetServerTimeout(200);
    EXPECT_EQ(poller.GetHttp()->GetDelay(), 90);
    EXPECT_EQ(poller.GetServerTimeout(), 200);
}

TEST(VeskPoller, ANewListReloadsTheGroupAndKeepsThePollerActive)
{
    TVeskList first;
    TVeskList second;
    for (int i = 0; i < 3; ++i) {
        auto a = std::make_unique<TVeskListItem>(i, i + 1, 0, ctUDP, "127.0.0.1");
        first.Add(a);
        // Entry 1 of the second list gets port 7, which does not match the poller's sign "0", so
        // that list yields a group of two.
        auto b = std::make_unique<TVeskListItem>(i, i + 1, i == 1 ? 7 : 0, ctUDP, "127.0.0.1");
        second.Add(b);
    }
    // Local port 0: the system picks one; nothing is sent without a tick.
    TVeskPoller poller(ctUDP, "0", &first);
    EXPECT_EQ(poller.GetGroup()->Count(), 3);
    poller.SetActive(true);
    // Leaves a mark on the old list that disappears only if SetList resets its entries before
    // moving to the new one.
    first.GetItems(0)->FErrors = 5;
    poller.SetList(&second);
    EXPECT_TRUE(poller.GetActive());
    EXPECT_EQ(poller.GetList(), &second);
    ASSERT_EQ(poller.GetGroup()->Count(), 2);
    // The group points to the list's own entries and holds no copies. Its second item is list
    // entry 2, because entry 1 was passed over.
    EXPECT_EQ(poller.GetGroup()->Item(1), second.GetItems(2));
    EXPECT_EQ(first.GetItems(0)->FErrors, 0) << "entries of the old list were reset on the way out";
    EXPECT_EQ(second.GetItems(0)->FEvents->GetCount(), 1) << "entries of the new list start with a clock read";

    // Once the port matches, Reload fills the group again from the same list and entry 1 joins it.
    second.GetItems(1)->FPort = 0;
    poller.Reload();
    EXPECT_EQ(poller.GetGroup()->Count(), 3);
}

TEST(VeskPoller, WithoutAGroupOrAnEntryATickDoesNothing)
{
    // Without a type and a list there is no group, yet activation is accepted and a tick returns
    // without touching one.
    TVeskPoller bare;
    EXPECT_EQ(bare.GetControllerType(), ctUnknown);
    EXPECT_EQ(bare.GetGroup(), nullptr);
    bare.SetActive(true);
    bare.TimerTick();
    EXPECT_TRUE(bare.GetActive());

    TVeskList list;
    // Here the type, sign and list are set but there is no entry to poll, so the tick must not
    // raise OnRequest.
    TVeskPoller empty(ctUDP, "0", &list);
    int requests = 0;
    empty.OnRequest = [&](TObject*, int, TVeskRequest*) { ++requests; };
    empty.SetActive(true);
    empty.TimerTick();
    EXPECT_EQ(requests, 0);
}

// A serial device that could not be opened, or that opened and refused its
// line settings and was closed again, is written nothing: the trace says
// why the port is closed and never that a request went to it.
TEST(VeskPoller, NothingIsWrittenToASerialDeviceThatDidNotOpen)
{
    struct TCase {
        const char* Name;
        bool RefuseOpen;
        bool RefuseState;
    };
    // The first case fails at opening the device, the second at applying the line settings after
    // it opened. Both have to end with nothing written.
    const TCase cases[] = { { "refused", true, false }, { "line settings refused", false, true } };
    constexpr int Port = 4;
    const std::string device = "/dev/fake-com4";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own folder and an empty log, so text found below comes from this
        // poller alone.
        TTempFolder dir("vesk-serial");
        std::ofstream(dir.File("vesk.log")).flush();
        TFakeSerialService service;
        // Ties port 4 to the device path under which the fake service keeps its line, so the
        // refusals set below apply to the port the poller opens.
        TPortMapping mapping(Port, device);
        TFakeSerialLine& line = service.Line(device);
        line.RefuseOpen = c.RefuseOpen;
        line.RefuseState = c.RefuseState;
        TVeskList list;
        auto entry = std::make_unique<TVeskListItem>(0, 1, Port, ctDirect, "");
        list.Add(entry);
        TVeskPoller poller(ctDirect, std::to_string(Port), &list);
        poller.SetLogFileName(dir.File("vesk.log"));
        // The lowest tick limit makes the six ticks below enough for more than two requests.
        poller.SetMaxTick(1);
        int requests = 0;
        poller.OnRequest = [&](TObject*, int, TVeskRequest*) { ++requests; };
        poller.SetActive(true);
        for (int i = 0; i < 6; ++i)
            poller.TimerTick();

        // Without this check the test would also pass for a poller that had stopped, since that
        // one writes nothing either.
        EXPECT_GT(requests, 2) << "the poller went on asking";
        // rfind with start position 0 can match just at the beginning, so this looks for recorded
        // calls whose text starts with "write".
        EXPECT_TRUE(std::none_of(line.Calls.begin(), line.Calls.end(),
            [](const std::string& call) { return call.rfind("write", 0) == 0; }));
        EXPECT_TRUE(line.Sent.empty());
        // The log is read while the poller still exists, so its lines have to be in the file by
        // the end of the last tick.
        std::ifstream in(dir.File("vesk.log"));
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find("COM4 not opened"), std::string::npos) << log;
        EXPECT_EQ(log.find("wrote"), std::string::npos) << log;
    }
}
