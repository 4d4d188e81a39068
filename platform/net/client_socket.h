#pragma once

#include "platform/core/component.h"

#include <functional>
#include <memory>
#include <string>

enum TErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept };

// ErrorCode is an errno value or SocketErrorHostNotFound; a handler that
// has dealt with the error sets it to 0.
using TSocketErrorEvent = std::function<void(TObject* Sender, TErrorEvent ErrorEvent, int& ErrorCode)>;

// A non-blocking TCP client. Open starts the connection and returns at
// once; everything after it arrives through the event loop:
//   OnConnect     the connection is made;
//   OnRead        bytes are waiting (ReceiveLength says how many);
//   OnDisconnect  the peer closed the connection (after every byte it sent
//                 has been offered through OnRead);
//   OnError       connecting, sending or receiving failed;
//   OnWrite       the socket can take bytes again after a SendBuf that
//                 could not hand over all it was offered.
// After a disconnect or an error the socket is closed (GetActive false once
// the notification is delivered). An
// error whose code the handler leaves non-zero is raised as ESocketError
// into the loop's exception barrier. Notifications never run from inside a
// call of the owner (Open, SendBuf, ReceiveBuf), and a handler may free the
// socket that called it.
class TClientSocket final : public TComponent {
public:
    explicit TClientSocket(TComponent* AOwner);
    ~TClientSocket() override;

    // A dotted IPv4 address is used as it stands; a host name is looked up
    // without blocking. Setting one empties the other.
    const std::string& GetAddress() const { return FAddress; }
    void SetAddress(const std::string& address);
    const std::string& GetHost() const { return FHost; }
    void SetHost(const std::string& host);
    int GetPort() const { return FPort; }
    void SetPort(int port) { FPort = port; }

    bool GetActive() const { return FActive; }
    void SetActive(bool active);
    void Open();
    // Closes without notifying: the owner closing knows it.
    void Close();
    bool GetConnected() const { return FConnected; }

    // Bytes that can be read now without waiting.
    int ReceiveLength() const;
    // Reads at most count bytes; the number read, 0 when none are waiting.
    int ReceiveBuf(void* buffer, int count);
    // Hands at most count bytes to the system; the number it took (0 when
    // its buffer is full or the socket is not connected), -1 on a failure,
    // which is then reported through OnError. Taking fewer than count
    // arms OnWrite once.
    int SendBuf(const void* buffer, int count);

    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnect;
    TNotifyEvent OnRead;
    TSocketErrorEvent OnError;
    TNotifyEvent OnWrite;

private:
    class TImpl;
    void StartConnect(unsigned address);
    void ConnectDone();
    void ReadReady();
    void WatchWritable();
    void WriteReady();
    void Fail(TErrorEvent event, int code);
    void ReleaseFd();
    void CloseSocket();

    std::string FAddress;
    std::string FHost;
    int FPort { 0 };
    bool FActive { false };
    bool FConnected { false };
    std::unique_ptr<TImpl> FImpl;
};
