// The window: the root view of one window's view tree, owned by its
// director (its supervisor, which it names) and, in the GUI, registered
// with the desktop, which keeps the window order. It has one body per
// program: the daemon's (source/headless) keeps flags, sizes and a content
// rectangle in memory and has no surface; the GUI's (source/tcl/gui) makes
// a canvas window (XCanvasWindow) from a 'WIND' template, whose reference
// names the window and whose surface its panes draw on. A window made
// without a template has no canvas of its own: it shows and hides the
// canvases that name it.
//
// Sizes: the size rectangle holds the least content height and width
// (top, left) and the greatest (bottom, right), 100 and 32367 at first;
// with a step not 0, a size snaps to the least plus a whole number of
// steps (ConstrainSize). ChangeSize keeps a size within the rectangle and
// on a step, then tells every subview (SizeChanged). A floating window is
// never modal (assertion "!fModal || !isFloating", source/tcl/CWindow).
// The menu bar enables nothing (the daemon has none); the GUI's menu
// manager takes its place. Panes are CPane.
#pragma once

#include "CView.h"

class CDesktop;
class CDirectorOwner;
class CPane;
class XGraphics;

struct EventRecord;

class CWindow : public CView {
public:
    enum : SInt16 { kFrameworkWindowKind = 1001 };
    enum : SInt16 { kDefaultMinSize = 100, kDefaultMaxSize = 32367 };
    enum : SInt32 { cmdCloseAll = 2503 };

    // A window without a template: no canvas of its own. The owner is the
    // window's supervisor and the director it names.
    void IBareWindow(CDirectorOwner* owner, Boolean floating);
    // A window made hidden from the 'WIND' template of that number and
    // registered with the desktop (NULL: none). Error -192 when the
    // template is missing, -50 when it is damaged.
    void IWindow(SInt16 templateId, Boolean floating, CDesktop* desktop, CDirectorOwner* director);
    void Dispose() override;

    CDirectorOwner* GetDirector() const { return itsDirector; }
    // The window system's window (the GUI's XCanvasWindow), NULL without a
    // template.
    void* GetWindowPtr() const { return macWind; }
    Boolean IsFloating() const { return isFloating; }
    Boolean IsDialog() const { return isDialog; }
    Boolean IsModal() const { return fModal; }
    Boolean IsSheet() const { return isSheet; }
    void SetModal(Boolean modal);
    void SetActClick(Boolean on) { actClick = on; }
    Boolean WantsActClick() const { return actClick; }
    SInt32 GetZoomCmd() const { return zoomCmd; }
    void SetZoomCmd(SInt32 command) { zoomCmd = command; }
    SInt32 GetToolBarCmd() const { return toolBarCmd; }
    void SetToolBarCmd(SInt32 command) { toolBarCmd = command; }

    Boolean IsActive() override;
    void Activate() override;
    void Deactivate() override;
    // Draws every subview that meets what is to be drawn again, on the
    // content colour.
    virtual void Update();
    // The colour the content shows where no pane draws (white at first);
    // the whole content is to be drawn again.
    void SetContentColor(const RGBColor* color);
    // A mouse-down in the window (global coordinates in the event), and
    // the mouse at a global point: dispatched as a view, in window
    // coordinates.
    void DispatchClick(EventRecord* event) override;
    void DispatchCursor(Point where, RgnHandle mouseRgn) override;
    void Show() override;
    // Shows the window and brings it to the front, where it is active.
    virtual void Select();
    void Hide() override;
    // The close box: with Option held the application gets the close-all
    // command, else the director closes the window.
    virtual void Close(UInt16 modifiers);
    // The zoom box (part 7 zooms in to the user size, 8 out to the
    // standard size); zoomCmd, when set, goes through the chain of command
    // instead and the window stays as it is.
    virtual void Zoom(SInt16 part);
    virtual void TitleButton(SInt16 part);
    // Zooms out when the window is at its user size, else back in
    // (assertions "HasZoomBox()", "IsVisible()").
    void SimulateZoomClick();
    // The application is suspended: a shown window is hidden and
    // remembers where it was; on resume it comes back there.
    virtual void HideSuspend();
    virtual void ShowResume();
    // The title, from and to Mac Roman (assertions "macWind", "title").
    void SetTitle(const unsigned char* title);
    void GetTitle(unsigned char* title);
    Boolean IsCollapsable();
    Boolean IsCollapsed();
    void SetCollapsed(Boolean collapsed);
    // The global point lies in the content.
    Boolean Contains(Point global) override;
    // Title-bar proxy icons, path menus and Dock tiles do not exist here:
    // the clicks are never theirs and the calls change nothing.
    virtual Boolean TrackProxyIconDrag(EventRecord*) { return FALSE; }
    virtual Boolean TrackPathSelectClick(EventRecord*) { return FALSE; }
    void SetProxyIconModified(Boolean) {}
    void UpdateDockTile() {}
    // The pane with that number, NULL when there is none.
    virtual CPane* FindViewByID(SInt32 id);
    // The surface the window's panes draw on; NULL without one.
    virtual XGraphics* GetPort();

