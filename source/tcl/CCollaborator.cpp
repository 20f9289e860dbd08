#include "CCollaborator.h"

#include "CList.h"

namespace {
struct Broadcast {
    CCollaborator* provider;
    SInt32 reason;
    void* info;
};

// The list's own refusal, so that an inline side refuses a change during a
// walk with the same report.
[[noreturn]] void RefuseLockedChange(SInt32 line) { XAssertionFailed("lockChanges == FALSE", "source/tcl/CArray", line); }
enum : SInt32 { kInsertLine = 162, kDeleteLine = 198 };

// As a list's walk: an inline side is locked for the length of a walk, and
// the lock is given back as it was (walks nest) however the walk ends. The
// side cannot change under the walk, so the lock goes back on the same
// entry.
class SKInlineLock {
public:
    SKInlineLock(std::uintptr_t* bits, std::uintptr_t lock) : itsBits(bits), itsBefore(*bits) { *bits |= lock; }
    ~SKInlineLock() { *itsBits = itsBefore; }
    SKInlineLock(const SKInlineLock&) = delete;
    SKInlineLock& operator=(const SKInlineLock&) = delete;

private:
    std::uintptr_t* itsBits;
    std::uintptr_t itsBefore;
};
}  // namespace

// ---------------------------------------------------------------------------
// One side

SInt32 CCollaborator::Side::Count() const {
    if (itsBits == 0) return 0;
    return List() ? List()->GetNumItems() : 1;
}

CCollaborator* CCollaborator::Side::Nth(SInt32 n) const {
    if (CList* list = List()) return static_cast<CCollaborator*>(list->NthItem(n));
    return itsBits != 0 && n == 1 ? One() : nullptr;
}

Boolean CCollaborator::Side::Includes(CCollaborator* c) const {
    if (CList* list = List()) return list->Includes(c);
    return itsBits != 0 && One() == c;
}

Boolean CCollaborator::Side::IsLocked() const {
    if (CList* list = List()) return list->IsLocked();
    return (itsBits & kLocked) != 0;
}

void CCollaborator::Side::Append(CCollaborator* c) {
    if (itsBits == 0) {
        SetOne(c);
        return;
    }
    if (CList* list = List()) {
        list->Append(c);
        return;
    }
    if (itsBits & kLocked) RefuseLockedChange(kInsertLine);
    CList* list = New<CList>(&CList::IList);
    try {
        list->Append(One());
        list->Append(c);
    } catch (...) {
        list->Dispose();
        throw;
    }
    itsBits = reinterpret_cast<std::uintptr_t>(list);
}

void CCollaborator::Side::Remove(CCollaborator* c) {
    if (CList* list = List()) {
        SInt32 index = list->FindIndex(c);
        if (index == 0) return;
        list->DeleteItem(index);
        Compact();
        return;
    }
    if (itsBits == 0 || One() != c) return;
    if (itsBits & kLocked) RefuseLockedChange(kDeleteLine);
    itsBits = 0;
}

void CCollaborator::Side::RemoveLast() {
    if (CList* list = List()) {
        list->DeleteItem(list->GetNumItems());
        Compact();
        return;
    }
    if (itsBits & kLocked) RefuseLockedChange(kDeleteLine);
    itsBits = 0;
}

void CCollaborator::Side::Compact() {
    CList* list = List();
    if (list == nullptr || list->GetNumItems() > 1) return;
    CCollaborator* last = static_cast<CCollaborator*>(list->NthItem(1));
    list->Dispose();
    if (last)
        SetOne(last);
    else
        itsBits = 0;
}

void CCollaborator::Side::DoForEach1(CObjectFunc1 fn, void* data) {
    if (CList* list = List()) return list->DoForEach1(fn, data);
    if (itsBits == 0) return;
    SKInlineLock lock(&itsBits, kLocked);
    fn(One(), data);
}

CCollaborator* CCollaborator::Side::Find1(CObjectTest1 test, void* data) {
    if (CList* list = List()) return static_cast<CCollaborator*>(list->FindItem1(test, data));
    if (itsBits == 0) return nullptr;
    SKInlineLock lock(&itsBits, kLocked);
    CCollaborator* one = One();
    return test(one, data) ? one : nullptr;
}

void CCollaborator::Side::Forget() {
    if (CList* list = List()) list->Dispose();
    itsBits = 0;
}

// ---------------------------------------------------------------------------
// Dependencies

void CCollaborator::ICollaborator() {
    itsProviders.Forget();
    itsDependents.Forget();
}

