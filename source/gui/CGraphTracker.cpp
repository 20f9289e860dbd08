/*
 * Runs the mouse gestures of a map pane and links the pane to the clipboard, the device dialogs
 * and the screen flush. A drag of the selection first waits for real movement, then tracks a
 * layout task within a pin rectangle, and hands the task on only if the selection moved. Rubber
 * band and hand scrolling share TrackAndDispose, which always disposes its task. A release taken
 * while waiting is kept in gLastMouseUp, because no later loop will see that event.
 */
#include "CGraphTracker.h"

#include <algorithm>

#include "CAddDeviceDialog.h"
#include "CClipboard.h"
#include "CGraphScrollTask.h"
#include "CGraphSelectTask.h"
#include "CImportDeviceDialog.h"
#include "CInterPaneUtil.h"
#include "CVertexPane.h"
#include "CVertexTask.h"
#include "CView.h"
#include "CWindow.h"
#include "TCLSystem.h"
#include "UCarbon.h"
#include "CSwitchboard.h"

// One shared tracker, built at the first call.
CGraphTracker& CGraphTracker::Get() {
    static CGraphTracker tracker;
    return tracker;
}

// ---------------------------------------------------------------------------
// Presses held

Boolean CGraphTracker::CheckMinDragTime(CGraphEditPane*, SInt32 ticks) {
    // Answers TRUE when the button stayed down for the given ticks and FALSE as soon as a release
    // turns up. The unsigned subtraction survives a wrap of the counter: from 0xFFFFFFFE to 3 is 5
    // ticks.
    const UInt32 start = CSwitchboard::GetEventTicks();
    // Wrap-safe: a signed difference of ticks.
    while (SInt32(CSwitchboard::GetEventTicks() - start) < ticks) {
        EventRecord release;
        if (CSwitchboard::TakeMouseUp(1, &release)) {
            gLastMouseUp = release;
            return FALSE;
        }
    }
    return TRUE;
}

void CGraphTracker::PutClipboard(ResType type, Handle data, Boolean clearFirst) {
    if (gClipboard) gClipboard->PutData(type, data, clearFirst);
}

Boolean CGraphTracker::GetClipboard(ResType type, Handle* data) {
    *data = nullptr;
    // The result is set to null first, so a caller has a defined handle even when there is no
    // clipboard.
    return gClipboard && gClipboard->GetData(type, data);
}

Boolean CGraphTracker::ClipboardHas(ResType type) { return gClipboard && gClipboard->DataExists(type); }

Boolean CGraphTracker::AddDevices(CGraphEditPane* pane) {
    // A pane of another class gives null here, and then the answer is FALSE without a dialog.
    auto* map = dynamic_cast<CInterPaneUtil*>(pane);
    if (!map || !map->GetInternet()) return FALSE;
    return CAddDeviceDialog::DoAddDevices(map->GetInternet(), map);
}

Boolean CGraphTracker::ImportDevices(CGraphEditPane* pane) {
    auto* map = dynamic_cast<CInterPaneUtil*>(pane);
    return map && CImportDeviceDialog::ChooseImportedDevices(map);
}

void CGraphTracker::Flush(CGraphEditPane* pane, const Rect* drawn) {
    CWindow* window = pane->GetWindow();
    XGraphics* port = window ? window->GetPort() : nullptr;
    if (!port) return;
    // No rectangle means the whole port is flushed.
    if (!drawn) return UCarbon::QDFlushPortBuffer(port, nullptr);
    // A frame's pen reaches its right and bottom pixels.
    Rect area = {SInt16(drawn->top - 1), SInt16(drawn->left - 1), SInt16(drawn->bottom + 1), SInt16(drawn->right + 1)};
    // The region belongs to this method and is freed after the flush. A drawn span of 10 to 20 is
    // flushed as 9 to 21.
    RgnHandle rgn = NewRgn();
    RectRgn(rgn, &area);
    UCarbon::QDFlushPortBuffer(port, rgn);
    DisposeRgn(rgn);
}

// ---------------------------------------------------------------------------
// Dragging the selection

Boolean CGraphTracker::WaitForMovement(CGraphEditPane* pane, Point point, LongPt* moved, Boolean* released) {
    *released = FALSE;
    CWindow* window = pane->GetWindow();
    if (!window) return FALSE;
    for (;;) {
        pane->Prepare();
        Point where;
        const Boolean held = window->TrackMouseLocation(&where);
        LongPt at;
        pane->WindToFrame(where, &at);
        const Boolean elsewhere = at.h != point.h || at.v != point.v;
        if (!held) {
            Point global = where;
            window->WindToGlobal(&global);
            // TrackMouseLocation has used up the release, so an event is made up for it, with the
            // place in global coordinates and no modifiers.
            gLastMouseUp = EventRecord{mouseUp, 0, CSwitchboard::GetEventTicks(), global, 0};
            *released = TRUE;
        }
        // Written only on movement, so the caller may read it only when the answer is TRUE.
        // Movement and release can come in the same round; then both are reported.
        if (elsewhere) *moved = at;
        if (!held || elsewhere) return elsewhere;
    }
}

