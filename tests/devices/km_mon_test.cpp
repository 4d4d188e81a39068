// The input-module monitor on the recording serial port, ticked by a clock
// the test moves; one plain exchange over a pseudo-terminal.
#include "devices/km_answer.h"
#include "devices/km_mon.h"

#include "platform/loop/event_loop.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/fake_shot_clock.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// COM2, the monitor's default port.
const std::string Com2 = "/dev/ttyS1";
const std::string Com3 = "/dev/ttyS2";

// The answer of module 3 with channels 1 and 3 set.
const TBytes Module3Mask5 = { 0x35, 0x2B, 0x05, 0x00, 0x65 };

// The sum is taken modulo 256 over the bytes given and put last: 0x35 + 0x2B + 0x05 + 0x00 gives
// 0x65, the last byte of Module3Mask5. A leading zero does not change it.
TBytes WithSum(TBytes bytes)
{
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    bytes.push_back(sum);
    return bytes;
}

// What the monitor should send for a module: a zero, the module number in the high half of a byte,
// 0x13, and the sum of the three. Module 5 gives 00 50 13 63; numbers up to 7 cannot overflow the
// sum.
TBytes Query(int module)
{
    auto a = static_cast<uint8_t>(module * 16);
    return { 0x00, a, 0x13, static_cast<uint8_t>(a + 0x13) };
}

TBytes Values(const std::vector<TFakeLineByte>& sent)
{
    TBytes v;
    for (const TFakeLineByte& b : sent)
        v.push_back(b.Value);
    return v;
}

// A monitor on the fake COM2 whose events land in Events as text:
// "module M CODE SUB" and "chanel M K CODE".
struct TBus {
    TFakeSerialService Fake;
    TFakeShotClock Clock;
    std::vector<std::string> Events;
    std::unique_ptr<TKmMon> Mon { std::make_unique<TKmMon>(nullptr) };

    explicit TBus(TKmModules modules = KmBit(kmmModule0), TKmParams params = KmBit(kmpAuto))
    {
        Mon->SetModules(modules);
        Mon->SetParams(params);
        // The event is recorded before the hook runs, and nothing follows the hook, because a hook
        // may throw or free the monitor while this handler is still running.
        Mon->OnModuleEvent = [this](TObject*, int m, int code, int sub) {
            Events.push_back("module " + std::to_string(m) + " " + std::to_string(code) + " " + std::to_string(sub));
            if (OnModule)
                OnModule();
        };
        Mon->OnChanelEvent = [this](TObject*, int m, int k, int code) {
            Events.push_back("chanel " + std::to_string(m) + " " + std::to_string(k) + " " + std::to_string(code));
            if (OnChanel)
                OnChanel();
        };
    }
    // OnModule and OnChanel are declared after Mon and would be destroyed before it, although its
    // event handlers use them. Freeing the monitor here keeps them alive until it is gone.
    ~TBus() { Mon.reset(); }

    TFakeSerialLine& Line(const std::string& path = Com2) { return Fake.Line(path); }
    // One tick; the answer, if any, is waiting when it reads.
    void Tick(const TBytes& answer = {})
    {
        // Assignment replaces whatever was left unread, so a tick without an answer is a silent
        // line. It works on COM2; tests that move to COM3 advance the clock themselves.
        Line().Input = answer;
        Clock.Advance(Mon->GetInterval());
    }
    std::vector<std::string> TakeEvents() { return std::exchange(Events, {}); }

    std::function<void()> OnModule;
    std::function<void()> OnChanel;
};

}

