#pragma once

#include "devices/ivesk_queue.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ivesk {

// The address prefix of an entry that names none: its controller is
// reached at prefix + "." + address.
inline constexpr const char* DefaultAddrMask = "192.168.0";
constexpr int MaxListCount = 32;
constexpr int MaxQueueTurns = 32;
// Every eleventh idle poll asks for the clock instead of the state.
constexpr int IdlePollsPerClock = 10;

enum TVeskState { vsUnknown = -1, vsOffline = 0, vsOnline = 1 };

// One controller: its address, its link state and counts, its two request
// queues and the request in flight.
class TVeskListItem final {
public:
    TVeskListItem();
    TVeskListItem(int id, int addr, const std::string& addrMask);
    // Copies the queues and the current request.
    TVeskListItem(const TVeskListItem& other);
    TVeskListItem& operator=(const TVeskListItem& other);
    ~TVeskListItem();

    int GetId() const { return FId; }
    void SetId(int id) { FId = id; }
    int GetAddr() const { return FAddr; }
    // Clamped to 0..255.
    void SetAddr(int addr);
    const std::string& GetAddrMask() const { return FAddrMask; }
    // An empty prefix becomes DefaultAddrMask; a trailing "." goes.
    void SetAddrMask(const std::string& mask);

    TVeskState GetState() const { return FState; }
    void SetState(TVeskState state);
    int GetErrorCount() const { return FErrorCount; }
    void SetErrorCount(int n) { FErrorCount = n; }
    int GetAttemptCount() const { return FAttemptCount; }
    void SetAttemptCount(int n) { FAttemptCount = n; }
    int GetIdleCount() const { return FIdleCount; }
    int GetQueueTurn() const { return FQueueTurn; }
    int GetMaxQueueCount() const { return FMaxQueueCount; }
    // Clamped to 1..32: how many turns the events queue gets before one
    // command.
    void SetMaxQueueCount(int n);
    // Set when the entry goes online from another state; cleared by Reset.
    bool GetCameOnline() const { return FCameOnline; }

    void AddVerification(uint8_t a, uint8_t b);
    bool CheckVerification(uint8_t a, uint8_t b) const;
    void DeleteVerification(uint8_t a, uint8_t b);
    bool VerificationEmpty() const { return FVerification.empty(); }
    void ClearVerification() { FVerification.clear(); }

    TVeskQueue* GetCommandsQueue() const { return FCommands.get(); }
    TVeskQueue* GetEventsQueue() const { return FEvents.get(); }
    // Keep a copy of the queue (null: no queue); the queue already held is
    // kept as it is.
    void SetCommandsQueue(const TVeskQueue* queue);
    void SetEventsQueue(const TVeskQueue* queue);

    TVeskRequest* GetRequest() const { return FRequest.get(); }
    // Makes a copy of the request current (null: none); the request already
    // current is kept as it is.
    void SetRequest(const TVeskRequest* request);

    // State, event and clock requests (codes 1, 2, 3, 10, 11) go to the
    // events queue, all others to the commands queue.
    void AddRequest(const TVeskRequest& request);
    void AddRequest(std::unique_ptr<TVeskRequest> request);
    // Picks the next current request: events while the turn count does not
    // exceed the maximum, then one command; with nothing queued an idle
    // poll, the state, and every eleventh time the clock.
    void NextRequest();
    // Counts and state back to the start, queues emptied, the clock asked.
    void Reset();

private:
    static bool IsEventsCode(int code);
    std::unique_ptr<TVeskRequest> TakeFrom(TVeskQueue* queue);

    int FId { 0 };
    int FAddr { 0 };
    std::string FAddrMask { DefaultAddrMask };
    TVeskState FState { vsUnknown };
    int FErrorCount { 0 };
    int FAttemptCount { 0 };
    int FIdleCount { 0 };
    int FQueueTurn { 0 };
    int FMaxQueueCount { 2 };
    bool FCameOnline { false };
    std::vector<std::pair<uint8_t, uint8_t>> FVerification;
    std::unique_ptr<TVeskQueue> FCommands;
    std::unique_ptr<TVeskQueue> FEvents;
    std::unique_ptr<TVeskRequest> FRequest;
};

// Up to 32 controllers, each identifier and each address once, and the
// cursor of the poll.
class TVeskList final {
public:
    TVeskList() = default;
    TVeskList(const TVeskList& other);
    TVeskList& operator=(const TVeskList& other);
    ~TVeskList();

    int GetCount() const { return static_cast<int>(FItems.size()); }
    // False, the entry dropped, for a null entry, an identifier or address
    // already listed, or a full list.
    bool Add(std::unique_ptr<TVeskListItem> item);
    // Each destroys the entry and closes the gap; the cursor keeps pointing
    // at the same entry, or wraps to the first when that one went last.
    bool Delete(const TVeskListItem* item);
    bool DeleteById(int id);
    bool DeleteByAddr(int addr);
    bool DeleteByIndex(int index);
    void Clear();

    TVeskListItem* FindById(int id) const;
    TVeskListItem* FindByAddr(int addr) const;
    TVeskListItem* GetItems(int index) const;
    // Replaces the entry at index, destroying the old one; false for a bad
    // index, a null entry or an identifier or address another entry has.
    bool SetItems(int index, std::unique_ptr<TVeskListItem> item);

    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    // The entry at the cursor; null when the list is empty.
    TVeskListItem* GetItem() const;
    // The cursor moves on, wrapping, when there are two entries or more.
    void Next();
    // Cursor to the first entry; every entry reset.
    void Reset();

private:
    int IndexOf(const TVeskListItem* item) const;

    std::vector<std::unique_ptr<TVeskListItem>> FItems;
    int FItemIndex { 0 };
};

}
