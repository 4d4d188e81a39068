// The simple serial port: parity and modem lines on the recording port of
// the serial service, real bytes over a pseudo-terminal.
#include "devices/comm_port.h"

#include "platform/serial/serial_port_map.h"
#include "protocol/xcomm_port.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

namespace {

const std::string Com1 = "/dev/ttyS0";

// Reduces the recorded bytes to their parities, in sending order, so that a whole write can be
// compared with one expected sequence.
std::vector<TSerialParity> Parities(const std::vector<TFakeLineByte>& sent)
{
    std::vector<TSerialParity> p;
    for (const TFakeLineByte& b : sent)
        p.push_back(b.Parity);
    return p;
}

}

TEST(CommPort, SettersClampAndAnUnchangedValueDoesNothing)
{
    TCommPort port(nullptr);
    EXPECT_FALSE(port.GetActive());
    EXPECT_EQ(port.GetPortNum(), 1);
    EXPECT_EQ(port.GetBaudRate(), 9600);
    EXPECT_EQ(port.GetByteSize(), 8);
    EXPECT_EQ(port.GetParity(), 0);
    EXPECT_EQ(port.GetStopBits(), 0);
    EXPECT_FALSE(port.GetDTR());
    EXPECT_FALSE(port.GetRTS());
    EXPECT_EQ(port.GetByteTimeOut(), 0);

    // Each row pairs a setter with its getter, the value passed in and the value that must be
    // stored. Out of range values move to the nearest limit: port 0 becomes 1 and 12 becomes 8,
    // byte size 3 becomes 4, a time-out of 20000 becomes 10000. The rows share one closed port, so
    // the port 5 row also shows that a value inside the range replaces an earlier clamped one.
    const struct { const char* Name; void (TCommPort::*Set)(int); int (TCommPort::*Get)() const; int In, Out; } cases[] = {
        { "port 0", &TCommPort::SetPortNum, &TCommPort::GetPortNum, 0, 1 },
        { "port 12", &TCommPort::SetPortNum, &TCommPort::GetPortNum, 12, 8 },
        { "port 5", &TCommPort::SetPortNum, &TCommPort::GetPortNum, 5, 5 },
        { "size 9", &TCommPort::SetByteSize, &TCommPort::GetByteSize, 9, 8 },
        { "size 3", &TCommPort::SetByteSize, &TCommPort::GetByteSize, 3, 4 },
        { "parity 7", &TCommPort::SetParity, &TCommPort::GetParity, 7, 4 },
        { "parity -1", &TCommPort::SetParity, &TCommPort::GetParity, -1, 0 },
        { "stop 3", &TCommPort::SetStopBits, &TCommPort::GetStopBits, 3, 2 },
        { "stop -2", &TCommPort::SetStopBits, &TCommPort::GetStopBits, -2, 0 },
        { "time-out -5", &TCommPort::SetByteTimeOut, &TCommPort::GetByteTimeOut, -5, 0 },
        { "time-out 20000", &TCommPort::SetByteTimeOut, &TCommPort::GetByteTimeOut, 20000, 10000 },
    };
    for (auto c : cases) {
        (port.*c.Set)(c.In);
        EXPECT_EQ((port.*c.Get)(), c.Out) << c.Name;
    }

    TFakeSerialService fake;
    TCommPort open(nullptr);
    open.Open();
    ASSERT_TRUE(open.GetActive()) << open.GetLastError();
    TFakeSerialLine& line = fake.Line(Com1);
    // Counted after Open, because opening records calls of its own. The five values set next equal
    // the defaults checked at the top, so a setter that applied them anyway would lengthen the
    // list, and SetPortNum would raise Opens above 1.
    size_t calls = line.Calls.size();
    open.SetBaudRate(9600);
    open.SetByteSize(8);
    open.SetParity(0);
    open.SetStopBits(0);
    open.SetPortNum(1);
    EXPECT_EQ(line.Calls.size(), calls);
    EXPECT_EQ(line.Opens, 1);
}

