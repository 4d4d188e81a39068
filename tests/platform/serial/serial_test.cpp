/*
 * Checks how COM numbers become device paths, how a TSerialState becomes termios flags and back,
 * and how a device behaves on a pseudo-terminal. The device tests open the slave side by path, act
 * through the device, and look at the outcome from the other side through the pty. The port map
 * tests share the stored settings, so they take their mappings back before they end. The service
 * tests get their ports from SerialService(), which serves the fake's ports while a
 * TFakeSerialService is in scope and the system's devices otherwise.
 */
#include "platform/serial/serial_device.h"
#include "platform/serial/serial_port_map.h"
#include "platform/serial/serial_termios.h"

#include "platform/core/file_io.h"
#include "platform/registry/registry_store.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

// Without a mapping COM n is ttyS(n-1), so COM1 gives ttyS0 and COM8 gives ttyS7.
TEST(SerialPortMap, ComNIsTtySNMinusOneUnlessTheRegistryNamesADevice)
{
    EXPECT_EQ(SerialDeviceName(1), "/dev/ttyS0");
    EXPECT_EQ(SerialDeviceName(8), "/dev/ttyS7");
    {
        // The mapping lasts as long as this object. Inside the block COM1 is the USB device while
        // COM2 keeps its default, and after the block COM1 is ttyS0 again.
        TPortMapping usb(1, "/dev/ttyUSB0");
        EXPECT_EQ(SerialDeviceName(1), "/dev/ttyUSB0");
        EXPECT_EQ(SerialDeviceName(2), "/dev/ttyS1");
    }
    EXPECT_EQ(SerialDeviceName(1), "/dev/ttyS0");
    // An empty name counts as no mapping, so COM3 falls back to ttyS2.
    TPortMapping empty(3, "");
    EXPECT_EQ(SerialDeviceName(3), "/dev/ttyS2");
    TRegistry reg;
    reg.OpenKey(SerialPortsKey, true);
    // A number stored where a device name belongs is passed over as well, and COM4 stays ttyS3. No
    // guard object removes this value, so the test deletes it itself.
    reg.WriteInteger("COM4", 7);
    EXPECT_EQ(SerialDeviceName(4), "/dev/ttyS3");
    reg.DeleteValue("COM4");
}

// The line a user types into the settings file by hand maps the port as
// the value the program stores does.
TEST(SerialPortMap, ALineTypedIntoTheSettingsFileMapsThePort)
{
    // A COM1 or COM2 mapping left from earlier would hide what the typed lines do, so the key goes
    // first, before the text to be restored is read.
    TRegistry().DeleteKey(SerialPortsKey);
    std::string path = TRegistryStore::FileName();
    std::string before;
    ReadWholeFile(path, before);
    MakeFolders(FolderOf(path), TFilePrivacy::Private);
    // The leading line break puts the section header on a line of its own even if the saved text
    // does not end with one. COM2 has an empty value, which must give the default ttyS1.
    WriteFileAtomic(path, before + "\n[Software\\Kormeth\\VESKCfg2\\Ports]\nCOM1=/dev/pts/7\nCOM2=\n",
        TFilePrivacy::Private);
    // The file was written past the registry classes, so this holds only if a lookup notices the
    // changed file instead of answering from values read earlier.
    EXPECT_EQ(SerialDeviceName(1), "/dev/pts/7");
    EXPECT_EQ(SerialDeviceName(2), "/dev/ttyS1");
    // Putting the old text back must be noticed in the same way, and it leaves the settings as
    // they were for later tests.
    WriteFileAtomic(path, before, TFilePrivacy::Private);
    EXPECT_EQ(SerialDeviceName(1), "/dev/ttyS0");
}

TEST(SerialDevice, OpensRawAndExclusive)
{
    TPseudoTerminal pty;
    std::string error;
    auto device = TSerialDevice::Open(pty.SlavePath, error);
    ASSERT_NE(device, nullptr) << error;
    // The flags are read through the pty, so they are the terminal's own settings and not what the
    // device object believes it has set.
    termios t = pty.Settings();
    // ICANON would hold input back until a line ends, ECHO would send it back, and ISIG would turn
    // some byte values into signals.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // These input flags would translate, drop, strip or mark received bytes, which binary data
    // does not survive.
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // CREAD turns the receiver on, and CLOCAL keeps the modem control lines from mattering.
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));

    std::string second;
    // While the first device lives, a second open of the same path must fail and name that path.
    // Destroying the first frees it again.
    EXPECT_EQ(TSerialDevice::Open(pty.SlavePath, second), nullptr);
    EXPECT_NE(second.find(pty.SlavePath), std::string::npos) << second;
    device.reset();
    EXPECT_NE(TSerialDevice::Open(pty.SlavePath, second), nullptr) << second;
}

