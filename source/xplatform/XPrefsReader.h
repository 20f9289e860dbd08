// The preference store, as the platform layer and the layers below the
// store read it (the store's own methods of the same names implement the
// boolean, short, long and block forms).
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
        kPrefDebuggerLogAllowed = 1505,    // boolean
        // Read and written by the name-resolution tasks.
        kPrefDNSServer = 1023,             // long: one DNS server address
        kPrefMinDNSCheckTicks = 1024,      // long: least ticks between name checks
        kPrefUsePlatformDNS = 1025,        // boolean: add the platform's DNS servers
        kPrefDNSServerList = 1601,         // block: DNS servers as text
        // Read and written by the trap dispatcher.
        kPrefNoTrapListen = 1602,          // boolean: NOT listening on port 162
        kPrefOtherTrapListen = 1603,       // boolean: also a second trap port
        kPrefOtherTrapPort = 1604,         // short: that port
        kPrefTrapLinesPerSecond = 1605,    // long: trap lines one source may write a second (0: 100)
        kPrefTrapLinesPerSecondInAll = 1606  // long: trap lines all sources together may write a second (0: 1000)
    };

    // False when unset.
    virtual Boolean GetPrefBoolean(SInt16 number) = 0;
    // The string preference as a length-prefixed string, empty when unset.
    virtual void GetPrefString(SInt16 number, unsigned char* text) = 0;
    // A reader that holds no such value reads it as unset: 0, or no block.
    // A block from GetPrefHandle is new and the caller's; SetPrefHandle
    // copies the one it is given.
    virtual SInt32 GetPrefLong(SInt16 number) {
        (void)number;
        return 0;
    }
    virtual Handle GetPrefHandle(SInt16 number) {
        (void)number;
        return nullptr;
    }
    virtual SInt16 GetPrefShort(SInt16 number) {
        (void)number;
        return 0;
    }
    virtual void SetPrefBoolean(SInt16 number, Boolean value) { (void)number, (void)value; }
    virtual void SetPrefShort(SInt16 number, SInt16 value) { (void)number, (void)value; }
    virtual void SetPrefLong(SInt16 number, SInt32 value) { (void)number, (void)value; }
    virtual void SetPrefHandle(SInt16 number, Handle block) { (void)number, (void)block; }

protected:
    virtual ~XPrefsReader() = default;
};

inline XPrefsReader* gPrefsReader = nullptr;
