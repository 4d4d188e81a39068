/*
 * Puts a serial port behind the byte channel interface: Open creates and sets up the port object,
 * SendFrame writes to it and Take empties its input queue. A port that fails to open stays as an
 * inactive object, from which OpenFailure reads the reason while SendFrame discards frames.
 * OutputPending and Take use the object unchecked, so they may be called only between Open and
 * Close.
 */
#include "protocol/serial_channel.h"

#include "protocol/xcomm_port.h"

#include <algorithm>

TSerialChannel::TSerialChannel(int portNum, TLog log)
    : FPortNum(portNum)
    , FLog(std::move(log))
{
}

TSerialChannel::~TSerialChannel() = default;

void TSerialChannel::Open()
{
    FPort = std::make_unique<TXCommPort>(nullptr);
    FPort->SetBaudRate(9600);
    FPort->SetByteSize(8);
    FPort->SetParity(ptyEven);
    FPort->SetParityCheck(dcbTrue);
    FPort->SetStopBits(stbOne);
    FPort->SetBinary(dcbTrue);
    FPort->SetPortNum(FPortNum);
    // With this on, Windows would stop all reads and writes after a line error until the error is
    // cleared.
    FPort->SetAbortOnError(dcbFalse);
    FPort->SetFlowCts(dcbFalse);
    FPort->SetFlowDsr(dcbFalse);
    FPort->SetDsrSensitivity(dcbFalse);
    // Frames are binary. Software flow control would treat some byte values as signals, and null
    // stripping would remove zero bytes.
    FPort->SetFlowInXonXoff(dcbFalse);
    FPort->SetFlowOutXonXoff(dcbFalse);
    FPort->SetErrorReplacement(dcbFalse);
    FPort->SetNullStrip(dcbFalse);
    FPort->SetDtrControl(dtrDisable);
    FPort->SetRtsControl(rtsDisable);
    FPort->SetDTR(true);
    FPort->SetRTS(true);
    FPort->Open();
    // The link then simply never comes up; the log says why.
    if (!FPort->GetActive())
        FLog("COM" + std::to_string(FPort->GetPortNum()) + " not opened: " + FPort->GetLastError());
}

// Also false before Open and after Close, when there is no port object to ask.
bool TSerialChannel::OpenFailure(std::string& port, std::string& reason) const
{
    if (!FPort || FPort->GetActive())
        return false;
    port = FPort->GetDeviceName();
    reason = FPort->GetOpenFailure();
    return true;
}

void TSerialChannel::Close()
{
    if (FPort)
        FPort->Close();
    FPort.reset();
}

void TSerialChannel::SendFrame(const TVeskListItem&, const uint8_t* bytes, int count)
{
    // A port that did not open takes nothing: its failure is in the log
    // already, and a line saying that nothing was written is no news.
    if (!FPort || !FPort->GetActive())
        return;
    // Starts at 0 for the log line. A short write is logged but not repeated here.
    int written = 0;
    if (!FPort->Write(bytes, count, &written) || written != count)
        FLog("<< COM" + std::to_string(FPort->GetPortNum()) + " wrote " + std::to_string(written) + " of "
            + std::to_string(count) + " bytes");
}

bool TSerialChannel::OutputPending() { return FPort->GetOutQueCount() > 0; }

int TSerialChannel::Arrived() const { return FPort ? FPort->GetInQueCount() : 0; }

// With 12 bytes waiting and room for 8, it takes 8 and leaves 4 for the next call. A failed read
// counts as nothing taken.
int TSerialChannel::Take(uint8_t* area, int count)
{
    int waiting = FPort->GetInQueCount();
    int n = 0;
    if (waiting > 0 && !FPort->Read(area, std::min(waiting, count), &n))
        n = 0;
    return n;
}
