#include "devices/aswhif.h"
#include "devices/aswhif_frame.h"
#include "platform/core/text_codec.h"
#include "platform/loop/event_loop.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/hif_device.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/pump_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Bound = 30000;

std::string Bytes(const char* bytes, size_t count)
{
    return std::string(bytes, count);
}

// The component on COM2, the device on the other end of a pseudo-terminal,
// and a log of what the handlers were told, in order.
class HifLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureEventLoop();
        Hif = std::make_unique<TAswHif>(nullptr);
        Wire(*Hif);
    }
    void TearDown() override { Hif.reset(); }

    void Wire(TAswHif& hif)
    {
        auto note = [this](const std::string& what) {
            if (std::this_thread::get_id() != MainThread)
                Log.push_back("wrong thread");
            Log.push_back(what);
        };
        hif.OnEvent = [this, note](TObject*, TDateTime, int evtype, int, int, int, int parm2, int sn,
                          const std::string& comment) {
            note("event " + std::to_string(sn));
            Events.push_back({ 0, evtype, 0, 0, 0, parm2, sn, comment });
        };
        hif.OnReconnect = [note](TObject*) { note("reconnect"); };
        hif.OnDisconnect = [note](TObject*) { note("disconnect"); };
        hif.OnRecvError = [note](TObject*) { note("recv error"); };
        hif.OnSendError = [note](TObject*) { note("send error"); };
    }

    int Count(const std::string& what) const { return static_cast<int>(std::count(Log.begin(), Log.end(), what)); }
    bool Until(const std::function<bool()>& done) { return PumpUntil(done, Bound); }

    // Starts the component with one command the device acknowledges: the
    // line is up and the port open once it has arrived.
    void Start()
    {
        Hif->Delete(0);
        Hif->SetActive(true);
        ASSERT_TRUE(Until([&] { return Device.FrameCount() >= 1; }));
    }

    std::thread::id MainThread { std::this_thread::get_id() };
    TPseudoTerminal Pty;
    TPortMapping Mapping { 2, Pty.SlavePath };
    THifDevice Device { Pty.Master };
    std::unique_ptr<TAswHif> Hif;
    std::vector<std::string> Log;
    std::vector<THifEvent> Events;
};

}

TEST_F(HifLink, AcknowledgedCommandsGoOutInOrderAndLeaveTheQueue)
{
    Hif->SetQueueLimit(3);
    Hif->Delete(1);
    Hif->Delete(2);
    Hif->SetActive(true);
    EXPECT_TRUE(Hif->GetReady());
    ASSERT_TRUE(Until([&] { return Device.FrameCount() >= 2; }));
    // Commands queued while active go at the worker's next round.
    Hif->Delete(3);
    ASSERT_TRUE(Until([&] { return Device.FrameCount() >= 3; }));
    EXPECT_EQ(Device.Frames(), (std::vector<std::string> { "D1", "D2", "D3" }));
    EXPECT_TRUE(Until([&] { return Hif->GetQueueCount() == 0; }));
    EXPECT_TRUE(Log.empty());
    EXPECT_TRUE(Hif->GetOnline());
    EXPECT_EQ(Hif->GetLastError(), "");
}

TEST_F(HifLink, NakIsRetriedAndMoreThanMaxRepeatsRaiseSendError)
{
    Hif->SetMaxRepeats(3);
    Device.Plan({ HifNak, HifNak, HifNak, HifNak, HifAck });
    Hif->Delete(9);
    Hif->Delete(10);
    Hif->SetActive(true);
    ASSERT_TRUE(Until([&] { return Device.FrameCount() >= 6 && Count("send error") == 1; }))
        << Device.FrameCount() << " " << Log.size();
    EXPECT_EQ(Device.Frames(), (std::vector<std::string> { "D9", "D9", "D9", "D9", "D9", "D10" }));
    EXPECT_EQ(Log, std::vector<std::string> { "send error" });
}

