// The GUI's cursor: the window system's standard shapes. The application
// ships no cursor of its own; its pointing hand (128) is the window
// system's, and any other id is the arrow.
#include "RCursor.h"

#include "XQtCursor.h"

void RCursor::SetCursor() {
    switch (itsID) {
    case kIBeamID: XQtCursor::Set(XQtCursor::kIBeam); break;
    case kWatchID: XQtCursor::Set(XQtCursor::kWatch); break;
    case kPointingHandID: XQtCursor::Set(XQtCursor::kPointingHand); break;
    default: XQtCursor::Set(XQtCursor::kArrow); break;
    }
}

void RCursor::SetCursorID(SInt16 cursorID) { RCursor(cursorID).SetCursor(); }
void RCursor::SetArrowCursor() { SetCursorID(kArrowID); }
void RCursor::SetWatchCursor() { SetCursorID(kWatchID); }
void RCursor::SetIBeamCursor() { SetCursorID(kIBeamID); }
void RCursor::SetPointingHandCursor() { SetCursorID(kPointingHandID); }
