#include "devices/ivesk.h"

#include "platform/net/udp.h"
#include "protocol/xcomm_port.h"

#include <algorithm>
#include <climits>

namespace ivesk {

namespace {

int Saturated(int n)
{
    return n < INT_MAX ? n + 1 : n;
}

}

// Marks the tick as running and lets it go, unless a handler freed the
// component meanwhile.
class TIVesk::TTickScope final {
public:
    explicit TTickScope(TIVesk& owner)
        : FOwner(owner)
        , FAlive(owner.FAlive)
    {
        owner.FInTick = true;
        owner.FTickGeneration = owner.FGeneration;
    }
    ~TTickScope()
    {
        if (*FAlive)
            FOwner.FInTick = false;
    }
    TTickScope(const TTickScope&) = delete;
    TTickScope& operator=(const TTickScope&) = delete;

private:
    TIVesk& FOwner;
    std::shared_ptr<bool> FAlive;
};

TIVesk::TIVesk(TComponent* AOwner)
    : TComponent(AOwner)
    , FUdp(std::make_unique<TNMUDP>(nullptr))
{
    FUdp->SetRemoteHost("127.0.0.1");
    FUdp->SetRemotePort(FRemotePort);
    FUdp->OnDataReceived = [this](TObject*, int bytes, const std::string&, int) { DataReceived(bytes); };
    FUdp->OnBufferInvalid = [this](bool& handled) {
        handled = true;
        DebugPrint("invalid UDP buffer");
    };
    FUdp->OnInvalidHost = [this](bool& handled) {
        handled = true;
        DebugPrint("invalid UDP host");
    };
}

TIVesk::~TIVesk()
{
    // The port is left alone: it is its owner's, and when one owner frees
    // both it may already be gone.
    *FAlive = false;
}

void TIVesk::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Polling stops with it rather than turning to UDP.
    if (operation == TOperation::opRemove && component == FComm) {
        SetComm(nullptr);
        FActive = false;
    }
}

void TIVesk::DataReceived(int bytes)
{
    FUdpBytes = std::min(FUdpBytes + std::max(bytes, 0), TNMUDP::HoldLimit);
}

void TIVesk::SetActive(bool active)
{
    ++FGeneration;
    FInFlight = false;
    if (!active) {
        if (FComm)
            FComm->Close();
        FActive = false;
        return;
    }
    if (!FList)
        return;
    FLastError.clear();
    if (FComm) {
        if (FList->GetCount() > 0) {
            FComm->Open();
            if (!FComm->GetActive()) {
                FLastError = "The serial port COM" + std::to_string(FComm->GetPortNum())
                    + " did not open: " + FComm->GetLastError();
                DebugPrint(FLastError);
                return;
            }
        }
    } else {
        if (!FUdp->GetBound() || FUdp->GetLocalPort() != FLocalPort)
            FUdp->SetLocalPort(FLocalPort);
        if (!FUdp->GetBound()) {
            FLastError = FUdp->GetLastError();
            DebugPrint(FLastError);
            return;
        }
        // Bytes that came while off belong to no request.
        int stale = FUdp->GetPendingBytes();
        std::vector<uint8_t> drop(static_cast<size_t>(stale));
        FUdp->ReadBuffer(drop.data(), stale, stale);
        FUdpBytes = 0;
    }
    FList->Reset();
    FTick = 0;
    FReply.Clear();
    FActive = true;
}

void TIVesk::SetMaxError(int n) { FMaxError = std::clamp(n, MinLimit, MaxLimit); }
void TIVesk::SetMaxConnect(int n) { FMaxConnect = std::clamp(n, MinLimit, MaxLimit); }
void TIVesk::SetMaxTick(int n) { FMaxTick = std::clamp(n, MinLimit, MaxLimit); }

void TIVesk::SetComm(TXCommPort* comm)
{
    if (comm == FComm)
        return;
    ++FGeneration;
    FInFlight = false;
    FComm = comm;
}

void TIVesk::SetList(TVeskList* list)
{
    if (list == FList)
        return;
    ++FGeneration;
    FInFlight = false;
    FList = list;
}

void TIVesk::SetRemotePort(int port)
{
    FRemotePort = port;
    FUdp->SetRemotePort(port);
}

int TIVesk::GetWaitingBytes() const
{
    return FComm ? FComm->GetInQueCount() : FUdpBytes;
}

bool TIVesk::CheckState() const
{
    return FActive && FList && FList->GetCount() > 0 && (!FComm || FComm->GetActive());
}

bool TIVesk::AddRequest(int id, const TVeskRequest& request)
{
    if (!CheckState())
        return false;
    TVeskListItem* entry = Entry(id);
    if (!entry)
        return false;
    entry->AddRequest(request);
    return true;
}

bool TIVesk::Still(int id) const
{
    return FGeneration == FTickGeneration && CheckState() && Entry(id);
}

