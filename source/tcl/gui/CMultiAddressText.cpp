/*
 * Sends Return to plain text editing only when the event shows Shift; without an event it goes to
 * the dialog field.
 */
#include "CMultiAddressText.h"

#include "CTextEditTask.h"
#include "XEvents.h"

void CMultiAddressText::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    if (theChar != '\r' || !macEvent || !(macEvent->modifiers & shiftKey)) {
        CDialogText::DoKeyDown(theChar, keyCode, macEvent);
        return;
    }
    CEditText::DoKeyDown(theChar, keyCode, macEvent);
    if (itsTypingTask && itsTypingTask->CanStillType()) AnnounceFieldChange();
}
