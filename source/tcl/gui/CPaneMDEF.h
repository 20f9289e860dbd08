// A menu drawn by a pane: the menu is as large as the pane and shows what
// the pane draws; dragging the mouse well away from the open menu tears it
// off into a window of its own, the director's.
//
// The pane and the director belong to the caller (the pane usually sits
// in the director's window, hidden until torn off); the hiliter, when
// there is one, maps points of the pane to items and shows them
// highlighted; without one the menu has no items to find (a release
// inside it chooses item 1).
//
// Tearing off: once the mouse, with the button held, is more than 10
// pixels outside the menu (and below the top 20 pixels of the screen), an
// outline of the menu with room for a title bar follows it until the
// button comes up. Where it was grabbed is kept by thirds of the menu's
// size: from the left third the window's left edge follows the mouse,
// from the middle its centre, from the right third its right edge (the
// same down the height), and the cursor is the tear-off cursor. At the
// release a CTearChore moves the director's window there (pulled onto the
// screen under the point) and selects it, after the menu has closed;
// DidTearOff then answers TRUE.
// An exception while the outline is dragged is logged and the drag
// counts as completed. Assertions: "pane", "director".
#pragma once

#include "CMenuDefProc.h"
#include "RCursor.h"

class CDirector;
class CPane;

// How a pane answers the tracking of its menu: the item under a point of
// the pane (its frame coordinates) and that item's rectangle; showing an
// item highlighted or plain.
class RMenuHiliter {
public:
    virtual SInt16 ChooseItem(Point point) = 0;
    virtual SInt16 FindItem(Point point, Rect* itemRect) = 0;
    virtual void HiliteItem(SInt16 item, Boolean on) = 0;

protected:
    ~RMenuHiliter() = default;
};

class CPaneMDEF : public CMenuDefProc {
public:
    enum : SInt16 { kTearDistance = 10, kTitleBarRoom = 15, kOffScreenTopRoom = 30, kOutlineTicks = 4 };

    void IPaneMDEF(SInt16 id, CPane* pane, CDirector* director, RMenuHiliter* hiliter);

    void DrawMenu(MenuHandle menu, Rect* rect) override;
    void ChooseItem(MenuHandle menu, Rect* rect, Point point, SInt16* item) override;
    void FindItem(MenuHandle menu, Rect* rect, Point point, MenuTrackingData* data) override;
    void HiliteItem(MenuHandle menu, Rect* rect, Point point, HiliteMenuItemData* data) override;
    void SizeMenu(MenuHandle menu) override;

    // Drags the outline while the mouse is in the tear region and the
    // button is held; TRUE when the menu was torn off.
    virtual Boolean TearOffMenu(const Rect* rect, Point point);
    virtual Boolean PtInTearRgn(Point point, const Rect* rect);
    // The top 8 pixels of the rectangle are on some screen.
    virtual Boolean RectOnScreen(const Rect* rect);
    virtual Boolean DidTearOff() { return tornOff; }
    virtual SInt16 GetItemChosen() { return itemChosen; }
    // The window's content goes to (point.h - dh, point.v - dv), moved onto
    // the screen under the point, after the menu closes.
    void DoTearOff(Point point, SInt16 dh, SInt16 dv);
    // The grab offset along one side of the menu, by thirds: 0, half or
    // all of the length.
    static SInt16 GrabOffset(SInt16 at, SInt16 length);

    // The cursor while the outline is dragged (the program may load its
    // own at start-up); the arrow again afterwards.
    static RCursor cTearOffRgnCursor;

protected:
    ~CPaneMDEF() override = default;

    // A point of the menu in the pane's frame coordinates.
    Point PanePoint(const Rect* rect, Point point) const;

    CPane* itsPane = nullptr;
    CDirector* itsDirector = nullptr;
    RMenuHiliter* itsHiliter = nullptr;
    SInt16 itemChosen = 0;
    Boolean tornOff = FALSE;
};
