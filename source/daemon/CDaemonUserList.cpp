/*
 * Registers the steps by which the server core makes, polls and disposes gUserList; polling and
 * adding waits pass over a list that is null.
 */
#include "CDaemonUserList.h"

#include "UTQGlobals.h"

void CDaemonUserList::InstallInServerCore() {
    UTQGlobals::Subsystem steps;
    steps.make = [] { gUserList = New<CDaemonUserList>(&CDaemonUserList::IDaemonUserList); };
    steps.poll = [] {
        if (gUserList) gUserList->Poll();
    };
    steps.addWaits = [](XWaitSet& wait) {
        if (gUserList) gUserList->AddWaits(wait);
    };
    steps.dispose = [] { CObject::ForgetCObject(&gUserList); };
    UTQGlobals::InstallSubsystem(UTQGlobals::kUserList, steps);
}