TEST_F(HifLink, AcknowledgementTimeOutDisconnectsAndTheRetryReconnects)
{
    Hif->SetAnswTimeout(100);
    Device.Plan({ 0 }); // the first frame goes unanswered
    Hif->Delete(4);
    Hif->SetActive(true);
    ASSERT_TRUE(Until([&] { return Count("disconnect") >= 1; }));
    EXPECT_EQ(Log.front(), "disconnect");
    // The device records the retry once it has answered it: the component
    // may hear the answer first.
    ASSERT_TRUE(Until([&] {
        return Count("reconnect") >= 1 && Hif->GetQueueCount() == 0 && Device.FrameCount() >= 2;
    }));
    EXPECT_TRUE(Hif->GetOnline());
    for (const auto& f : Device.Frames())
        EXPECT_EQ(f, "D4");
    EXPECT_EQ(Count("wrong thread"), 0);
}

TEST_F(HifLink, EventsArriveOnTheMainThreadOnceEach)
{
    Start();
    for (int sn : { 1, 2, 2, 3 })
        Device.SendFrame("E|12|1|3|1001|4294967295|" + std::to_string(sn) + "|THU 05 JAN 2024 13:45|||"
            + Utf8ToCp1251("Вход") + "|");
    ASSERT_TRUE(Until([&] { return Device.Replies().size() >= 4 && Events.size() >= 3; }));
    EXPECT_EQ(Device.Replies(), std::string(4, static_cast<char>(HifAck)));
    EXPECT_EQ(Log, (std::vector<std::string> { "event 1", "event 2", "event 3" }));
    EXPECT_EQ(Events[0].EvType, 12);
    EXPECT_EQ(Events[0].Parm2, 0);
    EXPECT_EQ(Events[2].Comment, "Вход");
}

TEST_F(HifLink, BadFramesAreNakedAndReportedOnce)
{
    Hif->SetMaxRepeats(3);
    Start();
    std::string bad = HifFrame("E|1|1|1|1|1|5|x|");
    bad[2] ^= 0x40;
    for (int i = 0; i < 6; ++i)
        Device.Send(bad);
    ASSERT_TRUE(Until([&] { return Device.Replies().size() >= 6 && Count("recv error") == 1; }));
    EXPECT_EQ(Device.Replies(), std::string(6, static_cast<char>(HifNak)));
    Device.SendFrame("E|1|1|1|1|1|5|x|");
    ASSERT_TRUE(Until([&] { return Events.size() == 1; }));
    EXPECT_EQ(Log, (std::vector<std::string> { "recv error", "event 5" }));
}

TEST_F(HifLink, CutAndMalformedFramesNeverWedgeTheLine)
{
    Hif->SetICTimeout(100);
    Start();
    std::string lostCheck = HifFrame("E|1|1|1|1|1|1|x|");
    lostCheck.erase(lostCheck.size() - 2, 1);
    // A check byte lost and nothing after it: dropped once the line is
    // quiet, and the next frame is read.
    Device.Send(lostCheck);
    ASSERT_TRUE(Until([&] { return Device.Replies().size() == 1; }));
    Device.SendFrame("E|1|1|1|1|1|2|x|");
    ASSERT_TRUE(Until([&] { return Events.size() == 1; }));
    // An empty text, noise after one STX, and a frame whose first check
    // byte is STX followed by another frame.
    Device.Send(Bytes("\x02\x17\x00\x00\x03", 5));
    Device.Send("\x02noise");
    ASSERT_TRUE(Until([&] { return Device.Replies().size() == 4; }));
    std::string stxCheck = HifFrame("E|1|2|3|4|5|290|");
    ASSERT_EQ(static_cast<uint8_t>(stxCheck[stxCheck.size() - 3]), HifStx);
    Device.Send(stxCheck + HifFrame("E|1|2|3|4|5|291|"));
    ASSERT_TRUE(Until([&] { return Events.size() == 3 && Device.Replies().size() == 6; }));
    const std::string ack(1, static_cast<char>(HifAck)), nak(1, static_cast<char>(HifNak));
    EXPECT_EQ(Device.Replies(), nak + ack + nak + nak + ack + ack);
    EXPECT_EQ(Log, (std::vector<std::string> { "event 2", "event 290", "event 291" }));
    // Sending goes on.
    Hif->Delete(77);
    ASSERT_TRUE(Until([&] { return Device.FrameCount() == 2; }));
    EXPECT_EQ(Device.Frames().back(), "D77");
}

