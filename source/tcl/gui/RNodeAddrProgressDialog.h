// A scope object around a device-address lookup that may wait on the
// system's resolver (CNodeAddr::SpecifyAddress): for its lifetime the
// resolver's abort function is its own, and the one installed before is
// put back when the scope ends, also when an exception leaves it.
//
// The lookup calls the abort function while it waits. Once the lookup has
// waited half a second (30 ticks), progress shows: an indeterminate
// progress window with message 3 ("Resolving DNS names ..."); a lookup
// done sooner shows nothing. The cancel gesture (Ctrl+. or Escape) stops
// the lookup and ends the progress, and is taken out of the event queue
// (it goes to no window after); the scope's end ends the progress too.
//
// Scopes nest: the innermost one is the active one.
#pragma once

#include "DNRUtil.h"

class RNodeAddrProgressDialog {
public:
    enum : UInt32 { kShowAfterTicks = 30 };
    enum : SInt16 { kLookupMessage = 3 };

    RNodeAddrProgressDialog();
    ~RNodeAddrProgressDialog();
    RNodeAddrProgressDialog(const RNodeAddrProgressDialog&) = delete;
    RNodeAddrProgressDialog& operator=(const RNodeAddrProgressDialog&) = delete;

    // The active scope, NULL outside any.
    static RNodeAddrProgressDialog* GetActive() { return cProgressDlog; }
    // Shows the progress once the deadline has passed; TRUE when the user
    // asked to stop (the progress is then ended).
    Boolean IdleFunc();
    Boolean IsShown() const { return itsShown; }

private:
    // Called by the waiting lookup on the main thread: nonzero stops it.
    static UInt8 MyAbortFunc();

    UInt32 itsDeadline;
    Boolean itsShown = FALSE;
    DNRAbortFunc itsSavedAbortFunc;
    RNodeAddrProgressDialog* itsOuter;

    static RNodeAddrProgressDialog* cProgressDlog;
};
