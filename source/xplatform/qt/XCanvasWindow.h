// A top-level window of the GUI: a Qt widget showing a backing image that
// the program draws into (XQtPort), as large as the window's content.
//
// Its handlers translate the window system's input into events on the
// current event source and nothing more: mouse downs and ups (global
// coordinates; the right button, or Control (Meta) held, marks the down
// kMouseContextual), keys through the key table, committed input-method
// text, activation, and an update event whenever the window system
// exposes it or InvalRect asks. Drags over a window go to its two drag
// hooks at once (a window without them takes no drag): the tracking hook
// hears the drag entering the window, moving in it and leaving it
// (XDrag's messages) and answers whether a view under the mouse takes the
// drop there; the receive hook hears the drop and answers 0 when it was
// taken. Events name the window by its number (the message of update and activate
// events); FromNumber finds it again, NULL once it is gone.
//
// A window keeps an update region, the part of it to be drawn again, in
// window coordinates (the content's top-left is 0,0): an expose or an
// invalidation adds to it, a validation takes from it. It also keeps its
// attributes (which boxes its frame has), its collapsed state and its two
// zoom rectangles (global coordinates).
//
// Sizes: the window system resizes a resizable window (the image follows,
// keeping what was drawn, the new part white and to be drawn again); the
// size limits and steps go to the window system as hints, and every size it
// proposes first passes the constrain hook once (the size it returns is
// final: the hook must give the same size again for a size it made). The
// resized hook hears every change of the content's size. Window classes
// map to Qt's kinds: document to a window, modal and movable modal to a
// dialog over the front window, floating to a tool window; a sheet is a
// dialog too; help (a tag, or an outline dragged about) to a frameless
// window that never takes the focus; a menu the program draws to a pop-up. The close box and the zoom box never act at once: the close
// event is refused and, as a maximising, turned into a mouse-down posted
// for the program's loop, a frame click (kMouseFramePart) that names the
// window and the part.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "XGeometry.h"
#include "XGraphics.h"
#include "XTypes.h"

struct EventRecord;
struct OpaqueDragRef;

// Window attributes.
enum : UInt32 {
    kWindowCloseBoxAttribute = 1u << 0,
    kWindowHorizontalZoomAttribute = 1u << 1,
    kWindowVerticalZoomAttribute = 1u << 2,
    kWindowFullZoomAttribute = kWindowHorizontalZoomAttribute | kWindowVerticalZoomAttribute,
    kWindowCollapseBoxAttribute = 1u << 3,
    kWindowResizableAttribute = 1u << 4,
    kWindowSideTitlebarAttribute = 1u << 5,
    kWindowToolbarButtonAttribute = 1u << 6,
    kWindowLiveResizeAttribute = 1u << 28
};

// Window classes.
enum : SInt16 {
    kModalWindowClass = 3,
    kMovableModalWindowClass = 4,
    kFloatingWindowClass = 5,
    kDocumentWindowClass = 6,
    kHelpWindowClass = 10,
    kSheetWindowClass = 11,
    // Ours: a menu the program draws, popped up over everything.
    kMenuPopupWindowClass = 100
};

// Where a mouse-down fell (FindWindowPart).
enum : SInt16 {
    inDesk = 0,
    inContent = 3,
    inGoAway = 6,
    inZoomIn = 7,
    inZoomOut = 8
};

// A frame click's message: this flag, the part in bits 8-15 and the
// window's number (low 16 bits) in bits 16-31.
enum : UInt32 { kMouseFramePart = 0x0002 };

class QWidget;

class XCanvasWindow {
public:
    XCanvasWindow(const std::string& title, SInt16 width, SInt16 height);
    ~XCanvasWindow();
    XCanvasWindow(const XCanvasWindow&) = delete;
    XCanvasWindow& operator=(const XCanvasWindow&) = delete;

    UInt32 GetNumber() const { return itsNumber; }
    static XCanvasWindow* FromNumber(UInt32 number);
    // Front to back as last shown or activated.
    static std::vector<XCanvasWindow*> AllWindows();
    // The same list itself, for a walk that opens, closes, shows and
    // brings forward no window on the way.
    static const std::vector<XCanvasWindow*>& WindowsInOrder();

    void SetRefCon(void* refCon) { itsRefCon = refCon; }
    void* GetRefCon() const { return itsRefCon; }
    void SetKind(SInt16 kind) { itsKind = kind; }
    SInt16 GetKind() const { return itsKind; }
    // UTF-8.
    const std::string& GetTitle() const { return itsTitle; }
    void SetTitle(const std::string& title);

