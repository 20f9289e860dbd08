// The problem list: one CNetProblem per device of every open map, kept in
// the order in force (none at first), so that sorted by status the devices
// in the worst state stand at the top.
//
// The list depends on gInternetDispatcher and follows the maps:
//   0x1000 a map opened        an entry for each of its devices
//   0x2000 a device added      an entry, last, unless it has one already
//                              (a map synchronised while the add was
//                              pending made it); it moves into its place
//                              at its first refresh
//   0x2003 a device going      its entry goes
//   0x2006 a map going         its entries go
//   0x2010 a map synchronised  entries for its devices that have none
// The entries are owned (disposed with the list); the maps and devices are
// not. Each entry knows its 1-based place (GetIndexInList), kept here.
//
// Changes are broadcast as the array's (inserted, deleted, moved, and
// kArrayItemReplaced with the index for an entry that changed in place),
// so that the table over the list follows it. A second entry for a device
// and an index out of range are assertions. Main thread only.
#pragma once

#include "CList.h"

class CInternet;
class CNetProblem;
class CRouter;

class CNetProblemList : public CList {
public:
    typedef void (*ProblemFunc1)(CNetProblem* problem, void* data);

    // Empty, following gInternetDispatcher when there is one.
    void INetProblemList();
    // Disposes every entry, then the list.
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 code, void* info) override;

    CNetProblem* NthProblem(SInt32 n) const;
    void DoForProblems1(ProblemFunc1 fn, void* data);
    CNetProblem* FindProblem(CRouter* router) const;
    USort::CompareFunc GetSortOrder() const { return itsSortFunc; }

    // A new entry for the device, last.
    virtual void AddProblem(CInternet* map, CRouter* router);
    // Entries for every device of the map (only those without one, for
    // SynchInternet), then the list sorted in the order in force.
    virtual void AddInternet(CInternet* map);
    virtual void SynchInternet(CInternet* map);
    virtual void RemoveInternet(CInternet* map);
    virtual void RemoveRouter(CRouter* router);

    // Sorts by the comparison (two pointers to entry pointers), which
    // becomes the order in force; NULL keeps the present order.
    virtual void Sort(USort::CompareFunc compare);
    // Entry n changed: it moves to where the order puts it, or, staying,
    // is broadcast as replaced.
    virtual void RefreshProblem(SInt32 n);
    // Where entry n belongs in the order in force (n without one).
    virtual SInt32 FindSortedPosition(SInt32 n) const;
    virtual void UpdateProblemIndices();

protected:
    ~CNetProblemList() override = default;

private:
    // Each of the map's devices gets an entry; with onlyNew, those that
    // have none.
    void AddDevices(CInternet* map, Boolean onlyNew);
    // A new entry for the device, last, unchecked.
    void AppendProblem(CInternet* map, CRouter* router);
    // Entries first to last learn their places.
    void RenumberProblems(SInt32 first, SInt32 last);
    // Sort by the status order, over each entry's level read once.
    void SortByStatus();
    // Deletes and disposes the entries the test picks, last to first.
    template <typename Test>
    void RemoveWhere(Test test);

    USort::CompareFunc itsSortFunc = nullptr;
};