template<typename F, typename... A>
bool TIVesk::Raise(const F& event, int id, A&&... args)
{
    std::shared_ptr<bool> alive = FAlive;
    if (F handler = event)
        handler(this, id, std::forward<A>(args)...);
    return *alive && Still(id);
}

void TIVesk::TimerTick()
{
    // A handler that ticks again gets nothing: one request in flight.
    if (FInTick || !CheckState())
        return;
    TVeskListItem* entry = FList->GetItem();
    if (!entry)
        return;
    TTickScope scope(*this);
    int id = entry->GetId();
    if (FInFlight && FInFlightId == id && entry->GetRequest()) {
        Receive(id);
        return;
    }
    // Nothing on its way for this entry (the first tick after activation,
    // or a handler took the previous entry away): its request goes now.
    FTick = 0;
    FReply.Clear();
    if (!entry->GetRequest())
        entry->NextRequest();
    Send(id);
}

bool TIVesk::ReadTransport(uint8_t* buffer, int& count)
{
    // A port that has not sent the request yet cannot have an answer; the
    // tick still counts toward MaxTick, so a port that never drains still
    // sends the controller offline.
    if (FComm && FComm->GetOutQueCount() > 0)
        return false;
    int waiting = GetWaitingBytes();
    if (waiting <= 0)
        return false;
    int want = std::min(waiting, MaxReadPerTick);
    count = 0;
    if (FComm) {
        if (!FComm->Read(buffer, want, &count))
            count = 0;
    } else {
        count = want;
        FUdp->ReadBuffer(buffer, want, count);
        FUdpBytes = std::max(FUdpBytes - count, 0);
        if (count == 0)
            FUdpBytes = 0;
    }
    return count > 0;
}

void TIVesk::Receive(int id)
{
    uint8_t buffer[MaxReadPerTick + 1];
    int count = 0;
    if (!ReadTransport(buffer, count)) {
        Wait(id);
        return;
    }
    if (!VeskWhole(FReply.Acquire(buffer, count))) {
        Wait(id);
        return;
    }
    // The whole reply is judged from a copy and the buffer is emptied at
    // once: a handler may end the tick before Advance, and the bytes of a
    // later tick must begin a new reply, not find this one done. The copy
    // is also what the handlers get: what they do to the component cannot
    // change it under the parsers.
    TVeskReply reply = FReply;
    FReply.Clear();
    reply.SetPacked(false);
    TVeskListItem* entry = Entry(id);
    if (!reply.GetValid()) {
        DebugPrint(">> " + reply.GetAsString() + "bad CRC");
        if (CheckMaxError(id))
            Advance();
        return;
    }
    if (reply.GetAddr() != entry->GetRequest()->GetBuf(1)) {
        DebugPrint(">> " + reply.GetAsString() + "bad address");
        if (CheckMaxError(id))
            Advance();
        return;
    }
    DebugPrint(">> " + reply.GetAsString());
    entry->SetErrorCount(0);
    entry->SetAttemptCount(0);
    FTick = 0;
    if (entry->GetState() != vsOnline) {
        entry->SetState(vsOnline);
        if (!Raise(OnComm, id, true))
            return;
    }
    if (!HandleReply(id, reply))
        return;
    Advance();
}

void TIVesk::Wait(int id)
{
    ++FTick;
    if (FTick < FMaxTick)
        return;
    int ticks = FTick;
    std::string partial = FReply.GetAsString();
    if (!CheckMaxConnect(id))
        return;
    DebugPrint(">> " + partial + "not complete on " + std::to_string(ticks) + " tick");
    // The request stays current and goes again at the entry's next turn.
    Advance();
}

void TIVesk::Advance()
{
    FReply.Clear();
    FTick = 0;
    FInFlight = false;
    FList->Next();
    TVeskListItem* entry = FList->GetItem();
    if (!entry)
        return;
    if (!entry->GetRequest())
        entry->NextRequest();
    Send(entry->GetId());
}

void TIVesk::Send(int id)
{
    TVeskRequest announced = *Entry(id)->GetRequest();
    if (!Raise(OnRequest, id, announced))
        return;
    // The request stays unpacked for pairing; a packed copy goes out.
    TVeskListItem* entry = Entry(id);
    if (!entry->GetRequest())
        entry->NextRequest();
    TVeskRequest packed = *entry->GetRequest();
    packed.SetPacked(true);
    if (FComm) {
        FComm->Write(packed.GetPtr(), packed.GetLen());
    } else {
        FUdp->SetRemoteHost(entry->GetAddrMask() + "." + std::to_string(entry->GetAddr()));
        std::shared_ptr<bool> alive = FAlive;
        FUdp->SendBuffer(packed.GetPtr(), packed.GetLen());
        if (!*alive)
            return;
    }
    FInFlight = true;
    FInFlightId = id;
    DebugPrint("<< " + packed.GetAsString());
}

