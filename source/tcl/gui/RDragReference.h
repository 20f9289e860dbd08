// One drag of the window system, either one this program starts or one
// it receives (a view's drag calls pass it on): its items and their typed
// flavours, the drop-target highlight, the attributes. A value class,
// usually a local variable.
//
// A drag it starts (StartNewDrag) it owns: TrackDrag runs it from the
// current mouse-down to the drop, FALSE when the user cancelled (Escape,
// or a drop nobody took), and the destructor disposes it. A received drag
// is only wrapped and left alone. Drag data names the program's objects by
// a registry number, never a pointer: the window system carries only this
// process's nonce and the drag's number, and a drop from anywhere else
// never shows the program's own flavours.
//
// The drop location and the trash are never known here: both answer
// FALSE. The drop-target highlight is drawn over the window the drag is
// over until it is hidden, or the drag leaves the window or drops. Size and data queries answer 0 for a missing item or flavour;
// other platform errors are thrown.
//
// Assertions (source/tcl/RDragReference): "itsDragRef != kNullDragRef",
// "dragRef != kNullDragRef", "itsDragRef == kNullDragRef",
// "itsDragRegion == NULL", "itsDragRegion != NULL", "!itsOwnDragRef",
// "itsOwnDragRef", "gCurrentEvent.what == mouseDown".
#pragma once

#include "XDrag.h"
#include "XGeometry.h"
#include "XGraphics.h"
#include "XTypes.h"


class RDragReference {
public:
    RDragReference() = default;
    explicit RDragReference(DragReference dragRef);
    ~RDragReference();
    RDragReference(const RDragReference&) = delete;
    RDragReference& operator=(const RDragReference&) = delete;

    DragReference GetDragRef() const { return itsDragRef; }

    // --- The drop-target highlight.
    void ShowHilite(RgnHandle region, Boolean inside);
    void ShowHilite(const Rect* rect, Boolean inside);
    void HideHilite();

    // --- Attributes.
    UInt32 GetAttributes();
    Boolean HasLeftSenderWindow();
    Boolean InsideSenderApplication();
    Boolean InsideSenderWindow();

    // --- Items and flavours, items by their index from 1 (whatever
    // reference they were added under).
    UInt16 GetItemCount();
    UInt32 GetItemReferenceNumber(UInt16 index);
    // The mouse now (global).
    Point GetMouse();
    UInt16 GetFlavorCount(UInt16 index);
    OSType GetFlavorType(UInt16 index, UInt16 flavorIndex);
    UInt32 GetFlavorFlags(UInt16 index, OSType type);
    SInt32 GetFlavorDataSize(UInt16 index, OSType type);
    // At most size bytes from offset; the count copied.
    SInt32 GetFlavorData(UInt16 index, OSType type, void* buffer, SInt32 size, UInt32 offset = 0);
    Boolean HasFlavor(UInt16 index, OSType type);

    Boolean GetDropLocation(void* /*location*/) { return FALSE; }
    Boolean DropLocationIsFinderTrash() { return FALSE; }

    // --- A drag of this program's. Items are added under a reference of
    // the caller's (a registry number of the object dragged, never its
    // address).
    void StartNewDrag();
    // data NULL promises the flavour: the send procedure gives its data
    // (SetItemFlavorData) when a receiver first wants it.
    void AddDragItemFlavor(UInt32 item, OSType type, const void* data, SInt32 size, UInt32 flags);
    void SetDragSendProc(DragSendDataProc proc, void* refCon);
    void SetItemFlavorData(UInt32 item, OSType type, const void* data, SInt32 size);
    // The region is in the coordinates of the window the mouse-down fell
    // in (its content's top-left 0,0); it becomes item 1's bounds, global.
    Boolean TrackDrag(RgnHandle region);
    Boolean TrackDragOutline(const Rect* rect);
    Boolean TrackDragOutline(RgnHandle region);
    void EndNewDrag();

    // A mouse-down is becoming a drag: the mouse has moved the window
    // system's drag distance with the button still held.
    static Boolean HasDragStarted();

private:
    DragReference itsDragRef = nullptr;
    RgnHandle itsDragRegion = nullptr;
    Boolean itsOwnDragRef = FALSE;
};
