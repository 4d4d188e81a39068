#pragma once

#include "protocol/byte_channel.h"

#include <memory>

class TXCommPort;

// A serial port at 9600 baud, 8 data bits, even parity, one stop bit and no
// flow control, with the port number of the poller's sign.
class TSerialChannel final : public TByteChannel {
public:
    TSerialChannel(int portNum, TLog log);
    ~TSerialChannel() override;

    void Open() override;
    void Close() override;
    // The device "COMn" stands for, and why it could not be opened.
    bool OpenFailure(std::string& port, std::string& reason) const override;
    void SendFrame(const TVeskListItem& entry, const uint8_t* bytes, int count) override;
    bool OutputPending() override;
    int Arrived() const override;
    int Take(uint8_t* area, int count) override;

    // The port while the channel is open.
    TXCommPort* Port() const { return FPort.get(); }

private:
    int FPortNum { 0 };
    TLog FLog;
    std::unique_ptr<TXCommPort> FPort;
};
