// The protocol component: pollers made from the list, requests by id,
// handlers reaching every poller, and handlers that switch it off.

#include "protocol/ivesk_http.h"
#include "platform/net/udp.h"
#include "tests/protocol_e2e/poller_rig.h"

namespace {

// Port and Host depend on the transport: Port is the serial port number for ctDirect and the local
// port for ctUDP, where 0 asks for one from the counter; for ctHTTP the Host picks the poller.
struct TEntrySpec {
    int Id;
    TVeskConType Type;
    int Port;
    std::string Host;
};

// The address given to each entry is Id + 1, which is why the simulators for entries 1 and 2 are
// later set to addresses 2 and 3. ASSERT_TRUE in a helper leaves only the helper, so after a
// failure the calling test goes on with a shorter list.
void Fill(TVeskList& list, const std::vector<TEntrySpec>& specs)
{
    for (const TEntrySpec& s : specs) {
        auto e = std::make_unique<TVeskListItem>(s.Id, s.Id + 1, s.Port, s.Type, s.Host);
        ASSERT_TRUE(list.Add(e));
    }
}

// Describes each poller as type:sign, so one comparison checks count, grouping and order; 1 to 4
// stand for serial, UDP, HTTP and proxy.
std::vector<std::string> Pollers(const TIVeskhttp& c)
{
    std::vector<std::string> out;
    for (int i = 0; i < c.GetPollerCount(); ++i)
        out.push_back(std::to_string(c.GetPoller(i)->GetControllerType()) + ":" + c.GetPoller(i)->GetSign());
    return out;
}

// Ticks the component, pumping the loop between ticks, until done holds.
template<typename F>
bool TickUntil(TIVeskhttp& c, F done, int ticks = 200)
{
    // The condition is asked before every tick, so no tick follows once it holds, and again at the
    // end, so it must have no side effects. One that is never met gives false after the given
    // number of ticks.
    for (int i = 0; i < ticks && !done(); ++i) {
        c.TimerTick();
        WaitForEvents(5);
    }
    return done();
}

}

TEST(IVeskhttp, PollersAreMadeOnePerPortAndHostInTransportOrder)
{
    struct TCase {
        const char* Name;
        std::vector<TEntrySpec> Entries;
        std::vector<std::string> Expected;
    };
    // In the UDP case the first two entries get 2048 and 2049 from the counter, the third names
    // 2049 itself and shares that poller, and the fourth gets 2050: four entries, three pollers.
    // HTTP hosts keep the order of their first entry in the list, so b.example precedes a.example.
    const TCase cases[] = {
        { "two entries on one serial port", { { 0, ctDirect, 1, "" }, { 1, ctDirect, 1, "" } }, { "1:1" } },
        { "two serial ports", { { 0, ctDirect, 1, "" }, { 1, ctDirect, 2, "" } }, { "1:1", "1:2" } },
        { "UDP ports from the counter, one shared",
          { { 0, ctUDP, 0, "10.0.0.1" }, { 1, ctUDP, 0, "10.0.0.2" }, { 2, ctUDP, 2049, "10.0.0.3" }, { 3, ctUDP, 0, "10.0.0.4" } },
          { "2:2048", "2:2049", "2:2050" } },
        { "serial, then UDP, then hosts, then the proxy",
          { { 0, ctHTTP, 0, "b.example" }, { 1, ctHTTPProxy, 0, "" }, { 2, ctUDP, 3000, "10.0.0.1" },
            { 3, ctHTTP, 0, "a.example" }, { 4, ctDirect, 4, "" }, { 5, ctHTTP, 0, "b.example" } },
          { "1:4", "2:3000", "3:b.example", "3:a.example", "4:proxy.example:3128" } },
        { "an empty list", {}, {} },
        { "only unknown transports", { { 0, ctUnknown, 1, "x" } }, {} },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list is declared before the component that is given its address, so it is destroyed
        // after it.
        TVeskList list;
        Fill(list, c.Entries);
        TIVeskhttp component(nullptr);
        component.ProxyAddress = "proxy.example";
        component.ProxyPort = 3128;
        component.SetList(&list);
        EXPECT_EQ(component.CreatePollers(), !c.Expected.empty());
        EXPECT_EQ(Pollers(component), c.Expected);
        for (int i = 0; i < component.GetPollerCount(); ++i)
            for (int j = 0; j < component.GetPoller(i)->GetGroup()->Count(); ++j)
                EXPECT_EQ(component.GetPoller(i)->GetGroup()->Item(j)->FConType, component.GetPoller(i)->GetControllerType());
    }
}