    // --- Geometry: content size, frame {-1, -1, h + 1, w + 1}, interior
    // and aperture {0, 0, h, w}.
    void GetFrame(LongRect* frame) override;
    void GetInterior(LongRect* interior) override;
    void GetAperture(LongRect* aperture) override;
    // The content in global coordinates, and with the frame around it.
    virtual void GetContentRect(Rect* r);
    virtual void GetStructureRect(Rect* r);
    // The free area of the window's screen.
    virtual void GetScreenRect(Rect* r);

    // --- Screens, numbered from 1 with the main screen first (0: there
    // is no screen at all). Without a window system there is one screen
    // with no area, at 32 bits, so drawing takes its colour paths.
    // The screen sharing the most area with r; the main one when none.
    static SInt16 GetRectDevice(const Rect* r);
    // That screen for the window's structure.
    SInt16 GetDevice();
    // Its whole area, and the part free for windows.
    void GetDeviceRect(Rect* r);
    void GetDeviceRectNMB(Rect* r);
    // Among the screens r touches, the one with the fewest bits per pixel,
    // starting from the main screen (which wins a tie and is the answer
    // when r touches none).
    static SInt16 GetMinDevice(const Rect* r);
    // Bits per pixel of the window's screen, and the fewest of the screens
    // under its structure.
    SInt16 GetScreenDepth();
    SInt16 GetMinScreenDepth();
    // Puts the content's top-left at a global point.
    virtual void Move(SInt16 hGlobal, SInt16 vGlobal);

    // --- Sizes
    void GetSizeRect(Rect* r) const { *r = sizeRect; }
    void SetSizeRect(const Rect* r);
    void SetMinWindowSize(SInt16 width, SInt16 height);
    void SetMaxWindowSize(SInt16 width, SInt16 height);
    void SetDeltaWindowSize(SInt16 hStep, SInt16 vStep);
    void ConstrainSize(SInt16* width, SInt16* height) const;
    virtual void ChangeSize(SInt16 width, SInt16 height, Boolean animate);
    // The content grew by delta's right (width) and bottom (height):
    // every subview follows; with drawNow the window draws at once, else
    // it is all to be drawn again.
    virtual void SizeChanged(const Rect* delta, Boolean drawNow);
    // Moves and sizes the content to a global rectangle (steps ignored),
    // only when IsSafeWindowPosition accepts it.
    void SetContentRect(const Rect* globalContent);
    // Some of the content is on screen and more than half of the 20-pixel
    // title strip above it.
    virtual Boolean IsSafeWindowPosition(const Rect* content);
    // The zoomed-out content rectangle: the standard size (GetStandardRect)
    // at the content's top-left, moved or cut to fit the screen.
    virtual void DetermineStdState(Rect* r);
    virtual void GetStandardRect(Rect* r);
    Boolean HasZoomBox();

