#include "devices/km_communicator.h"

#include "platform/loop/thread_priority.h"
#include "platform/serial/serial_device.h"
#include "platform/serial/serial_port_map.h"

#include <algorithm>
#include <cstring>

namespace {

// A character on this line: start bit, eight data bits, the ninth (parity)
// bit and two stop bits.
constexpr int BitsPerByte = 12;
// Added to the line time of every wait for the transmitter: a USB adapter
// hands bytes on in frames of a millisecond or more. Kept short, since the
// main thread waits: a converter that stops taking bytes costs one such
// wait per poll, and the poll goes on as "no answer".
constexpr int AdapterSlackMs = 50;

}

TCommunicator::TCommunicator(int port, unsigned byteTimeOut, unsigned rtsTimeOut, bool automatic, bool highRTS,
    bool highDTR, bool ctsLoop, bool realTime)
    : FPortNum(std::clamp(port, 0, 3))
    , FByteTimeOut(std::min(byteTimeOut, MaxPolls))
    , FRTSTimeOut(std::min(rtsTimeOut, MaxPolls))
    , FAuto(automatic)
    , FHighRTS(highRTS)
    , FHighDTR(highDTR)
    , FCTSLoop(ctsLoop)
    , FRealTime(realTime)
{
    InitComm();
}

TCommunicator::~TCommunicator()
{
    if (FPort)
        FPort->Purge(true, true);
}

bool TCommunicator::InitComm()
{
    FPort = SerialService().Open(SerialDeviceName(FPortNum + 1), FLastError);
    if (!FPort)
        return false;
    TSerialState state;
    if (!FPort->GetState(state)) {
        Fail(FPort->GetLastError());
        return false;
    }
    state.BaudRate = BaudRate;
    state.ByteSize = 8;
    state.Parity = TSerialParity::Space;
    state.StopBits = TSerialStopBits::Two;
    state.ParityCheck = false;
    state.CtsFlow = false;
    state.XonXoffOut = false;
    state.XonXoffIn = false;
    if (!FPort->SetState(state)) {
        Fail(FPort->GetLastError());
        return false;
    }
    FPort->Purge(true, true);
    FPort->SetDTR(FHighDTR);
    SetReceive();
    return true;
}

void TCommunicator::Fail(const std::string& why)
{
    // Closed at once: a port that could not be set up holds nothing another
    // program may want.
    FLastError = why;
    FPort.reset();
}

void TCommunicator::SetByteTimeOut(unsigned value) { FByteTimeOut = std::min(value, MaxPolls); }

void TCommunicator::SetRTSTimeOut(unsigned value) { FRTSTimeOut = std::min(value, MaxPolls); }

void TCommunicator::SetHighDTR(bool value)
{
    FHighDTR = value;
    if (FPort)
        FPort->SetDTR(value);
}

bool TCommunicator::HasConvertor() const { return FPort && (FPort->ModemStatus() & SerialDsr) != 0; }

void TCommunicator::SetSend()
{
    if (FPort && !FAuto)
        FPort->SetRTS(FHighRTS);
}

void TCommunicator::SetReceive()
{
    if (FPort && !FAuto)
        FPort->SetRTS(!FHighRTS);
}

bool TCommunicator::SetOutParity(bool mark)
{
    TSerialState state;
    bool ok = FPort->GetState(state);
    if (ok) {
        state.Parity = mark ? TSerialParity::Mark : TSerialParity::Space;
        ok = FPort->SetState(state);
    }
    if (!ok)
        FLastError = FPort->GetLastError();
    FPort->SetDTR(FHighDTR);
    SetSend();
    // What came back so far is the echo of our own bytes. The output queue
    // is empty here (the transmitter was waited for), and left alone: on a
    // line whose far end has not taken the bytes yet (a pseudo-terminal) a
    // purge of it would take the sent byte back.
    FPort->Purge(true, false);
    return ok;
}

void TCommunicator::ClearQueue()
{
    if (FPort)
        FPort->Purge(true, true);
}

void TCommunicator::Poll(unsigned count)
{
    for (unsigned i = 0; i < count && FPort; ++i)
        (void)FPort->InQueue();
}

void TCommunicator::WaitSend() { Poll(FRTSTimeOut); }

bool TCommunicator::WaitEmpty(int bytes)
{
    int lineMs = bytes * BitsPerByte * 1000 / BaudRate + 1;
    if (!FPort->WaitTransmitterEmpty(lineMs + AdapterSlackMs)) {
        FLastError = FPort->GetLastError();
        return false;
    }
    return true;
}

bool TCommunicator::WaitTXEmpty(int bytes)
{
    if (!WaitEmpty(bytes))
        return false;
    Poll(FByteTimeOut);
    return true;
}

bool TCommunicator::WriteBytes(const uint8_t* bytes, int count)
{
    int lineMs = count * BitsPerByte * 1000 / BaudRate + 1;
    int written = FPort->Write(bytes, count, lineMs + AdapterSlackMs);
    if (written != count) {
        FLastError = written < 0 ? FPort->GetLastError()
                                 : "Cannot send to " + FPort->GetPath() + ": the converter took "
                + std::to_string(written) + " of " + std::to_string(count) + " bytes";
        return false;
    }
    return true;
}

bool TCommunicator::RaisePriority()
{
    // Best effort: a raised priority where the system allows it, never a
    // real-time class for a thread that busy-polls a port.
    return FRealTime && SetCurrentThreadPriority(tpHighest);
}

bool TCommunicator::Send(const TCommQuery& query)
{
    if (!FPort || query.Length <= 0 || query.Length > static_cast<int>(sizeof query.Bytes))
        return false;
    ClearQueue();
    bool raised = RaisePriority();
    SetSend();
    WaitSend();
    bool ok = FCTSLoop ? SendCTSLoop(query) : SendPackage(query);
    SetReceive();
    if (raised)
        SetCurrentThreadPriority(tpNormal);
    return ok;
}

bool TCommunicator::SendPackage(const TCommQuery& query)
{
    if (!SetOutParity(true) || !WriteBytes(query.Bytes, 1) || !WaitTXEmpty(1))
        return false;
    if (!SetOutParity(false) || !WriteBytes(query.Bytes + 1, query.Length - 1))
        return false;
    // A converter that turns itself around needs no wait before the line is
    // switched back.
    return FAuto || WaitTXEmpty(query.Length - 1);
}

bool TCommunicator::SendCTSLoop(const TCommQuery& query)
{
    for (int i = 0; i < query.Length; ++i) {
        if (i < 2 && !SetOutParity(i == 0))
            return false;
        if (!WriteBytes(query.Bytes + i, 1) || !WaitEmpty(1))
            return false;
        WaitEcho();
    }
    return true;
}

void TCommunicator::WaitEcho()
{
    // The converter raises CTS while it echoes a byte back; a converter that
    // shows no echo costs the passes and nothing more.
    int i = 0;
    while (i < EchoStartPolls && !(FPort->ModemStatus() & SerialCts))
        ++i;
    int j = 0;
    while (j < EchoEndPolls && (FPort->ModemStatus() & SerialCts))
        ++j;
}

void TCommunicator::GetAnswer(uint8_t* buffer, int& length)
{
    if (length < 0)
        length = 0;
    std::memset(buffer, 0, static_cast<size_t>(length));
    if (!FPort) {
        length = 0;
        return;
    }
    int n = FPort->Read(buffer, length, 0, 0);
    if (n < 0) {
        FLastError = FPort->GetLastError();
        n = 0;
    }
    length = n;
}