TEST(CommPort, OpenTakesTheLineSettingsAndLeavesFlowControlAndLinesToTheDriver)
{
    TFakeSerialService fake;
    TFakeSerialLine& line = fake.Line("/dev/ttyS2");
    // The line starts with settings left over from some earlier use. Opening must clear the parity
    // check and XON/XOFF but keep CtsFlow and the raised RTS, even though the port's own RTS
    // property is still false.
    line.State.CtsFlow = true;
    line.State.ParityCheck = true;
    line.State.XonXoffIn = line.State.XonXoffOut = true;
    line.Rts = true;
    // Three bytes already wait in the input. The purge on opening has to drop them, which is why
    // GetInQueCount is expected to be 0 below.
    line.Input = { 1, 2, 3 };

    TCommPort port(nullptr);
    // Port numbers count from 1 and device names from 0, so port 3 is /dev/ttyS2.
    port.SetPortNum(3);
    port.SetBaudRate(19200);
    port.SetByteSize(7);
    port.SetParity(2);
    port.SetStopBits(2);
    port.SetActive(true);
    ASSERT_TRUE(port.GetActive()) << port.GetLastError();
    EXPECT_TRUE(port.GetGood());
    EXPECT_EQ(line.State.BaudRate, 19200);
    EXPECT_EQ(line.State.ByteSize, 7);
    EXPECT_EQ(line.State.Parity, TSerialParity::Even);
    EXPECT_EQ(line.State.StopBits, TSerialStopBits::Two);
    EXPECT_FALSE(line.State.ParityCheck);
    EXPECT_FALSE(line.State.XonXoffIn);
    EXPECT_FALSE(line.State.XonXoffOut);
    EXPECT_TRUE(line.State.CtsFlow);
    EXPECT_TRUE(line.Rts);
    // The exact list matters: the settings go in as one "state" call, the purge follows, and no
    // "rts" or "dtr" entry may appear.
    EXPECT_EQ(line.Calls, (std::vector<std::string> { "state", "purge in out" }));
    EXPECT_EQ(port.GetInQueCount(), 0);

    // Settings and lines reach the open port at once.
    port.SetBaudRate(115200);
    EXPECT_EQ(line.State.BaudRate, 115200);
    port.SetDTR(true);
    EXPECT_TRUE(line.Dtr);
    port.SetRTS(false);
    EXPECT_FALSE(line.Rts);
    line.Modem = SerialCts | SerialRlsd;
    EXPECT_EQ(port.GetModemStatus(), SerialCts | SerialRlsd);

    // A new port number moves an active port.
    port.SetPortNum(4);
    // The old device has to be released as well as the new one opened.
    EXPECT_FALSE(line.Open);
    EXPECT_TRUE(fake.Line("/dev/ttyS3").Open);
    EXPECT_TRUE(port.GetActive());

    port.SetActive(false);
    EXPECT_FALSE(port.GetActive());
    EXPECT_FALSE(fake.Line("/dev/ttyS3").Open);
    const std::vector<std::string>& calls = fake.Line("/dev/ttyS3").Calls;
    // Stops the test on a shorter list, where size() - 2 would wrap round and index far outside
    // it.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "purge in out");
    EXPECT_EQ(calls.back(), "close");
}

