/*
 * Holds the controllers to be polled and decides which request each one sends next. Added requests
 * are sorted by command code into an events queue or a commands queue, and NextRequest moves one
 * of them into the current slot, or makes an idle poll when it gets none. The list owns its
 * entries, admits one only if its identifier and address are not yet listed, and keeps a cursor
 * that deletions correct. Replaced queues, requests and entries are destroyed, so raw pointers to
 * them stop being valid.
 */
#include "devices/ivesk_list.h"

#include <algorithm>

namespace ivesk {

// ---- TVeskListItem

TVeskListItem::TVeskListItem()
    : FCommands(std::make_unique<TVeskQueue>())
    , FEvents(std::make_unique<TVeskQueue>())
{
}

TVeskListItem::TVeskListItem(int id, int addr, const std::string& addrMask)
    : TVeskListItem()
{
    FId = id;
    SetAddr(addr);
    SetAddrMask(addrMask);
    // Once under way, such an entry gives events one turn per command, against two with the
    // member's default.
    FMaxQueueCount = 1;
}

TVeskListItem::TVeskListItem(const TVeskListItem& other)
{
    *this = other;
}

TVeskListItem& TVeskListItem::operator=(const TVeskListItem& other)
{
    if (this == &other)
        return *this;
    FId = other.FId;
    FAddr = other.FAddr;
    FAddrMask = other.FAddrMask;
    FState = other.FState;
    FErrorCount = other.FErrorCount;
    FAttemptCount = other.FAttemptCount;
    FIdleCount = other.FIdleCount;
    FQueueTurn = other.FQueueTurn;
    FMaxQueueCount = other.FMaxQueueCount;
    FCameOnline = other.FCameOnline;
    FVerification = other.FVerification;
    FCommands = other.FCommands ? std::make_unique<TVeskQueue>(*other.FCommands) : nullptr;
    FEvents = other.FEvents ? std::make_unique<TVeskQueue>(*other.FEvents) : nullptr;
    FRequest = other.FRequest ? std::make_unique<TVeskRequest>(*other.FRequest) : nullptr;
    return *this;
}

TVeskListItem::~TVeskListItem() = default;

void TVeskListItem::SetAddr(int addr)
{
    FAddr = std::clamp(addr, 0, 255);
}

void TVeskListItem::SetAddrMask(const std::string& mask)
{
    std::string m = mask.empty() ? std::string(DefaultAddrMask) : mask;
    // One trailing dot is removed, so "10.0.0." is kept as "10.0.0" and joining it with "." and
    // the address gives no double dot.
    if (!m.empty() && m.back() == '.')
        m.pop_back();
    FAddrMask = m;
}

void TVeskListItem::SetState(TVeskState state)
{
    // Tested before FState is overwritten, since only the change counts. Going offline later
    // leaves the flag set.
    if (state == vsOnline && FState != vsOnline)
        FCameOnline = true;
    FState = state;
}

void TVeskListItem::SetMaxQueueCount(int n)
{
    FMaxQueueCount = std::clamp(n, 1, MaxQueueTurns);
}

void TVeskListItem::AddVerification(uint8_t a, uint8_t b)
{
    FVerification.emplace_back(a, b);
}

bool TVeskListItem::CheckVerification(uint8_t a, uint8_t b) const
{
    return std::find(FVerification.begin(), FVerification.end(), std::make_pair(a, b)) != FVerification.end();
}

void TVeskListItem::DeleteVerification(uint8_t a, uint8_t b)
{
    auto it = std::find(FVerification.begin(), FVerification.end(), std::make_pair(a, b));
    if (it != FVerification.end())
        FVerification.erase(it);
}

void TVeskListItem::SetCommandsQueue(const TVeskQueue* queue)
{
    if (queue == FCommands.get())
        return;
    std::unique_ptr<TVeskQueue> copy = queue ? std::make_unique<TVeskQueue>(*queue) : nullptr;
    FCommands = std::move(copy);
}

void TVeskListItem::SetEventsQueue(const TVeskQueue* queue)
{
    if (queue == FEvents.get())
        return;
    std::unique_ptr<TVeskQueue> copy = queue ? std::make_unique<TVeskQueue>(*queue) : nullptr;
    FEvents = std::move(copy);
}

void TVeskListItem::SetRequest(const TVeskRequest* request)
{
    if (request == FRequest.get())
        return;
    std::unique_ptr<TVeskRequest> copy = request ? std::make_unique<TVeskRequest>(*request) : nullptr;
    FRequest = std::move(copy);
}

bool TVeskListItem::IsEventsCode(int code)
{
    return code == cmdStat || code == cmdEvent || code == 3 || code == cmdGetTime || code == cmdSetTime;
}

void TVeskListItem::AddRequest(const TVeskRequest& request)
{
    AddRequest(std::make_unique<TVeskRequest>(request));
}

void TVeskListItem::AddRequest(std::unique_ptr<TVeskRequest> request)
{
    if (!request)
        return;
    // The code is read from offset 3 of the frame, so the request must be built before it is
    // added. A clock request, code 10, joins the events; a relay command, code 5, joins the
    // commands.
    std::unique_ptr<TVeskQueue>& queue = IsEventsCode(request->GetBuf(3)) ? FEvents : FCommands;
    // A queue dropped by its setter is made again rather than losing the
    // request.
    if (!queue)
        queue = std::make_unique<TVeskQueue>();
    queue->Add(std::make_unique<TVeskQueueItem>(std::move(request)));
}

std::unique_ptr<TVeskRequest> TVeskListItem::TakeFrom(TVeskQueue* queue)
{
    if (!queue)
        return nullptr;
    std::unique_ptr<TVeskQueueItem> item = queue->GetItem();
    // An item without a request is still used up and gives null, which NextRequest treats like an
    // empty queue.
    return item ? item->TakeRequest() : nullptr;
}

// With a maximum of 1 and a turn count of 0, the calls at turns 0 and 1 go to the events; at 2 the
// count returns to 0 and a command is taken. The increment then leaves 1, so events and commands
// alternate from there. An events turn that finds nothing sends an idle poll even when commands
// wait, while a commands turn without commands falls back to the events.
void TVeskListItem::NextRequest()
{
    std::unique_ptr<TVeskRequest> next;
    if (FQueueTurn <= FMaxQueueCount) {
        next = TakeFrom(FEvents.get());
    } else {
        FQueueTurn = 0;
        next = FCommands && !FCommands->GetEmpty() ? TakeFrom(FCommands.get()) : TakeFrom(FEvents.get());
    }
    ++FQueueTurn;
    if (!next) {
        next = std::make_unique<TVeskRequest>();
        // Counts 1 to 10 ask for the state; 11 returns to 0 and asks for the clock. Queued
        // requests in between do not reset the count.
        ++FIdleCount;
        if (FIdleCount > IdlePollsPerClock) {
            FIdleCount = 0;
            next->NoDataRequest(FAddr, cmdGetTime);
        } else {
            next->NoDataRequest(FAddr, cmdStat);
        }
    }
    FRequest = std::move(next);
}

// The identifier, address, prefix, verification pairs and queue maximum are kept. As the commands
// queue is empty, the following NextRequest takes the clock request whatever the turn count is.
void TVeskListItem::Reset()
{
    FErrorCount = 0;
    FAttemptCount = 0;
    FIdleCount = 0;
    FCameOnline = false;
    FState = vsUnknown;
    FRequest.reset();
    FCommands = std::make_unique<TVeskQueue>();
    FEvents = std::make_unique<TVeskQueue>();
    TVeskRequest clock;
    clock.NoDataRequest(FAddr, cmdGetTime);
    AddRequest(clock);
}

// ---- TVeskList

TVeskList::TVeskList(const TVeskList& other)
{
    *this = other;
}

TVeskList& TVeskList::operator=(const TVeskList& other)
{
    if (this == &other)
        return *this;
    // All entries are copied before FItems changes, so a copy that throws leaves this list as it
    // was.
    std::vector<std::unique_ptr<TVeskListItem>> copies;
    for (const auto& item : other.FItems)
        copies.push_back(std::make_unique<TVeskListItem>(*item));
    FItems = std::move(copies);
    FItemIndex = other.FItemIndex;
    return *this;
}

TVeskList::~TVeskList() = default;

bool TVeskList::Add(std::unique_ptr<TVeskListItem> item)
{
    if (!item || GetCount() >= MaxListCount || FindById(item->GetId()) || FindByAddr(item->GetAddr()))
        return false;
    FItems.push_back(std::move(item));
    return true;
}

int TVeskList::IndexOf(const TVeskListItem* item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

bool TVeskList::DeleteByIndex(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    // Out of the list first, then destroyed: the list is whole whatever
    // the entry's destruction does.
    std::unique_ptr<TVeskListItem> gone = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    // With the cursor at 2, removing index 0 moves it to 1, still the same entry. Removing index 2
    // itself leaves the cursor on the entry that followed, or at 0 if none did.
    if (FItemIndex > index)
        --FItemIndex;
    if (FItemIndex >= GetCount())
        FItemIndex = 0;
    return true;
}

// IndexOf gives -1 for null or an entry not listed, and DeleteByIndex refuses that, so an
// identifier or address that is not found ends in false.
bool TVeskList::Delete(const TVeskListItem* item)
{
    return DeleteByIndex(IndexOf(item));
}

bool TVeskList::DeleteById(int id)
{
    return Delete(FindById(id));
}

bool TVeskList::DeleteByAddr(int addr)
{
    return Delete(FindByAddr(addr));
}

void TVeskList::Clear()
{
    std::vector<std::unique_ptr<TVeskListItem>> gone = std::move(FItems);
    FItems.clear();
    FItemIndex = 0;
}

TVeskListItem* TVeskList::FindById(int id) const
{
    for (const auto& item : FItems)
        if (item->GetId() == id)
            return item.get();
    return nullptr;
}

TVeskListItem* TVeskList::FindByAddr(int addr) const
{
    for (const auto& item : FItems)
        if (item->GetAddr() == addr)
            return item.get();
    return nullptr;
}

TVeskListItem* TVeskList::GetItems(int index) const
{
    return index >= 0 && index < GetCount() ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

bool TVeskList::SetItems(int index, std::unique_ptr<TVeskListItem> item)
{
    if (index < 0 || index >= GetCount() || !item)
        return false;
    if (item.get() == FItems[static_cast<size_t>(index)].get()) {
        (void)item.release(); // the entry already held: nothing changes
        return true;
    }
    TVeskListItem* sameId = FindById(item->GetId());
    TVeskListItem* sameAddr = FindByAddr(item->GetAddr());
    TVeskListItem* here = FItems[static_cast<size_t>(index)].get();
    // A clash counts only with another entry, so the replacement may keep the identifier or
    // address of the one it replaces.
    if ((sameId && sameId != here) || (sameAddr && sameAddr != here))
        return false;
    std::unique_ptr<TVeskListItem> gone = std::move(FItems[static_cast<size_t>(index)]);
    FItems[static_cast<size_t>(index)] = std::move(item);
    return true;
}

void TVeskList::SetItemIndex(int index)
{
    if (index >= 0 && index < GetCount())
        FItemIndex = index;
}

TVeskListItem* TVeskList::GetItem() const
{
    return GetItems(FItemIndex);
}

void TVeskList::Next()
{
    if (GetCount() < 2)
        return;
    FItemIndex = (FItemIndex + 1) % GetCount();
}

void TVeskList::Reset()
{
    FItemIndex = 0;
    for (const auto& item : FItems)
        item->Reset();
}

}
