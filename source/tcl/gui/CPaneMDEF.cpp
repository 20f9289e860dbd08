/*
 * Presents an existing pane as a menu and lets the user drag it off. Drawing copies the pane's
 * pixels from its own window into the menu's port; tracking maps the mouse into the pane's frame
 * and asks the hiliter, which may be NULL, for the item. Once the mouse is outside the menu,
 * FindItem and ChooseItem both try TearOffMenu, which runs its own mouse loop and ends by queueing
 * a chore for the director.
 */
#include "CPaneMDEF.h"

#include "CApplication.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CGenericChore.h"
#include "CPane.h"
#include "UColor.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

// A screen's menu bar counts 20 pixels where the window system reports
// none (the bar lives inside the windows here).
const SInt16 kMenuBarHeight = 20;

}  // namespace

RCursor CPaneMDEF::cTearOffRgnCursor(RCursor::kTearOffID);

void CPaneMDEF::IPaneMDEF(SInt16 id, CPane* pane, CDirector* director, RMenuHiliter* hiliter) {
    XAssert(pane);
    XAssert(director);
    // Registers only after both assertions, so an object refused for a missing pane or director
    // does not take up the single registration.
    IMenuDefProc(id);
    itsPane = pane;
    itsDirector = director;
    itsHiliter = hiliter;
    itemChosen = 0;
    tornOff = FALSE;
}

// ---------------------------------------------------------------------------
// Drawing and tracking

void CPaneMDEF::SizeMenu(MenuHandle menu) { itsPane->GetLengths(&menu->width, &menu->height); }

void CPaneMDEF::DrawMenu(MenuHandle, Rect* rect) {
    // Drawing the pane makes another port current, so the menu's port is remembered here and put
    // back before the copy.
    XGraphics* menuPort = gXGraphics;
    XGraphics* panePort = itsPane->GetPort();
    if (!menuPort || !panePort) return;
    LongRect frame;
    itsPane->GetFrame(&frame);
    Rect inWindow;
    itsPane->FrameToWindR(&frame, &inWindow);
    // The pane and its subpanes draw in their own window, shown or not,
    // exactly as an update draws them; the menu shows those pixels.
    CView::ForceNextPrepare();
    itsPane->DrawAll(&inWindow);
    CView::ForceNextPrepare();
    gXGraphics = menuPort;
    // The offset carries the pane's place in its window to the menu's: from top 30, left 10 to top
    // 100, left 200 it is 70 down and 190 across.
    menuPort->DrawXGraphics(panePort, Point{SInt16(rect->top - inWindow.top), SInt16(rect->left - inWindow.left)});
}

Point CPaneMDEF::PanePoint(const Rect* rect, Point point) const {
    LongRect frame;
    itsPane->GetFrame(&frame);
    // Keeps the distance from the menu's corner: v 110 in a menu with top 100 is 10 down, which is
    // v 15 in a frame with top 5.
    return Point{SInt16(frame.top + point.v - rect->top), SInt16(frame.left + point.h - rect->left)};
}

void CPaneMDEF::FindItem(MenuHandle, Rect* rect, Point point, MenuTrackingData* data) {
    // Outside the menu nothing is selected, but itemChosen keeps the last item found inside.
    if (!PtInRect(point, rect)) {
        data->itemSelected = 0;
        TearOffMenu(rect, point);
        return;
    }
    if (!itsHiliter) {
        data->itemSelected = 0;
        return;
    }
    Rect itemRect = {0, 0, 0, 0};
    SInt16 item = itsHiliter->FindItem(PanePoint(rect, point), &itemRect);
    data->itemSelected = item;
    data->itemUnderMouse = item;
    data->itemRect = itemRect;
    itemChosen = item;
}

void CPaneMDEF::ChooseItem(MenuHandle, Rect* rect, Point point, SInt16* item) {
    if (!PtInRect(point, rect)) {
        *item = 0;
        TearOffMenu(rect, point);
    } else if (itsHiliter) {
        *item = itsHiliter->ChooseItem(PanePoint(rect, point));
        itemChosen = *item;
    } else {
        *item = 1;
    }
}

void CPaneMDEF::HiliteItem(MenuHandle, Rect*, Point, HiliteMenuItemData* data) {
    if (!itsHiliter) return;
    // The old item is cleared before the new one is marked; 0 stands for no item on either side.
    if (data->previousItem) itsHiliter->HiliteItem(data->previousItem, FALSE);
    if (data->newItem) itsHiliter->HiliteItem(data->newItem, TRUE);
}

// ---------------------------------------------------------------------------
// Tearing off

Boolean CPaneMDEF::PtInTearRgn(Point point, const Rect* rect) {
    // A mouse in the top 20 pixels does not tear, however far it is from the menu.
    if (point.v <= kMenuBarHeight) return FALSE;
    return point.h < rect->left - kTearDistance || point.h > rect->right + kTearDistance ||
           point.v < rect->top - kTearDistance || point.v > rect->bottom + kTearDistance;
}

