// Progress reports: shown while a map loads, a log is indexed, a backup is
// copied or probe types load.
//
// Each program links one body. The daemon's (source/headless) has no
// screen: a report becomes one line "TQ> <text>\n" on standard error
// (UTF-8), written whether or not the process has detached, none for an
// empty text; every other
// step does nothing (curly quotes become straight ones). The GUI's
// (source/tcl/gui) shows them on the start-up screen while it is up, else
// in its one progress window (CProgressDialog). The text of a
// report (MessageText) is message number `message` of the program's
// string list 999 (none for 0), with its first "^1" replaced by `text`
// or, without "^1", `text` appended (NULL: neither), cut at 255 bytes. Message kinds passed to Start: 4 writing the probe
// folder, 6 loading probe types.
//
// A long operation gives up when its program stops: while a stop flag is
// set (SetStopFlag) and raised, the daemon's steps (UpdateDelta,
// UpdateIdle) throw kErrStopped, so a map being opened is dropped at its
// next record. The flag is an atomic a signal handler may raise; the GUI
// has its own cancel (the progress window's) and never sets one.
#pragma once

#include <atomic>

#include "XTypes.h"

class UProgress {
public:
    enum : SInt16 { kProgressStrings = 999 };
    // What a step throws once the program stops.
    enum : SInt32 { kErrStopped = -128 };

    static void Start(SInt32 low, SInt32 high, SInt16 message, const unsigned char* text);
    static void StatusStart(const unsigned char* text);
    static void UpdateMessage(SInt16 message, const unsigned char* text);
    static void UpdateMax(SInt32 count);
    static void UpdateDelta(SInt32 step);
    static void UpdateIdle();
    static void End();
    static void StatusEnd();

    static void MessageText(SInt16 message, const unsigned char* text, unsigned char* out);

    // The flag looked at by ThrowIfStopped, or NULL (nothing stops);
    // returns the one it replaces.
    static const std::atomic<bool>* SetStopFlag(const std::atomic<bool>* flag);
    // Throws kErrStopped when the flag is set and raised.
    static void ThrowIfStopped();
};
