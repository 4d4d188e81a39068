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

void TIVesk::Notification(TComponent* component)
{
    // Polling stops with it rather than turning to UDP.
    if (component == FComm) {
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
    FReply.Acquire(buffer, count);
    if (FReply.GetIncomplete()) {
        Wait(id);
        return;
    }
    FReply.SetPacked(false);
    TVeskListItem* entry = Entry(id);
    if (!FReply.GetValid()) {
        DebugPrint(">> " + FReply.GetAsString() + "bad CRC");
        if (CheckMaxError(id))
            Advance();
        return;
    }
    if (FReply.GetAddr() != entry->GetRequest()->GetBuf(1)) {
        DebugPrint(">> " + FReply.GetAsString() + "bad address");
        if (CheckMaxError(id))
            Advance();
        return;
    }
    DebugPrint(">> " + FReply.GetAsString());
    entry->SetErrorCount(0);
    entry->SetAttemptCount(0);
    FTick = 0;
    if (entry->GetState() != vsOnline) {
        entry->SetState(vsOnline);
        if (!Raise(OnComm, id, true))
            return;
    }
    // Handlers get the reply as it came; what they do to the component
    // cannot change it under the parsers.
    TVeskReply reply = FReply;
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
    TVeskReply reply = source;
    bool parsed = true;
    bool go = true;
    switch (reply.GetBuf(3)) {
    case repOk:
        go = Raise(OnOk, id, request);
        break;
    case repStat: {
        TVeskStat d;
        parsed = reply.AsStat(d) && (go = Raise(OnStat, id, d), true);
        break;
    }
    case repEvent: {
        TVeskEvent d;
        parsed = reply.AsEvent(d) && (go = Raise(OnEvent, id, d), true);
        break;
    }
    case repRdrModes: {
        TVeskRdrModes d;
        parsed = reply.AsRdrModes(d) && (go = Raise(OnRdrModes, id, d), true);
        break;
    }
    case repDbCell: {
        int cell = 0;
        TVeskDbCellData d;
        parsed = reply.AsDbCell(cell, d) && (go = Raise(OnDbCell, id, cell, d), true);
        break;
    }
    case repTime: {
        TDateTime dt = NullDate;
        parsed = reply.AsTime(dt) && (go = Raise(OnTime, id, dt), true);
        break;
    }
    case repHoliday: {
        int holiday = 0, flags = 0;
        TDateTime date = NullDate;
        parsed = reply.AsHoliday(holiday, flags, date) && (go = Raise(OnHoliday, id, holiday, flags, date), true);
        break;
    }
    case repTimeZone: {
        int zone = 0;
        TVeskTzData d;
        parsed = reply.AsTimeZone(zone, d) && (go = Raise(OnTimeZone, id, zone, d), true);
        break;
    }
    case repRdrCfg: {
        int reader = 0;
        TVeskRdrCfgData d;
        parsed = reply.AsRdrCfg(reader, d) && (go = Raise(OnRdrCfg, id, reader, d), true);
        break;
    }
    case repCfg: {
        TVeskCfgData d;
        parsed = reply.AsCfg(d) && (go = Raise(OnCfg, id, d), true);
        break;
    }
    case repLink: {
        int link = 0;
        TVeskLinkData d;
        parsed = reply.AsLink(link, d) && (go = Raise(OnLink, id, link, d), true);
        break;
    }
    case repMem: {
        int memAddr = 0;
        std::vector<uint8_t> bytes;
        parsed = reply.AsMem(memAddr, bytes)
            && (go = Raise(OnMem, id, memAddr, static_cast<int>(bytes.size()), bytes.data()), true);
        break;
    }
    case repLocat: {
        int cell = 0, area = 0;
        parsed = reply.AsLocat(cell, area) && (go = Raise(OnLocat, id, cell, area), true);
        break;
    }
    case repError:
        if (!Raise(OnError, id, request))
            return false;
        return CheckMaxError(id);
    default:
        break; // the information reply raises nothing further
    }
    if (!go)
        return false;
    return parsed || CheckMaxError(id);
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
