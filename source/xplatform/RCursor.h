// The mouse cursor: one of the standard cursors (0 the arrow, 1 the
// I-beam, 4 the watch) or a cursor resource of the application's own (128
// the pointing hand, 129 the tear-off cursor, 132 the drag arrow).
//
// Each program links one body. The daemon's (source/headless) has no
// screen: every call does nothing. The GUI's (source/tcl/gui) sets the
// window system's cursor for all of the program's windows; an id without
// a cursor resource gives the arrow.
#pragma once

#include "XTypes.h"

class RCursor {
public:
    enum : SInt16 { kArrowID = 0, kIBeamID = 1, kWatchID = 4, kPointingHandID = 128, kTearOffID = 129, kDragArrowID = 132 };

    RCursor() = default;
    explicit RCursor(SInt16 cursorID) : itsID(cursorID) {}
    void SetCursor();
    static void SetCursorID(SInt16 cursorID);
    static void SetArrowCursor();
    static void SetWatchCursor();
    static void SetIBeamCursor();
    static void SetPointingHandCursor();

private:
    SInt16 itsID = kArrowID;
};
