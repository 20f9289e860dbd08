// An opt-in view of the running GUI for tests that watch it from outside:
// when the environment variable TQ_INSPECT_FILE names a file, Write
// replaces that file (written beside it, then renamed, so a reader never
// sees half of it) with one line per window and one per counter:
//   window <number> <X window id> <kind> <top> <left> <bottom> <right> <title>
//   turns <n>
//   idle <n>
//   idle-held-off <n>
// Without the variable Write does nothing.
#pragma once

#include "XTypes.h"

struct XInspectorCounters {
    UInt64 turns;
    UInt64 idleTurns;
    UInt64 idleHeldOff;
};

class XInspector {
public:
    static Boolean IsOn();
    static void Write(const XInspectorCounters& counters);
};
