/*
 * Owns a set of pollers, builds it from the controller list and passes activation, list changes,
 * ticks and time-outs on to it. Pollers raise events whose handlers may call back into this
 * component and replace the set in mid-loop. For that reason removed pollers move to FDropped, a
 * TCallGuard holds off their destruction, and loops that may raise events walk a Snapshot or watch
 * FGeneration. SetList has to come before CreatePollers, which without a list only clears.
 */
#include "protocol/ivesk_http.h"

#include <algorithm>

// Counts the calls into the pollers that may raise events; pollers let go
// meanwhile are freed when the outermost call returns.
class TIVeskhttp::TCallGuard final {
public:
    explicit TCallGuard(TIVeskhttp& owner)
        : FOwner(owner)
    {
        ++FOwner.FCallDepth;
    }
    ~TCallGuard()
    {
        if (--FOwner.FCallDepth == 0)
            FOwner.FDropped.clear();
    }
    // A copy would lower FCallDepth a second time and free pollers that are still in use.
    TCallGuard(const TCallGuard&) = delete;
    TCallGuard& operator=(const TCallGuard&) = delete;

private:
    TIVeskhttp& FOwner;
};

TIVeskhttp::TIVeskhttp(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TIVeskhttp::~TIVeskhttp()
{
    SetActive(false);
    FDropped.clear();
    FPollers.clear();
}

void TIVeskhttp::SetActive(bool active)
{
    if (active == FActive)
        return;
    // Set before the pollers are called, so a handler that asks for the state, or repeats the same
    // call, meets the new value and returns early.
    FActive = active;
    TCallGuard guard(*this);
    // A handler raised by a poller's switch-off may clear the pollers; they
    // then wait in FDropped until the guard lets go, so the snapshot stays
    // good.
    for (TVeskPoller* p : Snapshot())
        p->SetActive(active);
}

std::vector<TVeskPoller*> TIVeskhttp::Snapshot() const
{
    std::vector<TVeskPoller*> all;
    for (const auto& p : FPollers)
        all.push_back(p.get());
    return all;
}

// Existing pollers are only handed the new list; transports that it names for the first time need
// CreatePollers.
void TIVeskhttp::SetList(TVeskList* list)
{
    if (list == FList)
        return;
    FList = list;
    TCallGuard guard(*this);
    for (TVeskPoller* p : Snapshot())
        p->SetList(list);
}

TVeskPoller* TIVeskhttp::GetPoller(int i) const
{
    if (i < 0 || i >= GetPollerCount())
        return nullptr;
    return FPollers[static_cast<size_t>(i)].get();
}

// Raising FGeneration stops a TimerTick that is walking the old set. Callers hold a guard, whose
// release frees what is moved here.
void TIVeskhttp::DropPollers()
{
    ++FGeneration;
    for (auto& p : FPollers)
        FDropped.push_back(std::move(p));
    FPollers.clear();
}

void TIVeskhttp::Clear()
{
    // This guard encloses the one inside SetActive, so pollers dropped by a handler stay alive
    // until the whole clearing is done.
    TCallGuard guard(*this);
    SetActive(false);
    // Also those a handler's earlier switch-off or clearing left behind.
    for (TVeskPoller* p : Snapshot())
        p->SetActive(false);
    DropPollers();
}

bool TIVeskhttp::GetOpenFailure(std::string& port, std::string& reason) const
{
    for (const auto& p : FPollers)
        if (p->GetOpenFailure(port, reason))
            return true;
    return false;
}

// Clear leaves FActive false, so the new pollers start switched off and SetActive(true) has to
// follow.
bool TIVeskhttp::CreatePollers()
{
    Clear();
    if (!FList)
        return false;
    std::vector<int> serialPorts;
    std::vector<int> udpPorts;
    std::vector<std::string> hosts;
    bool proxy = false;
    int nextUdp = FirstUdpPort;
    auto addOnce = [](auto& seen, const auto& value) {
        if (std::find(seen.begin(), seen.end(), value) == seen.end())
            seen.push_back(value);
    };
    for (int i = 0; i < FList->GetCount(); ++i) {
        TVeskListItem* entry = FList->GetItems(i);
        switch (entry->FConType) {
        case ctDirect:
            addOnce(serialPorts, entry->FPort);
            break;
        case ctUDP:
            // Three entries without a port get 2048, 2049 and 2050. After 2063 the count returns
            // to 2048, so a seventeenth entry shares the first one's port, and addOnce then yields
            // one poller for both. The port is written into the entry, so a later run finds it set
            // and keeps it.
            if (entry->FPort == 0) {
                entry->FPort = nextUdp;
                nextUdp = nextUdp == LastUdpPort ? FirstUdpPort : nextUdp + 1;
            }
            addOnce(udpPorts, entry->FPort);
            break;
        case ctHTTP:
            addOnce(hosts, entry->FHost);
            break;
        case ctHTTPProxy:
            proxy = true;
            break;
        case ctUnknown:
            break;
        }
    }
    for (int port : serialPorts)
        AddPoller(ctDirect, std::to_string(port));
    for (int port : udpPorts)
        AddPoller(ctUDP, std::to_string(port));
    for (const std::string& host : hosts)
        AddPoller(ctHTTP, host);
    if (proxy)
        AddPoller(ctHTTPProxy, ProxyAddress + ":" + std::to_string(ProxyPort));
    return !FPollers.empty();
}

bool TIVeskhttp::AddPoller(TVeskConType conType, const std::string& sign)
{
    for (const auto& p : FPollers)
        if (p->GetControllerType() == conType && p->GetSign() == sign)
            return false;
    auto poller = std::make_unique<TVeskPoller>(conType, sign, FList);
    // Every poller, the first included, answers to the component's time-out.
    poller->SetServerTimeout(FServerTimeout);
    poller->SetEventSource(this);
    // The plain pointer stays good through activation even if a handler clears FPollers, because
    // the guard keeps dropped pollers alive.
    TVeskPoller* added = poller.get();
    FPollers.push_back(std::move(poller));
    ++FGeneration;
    TCallGuard guard(*this);
    added->SetActive(FActive);
    return true;
}

bool TIVeskhttp::AddRequest(int id, std::unique_ptr<TVeskRequest>& request)
{
    if (!FList || !request)
        return false;
    // The request is moved only once its entry is found, so on failure the caller still owns it.
    TVeskListItem* entry = FList->FindById(id);
    if (!entry)
        return false;
    entry->AddRequest(std::move(request));
    return true;
}

void TIVeskhttp::TimerTick()
{
    if (!FActive)
        return;
    TCallGuard guard(*this);
    unsigned generation = FGeneration;
    // The conditions are checked again after each poller's tick, since its handlers may have
    // switched the component off or changed the set. Pollers not reached then wait for the next
    // tick.
    for (size_t i = 0; i < FPollers.size() && FActive && generation == FGeneration; ++i)
        FPollers[i]->TimerTick();
}

void TIVeskhttp::SetServerTimeout(int seconds)
{
    // Kept as well as passed on, because AddPoller gives it to pollers made later.
    FServerTimeout = seconds;
    for (const auto& p : FPollers)
        p->SetServerTimeout(seconds);
}

void TIVeskhttp::Reload()
{
    TCallGuard guard(*this);
    for (TVeskPoller* p : Snapshot())
        p->Reload();
}
