// How the transport layer writes event lines and names event logs, though
// the event-line dispatcher and the event logs live above it.
//
// The map model installs the two steps when its dispatcher and log list
// are linked into the program: the line step hands each line to
// gInternetDispatcher (dropped while there is none), the log step looks up
// the event log that takes a server's lines (none while there is no log
// list). Without them lines are dropped and no log is found. Lines are
// formatted with the program's printf engine ("%#s" for length-prefixed
// strings); the kind is a length-prefixed string of four characters.
// Main thread only.
#pragma once

#include "UPrintf.h"
#include "XTypes.h"

class UServerLog {
public:
    using LineStep = void (*)(const unsigned char* kind, const char* format, const UPrintf::ArgList& args);
    // The ID of the event log that takes lines of the given flags; FALSE
    // when none does.
    using LogStep = Boolean (*)(UInt32 flags, UInt32* logID);

    // Both return TRUE, so that a static initialiser can install them.
    static bool InstallLineStep(LineStep step);
    static bool InstallLogStep(LogStep step);
    static LineStep GetLineStep() { return cLineStep; }

    template <typename... Args>
    static void Printf(const unsigned char* kind, const char* format, const Args&... args) {
        const UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VPrintf(kind, format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    static void VPrintf(const unsigned char* kind, const char* format, const UPrintf::ArgList& args);
    static Boolean FindLogID(UInt32 flags, UInt32* logID);

private:
    static LineStep cLineStep;
    static LogStep cLogStep;
};