    void Show();
    void Hide();
    // Behind every other window, without activating another; first in
    // the order without being shown.
    void SendToBack();
    void BringToFront();
    Boolean IsVisible() const;
    // The window system's id of the window (X11: the window id), 0 before
    // it is shown.
    UInt64 GetNativeId() const;
    // Global coordinates of the content, and of the whole window with the
    // frame the window system puts around it.
    Rect GetScreenBounds() const;
    Rect GetStructureBounds() const;
    // Before the window is first shown.
    void SetWindowClass(SInt16 windowClass);
    // A menu bar above the content, showing the bar's menus (XMenus): the
    // content keeps its size and its place in window coordinates, the
    // window grows by the bar's height.
    void ShowMenuBar(Boolean shown);
    Boolean HasMenuBar() const;
    // The QMenuBar*, NULL without one.
    void* GetMenuBar() const;
    // Where the bar is, global coordinates: the strip above the content
    // (empty without a bar, or while the window is hidden).
    Rect GetMenuBarBounds() const;
    SInt16 GetWindowClass() const { return itsClass; }
    // A window that never takes the keyboard from the window that has it
    // (a floating window that belongs to a document window): it is shown
    // without being activated and the window system never gives it the
    // focus, so the window behind keeps its activation. While it shows it
    // stays in front of the document windows (in the order and on the
    // screen), as the window system's focus no longer brings it there.
    // Before the window is first shown.
    void SetTakesFocus(Boolean takes);
    Boolean TakesFocus() const { return itsTakesFocus; }
    // A window without kWindowResizableAttribute keeps the size the
    // program gives it.
    void SetAttributes(UInt32 attributes);
    UInt32 GetAttributes() const { return itsAttributes; }
    // Collapsing minimises the window (a hidden one stays hidden).
    void SetCollapsed(Boolean collapsed);
    Boolean IsCollapsed() const;
    // The zoomed (standard) and unzoomed (user) rectangles: as set, else
    // the screen's free area and the content's bounds now.
    Rect GetStandardState() const;
    Rect GetUserState() const;
    void SetStandardState(const Rect& r);
    void SetUserState(const Rect& r);
    SInt16 GetWidth() const { return itsWidth; }
    SInt16 GetHeight() const { return itsHeight; }
    // The content's least and greatest size and its steps (0: free), for
    // the window system.
    void SetSizeLimits(SInt16 minWidth, SInt16 minHeight, SInt16 maxWidth, SInt16 maxHeight, SInt16 hStep,
                       SInt16 vStep);
    // Resizes the content now (the resized hook runs; the constrain hook
    // does not: the program's sizes are final).
    void SetSize(SInt16 width, SInt16 height);
    // Puts the content's top-left at a global point.
    void MoveTo(SInt16 h, SInt16 v);
    std::function<void(SInt16* width, SInt16* height)> itsConstrainHook;
    std::function<void(SInt16 dWidth, SInt16 dHeight)> itsResizedHook;
    std::function<Boolean(SInt16 message, OpaqueDragRef* drag)> itsDragTrackHook;
    std::function<OSErr(OpaqueDragRef* drag)> itsDragReceiveHook;
    // For the widget's drag handlers (mimeData a QMimeData*, the mouse
    // global): whether a view takes the drop there, and whether it took it.
    void DragEntered(const void* mimeData, Point mouse);
    Boolean DragMovedTo(Point mouse);
    void DragLeft();
    Boolean DragDropped(Point mouse);
    // The drop-target highlight of the drag over the window (XDrag's
    // ShowDragHilite): a band kDragHiliteWidth pixels wide in the
    // highlight colour along the inside (inside TRUE) or the outside of
    // the region's outline (window coordinates), shown at once over the
    // content without touching what the program drew; NULL takes it away.
    // The drag leaving the window or dropped there takes it away too.
    enum : SInt16 { kDragHiliteWidth = 2 };
    void SetDragHilite(RgnHandle region, Boolean inside);
    Boolean IsDragHiliteShown() const;

    // The part of a window a mouse-down fell in, and the window (NULL in
    // the desktop): a frame click names both, else the front visible
    // window whose content holds the point gets inContent.
    static SInt16 FindWindowPart(const EventRecord& event, XCanvasWindow** window);
    // Posts a frame click on the window with the keys held now.
    void PostFrameClick(SInt16 part);