TEST(IVeskhttp, TheUdpPortCounterRunsFrom2048To2063AndWraps)
{
    TVeskList list;
    std::vector<TEntrySpec> specs;
    for (int i = 0; i < 17; ++i)
        specs.push_back({ i, ctUDP, 0, "10.0.0.1" });
    Fill(list, specs);
    TIVeskhttp component(nullptr);
    component.SetList(&list);
    ASSERT_TRUE(component.CreatePollers());
    EXPECT_EQ(component.GetPollerCount(), 16);
    // The chosen port is written back into the entry. Sixteen ports serve 17 entries, so the last
    // one comes round to 2048 and joins the first poller's group.
    EXPECT_EQ(list.GetItems(0)->FPort, 2048);
    EXPECT_EQ(list.GetItems(15)->FPort, 2063);
    EXPECT_EQ(list.GetItems(16)->FPort, 2048);
    EXPECT_EQ(component.GetPoller(0)->GetGroup()->Count(), 2);
}

TEST(IVeskhttp, EveryPollerTakesTheComponentsServerTimeout)
{
    TVeskList list;
    Fill(list, { { 0, ctUDP, 3000, "10.0.0.1" }, { 1, ctHTTP, 0, "a.example" }, { 2, ctHTTPProxy, 0, "" } });
    TIVeskhttp component(nullptr);
    component.SetServerTimeout(20);
    component.SetList(&list);
    ASSERT_TRUE(component.CreatePollers());
    ASSERT_EQ(component.GetPollerCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(component.GetPoller(i)->GetServerTimeout(), 20) << Pollers(component)[static_cast<size_t>(i)];
    // The first value was handed over when the pollers were made; this one must reach pollers that
    // already exist, and it is held to 300.
    component.SetServerTimeout(500);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(component.GetPoller(i)->GetServerTimeout(), 300);
}

TEST(IVeskhttp, AddRequestHandsTheRequestToTheEntryWithThatId)
{
    TVeskList list;
    Fill(list, { { 7, ctUDP, 3000, "10.0.0.1" } });
    TIVeskhttp component(nullptr);
    auto request = std::make_unique<TVeskRequest>();
    request->GetCfg(8);
    // The pointer is passed by reference and emptied only when the request is accepted, so the
    // same request can be offered three times here.
    EXPECT_FALSE(component.AddRequest(7, request)) << "no list yet";
    component.SetList(&list);
    EXPECT_FALSE(component.AddRequest(3, request));
    ASSERT_NE(request, nullptr) << "a refused request stays with the caller";
    EXPECT_EQ(list.FindById(7)->FCommands->GetCount(), 0);
    EXPECT_TRUE(component.AddRequest(7, request));
    EXPECT_EQ(request, nullptr);
    EXPECT_EQ(list.FindById(7)->FCommands->GetCount(), 1);
    std::unique_ptr<TVeskRequest> none;
    EXPECT_FALSE(component.AddRequest(7, none));
}

TEST(IVeskhttp, AnEmptyListActivatesWithoutPollersAndReportsNothing)
{
    TVeskList list;
    TIVeskhttp component(nullptr);
    TRecorder rec;
    rec.Hook(component);
    component.SetList(&list);
    EXPECT_FALSE(component.CreatePollers());
    component.SetActive(true);
    EXPECT_TRUE(component.GetActive());
    EXPECT_EQ(component.GetPollerCount(), 0);
    for (int i = 0; i < 5; ++i)
        component.TimerTick();
    component.SetActive(false);
    EXPECT_TRUE(rec.Log.empty());
    EXPECT_TRUE(rec.Sent.empty());
}

TEST(IVeskhttp, HandlersAssignedAfterThePollersReachEveryPollerOnEveryTransport)
{
    TFakeMonotonicClock mono;
    TVeskSimulator serialSim;
    TVeskSimulator udpSim;
    TVeskSimulator httpSim;
    TPortMapping mapping(SimSerialPort, serialSim.OpenSerial());
    int udpPort = udpSim.ListenUdp("127.0.0.5", 0);
    int httpPort = httpSim.ListenHttp("127.0.0.6", 0);
    udpSim.SetAddress(2);
    httpSim.SetAddress(3);
    httpSim.Controller().SetOperator(0, { 0xFF, OperatorName, OperatorPassword });
    // The local UDP port: one the system has just handed out.
    int localPort = 0;
    {
        // Local port 0 lets the system pick a free one. The probe goes out of scope before the
        // component uses the same number, or the two would collide.
        TNMUDP probe(nullptr);
        probe.SetLocalPort(0);
        localPort = probe.GetLocalPort();
    }

    TVeskList list;
    Fill(list, { { 0, ctDirect, SimSerialPort, "" }, { 1, ctUDP, localPort, "127.0.0.5" }, { 2, ctHTTP, 0, "127.0.0.6" } });
    list.FindById(2)->FLogin = OperatorName;
    list.FindById(2)->FPassword = OperatorPassword;
    TIVeskhttp component(nullptr);
    component.SetList(&list);
    ASSERT_TRUE(component.CreatePollers());
    ASSERT_EQ(component.GetPollerCount(), 3);
    // A UDP entry's port is the local one, so the simulators' ports have to be given to the
    // pollers, and before activation. Indexes 1 and 2 rely on the order serial, UDP, HTTP.
    component.GetPoller(1)->SetRemotePort(udpPort);
    component.GetPoller(2)->SetRemotePort(httpPort);
    TRecorder rec;
    rec.Hook(component);
    component.SetActive(true);
    ASSERT_TRUE(TickUntil(component, [&] {
        return rec.Count("comm 0 1") + rec.Count("comm 1 1") + rec.Count("comm 2 1") == 3 && rec.Count("time") >= 3;
    }));
    // Events carry the poller as their sender, not the component.
    for (TObject* sender : rec.Senders)
        EXPECT_TRUE(sender == component.GetPoller(0) || sender == component.GetPoller(1) || sender == component.GetPoller(2));

    component.SetActive(false);
    for (const char* down : { "comm 0 0", "comm 1 0", "comm 2 0" })
        EXPECT_EQ(rec.Count(down), 1) << down;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetItems(i)->GetState(), TLinkState::Undetermined);
}

