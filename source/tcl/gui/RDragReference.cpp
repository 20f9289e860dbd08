/*
 * Wraps the window system's drag calls in an object that either borrows a received drag or owns
 * one it started; itsOwnDragRef tells which. A drag of its own goes through StartNewDrag, then the
 * adding of items and flavours, then TrackDrag or an outline form, then EndNewDrag, which the
 * destructor runs if the caller has not. Flavour queries take an item's index and turn it into a
 * reference through ItemAt. Attribute and count queries throw on a platform error, while the size,
 * data and HasFlavor queries answer 0 or FALSE.
 */
#include "RDragReference.h"

#include "CSwitchboard.h"
#include "XCanvasWindow.h"
#include "XDrag.h"
#include "XPlatform.h"
#include "XRegion.h"

#define kNullDragRef nullptr

namespace {

// The reference of the index-th item; 0 when there is none.
DragItemRef ItemAt(DragReference drag, UInt16 index) {
    DragItemRef item = 0;
    // An item added under reference 0 would look the same as a missing one, so callers should add
    // items under nonzero references.
    return GetDragItemReferenceNumber(drag, index, &item) == 0 ? item : 0;
}

}  // namespace

RDragReference::RDragReference(DragReference dragRef) {
    XAssertText(dragRef != kNullDragRef, "dragRef != kNullDragRef");
    itsDragRef = dragRef;
}

RDragReference::~RDragReference() {
    // FALSE for a received drag, and also after an explicit EndNewDrag, so nothing is disposed
    // twice.
    if (!itsOwnDragRef) return;
    try {
        EndNewDrag();
    } catch (...) {
        XCatchLog();
    }
}

// ---------------------------------------------------------------- the highlight

void RDragReference::ShowHilite(RgnHandle region, Boolean inside) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    XThrowIfError(ShowDragHilite(itsDragRef, region, inside));
}

void RDragReference::ShowHilite(const Rect* rect, Boolean inside) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    RgnHandle region = NewRgn();
    if (!region) return;
    RectRgn(region, rect);
    // The error is kept until the temporary region is disposed; throwing at once would leak it.
    OSErr err = ShowDragHilite(itsDragRef, region, inside);
    DisposeRgn(region);
    XThrowIfError(err);
}

void RDragReference::HideHilite() {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    XThrowIfError(HideDragHilite(itsDragRef));
}

// ---------------------------------------------------------------- attributes and items

UInt32 RDragReference::GetAttributes() {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    UInt32 attributes = 0;
    XThrowIfError(GetDragAttributes(itsDragRef, &attributes));
    return attributes;
}

// The attributes are fetched anew at each call, so the answer follows the drag as it moves.
Boolean RDragReference::HasLeftSenderWindow() { return (GetAttributes() & kDragHasLeftSenderWindow) != 0; }
Boolean RDragReference::InsideSenderApplication() { return (GetAttributes() & kDragInsideSenderApplication) != 0; }
Boolean RDragReference::InsideSenderWindow() { return (GetAttributes() & kDragInsideSenderWindow) != 0; }

UInt16 RDragReference::GetItemCount() {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    UInt16 count = 0;
    XThrowIfError(CountDragItems(itsDragRef, &count));
    return count;
}

UInt32 RDragReference::GetItemReferenceNumber(UInt16 index) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    DragItemRef item = 0;
    // The :: picks the platform's function; inside the class a bare name that a method shares
    // would find the method instead.
    XThrowIfError(::GetDragItemReferenceNumber(itsDragRef, index, &item));
    return item;
}

Point RDragReference::GetMouse() {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    Point mouse = {0, 0};
    XThrowIfError(GetDragMouse(itsDragRef, &mouse));
    return mouse;
}

UInt16 RDragReference::GetFlavorCount(UInt16 index) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    UInt16 count = 0;
    XThrowIfError(CountDragItemFlavors(itsDragRef, ItemAt(itsDragRef, index), &count));
    return count;
}

OSType RDragReference::GetFlavorType(UInt16 index, UInt16 flavorIndex) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    OSType type = 0;
    XThrowIfError(::GetFlavorType(itsDragRef, ItemAt(itsDragRef, index), flavorIndex, &type));
    return type;
}

UInt32 RDragReference::GetFlavorFlags(UInt16 index, OSType type) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    FlavorFlags flags = 0;
    XThrowIfError(::GetFlavorFlags(itsDragRef, ItemAt(itsDragRef, index), type, &flags));
    return flags;
}

SInt32 RDragReference::GetFlavorDataSize(UInt16 index, OSType type) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    SInt32 size = 0;
    return ::GetFlavorDataSize(itsDragRef, ItemAt(itsDragRef, index), type, &size) == 0 ? size : 0;
}

SInt32 RDragReference::GetFlavorData(UInt16 index, OSType type, void* buffer, SInt32 size, UInt32 offset) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    // size goes in as the buffer's capacity and comes back as the count copied. It is a by-value
    // parameter, so the caller learns the count only from the result.
    return ::GetFlavorData(itsDragRef, ItemAt(itsDragRef, index), type, buffer, &size, offset) == 0 ? size : 0;
}

Boolean RDragReference::HasFlavor(UInt16 index, OSType type) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    FlavorFlags flags = 0;
    // Only the success of the call matters: a flavour whose flags are 0 is still present.
    return ::GetFlavorFlags(itsDragRef, ItemAt(itsDragRef, index), type, &flags) == 0;
}

// ---------------------------------------------------------------- a drag of this program's

