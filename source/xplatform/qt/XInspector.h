// An opt-in view of the running GUI for tests that watch it from outside:
// when the environment variable TQ_INSPECT_FILE names a file, the
// inspector replaces that file (written beside it, then renamed, so a
// reader never sees half of it) with one line per window, per visible view
// of the framework's windows, per bar menu and per counter:
//   window <number> <X window id> <kind> <top> <left> <bottom> <right> <title>
//   view <window number> <view id> <class> <top> <left> <bottom> <right>
//   text <window number> <view id> <selStart> <selEnd> <text>
//   menu <menu id> open|closed <enabled items, "1,3,4", or -> <title>
//   menuitem <menu id> <item number> <text>   (an open pop-up's items)
//   turns <n>
//   idle <n>
//   idle-held-off <n>
// Bar menus are listed always, a pop-up menu or submenu (in the bar or
// not) while it is open.
// Window rectangles are global; a view's is its frame in its window's
// coordinates. Titles are UTF-8.
//
// Once started, the file is written from a timer on Qt's loop, so it goes
// on inside loops that are not the framework's (a bar menu being tracked,
// an alert, a file dialog): at most every 100 ms, and only when a line
// changed. The view lines come from the framework above, which installs
// their source at start. Without the variable nothing is started and
// nothing is written.
#pragma once

#include <string>

#include "XTypes.h"

struct XInspectorCounters {
    UInt64 turns;
    UInt64 idleTurns;
    UInt64 idleHeldOff;
};

// Appends the view lines of every window to the text.
typedef void (*XInspectorViewLines)(std::string* text);

class XInspector {
public:
    enum : int { kIntervalMs = 100 };

    static Boolean IsOn();
    // Takes the counters and the view lines for Text, and starts the
    // timer when the variable is set and Qt's application exists; the
    // counters must stay until Stop. Starting again replaces what was
    // given.
    static void Start(const XInspectorCounters* counters, XInspectorViewLines views);
    static void Stop();
    // The whole text the file would hold now.
    static std::string Text();
    // Writes the text when it differs from what was last written (what
    // the timer does).
    static void WriteIfChanged();
};
