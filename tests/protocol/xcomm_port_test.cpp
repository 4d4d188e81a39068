/*
 * Runs TXCommPort against a pseudo-terminal, so that what the port does to a serial line can be
 * seen from the other end. Most tests map a port number to the terminal's slave path, set up and
 * open the port, then compare bytes through the pseudo-terminal and line settings through termios.
 * The mapping has to exist before Open, because the port is told its device only by number. Value
 * limits, failed opens and calls on a closed port are covered too.
 */
#include "protocol/xcomm_port.h"

#include "platform/serial/serial_device.h"

#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The settings the serial poller gives its port.
void PollerSettings(TXCommPort& port)
{
    port.SetBaudRate(9600);
    port.SetByteSize(8);
    port.SetParity(ptyEven);
    port.SetParityCheck(dcbTrue);
    port.SetStopBits(stbOne);
    port.SetBinary(dcbTrue);
    // False is said outright instead of left at dcbDefault, because a default flag keeps whatever
    // the device already had. The setters share one signature, which the braced list of member
    // pointers needs.
    for (auto set : { &TXCommPort::SetAbortOnError, &TXCommPort::SetFlowCts, &TXCommPort::SetFlowDsr,
                      &TXCommPort::SetDsrSensitivity, &TXCommPort::SetFlowInXonXoff, &TXCommPort::SetFlowOutXonXoff,
                      &TXCommPort::SetErrorReplacement, &TXCommPort::SetNullStrip })
        (port.*set)(dcbFalse);
    port.SetDtrControl(dtrDisable);
    port.SetRtsControl(rtsDisable);
    port.SetDTR(true);
    port.SetRTS(true);
}

// Member order matters: Map takes its path from Pty, and on destruction Port goes first, while its
// mapping and terminal still exist. The port is numbered but not opened, so each test can choose
// its settings first.
struct TPortFixture {
    TPseudoTerminal Pty;
    TPortMapping Map { 3, Pty.SlavePath };
    TXCommPort Port { nullptr };

    TPortFixture() { Port.SetPortNum(3); }
    std::vector<uint8_t> ReadPort(int count)
    {
        std::vector<uint8_t> got(static_cast<size_t>(count));
        int n = 0;
        EXPECT_TRUE(Port.Read(got.data(), count, &n));
        got.resize(static_cast<size_t>(n));
        return got;
    }
};

}

TEST(XCommPort, CreationDefaults)
{
    TXCommPort port(nullptr);
    EXPECT_FALSE(port.GetActive());
    EXPECT_EQ(port.GetPortNum(), 1);
    EXPECT_EQ(port.GetBaudRate(), 9600);
    EXPECT_EQ(port.GetByteSize(), 8);
    EXPECT_EQ(port.GetParity(), ptyNone);
    EXPECT_EQ(port.GetStopBits(), stbOne);
    EXPECT_EQ(port.GetParityCheck(), dcbDefault);
    EXPECT_EQ(port.GetDtrControl(), dtrDefault);
    EXPECT_EQ(port.GetRtsControl(), rtsDefault);
    EXPECT_EQ(port.GetInQueueSize(), 16384);
    EXPECT_EQ(port.GetOutQueueSize(), 16384);
    EXPECT_FALSE(port.GetDTR());
    EXPECT_FALSE(port.GetRTS());
}

TEST(XCommPort, PortNumberAndLimitsAreClamped)
{
    // Values outside 1..8 move to the nearer end, so -5 becomes 1 and 12 becomes 8. Timeouts do
    // the same within 0..10000 and byte sizes within 4..8.
    const struct { int Given, Kept; } ports[] = { { 0, 1 }, { -5, 1 }, { 1, 1 }, { 5, 5 }, { 8, 8 }, { 12, 8 } };
    TXCommPort port(nullptr);
    for (auto c : ports) {
        port.SetPortNum(c.Given);
        EXPECT_EQ(port.GetPortNum(), c.Kept) << c.Given;
    }
    const struct { int Given, Kept; } timeouts[] = { { -1, 0 }, { 0, 0 }, { 500, 500 }, { 10000, 10000 }, { 10001, 10000 } };
    for (auto c : timeouts) {
        port.SetByteTimeOut(c.Given);
        EXPECT_EQ(port.GetByteTimeOut(), c.Kept) << c.Given;
    }
    port.SetByteSize(3);
    EXPECT_EQ(port.GetByteSize(), 4);
    port.SetByteSize(9);
    EXPECT_EQ(port.GetByteSize(), 8);
}

TEST(XCommPort, PortZeroOpensComOneThroughTheMap)
{
    TPseudoTerminal pty;
    TPortMapping map(1, pty.SlavePath);
    TXCommPort port(nullptr);
    port.SetPortNum(0);
    port.Open();
    EXPECT_TRUE(port.GetActive()) << port.GetLastError();
    EXPECT_TRUE(port.GetGood());
}

