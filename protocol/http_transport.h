#pragma once

#include "platform/core/component.h"
#include "platform/core/debug_log.h"
#include "protocol/chronometer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TClientSocket;

using THttpConnectEvent = std::function<void(TObject* Sender, bool Connected)>;

// Carries frames to a controller that speaks HTTP: each frame goes out as
// one GET whose query is the escaped frame in hexadecimal, each reply comes
// back as the hexadecimal body of a response. The transport keeps one
// keep-alive connection to the controller, makes it and makes it again on
// its own, and holds the decoded reply bytes until the poller reads them.
// The poller drives it through TimerTick; socket notifications arrive
// between ticks.
//
// Delay is at once the connect time-out, the pause after a failed or lost
// connection, the time a peer may leave a request unread, and (through the
// poller and GetAnswerWatch) the time an answer may stay silent. The whole
// answer must have come AnswerDeadlineDelays delays after its request went
// out, or the connection is dropped.
class THTTP final : public TComponent {
public:
    static constexpr int DefaultPort = 80;
    static constexpr int DefaultDelay = 7;
    static constexpr int MinDelay = 5;
    static constexpr int MaxDelay = 90;
    // Delay bounds only the silence between two chunks of an answer: a peer
    // that sends a byte every few seconds would be waited for without end.
    // A controller's longest answer is about a kilobyte of text, which any
    // working link carries well within one delay; three leave room for a
    // slow link and still end a trickle within a minute at the default.
    static constexpr int AnswerDeadlineDelays = 3;

    explicit THTTP(TComponent* AOwner);
    ~THTTP() override;

    bool GetActive() const { return FActive; }
    void SetActive(bool active);
    // The controller's host: a dotted address or a name.
    const std::string& GetAddress() const { return FAddress; }
    void SetAddress(const std::string& address);
    int GetPort() const { return FPort; }
    void SetPort(int port) { FPort = port; }
    int GetDelay() const { return FDelay; }
    void SetDelay(int delay);

    // Decoded reply bytes stored since the poller last took the count; the
    // poller lowers it by what it reads.
    uint32_t GetReceivedBytes() const { return FReceivedBytes; }
    void SetReceivedBytes(uint32_t n) { FReceivedBytes = n; }
    // Request text not yet handed to the connection; 0 while not connected.
    int GetOutBytes() const;
    // Request text waiting for a connection, connected or not.
    int GetUnsentBytes() const { return static_cast<int>(FPending.size()); }
    // Forgets the request text not yet sent: what was asked of a connection
    // that is gone must not reach the next one.
    void DropUnsent() { FPending.clear(); }
    // Bytes received and not yet read by the poller, decoded or not.
    int GetUnreadBytes() const { return static_cast<int>(FReceive.size() + FOutput.size()); }
    bool GetConnected() const { return FConnected; }

    // Queues the GET that carries count bytes; returns count, or 0 when the
    // text waiting to go out is already as large as the receive area (a
    // peer that takes nothing).
    int SendBuffer(const uint8_t* bytes, int count);
    // count becomes the smallest of count, max and the decoded bytes held;
    // that many move from the front into buffer. Returns count.
    int ReadBuffer(uint8_t* buffer, int max, int& count);

    // Restarted whenever request text is queued or sent, a chunk arrives, a
    // reply is decoded and a connection is made.
    TChronometer& GetAnswerWatch() { return FAnswerWatch; }
    // Seconds from a request's sending within which its reply must be
    // whole.
    int GetAnswerDeadline() const { return FDelay * AnswerDeadlineDelays; }

    void DebugPrint(const std::string& text);
    // The trace file; it is written only when it exists.
    void SetLogFileName(const std::string& name) { FLog = TDebugLog(name); }

    // One step of the connection: connect, time out, pause, decode, send.
    void TimerTick();

    THttpConnectEvent OnConnect;

private:
    void Connect();
    void SocketConnected();
    void SocketRead();
    void SocketDisconnected();
    void SocketError(int event, int& code);
    // Decodes what is complete, drops the rest and the socket, and pauses.
    void LoseConnection(const std::string& why);
    void AppendChunk(const char* data, size_t n);
    void DecodeReplies();
    void DropSocket();
    void FreeDroppedSockets();
    void ClearAreas();

    bool FActive { false };
    std::string FAddress;
    int FPort { DefaultPort };
    int FDelay { DefaultDelay };
    bool FConnecting { false };
    bool FPause { false };
    bool FConnected { false };
    uint32_t FReceivedBytes { 0 };
    std::string FReceive;       // received response bytes, any value
    std::vector<uint8_t> FOutput; // decoded reply bytes not yet read
    std::string FPending;       // request text not yet sent
    TChronometer FConnectWatch { nullptr };
    TChronometer FAnswerWatch { nullptr };
    // A request went out and no reply has been decoded since; the watch
    // runs from its sending.
    bool FAwaiting { false };
    TChronometer FRequestWatch { nullptr };
    TDebugLog FLog { "vesk.log" };
    std::unique_ptr<TClientSocket> FSocket;
    // Sockets let go inside their own notifications, freed once it returned.
    std::vector<std::unique_ptr<TClientSocket>> FDropped;
    std::shared_ptr<bool> FAlive { std::make_shared<bool>(true) };
};