TEST(SerialDevice, RefusesWhatIsNoSerialDevice)
{
    // The reason alone is the system's words, for a message of the caller's.
    const struct { const char* Path; const char* Says; int Reason; } cases[] = {
        { "/dev/no-such-port", "No such file", ENOENT }, { "/dev/null", "not a serial device", ENOTTY },
    };
    for (auto c : cases) {
        std::string error;
        std::string reason;
        // The message for the user holds both path and explanation, while the reason must equal
        // strerror exactly. /dev/null exists but is no terminal, which is why it fails with ENOTTY
        // and not ENOENT.
        EXPECT_EQ(TSerialDevice::Open(c.Path, error, &reason), nullptr);
        EXPECT_NE(error.find(c.Path), std::string::npos) << error;
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
        EXPECT_EQ(reason, std::strerror(c.Reason)) << c.Path;
    }
}

namespace {

// The rows cover the data sizes 5 to 8 and the parities None, Even, Odd, Mark and Space. Their
// order matters: one test checks the flags of the first row, and another expects the last row's
// 57600 baud to be still in force after a refusal.
const TSerialState States[] = {
    { 9600, 8, TSerialParity::Even, TSerialStopBits::One, true, false, false, false },
    { 115200, 7, TSerialParity::Odd, TSerialStopBits::Two, false, true, true, true },
    { 19200, 8, TSerialParity::Mark, TSerialStopBits::One, false, false, true, false },
    { 1200, 5, TSerialParity::Space, TSerialStopBits::Two, true, false, false, true },
    { 57600, 6, TSerialParity::None, TSerialStopBits::One, false, false, false, false },
};

// Compares field by field so that a failure names the field. Passing false leaves out ByteSize and
// Parity, which a pseudo-terminal does not keep.
void ExpectSame(const TSerialState& a, const TSerialState& b, bool sizeAndParityEnable = true)
{
    EXPECT_EQ(a.BaudRate, b.BaudRate);
    if (sizeAndParityEnable) {
        EXPECT_EQ(a.ByteSize, b.ByteSize);
        EXPECT_EQ(a.Parity, b.Parity);
    }
    EXPECT_EQ(a.StopBits, b.StopBits);
    EXPECT_EQ(a.ParityCheck, b.ParityCheck);
    EXPECT_EQ(a.CtsFlow, b.CtsFlow);
    EXPECT_EQ(a.XonXoffOut, b.XonXoffOut);
    EXPECT_EQ(a.XonXoffIn, b.XonXoffIn);
}

}

TEST(SerialTermios, StatesMapToTheTerminalFlagsAndBack)
{
    for (const TSerialState& s : States) {
        termios t {};
        // Set beforehand to show that the conversion changes its own bits in the structure and
        // does not start from a blank one.
        t.c_iflag = IGNBRK | IMAXBEL;
        std::string why;
        ASSERT_TRUE(StateToTermios(s, t, why)) << why;
        ExpectSame(StateFromTermios(t), s);
        EXPECT_EQ(t.c_iflag & (IGNBRK | IMAXBEL), static_cast<tcflag_t>(IGNBRK | IMAXBEL)); // others untouched
    }
    termios t {};
    std::string why;
    ASSERT_TRUE(StateToTermios(States[0], t, why));
    // The round trip above would also pass if both directions shared one mistake, so one state is
    // held against the flags themselves: 8 bits with even parity is CS8 and PARENB, without PARODD
    // or CMSPAR.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR), static_cast<tcflag_t>(CS8 | PARENB));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
}

TEST(SerialTermios, UnknownRatesAndSizesAreRefused)
{
    // Sizes 4 and 9 lie just outside the accepted 5 to 8. A rate of 0 needs refusing because B0
    // tells a terminal to hang up.
    const struct { int Baud, Size; const char* Why; } cases[] = {
        { 12345, 8, "12345 baud" }, { 9600, 4, "4 data bits" }, { 9600, 9, "9 data bits" }, { 0, 8, "0 baud" },
    };
    for (auto c : cases) {
        TSerialState s;
        s.BaudRate = c.Baud;
        s.ByteSize = c.Size;
        termios t {};
        std::string why;
        EXPECT_FALSE(StateToTermios(s, t, why));
        EXPECT_NE(why.find(c.Why), std::string::npos) << why;
    }
}