    // The free areas of the screens (the primary first), global
    // coordinates. A test may put screens of its own in place (an empty
    // list: the window system's again); those have no panels and 32 bits.
    static std::vector<Rect> ScreenRects();
    static void SetScreenRectsForTesting(const std::vector<Rect>& screens);
    // A screen: its whole area, the part the window system leaves free
    // for windows (global coordinates), and its bits per pixel.
    struct ScreenDevice {
        Rect bounds;
        Rect available;
        SInt16 depth;
    };
    // The primary first; empty without a screen.
    static std::vector<ScreenDevice> ScreenDevices();
    static void SetScreenDevicesForTesting(const std::vector<ScreenDevice>& screens);
    // The mouse, global coordinates.
    static Point MousePosition();
    // Another program is in front: the program shows a window and none of
    // its windows is active. A program with no window up (at start) is
    // not behind anyone; nor is one without a window system.
    static Boolean ProgramInBackground();
    // The window the window system has active now: NULL when none of the
    // program's canvases is (another program's window, or a dialog of the
    // window system's own, or none).
    static XCanvasWindow* ActiveWindow();
    // Around a pop-up menu's own loop: the window system's activation
    // changes are not posted to the program meanwhile, and at the end the
    // activation goes back to the window that had it before (BeginPopup's
    // answer, NULL: none). A window system that gives popups no
    // activation of their own (X with a window manager) changes nothing;
    // one that does (the offscreen platform) would otherwise leave the
    // program's window inactive, its gopher gone, until the next click.
    static QWidget* BeginPopup();
    static void EndPopup(QWidget* previousActive);
    // A GUI application exists, so windows (and the window system's own
    // dialogs) can be shown at all.
    static Boolean HasWindowSystem();

    // Adds r (NULL: the whole window) or a region to the update region
    // and posts an update event for the window (drawing happens when the
    // loop dispatches it).
    void InvalRect(const Rect* r);
    void InvalRgn(RgnHandle rgn);
    // Takes r (NULL: the whole window) from the update region.
    void ValidRect(const Rect* r);
    // The update region, copied.
    void GetUpdateRgn(RgnHandle rgn) const;
    Boolean IsUpdatePending() const;
    // The update bracket: between the two, drawing through the window's
    // port lands only in what was to be drawn again (the port's visible
    // region is cut to it), and the update region is empty from the
    // beginning on; the end gives the port its visible region back and
    // has the screen show what was drawn at its next paint. Not nested.
    void BeginUpdate();
    void EndUpdate();
    // Inside the update bracket: drawing lands only in the part of what
    // was to be drawn again that lies in r (window coordinates), so the
    // region can be drawn a part at a time with each pixel drawn once;
    // NULL: all of it again.
    void ClipUpdateTo(const Rect* r);
    Boolean IsUpdating() const;
    // The window's port drew within r outside the update bracket: the
    // next FlushUpdated shows it.
    void NoteDrawnOutsideUpdate(const Rect& r);
    // Shows what the last update bracket drew, and what was drawn outside
    // one since (by its bounds), now.
    void FlushUpdated();
    // The update region's rectangles (window coordinates): they do not
    // overlap, and together they are the region.
    std::vector<Rect> GetUpdateRects() const;
    // Moves the pixels inside r by (dh, dv), cut to r; the part of r they
    // left is added to the update region (and to exposed, when given,
    // which is set to it), and what was waiting for an update inside r
    // moves with the pixels. The moved pixels show on the screen at once,
    // below the menu bar as a flush shows them; the part they left shows
    // once its update has drawn it.
    void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle exposed);
    // Shows what was drawn into the backing image now, within r or the
    // region (NULL: all of it).
    void Flush(const Rect* r);
    void FlushRgn(RgnHandle rgn);
    // The backing image as a PNG file; FALSE when it cannot be written.
    Boolean SaveImage(const std::string& path) const;
    // The window's own drawing surface, on its backing image (made on
    // first use, gone with the window).
    XGraphics* GetPort();

    // The QImage* and QWidget* behind the window, for the port and tests
    // of the stand-in folder.
    void* GetImage() const;
    void* GetWidget() const;

    // For the widget's resize handler: the window system proposes a size;
    // the constrain hook has its say once, and the content takes it.
    void WindowSystemResized(int width, int height);

private:
    void ApplyLimits();
    // The widget's window flags (Qt's, as an int: the header names no Qt
    // type), its place kept.
    void SetWindowFlags(int flags);
    // The content is now this size (from either side): the image follows
    // and the resized hook hears it.
    void ApplySize(SInt16 width, SInt16 height);

    struct Impl;
    std::unique_ptr<Impl> itsImpl;
    std::unique_ptr<XGraphics> itsPort;
    UInt32 itsNumber;
    void* itsRefCon = nullptr;
    SInt16 itsKind = 0;
    UInt32 itsAttributes = 0;
    SInt16 itsClass = kDocumentWindowClass;
    Boolean itsTakesFocus = TRUE;
    std::array<SInt16, 2> itsMin = {1, 1};
    std::array<SInt16, 2> itsMax = {32767, 32767};
    std::array<SInt16, 2> itsStep = {0, 0};
    // Inside SetSize: the program's size is not constrained again.
    Boolean itsSizing = FALSE;
    Boolean itsStandardStateSet = FALSE;
    Boolean itsUserStateSet = FALSE;
    Rect itsStandardState = {0, 0, 0, 0};
    Rect itsUserState = {0, 0, 0, 0};
    std::string itsTitle;
    SInt16 itsWidth;
    SInt16 itsHeight;
};

// The alert sound (QApplication::beep), and how many sounded so far, for
// tests.
void SysBeep(SInt16 duration);
UInt32 SysBeepCount();