void CCollaborator::Dispose() {
    CheckListsNotWalked(TRUE, TRUE);
    if (!itsDependents.IsEmpty()) {
        itsDependents.DoForEach1(Dependent_Remove, this);
        itsDependents.Forget();
    }
    if (!itsProviders.IsEmpty()) {
        itsProviders.DoForEach1(Provider_Remove, this);
        itsProviders.Forget();
    }
    CObject::Dispose();
}

void CCollaborator::DependUpon(CCollaborator* provider) {
    // A second record that fails takes the first one back: a dependency is
    // never left recorded on one side only.
    AddProvider(provider);
    try {
        provider->AddDependent(this);
    } catch (...) {
        itsProviders.RemoveLast();
        throw;
    }
}

void CCollaborator::CancelDependency(CCollaborator* provider) {
    if (provider == nullptr) return;
    // A side that is being walked refuses the change: try that one first,
    // so a refusal leaves both records in place.
    const Side& theirs = provider->itsDependents;
    if (theirs.IsLocked() && theirs.Includes(this)) provider->RemoveDependent(this);
    RemoveProvider(provider);
    provider->RemoveDependent(this);
}

Boolean CCollaborator::IsDependent(CCollaborator* collaborator) { return itsDependents.Includes(collaborator); }

Boolean CCollaborator::IsProvider(CCollaborator* collaborator) { return itsProviders.Includes(collaborator); }

SInt32 CCollaborator::GetProviderCount() { return itsProviders.Count(); }

SInt32 CCollaborator::GetDependentCount() { return itsDependents.Count(); }

void CCollaborator::BroadcastChange(SInt32 reason, void* info) {
    if (itsDependents.IsEmpty()) return;
    // A dependent may always read an SInt32 through info.
    SInt32 zero = 0;
    if (info == nullptr) info = &zero;
    Broadcast broadcast = {this, reason, info};
    itsDependents.DoForEach1(Dependent_Update, &broadcast);
}

void CCollaborator::ProviderChanged(CCollaborator*, SInt32, void*) {}

CCollaborator* CCollaborator::GetNthProvider(SInt32 n) { return itsProviders.Nth(n); }

CCollaborator* CCollaborator::GetNthDependent(SInt32 n) { return itsDependents.Nth(n); }

void CCollaborator::DoForProviders1(CObjectFunc1 fn, void* data) { itsProviders.DoForEach1(fn, data); }

void CCollaborator::DoForDependents1(CObjectFunc1 fn, void* data) { itsDependents.DoForEach1(fn, data); }

CCollaborator* CCollaborator::FindProvider1(CObjectTest1 test, void* data) { return itsProviders.Find1(test, data); }

CCollaborator* CCollaborator::FindDependent1(CObjectTest1 test, void* data) {
    return itsDependents.Find1(test, data);
}

void CCollaborator::CancelAllProviders() {
    CheckListsNotWalked(FALSE, TRUE);
    if (itsProviders.IsEmpty()) return;
    itsProviders.DoForEach1(Provider_Remove, this);
    itsProviders.Forget();
}

void CCollaborator::CancelAllDependents() {
    CheckListsNotWalked(TRUE, FALSE);
    if (itsDependents.IsEmpty()) return;
    itsDependents.DoForEach1(Dependent_Remove, this);
    itsDependents.Forget();
}

void CCollaborator::AddProvider(CCollaborator* provider) { itsProviders.Append(provider); }

void CCollaborator::RemoveProvider(CCollaborator* provider) { itsProviders.Remove(provider); }

void CCollaborator::AddDependent(CCollaborator* dependent) { itsDependents.Append(dependent); }

void CCollaborator::RemoveDependent(CCollaborator* dependent) { itsDependents.Remove(dependent); }

void CCollaborator::CheckListsNotWalked(Boolean dependents, Boolean providers) {
    // Dropping one of our own lists while a walk over it runs would free
    // the list under the walk.
    Boolean ownWalked = (dependents && itsDependents.IsLocked()) || (providers && itsProviders.IsLocked());
    XAssertText(!ownWalked, "lockChanges == FALSE");
    // The other side's list may be under a walk (a broadcast running): try
    // that removal first, so it is refused before anything has changed.
    if (dependents) {
        for (SInt32 i = 1; i <= itsDependents.Count(); ++i) {
            CCollaborator* dependent = itsDependents.Nth(i);
            if (dependent && dependent->itsProviders.IsLocked()) dependent->RemoveProvider(this);
        }
    }
    if (providers) {
        for (SInt32 i = 1; i <= itsProviders.Count(); ++i) {
            CCollaborator* provider = itsProviders.Nth(i);
            if (provider && provider->itsDependents.IsLocked()) provider->RemoveDependent(this);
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
