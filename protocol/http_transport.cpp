/*
 * Runs one HTTP connection as a state machine stepped by TimerTick, with socket callbacks changing
 * its state between ticks. Request text gathers in FPending and leaves on a connected tick;
 * response text gathers in FReceive, is turned into frames by DecodeReplies and waits in FOutput
 * for ReadBuffer. Time-outs, socket errors and closures all end in LoseConnection, which starts
 * the pause that later ticks wait out before Connect makes a new socket. A socket let go is parked
 * in FDropped first, because the call that lets it go may be running inside that socket's own
 * callback.
 */
#include "protocol/http_transport.h"

#include "platform/loop/event_loop.h"
#include "platform/net/client_socket.h"
#include "platform/net/host_lookup.h"
#include "platform/net/socket_error.h"
#include "protocol/http_message.h"

#include <algorithm>

namespace {

// One read from the socket; responses are a few hundred bytes. A chunk is
// always smaller than the receive area, so it always finds room.
constexpr int ReadChunk = 4096;
static_assert(ReadChunk < static_cast<int>(HttpAreaSize));

const char* ErrorName(int event)
{
    switch (event) {
    case eeSend: return "send";
    case eeReceive: return "receive";
    case eeConnect: return "connect";
    case eeDisconnect: return "disconnect";
    default: return "socket";
    }
}

}

THTTP::THTTP(TComponent* AOwner)
    : TComponent(AOwner)
{
    EnsureEventLoop();
}

// A closure posted by DropSocket may still be queued here. It holds its own share of FAlive, so it
// reads false afterwards and leaves the destroyed object alone.
THTTP::~THTTP()
{
    *FAlive = false;
    if (FSocket)
        FSocket->Close();
}

// Clearing FPause lets a reactivated transport connect without waiting out an old pause. The tick
// at the end makes the change at once: it connects, or drops the socket.
void THTTP::SetActive(bool active)
{
    FActive = active;
    FConnecting = false;
    FPause = false;
    FConnectWatch.Reset();
    TimerTick();
}

// Requests already in FPending keep the Host line they were built with; a new address shows only
// in those queued later.
void THTTP::SetAddress(const std::string& address)
{
    FAddress = address;
    if (!FSocket)
        return;
    TIPv4 unused;
    if (ParseIPv4(address, unused))
        FSocket->SetAddress(address);
    else
        FSocket->SetHost(address);
}

void THTTP::SetDelay(int delay)
{
    // A delay of 3 becomes 5 and one of 300 becomes 90, which also bounds GetAnswerDeadline to
    // between 15 and 270 seconds.
    FDelay = std::clamp(delay, MinDelay, MaxDelay);
}

int THTTP::GetOutBytes() const
{
    return FConnected ? static_cast<int>(FPending.size()) : 0;
}

void THTTP::DebugPrint(const std::string& text)
{
    FLog.Write(text);
}

int THTTP::SendBuffer(const uint8_t* bytes, int count)
{
    if (!bytes || count <= 0)
        return 0;
    // The size is tested before the new text is added, so the queue may end above HttpAreaSize by
    // up to one request.
    if (FPending.size() >= HttpAreaSize) {
        DebugPrint("SEND: request dropped, " + std::to_string(FPending.size()) + " bytes still unsent");
        return 0;
    }
    FPending += HttpRequestText(bytes, count, FAddress, FPort);
    FAnswerWatch.Reset();
    FAwaiting = true;
    // The deadline is counted from the latest request queued, not from the moment its last byte
    // leaves.
    FRequestWatch.Reset();
    return count;
}

int THTTP::ReadBuffer(uint8_t* buffer, int max, int& count)
{
    // With count 10, max 256 and 4 bytes held, 4 bytes move and count becomes 4. A negative count
    // or max, or a null buffer, moves nothing and sets count to 0.
    int n = std::min({ count, max, static_cast<int>(FOutput.size()) });
    if (n < 0 || !buffer)
        n = 0;
    std::copy_n(FOutput.begin(), n, buffer);
    FOutput.erase(FOutput.begin(), FOutput.begin() + n);
    count = n;
    return count;
}

void THTTP::ClearAreas()
{
    FReceive.clear();
    FOutput.clear();
    FReceivedBytes = 0;
}

// Leaves FSocket null, which is what makes a later active tick call Connect. The closed object
// lives on in FDropped until the event loop runs the closure or Connect frees it.
void THTTP::DropSocket()
{
    if (!FSocket)
        return;
    FSocket->Close();
    FDropped.push_back(std::move(FSocket));
    PostDeferred([this, alive = FAlive] {
        if (*alive)
            FreeDroppedSockets();
    });
}

void THTTP::FreeDroppedSockets()
{
    FDropped.clear();
}

