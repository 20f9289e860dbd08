// Type-ahead: turns keys typed in quick succession into a search string,
// for lists and maps that select by the first letters of a name.
//
// A key typed more than 30 ticks after the previous one starts a new
// string. Letters and digits of Mac Roman (accented letters too,
// UString::IsLetterOrDigit), '-' and '.' are taken; anything else is
// refused, leaving the string as it was. The string holds at most 31
// characters: later keys are taken but not added. Every key, taken or not,
// restarts the 30-tick wait. Ticks come from the tick count (XTickCount),
// compared across its wrap. A plain value class; the daemon links it too.
#pragma once

#include "XTypes.h"

class RKeyRecorder {
public:
    enum : SInt32 { kMaxSearchLength = 31, kResetTicks = 30 };

    // An empty string, the wait counted from now.
    RKeyRecorder();

    // TRUE when the key was taken: text (256 bytes) gets the whole search
    // string. FALSE when it was refused: text is empty.
    Boolean HandleKeyPress(unsigned char ch, unsigned char* text);
    const unsigned char* GetSearchString() const { return itsSearch; }

private:
    unsigned char itsSearch[kMaxSearchLength + 1];
    UInt32 itsLastKeyTick;
};
