// The poller's tick: collect what arrived for the request in flight, judge
// it, raise its event, count failures, send the next request.

#include "protocol/vesk_poller.h"

#include "platform/core/scope_exit.h"
#include "protocol/byte_channel.h"
#include "protocol/tick_decision.h"

#include <algorithm>
#include <array>
#include <vector>

// What one reply carried, parsed before anything is raised, so that the
// link only counts as working once the reply is known to be good.
struct TVeskPoller::TParsed {
    int Code { -1 };
    int First { 0 };
    int Count { 0 };
    int A { 0 };
    int B { 0 };
    TDateTime Time { 0 };
    TVeskRdrModes Modes;
    TVeskTzData Zone;
    TVeskRdrCfgData Reader;
    TVeskCfgData Cfg;
    TVeskStateEx State;
    std::vector<TVeskCellData> Cells;
    std::vector<TVeskLinkData> Links;
    std::vector<TVeskEvent> Events;
    std::array<uint8_t, VeskMaxData> Mem {};
    std::string Name;
    std::string Password;
};

void TVeskPoller::TimerTick()
{
    // A handler that runs a message loop of its own may tick again: the
    // tick below still holds the reply and the entry.
    if (FTicking || !FActive || !FGroup || FGroup->Count() == 0)
        return;
    {
        FTicking = true;
        TScopeExit leave([this] { FTicking = false; });
        Step();
    }
    if (FStopPending) {
        FStopPending = false;
        SetActive(false);
    }
}

void TVeskPoller::Step()
{
    FChannel->Service();
    GiveUpLost();
    if (Stopping())
        return;
    if (TVeskListItem* entry = FGroup->Current()) {
        if (!entry->FRequest) {
            FReply.Clear();
            FTickCount = 0;
            entry->NextRequest();
            Send(*entry);
        } else if (Collect(*entry) == TWait::Done && !Stopping()) {
            Conclude();
        }
    }
    if (!Stopping())
        FChannel->Service();
}

TVeskPoller::TWait TVeskPoller::Collect(TVeskListItem& entry)
{
    TTickFacts facts;
    facts.InFlight = true;
    facts.OutputPending = FChannel->OutputPending();
    if (!facts.OutputPending) {
        // At most one byte short of the area, so that it stays
        // zero-terminated.
        std::array<uint8_t, ReadArea> area {};
        facts.Taken = FChannel->Take(area.data(), ReadArea - 1);
        if (facts.Taken > 0) {
            facts.ReplyWhole = VeskWhole(FReply.Acquire(area.data(), facts.Taken));
        }
    }
    TAnswerWait wait = FChannel->AnswerWait(FTickCount + 1, FMaxTick);
    facts.Waited = wait.Waited;
    facts.Bound = wait.Bound;
    switch (DecideTick(facts)) {
    case TTickStep::SendNext:
    case TTickStep::AwaitOutput:
        return TWait::EndTick;
    case TTickStep::Judge:
        return Judge(entry);
    case TTickStep::AwaitAnswer:
        if (FChannel->CountsTicks())
            FTickCount = static_cast<int>(wait.Waited);
        return TWait::EndTick;
    case TTickStep::AnswerOverdue:
        if (FChannel->CountsTicks())
            FTickCount = static_cast<int>(wait.Waited);
        DebugPrint(">> " + (FReply.GetLen() > 0 ? FReply.GetAsString() + "not complete on " : FChannel->SilenceText())
            + std::to_string(wait.Waited) + " " + wait.Unit);
        return Overdue(entry);
    }
    return TWait::EndTick;
}

TVeskPoller::TWait TVeskPoller::Judge(TVeskListItem& entry)
{
    FReply.SetPacked(false);
    if (!FReply.GetValid()) {
        FTickCount = 0;
        DebugPrint(">> " + FReply.GetAsString() + "bad CRC");
        CheckMaxError(entry);
        return TWait::Done;
    }
    if (FReply.GetAddr() != entry.FRequest->GetAddr()) {
        DebugPrint(">> " + FReply.GetAsString() + "bad address");
        CheckMaxError(entry);
        return TWait::Done;
    }
    DebugPrint(">> " + FReply.GetAsString());
    FTickCount = 0;
    HandleReply(entry);
    return TWait::Done;
}

// The wait for an answer is over: one more try went unanswered.
TVeskPoller::TWait TVeskPoller::Overdue(TVeskListItem& entry)
{
    FChannel->AnswerWaitOver();
    CheckMaxConnect(entry);
    return TWait::Done;
}

void TVeskPoller::Conclude()
{
    FReply.Clear();
    FTickCount = 0;
    FGroup->Next();
    TVeskListItem* next = FGroup->Current();
    if (!next)
        return;
    if (!next->FRequest)
        next->NextRequest();
    Send(*next);
}

