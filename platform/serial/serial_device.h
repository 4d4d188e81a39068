#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class TSerialParity { None, Odd, Even, Mark, Space };
enum class TSerialStopBits { One, OneAndHalf, Two };

// The line settings of a serial device that the port component reads and
// writes as a whole.
struct TSerialState {
    int BaudRate { 9600 };
    int ByteSize { 8 };
    TSerialParity Parity { TSerialParity::None };
    TSerialStopBits StopBits { TSerialStopBits::One };
    bool ParityCheck { false };  // received bytes with a parity error are flagged
    bool CtsFlow { false };      // RTS/CTS hardware handshake
    bool XonXoffOut { false };   // output stops on XOFF (0x13) from the far end
    bool XonXoffIn { false };    // XOFF/XON sent when the input queue fills
};

// Modem status bits as the port component reports them.
constexpr int SerialCts = 0x10;
constexpr int SerialDsr = 0x20;
constexpr int SerialRing = 0x40;
constexpr int SerialRlsd = 0x80;

// One open serial device (a terminal device: a real port, a USB adapter or
// a pseudo-terminal). It is opened exclusively and in raw mode: no echo, no
// line editing, no signals, no CR/LF translation and no output processing,
// so every byte value passes as it is. XON/XOFF and RTS/CTS stay as the
// device had them until the state says otherwise.
class TSerialDevice final {
public:
    // The open device, or null with the reason in error.
    static std::unique_ptr<TSerialDevice> Open(const std::string& path, std::string& error);
    ~TSerialDevice();
    TSerialDevice(const TSerialDevice&) = delete;
    TSerialDevice& operator=(const TSerialDevice&) = delete;

    const std::string& GetPath() const { return FPath; }
    const std::string& GetLastError() const { return FLastError; }

    bool GetState(TSerialState& state);
    // False, the device unchanged, for a setting it cannot take (a baud
    // rate it does not know, fewer than 5 data bits).
    bool SetState(const TSerialState& state);

    // Reads up to count bytes: what is there at once, then waits for more
    // until totalMs have passed or intervalMs pass between two bytes. The
    // count read, or -1 when the system call fails.
    int Read(uint8_t* buffer, int count, int totalMs, int intervalMs);
    // Writes count bytes, waiting at most totalMs for room; the count
    // written, or -1 when the system call fails.
    int Write(const uint8_t* buffer, int count, int totalMs);

    int InQueue() const;
    int OutQueue() const;
    void Purge(bool input, bool output);
    // Waits until every byte written has left the transmitter.
    void Drain();

    bool SetDTR(bool on);
    bool SetRTS(bool on);
    // SerialCts | SerialDsr | SerialRing | SerialRlsd; 0 when the device
    // reports no modem lines.
    int ModemStatus() const;

private:
    TSerialDevice(int fd, std::string path);
    bool SetLine(int bit, bool on);

    int FFd { -1 };
    std::string FPath;
    std::string FLastError;
};
