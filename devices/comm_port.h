#pragma once

#include "platform/core/component.h"

#include <cstdint>
#include <memory>
#include <string>

class TSerialPort;

// A small serial port over "COM1" to "COM8" for devices addressed with a
// ninth bit on a multi-drop line: synchronous reads and writes, queue
// counts, modem lines, and a write in which one byte goes out with mark
// parity and all others with space parity, each part sent out whole before
// the parity changes.
//
// Opening takes the rate, data bits, parity and stop bits from the
// properties and turns parity checking and XON/XOFF off; hardware flow
// control and the modem lines stay as the driver has them.
class TCommPort final : public TComponent {
public:
    static constexpr int MinPortNum = 1;
    static constexpr int MaxPortNum = 8;
    static constexpr int MinByteSize = 4;
    static constexpr int MaxByteSize = 8;
    // Parity: none, odd, even, mark, space.
    static constexpr int ParityNone = 0;
    static constexpr int ParityMark = 3;
    static constexpr int ParitySpace = 4;
    // Stop bits: one, one and a half, two.
    static constexpr int MaxStopBits = 2;
    static constexpr int MaxPolls = 10000;

    explicit TCommPort(TComponent* AOwner);
    ~TCommPort() override;

    // Nothing when active. On any failure the port stays inactive with its
    // device closed, and GetLastError says why.
    void Open();
    // When active: both queues purged, the device closed.
    void Close();
    bool GetActive() const { return FActive; }
    void SetActive(bool active);
    bool GetGood() const { return FPort != nullptr; }
    const std::string& GetLastError() const { return FLastError; }

    // The setters clamp to the limits above and do nothing for the value
    // already set. A new port number reopens an active port; the other
    // settings reach an open port at once (GetLastError says when the
    // device refuses one).
    int GetPortNum() const { return FPortNum; }
    void SetPortNum(int n);
    long GetBaudRate() const { return FBaudRate; }
    void SetBaudRate(long rate);
    int GetByteSize() const { return FByteSize; }
    void SetByteSize(int size);
    int GetParity() const { return FParity; }
    void SetParity(int parity);
    int GetStopBits() const { return FStopBits; }
    void SetStopBits(int stopBits);
    bool GetDTR() const { return FDTR; }
    void SetDTR(bool on);
    bool GetRTS() const { return FRTS; }
    void SetRTS(bool on);
    int GetByteTimeOut() const { return FByteTimeOut; }
    // Status polls after the transmitter has emptied (0 to 10000).
    void SetByteTimeOut(int n);
    int GetCommMask() const { return FCommMask; }
    void SetCommMask(int mask) { FCommMask = mask; }

    // What has arrived, up to count, without waiting for more; true when
    // the port is open and the system call succeeded.
    bool Read(uint8_t* buffer, int count, int* done = nullptr);
    // Writes the bytes, waiting as long as the line needs for them; true
    // when the port is open and the system call succeeded.
    bool Write(const uint8_t* buffer, int count, int* done = nullptr);
    // Sends the byte at mark with mark parity and the others with space
    // parity, setting RTS and DTR again after each parity change; the port
    // is left with space parity. False, nothing done, unless the port is
    // open and 0 <= mark < count; false too when a part was not sent whole.
    bool WriteWithMark(const uint8_t* buffer, int count, int mark);
    // Waits until the transmitter is empty, then polls the line status as
    // many times as the byte time-out says.
    void WaitTXEmpty();
    // Polls the line status count times (0 to 10000): a short busy delay.
    void Wait(int count);
    // PurgeTxAbort, PurgeRxAbort, PurgeTxClear, PurgeRxClear.
    void Purge(int flags);

    // 0 while closed.
    int GetInQueCount() const;
    int GetOutQueCount() const;
    // SerialCts | SerialDsr | SerialRing | SerialRlsd; 0 while closed.
    int GetModemStatus() const;

private:
    // Writes the line settings to the open device; false (GetLastError)
    // when it refuses them.
    bool ApplyState();
    bool SendWithParity(const uint8_t* buffer, int count, int parity);
    // How long count bytes take on the line at the current rate, with room
    // for a slow driver.
    int LineTimeMs(int count) const;

    std::unique_ptr<TSerialPort> FPort;
    std::string FLastError;
    bool FActive { false };
    int FPortNum { 1 };
    long FBaudRate { 9600 };
    int FByteSize { 8 };
    int FParity { ParityNone };
    int FStopBits { 0 };
    bool FDTR { false };
    bool FRTS { false };
    int FByteTimeOut { 0 };
    int FCommMask { 0 };
};
