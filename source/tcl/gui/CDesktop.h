// The desktop and the window decorator: what the application object makes
// at start-up and the event loop calls (the clipboard is CClipboard.h).
//
// The desktop is the view at the root of every window. It keeps the
// windows registered with it in two lists (floating windows, newest first;
// the others in the order added), owns them and disposes them at its end.
// Its queries walk the window system's order, front to back, and see only
// framework windows (a canvas of kind 1001 whose reference is its
// CWindow); with none of those, the top window is the application's front
// window (windows without a canvas of their own). Modality is the
// framework's: while the top window is modal a click on another window or
// on the desktop beeps (SysBeep) and does nothing else. The cursor is set
// by the views of the active top window over its content (a region to
// keep is optional: the loop sets the cursor every turn and keeps none),
// and is the arrow elsewhere, over the top window's menu bar too; in the
// background the desktop leaves it alone.
//
// Screens are the window system's free areas (XCanvasWindow::ScreenRects,
// the main screen first); the menu bar lives inside the windows, so the
// screens have no bar of their own, except that the on-screen area counts
// the main screen from 20 pixels below its top.
//
// The decorator places windows: new document windows staggered in five
// places per screen (from top + 2, left + 4, each 16 down and 8 right of
// the one before, the sixth where the first was) and sized to the main
// screen, others centred across and at a third of the free height
// (windows that are neither modal nor dialog-style: at half). Placing a
// dialog template rewrites the program's changeable copy of the template
// (error -192 when there is none, -50 when it is damaged); a dialog
// already made is moved to the same place.
#pragma once

#include <vector>

#include "CView.h"
#include "XGraphics.h"

class CList;
class CWindow;
class XCanvasWindow;
struct EventRecord;

class CDesktop : public CView {
public:
    void IDesktop(CBureaucrat* supervisor);
    void Dispose() override;

    // --- Window order
    virtual void AddWind(CWindow* window);
    // A visible window is hidden first.
    virtual void RemoveWind(CWindow* window);
    // Brings the window to the front and shows it (a modal one becomes
    // the top window).
    virtual void SelectWind(CWindow* window);
    virtual void ShowWind(CWindow* window);
    virtual void HideWind(CWindow* window);
    virtual void UpdateWindows();

    // --- Queries
    // The front visible window that is not floating, NULL when none.
    virtual CWindow* GetTopWindow();
    CWindow* GetTopFloat() { return CalcTopFloat(); }
    virtual Boolean IsTopWindowModal();
    CWindow* CalcTopWindow();
    CWindow* CalcTopFloat();
    // The n-th visible window that is not floating (n from 1).
    CWindow* GetFirstWindow(SInt32 n);
    CWindow* GetFirstFloat();
    // The visible non-floating window behind it; NULL for a hidden one.
    CWindow* NextWindow(CWindow* window);
    Boolean CanSendToBack();

    // --- Window commands
    // The second window comes to the front and the top one goes behind
    // all others; nothing with one window or a modal top window.
    void SendToBack();
    void ZoomTopWindow();
    void CollapseTopWindow();
    void BringAllToFront();
    // A window of the window system's own (a file chooser, a standard
    // alert) is up between the two.
    void BeginSystemWindow(Boolean) { usingSystemWindow = TRUE; }
    void EndSystemWindow(Boolean) { usingSystemWindow = FALSE; }
    Boolean IsUsingSystemWindow() const { return usingSystemWindow; }

    // --- Event loop
    virtual void Prepare() {}
    // The cursor, and (with a region) where it stays right: over the top
    // window's menu bar the arrow and the bar; over the active top
    // window's content what its views set; elsewhere the arrow and the
    // desktop less the top window's content (and the floating windows'
    // contents). The region always holds the point. Nothing in the
    // background.
    virtual void DispatchCursor(Point where, RgnHandle mouseRgn);
    virtual void AdjustCursor(Point where, RgnHandle mouseRgn);
    virtual void DispatchClick(EventRecord* event);
    // Two clicks within 4 pixels each way count as one place.
    Boolean HitSamePart(Point a, Point b) override;
    // With floating windows up, checks the layers' order (modal, floating,
    // document from front to back; sheets aside) and writes a line to the
    // debug output when it is wrong.
    virtual void ValidateWindowList();
    void AssertWindowList();

    // --- The desktop view
    void Show() override;
    void Hide() override;
    void Activate() override;
    void Deactivate() override;

    // --- Screens (global coordinates)
    static void GetMainScreenRectNMB(Rect* rect);
    // The first screen holding the point, else the main one.
    static void GetScreenRectNMB(Point point, Rect* rect);
    // The screen sharing the most area with the rectangle, else the main
    // one.
    static void GetRectScreenNMB(const Rect* r, Rect* rect);
    // Square pixels of the rectangle on all screens together.
    static SInt32 GetOnScreenAreaNMB(const Rect* r);

    // The mouse region of a view (CView::SetMouseRegionProc): the area
    // less the holes, within the visible part of the view's port (global
    // coordinates). The application installs it at start-up.
    static void ViewMouseRegion(CView* view, RgnHandle rgn, const Rect* area, const std::vector<Rect>& holes);

protected:
    ~CDesktop() override = default;
    // Front to back: the framework windows the window system shows.
    std::vector<CWindow*> WindowsFrontToBack();

    CList* itsWindows = nullptr;
    CList* itsFloats = nullptr;
    Boolean usingSystemWindow = FALSE;
};

// Which screen a placement uses.
enum DecoratorScreen : SInt16 { kMainScreen = 0, kTopWindowScreen = 1, kMouseScreen = 2 };

class CDecorator : public CObject {
public:
    void IDecorator() {}

    // Staggers the window on the main screen and sizes its content to the
    // screen less the frame, 40 pixels across and 70 down.
    virtual void PlaceNewWindow(CWindow* window);
    virtual void StaggerWindow(CWindow* window, DecoratorScreen screen);
    virtual void CenterWindow(CWindow* window, DecoratorScreen screen);
    // Over another window's content; the two exist and differ (assertions
    // "window", "overWindow", "window != overWindow").
    virtual void CenterWindow(CWindow* window, CWindow* overWindow);
    // Rewrites the rectangle at the start of the template.
    virtual void PositionDialog(ResType type, SInt16 id);
    // The same place for a dialog already made (its content keeps its
    // size and moves); nothing for NULL.
    virtual void PositionDialog(XCanvasWindow* dialog);

    // The frame's width on each side (top, left, bottom, right).
    static void GetWindowFrameSize(CWindow* window, Rect* frame);
    static void DetermineScreenRect(DecoratorScreen screen, Rect* rect);
    // Where the next window staggered on that screen goes (its frame's
    // top-left, global).
    void GetNextStaggerLocation(const Rect* screenRect, Point* location);
    // A rectangle of that size placed in the area: centred across, at a
    // third of the free height (at half unless thirds).
    static Point CenteredTopLeft(const Rect* area, SInt16 width, SInt16 height, Boolean thirds);

protected:
    ~CDecorator() override = default;

private:
    struct Stagger {
        Rect screen;
        SInt16 step;
        Point next;
    };
    std::vector<Stagger> itsStaggers;
};

extern CDesktop* gDesktop;
extern CDecorator* gDecorator;