TEST(KmMon, StartsWithItsDefaultsAndClampsItsLimits)
{
    TFakeShotClock clock;
    TKmMon mon(nullptr);
    EXPECT_FALSE(mon.GetActive());
    EXPECT_EQ(mon.GetComPort(), kmCOM2);
    EXPECT_EQ(mon.GetParams(), 17);
    EXPECT_EQ(mon.GetModules(), 1);
    EXPECT_EQ(mon.GetByteTimeOut(), 200u);
    EXPECT_EQ(mon.GetRTSTimeOut(), 200u);
    EXPECT_EQ(mon.GetInterval(), 35u);
    EXPECT_EQ(mon.GetAttemptCount(), 10u);
    EXPECT_EQ(mon.GetChanelCount(), 16u);
    const struct {
        void (TKmMon::*Set)(unsigned);
        unsigned (TKmMon::*Get)() const;
        unsigned In, Out;
    } cases[] = {
        { &TKmMon::SetInterval, &TKmMon::GetInterval, 5, 20 },
        { &TKmMon::SetInterval, &TKmMon::GetInterval, 20, 20 },
        { &TKmMon::SetAttemptCount, &TKmMon::GetAttemptCount, 1, 2 },
        { &TKmMon::SetAttemptCount, &TKmMon::GetAttemptCount, 101, 100 },
        { &TKmMon::SetChanelCount, &TKmMon::GetChanelCount, 0, 1 },
        { &TKmMon::SetChanelCount, &TKmMon::GetChanelCount, 33, 32 },
    };
    for (auto c : cases) {
        (mon.*c.Set)(c.In);
        EXPECT_EQ((mon.*c.Get)(), c.Out) << c.In;
    }
    // Runs one past both ends of 0 to 7. Indexes -1 and 8 both become kmmNoModule, which turns
    // back into -1, so 8 does not survive the round trip.
    for (int i = -1; i <= 8; ++i) {
        TKmModule m = TKmMon::ModuleFromIndex(i);
        EXPECT_EQ(m, i >= 0 && i < 8 ? static_cast<TKmModule>(i) : kmmNoModule);
        EXPECT_EQ(TKmMon::IndexFromModule(m), i >= 0 && i < 8 ? i : -1);
    }
    EXPECT_EQ(mon.GetChanelStatus(8), 0u);
    EXPECT_FALSE(mon.GetModuleOnline(-1));
}

TEST(KmMon, AnswersAreEvaluatedFromTheFirstNonZeroByteWithTheCheckSumLast)
{
    using K = TKmAnswerKind;
    // The rows show the layout: bits 4 to 6 of the first byte give the module, so 0x35 and 0xB5
    // are both module 3; then comes 0x2B, then the mask with its low byte first, so 05 80 reads as
    // 0x8005. Bytes between the mask and the sum count in the sum alone. The mask is 0 unless the
    // answer is good.
    const struct {
        const char* Name;
        TBytes Bytes;
        int Module;
        K Kind;
        uint16_t Mask;
    } cases[] = {
        { "good", Module3Mask5, 3, K::Good, 5 },
        { "zeros first", { 0, 0, 0x35, 0x2B, 0x05, 0x00, 0x65 }, 3, K::Good, 5 },
        { "noise before the sum", WithSum({ 0x35, 0x2B, 0x05, 0x80, 0xAA, 0x00, 0x17 }), 3, K::Good, 0x8005 },
        { "bit 7 of the address", WithSum({ 0xB5, 0x2B, 0x34, 0x12 }), 3, K::Good, 0x1234 },
        { "nothing", {}, 3, K::NoAnswer, 0 },
        { "only zeros", { 0, 0, 0 }, 3, K::NoAnswer, 0 },
        { "wrong sum", { 0x35, 0x2B, 0x05, 0x00, 0x66 }, 3, K::BadCheckSum, 0 },
        { "another module", WithSum({ 0x45, 0x2B, 0x05, 0x00 }), 3, K::OtherModule, 0 },
        { "module 0 asked", Module3Mask5, 0, K::OtherModule, 0 },
        { "no plus", WithSum({ 0x35, 0x2C, 0x05, 0x00 }), 3, K::Malformed, 0 },
        // Too short for its fields, the sum right after "+": without the
        // length check the mask would be read from the sum and past it.
        { "plus then sum", WithSum({ 0x35, 0x2B }), 3, K::Malformed, 0 },
        { "zeros then short", WithSum({ 0, 0, 0x35, 0x2B, 0x05 }), 3, K::Malformed, 0 },
    };
    for (const auto& c : cases) {
        TKmAnswer a = EvaluateKmAnswer(c.Bytes.data(), c.Bytes.size(), c.Module);
        EXPECT_EQ(a.Kind, c.Kind) << c.Name;
        EXPECT_EQ(a.Mask, c.Mask) << c.Name;
    }
    // The good answer cut at every length, as it came and with a sum of its
    // own: never good, and nothing read outside the bytes (a heap copy of
    // each, for the address sanitizer).
    for (size_t n = 0; n < Module3Mask5.size(); ++n) {
        auto cut = std::make_unique<uint8_t[]>(n + 1);
        std::memcpy(cut.get(), Module3Mask5.data(), n);
        // The last byte left is taken for the sum. Four bytes end in 0x00 while 35 2B 05 add up to
        // 0x65, so the cut shows as a bad sum before its length matters.
        EXPECT_EQ(EvaluateKmAnswer(cut.get(), n, 3).Kind, n == 0 ? K::NoAnswer : K::BadCheckSum) << n;
        if (n == 0)
            continue;
        TBytes summed = WithSum(TBytes(Module3Mask5.begin(), Module3Mask5.begin() + static_cast<long>(n)));
        auto copy = std::make_unique<uint8_t[]>(summed.size());
        std::memcpy(copy.get(), summed.data(), summed.size());
        // With a fitting sum the cuts fail on length instead: three bytes lack the high half of
        // the mask. Four bytes plus their sum are the whole answer again, so that one is good.
        EXPECT_EQ(EvaluateKmAnswer(copy.get(), summed.size(), 3).Kind, n == 4 ? K::Good : K::Malformed) << n;
    }
}