// The device sends an event while the component's command is on its way
// and answers the command before, after or in the middle of that frame.
// The event is acknowledged and delivered once; the command goes again at
// most once, and the commands after it follow in order.
TEST_F(HifLink, AnEventCrossingACommandIsNeitherLostNorWedgesTheQueue)
{
    const std::string ack(1, static_cast<char>(HifAck));
    struct TCase {
        const char* Name;
        // Pieces written in turn; after each but the last the test waits
        // until the component has answered every frame sent so far.
        std::vector<std::string> (*Pieces)(const std::string& frame, const std::string& ack);
        int MaxSends;
    };
    const TCase cases[] = {
        { "answer, then frame, in one write", [](const std::string& f, const std::string& a) {
             return std::vector<std::string> { a + f }; }, 1 },
        { "frame, then answer, in one write", [](const std::string& f, const std::string& a) {
             return std::vector<std::string> { f + a }; }, 2 },
        { "frame, answered, then the answer", [](const std::string& f, const std::string& a) {
             return std::vector<std::string> { f, a }; }, 2 },
        { "frame cut, the rest with the answer", [](const std::string& f, const std::string& a) {
             return std::vector<std::string> { f.substr(0, 6), f.substr(6) + a }; }, 2 },
    };
    Hif->SetICTimeout(100000);
    Start();
    int sn = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ++sn;
        const std::string command = "D" + std::to_string(sn);
        const std::string marker = "D" + std::to_string(1000 + sn);
        size_t sent = Device.FrameCount();
        size_t events = Events.size();
        Device.Plan({ 0 });
        Hif->Delete(sn);
        ASSERT_TRUE(Until([&] { return Device.FrameCount() > sent; }));
        std::vector<std::string> pieces = c.Pieces(HifFrame("E|1|1|1|1|1|" + std::to_string(sn) + "|x|"), ack);
        for (size_t i = 0; i < pieces.size(); ++i) {
            size_t replies = Device.Replies().size();
            Device.Send(pieces[i]);
            if (i + 1 < pieces.size() && pieces[i].find(static_cast<char>(HifEtx)) != std::string::npos) {
                ASSERT_TRUE(Until([&] { return Device.Replies().size() > replies; }));
            }
        }
        Hif->Delete(1000 + sn);
        ASSERT_TRUE(Until([&] { return Events.size() > events && Device.Frames().back() == marker; }));
        EXPECT_EQ(Events.size(), events + 1);
        EXPECT_EQ(Events.back().Sn, sn);
        std::vector<std::string> frames = Device.Frames();
        frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(sent));
        auto sends = std::count(frames.begin(), frames.end(), command);
        EXPECT_GE(sends, 1);
        EXPECT_LE(sends, c.MaxSends);
        EXPECT_EQ(frames.front(), command);
        EXPECT_EQ(frames.back(), marker);
    }
    EXPECT_EQ(Device.Replies(), std::string(4, static_cast<char>(HifAck)));
    EXPECT_EQ(Count("send error") + Count("recv error") + Count("disconnect"), 0);
}

TEST_F(HifLink, SwitchingOffReturnsUnacknowledgedCommandsAndFreesThePort)
{
    Device.SetSilent(true);
    Hif->Delete(1);
    Hif->Delete(2);
    Hif->SetActive(true);
    ASSERT_TRUE(Until([&] { return Device.FrameCount() >= 1; }));
    Hif->SetActive(false);
    EXPECT_FALSE(Hif->GetReady());
    EXPECT_EQ(Hif->GetQueue(), (std::deque<std::string> { "D1", "D2" }));
    // The port is free again: switching on reopens it and the commands go.
    Device.SetSilent(false);
    Hif->SetActive(true);
    ASSERT_TRUE(Until([&] { return Hif->GetQueueCount() == 0 && Device.FrameCount() >= 3; }));
    std::vector<std::string> frames = Device.Frames();
    EXPECT_EQ(frames.back(), "D2");
}

