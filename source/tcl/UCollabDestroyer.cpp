/*
 * Holds collaborators in one process-wide list until Poll disposes them; DisposeSoon makes the
 * list, and the other methods treat a missing one as empty.
 */
#include "UCollabDestroyer.h"

#include "CList.h"

CList* UCollabDestroyer::cDestructList = nullptr;

void UCollabDestroyer::DisposeSoon(CCollaborator* aCollab) {
    XAssertLine(aCollab, 26);
    if (cDestructList == nullptr) cDestructList = New<CList>(&CList::IList);
    // The repeated request is dropped whether or not gDebug is set.
    if (cDestructList->Includes(aCollab)) {
        if (gDebug) gDebug->Printf("CCollabDestroyer called twice on object.\r");
        return;
    }
    cDestructList->Append(aCollab);
}

void UCollabDestroyer::Poll() {
    if (cDestructList) cDestructList->DisposeItems();
}

Boolean UCollabDestroyer::HasPending() { return cDestructList && cDestructList->GetNumItems() > 0; }

void UCollabDestroyer::Remove(CCollaborator* aCollab) {
    if (aCollab && cDestructList) cDestructList->Remove(aCollab);
}
