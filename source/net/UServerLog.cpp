#include "UServerLog.h"

// Zero-initialised before any static initialiser runs, so an installation
// from one is never overwritten.
UServerLog::LineStep UServerLog::cLineStep = nullptr;
UServerLog::LogStep UServerLog::cLogStep = nullptr;

bool UServerLog::InstallLineStep(LineStep step) {
    cLineStep = step;
    return true;
}

bool UServerLog::InstallLogStep(LogStep step) {
    cLogStep = step;
    return true;
}

void UServerLog::VPrintf(const unsigned char* kind, const char* format, const UPrintf::ArgList& args) {
    if (cLineStep) cLineStep(kind, format, args);
}

Boolean UServerLog::FindLogID(UInt32 flags, UInt32* logID) { return cLogStep != nullptr && cLogStep(flags, logID); }
