/*
 * Gives fixed answers for old system calls, and recognises Command-period by testing the event's
 * kind, its modifiers and then its character.
 */
#include "USystem7.h"

#include "XPlatform.h"

SInt16 USystem7::CharByte(const char* text, SInt16 offset) {
    XAssertText(text, "text");
    XAssertText(offset >= 0, "offset >= 0");
    return smSingleByte;
}

Boolean USystem7::IsCancelEvent(const EventRecord* event) {
    XAssertText(event, "event");
    if (event->what != keyDown && event->what != autoKey) return FALSE;
    if (!(event->modifiers & cmdKey)) return FALSE;
    // The mask drops the key code, which shares the message field.
    return (event->message & charCodeMask) == '.';
}

Boolean USystem7::ScrapInfoCountIsNewer(SInt16, SInt16* newCount) {
    XAssertText(newCount, "newCount");
    *newCount = 0;
    return TRUE;
}
