// The toolbox calls the GUI framework makes, over the window system
// stand-in. Each asserts its object and pointer arguments (texts "menu",
// "window", "theAEDesc", "dataPtr", ...; a failed assertion unwinds with
// code 1); platform errors are returned, or replaced by the fallbacks
// named at each call (an empty rectangle, none, "Unnamed Machine").
//
// Windows are canvas windows; one that no longer exists is rejected
// (errInvalidWindowRef) without touching it.
#pragma once

#include "XAppleEvents.h"
#include "XEvents.h"
#include "XGraphics.h"
#include "XControls.h"
#include "XMenus.h"
#include "XRegion.h"
#include "XScrap.h"
#include "RCursor.h"

class XCanvasWindow;
typedef XCanvasWindow* WindowRef;
// A dialog is a canvas window whose items the framework draws.
typedef XCanvasWindow* DialogRef;

enum : OSErr { errInvalidWindowRef = -5600 };

class UCarbon {
public:
    // ---- Menus
    // The size set (0 until then).
    static SInt16 GetMenuWidth(MenuHandle menu);
    static SInt16 GetMenuHeight(MenuHandle menu);
    static void SetMenuWidth(MenuHandle menu, SInt16 width);
    static void SetMenuHeight(MenuHandle menu, SInt16 height);
    // Item 0 is the whole menu; an item the menu lacks is left alone.
    static void EnableMenuItem(MenuHandle menu, SInt16 item);
    static void DisableMenuItem(MenuHandle menu, SInt16 item);
    static Boolean IsMenuItemEnabled(MenuHandle menu, SInt16 item);
    // Every item; the menu itself keeps its state.
    static void DisableAllMenuItems(MenuHandle menu);
    // Whether any item is enabled, whatever the menu's own state.
    static Boolean MenuHasEnabledItems(MenuHandle menu);
    static SInt16 CountMenuItems(MenuHandle menu);
    // Taken literally. The insert puts the item after item afterItem: 0 (or
    // less) makes it the first, past the last appends it.
    static void AppendMenuItemText(MenuHandle menu, const unsigned char* text);
    static void InsertMenuItemText(MenuHandle menu, const unsigned char* text, SInt16 afterItem);
    static void SetItemCmd(MenuHandle menu, SInt16 item, char key);
    // The keys an item's Command key needs with it (kMenuShiftModifier ...)
    // and the glyph it shows; an item the menu lacks is left alone.
    static void SetMenuItemModifiers(MenuHandle menu, SInt16 item, UInt8 modifiers);
    static void SetMenuItemKeyGlyph(MenuHandle menu, SInt16 item, SInt16 glyph);
    // The menu choice (menu id << 16 | item) of a key down with Command:
    // the first enabled item of an enabled menu of the bar whose key is
    // the event's character (either case) and whose modifiers are the
    // Shift, Option and Control held; 0 when none. When no item asks for
    // what is held, one that differs only by not asking for Shift answers
    // (Shift is part of typing many characters). Disabled items are
    // skipped, so a later menu's item with the same key can answer; items
    // reached without Command (kMenuNoCommandModifier) never answer.
    static SInt32 MenuEvent(const EventRecord* event);
    // Deletes from the last item down until itemsLeft remain; returns the
    // count it found.
    static SInt16 DeleteAllMenuItems(MenuHandle menu, SInt16 itemsLeft);

    // ---- Controls
    static Rect* GetControlBounds(ControlRef control, Rect* bounds);
    // NULL and 0 for a control without a pop-up menu.
    static MenuHandle GetControlPopupMenuHandle(ControlRef control);
    static SInt16 GetControlPopupMenuID(ControlRef control);
    // FALSE for NULL.
    static Boolean IsControlVisible(ControlRef control);

    // ---- Windows
    // The update region: invalidating adds to it and posts an update of
    // the window, validating takes from it; in the local coordinates of
    // the window's port.
    static void InvalWindowRect(WindowRef window, const Rect* bounds);
    static void ValidWindowRect(WindowRef window, const Rect* bounds);
    static void InvalWindowRgn(WindowRef window, RgnHandle region);
    static Boolean IsWindowUpdatePending(WindowRef window);
    // The update region, the structure (the window with its frame) and
    // the content as regions or bounds, in global coordinates. A window
    // the window system rejects gets an empty region or 0,0,0,0.
    static OSStatus GetWindowUpdateRgn(WindowRef window, RgnHandle region);
    static OSStatus GetWindowStructureRgn(WindowRef window, RgnHandle region);
    static OSStatus GetWindowContentRgn(WindowRef window, RgnHandle region);
    static OSStatus GetWindowStructureBounds(WindowRef window, Rect* bounds);
    static OSStatus GetWindowContentBounds(WindowRef window, Rect* bounds);
    // The window port's bounds (local coordinates).
    static Rect* GetWindowPortBounds(WindowRef window, Rect* bounds);
    static SInt16 GetWindowKind(WindowRef window);
    static void SetWindowKind(WindowRef window, SInt16 kind);
    // Whether the window has a zoom box (either zoom attribute); FALSE for
    // a window the window system rejects.
    static Boolean GetWindowSpareFlag(WindowRef window);
    // The zoomed and unzoomed rectangles (global coordinates).
    static OSStatus GetWindowStandardState(WindowRef window, Rect* rect);
    static OSStatus SetWindowStandardState(WindowRef window, const Rect* rect);
    static OSStatus GetWindowUserState(WindowRef window, Rect* rect);
    static OSStatus SetWindowUserState(WindowRef window, const Rect* rect);
    static Boolean IsWindowVisible(WindowRef window);
    // Whether the window has a collapse box.
    static Boolean IsWindowCollapsable(WindowRef window);
    static Boolean IsWindowCollapsed(WindowRef window);
    // Minimises the window or brings it back; kErrParam for collapsing a
    // window without a collapse box.
    static OSStatus CollapseWindow(WindowRef window, Boolean collapse);
    // The task bar shows a collapsed window by its title: nothing to draw.
    static OSStatus UpdateCollapsedWindowDockTile(WindowRef window);
    // Front to back; NULL past the last (or for a window that is gone).
    static WindowRef GetWindowList();
    static WindowRef GetNextWindow(WindowRef window);

