#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TVeskListItem;

// How long the request in flight has waited for its answer, in the
// channel's own measure, and how long it may.
struct TAnswerWait {
    uint32_t Waited { 0 };
    uint32_t Bound { 0 };
    const char* Unit { "tick" };
};

// The one thing a poller talks to: a channel that carries request frames to
// the controllers of its group and their replies back as bytes. The serial
// port, UDP and HTTP each implement it once; a new transport is one more
// class and no change to the poller. Nothing here blocks: the poller asks
// on each tick what the channel already holds.
class TByteChannel {
public:
    using TLog = std::function<void(const std::string&)>;

    virtual ~TByteChannel() = default;

    // Opens the transport. A transport that cannot be opened stays closed
    // and says why in the log: the link then never comes up.
    virtual void Open() = 0;
    virtual void Close() = 0;
    // After Open: the local end that could not be opened (a local port, the
    // ports tried, or the serial device) and the system's reason; false when
    // it opened, or when the transport has no local end of its own to
    // report.
    virtual bool OpenFailure(std::string& /*port*/, std::string& /*reason*/) const { return false; }

    // Runs at the start and the end of every tick: a transport with work of
    // its own (the HTTP connection) does it here.
    virtual void Service() {}

    // Sends one request frame to entry's controller.
    virtual void SendFrame(const TVeskListItem& entry, const uint8_t* bytes, int count) = 0;
    // The frame sent last is still going out: the answer is not looked for
    // yet.
    virtual bool OutputPending() = 0;

    // Bytes arrived and not yet taken.
    virtual int Arrived() const = 0;
    // Takes at most count arrived bytes into area; returns how many.
    virtual int Take(uint8_t* area, int count) = 0;
    // Forgets what arrived (a channel opened again starts empty).
    virtual void DropArrived() {}

    // True when the wait for an answer is counted in the poller's ticks;
    // otherwise AnswerWait measures it on its own.
    virtual bool CountsTicks() const { return true; }
    // ticks: the ticks waited so far, this one included; maxTicks: the
    // poller's bound for them.
    virtual TAnswerWait AnswerWait(int ticks, int maxTicks) const
    {
        return { static_cast<uint32_t>(ticks), static_cast<uint32_t>(maxTicks), "tick" };
    }
    // The wait was given up: the next one starts from zero.
    virtual void AnswerWaitOver() {}
    // The log's word for an answer that never began.
    virtual const char* SilenceText() const { return "not answer on "; }
};
