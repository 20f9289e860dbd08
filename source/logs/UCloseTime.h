// The times of day at which an event log starts a new file (its close
// times), as text. Two readers share one rule for what a time is: hours 0
// to 23 and minutes 0 to 59, each written in decimal digits only.
//
// - The stored form "H:MM" or "HH:MM" on the 24-hour clock, as the remote
//   settings editor sends it in a rotation text: nothing else is taken.
// - The typed form, what a user types into the log's dialog: the stored
//   form, or the 12-hour clock "H:MM AM" / "H:MM PM" (hours 1 to 12, 12 AM
//   being midnight and 12 PM noon; AM and PM in any case, with or without
//   blanks before them), with blanks around the whole ignored. The text
//   the dialog shows (Text12) reads back as the same time.
//
// Anything else (a sign, "25:00", "7:75", "13:00 PM", a missing part) is
// refused and the outputs are left alone; nothing here asserts.
#pragma once

#include <string>

#include "XTypes.h"

class UCloseTime {
public:
    static Boolean IsTimeOfDay(SInt32 hour, SInt32 minute);
    static Boolean ReadStored(const std::string& text, UInt8* hour, UInt8* minute);
    static Boolean ReadTyped(const std::string& text, UInt8* hour, UInt8* minute);
    // "%d:%2.2d AM" or "... PM" on the 12-hour clock (hour 0 shows as 12);
    // empty for a time that is none.
    static std::string Text12(SInt32 hour, SInt32 minute);
};
