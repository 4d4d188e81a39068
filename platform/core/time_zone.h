#pragma once

#include "platform/core/date_time.h"

// How far the local clock runs ahead of UTC at the local moment given, in
// minutes (east positive), with daylight saving time counted when it is in
// force at that moment; 0 for a moment the system cannot place.
int LocalUtcOffsetMinutes(TDateTime local);
