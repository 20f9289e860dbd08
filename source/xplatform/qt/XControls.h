// Controls of the window system stand-in: a control belongs to a window
// and keeps its rectangle (in the local coordinates of the window's port),
// whether it is shown and, for a pop-up menu control, the menu it pops up.
// The framework's controls build on these; drawing and tracking are
// theirs.
#pragma once

#include "XGeometry.h"
#include "XMenus.h"
#include "XTypes.h"

class XCanvasWindow;

struct OpaqueControlRef {
    XCanvasWindow* window = nullptr;
    Rect bounds = {0, 0, 0, 0};
    Boolean visible = TRUE;
    // A pop-up menu control's menu, and the menu's id (0: none).
    MenuHandle popupMenu = nullptr;
    SInt16 popupMenuID = 0;
};
typedef OpaqueControlRef* ControlRef;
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
