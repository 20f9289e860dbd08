// The event record of the GUI's loops and the kinds of event, as plain
// data: the views of the shared framework read clicks from it (where,
// when, modifiers), so it stands below the window system stand-in, which
// fills it (XEvents.h holds the rest: masks, modifier bits, the queue).
//
// Kinds: 1 mouse down, 2 mouse up, 3 key down, 4 key up, 5 auto key,
// 6 update, 7 disk, 8 activate, 15 operating-system event, 23 high-level.
// when is in ticks (sixtieths of a second); where is global for events of
// the window system and is converted by whoever dispatches it.
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

struct EventRecord {
    UInt16 what;
    UInt32 message;
    UInt32 when;
    Point where;
    UInt16 modifiers;
};

enum : UInt16 {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    diskEvt = 7,
    activateEvt = 8,
    osEvt = 15,
    kHighLevelEvent = 23
};