TEST(SerialDevice, WritesItsStateToTheDevice)
{
    TPseudoTerminal pty;
    std::string error;
    auto device = TSerialDevice::Open(pty.SlavePath, error);
    ASSERT_NE(device, nullptr) << error;
    for (const TSerialState& s : States) {
        ASSERT_TRUE(device->SetState(s)) << device->GetLastError();
        TSerialState back;
        ASSERT_TRUE(device->GetState(back));
        // A pseudo-terminal keeps everything but the size and parity enable.
        ExpectSame(back, s, false);
        ExpectSame(StateFromTermios(pty.Settings()), s, false);
    }
    // A refused state must leave the device as it was, so the rate read back is 57600 from the
    // last row of States.
    TSerialState odd = States[0];
    odd.BaudRate = 12345;
    EXPECT_FALSE(device->SetState(odd));
    EXPECT_NE(device->GetLastError().find(pty.SlavePath), std::string::npos);
    TSerialState kept;
    device->GetState(kept);
    EXPECT_EQ(kept.BaudRate, 57600);
}

TEST(SerialDevice, EveryByteValuePassesBothWays)
{
    TPseudoTerminal pty;
    std::string error;
    auto device = TSerialDevice::Open(pty.SlavePath, error);
    ASSERT_NE(device, nullptr) << error;
    // With XON/XOFF on, the bytes 0x11 and 0x13 would be taken as flow control and go missing from
    // the 256.
    TSerialState noFlowControl;
    ASSERT_TRUE(device->SetState(noFlowControl));
    std::vector<uint8_t> all = EveryByte();
    EXPECT_EQ(device->Write(all.data(), 256, 1000), 256);
    EXPECT_EQ(pty.Read(256), all);

    pty.Write(all);
    // Bytes written on the master side need not be readable on the slave side at once, so the test
    // waits before it reads.
    ASSERT_TRUE(pty.WaitSlaveInput());
    std::vector<uint8_t> got(256);
    EXPECT_EQ(device->Read(got.data(), 256, 2000, 200), 256);
    EXPECT_EQ(got, all);
    EXPECT_EQ(device->InQueue(), 0);
}

TEST(SerialDevice, QueueCountsAndPurge)
{
    TPseudoTerminal pty;
    std::string error;
    auto device = TSerialDevice::Open(pty.SlavePath, error);
    ASSERT_NE(device, nullptr) << error;
    pty.Write({ 1, 2, 3, 4, 5 });
    ASSERT_TRUE(pty.WaitSlaveInput());
    EXPECT_EQ(device->InQueue(), 5);
    // Drops the five received bytes unread, after which a read finds nothing and returns 0.
    device->Purge(true, false);
    EXPECT_EQ(device->InQueue(), 0);
    uint8_t b;
    EXPECT_EQ(device->Read(&b, 1, 0, 0), 0);
}

