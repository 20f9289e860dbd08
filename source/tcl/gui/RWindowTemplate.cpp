/*
 * Decodes a window template's bytes into fields, and then works out from those fields which class
 * and attributes its window gets. Read fills the fields and Classify looks at nothing else, so
 * Read must have returned TRUE before Classify describes the resource. Classify changes nothing in
 * the template and gives the same answer until the fields change.
 */
#include "RWindowTemplate.h"

#include <cstring>

#include "XByteOrder.h"
#include "XCanvasWindow.h"

Boolean RWindowTemplate::Read(const unsigned char* data, SInt32 size) {
    // The least that passes is 19 bytes: 18 of fixed fields and the title's length byte, which the
    // next line reads.
    if (!data || size < kTitleOffset + 1) return FALSE;
    const SInt32 titleLength = data[kTitleOffset];
    // A title of 5 characters needs 18 + 1 + 5 = 24 bytes. Both checks come before the first
    // store, so a refused template leaves every field as it was.
    if (kTitleOffset + 1 + titleLength > size) return FALSE;
    bounds = Rect{SInt16(GetBE16(data)), SInt16(GetBE16(data + 2)), SInt16(GetBE16(data + 4)),
                  SInt16(GetBE16(data + 6))};
    procID = SInt16(GetBE16(data + 8));
    visible = SInt16(GetBE16(data + kVisibleOffset));
    goAwayFlag = SInt16(GetBE16(data + 12));
    refCon = GetBE32(data + 14);
    // The extra 1 is the length byte. It can say 255 at most, so no more than 256 bytes are
    // copied, which is what a Str255 holds.
    memcpy(title, data + kTitleOffset, size_t(titleLength) + 1);
    return TRUE;
}

RWindowTemplate::Kind RWindowTemplate::Classify() const {
    Kind k{procID, kDocumentWindowClass, 0, FALSE, FALSE};
    // Dropping the low four bits leaves 128 for the whole range: 2053 has 5 in those bits and
    // becomes 1989. The switch below relies on the mapped id.
    if ((UInt16(k.procID) >> 4) == 128) k.procID = SInt16(1984 + (k.procID & 15));
    k.isDialog = k.procID >= 1 && k.procID <= 5;
    const UInt32 resize = kWindowResizableAttribute | kWindowLiveResizeAttribute;
    // The close set: the close box when asked, the toolbar button when
    // asked.
    const UInt32 close = (goAwayFlag != 0 ? UInt32(kWindowCloseBoxAttribute) : 0u) |
                         ((refCon & 1) ? UInt32(kWindowToolbarButtonAttribute) : 0u);
    const UInt32 side = kWindowSideTitlebarAttribute, zoom = kWindowFullZoomAttribute;
    switch (k.procID) {
        case 8: k.attributes = zoom | kWindowCollapseBoxAttribute | resize | close; break;
        case 4: k.attributes = kWindowCollapseBoxAttribute | close; break;
        // The modal classes leave the attributes at 0, so the close set is not applied to them.
        case 5: k.windowClass = kMovableModalWindowClass; break;
        case 1046: k.windowClass = kMovableModalWindowClass; k.attributes = resize; break;
        case 1: case 2: case 3: k.windowClass = kModalWindowClass; break;
        // The odd floating ids are bits above 1984: 2 adds resizing, 4 zooming, 8 the side title
        // bar. So 1995 is 1984 + 8 + 2 + 1, side and resize.
        case 1985: k.windowClass = kFloatingWindowClass; k.attributes = close; break;
        case 1987: k.windowClass = kFloatingWindowClass; k.attributes = close | resize; break;
        case 1989: k.windowClass = kFloatingWindowClass; k.attributes = close | zoom; break;
        case 1991: k.windowClass = kFloatingWindowClass; k.attributes = close | zoom | resize; break;
        case 1993: k.windowClass = kFloatingWindowClass; k.attributes = close | side; break;
        case 1995: k.windowClass = kFloatingWindowClass; k.attributes = close | side | resize; break;
        case 1997: k.windowClass = kFloatingWindowClass; k.attributes = close | side | zoom; break;
        case 1999: k.windowClass = kFloatingWindowClass; k.attributes = close | side | zoom | resize; break;
        default:
            // The even ids from 1984 to 1998 come here.
            if (k.procID >= 1984 && k.procID <= 1999) {
                k.windowClass = kFloatingWindowClass;
                // The default floating kind always has both boxes.
                k.attributes = close | kWindowCloseBoxAttribute | kWindowCollapseBoxAttribute;
            } else {
                k.attributes = close;
            }
    }
    // This must follow the switch, since it replaces the class chosen there. The attributes and
    // isDialog still come from the id.
    if (refCon & 2) {
        k.isSheet = TRUE;
        k.windowClass = kSheetWindowClass;
    }
    return k;
}
