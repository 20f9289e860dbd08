// The problem list (see CNetProblemList.h).
#include "CNetProblemList.h"

#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CNetProblem.h"
#include "CRouter.h"

void CNetProblemList::INetProblemList() {
    IList();
    itsSortFunc = nullptr;
    if (gInternetDispatcher) DependUpon(gInternetDispatcher);
}

void CNetProblemList::Dispose() {
    DisposeItems();
    CList::Dispose();
}

// ---------------------------------------------------------------------------
// Entries

CNetProblem* CNetProblemList::NthProblem(SInt32 n) const { return static_cast<CNetProblem*>(NthItem(n)); }

void CNetProblemList::DoForProblems1(ProblemFunc1 fn, void* data) {
    for (SInt32 n = 1; n <= GetNumItems(); ++n) fn(NthProblem(n), data);
}

CNetProblem* CNetProblemList::FindProblem(CRouter* router) const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n)
        if (NthProblem(n)->GetRouter() == router) return NthProblem(n);
    return nullptr;
}

void CNetProblemList::AddProblem(CInternet* map, CRouter* router) {
    XAssertText(!FindProblem(router), "!FindProblem(router)");
    CNetProblem* problem = New<CNetProblem>(&CNetProblem::INetProblem, this, map, router);
    problem->SetIndexInList(SInt16(GetNumItems() + 1));
    Append(problem);
}

void CNetProblemList::AddDevices(CInternet* map, Boolean onlyNew) {
    XAssertText(map, "map");
    struct Walk {
        CNetProblemList* list;
        CInternet* map;
        Boolean onlyNew;
    } walk{this, map, onlyNew};
    map->DoForRouters1(
        [](CObject* node, void* data) {
            auto* w = static_cast<Walk*>(data);
            auto* device = dynamic_cast<CRouter*>(node);
            if (device == nullptr || (w->onlyNew && w->list->FindProblem(device))) return;
            w->list->AddProblem(w->map, device);
        },
        &walk);
    if (itsSortFunc) Sort(itsSortFunc);
}

void CNetProblemList::AddInternet(CInternet* map) { AddDevices(map, FALSE); }

void CNetProblemList::SynchInternet(CInternet* map) { AddDevices(map, TRUE); }

template <typename Test>
void CNetProblemList::RemoveWhere(Test test) {
    for (SInt32 n = GetNumItems(); n >= 1; --n) {
        CNetProblem* problem = NthProblem(n);
        if (!test(problem)) continue;
        DeleteItem(n);
        problem->Dispose();
    }
    UpdateProblemIndices();
}

void CNetProblemList::RemoveInternet(CInternet* map) {
    RemoveWhere([map](CNetProblem* problem) { return problem->GetInternet() == map; });
}

void CNetProblemList::RemoveRouter(CRouter* router) {
    XAssertText(router, "(router) && INSTANCEOF(router, CRouter)");
    RemoveWhere([router](CNetProblem* problem) { return problem->GetRouter() == router; });
}

// ---------------------------------------------------------------------------
// Order

void CNetProblemList::UpdateProblemIndices() {
    for (SInt32 n = 1; n <= GetNumItems(); ++n) NthProblem(n)->SetIndexInList(SInt16(n));
}

void CNetProblemList::Sort(USort::CompareFunc compare) {
    // The ties of the status and probe orders fall back on the present
    // places.
    UpdateProblemIndices();
    if (compare) SortArray(compare);
    UpdateProblemIndices();
    itsSortFunc = compare;
}

SInt32 CNetProblemList::FindSortedPosition(SInt32 n) const {
    if (itsSortFunc == nullptr) return n;
    const CNetProblem* entry = NthProblem(n);
    auto compare = [this, entry](SInt32 p) {
        const CNetProblem* other = NthProblem(p);
        return itsSortFunc(&other, &entry);
    };
    SInt32 p = n - 1;
    while (p >= 1 && compare(p) > 0) --p;
    if (p + 1 != n) return p + 1;
    p = n + 1;
    while (p <= GetNumItems() && compare(p) < 0) ++p;
    return p - 1;
}

void CNetProblemList::RefreshProblem(SInt32 n) {
    XAssertText(n > 0 && n <= GetNumItems(), "whichOne > 0 && whichOne <= numItems");
    const SInt32 place = FindSortedPosition(n);
    if (place == n) {
        BroadcastChange(kArrayItemReplaced, &n);
        return;
    }
    MoveItemToIndex(n, place);
    UpdateProblemIndices();
}

// ---------------------------------------------------------------------------
// Following the maps

void CNetProblemList::ProviderChanged(CCollaborator* provider, SInt32 code, void* info) {
    XAssertText(provider == gInternetDispatcher, "aProvider == gInternetDispatcher");
    auto* pair = static_cast<RInternetInfo*>(info);
    switch (code) {
        case CInternetDispatcher::kInternetAdded: AddInternet(pair->map); break;
        case CInternet::kRouterAdded: {
            // A synchronisation while the add was pending may have made
            // the entry already.
            auto* device = static_cast<CRouter*>(pair->info);
            if (!FindProblem(device)) AddProblem(pair->map, device);
            break;
        }
        case CInternet::kRouterGoing: RemoveRouter(static_cast<CRouter*>(pair->info)); break;
        case CInternet::kInternetGoing: RemoveInternet(pair->map); break;
        case CInternet::kSynchronize: SynchInternet(pair->map); break;
        default: break;
    }
}
