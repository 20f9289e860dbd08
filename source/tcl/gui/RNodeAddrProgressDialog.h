// A scope object around a device-address lookup that may wait on the
// system's resolver (CNodeAddr::SpecifyAddress): for its lifetime the
// resolver's abort function is its own, and the one installed before is
// put back when the scope ends, also when an exception leaves it. Its
// abort function stops the lookup when the user has typed the cancel
// gesture (Command-period or Escape). It shows nothing yet: no progress
// appears however long the lookup waits.
//
// Scopes nest: the innermost one is the active one.
#pragma once

#include "DNRUtil.h"

class RNodeAddrProgressDialog {
public:
    RNodeAddrProgressDialog();
    ~RNodeAddrProgressDialog();
    RNodeAddrProgressDialog(const RNodeAddrProgressDialog&) = delete;
    RNodeAddrProgressDialog& operator=(const RNodeAddrProgressDialog&) = delete;

    // The active scope, NULL outside any.
    static RNodeAddrProgressDialog* GetActive() { return cProgressDlog; }

private:
    // Called by the waiting lookup on the main thread: nonzero stops it.
    static UInt8 MyAbortFunc();

    DNRAbortFunc itsSavedAbortFunc;
    RNodeAddrProgressDialog* itsOuter;

    static RNodeAddrProgressDialog* cProgressDlog;
};
