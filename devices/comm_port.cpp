/*
 * Keeps the settings of a serial port and drives the open device behind them. Line settings are
 * stored first and written by ApplyState when a port is there; Open writes whatever was stored
 * before it. Failures show as false or as a port left inactive, with the reason in FLastError.
 * WriteWithMark uses SendWithParity to set one byte of a block apart by its parity bit.
 */
#include "devices/comm_port.h"

#include "platform/serial/serial_device.h"
#include "platform/serial/serial_port_map.h"
#include "protocol/xcomm_port.h"

#include <algorithm>
#include <climits>

namespace {

// The longest character: start bit, eight data bits, parity, two stop bits.
constexpr int MaxBitsPerByte = 12;
// Added to every line time: a driver or adapter may hold bytes back a while.
constexpr int DriverSlackMs = 1000;

TSerialParity ToSerial(int parity)
{
    switch (parity) {
    case 1: return TSerialParity::Odd;
    case 2: return TSerialParity::Even;
    case TCommPort::ParityMark: return TSerialParity::Mark;
    case TCommPort::ParitySpace: return TSerialParity::Space;
    default: return TSerialParity::None;
    }
}

TSerialStopBits ToSerialStopBits(int stopBits)
{
    // stopBits is a code, not a count: 0 means one stop bit, 1 one and a half, 2 two.
    return stopBits == 1 ? TSerialStopBits::OneAndHalf : stopBits == 2 ? TSerialStopBits::Two : TSerialStopBits::One;
}

}

