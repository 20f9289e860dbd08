// Asks whether to save a changed document before it closes or before the
// program quits: an alert naming the document, with the buttons Save
// (the default, Return), Don't Save and Cancel (Escape), run as a system
// window (polling pauses while it is up).
//
// Answers kSave, kCancel or kDiscard. Without a display nothing can be
// asked, and the answer is kCancel: nothing is written and nothing lost.
#pragma once

#include "XTypes.h"

class RStandardSaveChanges {
public:
    enum : SInt16 { kSave = 0, kCancel = 1, kDiscard = 2 };

    // The name is Mac Roman.
    SInt16 SaveChanges(const unsigned char* documentName, Boolean quitting);
};
