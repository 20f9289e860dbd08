// The mouse cursor over every window of the program: one of the window
// system's standard shapes. Without a GUI application (no display made
// yet) the shape is only remembered; the next Set with one shows it.
#pragma once

#include "XTypes.h"

class XQtCursor {
public:
    enum Shape : SInt16 { kArrow, kIBeam, kWatch, kPointingHand };

    static void Set(Shape shape);
    // The shape last set (the arrow until then).
    static Shape Current();
};
