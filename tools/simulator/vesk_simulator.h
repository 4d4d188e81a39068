#pragma once

#include "tools/simulator/sim_controller.h"
#include "tools/simulator/sim_frame.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TSimReactor;
class TSimUdp;
class TSimHttp;
class TSimSerial;

enum class TSimTransport { stUdp, stHttp, stSerial };

// How the simulator is driven: by the program's event loop (a test pumps
// it, e.g. with WaitForEvents, in the same thread as the client under test)
// or by a thread of its own (for clients that block).
enum class TSimRunMode { rmEventLoop, rmThread };

// Ways to misbehave. Each fault applies to the next Times requests that
// match it (OnlyCode), then it is used up.
enum class TSimFaultKind {
    fkSilence,      // no reply; the request is not carried out
    fkDelay,        // the reply goes out DelayMs later
    fkSplit,        // the reply goes out in two pieces, the second DelayMs later
    fkGarbage,      // Garbage bytes go out before the reply
    fkWrongAddress, // the reply carries another address
    fkBadCheck,     // the reply's frame check is wrong
    fkWrongCode,    // the reply carries a code that does not answer the request
    fkError,        // error reply 15 with the code Value; the request is not carried out
    fkHttp204,      // HTTP: "204 No Content" instead of the reply (elsewhere: silence)
    fkClose,        // HTTP: the connection is closed instead of answering (elsewhere: silence)
    fkDuplicate,    // the reply goes out, and a second copy DelayMs later
    fkCloseAfter,   // HTTP: the reply goes out and then the connection is closed (elsewhere: the reply alone)
    fkTrickle,      // the reply goes out in Value pieces (-1: a byte each), each DelayMs after the one before
};

// A delay of SimHold keeps the bytes until ReleaseHeld(): a test decides
// exactly when a late reply arrives.
constexpr int SimHold = -1;

struct TSimFault {
    TSimFaultKind Kind { TSimFaultKind::fkSilence };
    int Times { 1 };     // -1: every matching request from now on
    int OnlyCode { -1 }; // -1: any command code
    int DelayMs { 0 };
    // fkSplit: where to cut the bytes (HTTP: the response text); -1 cuts
    // between the first F3 and the byte after it, or in the middle when
    // there is no F3. fkWrongCode: the code (-1: 13, or 0 for command 26).
    // fkWrongAddress: the address (-1: own address + 1). fkError: the
    // error code (-1: 4).
    int Value { -1 };
    TSimBytes Garbage;   // fkGarbage; empty gives 00 7A 55 AA
};

// One request as received: every frame with a good check is logged,
// whatever its address.
struct TSimLogEntry {
    TSimTransport Transport { TSimTransport::stUdp };
    int Addr { 0 };
    int Code { 0 };
    TSimBytes Data;
};

// A whole controller on loopback: UDP, HTTP and a pseudo-terminal, each
// optional, answering the controller protocol from TSimController's memory
// and misbehaving on request.
class TVeskSimulator final {
public:
    explicit TVeskSimulator(TSimRunMode mode = TSimRunMode::rmEventLoop);
    ~TVeskSimulator();
    TVeskSimulator(const TVeskSimulator&) = delete;
    TVeskSimulator& operator=(const TVeskSimulator&) = delete;

    // Transports. host is a loopback IPv4 address such as "127.0.0.5"; port
    // 0 takes a free port. Each returns the port bound and throws Exception
    // when it cannot listen; each transport opens once.
    int ListenUdp(const std::string& host, int port);
    int ListenHttp(const std::string& host, int port);
    // Opens a pseudo-terminal and returns the path of its slave side, which
    // the client opens as its serial port.
    std::string OpenSerial();
    int GetUdpPort() const;
    int GetHttpPort() const;
    std::string GetSerialPath() const;

    // HTTP: false closes the listening socket, so that connecting is
    // refused; true listens again on the same address and port.
    void SetHttpAccepting(bool accepting);
    // HTTP: closes every open connection (the client sees it dropped).
    void DropHttpConnections();
    int GetHttpConnectionCount() const;
    // HTTP: a connection that neither sends nor receives for this long is
    // closed (a minute unless set).
    void SetHttpIdleTimeout(int ms);
    // HTTP: true while accepting waits for file descriptors to come back.
    bool GetHttpAcceptPaused() const;

    // The bus address the controller answers (default 1); requests for
    // another address get no reply.
    void SetAddress(int addr);
    int GetAddress() const;

    // Faults, applied in the order added; the first that matches a request
    // is used for it.
    void AddFault(const TSimFault& fault);
    void ClearFaults();
    // Sends every held piece of bytes, in the order held; returns how many.
    int ReleaseHeld();
    int GetHeldCount() const;

    // The memory. In the thread mode hold Lock() while using it.
    TSimController& Controller() { return FController; }
    std::unique_lock<std::recursive_mutex> Lock() const;

    // The request log.
    std::vector<TSimLogEntry> GetRequestLog() const;
    void ClearRequestLog();
    // Frames that arrived with a wrong frame check (not logged).
    int GetBadFrameCount() const;
    // Waits until the log holds count requests; true when it does. On the
    // event loop it pumps the loop meanwhile.
    bool WaitForRequests(size_t count, int timeoutMs);

    // A card shown at a reader: event 40 with the card number, stored at
    // the controller's clock.
    void PresentCard(uint32_t card, int reader);

    // Called for every logged request, with the lock held, on the thread
    // that runs the simulator.
    std::function<void(const TSimLogEntry&)> OnRequest;

    // Used by the transports.
    struct TDelivery {
        int DelayMs { 0 };
        bool Busy { false }; // HTTP: further requests of the connection wait for it
        std::string Bytes;
    };
    struct TOutcome {
        bool Silent { false };
        bool Close { false };
        bool CloseAfter { false }; // HTTP: closed once the deliveries went out
        std::vector<TDelivery> Deliveries;
    };
    TOutcome Answer(TSimTransport transport, const TSimFrame& frame, TSimSession* session);
    void Schedule(int delayMs, std::function<void()> send);
    TSimReactor& Reactor() { return *FReactor; }

private:
    TSimFault* Match(uint8_t code);
    TSimBytes ReplyFrame(const TSimFrame& request, const TSimAnswer& answer, const TSimFault* fault) const;
    static std::string HttpOk(const TSimBytes& line);
    static size_t SplitPoint(const std::string& bytes, const TSimFault& fault, bool http);

    mutable std::recursive_mutex FMutex;
    std::condition_variable_any FLogged;
    TSimController FController;
    int FAddress { 1 };
    std::deque<TSimFault> FFaults;
    std::vector<std::function<void()>> FHeld;
    std::vector<TSimLogEntry> FLog;
    int FBadFrames { 0 };
    std::unique_ptr<TSimReactor> FReactor;
    std::unique_ptr<TSimUdp> FUdp;
    std::unique_ptr<TSimHttp> FHttp;
    std::unique_ptr<TSimSerial> FSerial;
};