TEST(KmMon, EachSelectedModuleGetsItsQueryWithTheNinthBitOnTheFirstByte)
{
    TBus bus(0xFF);
    bus.Mon->SetActive(true);
    for (int m = 0; m < 8; ++m) {
        bus.Line().Sent.clear();
        bus.Tick();
        // In automatic mode the monitor does not wait for its last write to leave, so the fake
        // line is told to send what is still queued before Sent is compared.
        bus.Line().Send();
        EXPECT_EQ(Values(bus.Line().Sent), Query(m)) << m;
        std::vector<TSerialParity> parity;
        for (const TFakeLineByte& b : bus.Line().Sent)
            parity.push_back(b.Parity);
        // Parity serves as the ninth bit: mark is 1, space is 0. It belongs to the line settings,
        // so the first byte has to leave before the change to space for the other three.
        EXPECT_EQ(parity, std::vector<TSerialParity>({ TSerialParity::Mark, TSerialParity::Space,
                              TSerialParity::Space, TSerialParity::Space }))
            << m;
    }
    EXPECT_EQ(Query(3), TBytes({ 0x00, 0x30, 0x13, 0x43 }));
    // The line as the port was set up: 9600 8 space 2, no flow control.
    const TSerialState& s = bus.Line().State;
    EXPECT_EQ(s.BaudRate, 9600);
    EXPECT_EQ(s.ByteSize, 8);
    EXPECT_EQ(s.StopBits, TSerialStopBits::Two);
    EXPECT_FALSE(s.CtsFlow || s.XonXoffIn || s.XonXoffOut || s.ParityCheck);
}