TEST(CommPort, WriteWithMarkSendsOneByteWithMarkParityAndTheRestWithSpace)
{
    const auto M = TSerialParity::Mark;
    const auto S = TSerialParity::Space;
    // Mark is the zero-based index of the marked byte: 2 out of five gives S, S, M, S, S. Marks 0
    // and 4 cover the ends, where there is no byte before or after the marked one.
    const struct { int Mark; std::vector<TSerialParity> Expected; } cases[] = {
        { 0, { M, S, S, S, S } },
        { 2, { S, S, M, S, S } },
        { 4, { S, S, S, S, M } },
    };
    const uint8_t bytes[] = { 0x81, 0x02, 0x03, 0x04, 0x05 };
    for (const auto& c : cases) {
        TFakeSerialService fake;
        TCommPort port(nullptr);
        port.SetDTR(true);
        port.SetRTS(true);
        // Even parity to begin with, so that the space parity of the unmarked bytes can't be there
        // already by chance.
        port.SetParity(2);
        port.Open();
        ASSERT_TRUE(port.GetActive()) << port.GetLastError();
        TFakeSerialLine& line = fake.Line(Com1);
        // Drops the entries made by opening, so that the loop over Calls below sees only those of
        // the marked write.
        line.Calls.clear();
        // The driver drops the lines as a parity change may; the port must
        // raise them again before sending.
        line.Rts = line.Dtr = false;

        EXPECT_TRUE(port.WriteWithMark(bytes, 5, c.Mark)) << c.Mark;
        ASSERT_EQ(line.Sent.size(), 5u) << c.Mark;
        EXPECT_EQ(Parities(line.Sent), c.Expected) << c.Mark;
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(line.Sent[i].Value, bytes[i]);
            EXPECT_TRUE(line.Sent[i].Rts && line.Sent[i].Dtr) << c.Mark << " byte " << i;
        }
        // After every parity change RTS and then DTR must be raised again before anything else
        // happens. The bound check keeps i + 1 and i + 2 inside the list if a "state" entry comes
        // too near its end.
        for (size_t i = 0; i < line.Calls.size(); ++i)
            if (line.Calls[i] == "state") {
                ASSERT_LT(i + 2, line.Calls.size());
                EXPECT_EQ(line.Calls[i + 1], "rts 1");
                EXPECT_EQ(line.Calls[i + 2], "dtr 1");
            }
        // The line stays at space parity, and the property follows it rather than going back to
        // the even parity set before. This holds for mark 4 too, where no byte is left to send
        // after the marked one.
        EXPECT_EQ(line.State.Parity, S) << c.Mark;
        EXPECT_EQ(port.GetParity(), TCommPort::ParitySpace);
    }
}

TEST(CommPort, WriteWithMarkOutsideTheBlockDoesNothing)
{
    TFakeSerialService fake;
    TCommPort port(nullptr);
    port.Open();
    ASSERT_TRUE(port.GetActive());
    TFakeSerialLine& line = fake.Line(Com1);
    line.Calls.clear();
    const uint8_t bytes[] = { 1, 2, 3, 4, 5 };
    // Five bytes allow marks 0 to 4, so -1 and 5 lie just outside. An empty block has no valid
    // mark, not even 0. The refusal must come before any parity change, as the empty call list and
    // the unchanged parity show.
    const struct { int Count, Mark; } cases[] = { { 5, -1 }, { 5, 5 }, { 5, 9 }, { 0, 0 } };
    for (auto c : cases)
        EXPECT_FALSE(port.WriteWithMark(bytes, c.Count, c.Mark)) << c.Count << " " << c.Mark;
    EXPECT_TRUE(line.Calls.empty());
    EXPECT_TRUE(line.Sent.empty());
    EXPECT_EQ(port.GetParity(), 0);
}

TEST(CommPort, ClosedPortCallsReturnFalseWithoutTouchingTheSystem)
{
    TFakeSerialService fake;
    TCommPort port(nullptr);
    uint8_t buffer[4] = { 1, 2, 3, 4 };
    // Preset to 7 so that the 0 expected afterwards proves the failed call wrote the count itself.
    int done = 7;
    EXPECT_FALSE(port.Read(buffer, 4, &done));
    EXPECT_EQ(done, 0);
    done = 7;
    EXPECT_FALSE(port.Write(buffer, 4, &done));
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(port.WriteWithMark(buffer, 4, 1));
    EXPECT_FALSE(port.GetGood());
    EXPECT_EQ(port.GetInQueCount(), 0);
    EXPECT_EQ(port.GetOutQueCount(), 0);
    EXPECT_EQ(port.GetModemStatus(), 0);
    // On a closed port DTR is only remembered: the property reads true at the end while the line
    // has recorded no call.
    port.SetDTR(true);
    port.Purge(PurgeAll);
    port.WaitTXEmpty();
    port.Wait(100);
    port.Close();
    EXPECT_EQ(fake.Line(Com1).Opens, 0);
    EXPECT_TRUE(fake.Line(Com1).Calls.empty());
    EXPECT_TRUE(port.GetDTR());
}

