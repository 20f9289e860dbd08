// The mouse cursor. This program has no screen: every call does nothing.
#pragma once

#include "XTypes.h"

class RCursor {
public:
    RCursor() = default;
    explicit RCursor(SInt16 /*cursorID*/) {}
    void SetCursor() {}
    static void SetCursorID(SInt16 /*cursorID*/) {}
    static void SetArrowCursor() {}
    static void SetWatchCursor() {}
    static void SetIBeamCursor() {}
    static void SetPointingHandCursor() {}
};
