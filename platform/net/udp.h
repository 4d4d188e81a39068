#pragma once

#include "platform/core/component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using TUdpDataEvent = std::function<void(TObject* Sender, int NumberBytes, const std::string& FromIP, int Port)>;
using THandledEvent = std::function<void(bool& Handled)>;
using TUdpStatusEvent = std::function<void(TObject* Sender, const std::string& Status)>;

// A UDP endpoint: one local port to receive on, datagrams sent to a remote
// host and port. Every received datagram is read whole as it arrives, held
// in arrival order, and announced by OnDataReceived with its size and
// sender; ReadBuffer then takes the held bytes in pieces of any size, so a
// reader with a smaller work area loses nothing.
//
// The local port is bound without address reuse: when another program holds
// it the bind fails (OnStatus says so, GetBound is false) and nothing is
// sent, instead of two programs sharing the port and taking each other's
// replies.
class TNMUDP final : public TComponent {
public:
    // Bytes held for the reader; a datagram that would pass it is dropped
    // with OnBufferInvalid, so a flood cannot eat the memory.
    static constexpr int HoldLimit = 65536;

    explicit TNMUDP(TComponent* AOwner);
    ~TNMUDP() override;

    const std::string& GetRemoteHost() const { return FRemoteHost; }
    void SetRemoteHost(const std::string& host);
    int GetRemotePort() const { return FRemotePort; }
    // The remote host's address as dotted text once it is known (a dotted
    // host at once, a name after its lookup); empty before.
    std::string GetRemoteAddress() const;
    void SetRemotePort(int port) { FRemotePort = port; }

    // The address to bind, all interfaces when empty.
    const std::string& GetLocalHost() const { return FLocalHost; }
    void SetLocalHost(const std::string& host);
    // Binds (again) at once; 0 lets the system choose, and GetLocalPort then
    // gives the port it chose.
    int GetLocalPort() const { return FLocalPort; }
    void SetLocalPort(int port);
    bool GetBound() const;
    // Why the last bind or send failed; empty after a success.
    const std::string& GetLastError() const { return FLastError; }
    // The system's reason alone for the last failed bind ("Address already
    // in use"); empty after a successful one.
    const std::string& GetBindReason() const { return FBindReason; }

    // Sends count bytes as one datagram to the remote host and port. A host
    // name is looked up in the background first; an unknown or malformed
    // host raises OnInvalidHost (ESocketError when no handler sets Handled).
    void SendBuffer(const uint8_t* data, int count);

    // count in: bytes wanted; out: the smallest of that, max and the bytes
    // held. That many bytes move from the front of the held data to buffer.
    void ReadBuffer(uint8_t* buffer, int max, int& count);
    int GetPendingBytes() const;

    TUdpDataEvent OnDataReceived;
    TNotifyEvent OnDataSend;
    THandledEvent OnInvalidHost;
    THandledEvent OnBufferInvalid;
    TUdpStatusEvent OnStatus;

private:
    class TImpl;
    void Bind();
    void ReadDatagrams();
    void SendNow(const std::string& datagram);
    void FlushWaiting(bool found, uint32_t address);
    void InvalidHost();
    void Status(const std::string& text);

    std::string FRemoteHost { "127.0.0.1" };
    int FRemotePort { 0 };
    std::string FLocalHost;
    int FLocalPort { 0 };
    std::string FLastError;
    std::string FBindReason;
    std::unique_ptr<TImpl> FImpl;
};