    // How far to move the range [lo, hi) so that it fits the screen
    // [screenLo, screenHi), given its intersection [sectLo, sectHi).
    static SInt16 CalcOffsetAmount(SInt16 lo, SInt16 hi, SInt16 sectLo, SInt16 sectHi, SInt16 screenLo,
                                   SInt16 screenHi);
    // --- What panes ask of the window system (window coordinates: the
    // content's top-left is 0,0). The daemon's window has no screen:
    // nothing waits to be drawn, nothing moves and no mouse is tracked.
    // Adds r to the part to be drawn again at the next update, or takes it
    // from there.
    virtual void InvalRect(const Rect* r);
    virtual void ValidRect(const Rect* r);
    // Whether any of r waits to be drawn again.
    virtual Boolean RectPendingUpdate(const Rect* r);
    // Moves the pixels inside r by (dh, dv); the part they leave waits to
    // be drawn again.
    virtual void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv);
    virtual void WindToGlobal(Point* point);
    // --- Drags over the GUI's windows (the daemon's take none). The view
    // under the drag now (it hears enter, inside and leave), and whether
    // the drag has left the window it started in. A disposed view is
    // forgotten.
    static CView* cViewInDropArea;
    static Boolean cDragLeftSender;
    // A message of the window system about a drag over the window (XDrag's
    // enter, in-window and leave); TRUE when a view there takes the drop.
    // Never throws: an exception is logged.
    static Boolean DragTrackingHandler(SInt16 message, CWindow* window, DragReference drag);
    // The drop: 0 when the view under it took it, else -1857, or the code
    // of an exception (logged).
    static OSErr DragReceiveHandler(CWindow* window, DragReference drag);
    // The view under the drag's mouse takes over from the one before.
    static void TrackDragInWindow(CWindow* window, DragReference drag);

    // One step of following the mouse while its button is held: waits at
    // most a tick for the button to come up, then gives the mouse's place;
    // FALSE once the button is up (the place is the release's, and the
    // release is taken from the queue) or when no mouse can be followed.
    virtual Boolean TrackMouseLocation(Point* where);

protected:
    ~CWindow() override = default;
    void InitWindowFields();
    // The window system's part: the content's size now, and making it so.
    void GetContentSize(SInt16* width, SInt16* height);
    // Calls SizeChanged when the size changes (in the GUI once the window
    // system has resized the canvas).
    void SetContentSize(SInt16 width, SInt16 height);
    void InvalidateContent();
    // The size rectangle and steps changed: the window system hears them.
    void ApplySizeRules();

    CDirectorOwner* itsDirector = nullptr;
    CDesktop* itsDesktop = nullptr;
    // The GUI's canvas window (XCanvasWindow), NULL without a template.
    void* macWind = nullptr;
    Rect sizeRect = {kDefaultMinSize, kDefaultMinSize, kDefaultMaxSize, kDefaultMaxSize};
    SInt16 vStep = 0;
    SInt16 hStep = 0;
    Boolean isFloating = FALSE;
    Boolean isDialog = FALSE;
    Boolean fModal = FALSE;
    Boolean isSheet = FALSE;
    Boolean actClick = FALSE;
    SInt32 zoomCmd = 0;
    SInt32 toolBarCmd = 0;
    RGBColor itsContentColor = {0xFFFF, 0xFFFF, 0xFFFF};
    // Where a window hidden on suspend was (global top-left); h 0x7FFF:
    // none.
    Point hiddenPos = {0x7FFF, 0x7FFF};
    // The daemon's content, in global coordinates.
    Rect itsContent = {0, 0, 0, 0};
};


// The menu bar and the menus the program knows, by resource ID (menu
// items numbered from 1). Every menu item is known to the code by a
// command number: positive for the program's commands, 0 for none, and
// -(menu id * 65536 + item) for an item without a number of its own.
//
// This form has no menus (the daemon's): a menu is never known, holds no
// item, every lookup answers "none" (index -1, menu NULL, command 0, item
// 0, empty text) and every change does nothing. The GUI's CMenuBartender
// keeps real menus behind the same operations; gBartender owns the one
// instance of either.
struct OpaqueMenuRef;

class CBartender {
public:
    virtual ~CBartender() = default;

    // ---- Structure. AddMenu makes the menu known with the items of its
    // resource, or counts one more use of a known one (install: put it in
    // the bar before the menu beforeID, 0 at the end, -1 as a submenu);
    // RemoveMenu undoes one use, forgetting the menu after the last.
    virtual void AddMenu(SInt16 menuID, Boolean install, SInt16 beforeID);
    virtual void RemoveMenu(SInt16 /*menuID*/) {}
    virtual void InsertInBar(SInt16 menuID, SInt16 beforeID) { AddMenu(menuID, TRUE, beforeID); }
    // Out of the bar (still known); 0 only asks for the bar to be redrawn
    // after the event.
    virtual void DeleteFromBar(SInt16 /*menuID*/) {}
    // An item with its command after item afterItem (negative: first);
    // removing by command or by position keeps the other items' commands.
    virtual void InsertMenuCmd(SInt32 /*command*/, const unsigned char* /*text*/, SInt16 /*menuID*/,
                               SInt16 /*afterItem*/) {}
    virtual void RemoveMenuCmd(SInt32 /*command*/) {}
    virtual void RemoveMenuItem(SInt16 /*menuID*/, SInt16 /*item*/) {}