TEST(KmMon, RtsSwitchesTheConverterToTransmitAroundTheQueryUnlessItSwitchesItself)
{
    // RtsSending is the level while bytes leave, RtsAfter the level while receiving. With
    // kmpHighRTS they are high and low; with neither flag the levels swap. An automatic converter
    // is not switched, so RTS stays low throughout.
    const struct {
        const char* Name;
        TKmParams Params;
        bool RtsSending, RtsAfter, Dtr;
    } cases[] = {
        { "automatic", KmBit(kmpAuto), false, false, false },
        { "high RTS transmits", KmBit(kmpHighRTS), true, false, false },
        { "low RTS transmits", 0, false, true, false },
        { "high DTR", KmBit(kmpHighRTS) | KmBit(kmpHighDTR), true, false, true },
    };
    for (const auto& c : cases) {
        TBus bus(KmBit(kmmModule2), c.Params);
        bus.Mon->SetActive(true);
        EXPECT_EQ(bus.Line().Rts, c.RtsAfter) << c.Name << ": receiving after set-up";
        bus.Tick();
        bus.Line().Send();
        ASSERT_EQ(bus.Line().Sent.size(), 4u) << c.Name;
        for (const TFakeLineByte& b : bus.Line().Sent) {
            EXPECT_EQ(b.Rts, c.RtsSending) << c.Name;
            EXPECT_EQ(b.Dtr, c.Dtr) << c.Name;
        }
        EXPECT_EQ(bus.Line().Rts, c.RtsAfter) << c.Name;
        // The levels alone cannot tell a line left alone from one set low, so the recorded calls
        // are searched for names beginning with "rts"; with kmpAuto there must be none.
        bool switched = std::count_if(bus.Line().Calls.begin(), bus.Line().Calls.end(),
                            [](const std::string& call) { return call.rfind("rts", 0) == 0; })
            > 0;
        EXPECT_EQ(switched, (c.Params & KmBit(kmpAuto)) == 0) << c.Name;
    }
}

TEST(KmMon, TheLinesWaitsComeInTheirOrderWithTheirPassCounts)
{
    // The converter's echo: CTS off for two reads, on for four, per byte.
    int reads = 0;
    // A cycle of seven reads per byte: 0 and 1 give no CTS, 2 to 5 give it, 6 gives none and ends
    // the wait, hence "modem 7" below. The left side of && has already advanced reads, so the
    // right side subtracts 1 to test the same read.
    auto echo = [&reads] { return (reads++ % 7) >= 2 && ((reads - 1) % 7) <= 5 ? SerialCts : 0; };
    const std::vector<std::string> markFirst = { "state", "dtr 0", "rts 1", "purge in" };
    const std::vector<std::string> spaceRest = markFirst;
    // The log reads in line order. A wait comes first, then the first byte with its own parity,
    // and after it has left, the settings for the rest. Without kmpCTSLoop the remaining three
    // bytes go in one write; with it they go singly, a wait after each. Where RTS is switched it
    // drops last, once the output is empty and the final wait is over, so the end of the query is
    // not cut off.
    const struct {
        const char* Name;
        TKmParams Params;
        std::function<int()> Modem;
        std::vector<std::string> Calls;
    } cases[] = {
        { "switched by RTS", KmBit(kmpHighRTS), {},
            { "purge in out", "rts 1", "status 2", "state", "dtr 0", "rts 1", "purge in", "write 1", "empty",
                "status 3", "state", "dtr 0", "rts 1", "purge in", "write 3", "empty", "status 3", "rts 0" } },
        { "automatic", KmBit(kmpAuto), {},
            { "purge in out", "status 2", "state", "dtr 0", "purge in", "write 1", "empty", "status 3", "state",
                "dtr 0", "purge in", "write 3" } },
        { "paced by the echo", KmBit(kmpHighRTS) | KmBit(kmpCTSLoop), echo,
            { "purge in out", "rts 1", "status 2", "state", "dtr 0", "rts 1", "purge in", "write 1", "empty",
                "modem 7", "state", "dtr 0", "rts 1", "purge in", "write 1", "empty", "modem 7", "write 1",
                "empty", "modem 7", "write 1", "empty", "modem 7", "rts 0" } },
        // No echo at all: 101 reads for it to begin, one to see it over.
        { "no echo", KmBit(kmpHighRTS) | KmBit(kmpCTSLoop), {},
            { "purge in out", "rts 1", "status 2", "state", "dtr 0", "rts 1", "purge in", "write 1", "empty",
                "modem 102", "state", "dtr 0", "rts 1", "purge in", "write 1", "empty", "modem 102", "write 1",
                "empty", "modem 102", "write 1", "empty", "modem 102", "rts 0" } },
    };
    for (const auto& c : cases) {
        reads = 0;
        TBus bus(KmBit(kmmModule1), c.Params);
        // Different counts tell the waits apart in the log: "status 2" is the RTS wait before the
        // first byte, "status 3" the byte wait after the output has emptied.
        bus.Mon->SetByteTimeOut(3);
        bus.Mon->SetRTSTimeOut(2);
        bus.Mon->SetActive(true);
        bus.Line().ModemSource = c.Modem;
        bus.Line().LogPolls = true;
        bus.Line().Calls.clear();
        bus.Tick();
        EXPECT_EQ(bus.Line().Calls, c.Calls) << c.Name;
        bus.Line().Send();
        EXPECT_EQ(Values(bus.Line().Sent), Query(1)) << c.Name;
    }
}

