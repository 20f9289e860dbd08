/*
 * Gathers the devices of the open maps in one array of pointers, kept current by change codes that
 * ProviderChanged hands to the Add, Rmv, Synch and Change methods. The walks adapt typed callbacks
 * to the generic list walks, and GetStats totals link figures over the list. The sorts reorder the
 * array in place and share itsNeedsNameSort, which whatever may upset the name order has to set.
 * The static cFilterInternet carries the map chosen by GetStats to later readers, so it must be
 * cleared when that map goes.
 */
#include "CDeviceList.h"

#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CLink.h"
#include "CRouter.h"
#include "CTQDaemonApp.h"
#include "RNodeStats.h"
#include "RTQDoc.h"

CDeviceList* gDeviceList = nullptr;
CInternet* CDeviceList::cFilterInternet = nullptr;

namespace {

// The sort passes pointers to the array's slots, and each slot holds a device pointer, hence the
// extra dereference.
CRouter* ItemRouter(const void* item) { return *static_cast<CRouter* const*>(item); }

SInt32 CompareByName(const void* a, const void* b) { return CNode::CompareNames(ItemRouter(a), ItemRouter(b)); }

// The most recent outage first.
SInt32 CompareByDownTime(const void* a, const void* b) {
    // The times are compared rather than subtracted: as unsigned 32-bit seconds they can differ by
    // more than an SInt32 holds, for instance 3,000,000,000 against 0.
    UInt32 ta = ItemRouter(a)->GetTimeLastDown().GetSeconds(), tb = ItemRouter(b)->GetTimeLastDown().GetSeconds();
    return ta > tb ? -1 : ta < tb ? 1 : 0;
}

// The worst level first.
SInt32 CompareByStatusLevel(const void* a, const void* b) {
    // Subtracting a from b puts the larger number first: levels 2 and 5 give 3, a positive result,
    // so 5 goes ahead.
    return SInt32(ItemRouter(b)->GetStatusLevel()) - SInt32(ItemRouter(a)->GetStatusLevel());
}

// A plain cast would keep only the low 32 bits and turn 0x100000005 into 5.
UInt32 Saturated(UInt64 sum) { return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : UInt32(sum); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void CDeviceList::IDeviceList() {
    IList();
    // A map may hold a hundred thousand devices: the block grows and
    // shrinks by many slots at a time, not by a few.
    SetBlockSize(kDeviceBlockSize);
    itsNeedsNameSort = TRUE;
    if (gInternetDispatcher) DependUpon(gInternetDispatcher);
}

void CDeviceList::MakeGlobal() { gDeviceList = New<CDeviceList>(&CDeviceList::IDeviceList); }

void CDeviceList::DisposeGlobal() {
    CObject::ForgetCObject(&gDeviceList);
    // The filter is static and does not go away with the list, so it is reset separately.
    cFilterInternet = nullptr;
}

// ---------------------------------------------------------------------------
// Walks

CRouter* CDeviceList::NthRouter(SInt32 index) const { return static_cast<CRouter*>(NthItem(index)); }

// The list walk accepts a plain function and one pointer, so the typed callback and its data
// travel together in a struct. It can live on the stack because it is used only during the walk.
void CDeviceList::DoForDevice1(DeviceFunc1 fn, void* data) {
    struct Call {
        DeviceFunc1 fn;
        void* data;
    } call{fn, data};
    DoForEach1([](CObject* obj, void* c) { static_cast<Call*>(c)->fn(static_cast<CRouter*>(obj), static_cast<Call*>(c)->data); },
               &call);
}

void CDeviceList::DoForLink1(LinkFunc1 fn, void* data) {
    struct Call {
        LinkFunc1 fn;
        void* data;
    } call{fn, data};
    DoForEach1(
        [](CObject* obj, void* c) {
            // The same Call pointer is handed on to the inner walk, so both levels share one
            // callback and its data.
            static_cast<CRouter*>(obj)->DoForLinks1(
                [](CObject* link, void* c2) {
                    static_cast<Call*>(c2)->fn(static_cast<CLink*>(link), static_cast<Call*>(c2)->data);
                },
                c);
        },
        &call);
}

CRouter* CDeviceList::FindDevice1(DeviceTest1 test, void* data) {
    struct Call {
        DeviceTest1 test;
        void* data;
    } call{test, data};
    return static_cast<CRouter*>(FindItem1(
        [](CObject* obj, void* c) {
            return static_cast<Call*>(c)->test(static_cast<CRouter*>(obj), static_cast<Call*>(c)->data);
        },
        &call));
}

// ---------------------------------------------------------------------------
// Sorting

void CDeviceList::SortBy(USort::CompareFunc compare) { SortArray(compare); }

void CDeviceList::SortByName() {
    // Repeated calls cost nothing while the order still holds; a change that might break it must
    // set the flag, or the list stays wrongly ordered.
    if (!itsNeedsNameSort) return;
    SortBy(CompareByName);
    itsNeedsNameSort = FALSE;
}

void CDeviceList::SortByDownTime() {
    SortBy(CompareByDownTime);
    // The order is now by outage, so the next SortByName has to sort again.
    itsNeedsNameSort = TRUE;
}

void CDeviceList::SortByStatusLevel() {
    SortBy(CompareByStatusLevel);
    itsNeedsNameSort = TRUE;
}

// ---------------------------------------------------------------------------
// Statistics

void CDeviceList::GetStats(DeviceListStats* stats, const unsigned char* mapName) {
    XAssertText(stats, "stats");
    // The filter of the previous call must not survive into this one, or a request for every map
    // would still be restricted.
    cFilterInternet = nullptr;
    // Only the daemon's application has documents to search; the name
    // comes from a request, so a name no map has counts every map.
    if (mapName != nullptr && mapName[0] > 0 && gDaemon != nullptr) {
        RTQDoc doc(mapName);
        if (doc.Exists()) cFilterInternet = doc.GetInternet();
    }
    *stats = DeviceListStats{};
    stats->devices = UInt32(GetNumItems());
    UInt64 packets = 0, bytes = 0;
    for (SInt32 i = 1; i <= GetNumItems(); ++i) {
        CRouter* device = NthRouter(i);
        if (cFilterInternet != nullptr && device->GetInternet() != cFilterInternet) continue;
        // The links are counted before the status test so that a down device still contributes
        // them.
        stats->links += UInt32(device->GetNumLinks());
        if (device->GetStatus() == kNodeDown) {
            stats->devicesDown++;
            continue;
        }
        // The callback takes a single pointer, so the running totals are copied into a struct and
        // assigned back after the walk. They start from the current totals; adding them back
        // instead would count earlier devices twice.
        struct Sums {
            UInt64 packets, bytes;
            UInt32 down;
        } sums{packets, bytes, stats->linksDown};
        device->DoForLinks1(
            [](CObject* obj, void* data) {
                auto* link = static_cast<CLink*>(obj);
                auto* s = static_cast<Sums*>(data);
                RRatePerSec outPkts = link->GetOutPkts(), outBytes = link->GetOutBytes();
                if (outPkts.IsAvailable()) s->packets += outPkts.GetValue();
                if (outBytes.IsAvailable()) s->bytes += outBytes.GetValue();
                if (link->GetStatus() == kLinkDown) s->down++;
            },
            &sums);
        packets = sums.packets;
        bytes = sums.bytes;
        stats->linksDown = sums.down;
    }
    // The limit is applied only to the finished 64-bit sums.
    stats->packetRate = Saturated(packets);
    stats->byteRate = Saturated(bytes);
}

// ---------------------------------------------------------------------------
// Following the maps

void CDeviceList::ProviderChanged(CCollaborator* provider, SInt32 code, void* info) {
    XAssertText(provider == gInternetDispatcher, "aProvider == gInternetDispatcher");
    // The meaning of the pair's info depends on the code: a device when one is added or going, a
    // RouterPair on replacement. Where a whole map is concerned, only the map is used.
    auto* pair = static_cast<RInternetInfo*>(info);
    switch (code) {
        case CInternetDispatcher::kInternetAdded:
            AddInternet(pair->map);
            break;
        case CInternet::kRouterAdded:
            AddRouter(static_cast<CRouter*>(pair->info));
            break;
        case CInternet::kRouterGoing:
            RmvRouter(static_cast<CRouter*>(pair->info));
            break;
        case CInternet::kInternetGoing:
            RmvInternet(pair->map);
            break;
        case CInternet::kRouterReplaced: {
            auto* routers = static_cast<RouterPair*>(pair->info);
            ChangeRouter(routers->oldRouter, routers->newRouter);
            break;
        }
        case CInternet::kRouterNameChanged:
            UpdateRouterName();
            break;
        case CInternet::kSynchronize:
            SynchInternet(pair->map);
            break;
        default:
            break;
    }
}

void CDeviceList::AddInternet(CInternet* map) {
    XAssertText(map, "map");
    // Room for the map's devices in one step: a few slots at a time, the
    // list of a map of 100,000 devices was copied tens of thousands of
    // times while the map opened.
    const SInt32 wanted = numItems + map->GetNumRouters();
    // With 500 items, 1024 slots and 2000 new nodes, the block grows once to 2500; with 100 new
    // nodes, 600 fit and it stays as it is.
    if (wanted > slots) Resize(wanted);
    map->DoForRouters1(
        [](CObject* node, void* list) {
            // The map's walk hands out general nodes; the dynamic cast skips those that are not
            // devices.
            if (auto* device = dynamic_cast<CRouter*>(node)) static_cast<CDeviceList*>(list)->Append(device);
        },
        this);
    itsNeedsNameSort = TRUE;
}

void CDeviceList::SynchInternet(CInternet* map) {
    XAssertText(map, "map");
    map->DoForRouters1(
        [](CObject* node, void* list) {
            auto* self = static_cast<CDeviceList*>(list);
            auto* device = dynamic_cast<CRouter*>(node);
            // The membership test keeps a repeated synchronisation from listing a device twice.
            // Devices are only added here, not removed.
            if (device != nullptr && !self->Includes(device)) self->Append(device);
        },
        this);
    itsNeedsNameSort = TRUE;
}

void CDeviceList::RmvInternet(CInternet* map) {
    // Going backwards keeps the remaining indexes valid: deleting item 3 moves item 4 into its
    // place, and that one has already been checked.
    for (SInt32 i = GetNumItems(); i >= 1; --i)
        if (NthRouter(i)->GetInternet() == map) DeleteItem(i);
    if (cFilterInternet == map) cFilterInternet = nullptr;
}

void CDeviceList::AddRouter(CRouter* device) {
    XAssertText(device, "device");
    Append(device);
    itsNeedsNameSort = TRUE;
}

// Taking a device out leaves the others in order, so the name sort flag is not touched.
void CDeviceList::RmvRouter(CRouter* device) { Remove(device); }

void CDeviceList::ChangeRouter(CRouter* oldDevice, CRouter* newDevice) {
    SInt32 index = FindIndex(oldDevice);
    // An index of 0 means the old device is not listed. This is tested before anything is removed,
    // so a successor listed on its own then keeps its place.
    if (index == 0 || newDevice == nullptr) return;
    // A successor that was announced on its own is listed once, in the
    // old device's place.
    Remove(newDevice);
    // The removal may have shifted the old device: with the successor at 2 and the old one at 5,
    // the old one is now at 4.
    index = FindIndex(oldDevice);
    CObject* item = newDevice;
    SetArrayItem(&item, index);
    itsNeedsNameSort = TRUE;
}

void CDeviceList::UpdateRouterName() { itsNeedsNameSort = TRUE; }
