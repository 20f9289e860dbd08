// Controls of the window system stand-in: a control belongs to a window
// and keeps its rectangle (in the local coordinates of the window's port),
// whether it is shown and, for a pop-up menu control, the menu it pops up;
// its kind, value range (16-bit: value, minimum, maximum, and the visible
// amount a proportional thumb shows), highlight (0 none, 1 to 128 a part
// pressed, 255 inactive), reference and action procedure. The framework's
// controls build on these; drawing, hit testing and tracking are theirs.
#pragma once

#include <string>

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
    // Mac Roman, at most 255 bytes.
    std::string title;
    // A push button's default ring (control data 'dflt').
    Boolean isDefault = FALSE;
    // The font style record (SetControlFontStyle): which fields count
    // (kControlUseFontMask ...), the font family, size and face.
    SInt16 fontFlags = 0;
    SInt16 font = 0;
    SInt16 size = 0;
    SInt16 style = 0;
};
typedef ControlRef ControlHandle;

inline ControlRef NewControl(XCanvasWindow* window, const Rect& bounds, Boolean visible) {
    auto* control = new OpaqueControlRef;
    control->window = window;
    control->bounds = bounds;
    control->visible = visible;
    return control;
}
inline void DisposeControl(ControlRef control) { delete control; }
// Control data by tag, as the window system answers it: 'dflt' (one
// byte, part 0: the default ring) is the only tag; another is
// errDataNotSupported, a buffer of the wrong size errDataSizeMismatch.
enum : OSErr { errDataNotSupported = -30583, errDataSizeMismatch = -30584 };
enum : UInt32 { kControlPushButtonDefaultTag = 0x64666C74 /* 'dflt' */ };
inline OSErr SetControlData(ControlRef control, SInt16 /*part*/, UInt32 tag, SInt32 size, const void* data) {
    if (tag != kControlPushButtonDefaultTag) return errDataNotSupported;
    if (size != 1) return errDataSizeMismatch;
    control->isDefault = *static_cast<const UInt8*>(data) != 0;
    return 0;
}
inline OSErr GetControlData(ControlRef control, SInt16 /*part*/, UInt32 tag, SInt32 size, void* data,
                            SInt32* actualSize) {
    if (tag != kControlPushButtonDefaultTag) return errDataNotSupported;
    if (actualSize) *actualSize = 1;
    if (size < 1) return errDataSizeMismatch;
    *static_cast<UInt8*>(data) = control->isDefault ? 1 : 0;
    return 0;
}
// The font style record's mask bits this stand-in honours.
enum : SInt16 { kControlUseFontMask = 1, kControlUseFaceMask = 2, kControlUseSizeMask = 4 };
struct ControlFontStyleRec {
    SInt16 flags = 0;
    SInt16 font = 0;
    SInt16 size = 0;
    SInt16 style = 0;
};
inline OSErr SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style) {
    control->fontFlags = style->flags;
    control->font = style->font;
    control->size = style->size;
    control->style = style->style;
    return 0;
}
// The menu (NULL: none) and its id.
inline void SetControlPopupMenuHandle(ControlRef control, MenuHandle menu) {
    control->popupMenu = menu;
    control->popupMenuID = menu ? menu->id : 0;
}

// ---------------------------------------------------------------------------
// The look of controls: the window system's theme (Qt's Fusion style with
// its standard palette, whatever style the application runs under, so a
// control looks the same on every machine) drawn into a port.

enum XThemeControlKind : SInt16 {
    kThemePushButton = 0,  // with the default ring when isDefault
    kThemeCheckBox = 1,
    kThemeRadioButton = 2,
    kThemePopupButton = 3,  // a combo box showing the title as its choice
    kThemeBevelButton = 4,  // the bevel alone: its owner draws its title
    kThemeTab = 5,          // one tab of a strip
    kThemeTabPane = 6,      // the frame under a strip of tabs
    kThemeProgressBar = 7,
    // The pieces the framework draws beside controls: a disclosure
    // triangle (value 1 open, 0 closed), the header strip of a window, the
    // frames around an edit text and a list box, and a placard (a small
    // raised box beside a scroll bar, sunken while pressed).
    kThemeDisclosureTriangle = 8,
    kThemeWindowHeader = 9,
    kThemeEditTextFrame = 10,
    kThemeListBoxFrame = 11,
    kThemePlacard = 12
};

struct XThemeControlInfo {
    XThemeControlKind kind = kThemePushButton;
    // Local coordinates of the port.
    Rect bounds = {0, 0, 0, 0};
    // Mac Roman; drawn in the port's current font.
    std::string title;
    Boolean active = TRUE;
    Boolean pressed = FALSE;
    Boolean isDefault = FALSE;
    // Check box and radio button: 0 off, 1 on, 2 mixed. Tab: 1 for the
    // tab chosen. Progress: the value between minimum and maximum.
    SInt16 value = 0;
    SInt16 minimum = 0;
    SInt16 maximum = 0;
    // A progress bar that does not know how far it is: a block that
    // moves along the bar as the phase grows.
    Boolean indeterminate = FALSE;
    UInt32 phase = 0;
};

class XGraphics;
// Draws the control into the port (a window's or an image's surface).
// Nothing without a window system.
void DrawThemeControl(XGraphics* port, const XThemeControlInfo& info);
// The theme's alert icon of an alert kind (0 stop, 1 note, 2 caution)
// scaled into the rectangle (local coordinates); nothing for another kind
// or without a window system.
void DrawThemeAlertIcon(XGraphics* port, const Rect& bounds, SInt16 kind);

// The ways an icon is drawn (bits that combine): as it is, selected (the
// darker look of a chosen icon) and disabled (faded).
enum : SInt16 { kThemeIconNormal = 0, kThemeIconSelected = 1, kThemeIconDisabled = 2 };
// The system's icon of a type ('help' the help icon, 'asnd' the alert
// sound, 'dsnd' a sound file; the theme's standard icons stand for them)
// scaled into the rectangle; FALSE, drawing nothing, for another type or
// without a window system.
Boolean DrawThemeSystemIcon(XGraphics* port, const Rect& bounds, UInt32 type, SInt16 transform);
// A picture's bytes (PNG, JPEG or another form the window system reads)
// scaled into the rectangle with its transparency; FALSE, drawing
// nothing, when the bytes are no picture or name one of more than
// maxPixels pixels (known before anything is decoded), or without a
// window system.
Boolean DrawThemeImageIcon(XGraphics* port, const Rect& bounds, const void* data, SInt32 size, SInt64 maxPixels,
                           SInt16 transform);
// The colour a theme brush paints: 1 and 2 the dialog background (active,
// inactive), 3 and 4 the alert background, 5 and 6 a modeless dialog's,
// 15 a document window's, 10 a list view's; FALSE for another brush.
Boolean GetThemeBrushColor(SInt16 brush, RGBColor* color);
