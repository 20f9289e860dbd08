// Objects that depend on each other and announce their changes.
//
// A dependency is recorded on both sides: the provider in the dependent's
// itsProviders and the dependent in the provider's itsDependents. Neither
// side owns the other. An entry may be listed more than once; each
// occurrence counts on its own. A list field is NULL or holds at least one
// entry.
//
// BroadcastChange(reason, info) calls ProviderChanged(this, reason, info)
// of every dependent in order. While it runs the broadcaster's dependent
// list is locked: adding or removing a dependent of it (DependUpon,
// CancelDependency, or disposing a dependent) fails "lockChanges == FALSE".
// A dependent that must go away in reaction to a change queues itself with
// UCollabDestroyer::DisposeSoon instead.
#pragma once

#include "CObject.h"

class CList;

class CCollaborator : public CObject {
public:
    void ICollaborator();
    // Ends every dependency of this object on both sides, without telling
    // any dependent, then ends the object. A class whose dependents must
    // know broadcasts its own going-away code before calling this.
    void Dispose() override;

    virtual void DependUpon(CCollaborator* provider);
    virtual void CancelDependency(CCollaborator* provider);
    virtual Boolean IsDependent(CCollaborator* collaborator);
    virtual Boolean IsProvider(CCollaborator* collaborator);
    virtual SInt32 GetProviderCount();
    virtual SInt32 GetDependentCount();
    // `info` points at data of the broadcaster, valid during the call only;
    // NULL is replaced by a pointer to an SInt32 holding 0.
    virtual void BroadcastChange(SInt32 reason, void* info);
    // Does nothing here; subclasses react to their providers' changes.
    virtual void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info);

    // 1-based; NULL when out of range or when there is no list.
    CCollaborator* GetNthProvider(SInt32 n);
    CCollaborator* GetNthDependent(SInt32 n);
    // Walks with the list locked against insertions and removals.
    void DoForProviders1(CObjectFunc1 fn, void* data);
    void DoForDependents1(CObjectFunc1 fn, void* data);
    CCollaborator* FindProvider1(CObjectTest1 test, void* data);
    CCollaborator* FindDependent1(CObjectTest1 test, void* data);
    void CancelAllProviders();
    void CancelAllDependents();

protected:
    ~CCollaborator() override = default;

    CList* itsProviders = nullptr;
    CList* itsDependents = nullptr;

private:
    void AddProvider(CCollaborator* provider);
    void RemoveProvider(CCollaborator* provider);
    void AddDependent(CCollaborator* dependent);
    void RemoveDependent(CCollaborator* dependent);
    void CheckListsNotWalked(Boolean dependents, Boolean providers);

    static void Dependent_Update(CObject* obj, void* data);
    static void Dependent_Remove(CObject* obj, void* data);
    static void Provider_Remove(CObject* obj, void* data);
};