void TVeskPoller::Send(TVeskListItem& entry)
{
    if (TVeskRequestEvent handler = FEvents->OnRequest)
        handler(this, entry.FId, entry.FRequest.get());
    if (Stopping() || !entry.FRequest)
        return;
    TVeskRequest& request = *entry.FRequest;
    // Escaping an escaped request changes nothing: a resend sends the same
    // bytes.
    request.SetPacked(true);
    Transmit(entry, request);
    DebugPrint("<< " + request.GetAsString());
}

void TVeskPoller::Transmit(TVeskListItem& entry, const TVeskRequest& request)
{
    FChannel->SendFrame(entry, request.GetPtr(), request.GetLen());
}

bool TVeskPoller::ValidReply(const TVeskListItem& entry) const
{
    if (!entry.FRequest || FReply.GetLen() == 0)
        return false;
    TVeskReply reply = FReply;
    reply.SetPacked(false);
    return reply.GetValid() && reply.GetAddr() == entry.FRequest->GetAddr()
        && entry.FRequest->IsAnsweredBy(reply.GetCode());
}

void TVeskPoller::HandleReply(TVeskListItem& entry)
{
    TParsed parsed;
    if (!ValidReply(entry)) {
        Skip(entry, "reply does not answer the request");
        return;
    }
    if (!Parse(parsed)) {
        Skip(entry, "reply not understood");
        return;
    }
    Accept(entry);
    if (Stopping())
        return;
    bool handled = false;
    if (TVeskReplyEvent handler = FEvents->OnReply)
        handler(this, entry.FId, &FReply, handled);
    if (Stopping())
        return;
    if (!handled)
        Dispatch(entry, parsed);
    if (Stopping())
        return;
    entry.NextRequest();
}

void TVeskPoller::Skip(TVeskListItem& entry, const std::string& why)
{
    // The command is dropped, not resent: the controller has answered it,
    // only not as asked. The count lets the exchange say that the transfer
    // is incomplete.
    DebugPrint(">> " + why + ", request skipped");
    if (!TVeskListItem::GoesToEvents(entry.FRequest->GetCode()))
        ++entry.FSkipped;
    CheckMaxError(entry);
    entry.NextRequest();
}

bool TVeskPoller::Parse(TParsed& p)
{
    p.Code = FReply.GetCode();
    switch (p.Code) {
    case vrRdrModes: return FReply.AsRdrModes(p.Modes);
    case vrCell: return FReply.AsCell(p.First, p.Cells, p.Count);
    case vrTime: return FReply.AsTime(p.Time);
    case vrHoliday: return FReply.AsHoliday(p.A, p.B, p.Time);
    case vrTimeZone: return FReply.AsTimeZone(p.A, p.Zone);
    case vrRdrCfg: return FReply.AsRdrCfg(p.A, p.Reader);
    case vrCfg: return FReply.AsCfg(p.Cfg);
    case vrLink: return FReply.AsLink(p.First, p.Links, p.Count);
    case vrMem:
        p.Count = FReply.GetDataLen() - 3;
        return FReply.AsMem(p.A, p.Mem.data());
    case vrLocat: return FReply.AsLocat(p.A, p.B);
    case vrError: return FReply.AsError(p.A);
    case vrStateEx: return FReply.AsStateEx(p.State);
    case vrEventSeq: return FReply.AsEventSeq(p.First, p.Events, p.Count);
    case vrOperator: {
        int rights = 0;
        bool ok = FReply.AsOperator(p.A, rights, p.Name, p.Password);
        p.B = rights;
        return ok;
    }
    default:
        // Done, info and the rest carry nothing to take apart.
        return true;
    }
}

// The reply answered the request and was understood: only now does the
// link count as working. Clearing the counters on any well-framed reply would
// let a controller that answers everything wrongly stay "up" for ever, each
// command silently skipped. Over HTTP every good reply clears them too, so
// that time-outs spread over a long session do not add up to a lost link.
void TVeskPoller::Accept(TVeskListItem& entry)
{
    bool login = entry.FRequest->GetCode() == vcSetLogin;
    if (FConType != ctHTTP && FConType != ctHTTPProxy) {
        entry.FAttempts = 0;
        entry.FErrors = 0;
        FTickCount = 0;
        if (!entry.IsOnline()) {
            entry.GoOnline();
            RaiseComm(entry, TLinkState::Online);
        }
        return;
    }
    entry.FAttempts = 0;
    entry.FErrors = 0;
    if (!login)
        return;
    // Over HTTP the link is the login: accepted, it is up; refused, it is
    // down (also after a reconnection) and the login goes again on the
    // entry's next turn. Any other answer to a login never gets here, so the
    // link state reported is always 0 or 1.
    bool accepted = FReply.GetCode() == vrDone;
    if (accepted) {
        FTickCount = 0;
        entry.FNeedLogin = false;
        if (entry.IsOnline())
            return;
        entry.GoOnline();
    } else {
        entry.FNeedLogin = true;
        entry.GoOffline();
    }
    RaiseComm(entry, entry.GetState());
}

