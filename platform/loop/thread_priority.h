#pragma once

// The scheduling priority a worker thread asks for. The system grants it
// as far as the user may: lowering always works, raising (also back up
// after a lowering) only where the system allows it; a refused change
// leaves the thread where it was.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Applies priority to the calling thread; false when the system refused.
bool SetCurrentThreadPriority(TThreadPriority priority);