void CGraphTracker::SelectionPin(CGraphEditPane* pane, Point point, const Rect& sel, Boolean keepH, Boolean keepV,
                                 LongRect* pin) {
    LongRect max;
    pane->GetMaxBounds(&max);
    // Limits the mouse, not the selection, so that the selection's edges stay in the pane's
    // bounds. With bounds 0 to 1000, a selection from 100 to 150 and a press at 120, the mouse may
    // go from 20 to 970: at 20 the left edge is at 0, at 970 the right edge is at 1000.
    pin->left = max.left + (point.h - sel.left);
    pin->top = max.top + (point.v - sel.top);
    pin->right = max.right - (sel.right - point.h);
    pin->bottom = max.bottom - (sel.bottom - point.v);
    // Equal edges leave the mouse a single value, which locks that axis.
    if (keepH) pin->left = pin->right = point.h;
    if (keepV) pin->top = pin->bottom = point.v;
}

void CGraphTracker::DragSelection(CGraphEditPane* pane, Point point, SInt16 modifiers) {
    LongPt moved;
    Boolean released = FALSE;
    // A press let go on the spot is no drag, and nothing has been made yet that needs disposing.
    if (!WaitForMovement(pane, point, &moved, &released)) return;
    Boolean keepH = FALSE, keepV = FALSE;
    // With Shift, a first step that has any horizontal part counts as horizontal, a diagonal one
    // too, and locks the vertical axis.
    if (modifiers & CGraphPane::kShiftKey) {
        // The axis of the first movement is the one that stays free.
        if (moved.h != point.h)
            keepV = TRUE;
        else
            keepH = TRUE;
    }
    Rect sel = {0, 0, 0, 0};
    pane->GetSelectionRect(&sel);
    // An empty selection has nothing to drag; leaving here comes before the task is created.
    if (sel.right <= sel.left || sel.bottom <= sel.top) return;
    gClicks = 0;
    auto* task = New<CVertexLayoutTask>(
        [pane](CVertexLayoutTask* t) { t->IVertexTask(CGraphEditPane::kNameMove, pane, FALSE); });
    LongRect pin;
    SelectionPin(pane, point, sel, keepH, keepV, &pin);
    // Shared with the pane class for the length of the drag only; it is emptied again after
    // tracking and also when tracking throws.
    CGraphEditPane::cSelRect = sel;
    LongPt start = {point.v, point.h};
    try {
        if (released) {
            // The release is taken already: no tracking loop would see
            // it. The outline shows and goes, and the selection moves to
            // where the mouse was let go.
            pane->Prepare();
            task->BeginTracking(&start);
            // TrackMouse is given the pin rectangle, but this path bypasses it, so the end point
            // has to be pinned by hand.
            TCLPinInRect(&pin, &moved);
            task->EndTracking(&moved, &start, &start);
        } else {
            pane->TrackMouse(task, &start, &pin);
        }
    } catch (...) {
        CGraphEditPane::cSelRect = Rect{0, 0, 0, 0};
        task->Dispose();
        throw;
    }
    Rect after = {0, 0, 0, 0};
    pane->GetSelectionRect(&after);
    // Comparing the corner before and after shows whether anything moved: a drag that ends where
    // it began, or is pinned there, gives no change. A task that did something goes to Notify and
    // is not used here again; otherwise it is disposed.
    const Boolean changed = after.left != sel.left || after.top != sel.top;
    CGraphEditPane::cSelRect = Rect{0, 0, 0, 0};
    if (changed)
        pane->Notify(task);
    else
        task->Dispose();
    gClicks = 0;
}

// ---------------------------------------------------------------------------
// Rubber band and hand scrolling

namespace {

// Runs the task to the release, pinned to the panorama's bounds, and
// disposes it whatever happens.
void TrackAndDispose(CGraphEditPane* pane, CMouseTask* task, Point point) {
    // The pin is the pane's bounds as they are, with no allowance for a selection as in
    // SelectionPin.
    LongRect pin;
    pane->GetBounds(&pin);
    LongPt start = {point.v, point.h};
    try {
        pane->TrackMouse(task, &start, &pin);
    } catch (...) {
        task->Dispose();
        throw;
    }
    task->Dispose();
}

}  // namespace

void CGraphTracker::DragSelectTool(CGraphEditPane* pane, Point point) {
    auto* task = New<CGraphSelectTask>([pane](CGraphSelectTask* t) { t->IGraphSelectTask(pane); });
    TrackAndDispose(pane, task, point);
}

void CGraphTracker::DragScroll(CGraphEditPane* pane, Point point) {
    // A map without vertices is not scrolled by hand.
    if (pane->GetNumVertices() == 0) return;
    auto* task = New<CGraphScrollTask>([pane](CGraphScrollTask* t) { t->IGraphScrollTask(pane); });
    TrackAndDispose(pane, task, point);
}
