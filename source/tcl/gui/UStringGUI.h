// Shortening a text to a width, for labels and list cells: characters are
// taken off the end until what is left and the ellipsis (0xC9, one
// character in Mac Roman) fit; there is no minimum, so the result may be
// the ellipsis alone. A negative width or one below the ellipsis's own
// empties the text; a text that fits is left as it is. Widths come from the
// measure given, by default the drawing surface's current font.
#pragma once

#include "XTypes.h"

class UStringGUI {
public:
    enum : unsigned char { kEllipsis = 0xC9 };
    // The width of count bytes from text.
    typedef SInt16 (*MeasureFunc)(const unsigned char* text, SInt16 count);

    static void ChopStringToFit(unsigned char* text, SInt16 maxWidth, MeasureFunc measure = nullptr);
};
