/*
 * Carries a listener change as a queued chore: the setup call stores the values, Perform applies
 * them to the server, and Dispose releases the chore's own access list.
 */
#include "CTarnServerSetupChore.h"

#include "CStreamAccessList.h"
#include "CTQPrefs.h"
#include "XMemory.h"

void CTarnServerSetupChore::ITarnServerSetupChore(Boolean active, UInt16 port, CStreamAccessList* accessList,
                                                  Boolean secure) {
    XAssert(accessList != nullptr && port != 0);
    itsActive = active;
    itsSecure = secure;
    itsPort = port;
    itsAccessList = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    itsAccessList->CopyAccessList(accessList);
}

void CTarnServerSetupChore::Dispose() {
    CObject::ForgetCObject(&itsAccessList);
    CStreamChore::Dispose();
}

void CTarnServerSetupChore::Perform(CStreamServer* server) {
    server->SetupListener(itsActive, itsPort, itsAccessList, itsSecure);
    // Comes after the listener call and before the disk write, so the written preferences can hold
    // the new settings.
    server->SavePrefSettings();
    if (gPrefs != nullptr) gPrefs->WritePrefsToDisk();
}
