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

// The settings a serial line can take: a known baud rate, 5 to 8 data bits,
// and one and a half stop bits only with five data bits (a line with more
// has no such framing). False with the reason in why.
bool SerialStateValid(const TSerialState& state, std::string& why);

// One open serial port as the components see it. The system's ports are
// TSerialDevice; tests put a recording port in through the serial service.
class TSerialPort {
public:
    virtual ~TSerialPort() = default;

    virtual const std::string& GetPath() const = 0;
    virtual const std::string& GetLastError() const = 0;
    // The system's words for the last failure of a system call; empty when
    // the port has none to give.
    virtual std::string GetLastReason() const { return {}; }

    virtual bool GetState(TSerialState& state) = 0;
    // False, the port unchanged, for a setting it cannot take (see
    // SerialStateValid).
    virtual bool SetState(const TSerialState& state) = 0;

    // Reads up to count bytes: what is there at once, then waits for more
    // until totalMs have passed or intervalMs pass between two bytes. The
    // count read, or -1 when the system call fails.
    virtual int Read(uint8_t* buffer, int count, int totalMs, int intervalMs) = 0;
    // Writes count bytes, waiting at most totalMs for room; the count
    // written, or -1 when the system call fails.
    virtual int Write(const uint8_t* buffer, int count, int totalMs) = 0;
    // Writes like Write, then waits until the transmitter is empty, its
    // shift register included, so that a setting changed next (parity for
    // one marked byte) cannot reach a byte still on its way out. Both waits
    // together take at most totalMs; false when the bytes did not all leave
    // in that time or the system call failed.
    bool WriteAndWaitEmpty(const uint8_t* buffer, int count, int totalMs, int* written = nullptr);

    virtual int InQueue() const = 0;
    virtual int OutQueue() const = 0;
    // Waits at most timeoutUs microseconds for input; true when input is
    // waiting. A port that cannot be waited on looks, sleeps and looks again.
    virtual bool WaitInput(int timeoutUs);
    virtual void Purge(bool input, bool output) = 0;
    // Waits until every byte written has left the output queue.
    virtual void Drain() = 0;
    // Waits, at most timeoutMs, until the output queue and the transmitter's
    // shift register are both empty. A device that cannot report its shift
    // register counts as empty once its queue is.
    virtual bool WaitTransmitterEmpty(int timeoutMs) = 0;

    virtual bool SetDTR(bool on) = 0;
    virtual bool SetRTS(bool on) = 0;
    // SerialCts | SerialDsr | SerialRing | SerialRlsd; 0 when the device
    // reports no modem lines.
    virtual int ModemStatus() const = 0;
};

// One open serial device (a terminal device: a real port, a USB adapter or
// a pseudo-terminal). It is opened exclusively and in raw mode: no echo, no
// line editing, no signals, no CR/LF translation and no output processing,
// so every byte value passes as it is. XON/XOFF and RTS/CTS stay as the
// device had them until the state says otherwise.
class TSerialDevice final : public TSerialPort {
public:
    // The open device, or null with the reason in error; reason, when
    // given, receives the system's own words for it alone, for a message of
    // the caller's own.
    static std::unique_ptr<TSerialDevice> Open(const std::string& path, std::string& error,
        std::string* reason = nullptr);
    ~TSerialDevice() override;
    TSerialDevice(const TSerialDevice&) = delete;
    TSerialDevice& operator=(const TSerialDevice&) = delete;

    const std::string& GetPath() const override { return FPath; }
    const std::string& GetLastError() const override { return FLastError; }
    // Empty when the last failure was a check of its own (a setting no line
    // can take).
    std::string GetLastReason() const override { return FLastReason; }

    bool GetState(TSerialState& state) override;
    bool SetState(const TSerialState& state) override;

    int Read(uint8_t* buffer, int count, int totalMs, int intervalMs) override;
    int Write(const uint8_t* buffer, int count, int totalMs) override;

    int InQueue() const override;
    int OutQueue() const override;
    bool WaitInput(int timeoutUs) override;
    void Purge(bool input, bool output) override;
    void Drain() override;
    bool WaitTransmitterEmpty(int timeoutMs) override;

    bool SetDTR(bool on) override;
    bool SetRTS(bool on) override;
    int ModemStatus() const override;

private:
    TSerialDevice(int fd, std::string path);
    bool SetLine(int bit, bool on);
    // A system call failed: what was being done, and errno's words.
    void Fail(const std::string& what);

    int FFd { -1 };
    std::string FPath;
    std::string FLastError;
    std::string FLastReason;
};

// Opens serial ports by device path. Components open theirs through
// SerialService(), so a test can hand them recording ports instead.
class TSerialService {
public:
    virtual ~TSerialService() = default;
    // The open port, or null with the reason in error; reason, when given,
    // receives the reason alone (the system's own words for it, where the
    // system gave one), for a message of the caller's own.
    virtual std::unique_ptr<TSerialPort> Open(const std::string& path, std::string& error,
        std::string* reason = nullptr) = 0;
};

// The service in use: the system's devices unless SetSerialService put
// another in.
TSerialService& SerialService();
// Puts service in (null: the system's again) and returns the one it
// replaces. The caller keeps ownership and keeps it alive while in use.
TSerialService* SetSerialService(TSerialService* service);
