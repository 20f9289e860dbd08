#include "CCollaborator.h"

#include "CList.h"

namespace {
struct Broadcast {
    CCollaborator* provider;
    SInt32 reason;
    void* info;
};

// Keeps a list field NULL or non-empty.
void ForgetIfEmpty(CList** list) {
    if (*list && (*list)->IsEmpty()) CObject::ForgetCObject(list);
}
}  // namespace

void CCollaborator::ICollaborator() {
    itsProviders = nullptr;
    itsDependents = nullptr;
}

void CCollaborator::Dispose() {
    CheckListsNotWalked(TRUE, TRUE);
    if (itsDependents) {
        itsDependents->DoForEach1(Dependent_Remove, this);
        CObject::ForgetCObject(&itsDependents);
    }
    if (itsProviders) {
        itsProviders->DoForEach1(Provider_Remove, this);
        CObject::ForgetCObject(&itsProviders);
    }
    CObject::Dispose();
}

void CCollaborator::DependUpon(CCollaborator* provider) {
    // Both lists exist before either record is made, and a second record
    // that fails takes the first one back: a dependency is never left
    // recorded on one side only.
    Boolean madeProviders = itsProviders == nullptr;
    if (madeProviders) itsProviders = New<CList>(&CList::IList);
    if (provider->itsDependents == nullptr) {
        try {
            provider->itsDependents = New<CList>(&CList::IList);
        } catch (...) {
            if (madeProviders) CObject::ForgetCObject(&itsProviders);
            throw;
        }
    }
    try {
        AddProvider(provider);
    } catch (...) {
        ForgetIfEmpty(&itsProviders);
        ForgetIfEmpty(&provider->itsDependents);
        throw;
    }
    try {
        provider->AddDependent(this);
    } catch (...) {
        itsProviders->DeleteItem(itsProviders->GetNumItems());
        ForgetIfEmpty(&itsProviders);
        ForgetIfEmpty(&provider->itsDependents);
        throw;
    }
}

void CCollaborator::CancelDependency(CCollaborator* provider) {
    if (provider == nullptr) return;
    // A list that is being walked refuses the change: try that one first,
    // so a refusal leaves both records in place.
    CList* theirs = provider->itsDependents;
    if (theirs && theirs->IsLocked() && theirs->Includes(this)) provider->RemoveDependent(this);
    RemoveProvider(provider);
    provider->RemoveDependent(this);
}

Boolean CCollaborator::IsDependent(CCollaborator* collaborator) {
    return itsDependents && itsDependents->Includes(collaborator);
}

Boolean CCollaborator::IsProvider(CCollaborator* collaborator) {
    return itsProviders && itsProviders->Includes(collaborator);
}

SInt32 CCollaborator::GetProviderCount() { return itsProviders ? itsProviders->GetNumItems() : 0; }

SInt32 CCollaborator::GetDependentCount() { return itsDependents ? itsDependents->GetNumItems() : 0; }

void CCollaborator::BroadcastChange(SInt32 reason, void* info) {
    if (itsDependents == nullptr) return;
    // A dependent may always read an SInt32 through info.
    SInt32 zero = 0;
    if (info == nullptr) info = &zero;
    Broadcast broadcast = {this, reason, info};
    itsDependents->DoForEach1(Dependent_Update, &broadcast);
}

void CCollaborator::ProviderChanged(CCollaborator*, SInt32, void*) {}

CCollaborator* CCollaborator::GetNthProvider(SInt32 n) {
    return itsProviders ? static_cast<CCollaborator*>(itsProviders->NthItem(n)) : nullptr;
}

CCollaborator* CCollaborator::GetNthDependent(SInt32 n) {
    return itsDependents ? static_cast<CCollaborator*>(itsDependents->NthItem(n)) : nullptr;
}

void CCollaborator::DoForProviders1(CObjectFunc1 fn, void* data) {
    if (itsProviders) itsProviders->DoForEach1(fn, data);
}

void CCollaborator::DoForDependents1(CObjectFunc1 fn, void* data) {
    if (itsDependents) itsDependents->DoForEach1(fn, data);
}

