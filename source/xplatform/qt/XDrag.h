// Drags of the window system: the drag manager calls of the framework over
// Qt's drag and drop.
//
// A drag holds items (numbered from 1, each with the reference it was
// added under and its bounds), each with typed flavours (four-character
// types, flags, bytes). A drag this program starts is tracked by
// QDrag::exec, which returns only once the drop is over; a drop nobody
// took, or Escape, is the user's cancel (userCanceledErr), never an
// exception. A test may put a hook in QDrag::exec's place.
//
// What the drag carries to the window system: a name of the drag, this
// process's nonce (random, made once) and the drag's serial number, never
// a pointer; 'TEXT' flavours as text (UTF-8, LF line ends); 'path'
// flavours (a file's full path, UTF-8) as a URI list. Other flavours stay
// inside the program: a drop into one of its windows reads them from the
// drag itself, found by its serial, and only when the nonce is this
// process's. A drag from anywhere else offers its text as 'TEXT' (Mac
// Roman, CR line ends) and each local file of a URI list as an item of
// its own with a 'path' flavour; flavours that name this program's types
// are refused.
//
// Promises: a flavour added without data (NULL) is promised. Its data
// comes from the drag's send procedure, asked once, when a receiver
// first wants it: a window of this program reading the flavour (its size
// or its bytes), another program asking for the URI list a promised
// 'path' flavour stands for while the drag goes on, or, at the latest, a
// drop another program took (it asks for the list after the drag has
// ended here, and is answered with the files made then). The procedure
// gives the data with SetDragItemFlavorData and answers 0; an error
// answer leaves the flavour empty, and the receiver gets nothing.
//
// Attributes of a drag over one of the program's windows: bit 0 it has
// left the window it started in, bit 1 it started in this program, bit 2
// it is over the window it started in. A drop location or the trash is
// never known here.
//
// The calls never assert: a NULL drag, an item or flavour the drag lacks
// is an error result (badDragRefErr, badDragItemErr, badDragFlavorErr).
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "XGeometry.h"
#include "XRegion.h"
#include "XTypes.h"

struct EventRecord;
struct OpaqueDragRef;
typedef OpaqueDragRef* DragReference;
typedef UInt32 DragItemRef;
typedef UInt32 FlavorFlags;

enum : OSErr {
    userCanceledErr = -128,
    badDragRefErr = -1850,
    badDragItemErr = -1851,
    badDragFlavorErr = -1852,
    dragNotAcceptedErr = -1857
};

enum : UInt32 {
    kDragHasLeftSenderWindow = 1u << 0,
    kDragInsideSenderApplication = 1u << 1,
    kDragInsideSenderWindow = 1u << 2
};

enum : FlavorFlags { flavorSenderOnly = 1, flavorNotSaved = 4 };

// Messages a window's tracking handler hears, in the order they come.
enum : SInt16 { kDragTrackingEnterWindow = 2, kDragTrackingInWindow = 3, kDragTrackingLeaveWindow = 4 };

constexpr OSType kDragFlavorText = FourCC("TEXT");
constexpr OSType kDragFlavorPath = FourCC("path");

OSErr NewDrag(DragReference* drag);
OSErr DisposeDrag(DragReference drag);
OSErr AddDragItemFlavor(DragReference drag, DragItemRef item, OSType type, const void* data, SInt32 size,
                        FlavorFlags flags);
OSErr SetDragItemBounds(DragReference drag, DragItemRef item, const Rect* bounds);
// The send procedure of a drag this program makes (see Promises above).
typedef OSErr (*DragSendDataProc)(OSType type, void* refCon, DragItemRef item, DragReference drag);
OSErr SetDragSendProc(DragReference drag, DragSendDataProc proc, void* refCon);
// The data of a flavour, from offset on (what is past it is cut); a
// promised flavour is promised no longer.
OSErr SetDragItemFlavorData(DragReference drag, DragItemRef item, OSType type, const void* data, SInt32 size,
                            UInt32 offset);
OSErr CountDragItems(DragReference drag, UInt16* count);
// index from 1.
OSErr GetDragItemReferenceNumber(DragReference drag, UInt16 index, DragItemRef* item);
OSErr CountDragItemFlavors(DragReference drag, DragItemRef item, UInt16* count);
OSErr GetFlavorType(DragReference drag, DragItemRef item, UInt16 index, OSType* type);
OSErr GetFlavorFlags(DragReference drag, DragItemRef item, OSType type, FlavorFlags* flags);
OSErr GetFlavorDataSize(DragReference drag, DragItemRef item, OSType type, SInt32* size);
// Copies at most *size bytes from offset; *size becomes the count copied.
OSErr GetFlavorData(DragReference drag, DragItemRef item, OSType type, void* data, SInt32* size, UInt32 offset);
OSErr GetDragAttributes(DragReference drag, UInt32* attributes);
// The mouse now (global).
OSErr GetDragMouse(DragReference drag, Point* mouse);
// The drop-target highlight of a drag over one of the program's windows
// (a drag a window received): drawn over that window's content along the
// region (window coordinates, XCanvasWindow::SetDragHilite), until hidden
// or until the drag leaves the window or drops.
OSErr ShowDragHilite(DragReference drag, RgnHandle region, Boolean inside);
OSErr HideDragHilite(DragReference drag);
Boolean IsDragHiliteShown(DragReference drag);
// Tracks a drag this program made, started by the mouse-down event:
// 0 when it was dropped and taken, userCanceledErr otherwise.
OSErr TrackDrag(DragReference drag, const EventRecord* event, RgnHandle region);

// The mouse has gone at least the window system's drag distance from the
// mouse-down's point (global) with the button still held.
Boolean XDragHasStarted(Point mouseDown);
SInt16 XDragStartDistance();

// What QDrag::exec is replaced by (NULL puts it back): given the drag's
// QMimeData* and its source widget (QObject*), it answers Qt's drop action
// (0, none, is a cancel).
typedef std::function<SInt32(void* mimeData)> XDragExecHook;
void XSetDragExecHook(XDragExecHook hook);

// The MIME type naming a drag of this program, and this process's nonce,
// as the drag's data carries them ("<nonce>:<serial>").
const char* XDragNameFormat();
std::string XDragProcessNonce();

// For the canvas windows: the drag over a window, read from the window
// system's data (a QMimeData*) the first time the drag comes over it;
// windowNumber names the window under the mouse. Disposed with
// DisposeDrag.
DragReference XDragReceived(const void* mimeData, UInt32 windowNumber, Point mouse);
void XDragMoved(DragReference drag, Point mouse);
