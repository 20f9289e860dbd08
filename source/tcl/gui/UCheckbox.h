// What the framework draws and tracks itself rather than as controls: the
// check box with an X mark, icons by resource id, bevel buttons, the
// theme's small pieces (disclosure triangle, window header and its text,
// edit-text and list-box frames, placard, theme brushes), raised and
// sunken shadows, and the three kinds of icon images a map icon may have
// (black-and-white icons, pictures, importer images) with their sizes.
//
// Rectangles and points are in the current port's (gXGraphics) local
// coordinates; without a current port nothing is drawn. Tracking follows
// the mouse through the window of the current port and flushes each
// change to the screen.
//
// Icons by id: a picture resource 'PNGf' of that id (the application's
// own icon is 'PNGf' 128), else a black-and-white 'ICN#' of that id (its
// mask painted in the background colour, then its image in the
// foreground colour, through the port's raster operations), scaled into
// the rectangle; neither is error -192 (resNotFound). 'ICN#' 9003 is the
// pop-up arrow bevel buttons and placards show. The system icons a bevel
// button names are the theme's standard icons; a missing one is not
// drawn and is no error.
//
// The check box, its mark and the shadows are plain lines in the current
// pen and colours; the bevel, the placard, the frames, the header and the
// triangle are the theme's (XControls.h). The colours each call changes
// (the foreground, the background, the text mode) are put back on every
// exit, also when an exception passes.
//
// Icon images: a black-and-white icon is 256 bytes, a 32 x 32 image (32
// rows of 4 bytes, bit 7 leftmost) then its mask in the same form; bytes
// a shorter handle does not hold count as clear. Its size is measured
// from the top-left corner to the last row and the rightmost column of
// the mask that hold a set pixel (0 x 0 for an empty mask). A picture is
// a handle of picture bytes (PNG); its frame is the image's size (0 x 0
// for bytes that are no picture). An importer image's errors are written
// to the debug log and swallowed; its size is then 10 x 10.
#pragma once

#include "XGeometry.h"
#include "XGraphics.h"
#include "XTypes.h"

class XImageImporter;

class UCheckbox {
public:
    enum BevelIcon : SInt16 {
        kNoBevelIcon = 0,
        kHelpBevelIcon = 1,
        kAlertSoundBevelIcon = 2,
        kSoundBevelIcon = 3,
        // A small triangle pointing up (ascending order) or down.
        kAscendingBevelIcon = 4,
        kDescendingBevelIcon = 5
    };
    enum : SInt16 { kPopupArrowIconID = 9003 };
    // The only justification the window header's text takes.
    enum : SInt16 { teJustRight = -1 };

    // Check box.
    static void DrawCheckbox(const Rect* rect, Boolean checked);
    static void DrawMark(const Rect* rect);
    // The pressed look is a second frame one pixel inside the box; not
    // pressed erases it (background colour) and draws the mark again when
    // checked.
    static void DrawCheck(const Rect* rect, Boolean pressed, Boolean checked);
    // Drawn pressed while the mouse is inside, not pressed outside, until
    // the button comes up. Released inside: drawn not pressed and the mark
    // toggled on screen; TRUE. The caller keeps the checked state.
    static Boolean TrackClickInCheckbox(const Rect* rect, Boolean checked);
    // The same with the background colour set for the duration.
    static Boolean TrackClickInCheckbox(const Rect* rect, Boolean checked, const RGBColor* backColor);
    // The mouse where the next look finds it (local coordinates), or
    // where the button came up; TRUE while it is still down.
    static Boolean TrackMouseDown(Point* point);

    // Icons.
    static void DrawIcon(const Rect* rect, SInt16 iconID, Boolean hilited, Boolean disabled);
    // Hilited while the mouse is inside; TRUE when released inside (drawn
    // normal then).
    static Boolean TrackClickInIcon(const Rect* rect, SInt16 iconID);
    // Not pressed: plain when active, disabled when not; pressed:
    // selected, and disabled when not active.
    static void DrawSystemIcon(UInt32 type, const Rect* rect, Boolean active, Boolean pressed);
    // Nothing for kNoBevelIcon or a value that is no bevel icon.
    static void DrawBevelIcon(BevelIcon icon, const Rect* rect, Boolean active, Boolean pressed);

    // Bevel buttons: the theme's bevel (value 2 pressed), the pop-up arrow
    // in the 16 x 16 box at (right - 12, top + 6), the bevel icon centred,
    // the title (dark grey when inactive; left + 6 beside a pop-up arrow,
    // else centred; baseline (top + bottom + ascent + descent) / 2 -
    // descent), and a fill colour: a frame 3 pixels inside, painted with
    // the colour 1 pixel further in.
    static void DrawBevelButton(const Rect* rect, SInt16 kind, Boolean active, Boolean pressed,
                                const unsigned char* title, BevelIcon icon, const RGBColor* fillColor,
                                Boolean hasPopup);
    // Drawn pressed while the mouse is inside, unpressed outside, until
    // the button comes up; TRUE when it came up inside (drawn unpressed).
    static Boolean TrackClickInBevelButton(const Rect* rect, SInt16 kind, const unsigned char* title,
                                           BevelIcon icon, const RGBColor* fillColor);

    // The theme's pieces.
    // In the 12 x 16 box at where; open or closed, pressed or active.
    static void DrawDisclosureTriangle(Point where, Boolean open, Boolean pressed);
    static void DrawWindowHeader(const Rect* rect, Boolean active);
    static void DrawEditTextFrame(const Rect* rect, Boolean active);
    static void DrawListBoxFrame(const Rect* rect, Boolean active);
    static void DrawPlacard(const Rect* rect, Boolean active, Boolean pressed);
    // Erased in the brush's colour (XControls.h); nothing for a brush the
    // theme does not have.
    static void EraseRectWithThemeBrush(const Rect* rect, SInt16 brush);
    // Header text in the current window, right-aligned in the rectangle
    // (teJustRight; another justification fails its assertion), on the
    // dialog background, in the small system font, not wrapped: the rect
    // is taken one pixel up and left of the port's origin, as a window
    // header's own coordinates run.
    static void DrawWindowHeaderString(const Rect* rect, const unsigned char* text, SInt16 justify);

    // Shadows.
    static void DrawShadowOut(const Rect* rect);
    static void DrawShadowIn(const Rect* rect);

    // Icon images.
    // The top-left width x height part, mask then image (XGraphics);
    // inverted: light image on a black silhouette.
    static void DrawBlackAndWhiteIcon(Handle iconRes, Point where, SInt16 width, SInt16 height, Boolean inverted);
    static void CalcBlackAndWhiteIconSize(Handle iconRes, SInt16* width, SInt16* height);
    // Scaled into width x height at where; inverted is not used.
    static void DrawPictureIcon(Handle pic, Point where, SInt16 width, SInt16 height, Boolean inverted);
    static void CalcPictureIconSize(Handle pic, SInt16* width, SInt16* height);
    static void DrawQuickTimeIcon(XImageImporter* importer, Point where, SInt16 width, SInt16 height,
                                  Boolean inverted);
    static void CalcQuickTimeIconSize(XImageImporter* importer, SInt16* width, SInt16* height);
};
