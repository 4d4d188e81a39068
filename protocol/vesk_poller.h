#pragma once

#include "platform/core/component.h"
#include "platform/core/debug_log.h"
#include "protocol/vesk_events.h"
#include "protocol/vesk_group.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TByteChannel;
class TXCommPort;
class TNMUDP;
class THTTP;

// Drives one transport (one serial port, one local UDP port or one HTTP
// host) for the controller entries of its group, one request at a time. It
// talks to the transport only as a byte channel (protocol/byte_channel.h),
// and its decisions are the pure ones of protocol/tick_decision.h. On
// every tick it collects what has arrived for the request in flight, checks
// it (frame check, address, pairing with the request, parse), raises the
// matching event, counts failures against its limits and sends the next
// request. A tick never blocks: it reads only what the transport holds.
//
// Events: a poller raises the handlers of its event source, by default its
// own TVeskEvents members; the protocol component points its pollers at its
// own handlers, so that one assigned there at any time reaches every poller.
//
// Re-entrancy: a handler may switch the poller off (a refused login, a
// rights error, the user's abort). Inside a tick the switch-off waits until
// the tick has returned, and the tick sends nothing more meanwhile, so no
// transport or request is freed while this code still uses it. A tick
// entered again from a handler (a nested message loop) does nothing.
class TVeskPoller final : public TComponent, public TVeskEvents {
public:
    static constexpr int DefaultMaxError = 10;
    static constexpr int DefaultMaxConnect = 3;
    static constexpr int DefaultMaxTick = 10;
    static constexpr int MinLimit = 1;
    static constexpr int MaxLimit = 100;
    static constexpr int DefaultServerTimeout = 3;
    static constexpr int MinServerTimeout = 3;
    static constexpr int MaxServerTimeout = 300;
    // The controller's UDP port.
    static constexpr int ControllerUdpPort = 2048;
    // One read per tick; a reply frame is at most 521 bytes escaped, so a
    // longer one takes two ticks, which the frame assembly allows for.
    static constexpr int ReadArea = 512;

    TVeskPoller(TVeskConType conType, const std::string& sign, TVeskList* list);
    TVeskPoller();
    ~TVeskPoller() override;

    TVeskConType GetControllerType() const { return FConType; }
    const std::string& GetSign() const { return FSign; }
    bool GetActive() const { return FActive; }
    // Activation opens the transport and resets every entry of the group;
    // deactivation closes it, reports online entries down and resets them.
    void SetActive(bool active);

    TVeskList* GetList() const { return FList; }
    // Deactivates, takes the list, reloads the group and reactivates.
    void SetList(TVeskList* list);
    // Reloads the group from the list, deactivated meanwhile.
    void Reload();
    TVeskGroup* GetGroup() const { return FGroup.get(); }

    int GetMaxError() const { return FMaxError; }
    void SetMaxError(int n);
    int GetMaxConnect() const { return FMaxConnect; }
    void SetMaxConnect(int n);
    int GetMaxTick() const { return FMaxTick; }
    void SetMaxTick(int n);
    int GetServerTimeout() const { return FServerTimeout; }
    // Kept within 3 to 300 s; an HTTP transport takes it as its Delay.
    void SetServerTimeout(int seconds);

    // The controller's port: 0 keeps the standard one (UDP 2048, HTTP 80).
    // Set before activation.
    int GetRemotePort() const { return FRemotePort; }
    void SetRemotePort(int port) { FRemotePort = port; }

    // The handlers this poller raises; null gives back its own.
    void SetEventSource(const TVeskEvents* events) { FEvents = events ? events : this; }

    // One step: read, check, raise, count, send.
    void TimerTick();

    // Bytes the transport holds for the poller, read or not yet decoded.
    int GetArrivedBytes() const;
    int GetTickCount() const { return FTickCount; }

    // True when the reply in hand answers the entry's request in flight:
    // same address, a reply code that pairs with the command.
    bool ValidReply(const TVeskListItem& entry) const;
    // Counts a bad reply; past MaxError the entry is reset and reported
    // down. False when the entry was given up.
    bool CheckMaxError(TVeskListItem& entry);
    // Counts an unanswered attempt; at MaxConnect the entry is reset and
    // reported down. False when the entry was given up.
    bool CheckMaxConnect(TVeskListItem& entry);

    // Appends a line to the debug log when its file exists.
    void DebugPrint(const std::string& text);
    const std::string& GetLogFileName() const { return FLogFileName; }
    void SetLogFileName(const std::string& name);

    // Why the last activation could not open the transport's local end:
    // the local port (or the ports tried, "2048-2063"), or the serial
    // device, and the system's reason. False when it opened; the link then
    // never comes up.
    bool GetOpenFailure(std::string& port, std::string& reason) const;

    // The transport under the channel while it is open, for inspection.
    TXCommPort* GetComm() const;
    TNMUDP* GetUdp() const;
    THTTP* GetHttp() const;

private:
    enum class TWait { Done, EndTick };
    struct TParsed;

    void Open();
    void Close();
    std::unique_ptr<TByteChannel> MakeChannel();

    void Step();
    TWait Collect(TVeskListItem& entry);
    TWait Judge(TVeskListItem& entry);
    TWait Overdue(TVeskListItem& entry);
    void Conclude();
    void Send(TVeskListItem& entry);
    void Transmit(TVeskListItem& entry, const TVeskRequest& request);

    void HandleReply(TVeskListItem& entry);
    bool Parse(TParsed& p);
    void Accept(TVeskListItem& entry);
    void Skip(TVeskListItem& entry, const std::string& why);
    void Dispatch(TVeskListItem& entry, TParsed& p);
    void RaiseComm(const TVeskListItem& entry, TLinkState state);

    void HttpConnect(bool connected);
    // Gives up the entries whose request has cost a lost connection too
    // many, counted when the connection went.
    void GiveUpLost();
    void GiveUp(TVeskListItem& entry);
    bool Stopping() const { return FStopPending; }

    TVeskConType FConType { ctUnknown };
    std::string FSign;
    std::unique_ptr<TVeskGroup> FGroup;
    TVeskList* FList { nullptr };
    bool FActive { false };
    int FMaxError { DefaultMaxError };
    int FMaxConnect { DefaultMaxConnect };
    int FMaxTick { DefaultMaxTick };
    int FServerTimeout { DefaultServerTimeout };
    int FRemotePort { 0 };
    // The transport while active.
    std::unique_ptr<TByteChannel> FChannel;
    // What the last opening of the channel could not open, kept after the
    // channel is closed.
    std::string FOpenFailedPort;
    std::string FOpenFailure;
    int FTickCount { 0 };
    TVeskReply FReply;
    const TVeskEvents* FEvents { this };
    bool FTicking { false };
    bool FStopPending { false };
    // Entries whose request reached the attempt limit with a lost
    // connection. The loss is reported from the socket's own notification,
    // where no handler may switch the poller off, so they are given up at
    // the start of the next tick.
    std::vector<TVeskListItem*> FLostAtLimit;
    std::string FLogFileName { "vesk.log" };
    TDebugLog FLog { FLogFileName };
};