    // ---- Ports: a port is a drawing surface, the current one gXGraphics.
    // A window's port is its own surface, on its backing image.
    static XGraphics* GetCurrentPort();
    static XGraphics* GetWindowPort(WindowRef window);
    // The window a port draws into; every caller draws in a window.
    static WindowRef GetWindowFromPort(XGraphics* port);
    static XGraphics* GetDialogPort(DialogRef dialog);
    static WindowRef GetDialogWindow(DialogRef dialog);
    // Makes the dialog's port current.
    static void SetPortDialogPort(DialogRef dialog);
    static SInt16 GetPortPenMode(XGraphics* port);
    static Point* GetPortPenSize(XGraphics* port, Point* size);
    static SInt16 GetPortTextFont(XGraphics* port);
    static SInt16 GetPortTextFace(XGraphics* port);
    static SInt16 GetPortTextSize(XGraphics* port);
    static SInt16 GetPortTextMode(XGraphics* port);
    // The port's rectangle in its local coordinates.
    static Rect* GetPortBounds(XGraphics* port, Rect* r);
    static RGBColor* GetPortHiliteColor(XGraphics* port, RGBColor* color);
    static void GetPortClipRegion(XGraphics* port, RgnHandle region);
    static void SetPortClipRegion(XGraphics* port, RgnHandle region);
    static Boolean IsRegionRectangular(RgnHandle region);
    static void GetPortVisibleRegion(XGraphics* port, RgnHandle region);
    static void SetPortVisibleRegion(XGraphics* port, RgnHandle region);
    static Rect* GetRegionBounds(RgnHandle region, Rect* bounds);
    // The whole port's rectangle to be drawn again in its window, or no
    // longer.
    static void InvalEntirePort(XGraphics* port);
    static void ValidEntirePort(XGraphics* port);
    // Shows what was drawn into the port's window now, within the region
    // (local coordinates; NULL: all). A port without a window has nothing
    // to show.
    static void QDFlushPortBuffer(XGraphics* port, RgnHandle region);
    // The port's pixels for the port's CopyBits.
    static const BitMap* GetPortBitMapForCopyBits(XGraphics* port);
    // A port of its own image, the screen's size; DisposePort frees it
    // (and stops it being current). A window's port is the window's.
    static XGraphics* CreateNewPort();
    static void DisposePort(XGraphics* port);

    // ---- Drawing globals
    // The screen's bounds; the screen's pixels cannot be reached
    // (baseAddr NULL).
    static BitMap* GetQDGlobalsScreenBits(BitMap* screenBits);
    static RCursor* GetQDGlobalsArrow(RCursor* arrow);
    static Pattern* GetQDGlobalsGray(Pattern* gray);
    static Pattern* GetQDGlobalsBlack(Pattern* black);
    static Pattern* GetQDGlobalsWhite(Pattern* white);

    // ---- The scrap (the system clipboard, XScrap.h); no assertions.
    static OSStatus GetCurrentScrap(ScrapRef* scrap);
    static OSStatus ClearCurrentScrap();
    static OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags* flags);
    static OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, SInt32* size);
    static OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, SInt32* byteCount, void* destination);
    static OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags flags, SInt32 size,
                                   const void* data);

    // ---- Apple-event descriptors
    static SInt32 AEGetDescDataSize(const AEDesc* desc);
    static OSErr AEGetDescData(const AEDesc* desc, void* dataPtr, SInt32 maximumSize);
    static OSErr AEGetDescDataCoerced(const AEDesc* desc, DescType type, void* dataPtr, SInt32 maximumSize);
    // A new handle of the data (coerced to type when needed); NULL when
    // the coercion fails, the descriptor untouched.
    static Handle AEGetDescDataHandle(const AEDesc* desc, DescType type);
    // The descriptor becomes a value of type holding a copy of the bytes
    // (items, parameters and attributes it had are gone); a negative size
    // is kErrParam and changes nothing.
    static OSErr AEReplaceDescData(DescType typeCode, const void* dataPtr, SInt32 dataSize, AEDesc* theAEDesc);

    // ---- System names and events
    // Lets the window system deliver what it holds, then looks for a key
    // down of Command-period or Escape among the queued events.
    static Boolean CheckEventQueueForUserCancel();
    // The same, and a cancel found is taken out of the queue.
    static Boolean TakeUserCancel();
    // The host's name in Mac Roman, at most 255 bytes; "Unnamed Machine"
    // when there is none or it has a character Mac Roman lacks.
    static void CSCopyMachineName(unsigned char* name);
};
