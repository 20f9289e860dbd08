// The mouse cursor over every window of the program: one of the window
// system's standard shapes, or a 16 x 16 picture of the program's own.
// Without a GUI application (no display made yet) the shape is only
// remembered; the next Set with one shows it.
//
// A box of the window system's (an alert, a contextual menu) shows the
// arrow while it is up, whatever the program set before (the watch of the
// command that opened it); the program's cursor comes back after it
// (SKArrowCursor).
#pragma once

#include "XTypes.h"

class XQtCursor {
public:
    enum Shape : SInt16 { kArrow, kIBeam, kWatch, kPointingHand, kPicture };

    static void Set(Shape shape);
    // Image and mask rows with the leftmost pixel in the high bit (a set
    // mask bit shows the pixel: black where the image bit is set, else
    // white); the hot spot in pixels from the top-left.
    static void SetPicture(const UInt16 image[16], const UInt16 mask[16], SInt16 hotV, SInt16 hotH);
    // The shape last set (the arrow until then).
    static Shape Current();
};

class SKArrowCursor {
public:
    SKArrowCursor();
    ~SKArrowCursor();
    SKArrowCursor(const SKArrowCursor&) = delete;
    SKArrowCursor& operator=(const SKArrowCursor&) = delete;

private:
    Boolean itsPushed = FALSE;
};
