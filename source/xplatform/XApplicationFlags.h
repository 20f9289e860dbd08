// The application's memory flags, kept where the platform layer and the
// scope keepers can reach them in either program.
//
// The GUI application object will set and read these through its
// RequestMemory, GetCanFail and SetCriticalOperation when it exists; the
// daemon only ever holds the defaults, apart from scope keepers.
//
// can-fail (true by default): an allocation may simply fail; false lets it
//   draw on the application's memory reserve.
// critical operation (false by default): selects the reserve threshold
//   for an operation that must not be left half done.
#pragma once

#include "XTypes.h"

class XApplicationFlags {
public:
    static void RequestMemory(Boolean canFail) { cCanFail = canFail; }
    static Boolean GetCanFail() { return cCanFail; }
    static void SetCriticalOperation(Boolean critical) { cCriticalOperation = critical; }
    static Boolean GetCriticalOperation() { return cCriticalOperation; }

private:
    static Boolean cCanFail;
    static Boolean cCriticalOperation;
};

// The debug switches of both programs; while kDebugPolling is set, server
// code writes extra lines to the debug output.
extern UInt32 gDebugFlags;
constexpr UInt32 kDebugPolling = 4;