TEST(KmMon, AGoodAnswerReportsTheModuleAndEachChangedChannelAndTheSameAnswerAgainNothing)
{
    TBus bus(KmBit(kmmModule3));
    bus.Mon->SetActive(true);
    // The first tick has no query behind it and just sends one; an answer is read on the tick
    // after its query.
    bus.Tick();
    EXPECT_TRUE(bus.Events.empty());
    bus.Tick(Module3Mask5);
    // Module code 2 means found, with 0 for no error. Mask 5 has bits 0 and 2 set, which are
    // channels 1 and 3, reported with code 1 for set.
    EXPECT_EQ(bus.TakeEvents(), std::vector<std::string>({ "module 3 2 0", "chanel 3 1 1", "chanel 3 3 1" }));
    EXPECT_TRUE(bus.Mon->GetModuleOnline(3));
    EXPECT_EQ(bus.Mon->GetChanelStatus(3), 5u);
    bus.Tick(Module3Mask5);
    EXPECT_TRUE(bus.Events.empty());
    // Channel 1 clear, 2 set; channel 16 set but only two are reported.
    bus.Mon->SetChanelCount(2);
    // The mask goes from 5 to 0x8006. Bits 0 and 1 differ, so channel 1 is reported clear with
    // code 2 and channel 2 set. Bit 15, channel 16, lies beyond the count of 2 but is still kept
    // in the status.
    bus.Tick(WithSum({ 0x35, 0x2B, 0x06, 0x80 }));
    EXPECT_EQ(bus.TakeEvents(), std::vector<std::string>({ "chanel 3 1 2", "chanel 3 2 1" }));
    EXPECT_EQ(bus.Mon->GetChanelStatus(3), 0x8006u);
    // A module taken out of the selection is not online, though it answered.
    bus.Mon->SetModules(KmBit(kmmModule3) | KmBit(kmmModule4));
    EXPECT_TRUE(bus.Mon->GetModuleOnline(3));
    bus.Mon->SetModules(KmBit(kmmModule4));
    EXPECT_FALSE(bus.Mon->GetModuleOnline(3));
}

