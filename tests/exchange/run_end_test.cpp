// How a run with the controller ends: the one decision both link windows
// take their status line from.

#include "exchange/controller_link.h"

#include <gtest/gtest.h>

TEST(RunEnd, DoneOnlyWhenEverythingAskedForWasCarriedOutAndKept)
{
    struct TCase {
        const char* Name;
        TRunFacts Facts;
        TRunEnd End;
    };
    // Facts: online, aborted, failed commands, missing events, write failed.
    const TCase cases[] = {
        { "everything carried out", { true, false, 0, 0, false }, TRunEnd::Done },
        { "no link", { false, false, 0, 0, false }, TRunEnd::NoLink },
        { "no link, and aborted", { false, true, 0, 0, false }, TRunEnd::NoLink },
        { "aborted", { true, true, 0, 0, false }, TRunEnd::Interrupted },
        { "a command refused", { true, false, 1, 0, false }, TRunEnd::Interrupted },
        { "an event missing", { true, false, 0, 1, false }, TRunEnd::Interrupted },
        { "the file not written", { true, false, 0, 0, true }, TRunEnd::Interrupted },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(static_cast<int>(DecideRunEnd(c.Facts)), static_cast<int>(c.End)) << c.Name;
}
