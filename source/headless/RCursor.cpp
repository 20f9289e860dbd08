// The daemon's cursor: there is no screen, so every call does nothing.
#include "RCursor.h"

void RCursor::SetCursor() {}
void RCursor::SetCursorID(SInt16) {}
void RCursor::SetArrowCursor() {}
void RCursor::SetWatchCursor() {}
void RCursor::SetIBeamCursor() {}
void RCursor::SetPointingHandCursor() {}