TCommPort::TCommPort(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TCommPort::~TCommPort()
{
    Close();
}

void TCommPort::Open()
{
    if (FActive)
        return;
    FLastError.clear();
    FPort = SerialService().Open(SerialDeviceName(FPortNum), FLastError);
    if (!FPort)
        return;
    // A device that refuses the settings is closed at once, so that a port
    // that failed to open holds nothing another program might want.
    if (!ApplyState()) {
        FPort.reset();
        return;
    }
    // Discards bytes that came in before the settings were in force.
    FPort->Purge(true, true);
    FActive = true;
}

void TCommPort::Close()
{
    // Unsent output is discarded too; a caller that needs it on the line calls WaitTXEmpty first.
    if (FPort)
        FPort->Purge(true, true);
    FPort.reset();
    FActive = false;
}

void TCommPort::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

bool TCommPort::ApplyState()
{
    // Having no port is no failure: the stored settings wait for Open.
    if (!FPort)
        return true;
    TSerialState state;
    // Starts from the device's current state, so that settings not assigned below keep their
    // values.
    if (!FPort->GetState(state)) {
        FLastError = FPort->GetLastError();
        return false;
    }
    state.BaudRate = FBaudRate > INT_MAX ? 0 : static_cast<int>(FBaudRate);
    state.ByteSize = FByteSize;
    state.Parity = ToSerial(FParity);
    state.StopBits = ToSerialStopBits(FStopBits);
    state.ParityCheck = false;
    state.XonXoffOut = false;
    state.XonXoffIn = false;
    if (!FPort->SetState(state)) {
        FLastError = FPort->GetLastError();
        return false;
    }
    return true;
}

void TCommPort::SetPortNum(int n)
{
    n = std::clamp(n, MinPortNum, MaxPortNum);
    if (n == FPortNum)
        return;
    FPortNum = n;
    // When the new port does not open, the component is left inactive.
    if (FActive) {
        Close();
        Open();
    }
}

void TCommPort::SetBaudRate(long rate)
{
    if (rate == FBaudRate)
        return;
    FBaudRate = rate;
    ApplyState();
}

void TCommPort::SetByteSize(int size)
{
    size = std::clamp(size, MinByteSize, MaxByteSize);
    if (size == FByteSize)
        return;
    FByteSize = size;
    ApplyState();
}

void TCommPort::SetParity(int parity)
{
    parity = std::clamp(parity, ParityNone, ParitySpace);
    if (parity == FParity)
        return;
    FParity = parity;
    ApplyState();
}

void TCommPort::SetStopBits(int stopBits)
{
    stopBits = std::clamp(stopBits, 0, MaxStopBits);
    if (stopBits == FStopBits)
        return;
    FStopBits = stopBits;
    ApplyState();
}

void TCommPort::SetDTR(bool on)
{
    // Kept without a port as well; SendWithParity puts both signals out again before its block.
    FDTR = on;
    if (FPort)
        FPort->SetDTR(on);
}

void TCommPort::SetRTS(bool on)
{
    FRTS = on;
    if (FPort)
        FPort->SetRTS(on);
}

void TCommPort::SetByteTimeOut(int n)
{
    FByteTimeOut = std::clamp(n, 0, MaxPolls);
}

int TCommPort::LineTimeMs(int count) const
{
    long rate = std::max(FBaudRate, 1L);
    // 960 bytes at 9600 baud take 960 * 12 * 1000 / 9600 = 1200 ms, 2200 with the slack. The lower
    // bound on rate prevents a division by zero.
    long long ms = static_cast<long long>(count) * MaxBitsPerByte * 1000 / rate;
    return static_cast<int>(std::min<long long>(ms + DriverSlackMs, INT_MAX));
}

bool TCommPort::Read(uint8_t* buffer, int count, int* done)
{
    if (done)
        *done = 0;
    if (!FPort || !buffer || count < 0)
        return false;
    int n = FPort->Read(buffer, count, 0, 0);
    if (n < 0) {
        FLastError = FPort->GetLastError();
        return false;
    }
    // Reading nothing is a success with 0 in done; only a negative result is a failure.
    if (done)
        *done = n;
    return true;
}

bool TCommPort::Write(const uint8_t* buffer, int count, int* done)
{
    if (done)
        *done = 0;
    if (!FPort || !buffer || count < 0)
        return false;
    int n = FPort->Write(buffer, count, LineTimeMs(count));
    if (n < 0) {
        FLastError = FPort->GetLastError();
        return false;
    }
    if (done)
        *done = n;
    return true;
}

// Needs an open port: ApplyState returns true without one too, so WriteWithMark checks before
// calling.
bool TCommPort::SendWithParity(const uint8_t* buffer, int count, int parity)
{
    // Set on the device even when the property holds the value already: the
    // device may have been left otherwise by a refused change.
    FParity = parity;
    if (!ApplyState())
        return false;
    FPort->SetRTS(FRTS);
    FPort->SetDTR(FDTR);
    int written = 0;
    // The block has to leave the transmitter before the next parity change, which could otherwise
    // catch bytes still waiting.
    bool ok = FPort->WriteAndWaitEmpty(buffer, count, LineTimeMs(count), &written);
    if (!ok)
        FLastError = FPort->GetLastError();
    Wait(FByteTimeOut);
    return ok;
}

bool TCommPort::WriteWithMark(const uint8_t* buffer, int count, int mark)
{
    // With count 5 and mark 2, bytes 0 and 1 go out with space parity, byte 2 with mark, bytes 3
    // and 4 with space. FParity is left at ParitySpace.
    if (!FPort || !buffer || mark < 0 || mark >= count)
        return false;
    bool ok = true;
    if (mark > 0)
        ok = SendWithParity(buffer, mark, ParitySpace);
    ok = ok && SendWithParity(buffer + mark, 1, ParityMark);
    // Space again even after a failed part: the next block must not go out
    // marked.
    bool rest = SendWithParity(buffer + mark + 1, ok ? count - mark - 1 : 0, ParitySpace);
    return ok && rest;
}

void TCommPort::WaitTXEmpty()
{
    if (!FPort)
        return;
    // The time allowed follows from the bytes still queued, so a long backlog is given longer.
    if (!FPort->WaitTransmitterEmpty(LineTimeMs(FPort->OutQueue())))
        FLastError = FPort->GetLastError();
    Wait(FByteTimeOut);
}

// count is a number of polls, not a time; the queue length is read just for the delay and thrown
// away.
void TCommPort::Wait(int count)
{
    count = std::clamp(count, 0, MaxPolls);
    for (int i = 0; i < count && FPort; ++i)
        (void)FPort->InQueue();
}

void TCommPort::Purge(int flags)
{
    // Abort and clear flags act alike: either one purges its direction.
    if (FPort)
        FPort->Purge((flags & (PurgeRxAbort | PurgeRxClear)) != 0, (flags & (PurgeTxAbort | PurgeTxClear)) != 0);
}

int TCommPort::GetInQueCount() const
{
    // 0 can mean an empty queue or no port.
    return FPort ? FPort->InQueue() : 0;
}

int TCommPort::GetOutQueCount() const
{
    return FPort ? FPort->OutQueue() : 0;
}

int TCommPort::GetModemStatus() const
{
    return FPort ? FPort->ModemStatus() : 0;
}