void THTTP::TimerTick()
{
    if (!FActive) {
        DropSocket();
        FConnected = false;
        FConnecting = false;
        FPause = false;
        FAwaiting = false;
        return;
    }
    // FConnectWatch has two uses: it times the pause here and the connection attempt further down.
    // LoseConnection and Connect each restart it.
    if (FPause) {
        if (FConnectWatch.FTime_s() < static_cast<uint32_t>(FDelay))
            return;
        FPause = false;
    }
    if (!FSocket) {
        Connect();
        return;
    }
    if (FConnected) {
        FConnecting = false;
        // Decoding comes before the deadline test, so a reply that is already in FReceive clears
        // FAwaiting and is not counted as late. At the default delay of 7 the deadline is 21
        // seconds.
        DecodeReplies();
        if (FAwaiting && FRequestWatch.FTime_s() >= static_cast<uint32_t>(GetAnswerDeadline())) {
            LoseConnection("answer not whole " + std::to_string(FRequestWatch.FTime_s()) + " sec after the request");
            return;
        }
        if (FPending.empty())
            return;
        // A partial send removes only the n bytes taken and the rest waits for the next tick. The
        // connection is given up here only when nothing was taken and FAnswerWatch has reached
        // FDelay.
        int n = FSocket->SendBuf(FPending.data(), static_cast<int>(FPending.size()));
        if (n > 0) {
            FPending.erase(0, static_cast<size_t>(n));
            FAnswerWatch.Reset();
        } else if (n == 0 && FAnswerWatch.FTime_s() >= static_cast<uint32_t>(FDelay)) {
            LoseConnection("request unsent for " + std::to_string(FAnswerWatch.FTime_s()) + " sec");
        }
        return;
    }
    if (FConnecting && FSocket->GetActive()) {
        if (FConnectWatch.FTime_s() < static_cast<uint32_t>(FDelay))
            return;
        DebugPrint("Connect: time-out after " + std::to_string(FConnectWatch.FTime_s()) + " sec");
        LoseConnection("connect time-out");
        return;
    }
    // Closed without a word yet (its error is on the way): a lost connection.
    LoseConnection("socket closed");
}

void THTTP::Connect()
{
    FreeDroppedSockets();
    FSocket = std::make_unique<TClientSocket>(nullptr);
    // The new socket knows nothing of the stored address, so it is set again, as a dotted address
    // or as a host name.
    SetAddress(FAddress);
    FSocket->SetPort(FPort);
    FSocket->OnConnect = [this](TObject*) { SocketConnected(); };
    FSocket->OnRead = [this](TObject*) { SocketRead(); };
    FSocket->OnDisconnect = [this](TObject*) { SocketDisconnected(); };
    FSocket->OnError = [this](TObject*, TErrorEvent e, int& code) { SocketError(e, code); };
    // The state and the watch are set before Open, so a notification raised during that call finds
    // them ready.
    FConnecting = true;
    FConnectWatch.Reset();
    FSocket->Open();
}

void THTTP::SocketConnected()
{
    // Nothing from an earlier connection may pass for an answer on this one.
    ClearAreas();
    FConnected = true;
    FConnecting = false;
    FAwaiting = false;
    FAnswerWatch.Reset();
    DebugPrint("Connect: 1");
    // Handlers run from a copy: one may free this transport, and with it the
    // closure that is running.
    if (THttpConnectEvent handler = OnConnect)
        handler(this, true);
}

// Only stores what arrived; decoding is left to the next tick or to LoseConnection.
void THTTP::SocketRead()
{
    char chunk[ReadChunk];
    while (FSocket && FSocket->ReceiveLength() > 0) {
        int n = FSocket->ReceiveBuf(chunk, ReadChunk);
        if (n <= 0)
            break;
        DebugPrint("RCV: " + std::string(chunk, static_cast<size_t>(n)));
        AppendChunk(chunk, static_cast<size_t>(n));
        FAnswerWatch.Reset();
    }
}

void THTTP::AppendChunk(const char* data, size_t n)
{
    // Make room from the front, a whole response at a time: what does not
    // fit is an oversized or runaway response, and reading resumes at the
    // next response start.
    while (!FReceive.empty() && FReceive.size() + n > HttpAreaSize) {
        // Searching from 1 skips a response start at the very front, so at least one byte goes
        // each time and the loop ends.
        size_t next = NextHttpStart(FReceive, 1);
        DebugPrint("RCV: area full, " + std::to_string(next) + " bytes dropped");
        FReceive.erase(0, next);
    }
    FReceive.append(data, n);
}

// Takes responses until the front one is incomplete, so several that arrived together are handled
// in one call. Dropped ones leave FAwaiting set, and the answer deadline goes on running.
void THTTP::DecodeReplies()
{
    for (;;) {
        THttpResponse r = TakeHttpResponse(FReceive);
        if (r.Result == THttpTake::NeedMore)
            return;
        FReceive.erase(0, r.Consumed);
        if (r.Result == THttpTake::Dropped) {
            DebugPrint("DROP: " + r.Reason);
            continue;
        }
        // A reply that does not fit is left out whole, so FOutput never holds part of one.
        if (FOutput.size() + r.Bytes.size() > HttpAreaSize) {
            DebugPrint("DROP: " + std::to_string(FOutput.size()) + " reply bytes still unread");
            continue;
        }
        FOutput.insert(FOutput.end(), r.Bytes.begin(), r.Bytes.end());
        FReceivedBytes += static_cast<uint32_t>(r.Bytes.size());
        FAnswerWatch.Reset();
        FAwaiting = false;
    }
}

void THTTP::SocketDisconnected()
{
    DebugPrint("Connect: 0");
    LoseConnection("closed by the controller");
}

void THTTP::SocketError(int event, int& code)
{
    // The code is logged before it is cleared, since it is the caller's own variable.
    DebugPrint(std::string("Error: ") + ErrorName(event) + " " + std::to_string(code) + " " + SocketErrorText(code));
    code = 0;
    LoseConnection(std::string(ErrorName(event)) + " error");
}

void THTTP::LoseConnection(const std::string& why)
{
    // Replies that arrived before the loss still answer their requests.
    DecodeReplies();
    FReceive.clear();
    bool wasConnected = FConnected;
    FConnected = false;
    FConnecting = false;
    FAwaiting = false;
    FPause = true;
    FConnectWatch.Reset();
    DropSocket();
    DebugPrint("Lost: " + why);
    // Only a connection that was up is reported as lost; a failed attempt raises no event. The
    // handler comes last because it may free this transport, so no member may be used after it.
    if (THttpConnectEvent handler = OnConnect; wasConnected && handler)
        handler(this, false);
}
