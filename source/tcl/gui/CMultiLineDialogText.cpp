/*
 * Sends Return past the dialog field's key handling to plain text editing, and so has to announce
 * the change itself.
 */
#include "CMultiLineDialogText.h"

#include "CTextEditTask.h"

void CMultiLineDialogText::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    if (theChar != '\r') {
        CDialogText::DoKeyDown(theChar, keyCode, macEvent);
        return;
    }
    CEditText::DoKeyDown(theChar, keyCode, macEvent);
    if (itsTypingTask && itsTypingTask->CanStillType()) AnnounceFieldChange();
}