TEST(CommPort, AFailedOpenClosesTheDeviceAndAGoodOneFollows)
{
    TFakeSerialService fake;
    TFakeSerialLine& line = fake.Line(Com1);
    TCommPort port(nullptr);

    line.RefuseOpen = true;
    port.Open();
    EXPECT_FALSE(port.GetActive());
    EXPECT_NE(port.GetLastError().find(Com1), std::string::npos) << port.GetLastError();
    line.RefuseOpen = false;

    // The setters accept both pairs, since each value is within its own range; only Open refuses
    // them. The device must then be closed again, or the port would keep holding it while
    // reporting itself inactive.
    const struct { int ByteSize, StopBits; const char* Says; } refused[] = {
        { 4, 0, "4 data bits" },
        { 8, 1, "1.5 stop bits need 5 data bits" },
    };
    for (auto r : refused) {
        port.SetByteSize(r.ByteSize);
        port.SetStopBits(r.StopBits);
        port.Open();
        EXPECT_FALSE(port.GetActive());
        EXPECT_FALSE(port.GetGood());
        EXPECT_FALSE(line.Open) << "left open after a refused setting";
        EXPECT_NE(port.GetLastError().find(r.Says), std::string::npos) << port.GetLastError();
    }

    // Only the byte size changes. Stop bits are still 1 from the last refused row, meaning one and
    // a half, which is valid with 5 data bits.
    port.SetByteSize(5);
    port.Open();
    EXPECT_TRUE(port.GetActive()) << port.GetLastError();
    EXPECT_TRUE(line.Open);
    EXPECT_EQ(line.State.StopBits, TSerialStopBits::OneAndHalf);
}

TEST(CommPort, BytesPassBothWaysOverAPseudoTerminalAndReadsNeverWait)
{
    TPseudoTerminal pty;
    // Sends port 3 to the terminal's slave side. Both objects are declared before the port, so the
    // port is destroyed first.
    TPortMapping mapping(3, pty.SlavePath);
    TCommPort port(nullptr);
    port.SetPortNum(3);
    port.Open();
    ASSERT_TRUE(port.GetActive()) << port.GetLastError();

    // All 256 values include control characters such as XON, XOFF and carriage return, which a
    // terminal not in raw mode would swallow or translate.
    std::vector<uint8_t> all = EveryByte();
    int done = 0;
    EXPECT_TRUE(port.Write(all.data(), 256, &done));
    EXPECT_EQ(done, 256);
    EXPECT_EQ(pty.Read(256), all);

    uint8_t nothing[4];
    // No data is not an error: Read returns true at once and resets the count, which still holds
    // 256 from the write.
    EXPECT_TRUE(port.Read(nothing, 4, &done));
    EXPECT_EQ(done, 0);

    pty.Write(all);
    std::vector<uint8_t> got;
    // One read may deliver only part of the data, so the pieces are collected. Asking for 300
    // bytes when at most 256 can come also checks that a short read succeeds.
    while (got.size() < 256 && pty.WaitSlaveInput()) {
        uint8_t buffer[300];
        ASSERT_TRUE(port.Read(buffer, 300, &done));
        got.insert(got.end(), buffer, buffer + done);
    }
    EXPECT_EQ(got, all);
    EXPECT_EQ(port.GetInQueCount(), 0);

    // The marked write reaches the far end whole over a line without parity.
    const uint8_t block[] = { 0x10, 0x20, 0x30 };
    EXPECT_TRUE(port.WriteWithMark(block, 3, 1));
    EXPECT_EQ(pty.Read(3), std::vector<uint8_t>(block, block + 3));
}
