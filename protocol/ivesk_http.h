#pragma once

#include "platform/core/component.h"
#include "protocol/vesk_events.h"
#include "protocol/vesk_poller.h"

#include <memory>
#include <string>
#include <vector>

// The component that windows place to talk to controllers. It takes a
// controller list from its owner, makes one poller per transport from it
// (CreatePollers), forwards the owner's timer ticks to every poller, lets
// callers queue requests by entry id and reports every result through the
// 18 events of TVeskEvents, raised with the poller as Sender.
//
// The usual road: SetList(list); list->Add(entry id 0); CreatePollers();
// over HTTP fill the entry's FLogin and FPassword; SetActive(true); call
// TimerTick from a window timer; wait for OnComm(0, 1); queue requests with
// AddRequest(0, request); take the results from the typed events; count the
// entry's FCommands for progress; SetActive(false) at the end.
//
// A handler may switch the component off, clear it or make new pollers:
// inside a tick this takes effect once the poller's tick has returned, and
// pollers let go meanwhile are freed after the whole tick. Freeing the
// component itself is its owner's business, outside its handlers.
class TIVeskhttp final : public TComponent, public TVeskEvents {
public:
    // Local UDP ports handed to entries that name none: one block of 16.
    static constexpr int FirstUdpPort = 2048;
    static constexpr int LastUdpPort = 2063;

    explicit TIVeskhttp(TComponent* AOwner);
    ~TIVeskhttp() override;

    bool GetActive() const { return FActive; }
    // Activates or deactivates every poller in order: activation opens the
    // transports and resets every entry, deactivation closes them, reports
    // online entries down and resets every entry.
    void SetActive(bool active);

    TVeskList* GetList() const { return FList; }
    // The list stays its owner's; the pollers serve its entries.
    void SetList(TVeskList* list);

    // Deletes the pollers and makes one per serial port, UDP port and HTTP
    // host of the list (and one for proxy entries), in that order. UDP
    // entries without a port are given one from 2048 to 2063. False when
    // the list names no transport.
    bool CreatePollers();
    // False when a poller of that type and sign exists.
    bool AddPoller(TVeskConType conType, const std::string& sign);
    int GetPollerCount() const { return static_cast<int>(FPollers.size()); }
    TVeskPoller* GetPoller(int i) const;

    // The entry with that id takes the request over (request becomes null);
    // false, and the caller keeps it, when there is no list, no request or
    // no such entry.
    bool AddRequest(int id, std::unique_ptr<TVeskRequest>& request);

    // The first poller whose transport could not open its local end at the
    // last activation: its port and the system's reason. False when every
    // one opened.
    bool GetOpenFailure(std::string& port, std::string& reason) const;

    // One step of every poller in order, while active.
    void TimerTick();

    int GetServerTimeout() const { return FServerTimeout; }
    // Passed to every poller, which keeps it within 3 to 300 s and gives it
    // to its HTTP transport as the answer delay.
    void SetServerTimeout(int seconds);

    // Every poller reloads its group from the list.
    void Reload();
    // Deactivates and deletes every poller.
    void Clear();

    // Name the proxy poller; the name and password are kept, not used.
    std::string ProxyAddress;
    int ProxyPort { 0 };
    std::string ProxyName;
    std::string ProxyPass;

private:
    class TCallGuard;
    void DropPollers();
    std::vector<TVeskPoller*> Snapshot() const;

    bool FActive { false };
    TVeskList* FList { nullptr };
    int FServerTimeout { TVeskPoller::DefaultServerTimeout };
    std::vector<std::unique_ptr<TVeskPoller>> FPollers;
    // Pollers let go while a call into them is on the stack, freed once the
    // outermost call has returned.
    std::vector<std::unique_ptr<TVeskPoller>> FDropped;
    int FCallDepth { 0 };
    // Changes whenever the set of pollers does, so that a tick stops
    // walking a set that a handler replaced.
    unsigned FGeneration { 0 };
};
