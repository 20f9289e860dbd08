#include "CNetCollaborator.h"

#include "CStream.h"

void CNetCollaborator::INetCollaborator() {
    ICollaborator();
    itsNetFlags = kBroadcastOn;
}

void CNetCollaborator::BroadcastChange(SInt32 reason, void* info) {
    if (IsBroadcastOn()) CCollaborator::BroadcastChange(reason, info);
}

void CNetCollaborator::PrintShortInfo(CStream* stream) { stream->Printf("**** Empty ****\r"); }

void CNetCollaborator::PrintLongInfo(CStream* stream) { stream->Printf("**** Empty ****\r"); }

void CNetCollaborator::CopyDependents(CNetCollaborator* aCollab) {
    XAssertText(aCollab && CObject::IsCObject(aCollab), "aCollab && CObject::IsCObject( aCollab)");
    XAssertText(aCollab->GetProviderCount() == 0, "aCollab->GetProviderCount() == 0");
    // Last to first: each step takes one entry off the end of the list
    // still to be walked, so the indices below stay valid.
    for (SInt32 n = aCollab->GetDependentCount(); n >= 1; --n) {
        CCollaborator* dependent = aCollab->GetNthDependent(n);
        dependent->CancelDependency(aCollab);
        dependent->DependUpon(this);
    }
}
