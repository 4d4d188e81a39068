#pragma once

#include "protocol/chronometer.h"
#include "protocol/vesk_queue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How a controller is reached. The stored connection setting holds 0 to 3;
// ctHTTPProxy exists only inside the protocol component.
enum TVeskConType : uint8_t { ctUnknown = 0, ctDirect = 1, ctUDP = 2, ctHTTP = 3, ctHTTPProxy = 4 };

// An entry's link state: undetermined after creation and after a reset,
// online from the first good reply (over HTTP, an accepted login), offline
// when the poller gives the controller up.
enum class TLinkState : int8_t { Undetermined = -1, Offline = 0, Online = 1 };

// Which queue NextRequest serves first.
enum class TQueueTurn : uint8_t { Events = 0, Commands = 1 };

struct TVerificationItem {
    uint8_t A { 0 };
    uint8_t B { 0 };
};

// One controller as the protocol component knows it: where it is, its link
// state and failure counters, and two queues of requests waiting to be sent.
// The poller takes one request at a time through NextRequest, so one request
// per controller is in flight.
//
// The public fields are the entry's interface: the exchange windows fill in
// the address, host and credentials, and the poller keeps the counters. The
// link state and the turn change only through the functions below, so that
// every transition is one of: GoOnline, GoOffline, Reset (to undetermined),
// and NextRequest passing the turn.
class TVeskListItem final {
public:
    // Clock, extended state, event reads and the login: the traffic that
    // keeps the link alive and the event log flowing.
    static bool GoesToEvents(int commandCode);

    // A negative address becomes 0 and only its low byte is kept.
    TVeskListItem(int id, int addr, int port, TVeskConType conType, const std::string& host);
    TVeskListItem();

    // Queues a request at the tail of the events or the commands queue by its
    // code; the first form takes it over, the second queues a copy. A null
    // request is ignored.
    void AddRequest(std::unique_ptr<TVeskRequest> request);
    void AddRequest(const TVeskRequest& request);

    // Drops the request in flight and puts a copy of request in its place
    // (none for null).
    void SetRequest(const TVeskRequest* request);

    // Chooses the next request in flight: the login first over HTTP, then the
    // two queues by turns, and an idle poll when both are empty (ten extended
    // state reads, then a clock read).
    void NextRequest();

    // Puts the request in flight back at the head of its queue, so that it
    // goes out again as the next one of its queue; nothing stays in flight.
    // Its failed attempts go with it and come back when it is taken again,
    // so that what is sent meanwhile (the login of a new connection) counts
    // its own.
    void ReturnRequest();

    // Back to the state after creation: counters 0, state undetermined, login
    // needed, nothing in flight, queues empty but for one clock read.
    void Reset();

    TLinkState GetState() const { return FState; }
    bool IsOnline() const { return FState == TLinkState::Online; }
    bool IsOffline() const { return FState == TLinkState::Offline; }
    // A good reply (over HTTP an accepted login) arrived.
    void GoOnline() { FState = TLinkState::Online; }
    // The poller gave the controller up, or a login was refused.
    void GoOffline() { FState = TLinkState::Offline; }
    TQueueTurn GetTurn() const { return FTurn; }

    // Replace a queue by a copy of q; null leaves it empty.
    void SetCommandsQueue(const TVeskQueue* q);
    void SetEventsQueue(const TVeskQueue* q);
    void SetMaxQueueCount(int n);

    void AddVerification(uint8_t a, uint8_t b);
    // Removes the first matching pair.
    void DeleteVerification(uint8_t a, uint8_t b);
    bool CheckVerification(uint8_t a, uint8_t b) const;
    bool VerificationEmpty() const { return FVerification.empty(); }
    void ClearVerification() { FVerification.clear(); }

    static constexpr int IdlePollsPerClockRead = 10;
    static constexpr int MinQueueCount = 1;
    static constexpr int MaxQueueCount = 32;

    int FId { 0 };
    int FAddr { 0 };
    int FPort { 0 };
    TVeskConType FConType { ctUnknown };
    std::string FHost;
    std::string FLogin;
    std::string FPassword;
    bool FThrottle { true };
    int FErrors { 0 };
    int FAttempts { 0 };
    int FIdleCount { 0 };
    // Commands dropped without a good answer (a reply that did not pair or
    // did not parse) since the last reset: the exchange reports a transfer
    // that lost some as incomplete.
    int FSkipped { 0 };
    int FMaxQueueCount { 1 };
    bool FNeedLogin { true };
    std::unique_ptr<TChronometer> FRetryTimer;
    std::vector<TVerificationItem> FVerification;
    std::unique_ptr<TVeskQueue> FCommands;
    std::unique_ptr<TVeskQueue> FEvents;
    std::unique_ptr<TVeskRequest> FRequest;

private:
    // The head of queue; one that went back after a lost connection brings
    // its failed attempts along.
    std::unique_ptr<TVeskRequest> TakeHead(TVeskQueue& queue);

    TLinkState FState { TLinkState::Undetermined };
    TQueueTurn FTurn { TQueueTurn::Events };
};
