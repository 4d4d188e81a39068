#include "protocol/vesk_poller.h"

#include "platform/loop/event_loop.h"

#include "protocol/http_channel.h"
#include "protocol/serial_channel.h"
#include "protocol/tick_decision.h"
#include "protocol/udp_channel.h"

#include <algorithm>
#include <charconv>

TVeskPoller::TVeskPoller(TVeskConType conType, const std::string& sign, TVeskList* list)
    : TComponent(nullptr)
    , FConType(conType)
    , FSign(sign)
    , FGroup(std::make_unique<TVeskGroup>(conType, sign))
    , FList(list)
{
    FGroup->Load(list);
}

TVeskPoller::TVeskPoller()
    : TComponent(nullptr)
{
}

TVeskPoller::~TVeskPoller()
{
    FStopPending = false;
    FTicking = false;
    SetActive(false);
}

void TVeskPoller::SetMaxError(int n)
{
    FMaxError = std::clamp(n, MinLimit, MaxLimit);
}

void TVeskPoller::SetMaxConnect(int n)
{
    FMaxConnect = std::clamp(n, MinLimit, MaxLimit);
}

void TVeskPoller::SetMaxTick(int n)
{
    FMaxTick = std::clamp(n, MinLimit, MaxLimit);
}

void TVeskPoller::SetServerTimeout(int seconds)
{
    FServerTimeout = std::clamp(seconds, MinServerTimeout, MaxServerTimeout);
    if (auto* http = dynamic_cast<THttpChannel*>(FChannel.get()))
        http->SetDelay(FServerTimeout);
}

void TVeskPoller::SetLogFileName(const std::string& name)
{
    FLogFileName = name;
    FLog = TDebugLog(name);
    if (auto* http = dynamic_cast<THttpChannel*>(FChannel.get()))
        http->SetLogFileName(name);
}

void TVeskPoller::DebugPrint(const std::string& text)
{
    FLog.Write(text);
}

void TVeskPoller::SetActive(bool active)
{
    if (FTicking) {
        // A handler inside the tick: the tick finishes first (see TimerTick).
        FStopPending = !active && FActive;
        return;
    }
    if (active == FActive)
        return;
    FActive = active;
    if (active) {
        Open();
        return;
    }
    Close();
}

void TVeskPoller::SetList(TVeskList* list)
{
    if (list == FList)
        return;
    bool wasActive = FActive;
    SetActive(false);
    FList = list;
    if (FGroup)
        FGroup->Load(list);
    SetActive(wasActive);
}

void TVeskPoller::Reload()
{
    bool wasActive = FActive;
    SetActive(false);
    if (FGroup)
        FGroup->Load(FList);
    SetActive(wasActive);
}

namespace {

// A poller of no known connection type: nothing goes out and nothing comes
// back, so its entries simply time out.
class TNoChannel final : public TByteChannel {
public:
    void Open() override {}
    void Close() override {}
    void SendFrame(const TVeskListItem&, const uint8_t*, int) override {}
    bool OutputPending() override { return false; }
    int Arrived() const override { return 0; }
    int Take(uint8_t*, int) override { return 0; }
};

}

std::unique_ptr<TByteChannel> TVeskPoller::MakeChannel()
{
    auto log = [this](const std::string& text) { DebugPrint(text); };
    int number = 0;
    std::from_chars(FSign.data(), FSign.data() + FSign.size(), number);
    switch (FConType) {
    case ctDirect:
        return std::make_unique<TSerialChannel>(number, log);
    case ctUDP:
        return std::make_unique<TUdpChannel>(number, FRemotePort > 0 ? FRemotePort : ControllerUdpPort,
            [this]() -> const TVeskListItem* { return FGroup ? FGroup->Current() : nullptr; }, log);
    case ctHTTP:
    case ctHTTPProxy:
        return std::make_unique<THttpChannel>(FConType == ctHTTP ? FSign : std::string(), FRemotePort,
            FServerTimeout, FLogFileName, [this](bool connected) { HttpConnect(connected); }, log);
    case ctUnknown:
        break;
    }
    return std::make_unique<TNoChannel>();
}

