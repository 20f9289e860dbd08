// Objects that depend on each other and announce their changes.
//
// A dependency is recorded on both sides: the provider in the dependent's
// itsProviders and the dependent in the provider's itsDependents. Neither
// side owns the other. An entry may be listed more than once; each
// occurrence counts on its own. A side is empty or holds at least one
// entry. A side of one entry holds it inline and allocates nothing (most
// objects of a large map have one provider or one dependent: a list for it
// would cost more than the object); a second entry moves the side to a
// CList, and a side back at one entry leaves its list again.
//
// BroadcastChange(reason, info) calls ProviderChanged(this, reason, info)
// of every dependent in order. While it runs the broadcaster's dependent
// list is locked: adding or removing a dependent of it (DependUpon,
// CancelDependency, or disposing a dependent) fails "lockChanges == FALSE".
// A dependent that must go away in reaction to a change queues itself with
// UCollabDestroyer::DisposeSoon instead.
#pragma once

#include <cstdint>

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

    // 1-based; NULL when out of range.
    CCollaborator* GetNthProvider(SInt32 n);
    CCollaborator* GetNthDependent(SInt32 n);
    // Walks with the side locked against insertions and removals.
    void DoForProviders1(CObjectFunc1 fn, void* data);
    void DoForDependents1(CObjectFunc1 fn, void* data);
    CCollaborator* FindProvider1(CObjectTest1 test, void* data);
    CCollaborator* FindDependent1(CObjectTest1 test, void* data);
    void CancelAllProviders();
    void CancelAllDependents();

protected:
    ~CCollaborator() override = default;

    // One side of the dependencies: empty, one collaborator inline (with
    // the lock a walk sets, as a list's), or a CList of two or more.
    class Side {
    public:
        Boolean IsEmpty() const { return itsBits == 0; }
        SInt32 Count() const;
        // 1-based; NULL when out of range.
        CCollaborator* Nth(SInt32 n) const;
        Boolean Includes(CCollaborator* c) const;
        Boolean IsLocked() const;
        // Fails "lockChanges == FALSE" while a walk runs; throws, and
        // changes nothing, when a list cannot be had.
        void Append(CCollaborator* c);
        // The first occurrence of c, if any.
        void Remove(CCollaborator* c);
        // The entry appended last.
        void RemoveLast();
        // fn(entry, data) for every entry in order, the side locked.
        void DoForEach1(CObjectFunc1 fn, void* data);
        CCollaborator* Find1(CObjectTest1 test, void* data);
        // Drops the list, if any, and empties the side.
        void Forget();

    private:
        enum : std::uintptr_t { kInline = 1, kLocked = 2, kTags = 3 };
        CList* List() const { return (itsBits & kInline) ? nullptr : reinterpret_cast<CList*>(itsBits); }
        CCollaborator* One() const { return reinterpret_cast<CCollaborator*>(itsBits & ~std::uintptr_t(kTags)); }
        void SetOne(CCollaborator* c) { itsBits = reinterpret_cast<std::uintptr_t>(c) | kInline; }
        // A list of one goes back inline.
        void Compact();

        std::uintptr_t itsBits = 0;
    };

    Side itsProviders;
    Side itsDependents;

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
