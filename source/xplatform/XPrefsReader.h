// The preference store, as the platform layer reads it.
//
// The store itself (CTQPrefs) belongs to a higher layer; it implements this
// interface and installs itself as gPrefsReader while it is open. Until
// then (and early in start-up) gPrefsReader is NULL and the platform layer
// reads every preference as unset. Preference numbers are the store's
// 16-bit resource numbers.
#pragma once

#include "XTypes.h"

class XPrefsReader {
public:
    // Preference numbers read by the bug-report facility.
    enum : SInt16 {
        kPrefBugReportLogFile = 1501,      // string: log file name on the desktop
        kPrefBugReportEmail = 1502,        // string: address reports are mailed to
        kPrefDebuggerCommands = 1503,      // string: low-level debugger commands
        kPrefBugReportEmailAllowed = 1504, // boolean
        kPrefDebuggerLogAllowed = 1505     // boolean
    };

    // False when unset.
    virtual Boolean GetPrefBoolean(SInt16 number) = 0;
    // The string preference as a length-prefixed string, empty when unset.
    virtual void GetPrefString(SInt16 number, unsigned char* text) = 0;

protected:
    virtual ~XPrefsReader() = default;
};

inline XPrefsReader* gPrefsReader = nullptr;
