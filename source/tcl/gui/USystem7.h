// The old system calls the framework still names. Text is single-byte Mac
// Roman, so every byte is a whole character; the cursor always shows; an
// address needs no stripping. Command-period is a key down or repeat with
// Command whose character (already translated with the other modifiers by
// the key table) is ".". The calls that would only do nothing here (zone,
// stack, desk accessories, system clicks) are not built.
#pragma once

#include "XEvents.h"

class USystem7 {
public:
    enum : SInt16 { smSingleByte = 0 };

    // text given, offset >= 0 (assertions).
    static SInt16 CharByte(const char* text, SInt16 offset);
    static Boolean IsCancelEvent(const EventRecord* event);
    static Boolean IsCursorVisible() { return TRUE; }
    static Boolean IsDescTypeTargetID() { return FALSE; }
    // The scrap is never newer: TRUE, newCount 0.
    static Boolean ScrapInfoCountIsNewer(SInt16 count, SInt16* newCount);
    static void* StripAddress(void* address) { return address; }
};