TEST(KmMon, AModuleIsLostOnTheFailedPollAfterAttemptCountOnceAndFoundAgainByAGoodAnswer)
{
    TBus bus(KmBit(kmmModule0));
    const TBytes good = WithSum({ 0x00, 0x05, 0x2B, 0x01, 0x00 });
    bus.Mon->SetActive(true);
    bus.Tick();
    bus.Tick(good);
    EXPECT_EQ(bus.TakeEvents(), std::vector<std::string>({ "module 0 2 0", "chanel 0 1 1" }));
    // AttemptCount is 10 by default: ten failed polls in a row are borne in silence and the
    // eleventh loses the module. Code 1 means lost, and the last number is the error kind, 1 for
    // no answer.
    for (int failed = 1; failed <= 10; ++failed)
        bus.Tick();
    EXPECT_TRUE(bus.Events.empty());
    EXPECT_TRUE(bus.Mon->GetModuleOnline(0));
    bus.Tick();
    EXPECT_EQ(bus.TakeEvents(), std::vector<std::string>({ "module 0 1 1" }));
    EXPECT_FALSE(bus.Mon->GetModuleOnline(0));
    for (int more = 0; more < 30; ++more)
        bus.Tick();
    EXPECT_TRUE(bus.Events.empty());
    // Its channels are kept; found again, nothing changed on them.
    bus.Tick(good);
    EXPECT_EQ(bus.TakeEvents(), std::vector<std::string>({ "module 0 2 0" }));

    // Each error kind is told with the loss, for a module never heard of.
    const struct {
        // The kinds in order: silence, a last byte of 0 where the sum is 0x31, an answer from
        // module 1, and 0x2A in place of 0x2B.
        TBytes Answer;
        int Kind;
    } kinds[] = {
        { {}, 1 },
        { { 0x05, 0x2B, 0x01, 0x00, 0x00 }, 2 },
        { WithSum({ 0x15, 0x2B, 0x01, 0x00 }), 3 },
        { WithSum({ 0x05, 0x2A, 0x01, 0x00 }), 4 },
    };
    for (const auto& k : kinds) {
        TBus fresh(KmBit(kmmModule0));
        fresh.Mon->SetAttemptCount(2);
        fresh.Mon->SetActive(true);
        fresh.Tick();
        for (int i = 0; i < 5; ++i)
            fresh.Tick(k.Answer);
        EXPECT_EQ(fresh.Events, std::vector<std::string>({ "module 0 1 " + std::to_string(k.Kind) })) << k.Kind;
    }
}

TEST(KmMon, TheModulesAreQueriedInTurnAndWithNoneSelectedNothingIsSentOrHeldAgainstOne)
{
    TBus bus(KmBit(kmmModule2) | KmBit(kmmModule5));
    bus.Mon->SetActive(true);
    TBytes expected;
    for (int i = 0; i < 4; ++i) {
        bus.Tick();
        TBytes q = Query(i % 2 ? 5 : 2);
        expected.insert(expected.end(), q.begin(), q.end());
        bus.Line().Send();
    }
    EXPECT_EQ(Values(bus.Line().Sent), expected);

    bus.Mon->SetModules(0);
    bus.Line().Calls.clear();
    bus.Line().Sent.clear();
    for (int i = 0; i < 40; ++i)
        bus.Tick();
    EXPECT_TRUE(bus.Line().Sent.empty());
    EXPECT_TRUE(std::none_of(bus.Line().Calls.begin(), bus.Line().Calls.end(),
        [](const std::string& c) { return c.rfind("write", 0) == 0; }));
    // Module 5 was polled last, but no query went to it since: not lost.
    EXPECT_TRUE(bus.Events.empty());
}

