// Controls of the window system stand-in: a control belongs to a window
// and keeps its rectangle (in the local coordinates of the window's port),
// whether it is shown and, for a pop-up menu control, the menu it pops up;
// its kind, value range (16-bit: value, minimum, maximum, and the visible
// amount a proportional thumb shows), highlight (0 none, 1 to 128 a part
// pressed, 255 inactive), reference and action procedure. The framework's
// controls build on these; drawing, hit testing and tracking are theirs.
#pragma once

#include "XGeometry.h"
#include "XMenus.h"
#include "XTypes.h"

class XCanvasWindow;

struct OpaqueControlRef;
typedef OpaqueControlRef* ControlRef;
// Called while the mouse is held in the control with the part under the
// mouse (0 outside the part pressed).
typedef void (*ControlActionProc)(ControlRef control, SInt16 part);

struct OpaqueControlRef {
    XCanvasWindow* window = nullptr;
    Rect bounds = {0, 0, 0, 0};
    Boolean visible = TRUE;
    // A pop-up menu control's menu, and the menu's id (0: none).
    MenuHandle popupMenu = nullptr;
    SInt16 popupMenuID = 0;
    SInt16 kind = 0;
    SInt16 value = 0;
    SInt16 minimum = 0;
    SInt16 maximum = 0;
    SInt16 viewSize = 0;
    UInt8 hilite = 0;
    void* reference = nullptr;
    ControlActionProc action = nullptr;
};
typedef ControlRef ControlHandle;

inline ControlRef NewControl(XCanvasWindow* window, const Rect& bounds, Boolean visible) {
    return new OpaqueControlRef{window, bounds, visible, nullptr, 0};
}
inline void DisposeControl(ControlRef control) { delete control; }
// The menu (NULL: none) and its id.
inline void SetControlPopupMenuHandle(ControlRef control, MenuHandle menu) {
    control->popupMenu = menu;
    control->popupMenuID = menu ? menu->id : 0;
}
