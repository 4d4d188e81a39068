#pragma once

#include "protocol/byte_channel.h"

#include <deque>
#include <memory>
#include <string>

class TNMUDP;

// One local UDP port; each request goes as one datagram to its entry's
// host. Datagrams are taken from the socket as they arrive, so that those
// from anywhere but the host and port being asked can be told apart and
// dropped.
class TUdpChannel final : public TByteChannel {
public:
    // Datagrams held for the next tick; past this a flood is dropped
    // instead of eating the memory.
    static constexpr int MaxHeld = 65536;
    // The block of local ports the configurator hands out; a taken one
    // moves on to the next free one in it.
    static constexpr int FirstLocalPort = 2048;
    static constexpr int LastLocalPort = 2063;

    // current: the entry being asked (null: none), whose host alone may
    // answer. remotePort: the controllers' port, the only one a reply may
    // come from.
    TUdpChannel(int localPort, int remotePort, std::function<const TVeskListItem*()> current, TLog log);
    ~TUdpChannel() override;

    void Open() override;
    void Close() override;
    bool OpenFailure(std::string& port, std::string& reason) const override;
    void SendFrame(const TVeskListItem& entry, const uint8_t* bytes, int count) override;
    bool OutputPending() override { return false; }
    int Arrived() const override { return static_cast<int>(FHeld.size()); }
    int Take(uint8_t* area, int count) override;
    void DropArrived() override { FHeld.clear(); }

    // The socket while the channel is open.
    TNMUDP* Socket() const { return FUdp.get(); }

private:
    void Received(int count, const std::string& from, int port);

    int FLocalPort { 0 };
    int FRemotePort { 0 };
    std::function<const TVeskListItem*()> FCurrent;
    TLog FLog;
    std::unique_ptr<TNMUDP> FUdp;
    std::deque<uint8_t> FHeld;
    std::string FFailedPort;
    std::string FFailure;
};