TEST(KmMon, AHandlerMaySwitchTheMonitorOffMoveItToAnotherPortOrFreeIt)
{
    // Mask 3 sets channels 1 and 2, so an event missing after the handler acted shows that the
    // rest of the answer was dropped.
    const TBytes twoChannels = WithSum({ 0x00, 0x05, 0x2B, 0x03, 0x00 });
    {
        TBus bus;
        bus.OnChanel = [&] { bus.Mon->SetActive(false); };
        bus.Mon->SetActive(true);
        bus.Tick();
        bus.Line().Calls.clear();
        bus.Tick(twoChannels);
        EXPECT_EQ(bus.Events, std::vector<std::string>({ "module 0 2 0", "chanel 0 1 1" }));
        EXPECT_FALSE(bus.Line().Open);
        EXPECT_TRUE(std::none_of(bus.Line().Calls.begin(), bus.Line().Calls.end(),
            [](const std::string& c) { return c.rfind("write", 0) == 0; }));
        EXPECT_EQ(bus.Clock.ArmedCount(), 0);
    }
    {
        TBus bus;
        // Frees the monitor inside its own event. Tick has read the interval before it advances
        // the clock, so it does not touch the monitor afterwards. No channel event follows, the
        // port is closed, and no timer is left to fire.
        bus.OnModule = [&] { bus.Mon.reset(); };
        bus.Mon->SetActive(true);
        bus.Tick();
        bus.Tick(twoChannels);
        EXPECT_EQ(bus.Events, std::vector<std::string>({ "module 0 2 0" }));
        EXPECT_FALSE(bus.Line().Open);
        EXPECT_EQ(bus.Clock.Live(), 0);
        EXPECT_EQ(bus.Clock.Advance(1000), 0);
    }
    {
        TBus bus;
        bus.OnModule = [&] { bus.Mon->SetComPort(kmCOM3); };
        bus.Mon->SetActive(true);
        bus.Tick();
        bus.Tick(twoChannels);
        EXPECT_EQ(bus.Events, std::vector<std::string>({ "module 0 2 0" }));
        EXPECT_FALSE(bus.Line().Open);
        ASSERT_TRUE(bus.Line(Com3).Open);
        // The new port's first tick queries.
        bus.Clock.Advance(bus.Mon->GetInterval());
        bus.Line(Com3).Send();
        EXPECT_EQ(Values(bus.Line(Com3).Sent), Query(0));
        EXPECT_TRUE(bus.Mon->GetActive());
    }
    {
        // Off and on again inside the handler: a fresh start.
        TBus bus;
        // The restart forgets that the module was found and ends the handling of the old answer.
        // One armed timer shows that the old one did not stay beside the new.
        bus.OnModule = [&] {
            bus.Mon->SetActive(false);
            bus.Mon->SetActive(true);
        };
        bus.Mon->SetActive(true);
        bus.Tick();
        bus.Tick(twoChannels);
        EXPECT_EQ(bus.Events, std::vector<std::string>({ "module 0 2 0" }));
        EXPECT_FALSE(bus.Mon->GetModuleOnline(0));
        EXPECT_EQ(bus.Clock.ArmedCount(), 1);
    }
}

TEST(KmMon, MovingToAnotherPortHoldsNothingAgainstAModuleForTheQueryTheNewPortNeverSent)
{
    TBus bus(KmBit(kmmModule0));
    bus.Mon->SetAttemptCount(2);
    bus.Mon->SetActive(true);
    bus.Tick();
    bus.Tick(WithSum({ 0x00, 0x05, 0x2B, 0x00, 0x00 }));
    bus.Tick();
    bus.Tick();
    EXPECT_EQ(bus.TakeEvents(), std::vector<std::string>({ "module 0 2 0" }));
    // One more failed poll would lose the module; the move is none.
    bus.Mon->SetComPort(kmCOM3);
    // The first tick on the new port has no query of its own behind it, so nothing is counted. The
    // two failures from the old port are kept: one unanswered query on COM3 is the third, and the
    // module is lost.
    bus.Clock.Advance(bus.Mon->GetInterval());
    EXPECT_TRUE(bus.Events.empty());
    bus.Line(Com3).Send();
    EXPECT_EQ(Values(bus.Line(Com3).Sent), Query(0));
    bus.Clock.Advance(bus.Mon->GetInterval());
    EXPECT_EQ(bus.TakeEvents(), std::vector<std::string>({ "module 0 1 1" }));
}

TEST(KmMon, AnExceptionFromAHandlerIsShownAndThePollGoesOn)
{
    std::vector<std::string> shown;
    TExceptionHandler previous = SetExceptionHandler([&](const std::string& m) { shown.push_back(m); });
    TBus bus;
    bus.OnModule = [] { throw Exception("handler failed"); };
    bus.Mon->SetActive(true);
    bus.Tick();
    bus.Tick(WithSum({ 0x00, 0x05, 0x2B, 0x01, 0x00 }));
    // The test's handler captures a local list, so the previous one goes back before the checks
    // and before the list goes out of scope.
    SetExceptionHandler(previous);
    EXPECT_EQ(shown, std::vector<std::string>({ "handler failed" }));
    EXPECT_EQ(bus.Events, std::vector<std::string>({ "module 0 2 0", "chanel 0 1 1" }));
    EXPECT_EQ(bus.Clock.ArmedCount(), 1);
}