TEST(XCommPort, ThePollersSettingsReadBackFromTheLine)
{
    TPortFixture f;
    termios before = f.Pty.Settings();
    // Flow control is switched on beforehand through the observer; otherwise the zero bits checked
    // below could be the terminal's own and prove nothing about the port.
    before.c_iflag |= IXON | IXOFF;
    before.c_cflag |= CRTSCTS;
    tcsetattr(f.Pty.Observer, TCSANOW, &before);
    PollerSettings(f.Port);
    f.Port.Open();
    ASSERT_TRUE(f.Port.GetActive()) << f.Port.GetLastError();
    termios t = f.Pty.Settings();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
    // Parity is checked by its kind only: a Linux pseudo-terminal drops PARENB and forces eight
    // data bits, so those two cannot be read back here.
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR | CSTOPB | CRTSCTS), 0u); // even parity, one stop bit
    EXPECT_EQ(t.c_iflag & (INPCK | IXON | IXOFF), static_cast<tcflag_t>(INPCK));
    // Canonical mode would hold bytes back until a line end, ISIG could turn 0x03 into a signal
    // and OPOST could rewrite 0x0A, each of which would damage binary frames.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST(XCommPort, DefaultFlagsLeaveTheDevicesOwnSettings)
{
    TPortFixture f;
    termios before = f.Pty.Settings();
    // Here the port's flags stay at dcbDefault, so Open must keep these preset bits while it
    // applies the speed, parity kind and stop bits.
    before.c_iflag |= IXON | IXOFF | INPCK;
    before.c_cflag |= CRTSCTS;
    tcsetattr(f.Pty.Observer, TCSANOW, &before);
    f.Port.SetBaudRate(19200);
    f.Port.SetParity(ptyOdd);
    f.Port.SetStopBits(stbTwo);
    f.Port.Open();
    ASSERT_TRUE(f.Port.GetActive()) << f.Port.GetLastError();
    termios t = f.Pty.Settings();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), static_cast<tcflag_t>(PARODD | CSTOPB));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK), static_cast<tcflag_t>(IXON | IXOFF | INPCK));
    EXPECT_EQ(t.c_cflag & CRTSCTS, static_cast<tcflag_t>(CRTSCTS));
}

TEST(XCommPort, SettersApplyAtOnceWhileOpen)
{
    TPortFixture f;
    PollerSettings(f.Port);
    f.Port.Open();
    ASSERT_TRUE(f.Port.GetActive());
    // No second Open follows: each setter has to reach the device itself, with FlowOutXonXoff
    // showing up as IXON and the RTS handshake as CRTSCTS.
    f.Port.SetBaudRate(115200);
    f.Port.SetFlowOutXonXoff(dcbTrue);
    f.Port.SetRtsControl(rtsHandshake);
    termios t = f.Pty.Settings();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    EXPECT_NE(t.c_iflag & IXON, 0u);
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
}