bool TIVesk::HandleReply(int id, const TVeskReply& reply)
{
    TVeskRequest request = *Entry(id)->GetRequest();
    bool paired = TVeskRequest::Pairs(request.GetBuf(3), reply.GetBuf(3));
    if (!paired) {
        if (!CheckMaxError(id))
            return false;
    } else {
        // Passed as false and not consulted: the dispatch by reply code
        // always follows.
        bool processed = false;
        if (!Raise(OnReply, id, reply, processed))
            return false;
        if (!Dispatch(id, reply, request))
            return false;
    }
    // Answered, well or not: the entry moves on to its next request.
    Entry(id)->NextRequest();
    return true;
}

bool TIVesk::Dispatch(int id, const TVeskReply& source, const TVeskRequest& request)
{
    // Each case parses into locals and raises its event; a reply that does
    // not parse counts as an error.
    TVeskReply reply = source;
    switch (reply.GetBuf(3)) {
    case repOk:
        return Raise(OnOk, id, request);
    case repStat: {
        TVeskStat d;
        return reply.AsStat(d) ? Raise(OnStat, id, d) : CheckMaxError(id);
    }
    case repEvent: {
        TVeskEvent d;
        return reply.AsEvent(d) ? Raise(OnEvent, id, d) : CheckMaxError(id);
    }
    case repRdrModes: {
        TVeskRdrModes d;
        return reply.AsRdrModes(d) ? Raise(OnRdrModes, id, d) : CheckMaxError(id);
    }
    case repDbCell: {
        int cell = 0;
        TVeskDbCellData d;
        return reply.AsDbCell(cell, d) ? Raise(OnDbCell, id, cell, d) : CheckMaxError(id);
    }
    case repTime: {
        TDateTime dt = NullDate;
        return reply.AsTime(dt) ? Raise(OnTime, id, dt) : CheckMaxError(id);
    }
    case repHoliday: {
        int holiday = 0, flags = 0;
        TDateTime date = NullDate;
        return reply.AsHoliday(holiday, flags, date) ? Raise(OnHoliday, id, holiday, flags, date) : CheckMaxError(id);
    }
    case repTimeZone: {
        int zone = 0;
        TVeskTzData d;
        return reply.AsTimeZone(zone, d) ? Raise(OnTimeZone, id, zone, d) : CheckMaxError(id);
    }
    case repRdrCfg: {
        int reader = 0;
        TVeskRdrCfgData d;
        return reply.AsRdrCfg(reader, d) ? Raise(OnRdrCfg, id, reader, d) : CheckMaxError(id);
    }
    case repCfg: {
        TVeskCfgData d;
        return reply.AsCfg(d) ? Raise(OnCfg, id, d) : CheckMaxError(id);
    }
    case repLink: {
        int link = 0;
        TVeskLinkData d;
        return reply.AsLink(link, d) ? Raise(OnLink, id, link, d) : CheckMaxError(id);
    }
    case repMem: {
        int memAddr = 0;
        std::vector<uint8_t> bytes;
        if (!reply.AsMem(memAddr, bytes))
            return CheckMaxError(id);
        return Raise(OnMem, id, memAddr, static_cast<int>(bytes.size()), bytes.data());
    }
    case repLocat: {
        int cell = 0, area = 0;
        return reply.AsLocat(cell, area) ? Raise(OnLocat, id, cell, area) : CheckMaxError(id);
    }
    case repError:
        return Raise(OnError, id, request) && CheckMaxError(id);
    default:
        return true; // the information reply raises nothing further
    }
}

bool TIVesk::CheckMaxError(int id)
{
    TVeskListItem* entry = Entry(id);
    entry->SetErrorCount(Saturated(entry->GetErrorCount()));
    if (entry->GetErrorCount() <= FMaxError || entry->GetState() == vsOffline)
        return true;
    DebugPrint("************* DISCONNECT BY MAX ERROR " + std::to_string(entry->GetErrorCount()) + " ************");
    return GoOffline(id);
}

bool TIVesk::CheckMaxConnect(int id)
{
    TVeskListItem* entry = Entry(id);
    entry->SetAttemptCount(Saturated(entry->GetAttemptCount()));
    if (entry->GetAttemptCount() <= FMaxConnect || entry->GetState() == vsOffline)
        return true;
    std::string line = "************* DISCONNECT BY MAX CONNECT " + std::to_string(entry->GetAttemptCount()) + " ************";
    if (!GoOffline(id))
        return false;
    DebugPrint(line);
    return true;
}

bool TIVesk::GoOffline(int id)
{
    TVeskListItem* entry = Entry(id);
    entry->SetState(vsOffline);
    entry->SetErrorCount(0);
    entry->SetAttemptCount(0);
    return Raise(OnComm, id, false);
}

}
