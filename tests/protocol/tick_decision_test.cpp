// The poller's decisions as tables: no transport, no clock.

#include "protocol/tick_decision.h"

#include <gtest/gtest.h>

namespace {

// Gives each step a printable name, so that a failing row shows words in the EXPECT_STREQ message
// instead of enum numbers.
const char* Name(TTickStep s)
{
    // There is no default label, so a compiler that checks enum switches can report a new step
    // left without a name.
    switch (s) {
    case TTickStep::SendNext: return "SendNext";
    case TTickStep::AwaitOutput: return "AwaitOutput";
    case TTickStep::Judge: return "Judge";
    case TTickStep::AwaitAnswer: return "AwaitAnswer";
    case TTickStep::AnswerOverdue: return "AnswerOverdue";
    }
    return "?";
}

}

// The rows fix the order in which the facts count. With nothing in flight the rest is ignored;
// pending output comes next, even 30 into a bound of 10; a whole reply wins over the bound, so one
// at 10 of 10 is still judged. Only then does the wait decide: 9 of 10 waits on, 10 of 10 is
// overdue.
TEST(TickDecision, WhatATickDoesWithTheRequestInFlight)
{
    // The last two facts carry no unit: some rows count ticks and others seconds, and only their
    // comparison matters.
    struct TCase {
        const char* Name;
        TTickFacts Facts;
        TTickStep Step;
    };
    // Facts: in flight, output pending, bytes taken, reply whole, waited, bound.
    const TCase cases[] = {
        { "nothing in flight", { false, false, 0, false, 1, 10 }, TTickStep::SendNext },
        { "nothing in flight, even with bytes lying about", { false, false, 7, true, 10, 10 }, TTickStep::SendNext },
        { "the request is still going out", { true, true, 0, false, 1, 10 }, TTickStep::AwaitOutput },
        { "still going out past the bound", { true, true, 0, false, 30, 10 }, TTickStep::AwaitOutput },
        { "a whole reply", { true, false, 12, true, 1, 10 }, TTickStep::Judge },
        { "a whole reply on the last tick", { true, false, 12, true, 10, 10 }, TTickStep::Judge },
        { "silence, time left", { true, false, 0, false, 9, 10 }, TTickStep::AwaitAnswer },
        { "silence at the bound", { true, false, 0, false, 10, 10 }, TTickStep::AnswerOverdue },
        { "half a reply, time left", { true, false, 5, false, 3, 10 }, TTickStep::AwaitAnswer },
        { "half a reply at the bound", { true, false, 5, false, 10, 10 }, TTickStep::AnswerOverdue },
        { "seconds: none waited yet", { true, false, 0, false, 0, 5 }, TTickStep::AwaitAnswer },
        { "seconds: the delay is up", { true, false, 0, false, 6, 5 }, TTickStep::AnswerOverdue },
        { "a bound of one tick", { true, false, 0, false, 1, 1 }, TTickStep::AnswerOverdue },
    };
    for (const TCase& c : cases)
        EXPECT_STREQ(Name(DecideTick(c.Facts)), Name(c.Step)) << c.Name;
}

// The two limits differ by one: errors must exceed theirs (10 of 10 stands, 11 of 10 gives up),
// while silent attempts need only reach theirs (3 of 3 gives up).
TEST(TickDecision, WhenAControllerIsGivenUp)
{
    struct TErrors {
        int Errors;
        int Max;
        bool Offline;
        bool GivesUp;
    };
    const TErrors errors[] = {
        { 1, 10, false, false },
        { 10, 10, false, false },
        { 11, 10, false, true },
        { 11, 10, true, false }, // already offline: not reported again
        { 2, 1, false, true },
    };
    for (const TErrors& e : errors)
        EXPECT_EQ(ErrorsGiveUp(e.Errors, e.Max, e.Offline), e.GivesUp)
            << e.Errors << " errors, limit " << e.Max << (e.Offline ? ", offline" : "");

    struct TSilence {
        int Attempts;
        int Max;
        bool GivesUp;
    };
    const TSilence silences[] = { { 1, 3, false }, { 2, 3, false }, { 3, 3, true }, { 4, 3, true }, { 1, 1, true } };
    for (const TSilence& s : silences)
        EXPECT_EQ(SilenceGivesUp(s.Attempts, s.Max), s.GivesUp) << s.Attempts << " tries, limit " << s.Max;
}