TEST(KmMon, APortThatCannotBeSetUpIsClosedAtOnceAndItsModulesAreLost)
{
    // Two ways to fail: the open itself is refused, or the port opens and its settings are
    // refused. The second must close the port again, and its count of one open shows that later
    // ticks do not try anew. The monitor stays active in both.
    for (bool refuseOpen : { true, false }) {
        TBus bus;
        bus.Line().RefuseOpen = refuseOpen;
        bus.Line().RefuseState = !refuseOpen;
        bus.Mon->SetActive(true);
        EXPECT_TRUE(bus.Mon->GetActive());
        EXPECT_FALSE(bus.Line().Open);
        EXPECT_NE(bus.Mon->GetPortError().find(Com2), std::string::npos) << bus.Mon->GetPortError();
        for (int i = 0; i < 12; ++i)
            bus.Tick();
        EXPECT_EQ(bus.Events, std::vector<std::string>({ "module 0 1 1" }));
        EXPECT_TRUE(bus.Line().Sent.empty());
        EXPECT_EQ(bus.Line().Opens, refuseOpen ? 0 : 1);
    }
}

TEST(KmMon, AConverterThatTakesNoBytesEndsTheQueryAsNoAnswerWithTheLineTurnedBack)
{
    TBus bus(KmBit(kmmModule0), KmBit(kmpHighRTS));
    bus.Mon->SetActive(true);
    bus.Line().StuckTransmitter = true;
    bus.Line().Calls.clear();
    bus.Tick();
    // The first byte never leaves, so the other three are not written, yet RTS still drops: a
    // converter left transmitting would keep the line from carrying an answer.
    EXPECT_EQ(bus.Line().Calls, std::vector<std::string>({ "purge in out", "rts 1", "state", "dtr 0", "rts 1",
                                    "purge in", "write 1", "stuck", "rts 0" }));
    EXPECT_NE(bus.Mon->GetPortError().find("did not empty"), std::string::npos);
    for (int i = 0; i < 11; ++i)
        bus.Tick();
    EXPECT_EQ(bus.Events, std::vector<std::string>({ "module 0 1 1" }));
}

TEST(KmMon, AModuleAnswersOverARealTerminalLine)
{
    TPseudoTerminal pty;
    TPortMapping mapping(2, pty.SlavePath);
    TFakeShotClock clock;
    TKmMon mon(nullptr);
    std::vector<std::string> events;
    mon.OnModuleEvent = [&](TObject*, int m, int code, int) {
        events.push_back("module " + std::to_string(m) + " " + std::to_string(code));
    };
    mon.OnChanelEvent = [&](TObject*, int m, int k, int code) {
        events.push_back("chanel " + std::to_string(m) + " " + std::to_string(k) + " " + std::to_string(code));
    };
    mon.SetModules(KmBit(kmmModule3));
    mon.SetByteTimeOut(1);
    mon.SetRTSTimeOut(1);
    mon.SetActive(true);
    ASSERT_TRUE(mon.GetPortError().empty()) << mon.GetPortError();
    clock.Advance(mon.GetInterval());
    EXPECT_EQ(pty.Read(4), Query(3));
    pty.Write(Module3Mask5);
    // The clock moves without real time passing, so the bytes must have reached the terminal
    // before the tick; otherwise it would find no answer and count a failure.
    ASSERT_TRUE(pty.WaitSlaveInput());
    clock.Advance(mon.GetInterval());
    EXPECT_EQ(events, std::vector<std::string>({ "module 3 2", "chanel 3 1 1", "chanel 3 3 1" }));
    EXPECT_EQ(pty.Read(4), Query(3));
}