TEST(IVeskhttp, AHandlerMaySwitchTheComponentOffOrClearItInTheMiddleOfATick)
{
    struct TCase {
        const char* Name;
        bool ClearToo;
    };
    for (TCase c : { TCase { "switched off", false }, TCase { "cleared", true } }) {
        SCOPED_TRACE(c.Name);
        TVeskSimulator sim;
        int simPort = sim.ListenUdp("127.0.0.5", 0);
        // The simulator answers SetCfg with a rights error: that is the 4 in "error 4 21" below,
        // and 21 is the code of SetCfg.
        sim.AddFault({ TSimFaultKind::fkError, 1, vcSetCfg, 0, VeskErrorNoRights, {} });
        TVeskList list;
        Fill(list, { { 0, ctUDP, 0, "127.0.0.5" } });
        TIVeskhttp component(nullptr);
        component.SetList(&list);
        component.AddPoller(ctUDP, "0");
        component.GetPoller(0)->SetRemotePort(simPort);
        TRecorder rec;
        rec.Hook(component);
        // The user's abort arriving with a rights error.
        component.OnError = [&](TObject*, int, int error, TVeskRequest* request) {
            rec.Log.push_back("error " + std::to_string(error) + " " + std::to_string(request->GetCode()));
            // This runs inside a tick, while the poller that reported the error is still at work.
            // Clear drops the pollers at that moment, yet the request must stay readable until the
            // handler returns.
            if (c.ClearToo)
                component.Clear();
            else
                component.SetActive(false);
            EXPECT_EQ(request->GetCode(), vcSetCfg) << "the request is still whole";
        };
        component.SetActive(true);
        // The request is added only once the link is up, so the fault meets an established
        // connection.
        ASSERT_TRUE(TickUntil(component, [&] { return list.GetItems(0)->GetState() == TLinkState::Online; }));
        auto r = std::make_unique<TVeskRequest>();
        r->SetCfg(1, TVeskCfgData {});
        ASSERT_TRUE(component.AddRequest(0, r));
        ASSERT_TRUE(TickUntil(component, [&] { return rec.Count("error 4 21") == 1; }));
        EXPECT_FALSE(component.GetActive());
        EXPECT_EQ(rec.Log.back(), "comm 0 0") << "the link went down once the tick returned";
        EXPECT_EQ(rec.Sent.back(), vcSetCfg) << "nothing sent after the switch-off";
        // Switching off keeps the poller but drops its UDP object, while Clear leaves no poller to
        // ask.
        EXPECT_EQ(component.GetPollerCount(), c.ClearToo ? 0 : 1);
        if (!c.ClearToo) {
            EXPECT_EQ(component.GetPoller(0)->GetUdp(), nullptr);
        }
        // Three more ticks and a pass over pending messages must not bring the simulator a single
        // new request.
        size_t logged = sim.GetRequestLog().size();
        for (int i = 0; i < 3; ++i)
            component.TimerTick();
        ProcessMessages();
        EXPECT_EQ(sim.GetRequestLog().size(), logged);
    }
}