    // ---- Lookup.
    virtual SInt16 FindMenuIndex(SInt16 /*menuID*/) { return -1; }
    virtual OpaqueMenuRef* FindMacMenu(SInt16 /*menuID*/) { return nullptr; }
    virtual SInt32 FindCmdNumber(SInt16 /*menuID*/, SInt16 /*item*/) { return 0; }
    virtual void FindMenuItem(SInt32 command, SInt16* menuID, OpaqueMenuRef** menu, SInt16* item);
    virtual SInt16 FindItemText(SInt16 /*menuID*/, const unsigned char* /*text*/) { return 0; }
    // Cuts the text before its first "#" and answers the number after it
    // (0 without "#").
    virtual void ParseItemString(unsigned char* text, SInt32* number);

    // ---- Item state by command (nothing for a command in no menu).
    virtual void EnableCmd(SInt32 command);
    virtual void DisableCmd(SInt32 /*command*/) {}
    virtual void SetCmdText(SInt32 /*command*/, const unsigned char* /*text*/) {}
    virtual void GetCmdText(SInt32 command, unsigned char* text);
    virtual void CheckMarkCmd(SInt32 /*command*/, Boolean /*checked*/) {}
    virtual void CheckMarkItem(SInt16 /*menuID*/, SInt16 /*item*/, Boolean /*checked*/) {}
    virtual void OtherMarkCmd(SInt32 /*command*/, UInt8 /*markChar*/) {}
    virtual void SetCmdKey(SInt32 /*command*/, char /*key*/, UInt8 /*modifiers*/) {}
    virtual void SetCmdGlyph(SInt32 /*command*/, SInt16 /*glyph*/) {}
    // iconID 0 (none) or 257 to 511 (icon iconID - 256).
    virtual void SetCmdIcon(SInt32 /*command*/, SInt16 /*iconID*/) {}

    // ---- Titles and dimming.
    virtual void EnableMenu(SInt16 /*menuID*/) {}
    virtual void DisableMenu(SInt16 /*menuID*/) {}
    virtual void EnableMenuBar() {}
    virtual void DisableMenuBar() {}
    // Bit j enables the j-th menu of the bar that is no submenu; answers
    // the titles' states before.
    virtual UInt32 SetMenuBarState(UInt32 /*stateMask*/) { return 0; }
    // How the menu's items are dimmed before each menu update: 0 not at
    // all, 1 each loaded item, 2 every item and the title when none is
    // enabled.
    virtual void SetDimOption(SInt16 menuID, SInt16 option);
    virtual void SetUnchecking(SInt16 /*menuID*/, Boolean /*on*/) {}

    // ---- Updating: every menu reset, then the chain of command enables
    // what it can (before a menu is shown and a key equivalent looked up);
    // the titles brought in line with their items after an event; a
    // command run as if chosen (only when its item and menu are enabled).
    virtual void UpdateAllMenus() {}
    virtual void UpdateMenuBar() {}
    virtual void DefaultOneMenu(SInt16 /*menuID*/) {}
    virtual void CheckMenuBarTitles() {}
    virtual void SimulateMenuCmd(SInt32 /*command*/) {}

    // ---- Items by position, for menus whose items the program lists
    // itself (added after the loaded ones, they have no command number).
    virtual SInt16 CountMenuItems(SInt16 menuID);
    virtual void DeleteMenuItem(SInt16 menuID, SInt16 item);
    // The text is shown as given ("-" is a divider line).
    virtual void AppendMenuItem(SInt16 menuID, const unsigned char* text, Boolean enabled);
    // Empty for an item the menu does not have.
    virtual void GetMenuItemText(SInt16 menuID, SInt16 item, unsigned char* text);
};
