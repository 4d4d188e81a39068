#include "protocol/xcomm_port.h"

#include "platform/serial/serial_device.h"
#include "platform/serial/serial_port_map.h"

#include <algorithm>

namespace {

TSerialParity ToSerial(TParity p)
{
    switch (p) {
    case ptyOdd: return TSerialParity::Odd;
    case ptyEven: return TSerialParity::Even;
    case ptyMark: return TSerialParity::Mark;
    case ptySpace: return TSerialParity::Space;
    case ptyNone: break;
    }
    return TSerialParity::None;
}

void Override(bool& setting, TDcbFlag flag)
{
    if (flag != dcbDefault)
        setting = flag == dcbTrue;
}

}

TXCommPort::TXCommPort(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TXCommPort::~TXCommPort()
{
    Close();
}

void TXCommPort::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TXCommPort::Open()
{
    if (FDevice)
        return;
    FLastError.clear();
    FOpenFailure.clear();
    FDeviceName = SerialDeviceName(FPortNum);
    FDevice = SerialService().Open(FDeviceName, FLastError, &FOpenFailure);
    if (!FDevice)
        return;
    // A device that refuses the line settings is closed again at once: a
    // port half set up would pass for closed yet still take bytes.
    if (!ApplySettings()) {
        FOpenFailure = FDevice->GetLastReason().empty() ? FLastError : FDevice->GetLastReason();
        FDevice.reset();
        return;
    }
    FDevice->Purge(true, true);
}

void TXCommPort::Close()
{
    if (!FDevice)
        return;
    FDevice->Purge(true, true);
    FDevice.reset();
}

bool TXCommPort::ApplySettings()
{
    if (!FDevice)
        return true;
    TSerialState state;
    if (!FDevice->GetState(state)) {
        FLastError = FDevice->GetLastError();
        return false;
    }
    state.BaudRate = static_cast<int>(FBaudRate);
    state.ByteSize = FByteSize;
    state.Parity = ToSerial(FParity);
    state.StopBits = FStopBits == stbOne ? TSerialStopBits::One
                   : FStopBits == stbOne5 ? TSerialStopBits::OneAndHalf : TSerialStopBits::Two;
    Override(state.ParityCheck, FParityCheck);
    Override(state.XonXoffOut, FFlowOutXonXoff);
    Override(state.XonXoffIn, FFlowInXonXoff);
    // One handshake serves both: CTS gates output, RTS signals room.
    Override(state.CtsFlow, FFlowCts);
    if (FRtsControl == rtsHandshake)
        state.CtsFlow = true;
    else if (FRtsControl != rtsDefault && FFlowCts == dcbDefault)
        state.CtsFlow = false;
    if (!FDevice->SetState(state)) {
        FLastError = FDevice->GetLastError();
        return false;
    }
    ApplyLines();
    return true;
}

void TXCommPort::ApplyLines()
{
    // A disabled control holds the line low, an enabled one high; a line
    // wanted raised is raised afterwards. Devices without modem lines (a
    // pseudo-terminal) refuse quietly.
    if (FDtrControl == dtrDisable || FDtrControl == dtrEnable)
        FDevice->SetDTR(FDtrControl == dtrEnable);
    if (FRtsControl == rtsDisable || FRtsControl == rtsEnable)
        FDevice->SetRTS(FRtsControl == rtsEnable);
    if (FDTR)
        FDevice->SetDTR(true);
    if (FRTS)
        FDevice->SetRTS(true);
}

void TXCommPort::SetPortNum(int n)
{
    n = std::clamp(n, MinPortNum, MaxPortNum);
    if (n == FPortNum)
        return;
    FPortNum = n;
    if (FDevice) {
        Close();
        Open();
    }
}

void TXCommPort::SetBaudRate(long rate) { SetFlag(FBaudRate, rate); }
void TXCommPort::SetByteSize(int size) { SetFlag(FByteSize, std::clamp(size, 4, 8)); }
void TXCommPort::SetParity(TParity parity) { SetFlag(FParity, parity); }
void TXCommPort::SetStopBits(TStopBits stopBits) { SetFlag(FStopBits, stopBits); }
void TXCommPort::SetDtrControl(TDtrFlow f) { SetFlag(FDtrControl, f); }
void TXCommPort::SetRtsControl(TRtsFlow f) { SetFlag(FRtsControl, f); }

void TXCommPort::SetDTR(bool on)
{
    FDTR = on;
    if (FDevice)
        FDevice->SetDTR(on);
}

void TXCommPort::SetRTS(bool on)
{
    FRTS = on;
    if (FDevice)
        FDevice->SetRTS(on);
}

void TXCommPort::SetByteTimeOut(int n)
{
    FByteTimeOut = std::clamp(n, 0, MaxByteTimeOut);
}

bool TXCommPort::Read(uint8_t* buffer, int count, int* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!FDevice || !buffer || count < 0)
        return false;
    int n = FDevice->Read(buffer, count, ConstantMs + PerByteMs * count, ReadIntervalMs);
    if (n < 0)
        return false;
    if (bytesRead)
        *bytesRead = n;
    return true;
}