CCollaborator* CCollaborator::FindProvider1(CObjectTest1 test, void* data) {
    return itsProviders ? static_cast<CCollaborator*>(itsProviders->FindItem1(test, data)) : nullptr;
}

CCollaborator* CCollaborator::FindDependent1(CObjectTest1 test, void* data) {
    return itsDependents ? static_cast<CCollaborator*>(itsDependents->FindItem1(test, data)) : nullptr;
}

void CCollaborator::CancelAllProviders() {
    CheckListsNotWalked(FALSE, TRUE);
    if (itsProviders == nullptr) return;
    itsProviders->DoForEach1(Provider_Remove, this);
    CObject::ForgetCObject(&itsProviders);
}

void CCollaborator::CancelAllDependents() {
    CheckListsNotWalked(TRUE, FALSE);
    if (itsDependents == nullptr) return;
    itsDependents->DoForEach1(Dependent_Remove, this);
    CObject::ForgetCObject(&itsDependents);
}

void CCollaborator::AddProvider(CCollaborator* provider) {
    if (itsProviders == nullptr) itsProviders = New<CList>(&CList::IList);
    itsProviders->Append(provider);
}

void CCollaborator::RemoveProvider(CCollaborator* provider) {
    if (itsProviders == nullptr) return;
    SInt32 index = itsProviders->FindIndex(provider);
    if (index == 0) return;
    itsProviders->DeleteItem(index);
    ForgetIfEmpty(&itsProviders);
}

void CCollaborator::AddDependent(CCollaborator* dependent) {
    if (itsDependents == nullptr) itsDependents = New<CList>(&CList::IList);
    itsDependents->Append(dependent);
}

void CCollaborator::RemoveDependent(CCollaborator* dependent) {
    if (itsDependents == nullptr) return;
    SInt32 index = itsDependents->FindIndex(dependent);
    if (index == 0) return;
    itsDependents->DeleteItem(index);
    ForgetIfEmpty(&itsDependents);
}

void CCollaborator::CheckListsNotWalked(Boolean dependents, Boolean providers) {
    // Dropping one of our own lists while a walk over it runs would free
    // the list under the walk.
    Boolean ownWalked = (dependents && itsDependents && itsDependents->IsLocked()) ||
                        (providers && itsProviders && itsProviders->IsLocked());
    XAssertText(!ownWalked, "lockChanges == FALSE");
    // The other side's list may be under a walk (a broadcast running): try
    // that removal first, so it is refused before anything has changed.
    if (dependents && itsDependents) {
        for (SInt32 i = 1; i <= itsDependents->GetNumItems(); ++i) {
            CCollaborator* dependent = static_cast<CCollaborator*>(itsDependents->NthItem(i));
            if (dependent && dependent->itsProviders && dependent->itsProviders->IsLocked())
                dependent->RemoveProvider(this);
        }
    }
    if (providers && itsProviders) {
        for (SInt32 i = 1; i <= itsProviders->GetNumItems(); ++i) {
            CCollaborator* provider = static_cast<CCollaborator*>(itsProviders->NthItem(i));
            if (provider && provider->itsDependents && provider->itsDependents->IsLocked())
                provider->RemoveDependent(this);
        }
    }
}

void CCollaborator::Dependent_Update(CObject* obj, void* data) {
    const Broadcast* broadcast = static_cast<const Broadcast*>(data);
    CCollaborator* aDependent = static_cast<CCollaborator*>(obj);
    XAssertLine(aDependent, 311);
    aDependent->ProviderChanged(broadcast->provider, broadcast->reason, broadcast->info);
}

// Takes the disposed collaborator (data) out of a dependent's providers.
void CCollaborator::Dependent_Remove(CObject* obj, void* data) {
    static_cast<CCollaborator*>(obj)->RemoveProvider(static_cast<CCollaborator*>(data));
}

// Takes the collaborator (data) out of a provider's dependents.
void CCollaborator::Provider_Remove(CObject* obj, void* data) {
    static_cast<CCollaborator*>(obj)->RemoveDependent(static_cast<CCollaborator*>(data));
}
