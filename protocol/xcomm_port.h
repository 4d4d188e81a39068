#pragma once

#include "platform/core/component.h"

#include <cstdint>
#include <memory>
#include <string>

class TSerialPort;
struct TSerialState;

enum TParity { ptyNone, ptyOdd, ptyEven, ptyMark, ptySpace };
enum TStopBits { stbOne, stbOne5, stbTwo };
// dcbDefault, dtrDefault and rtsDefault leave the device's own setting.
enum TDcbFlag { dcbFalse, dcbTrue, dcbDefault };
enum TDtrFlow { dtrDisable, dtrEnable, dtrHandshake, dtrDefault };
enum TRtsFlow { rtsDisable, rtsEnable, rtsHandshake, rtsToggle, rtsDefault };

// Purge flags: stop and clear the transmit and the receive side.
constexpr int PurgeTxAbort = 1;
constexpr int PurgeRxAbort = 2;
constexpr int PurgeTxClear = 4;
constexpr int PurgeRxClear = 8;
constexpr int PurgeAll = PurgeTxAbort | PurgeRxAbort | PurgeTxClear | PurgeRxClear;

// One serial port, "COM1" to "COM8", opened through the port map of the
// platform. Reads and writes never wait longer than a few milliseconds per
// byte, so the poller's ticks stay short.
//
// Of the line flags this system's serial devices know parity checking,
// RTS/CTS handshake and XON/XOFF in both directions, and the DTR and RTS
// lines; Binary (the device is always raw), FlowDsr, DsrSensitivity,
// TXContinueOnXoff, ErrorReplacement, NullStrip, AbortOnError, dtrHandshake
// and rtsToggle have no counterpart here and are kept as values only.
class TXCommPort : public TComponent {
public:
    static constexpr int MinPortNum = 1;
    static constexpr int MaxPortNum = 8;
    static constexpr int MaxByteTimeOut = 10000;
    // Read: 2 ms between bytes, 2 ms a byte plus 10 ms in all; write: 2 ms a
    // byte plus 10 ms.
    static constexpr int ReadIntervalMs = 2;
    static constexpr int PerByteMs = 2;
    static constexpr int ConstantMs = 10;

    explicit TXCommPort(TComponent* AOwner);
    ~TXCommPort() override;

    // Opens the device and applies the settings; on any failure the port
    // stays closed and GetLastError says why.
    virtual void Open();
    virtual void Close();
    bool GetActive() const { return FDevice != nullptr; }
    void SetActive(bool active);
    bool GetGood() const { return GetActive(); }
    const std::string& GetLastError() const { return FLastError; }
    // The device the last Open tried ("COMn" as the settings map it),
    // and, when it could not be opened or set up, the system's words for
    // why; empty when it opened.
    const std::string& GetDeviceName() const { return FDeviceName; }
    const std::string& GetOpenFailure() const { return FOpenFailure; }

    int GetPortNum() const { return FPortNum; }
    void SetPortNum(int n);
    long GetBaudRate() const { return FBaudRate; }
    void SetBaudRate(long rate);
    int GetByteSize() const { return FByteSize; }
    void SetByteSize(int size);
    TParity GetParity() const { return FParity; }
    void SetParity(TParity parity);
    TStopBits GetStopBits() const { return FStopBits; }
    void SetStopBits(TStopBits stopBits);

    TDcbFlag GetAbortOnError() const { return FAbortOnError; }
    void SetAbortOnError(TDcbFlag f) { SetFlag(FAbortOnError, f); }
    TDcbFlag GetBinary() const { return FBinary; }
    void SetBinary(TDcbFlag f) { SetFlag(FBinary, f); }
    TDcbFlag GetParityCheck() const { return FParityCheck; }
    void SetParityCheck(TDcbFlag f) { SetFlag(FParityCheck, f); }
    TDcbFlag GetFlowCts() const { return FFlowCts; }
    void SetFlowCts(TDcbFlag f) { SetFlag(FFlowCts, f); }
    TDcbFlag GetFlowDsr() const { return FFlowDsr; }
    void SetFlowDsr(TDcbFlag f) { SetFlag(FFlowDsr, f); }
    TDcbFlag GetDsrSensitivity() const { return FDsrSensitivity; }
    void SetDsrSensitivity(TDcbFlag f) { SetFlag(FDsrSensitivity, f); }
    TDcbFlag GetTXContinueOnXoff() const { return FTXContinueOnXoff; }
    void SetTXContinueOnXoff(TDcbFlag f) { SetFlag(FTXContinueOnXoff, f); }
    TDcbFlag GetFlowOutXonXoff() const { return FFlowOutXonXoff; }
    void SetFlowOutXonXoff(TDcbFlag f) { SetFlag(FFlowOutXonXoff, f); }
    TDcbFlag GetFlowInXonXoff() const { return FFlowInXonXoff; }
    void SetFlowInXonXoff(TDcbFlag f) { SetFlag(FFlowInXonXoff, f); }
    TDcbFlag GetErrorReplacement() const { return FErrorReplacement; }
    void SetErrorReplacement(TDcbFlag f) { SetFlag(FErrorReplacement, f); }
    TDcbFlag GetNullStrip() const { return FNullStrip; }
    void SetNullStrip(TDcbFlag f) { SetFlag(FNullStrip, f); }
    TDtrFlow GetDtrControl() const { return FDtrControl; }
    void SetDtrControl(TDtrFlow f);
    TRtsFlow GetRtsControl() const { return FRtsControl; }
    void SetRtsControl(TRtsFlow f);

