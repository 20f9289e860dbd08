// The problem list (see CNetProblemList.h).
#include "CNetProblemList.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "CDeviceList.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CNetProblem.h"
#include "CRouter.h"

void CNetProblemList::INetProblemList() {
    IList();
    // One entry per device of every open map: a block of many slots.
    SetBlockSize(CDeviceList::kDeviceBlockSize);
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
    AppendProblem(map, router);
}

void CNetProblemList::AppendProblem(CInternet* map, CRouter* router) {
    CNetProblem* problem = New<CNetProblem>(&CNetProblem::INetProblem, this, map, router);
    problem->SetIndexInList(GetNumItems() + 1);
    Append(problem);
}

void CNetProblemList::AddDevices(CInternet* map, Boolean onlyNew) {
    XAssertText(map, "map");
    // The devices that have an entry, looked up once: a map of many
    // devices would otherwise walk the list for each of them.
    struct Walk {
        CNetProblemList* list;
        CInternet* map;
        Boolean onlyNew;
        std::unordered_set<CRouter*> listed;
    } walk{this, map, onlyNew, {}};
    walk.listed.reserve(size_t(GetNumItems()));
    // Room for all the map's devices at once, not a block at a time.
    if (const SInt32 wanted = GetNumItems() + map->GetNumRouters(); wanted > slots) Resize(wanted);
    for (SInt32 n = 1; n <= GetNumItems(); ++n) walk.listed.insert(NthProblem(n)->GetRouter());
    map->DoForRouters1(
        [](CObject* node, void* data) {
            auto* w = static_cast<Walk*>(data);
            auto* device = dynamic_cast<CRouter*>(node);
            if (device == nullptr) return;
            const Boolean listed = w->listed.count(device) != 0;
            if (w->onlyNew && listed) return;
            XAssertText(!listed, "!FindProblem(router)");
            // The walk meets each of the map's devices once: only the
            // entries made before it are looked up.
            w->list->AppendProblem(w->map, device);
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
    RenumberProblems(1, GetNumItems());
}

void CNetProblemList::Sort(USort::CompareFunc compare) {
    // The ties of the status and probe orders fall back on the present
    // places.
    UpdateProblemIndices();
    if (compare == CNetProblem::GetColumnSort(CNetProblem::kColumnStatus))
        SortByStatus();
    else if (compare)
        SortArray(compare);
    UpdateProblemIndices();
    itsSortFunc = compare;
}

// The status order puts every entry in a place of its own (no two have the
// same place), so any sort gives the order the list's own gives. Each
// entry's level is read once, not at each of the many comparisons of the
// entries of a map of many devices, whose devices lie all over memory.
void CNetProblemList::SortByStatus() {
    struct Key {
        SInt16 level;
        SInt32 index;
        CObject* entry;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(GetNumItems()));
    for (SInt32 n = 1; n <= GetNumItems(); ++n)
        keys.push_back({NthProblem(n)->GetStatusLevel(), NthProblem(n)->GetIndexInList(), NthItem(n)});
    auto before = [](const Key& a, const Key& b) { return a.level != b.level ? a.level > b.level : a.index < b.index; };
    if (std::is_sorted(keys.begin(), keys.end(), before)) return;
    std::sort(keys.begin(), keys.end(), before);
    for (SInt32 n = 1; n <= GetNumItems(); ++n) Store(&keys[size_t(n - 1)].entry, n);
}

void CNetProblemList::RenumberProblems(SInt32 first, SInt32 last) {
    for (SInt32 n = first; n <= last; ++n) NthProblem(n)->SetIndexInList(n);
}

SInt32 CNetProblemList::FindSortedPosition(SInt32 n) const {
    if (itsSortFunc == nullptr) return n;
    // Every other entry is in order: the first place before n whose entry
    // the changed one precedes, else the last place after n whose entry
    // precedes it, found by halving.
    const CNetProblem* entry = NthProblem(n);
    auto compare = [this, entry](SInt32 p) {
        const CNetProblem* other = NthProblem(p);
        return itsSortFunc(&other, &entry);
    };
    SInt32 low = 1, high = n;  // the first p in low..n - 1 with compare(p) > 0, else n
    while (low < high) {
        const SInt32 mid = low + (high - low) / 2;
        if (compare(mid) > 0)
            high = mid;
        else
            low = mid + 1;
    }
    if (low != n) return low;
    low = n + 1, high = GetNumItems() + 1;  // the first p after n with compare(p) >= 0
    while (low < high) {
        const SInt32 mid = low + (high - low) / 2;
        if (compare(mid) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low - 1;
}

void CNetProblemList::RefreshProblem(SInt32 n) {
    XAssertText(n > 0 && n <= GetNumItems(), "whichOne > 0 && whichOne <= numItems");
    const SInt32 place = FindSortedPosition(n);
    if (place == n) {
        BroadcastChange(kArrayItemReplaced, &n);
        return;
    }
    MoveItemToIndex(n, place);
    RenumberProblems(std::min(n, place), std::max(n, place));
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
