#pragma once

#include "devices/ivesk_list.h"
#include "platform/core/component.h"
#include "platform/core/debug_log.h"

#include <functional>
#include <memory>
#include <string>

class TNMUDP;
class TXCommPort;

namespace ivesk {

using TVeskRequestEvent = std::function<void(TObject* Sender, int id, const TVeskRequest& request)>;
using TVeskReplyEvent = std::function<void(TObject* Sender, int id, const TVeskReply& reply, bool& processed)>;
using TVeskCommEvent = std::function<void(TObject* Sender, int id, bool online)>;
using TVeskStatEvent = std::function<void(TObject* Sender, int id, const TVeskStat& data)>;
using TVeskEventEvent = std::function<void(TObject* Sender, int id, const TVeskEvent& data)>;
using TVeskRdrModesEvent = std::function<void(TObject* Sender, int id, const TVeskRdrModes& data)>;
using TVeskDbCellEvent = std::function<void(TObject* Sender, int id, int cell, const TVeskDbCellData& data)>;
using TVeskTimeEvent = std::function<void(TObject* Sender, int id, TDateTime dt)>;
using TVeskHolidayEvent = std::function<void(TObject* Sender, int id, int holiday, int flags, TDateTime hdate)>;
using TVeskTimeZoneEvent = std::function<void(TObject* Sender, int id, int timezone, const TVeskTzData& data)>;
using TVeskRdrCfgEvent = std::function<void(TObject* Sender, int id, int rdrnum, const TVeskRdrCfgData& data)>;
using TVeskCfgEvent = std::function<void(TObject* Sender, int id, const TVeskCfgData& data)>;
using TVeskLinkEvent = std::function<void(TObject* Sender, int id, int link, const TVeskLinkData& data)>;
using TVeskMemEvent = std::function<void(TObject* Sender, int id, int memid, int size, const uint8_t* data)>;
using TVeskLocatEvent = std::function<void(TObject* Sender, int id, int cell, int area)>;

// The earlier generation's protocol component. It polls the controllers of
// a list its owner assigns, one request in flight for the whole list, over
// a serial port when Comm is set and otherwise over UDP (local and remote
// port 2048, the controller at its entry's prefix + "." + address). The
// owner calls TimerTick from a timer and queues requests with AddRequest;
// replies come back through the events below, each with the entry's id.
//
// A controller is declared offline after more than MaxError bad replies or
// more than MaxConnect requests left without a complete reply within
// MaxTick ticks, and online again at its next good reply; either way it
// keeps its turn and its queued requests.
//
// A handler may delete entries, clear the list, switch the component off,
// change Comm or free the component: the tick stops touching anything once
// the entry it served is gone or the component changed under it.
class TIVesk final : public TComponent {
public:
    static constexpr int DefaultPort = 2048;
    // Bytes taken from the transport in one tick; the rest wait for the next.
    static constexpr int MaxReadPerTick = 511;
    static constexpr int MinLimit = 1;
    static constexpr int MaxLimit = 100;

    explicit TIVesk(TComponent* AOwner);
    ~TIVesk() override;

    bool GetActive() const { return FActive; }
    // On: ignored without a list; opens the serial port (with entries in
    // the list) or binds the UDP port, and stays off when that fails
    // (GetLastError says why); then resets the list. Off: closes the port.
    void SetActive(bool active);
    int GetMaxError() const { return FMaxError; }
    void SetMaxError(int n);
    int GetMaxConnect() const { return FMaxConnect; }
    void SetMaxConnect(int n);
    int GetMaxTick() const { return FMaxTick; }
    void SetMaxTick(int n);
    TXCommPort* GetComm() const { return FComm; }
    // The port stays its owner's; null: UDP.
    void SetComm(TXCommPort* comm);

    TVeskList* GetList() const { return FList; }
    // The list stays its owner's.
    void SetList(TVeskList* list);

    // The ports of the UDP transport, 2048 both unless changed before
    // activation.
    int GetLocalPort() const { return FLocalPort; }
    void SetLocalPort(int port) { FLocalPort = port; }
    int GetRemotePort() const { return FRemotePort; }
    void SetRemotePort(int port);

    // Why the last activation failed; empty after a good one.
    const std::string& GetLastError() const { return FLastError; }
    // Lines go to the file only when it exists; "vesk.txt" in the working
    // folder unless changed.
    void SetLogFileName(const std::string& name) { FLog = TDebugLog(name); }

    // Received bytes the next tick will find: the serial input queue, or
    // what the UDP socket announced.
    int GetWaitingBytes() const;

    // Active, a list with an entry, and no serial port or an open one.
    bool CheckState() const;
    // Queues a copy for the entry with that id; false when the state check
    // fails or there is no such entry.
    bool AddRequest(int id, const TVeskRequest& request);
    // One step of the poll.
    void TimerTick();

    TVeskRequestEvent OnRequest;
    TVeskReplyEvent OnReply;
    TVeskCommEvent OnComm;
    TVeskStatEvent OnStat;
    TVeskEventEvent OnEvent;
    TVeskRdrModesEvent OnRdrModes;
    TVeskDbCellEvent OnDbCell;
    TVeskTimeEvent OnTime;
    TVeskHolidayEvent OnHoliday;
    TVeskTimeZoneEvent OnTimeZone;
    TVeskRdrCfgEvent OnRdrCfg;
    TVeskCfgEvent OnCfg;
    TVeskLinkEvent OnLink;
    TVeskMemEvent OnMem;
    TVeskLocatEvent OnLocat;
    TVeskRequestEvent OnOk;
    TVeskRequestEvent OnError;

protected:
    // A port freed by the owner both share is let go, and polling stops.
    void Notification(TComponent* component, TOperation operation) override;

private:
    class TTickScope;

    // The steps of a tick; each returns false once the tick must stop.
    void Receive(int id);
    bool ReadTransport(uint8_t* buffer, int& count);
    void Wait(int id);
    void Advance();
    void Send(int id);
    bool HandleReply(int id, const TVeskReply& reply);
    bool Dispatch(int id, const TVeskReply& reply, const TVeskRequest& request);
    bool CheckMaxError(int id);
    bool CheckMaxConnect(int id);
    bool GoOffline(int id);
    // Runs a handler from a copy (it may free this component and with it
    // the closure), then says whether the tick may go on with the entry.
    template<typename F, typename... A>
    bool Raise(const F& event, int id, A&&... args);
    bool Still(int id) const;
    TVeskListItem* Entry(int id) const { return FList ? FList->FindById(id) : nullptr; }
    void DebugPrint(const std::string& line) { FLog.Write(line); }
    void DataReceived(int bytes);

    std::unique_ptr<TNMUDP> FUdp;
    TVeskList* FList { nullptr };
    TXCommPort* FComm { nullptr };
    int FUdpBytes { 0 };
    TVeskReply FReply;
    bool FActive { false };
    int FMaxError { 10 };
    int FMaxConnect { 10 };
    int FMaxTick { 10 };
    int FTick { 0 };
    int FLocalPort { DefaultPort };
    int FRemotePort { DefaultPort };
    // The entry whose request is on its way; none right after activation,
    // or when a handler changed the ground under the tick.
    bool FInFlight { false };
    int FInFlightId { 0 };
    // Changes with every activation, list and port change, so that a tick
    // notices that a handler changed the ground under it.
    unsigned FGeneration { 0 };
    unsigned FTickGeneration { 0 };
    bool FInTick { false };
    std::shared_ptr<bool> FAlive { std::make_shared<bool>(true) };
    std::string FLastError;
    TDebugLog FLog { "vesk.txt" };
};

}