Boolean CPaneMDEF::RectOnScreen(const Rect* rect) {
    // Tests only the top 8 pixels, so a rectangle with just its lower part on screen does not
    // count.
    Rect top = *rect;
    top.bottom = SInt16(top.top + 8);
    return CDesktop::GetOnScreenAreaNMB(&top) > 0;
}

// Snaps the grab point to the start, middle or end by thirds. For length 90, 29 gives 0, 30 gives
// 45 and 60 gives 90; a negative position gives 0.
SInt16 CPaneMDEF::GrabOffset(SInt16 at, SInt16 length) {
    if (SInt32(at) * 3 < length) return 0;
    if (SInt32(at) * 3 < 2 * SInt32(length)) return SInt16(length / 2);
    return length;
}

Boolean CPaneMDEF::TearOffMenu(const Rect* rect, Point point) {
    XEventSource* source = GetEventSource();
    const SInt16 width = SInt16(rect->right - rect->left), height = SInt16(rect->bottom - rect->top);
    const SInt16 dh = GrabOffset(SInt16(point.h - rect->left), width);
    const SInt16 dv = GrabOffset(SInt16(point.v - rect->top), height);
    // The grab offsets come from the point passed in, but the decision to tear uses the latest
    // mouse position and needs the button still down.
    if (!source->StillDown() || !PtInTearRgn(source->GetLastMouse(), rect)) return FALSE;
    // Set before the try block, so a failure of the outline still leaves a position and the
    // tear-off goes ahead without it.
    Point final = source->GetLastMouse();
    try {
        // The outline: the menu with room for a title bar above it, grey,
        // where the window would land; moved every few ticks.
        XCanvasWindow outline(std::string(), width, SInt16(height + kTitleBarRoom));
        outline.SetWindowClass(kHelpWindowClass);
        {
            XGraphics* saved = gXGraphics;
            XGraphics* port = outline.GetPort();
            const RGBColor grey = {0x7777, 0x7777, 0x7777};
            Rect all = {0, 0, SInt16(height + kTitleBarRoom), width};
            port->RGBForeColor(&grey);
            port->PaintRect(&all);
            // Erasing all but a 2 pixel margin turns the grey fill into a frame.
            InsetRect(&all, 2, 2);
            port->EraseRect(&all);
            gXGraphics = saved;
        }
        auto place = [&](Point mouse) {
            // The title bar room is taken off as well, so the outline's menu part, not its title
            // part, keeps the grabbed spot under the mouse.
            outline.MoveTo(SInt16(mouse.h - dh), SInt16(mouse.v - dv - kTitleBarRoom));
        };
        place(final);
        outline.Show();
        cTearOffRgnCursor.SetCursor();
        UInt32 moved = XEventTicks();
        for (;;) {
            XQueuedEvent up;
            // The release event gives the exact end point; the StillDown test below ends the loop
            // when the button is up but no such event was received.
            if (source->WaitNextEvent(EventMaskOf(mouseUp), &up, 1)) {
                final = up.event.where;
                break;
            }
            final = source->GetLastMouse();
            if (!source->StillDown()) break;
            if (XEventTicks() - moved >= kOutlineTicks) {
                place(final);
                moved = XEventTicks();
            }
        }
    } catch (...) {
        if (gDebug) gDebug->Printf("Caught & ignored exception in CPaneMDEF::TrackDragNew().\r");
    }
    RCursor::SetArrowCursor();
    DoTearOff(final, dh, dv);
    return TRUE;
}

void CPaneMDEF::DoTearOff(Point point, SInt16 dh, SInt16 dv) {
    SInt16 width, height;
    itsPane->GetLengths(&width, &height);
    Point at = {SInt16(point.v - dv), SInt16(point.h - dh)};
    Rect screen;
    // The screen is chosen by the release point, not by the window's corner, which may lie on
    // another one.
    CDesktop::GetScreenRectNMB(point, &screen);
    // Pushes the window back inside: with the screen's right at 1000 and a width of 90, a left of
    // 950 becomes 910.
    if (at.h < screen.left)
        at.h = screen.left;
    else if (at.h + width > screen.right)
        at.h = SInt16(screen.right - width);
    if (at.v < screen.top)
        at.v = SInt16(screen.top + kOffScreenTopRoom);
    else if (at.v + height > screen.bottom)
        at.v = SInt16(screen.bottom - height);
    // This still runs inside the menu's tracking, so the director's part is left to a chore;
    // tornOff therefore means queued, not done.
    gApplication->AssignUrgentChore(New<CTearChore>(&CTearChore::ITearChore, itsDirector, at));
    tornOff = TRUE;
}
