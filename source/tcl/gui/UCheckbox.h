// Pieces the framework draws and tracks itself rather than as controls.
// Here, bevel buttons: the theme's bevel (XControls.h) with the title in
// the port's font drawn over it, left-aligned 6 pixels in beside a
// pop-up arrow, centred otherwise, on the baseline
// (top + bottom + ascent + descent) / 2 - descent, dark grey when the
// button is inactive; a fill colour paints a box 4 pixels inside. The
// system icons a bevel button may name are not drawn on this system.
//
// Rectangles and points are in the current port's local coordinates;
// tracking follows the mouse through the window of the current port.
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

class UCheckbox {
public:
    enum BevelIcon : SInt16 { kNoBevelIcon = 0, kHelpBevelIcon = 1, kAlertSoundBevelIcon = 2, kSoundBevelIcon = 3 };

    static void DrawBevelButton(const Rect* rect, SInt16 kind, Boolean active, Boolean pressed,
                                const unsigned char* title, BevelIcon icon, const RGBColor* fillColor,
                                Boolean hasPopup);
    // Drawn pressed while the mouse is inside, unpressed outside, until
    // the button comes up; TRUE when it came up inside (drawn unpressed).
    static Boolean TrackClickInBevelButton(const Rect* rect, SInt16 kind, const unsigned char* title,
                                           BevelIcon icon, const RGBColor* fillColor);
    // The mouse where the next look finds it (local coordinates), or
    // where the button came up; TRUE while it is still down.
    static Boolean TrackMouseDown(Point* point);
};
