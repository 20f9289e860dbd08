// The GUI's cursor. The arrow (0), the I-beam (1) and the watch (4) are
// the window system's own shapes; any other id is the program's cursor
// resource ('CURS') of that number, decoded once and kept, and the arrow
// when there is none or it is malformed. The pointing hand (128) is the
// window system's unless the program carries a cursor 128 of its own.
#include "RCursor.h"

#include <map>

#include "UCursorResource.h"
#include "UResource.h"
#include "XMemory.h"
#include "XQtCursor.h"

namespace {

// Cursors found, by id; an id without a usable resource is not kept, so
// one added later is still found.
std::map<SInt16, UCursorResource::Cursor>& Decoded() {
    static std::map<SInt16, UCursorResource::Cursor> cursors;
    return cursors;
}

const UCursorResource::Cursor* Resource(SInt16 id) {
    auto found = Decoded().find(id);
    if (found != Decoded().end()) return &found->second;
    Handle h = UResource::GetResource(FourCC("CURS"), id);
    UCursorResource::Cursor cursor;
    if (!h || !UCursorResource::Decode(*h, XGetHandleSize(h), &cursor)) return nullptr;
    return &Decoded().emplace(id, cursor).first->second;
}

}  // namespace

void RCursor::SetCursor() {
    switch (itsID) {
    case kArrowID: XQtCursor::Set(XQtCursor::kArrow); return;
    case kIBeamID: XQtCursor::Set(XQtCursor::kIBeam); return;
    case kWatchID: XQtCursor::Set(XQtCursor::kWatch); return;
    default: break;
    }
    if (const UCursorResource::Cursor* cursor = Resource(itsID))
        XQtCursor::SetPicture(cursor->image, cursor->mask, cursor->hotV, cursor->hotH);
    else
        XQtCursor::Set(itsID == kPointingHandID ? XQtCursor::kPointingHand : XQtCursor::kArrow);
}

void RCursor::SetCursorID(SInt16 cursorID) { RCursor(cursorID).SetCursor(); }
void RCursor::SetArrowCursor() { SetCursorID(kArrowID); }
void RCursor::SetWatchCursor() { SetCursorID(kWatchID); }
void RCursor::SetIBeamCursor() { SetCursorID(kIBeamID); }
void RCursor::SetPointingHandCursor() { SetCursorID(kPointingHandID); }