TEST_F(HifLink, DestroyAndReactivationWhileMainThreadCallsPend)
{
    Start();
    // Each time an event is on its way the worker is switched off and on
    // again; none is lost and the port is taken over cleanly.
    for (int round = 0; round < 5; ++round) {
        int before = static_cast<int>(Device.Replies().size());
        Device.SendFrame("E|1|1|1|1|1|" + std::to_string(100 + round) + "|x|");
        // The loop is served only until the device has its ACK: the
        // worker's notification is then usually still on its way.
        ASSERT_TRUE(Until([&] { return static_cast<int>(Device.Replies().size()) > before; }));
        Hif->SetActive(false);
        Hif->Delete(50 + round);
        Hif->SetActive(true);
        // The new worker has the port once its first command arrived.
        const std::string mine = "D" + std::to_string(50 + round);
        ASSERT_TRUE(Until([&] { return Device.Frames().back() == mine; }));
    }
    ASSERT_TRUE(Until([&] { return Events.size() == 5; }));
    // Destroyed with an event's delivery pending: nothing is delivered
    // after.
    int before = static_cast<int>(Device.Replies().size());
    Device.SendFrame("E|1|1|1|1|1|200|x|");
    ASSERT_TRUE(Until([&] { return static_cast<int>(Device.Replies().size()) > before; }));
    size_t delivered = Events.size();
    Hif.reset();
    ProcessMessages();
    EXPECT_EQ(Events.size(), delivered);
    // The port was released: a new component opens it.
    Hif = std::make_unique<TAswHif>(nullptr);
    Wire(*Hif);
    Hif->Delete(8);
    Hif->SetActive(true);
    ASSERT_TRUE(Until([&] { return Hif->GetQueueCount() == 0 && Device.Frames().back() == "D8"; }));
}

TEST_F(HifLink, HandlerMaySwitchOffOrFreeTheComponent)
{
    Start();
    Hif->OnEvent = [&](TObject*, TDateTime, int, int, int, int, int, int sn, const std::string&) {
        Log.push_back("event " + std::to_string(sn));
        if (sn == 1) {
            Hif->SetActive(false);
            Hif->Delete(5);
            Hif->SetActive(true);
        } else {
            Hif.reset();
        }
    };
    Device.SendFrame("E|1|1|1|1|1|1|x|");
    // The new worker has the port once its first command arrived.
    ASSERT_TRUE(Until([&] { return Log.size() == 1 && Device.Frames().back() == "D5"; }));
    // Both in one piece: the third is handled with the second and waits
    // for delivery when the second's handler frees the component.
    Device.Send(HifFrame("E|1|1|1|1|1|2|x|") + HifFrame("E|1|1|1|1|1|3|x|"));
    ASSERT_TRUE(Until([&] { return !Hif; }));
    ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string> { "event 1", "event 2" }));
}

TEST(HifPort, FailedSetUpClosesThePortAndALaterRoundOpensIt)
{
    EnsureEventLoop();
    TFakeSerialService service;
    TPortMapping mapping(1, "fake-hif");
    TFakeSerialLine& line = service.Line("fake-hif");
    line.RefuseState = true;
    TAswHif hif(nullptr);
    hif.SetComPort(cpCOM1);
    hif.SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return !hif.GetLastError().empty(); }, Bound));
    EXPECT_NE(hif.GetLastError().find("fake-hif"), std::string::npos) << hif.GetLastError();
    hif.SetActive(false);
    EXPECT_FALSE(line.Open);
    EXPECT_EQ(line.Opens, 1);
    line.RefuseState = false;
    hif.SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return hif.GetLastError().empty(); }, Bound));
    hif.SetActive(false);
    EXPECT_FALSE(line.Open);
    EXPECT_EQ(line.Opens, 2);
    EXPECT_EQ(line.State.BaudRate, 9600);
    EXPECT_EQ(line.Calls.back(), "close");
}