void TVeskPoller::Dispatch(TVeskListItem& entry, TParsed& p)
{
    const TVeskEvents& e = *FEvents;
    const int id = entry.FId;
    TVeskRequest* request = entry.FRequest.get();
    switch (p.Code) {
    case vrDone:
        if (request->GetCode() == vcSetLogin)
            entry.FNeedLogin = false;
        if (TVeskOkEvent h = e.OnOk)
            h(this, id, request);
        break;
    case vrRdrModes:
        if (TVeskRdrModesEvent h = e.OnRdrModes)
            h(this, id, p.Modes);
        break;
    case vrCell:
        for (int i = 0; i < p.Count && !Stopping(); ++i)
            if (TVeskCellEvent h = e.OnCell)
                h(this, id, p.First + i, p.Cells[static_cast<size_t>(i)]);
        break;
    case vrTime:
        if (TVeskTimeEvent h = e.OnTime)
            h(this, id, p.Time);
        break;
    case vrHoliday:
        if (TVeskHolidayEvent h = e.OnHoliday)
            h(this, id, p.A, p.B, p.Time);
        break;
    case vrTimeZone:
        if (TVeskTimeZoneEvent h = e.OnTimeZone)
            h(this, id, p.A, p.Zone);
        break;
    case vrRdrCfg:
        if (TVeskRdrCfgEvent h = e.OnRdrCfg)
            h(this, id, p.A, p.Reader);
        break;
    case vrCfg:
        if (TVeskCfgEvent h = e.OnCfg)
            h(this, id, p.Cfg);
        break;
    case vrLink:
        for (int i = 0; i < p.Count && !Stopping(); ++i)
            if (TVeskLinkEvent h = e.OnLink)
                h(this, id, p.First + i, p.Links[static_cast<size_t>(i)]);
        break;
    case vrMem:
        if (TVeskMemEvent h = e.OnMem)
            h(this, id, p.A, p.Count, p.Mem.data());
        break;
    case vrLocat:
        if (TVeskLocatEvent h = e.OnLocat)
            h(this, id, p.A, p.B);
        break;
    case vrError:
        if (TVeskErrorEvent h = e.OnError)
            h(this, id, p.A, request);
        break;
    case vrStateEx:
        if (TVeskStateExEvent h = e.OnStateEx)
            h(this, id, p.State);
        break;
    case vrEventSeq:
        // Event indexes wrap with the controller's 16-bit pointers.
        for (int i = 0; i < p.Count && !Stopping(); ++i)
            if (TVeskEventEvent h = e.OnEvent)
                h(this, id, (p.First + i) % 65536, p.Events[static_cast<size_t>(i)]);
        break;
    case vrOperator:
        if (TVeskOperatorEvent h = e.OnOperator)
            h(this, id, p.A, static_cast<uint8_t>(p.B), p.Name, p.Password);
        break;
    default:
        break;
    }
}

bool TVeskPoller::CheckMaxError(TVeskListItem& entry)
{
    ++entry.FErrors;
    if (!ErrorsGiveUp(entry.FErrors, FMaxError, entry.IsOffline()))
        return true;
    DebugPrint("************* DISCONNECT BY MAX ERROR " + std::to_string(entry.FErrors) + " ************");
    entry.Reset();
    entry.GoOffline();
    RaiseComm(entry, TLinkState::Offline);
    return false;
}

bool TVeskPoller::CheckMaxConnect(TVeskListItem& entry)
{
    ++entry.FAttempts;
    if (!SilenceGivesUp(entry.FAttempts, FMaxConnect))
        return true;
    GiveUp(entry);
    return false;
}

void TVeskPoller::GiveUpLost()
{
    std::vector<TVeskListItem*> lost;
    lost.swap(FLostAtLimit);
    for (TVeskListItem* entry : lost) {
        if (Stopping())
            return;
        GiveUp(*entry);
    }
}

// The entry's attempts have reached the limit: an entry still counted as
// reachable is reset and reported down, one already offline waits for its
// next retry.
void TVeskPoller::GiveUp(TVeskListItem& entry)
{
    if (entry.IsOffline()) {
        entry.FRetryTimer->Reset();
        entry.FAttempts = FMaxConnect;
        return;
    }
    DebugPrint("************* DISCONNECT BY MAX CONNECT " + std::to_string(entry.FAttempts) + " ************");
    entry.Reset();
    entry.GoOffline();
    entry.FRetryTimer->Reset();
    entry.FAttempts = FMaxConnect;
    RaiseComm(entry, TLinkState::Offline);
}
