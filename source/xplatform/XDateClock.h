// The source of the current date, replaceable by tests: seconds since 1970
// from time() unless replaced. XSetDateClock returns the previous source;
// nullptr restores time(). XDateTime(XDateTime::kNow) and every "now" of
// the date class read through it.
#pragma once

#include "XTypes.h"

typedef UInt32 (*XDateClock)();
XDateClock XSetDateClock(XDateClock clock);