    // The wanted state of the two output lines, applied at once while open
    // and again when the port opens.
    bool GetDTR() const { return FDTR; }
    void SetDTR(bool on);
    bool GetRTS() const { return FRTS; }
    void SetRTS(bool on);

    // The system's queues have fixed sizes; these are kept as values.
    long GetInQueueSize() const { return FInQueueSize; }
    void SetInQueueSize(long n) { FInQueueSize = n; }
    long GetOutQueueSize() const { return FOutQueueSize; }
    void SetOutQueueSize(long n) { FOutQueueSize = n; }

    int GetByteTimeOut() const { return FByteTimeOut; }
    void SetByteTimeOut(int n);
    int GetCommMask() const { return FCommMask; }
    void SetCommMask(int mask) { FCommMask = mask; }

    // False when the port is closed or the system call fails; the byte
    // counts say how much moved.
    bool Read(uint8_t* buffer, int count, int* bytesRead = nullptr);
    bool Write(const uint8_t* buffer, int count, int* bytesWritten = nullptr);
    int GetInQueCount() const;
    int GetOutQueCount() const;
    void Purge(int flags);

    bool GetCTS() const;
    bool GetDSR() const;
    bool GetRing() const;
    bool GetRLSD() const;

    // Waits until the transmitter is empty, then polls the line status as
    // many times as the byte time-out says.
    void WaitTXEmpty();
    // Polls the line status n times (0 to 10000): a short busy wait.
    void Wait(int n);
    // Writes a block in which only the byte at position carries the ninth
    // (parity) bit set: space parity before it, mark parity for it, space
    // parity after it, each part sent out before the parity changes.
    bool WriteWithMark(const uint8_t* buffer, int length, int position);

    // Every byte waiting in the input queue (zero bytes included).
    std::string GetBuf();
    void SetBuf(const std::string& bytes);

private:
    template<typename T>
    void SetFlag(T& field, T value)
    {
        field = value;
        ApplySettings();
    }
    // Writes the settings to the open device; false (and GetLastError) when
    // it refuses them.
    bool ApplySettings();
    void ApplyLines();
    bool ModemBit(int bit) const;

    std::unique_ptr<TSerialPort> FDevice;
    std::string FLastError;
    std::string FDeviceName;
    std::string FOpenFailure;
    int FPortNum { 1 };
    long FBaudRate { 9600 };
    int FByteSize { 8 };
    TParity FParity { ptyNone };
    TStopBits FStopBits { stbOne };
    bool FDTR { false };
    bool FRTS { false };
    int FByteTimeOut { 0 };
    int FCommMask { 0 };
    TDcbFlag FAbortOnError { dcbDefault };
    TDcbFlag FBinary { dcbDefault };
    TDcbFlag FParityCheck { dcbDefault };
    TDcbFlag FFlowCts { dcbDefault };
    TDcbFlag FFlowDsr { dcbDefault };
    TDcbFlag FDsrSensitivity { dcbDefault };
    TDcbFlag FTXContinueOnXoff { dcbDefault };
    TDcbFlag FFlowOutXonXoff { dcbDefault };
    TDcbFlag FFlowInXonXoff { dcbDefault };
    TDcbFlag FErrorReplacement { dcbDefault };
    TDcbFlag FNullStrip { dcbDefault };
    TDtrFlow FDtrControl { dtrDefault };
    TRtsFlow FRtsControl { rtsDefault };
    long FInQueueSize { 16384 };
    long FOutQueueSize { 16384 };
};
