// A window template ('WIND' resource) and what a window made from it is.
//
// Layout, high byte first: bounds (top, left, bottom, right; 16 bits
// each), definition id (16), visible (16), close box (16, not 0: wanted),
// reference word (32: bit 0 asks for a toolbar button, bit 1 makes a
// sheet), title (length-prefixed). Read refuses a template shorter than
// that or whose title runs past its end (FALSE), so a damaged resource
// never reaches the window system.
//
// Classify maps the definition id: ids 2048 to 2063 (the program's own
// floating kind) become 1984 + (id & 15); the class and attributes follow
// the id (document, modal, movable modal or floating; a sheet whatever the
// id); ids 1 to 5 are dialog-style. Every window system here resizes live
// and has a toolbar button when asked.
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

struct RWindowTemplate {
    Rect bounds = {0, 0, 0, 0};
    SInt16 procID = 0;
    SInt16 visible = 0;
    SInt16 goAwayFlag = 0;
    UInt32 refCon = 0;
    Str255 title = {0};

    Boolean Read(const unsigned char* data, SInt32 size);

    struct Kind {
        SInt16 procID;  // after the floating mapping
        SInt16 windowClass;
        UInt32 attributes;
        Boolean isDialog;
        Boolean isSheet;
    };
    Kind Classify() const;
    // The offset of the visible word, which MakeWindow clears.
    enum : SInt32 { kVisibleOffset = 10, kTitleOffset = 18 };
};