void RDragReference::StartNewDrag() {
    XAssertText(itsDragRef == kNullDragRef, "itsDragRef == kNullDragRef");
    XAssertText(itsDragRegion == nullptr, "itsDragRegion == NULL");
    XAssertText(!itsOwnDragRef, "!itsOwnDragRef");
    XThrowIfError(NewDrag(&itsDragRef));
    // Set before the region is made, so that if NewRgn fails the destructor still disposes the new
    // drag.
    itsOwnDragRef = TRUE;
    itsDragRegion = NewRgn();
    if (!itsDragRegion) XThrow(kErrMemFull);
}

void RDragReference::AddDragItemFlavor(UInt32 item, OSType type, const void* data, SInt32 size, UInt32 flags) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    XThrowIfError(::AddDragItemFlavor(itsDragRef, item, type, data, size, flags));
}

void RDragReference::SetDragSendProc(DragSendDataProc proc, void* refCon) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    XThrowIfError(::SetDragSendProc(itsDragRef, proc, refCon));
}

void RDragReference::SetItemFlavorData(UInt32 item, OSType type, const void* data, SInt32 size) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    XThrowIfError(::SetDragItemFlavorData(itsDragRef, item, type, data, size, 0));
}

// Needs StartNewDrag first, which makes itsDragRegion. The drag stays owned afterwards, whether
// dropped or cancelled, so EndNewDrag must run before this object can start another.
Boolean RDragReference::TrackDrag(RgnHandle region) {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    XAssertText(itsDragRegion != nullptr, "itsDragRegion != NULL");
    // Works on a copy, so the caller's region stays in window coordinates.
    CopyRgn(region, itsDragRegion);
    XCanvasWindow* window = nullptr;
    XCanvasWindow::FindWindowPart(gCurrentEvent, &window);
    if (window) {
        Rect content = window->GetScreenBounds();
        // From window to global coordinates: with the content's top-left at 100,50 a region
        // spanning 10 to 20 across and 0 to 5 down becomes 110 to 120 and 50 to 55. When no window
        // is found the region is taken as it stands.
        OffsetRgn(itsDragRegion, content.left, content.top);
    }
    Rect bounds;
    GetRegionBounds(itsDragRegion, &bounds);
    if (DragItemRef first = ItemAt(itsDragRef, 1)) XThrowIfError(SetDragItemBounds(itsDragRef, first, &bounds));
    XAssertText(gCurrentEvent.what == mouseDown, "gCurrentEvent.what == mouseDown");
    OSErr err = ::TrackDrag(itsDragRef, &gCurrentEvent, itsDragRegion);
    // A cancel is an ordinary answer and must be tested before XThrowIfError, which would turn it
    // into an exception.
    if (err == userCanceledErr) return FALSE;
    XThrowIfError(err);
    return TRUE;
}

Boolean RDragReference::TrackDragOutline(const Rect* rect) {
    RgnHandle region = NewRgn();
    if (!region) XThrow(kErrMemFull);
    RectRgn(region, rect);
    // TrackDrag may throw, so the region is disposed on both ways out.
    try {
        Boolean dropped = TrackDragOutline(region);
        DisposeRgn(region);
        return dropped;
    } catch (...) {
        DisposeRgn(region);
        throw;
    }
}

// The outline one pixel wide: the region less itself inset by one.
Boolean RDragReference::TrackDragOutline(RgnHandle region) {
    RgnHandle inner = NewRgn();
    RgnHandle outline = NewRgn();
    if (!inner || !outline) {
        if (inner) DisposeRgn(inner);
        if (outline) DisposeRgn(outline);
        XThrow(kErrMemFull);
    }
    // Inset by one: what is left where the region overlaps itself moved a
    // pixel each way.
    CopyRgn(region, inner);
    // For a square from 0 to 10 each way, the first two moves cut inner to 1 to 9 across and the
    // last two to 1 to 9 down. Taking that from the square leaves a frame of 100 - 64 = 36 pixels.
    const SInt16 moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& move : moves) {
        CopyRgn(region, outline);
        OffsetRgn(outline, move[0], move[1]);
        SectRgn(inner, outline, inner);
    }
    // outline served as scratch space in the loop and only now receives the result; region itself
    // is never changed.
    DiffRgn(region, inner, outline);
    DisposeRgn(inner);
    try {
        Boolean dropped = TrackDrag(outline);
        DisposeRgn(outline);
        return dropped;
    } catch (...) {
        DisposeRgn(outline);
        throw;
    }
}

void RDragReference::EndNewDrag() {
    XAssertText(itsDragRef != kNullDragRef, "itsDragRef != kNullDragRef");
    XAssertText(itsOwnDragRef, "itsOwnDragRef");
    if (itsDragRegion) DisposeRgn(itsDragRegion);
    // The fields are cleared before DisposeDrag is checked, so if it fails and throws, the object
    // is already empty and the destructor won't try again.
    DragReference drag = itsDragRef;
    itsDragRegion = nullptr;
    itsDragRef = kNullDragRef;
    itsOwnDragRef = FALSE;
    XThrowIfError(DisposeDrag(drag));
    XAssertText(itsDragRef == kNullDragRef, "itsDragRef == kNullDragRef");
    XAssertText(itsDragRegion == nullptr, "itsDragRegion == NULL");
    XAssertText(!itsOwnDragRef, "!itsOwnDragRef");
}

Boolean RDragReference::HasDragStarted() {
    // The distance test is asked only when the current event is a mouse-down, since it starts from
    // that event's position.
    return gCurrentEvent.what == mouseDown && XDragHasStarted(gCurrentEvent.where);
}
