#pragma once

#include <cstdint>

// The poller's decisions, apart from the transports and the clock: what a
// tick does with the request in flight, when the wait for an answer is over,
// and when a controller is given up. Each is a function of what the poller
// knows at that moment, so they can be read and tested as tables.

// What the tick found.
struct TTickFacts {
    bool InFlight { false };      // the entry has a request in flight
    bool OutputPending { false }; // the request is still going out
    int Taken { 0 };              // bytes taken from the channel this tick
    bool ReplyWhole { false };    // what was taken completes a reply frame
    uint32_t Waited { 0 };        // the wait for the answer, this tick included
    uint32_t Bound { 0 };         // and how long it may last
};

enum class TTickStep {
    SendNext,      // nothing in flight: choose the next request and send it
    AwaitOutput,   // the request is still going out: nothing more this tick
    Judge,         // a whole reply arrived: check it and raise its event
    AwaitAnswer,   // nothing whole yet and there is still time
    AnswerOverdue, // nothing whole within the bound: count a try that went unanswered
};

constexpr TTickStep DecideTick(const TTickFacts& f)
{
    if (!f.InFlight)
        return TTickStep::SendNext;
    if (f.OutputPending)
        return TTickStep::AwaitOutput;
    if (f.Taken > 0 && f.ReplyWhole)
        return TTickStep::Judge;
    return f.Waited < f.Bound ? TTickStep::AwaitAnswer : TTickStep::AnswerOverdue;
}

// A controller that keeps answering badly is given up once the errors pass
// the limit, unless it is already offline.
constexpr bool ErrorsGiveUp(int errors, int maxError, bool offline) { return errors > maxError && !offline; }

// A controller that does not answer is given up at the limit of tries.
constexpr bool SilenceGivesUp(int attempts, int maxConnect) { return attempts >= maxConnect; }
