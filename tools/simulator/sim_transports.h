#pragma once

#include "tools/simulator/sim_controller.h"
#include "tools/simulator/sim_frame.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TVeskSimulator;

// The three ways onto the simulated controller. Each runs inside the
// simulator's lock, driven by its reactor, and hands every request frame to
// TVeskSimulator::Answer.

// One datagram in, one reply datagram back to its sender (two for a split
// reply).
class TSimUdp final {
public:
    TSimUdp(TVeskSimulator& sim, const std::string& host, int port);
    ~TSimUdp();
    int Port() const { return FPort; }

private:
    void OnReadable();

    TVeskSimulator& FSim;
    int FFd { -1 };
    int FPort { 0 };
};

// HTTP/1.1 with keep-alive: "GET /ctl?cmd=<frame in hex>" answered by a
// body of the reply frame in upper-case hex. Each connection logs in on its
// own. A connection that neither sends nor receives for the idle time-out
// is closed. Out of file descriptors, accepting pauses for a moment instead
// of spinning on the connection that waits.
class TSimHttp final {
public:
    static constexpr int DefaultIdleTimeoutMs = 60000;
    static constexpr int AcceptBackoffMs = 100;

    TSimHttp(TVeskSimulator& sim, const std::string& host, int port);
    ~TSimHttp();
    int Port() const { return FPort; }
    void SetAccepting(bool accepting);
    void DropAll();
    int ConnectionCount() const { return static_cast<int>(FConns.size()); }
    void SetIdleTimeout(int ms) { FIdleTimeoutMs = ms; }
    bool AcceptPaused() const { return FAcceptPaused; }

private:
    struct TConn {
        int Fd { -1 };
        uint64_t Id { 0 };
        std::string In;
        std::string Out;
        TSimSession Session;
        int Busy { 0 };          // replies still to come before the next request is read
        bool CloseWhenSent { false };
        bool Dead { false };
        std::chrono::steady_clock::time_point LastActive;
    };
    using TConnPtr = std::shared_ptr<TConn>;

    void Listen();
    void OnAccept();
    void OnReadable(uint64_t id);
    void Process(const TConnPtr& c);
    bool ProcessOne(const TConnPtr& c);
    void Send(const TConnPtr& c, const std::string& text);
    void Flush(const TConnPtr& c);
    void Close(const TConnPtr& c);
    TConnPtr Find(uint64_t id) const;
    void PauseAccepting();
    void ResumeAccepting(uint64_t listenGeneration);
    void WatchIdle(uint64_t id, int ms);
    void CheckIdle(uint64_t id);

    TVeskSimulator& FSim;
    std::string FHost;
    int FPort { 0 };
    int FListenFd { -1 };
    std::map<uint64_t, TConnPtr> FConns;
    uint64_t FNextId { 1 };
    int FIdleTimeoutMs { DefaultIdleTimeoutMs };
    bool FAcceptPaused { false };
    // Changes whenever the listening socket is opened or closed, so that a
    // pause's end finds out whether it still concerns the same socket.
    uint64_t FListenGeneration { 0 };
};

// A pseudo-terminal: the client opens the slave side as its serial port.
// The simulator keeps a slave descriptor of its own open, so that the
// client may close and reopen the port without the master seeing a hang-up.
class TSimSerial final {
public:
    explicit TSimSerial(TVeskSimulator& sim);
    ~TSimSerial();
    const std::string& Path() const { return FPath; }

private:
    void OnReadable();
    void Write(const std::string& bytes);
    void Flush();

    TVeskSimulator& FSim;
    int FMaster { -1 };
    int FSlave { -1 };
    std::string FPath;
    std::string FOut;
    TSimFrameDecoder FDecoder;
};