void TVeskPoller::Open()
{
    FChannel = MakeChannel();
    FChannel->Open();
    FOpenFailedPort.clear();
    FOpenFailure.clear();
    FChannel->OpenFailure(FOpenFailedPort, FOpenFailure);
    FTickCount = 0;
    FReply.Clear();
    FLostAtLimit.clear();
    for (int i = 0; FGroup && i < FGroup->Count(); ++i)
        FGroup->Item(i)->Reset();
}

void TVeskPoller::Close()
{
    if (FChannel)
        FChannel->Close();
    FChannel.reset();
    FLostAtLimit.clear();
    for (int i = 0; FGroup && i < FGroup->Count(); ++i) {
        TVeskListItem* entry = FGroup->Item(i);
        if (entry->IsOnline()) {
            // The link is going down whatever the handler thinks of it: a
            // handler that throws is reported and the others still run.
            CallGuarded([&] { RaiseComm(*entry, TLinkState::Offline); });
        }
        entry->Reset();
    }
}

void TVeskPoller::RaiseComm(const TVeskListItem& entry, TLinkState state)
{
    // The event's state: 1 up, 0 down.
    if (TVeskCommEvent handler = FEvents->OnComm)
        handler(this, entry.FId, state == TLinkState::Online ? 1 : 0);
}

int TVeskPoller::GetArrivedBytes() const { return FChannel ? FChannel->Arrived() : 0; }

bool TVeskPoller::GetOpenFailure(std::string& port, std::string& reason) const
{
    if (FOpenFailedPort.empty())
        return false;
    port = FOpenFailedPort;
    reason = FOpenFailure;
    return true;
}

TXCommPort* TVeskPoller::GetComm() const
{
    auto* serial = dynamic_cast<TSerialChannel*>(FChannel.get());
    return serial ? serial->Port() : nullptr;
}

TNMUDP* TVeskPoller::GetUdp() const
{
    auto* udp = dynamic_cast<TUdpChannel*>(FChannel.get());
    return udp ? udp->Socket() : nullptr;
}

THTTP* TVeskPoller::GetHttp() const
{
    auto* http = dynamic_cast<THttpChannel*>(FChannel.get());
    return http ? http->Transport() : nullptr;
}

void TVeskPoller::HttpConnect(bool connected)
{
    if (FConType != ctHTTP || !FGroup)
        return;
    DebugPrint(connected ? "HTTP connected: login first" : "HTTP connection lost");
    // The entry whose request went out last, the only one waiting for an
    // answer. A reply that came before the connection went still answers
    // it: the request stays in flight for the next tick to judge.
    TVeskListItem* asked = FGroup->Current();
    bool answered = !connected && asked && asked->FRequest && FChannel && FChannel->Arrived() > 0;
    // Each connection starts with the login. A request that was waiting for
    // an answer goes back to the head of its queue to be sent once after
    // it, and the text of requests asked of the old connection is dropped,
    // so that no copies pile up and no stray replies follow.
    //
    // A connection lost while a request waited for its answer is a failed
    // attempt of that request. The count goes back to the queue with it and
    // the new login does not clear it, so a controller that drops the
    // connection on one request every time ends the run at the attempt
    // limit instead of being asked again for ever.
    for (int i = 0; i < FGroup->Count(); ++i) {
        TVeskListItem* entry = FGroup->Item(i);
        entry->FNeedLogin = true;
        if (answered && entry == asked)
            continue;
        if (!connected && entry == asked && entry->FRequest && SilenceGivesUp(++entry->FAttempts, FMaxConnect))
            FLostAtLimit.push_back(entry);
        else if (entry->FRequest && entry->FRequest->GetCode() != vcSetLogin)
            entry->ReturnRequest();
        entry->FRequest.reset();
    }
    if (auto* http = dynamic_cast<THttpChannel*>(FChannel.get()))
        http->DropUnsent();
    if (answered)
        return;
    FReply.Clear();
    FTickCount = 0;
}
