/*
 * Holds the requests waiting for one controller and decides which of them goes out next.
 * AddRequest sorts them into the events or the commands queue by command code, NextRequest moves
 * one into FRequest or makes up a login or an idle poll, and ReturnRequest puts it back at the
 * head. The count in FAttempts travels with a returned request inside its queue item.
 */
#include "protocol/vesk_list_item.h"

#include <algorithm>

bool TVeskListItem::GoesToEvents(int commandCode)
{
    return commandCode == vcGetTime || commandCode == vcSetTime || commandCode == vcGetStateEx
        || commandCode == vcGetEventSeq || commandCode == vcSetLogin;
}

// Address 300 is stored as 44 (300 & 0xFF). Negatives are caught first because masking -1 would
// give 255.
TVeskListItem::TVeskListItem(int id, int addr, int port, TVeskConType conType, const std::string& host)
    : FId(id)
    , FAddr(addr < 0 ? 0 : addr & 0xFF)
    , FPort(port)
    , FConType(conType)
    , FHost(host)
    , FRetryTimer(std::make_unique<TChronometer>())
    , FCommands(std::make_unique<TVeskQueue>())
    , FEvents(std::make_unique<TVeskQueue>())
{
}

TVeskListItem::TVeskListItem()
    : TVeskListItem(0, 0, 0, ctUnknown, "")
{
    FMaxQueueCount = 2;
}

void TVeskListItem::AddRequest(std::unique_ptr<TVeskRequest> request)
{
    if (!request)
        return;
    TVeskQueue& queue = GoesToEvents(request->GetCode()) ? *FEvents : *FCommands;
    queue.Add(std::make_unique<TVeskQueueItem>(std::move(request)));
}

void TVeskListItem::AddRequest(const TVeskRequest& request)
{
    AddRequest(std::make_unique<TVeskRequest>(request));
}

void TVeskListItem::SetRequest(const TVeskRequest* request)
{
    FRequest.reset();
    if (request)
        FRequest = std::make_unique<TVeskRequest>(*request);
}

std::unique_ptr<TVeskRequest> TVeskListItem::TakeHead(TVeskQueue& queue)
{
    std::unique_ptr<TVeskQueueItem> item = queue.GetItem();
    if (!item)
        return nullptr;
    // An item without failed attempts leaves FAttempts as it stands.
    if (item->GetAttempts() > 0)
        FAttempts = item->GetAttempts();
    return item->TakeRequest();
}

void TVeskListItem::NextRequest()
{
    FRequest.reset();
    // Returns before the turn changes, so while the flag is set each call yields a login and
    // neither queue is drained.
    if (FNeedLogin && FConType == ctHTTP) {
        FRequest = std::make_unique<TVeskRequest>();
        FRequest->SetLogin(FAddr, FLogin, FPassword);
        return;
    }
    if (FTurn == TQueueTurn::Commands) {
        FTurn = TQueueTurn::Events;
        FRequest = TakeHead(*FCommands);
        if (!FRequest)
            FRequest = TakeHead(*FEvents);
    } else {
        FRequest = TakeHead(*FEvents);
        // With FThrottle set, an empty events queue does not let a command through here: commands
        // go out on every other call at most, and an idle poll fills the gap.
        if (!FRequest && !FThrottle)
            FRequest = TakeHead(*FCommands);
        FTurn = TQueueTurn::Commands;
    }
    if (FRequest)
        return;
    FRequest = std::make_unique<TVeskRequest>();
    // From 0, the first ten idle calls count 1 to 10 and read the state; the eleventh reaches 11,
    // reads the clock and starts over. Queued requests in between do not disturb the count.
    if (++FIdleCount <= IdlePollsPerClockRead) {
        FRequest->GetStateEx(FAddr);
    } else {
        FIdleCount = 0;
        FRequest->GetTime(FAddr);
    }
}

void TVeskListItem::ReturnRequest()
{
    if (!FRequest)
        return;
    // The queue is chosen while FRequest still holds the request, since the move below empties it.
    TVeskQueue& queue = GoesToEvents(FRequest->GetCode()) ? *FEvents : *FCommands;
    auto item = std::make_unique<TVeskQueueItem>(std::move(FRequest));
    item->SetAttempts(FAttempts);
    FAttempts = 0;
    queue.AddFirst(std::move(item));
}

void TVeskListItem::Reset()
{
    FAttempts = 0;
    FSkipped = 0;
    FErrors = 0;
    FIdleCount = 0;
    FState = TLinkState::Undetermined;
    FNeedLogin = true;
    FRequest.reset();
    FCommands->Clear();
    FEvents->Clear();
    // Queued only after both queues are cleared, or it would be lost with them.
    auto clockRead = std::make_unique<TVeskRequest>();
    clockRead->GetTime(FAddr);
    AddRequest(std::move(clockRead));
}

void TVeskListItem::SetCommandsQueue(const TVeskQueue* q)
{
    // Null yields an empty queue, not a null pointer, because AddRequest and NextRequest
    // dereference the queues unchecked.
    FCommands = q ? std::make_unique<TVeskQueue>(*q) : std::make_unique<TVeskQueue>();
}

void TVeskListItem::SetEventsQueue(const TVeskQueue* q)
{
    FEvents = q ? std::make_unique<TVeskQueue>(*q) : std::make_unique<TVeskQueue>();
}

void TVeskListItem::SetMaxQueueCount(int n)
{
    FMaxQueueCount = std::clamp(n, MinQueueCount, MaxQueueCount);
}

void TVeskListItem::AddVerification(uint8_t a, uint8_t b)
{
    // Duplicates are kept, so a pair added twice still passes CheckVerification after one
    // deletion.
    FVerification.push_back({ a, b });
}

void TVeskListItem::DeleteVerification(uint8_t a, uint8_t b)
{
    auto it = std::find_if(FVerification.begin(), FVerification.end(),
                           [&](const TVerificationItem& v) { return v.A == a && v.B == b; });
    if (it != FVerification.end())
        FVerification.erase(it);
}

bool TVeskListItem::CheckVerification(uint8_t a, uint8_t b) const
{
    return std::any_of(FVerification.begin(), FVerification.end(),
                       [&](const TVerificationItem& v) { return v.A == a && v.B == b; });
}
