#pragma once

#include "devices/km_answer.h"

#include <memory>
#include <string>

class TSerialPort;

// The line work of the input-module monitor on a shared two-wire bus behind
// a converter: the converter's transmit direction switched by RTS (unless it
// switches itself), the first byte of a query marked with the ninth (parity)
// bit, and, on request, each byte paced by the converter's echo on CTS.
//
// Everything runs in the caller's thread (the monitor's: the main one), so
// every wait is bounded: the waits for an empty transmitter by the time the
// bytes need on the line, the echo waits and the settling waits by their
// pass counts. A query that cannot be sent whole is given up; its module
// then counts as not answering.
class TCommunicator final {
public:
    // The line: 9600 baud, 8 data bits, space parity, 2 stop bits.
    static constexpr int BaudRate = 9600;
    // The most passes the settling waits take.
    static constexpr unsigned MaxPolls = 100000;
    // Modem status reads while waiting for the echo of a byte to begin (CTS
    // on) and to end (CTS off again).
    static constexpr int EchoStartPolls = 101;
    static constexpr int EchoEndPolls = 1001;

    // Opens "COM<port + 1>" (port 0 to 3). A port that cannot be opened or
    // set up is closed at once and the communicator marked failed: its sends
    // and reads do nothing, GetLastError says why.
    TCommunicator(int port, unsigned byteTimeOut, unsigned rtsTimeOut, bool automatic, bool highRTS, bool highDTR,
        bool ctsLoop, bool realTime);
    ~TCommunicator();
    TCommunicator(const TCommunicator&) = delete;
    TCommunicator& operator=(const TCommunicator&) = delete;

    bool GetFailed() const { return !FPort; }
    const std::string& GetLastError() const { return FLastError; }
    int GetPort() const { return FPortNum; }

    // Sends the query, paced by the echo when the CTS loop is on. False when
    // it did not all go out (or the port failed).
    bool Send(const TCommQuery& query);
    // Reads at most length bytes of what is waiting, without waiting for
    // more; length becomes the count read (0 when the port failed). The
    // buffer is cleared first.
    void GetAnswer(uint8_t* buffer, int& length);

    void SetByteTimeOut(unsigned value);
    void SetRTSTimeOut(unsigned value);
    void SetAuto(bool value) { FAuto = value; }
    void SetHighRTS(bool value) { FHighRTS = value; }
    void SetHighDTR(bool value);
    void SetCTSLoop(bool value) { FCTSLoop = value; }
    void SetRealTime(bool value) { FRealTime = value; }
    // Whether the converter is there: DSR on.
    bool HasConvertor() const;

private:
    bool InitComm();
    bool SendPackage(const TCommQuery& query);
    bool SendCTSLoop(const TCommQuery& query);
    // The bytes with their parity; false when they did not leave in time.
    bool WriteBytes(const uint8_t* bytes, int count);
    void SetSend();
    void SetReceive();
    bool SetOutParity(bool mark);
    void WaitSend();
    // The transmitter empty, at most as long as bytes need on the line.
    bool WaitEmpty(int bytes);
    // The same, then the settling passes of the byte time-out.
    bool WaitTXEmpty(int bytes);
    void WaitEcho();
    void ClearQueue();
    void Poll(unsigned count);
    bool RaisePriority();
    void Fail(const std::string& why);

    std::unique_ptr<TSerialPort> FPort;
    std::string FLastError;
    int FPortNum { 1 };
    unsigned FByteTimeOut { 200 };
    unsigned FRTSTimeOut { 200 };
    bool FAuto { true };
    bool FHighRTS { false };
    bool FHighDTR { false };
    bool FCTSLoop { false };
    bool FRealTime { true };
};
