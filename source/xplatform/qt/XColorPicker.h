// The window system's colour picker: a modal dialog (Qt's own, never the
// desktop's native one, so it looks and answers the same everywhere) that
// starts on a colour and answers whether the user confirmed one.
//
// Colours are 16 bits a component both ways. The picker runs its own
// loop; the caller's idle work waits meanwhile.
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

class XColorPicker {
public:
    // where: (-1, -1) centres the dialog on the main screen, the only
    // place this picker shows (it is not moved elsewhere); prompt: its title (length-prefixed Mac Roman,
    // may be empty). TRUE with the colour chosen when the user confirmed;
    // FALSE, out untouched, when cancelled or without a window system.
    static Boolean GetColor(Point where, const unsigned char* prompt, const RGBColor* in, RGBColor* out);
};