TEST(SerialTermios, OneAndAHalfStopBitsOnlyWithFiveDataBits)
{
    const struct { int Size; bool Taken; } cases[] = { { 5, true }, { 6, false }, { 7, false }, { 8, false } };
    for (auto c : cases) {
        TSerialState s;
        s.ByteSize = c.Size;
        s.StopBits = TSerialStopBits::OneAndHalf;
        termios t {};
        std::string why;
        EXPECT_EQ(StateToTermios(s, t, why), c.Taken) << c.Size;
        // One and a half stop bits share CSTOPB with two; the data size of 5 is what tells them
        // apart.
        if (c.Taken)
            EXPECT_EQ(t.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
        else
            EXPECT_NE(why.find("1.5 stop bits need 5 data bits, not " + std::to_string(c.Size)), std::string::npos) << why;
        // Two stop bits pass with the same size, so the refusal above was about the combination
        // and not the size.
        s.StopBits = TSerialStopBits::Two;
        EXPECT_TRUE(StateToTermios(s, t, why)) << why;
    }
}

TEST(SerialDevice, RefusesOneAndAHalfStopBitsWithEightDataBitsAndKeepsItsState)
{
    TPseudoTerminal pty;
    std::string error;
    auto device = TSerialDevice::Open(pty.SlavePath, error);
    ASSERT_NE(device, nullptr) << error;
    TSerialState s;
    ASSERT_TRUE(device->SetState(s));
    s.StopBits = TSerialStopBits::OneAndHalf;
    EXPECT_FALSE(device->SetState(s));
    EXPECT_NE(device->GetLastError().find("1.5 stop bits"), std::string::npos) << device->GetLastError();
    // Read from the terminal itself: the refused call must not have applied part of the new state.
    EXPECT_EQ(StateFromTermios(pty.Settings()).StopBits, TSerialStopBits::One);
}

TEST(SerialDevice, WriteAndWaitEmptyReturnsOnceEveryByteHasLeft)
{
    TPseudoTerminal pty;
    std::string error;
    auto device = TSerialDevice::Open(pty.SlavePath, error);
    ASSERT_NE(device, nullptr) << error;
    ASSERT_TRUE(device->SetState(TSerialState {}));
    std::vector<uint8_t> all = EveryByte();
    // Starts at -1 so that a call which never sets the count cannot pass.
    int written = -1;
    EXPECT_TRUE(device->WriteAndWaitEmpty(all.data(), 256, 5000, &written)) << device->GetLastError();
    EXPECT_EQ(written, 256);
    EXPECT_EQ(device->OutQueue(), 0);
    EXPECT_TRUE(device->WaitTransmitterEmpty(0));
    // The pty is read only now, so the wait above ended when the bytes had left the device, not
    // when the other side had read them.
    EXPECT_EQ(pty.Read(256), all);
}

TEST(SerialService, OpensTheSystemsDevicesUnlessAFakeIsPutIn)
{
    TPseudoTerminal pty;
    std::string error;
    {
        // Constructing the fake puts it in place of the system's service. The port opened below is
        // declared later and so is destroyed before it.
        TFakeSerialService fake;
        auto port = SerialService().Open(pty.SlavePath, error);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(dynamic_cast<TSerialDevice*>(port.get()), nullptr);
        EXPECT_TRUE(fake.Line(pty.SlavePath).Open);
        // The fake keeps the real device's rule that an open line cannot be opened twice.
        EXPECT_EQ(SerialService().Open(pty.SlavePath, error), nullptr);
        EXPECT_NE(error.find("in use"), std::string::npos) << error;
    }
    auto port = SerialService().Open(pty.SlavePath, error);
    ASSERT_NE(port, nullptr) << error;
    EXPECT_NE(dynamic_cast<TSerialDevice*>(port.get()), nullptr);
}

TEST(SerialService, ParityReachesOnlyTheBytesSentAfterTheChangeWhenTheWriterWaitsForAnEmptyTransmitter)
{
    TFakeSerialService fake;
    std::string error;
    auto port = SerialService().Open("/dev/fake0", error);
    ASSERT_NE(port, nullptr);
    TSerialState space;
    space.Parity = TSerialParity::Space;
    TSerialState mark = space;
    mark.Parity = TSerialParity::Mark;
    const uint8_t bytes[] = { 0x10, 0x11, 0x12 };

    // A plain write leaves the bytes queued, and the next parity reaches them.
    port->SetState(space);
    // Both bytes are still queued when the parity changes to Mark, so 0x10 leaves with Mark
    // although it was written under Space.
    port->Write(bytes, 2, 100);
    port->SetState(mark);
    port->Write(bytes + 2, 1, 100);
    port->Drain();
    TFakeSerialLine& line = fake.Line("/dev/fake0");
    ASSERT_EQ(line.Sent.size(), 3u);
    EXPECT_EQ(line.Sent[0].Parity, TSerialParity::Mark);

    line.Sent.clear();
    port->SetState(space);
    int written = 0;
    // Returns once both bytes are out, so the change to Mark that follows can reach 0x12 alone.
    EXPECT_TRUE(port->WriteAndWaitEmpty(bytes, 2, 100, &written));
    EXPECT_EQ(written, 2);
    port->SetState(mark);
    EXPECT_TRUE(port->WriteAndWaitEmpty(bytes + 2, 1, 100));
    const std::vector<TFakeLineByte> expected = {
        { 0x10, TSerialParity::Space, false, false },
        { 0x11, TSerialParity::Space, false, false },
        { 0x12, TSerialParity::Mark, false, false },
    };
    EXPECT_EQ(line.Sent, expected);
}