bool TXCommPort::Write(const uint8_t* buffer, int count, int* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!FDevice || !buffer || count < 0)
        return false;
    int n = FDevice->Write(buffer, count, ConstantMs + PerByteMs * count);
    if (n < 0)
        return false;
    if (bytesWritten)
        *bytesWritten = n;
    return true;
}

int TXCommPort::GetInQueCount() const
{
    return FDevice ? FDevice->InQueue() : 0;
}

int TXCommPort::GetOutQueCount() const
{
    return FDevice ? FDevice->OutQueue() : 0;
}

void TXCommPort::Purge(int flags)
{
    if (FDevice)
        FDevice->Purge((flags & (PurgeRxAbort | PurgeRxClear)) != 0, (flags & (PurgeTxAbort | PurgeTxClear)) != 0);
}

bool TXCommPort::ModemBit(int bit) const
{
    return FDevice && (FDevice->ModemStatus() & bit) != 0;
}

bool TXCommPort::GetCTS() const { return ModemBit(SerialCts); }
bool TXCommPort::GetDSR() const { return ModemBit(SerialDsr); }
bool TXCommPort::GetRing() const { return ModemBit(SerialRing); }
bool TXCommPort::GetRLSD() const { return ModemBit(SerialRlsd); }

void TXCommPort::Wait(int n)
{
    n = std::clamp(n, 0, MaxByteTimeOut);
    for (int i = 0; i < n && FDevice; ++i)
        (void)FDevice->InQueue();
}

void TXCommPort::WaitTXEmpty()
{
    if (!FDevice)
        return;
    FDevice->Drain();
    // The queue is empty now, but its last byte may still be in the shift
    // register: a parity change before it has left would reach that byte.
    // One character is at most twelve bit times; the margin covers timer slack.
    const long baud = FBaudRate > 0 ? FBaudRate : 1;
    FDevice->WaitTransmitterEmpty(static_cast<int>(12000 / baud) + 10);
    Wait(FByteTimeOut);
}

bool TXCommPort::WriteWithMark(const uint8_t* buffer, int length, int position)
{
    if (!FDevice || !buffer || length < 0)
        return false;
    // Each parity change re-applies the settings and with them the lines.
    auto part = [&](int from, int to, TParity parity) {
        if (from >= to)
            return true;
        SetParity(parity);
        int written = 0;
        bool ok = Write(buffer + from, to - from, &written) && written == to - from;
        WaitTXEmpty();
        return ok;
    };
    if (position < 0 || position >= length)
        return part(0, length, ptySpace);
    bool ok = part(0, position, ptySpace) && part(position, position + 1, ptyMark)
        && part(position + 1, length, ptySpace);
    // Back to space parity even when the marked byte was the last, so the
    // next block does not go out marked.
    if (FParity != ptySpace)
        SetParity(ptySpace);
    return ok;
}

std::string TXCommPort::GetBuf()
{
    int n = GetInQueCount();
    if (n <= 0)
        return {};
    std::string bytes(static_cast<size_t>(n), '\0');
    int got = 0;
    Read(reinterpret_cast<uint8_t*>(bytes.data()), n, &got);
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

void TXCommPort::SetBuf(const std::string& bytes)
{
    if (!bytes.empty())
        Write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}
