// The preference store, as the platform layer reads it. The store itself
// comes with the network model; until it exists (and early in start-up)
// gPrefs is NULL and every preference reads as unset.
#pragma once

#include "XTypes.h"

class CTQPrefs {
public:
    // Preference numbers read by the bug-report facility.
    enum : SInt32 {
        kPrefBugReportLogFile = 1501,      // string: log file name on the desktop
        kPrefBugReportEmail = 1502,        // string: address reports are mailed to
        kPrefDebuggerCommands = 1503,      // string: low-level debugger commands
        kPrefBugReportEmailAllowed = 1504, // boolean
        kPrefDebuggerLogAllowed = 1505     // boolean
    };

    virtual Boolean GetPrefBoolean(SInt32 number) = 0;
    // The string preference as a length-prefixed string, empty when unset.
    virtual void GetPrefString(SInt32 number, unsigned char* text) = 0;

protected:
    virtual ~CTQPrefs() = default;
};

inline CTQPrefs* gPrefs = nullptr;