TEST(XCommPort, EveryByteValuePassesUnchangedBothWays)
{
    TPortFixture f;
    PollerSettings(f.Port);
    f.Port.Open();
    ASSERT_TRUE(f.Port.GetActive());
    std::vector<uint8_t> all = EveryByte();
    int written = 0;
    EXPECT_TRUE(f.Port.Write(all.data(), 256, &written));
    EXPECT_EQ(written, 256);
    EXPECT_EQ(f.Pty.Read(256), all);

    f.Pty.Write(all);
    ASSERT_TRUE(f.Pty.WaitSlaveInput());
    std::vector<uint8_t> got;
    // One read may bring only part of the 256 bytes, so the loop asks for the rest each time; the
    // limit of 100 rounds makes lost bytes a failure instead of a hang.
    for (int i = 0; i < 100 && got.size() < 256; ++i) {
        std::vector<uint8_t> part = f.ReadPort(256 - static_cast<int>(got.size()));
        got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(got, all);
}

TEST(XCommPort, QueueCountsPurgeAndBuf)
{
    TPortFixture f;
    PollerSettings(f.Port);
    f.Port.Open();
    f.Pty.Write({ 'a', 0, 'b', 0x11 });
    ASSERT_TRUE(f.Pty.WaitSlaveInput());
    EXPECT_EQ(f.Port.GetInQueCount(), 4);
    // The length is given because the zero byte would otherwise end the string after one
    // character. 0x11 is XON, which the terminal would swallow if software flow control were on.
    EXPECT_EQ(f.Port.GetBuf(), std::string("a\0b\x11", 4));
    EXPECT_EQ(f.Port.GetInQueCount(), 0);
    f.Pty.Write({ 1, 2, 3 });
    ASSERT_TRUE(f.Pty.WaitSlaveInput());
    f.Port.Purge(PurgeRxAbort | PurgeRxClear);
    EXPECT_EQ(f.Port.GetInQueCount(), 0);
    f.Port.SetBuf(std::string("x\0y", 3));
    EXPECT_EQ(f.Pty.Read(3), (std::vector<uint8_t> { 'x', 0, 'y' }));
    f.Port.SetBuf("");
    EXPECT_EQ(f.Port.GetOutQueCount(), 0);
}

TEST(XCommPort, ReadAndWriteOnAClosedPortFailCleanly)
{
    TPortFixture f;
    uint8_t buf[4] = { 1, 2, 3, 4 };
    for (int round = 0; round < 2; ++round) {
        // Starting from -1 shows that the failing call itself sets the count to 0. Round 0 tries a
        // port that was never opened, round 1 one that was opened and closed.
        int n = -1;
        EXPECT_FALSE(f.Port.Read(buf, 4, &n));
        EXPECT_EQ(n, 0);
        n = -1;
        EXPECT_FALSE(f.Port.Write(buf, 4, &n));
        EXPECT_EQ(n, 0);
        EXPECT_EQ(f.Port.GetInQueCount(), 0);
        EXPECT_EQ(f.Port.GetOutQueCount(), 0);
        EXPECT_EQ(f.Port.GetBuf(), "");
        EXPECT_FALSE(f.Port.GetCTS() || f.Port.GetDSR() || f.Port.GetRing() || f.Port.GetRLSD());
        EXPECT_FALSE(f.Port.WriteWithMark(buf, 4, 1));
        f.Port.Purge(PurgeAll);
        // Opened and closed again: the same.
        f.Port.Open();
        ASSERT_TRUE(f.Port.GetActive());
        f.Port.Close();
        EXPECT_FALSE(f.Port.GetActive());
    }
    EXPECT_EQ(f.Pty.Read(1, 50), std::vector<uint8_t>());
}

TEST(XCommPort, OpenFailuresLeaveThePortClosedWithAReason)
{
    // The system's reason comes in the process's language.
    const struct { const char* Device; std::string Says; } cases[] = {
        { "/dev/no-such-port", std::strerror(ENOENT) }, { "/dev/null", "not a serial device" },
    };
    for (auto c : cases) {
        TPortMapping map(2, c.Device);
        TXCommPort port(nullptr);
        port.SetPortNum(2);
        // A failure shows only in GetActive and GetLastError here. /dev/null can be opened but is
        // no terminal, so it is refused for another reason than the absent device.
        port.SetActive(true);
        EXPECT_FALSE(port.GetActive());
        EXPECT_NE(port.GetLastError().find(c.Says), std::string::npos) << port.GetLastError();
    }
}

// The setter accepts 4, its lowest value, so the refusal comes only in Open, when the device is
// already in hand and has to be given back.
TEST(XCommPort, ADeviceThatRefusesTheSettingsIsClosedAgain)
{
    TPortFixture f;
    f.Port.SetByteSize(4); // no terminal takes four data bits
    f.Port.Open();
    EXPECT_FALSE(f.Port.GetActive());
    EXPECT_NE(f.Port.GetLastError().find("4 data bits"), std::string::npos) << f.Port.GetLastError();
    // Nothing keeps the device: another program may open it.
    std::string error;
    EXPECT_NE(TSerialDevice::Open(f.Pty.SlavePath, error), nullptr) << error;
}

TEST(XCommPort, ChangingThePortNumberReopensOnTheNewDevice)
{
    TPortFixture f;
    TPseudoTerminal other;
    TPortMapping map(4, other.SlavePath);
    PollerSettings(f.Port);
    f.Port.Open();
    ASSERT_TRUE(f.Port.GetActive());
    // Renumbering an active port moves it to the new device with the same settings; INPCK on the
    // second terminal shows that they were carried over.
    f.Port.SetPortNum(4);
    ASSERT_TRUE(f.Port.GetActive()) << f.Port.GetLastError();
    f.Port.SetBuf("z");
    EXPECT_EQ(other.Read(1), std::vector<uint8_t> { 'z' });
    EXPECT_EQ(f.Pty.Read(1, 50), std::vector<uint8_t>());
    termios t = other.Settings();
    EXPECT_NE(t.c_iflag & INPCK, 0u);
}

TEST(XCommPort, WriteWithMarkSendsTheBlockInOrderEndingOnSpaceParity)
{
    TPortFixture f;
    PollerSettings(f.Port);
    f.Port.Open();
    const uint8_t block[] = { 0x10, 0x20, 0x30, 0x40 };
    // -1 and 4 lie outside the block, yet the bytes still go out whole. A pseudo-terminal carries
    // no parity bit, so which byte was marked cannot be seen here, only the order and the parity
    // left behind.
    for (int position : { 0, 2, 3, -1, 4 }) {
        EXPECT_TRUE(f.Port.WriteWithMark(block, 4, position)) << position;
        EXPECT_EQ(f.Pty.Read(4), std::vector<uint8_t>(block, block + 4)) << position;
        // The port stays on space parity afterwards, so a caller who needs another parity must set
        // it again. In termios, space is CMSPAR without PARODD.
        EXPECT_EQ(f.Port.GetParity(), ptySpace);
        EXPECT_EQ(f.Pty.Settings().c_cflag & (CMSPAR | PARODD), static_cast<tcflag_t>(CMSPAR));
    }
}

namespace {

// Counts the calls that reach the port through its virtual Open and Close,
// as a component holding only a TXCommPort* makes them.
class TCountingPort final : public TXCommPort {
public:
    using TXCommPort::TXCommPort;
    void Open() override
    {
        ++Opens;
        TXCommPort::Open();
    }
    void Close() override
    {
        ++Closes;
        TXCommPort::Close();
    }
    int Opens { 0 };
    int Closes { 0 };
};

// Asks the terminal for its unread count through the observer, which works after the port is
// closed. If ioctl fails, n stays -1 and cannot pass for an empty queue.
int WaitingOnSlave(const TPseudoTerminal& pty)
{
    int n = -1;
    ioctl(pty.Observer, FIONREAD, &n);
    return n;
}

}

// What a polling component relies on, state by state: the port is active
// only between a successful Open and Close; a closed port refuses reads and
// writes and reports empty queues; an open one reads what arrived (never
// more than asked), writes whole blocks and counts its input; Close drops
// what was still waiting.
TEST(XCommPort, ContractForAPollingComponent)
{
    enum class TStep { Never, Opened, Closed, Reopened };
    const struct {
        TStep Step;
        bool Active, ReadOk, WriteOk;
        int InQueue;
    } rows[] = {
        { TStep::Never, false, false, false, 0 },
        { TStep::Opened, true, true, true, 3 },
        { TStep::Closed, false, false, false, 0 },
        { TStep::Reopened, true, true, true, 3 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.Step));
        TPseudoTerminal pty;
        TPortMapping map(5, pty.SlavePath);
        TCountingPort counting(nullptr);
        TXCommPort& port = counting;
        port.SetPortNum(5);
        if (row.Step != TStep::Never)
            port.Open();
        if (row.Step == TStep::Closed || row.Step == TStep::Reopened)
            port.Close();
        if (row.Step == TStep::Reopened)
            port.Open();
        EXPECT_EQ(port.GetActive(), row.Active) << port.GetLastError();
        EXPECT_EQ(counting.Opens, row.Step == TStep::Never ? 0 : row.Step == TStep::Reopened ? 2 : 1);

        // The bytes go out in every state; a closed port must still report none.
        pty.Write({ 0xF2, 0x01, 0x00 });
        if (row.Active) {
            ASSERT_TRUE(pty.WaitSlaveInput());
        }
        EXPECT_EQ(port.GetInQueCount(), row.InQueue);
        EXPECT_EQ(port.GetOutQueCount(), 0);

        uint8_t buf[8] = {};
        int got = -1;
        // Asking for 2 of the 3 waiting bytes must leave exactly 1 behind, which the next count
        // and read confirm.
        EXPECT_EQ(port.Read(buf, 2, &got), row.ReadOk);
        EXPECT_EQ(got, row.ReadOk ? 2 : 0);
        if (row.ReadOk) {
            EXPECT_EQ(buf[0], 0xF2);
            EXPECT_EQ(port.GetInQueCount(), 1);
            // Asking for more than arrived gives what is there.
            EXPECT_TRUE(port.Read(buf, 8, &got));
            EXPECT_EQ(got, 1);
        }
        const uint8_t frame[] = { 0xF1, 0x01, 0x00, 0x01, 0xAA, 0xBB };
        int sent = -1;
        EXPECT_EQ(port.Write(frame, 6, &sent), row.WriteOk);
        EXPECT_EQ(sent, row.WriteOk ? 6 : 0);
        if (row.WriteOk) {
            EXPECT_EQ(pty.Read(6), std::vector<uint8_t>(frame, frame + 6));
        }

        // Close purges: bytes that arrived and were never read are gone,
        // and a closed port closes again without harm.
        pty.Write({ 1, 2, 3, 4 });
        if (row.Active) {
            ASSERT_TRUE(pty.WaitSlaveInput());
        }
        port.Close();
        port.Close();
        EXPECT_FALSE(port.GetActive());
        if (row.Active) {
            // Checked only where the port had the device open: one that was already closed has
            // nothing to purge, so the bytes may still be waiting there.
            EXPECT_EQ(WaitingOnSlave(pty), 0);
        }
        EXPECT_EQ(port.GetInQueCount(), 0);
    }
}
