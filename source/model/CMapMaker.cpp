/*
 * Discovers the devices of an internet by following what known devices report. Reported addresses
 * wait in a queue; Poll moves them into a small set of slots, starts discovery on the devices
 * there and lets go of those that have finished. A device leaves its slot when it begins reading
 * routes but stays a provider, so its reports still reach ProviderChanged, which feeds the queue.
 * Network scans put routers straight into slots. If a starting device with an IP address leads to
 * nothing, the search goes on with a guessed network, then once more with active discovery.
 */
#include "CMapMaker.h"

#include "CArray.h"
#include "CInternet.h"
#include "CNetwork.h"
#include "CNetworkDiscoveryList.h"
#include "CNetworkID.h"
#include "CNetworkServices.h"
#include "CRouter.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {

constexpr UInt32 kDebugDiscovery = 4;

// Gives null for a provider that is not a device, such as the list of network scans; callers use
// that to skip it.
CRouter* AsRouter(CCollaborator* c) { return dynamic_cast<CRouter*>(c); }

}  // namespace

// ---------------------------------------------------------------------------
// Starting

void CMapMaker::InitCommon(CInternet* internet, SInt32 maxHops, const unsigned char* community,
                           RNetidDiscFlags flags) {
    ICollaborator();
    itsPaused = FALSE;
    itsReallyDone = FALSE;
    itsInternet = internet;
    itsDesperate = FALSE;
    UString::CopyPString(community, itsCommunity);
    itsAddresses = New<CArray>(&CArray::IArray, SInt32(sizeof(QueuedAddress)));
    // Any negative limit becomes -1, the one value DequeueAddress takes as unlimited.
    itsMaxHops = maxHops < 0 ? -1 : maxHops;
    itsFlags = flags;
    itsDeviceCount = itsQueuedCount = itsSubnetCount = itsFoundCount = 0;
    itsStartingNetid = nullptr;
    for (CRouter*& slot : itsCurrent) slot = nullptr;
    itsNextProgressTick = XTickCount();
}

void CMapMaker::IMapMaker(CInternet* internet, CRouter* router, SInt32 maxHops, const unsigned char* community,
                          RNetidDiscFlags flags) {
    XAssertText(router != nullptr, "r != NULL");
    XAssertText(maxHops != 0, "maxHops != 0");
    XAssertText(community, "community");
    InitCommon(internet, maxHops, community, flags);
    // The map maker keeps an address object of its own, because a restart may need it after the
    // starting device has gone.
    itsStartingNodeAddr = New<CNodeAddr>([](CNodeAddr* a, CNodeAddr* from) { a->INodeAddr(from); },
                                         router->GetAddress());
    router->SetHopCount(0);
    // The starting device takes a slot but is not added to itsDeviceCount, so a count of zero at
    // the end means that nothing beyond it was found.
    itsCurrent[0] = router;
    DependUpon(router);
}

void CMapMaker::IMapMaker(CInternet* internet, CNetworkID* netid, SInt32 maxHops, const unsigned char* community,
                          RNetidDiscFlags flags) {
    XAssertText(netid != nullptr, "netid != NULL");
    XAssertText(maxHops != 0, "maxHops != 0");
    XAssertText(community, "community");
    InitCommon(internet, maxHops, community, flags);
    CNetwork* net = internet->LookupNetwork(netid);
    XAssertText(net, "net");
    net->SetNetidDiscoveryFlags(netid, RNetidDiscFlags::kDiscoverRouters);
    // The scan announced itself before this map maker listened.
    itsSubnetCount = 1;
    // With the network known from the start and no starting address set, Poll neither guesses a
    // network nor makes the desperate attempt.
    itsStartingNetid = New<CNetworkID>(&CNetworkID::INetworkID, netid);
}

// Ends discovery on the devices first, then on the networks, and tells dependents before the queue
// is freed. The array holds plain records, so each queued address has to be disposed by hand
// before the array goes.
void CMapMaker::Dispose() {
    itsProviders.DoForEach1(
        [](CObject* p, void*) {
            if (CRouter* r = AsRouter(static_cast<CCollaborator*>(p))) r->EndAutoDiscovery();
        },
        nullptr);
    if (itsInternet) {
        // Going away: the scans that end now must not start others here.
        CNetworkDiscoveryList* list = itsInternet->GetNetworkDiscoveryList();
        if (list && IsProvider(list)) CancelDependency(list);
        itsInternet->ForgetMapMaker(this);
        itsInternet->StopNetworkDiscovery(itsFlags);
    }
    BroadcastChange(kMapMakerGoing, nullptr);
    if (itsAddresses) {
        for (SInt32 i = 1; i <= itsAddresses->GetNumItems(); ++i) {
            QueuedAddress entry;
            itsAddresses->GetArrayItem(&entry, i);
            entry.fAddress->Dispose();
        }
        CObject::ForgetCObject(&itsAddresses);
    }
    CObject::ForgetCObject(&itsStartingNodeAddr);
    CObject::ForgetCObject(&itsStartingNetid);
    CCollaborator::Dispose();
}

// Stops both the work of Poll and the network scans. ProviderChanged does not look at itsPaused,
// so reports that still arrive are queued as usual.
void CMapMaker::PauseDiscovery(Boolean pause) {
    XAssertText(itsInternet, "itsInternet");
    itsPaused = pause;
    itsInternet->PauseNetworkDiscovery(pause);
}

// ---------------------------------------------------------------------------
// Counts

SInt32 CMapMaker::SlotOf(CRouter* router) const {
    // Without this test a null router would match the first empty slot.
    if (router == nullptr) return -1;
    for (SInt32 i = 0; i < kMaxCurrentRouters; ++i)
        if (itsCurrent[i] == router) return i;
    return -1;
}

SInt32 CMapMaker::FreeSlot() const {
    for (SInt32 i = 0; i < kMaxCurrentRouters; ++i)
        if (itsCurrent[i] == nullptr) return i;
    return -1;
}

// Returns the device in the lowest occupied slot. Once slot 0 has been freed or reused, that need
// not be the device discovery began with.
CRouter* CMapMaker::GetStartingRouter() const {
    for (CRouter* r : itsCurrent)
        if (r) return r;
    return nullptr;
}

SInt32 CMapMaker::NumCurrentRouters() const {
    SInt32 n = 0;
    for (CRouter* r : itsCurrent)
        if (r) ++n;
    return n;
}

// Leaves one provider out of the count, for the list of network scans. The result can be -1 when
// there are no providers, which is why IsDone tests for zero or less.
SInt32 CMapMaker::GetActiveRouterCount() { return GetProviderCount() - 1; }

// Looks at slots, queue and providers but not at running scans; callers that care about those test
// itsSubnetCount as well.
Boolean CMapMaker::IsDone() {
    XAssertText(itsAddresses, "itsAddresses");
    return NumCurrentRouters() == 0 && itsAddresses->GetNumItems() == 0 && GetActiveRouterCount() <= 0;
}

SInt32 CMapMaker::GetDiscoveryQueuedCount() {
    SInt32 busy = NumCurrentRouters();
    SInt32 active = GetActiveRouterCount();
    // Devices in slots are providers too, so adding both numbers would count them twice. With 2 in
    // slots, 3 active and 4 queued the result is 3 + 4 = 7.
    return (busy > active ? busy : active) + itsQueuedCount;
}

UInt32 CMapMaker::GetDiscoveryLeftCount() const {
    CNetworkDiscoveryList* list = itsInternet->GetNetworkDiscoveryList();
    XAssertText(list, "list");
    return list->GetAddressesLeft();
}

void CMapMaker::GetDiscoveryStatus(unsigned char* out) {
    XAssertText(out, "statusStr");
    const char* text = GetDiscoveryQueuedCount() >= 1 ? "Discovering routers..."
                       : itsSubnetCount >= 1          ? "Scanning subnets..."
                                                      : "Done.";
    UString::CtoPcopy(text, out);
}

void CMapMaker::DebugRouter(const char* format, CRouter* router) {
    Str255 nick;
    router->GetNickName(nick);
    gDebug->Printf(format, nick);
}

// ---------------------------------------------------------------------------
// The poll

void CMapMaker::Poll() {
    if (itsPaused) return;
    for (SInt32 i = 0; i < kMaxCurrentRouters; ++i) PollCurrRouter(i);
    TryToAddNewRouter();
    // Completion is considered only in a round that released a device, so an idle map maker does
    // not announce it at each poll. With no device counted, a start from an IP address first
    // guesses its network, and a later fruitless end makes the desperate attempt; otherwise
    // discovery is reported done.
    if (RemoveFinishers() && IsDone()) {
        if (itsDeviceCount != 0)
            BroadcastChange(kDiscoveryDone, nullptr);
        else if (itsStartingNetid == nullptr && itsStartingNodeAddr && itsStartingNodeAddr->IsIP())
            RestartDiscoveryWithGuessedNetid();
        else if (itsStartingNetid && itsStartingNodeAddr && !itsDesperate)
            RestartDesperateDiscovery();
        else
            BroadcastChange(kDiscoveryDone, nullptr);
    }
    if (!itsReallyDone && CNetworkDiscoveryList::IsTickReached(itsNextProgressTick)) {
        itsNextProgressTick = XTickCount() + kProgressTicks;
        // Set before the broadcast, so dependents get one last progress message with everything
        // finished, and none after it.
        if (IsDone() && itsSubnetCount == 0) itsReallyDone = TRUE;
        BroadcastChange(kDiscoveryProgress, nullptr);
    }
}

void CMapMaker::PollCurrRouter(SInt32 slot) {
    CRouter* router = itsCurrent[slot];
    if (router == nullptr || router->IsPollingNow()) return;
    XAssertText(router->GetProbeTypeID().IsDiscoveryLegal(), "currRouter->GetProbeType().IsDiscoveryLegal()");
    router->StartAutoDiscovery(itsFlags);
    if (itsCurrent[slot] != router) return;  // it began reading routes, or went
    CNodeAddr* addr = router->GetAddress();
    XAssertText(addr != nullptr, "addr != NULL");
    if (!addr->IsValid()) return;  // every device of unknown address would match
    // The device may have turned out to have an address that another device on the map already
    // holds. The one in the slot is kept and the other is disposed.
    CRouter* other = itsInternet->FindAddress(addr);
    if (other == nullptr || other == router) return;
    other->DebugMessage();
    gDebug->Printf("Remove duplicate device.\r");
    other->Dispose();
    // A device that was on the map before discovery began was never
    // counted: the count does not go below none.
    if (itsDeviceCount > 0) itsDeviceCount -= 1;
}

// Takes at most one address from the queue, and none while all slots are occupied. DequeueAddress
// hands over ownership of the address, so it is disposed on each way out after that.
void CMapMaker::TryToAddNewRouter() {
    SInt32 slot = FreeSlot();
    if (slot < 0) return;
    SInt16 hops = 0;
    CNodeAddr* addr = DequeueAddress(&hops);
    if (addr == nullptr) return;
    try {
        // The address may have come onto the map while it waited. It is then dropped, but still
        // counted out of the queue below.
        if (itsInternet->FindAddress(addr) == nullptr) {
            CRouter* router =
                itsInternet->AddRouter(RProbeTypeID("com.quillbay.automatic"_p), addr, nullptr, 0);
            if (router) {
                router->SetCommunity(itsCommunity);
                router->SetHopCount(hops);
                router->SetNameQueryHint(kNameQueryAddress);
                // The dependency brings the device's route reports to ProviderChanged; the slot
                // makes the next Poll start its discovery.
                DependUpon(router);
                itsCurrent[slot] = router;
                itsDeviceCount += 1;
            }
        }
    } catch (...) {
        addr->Dispose();
        throw;
    }
    itsQueuedCount -= 1;
    BroadcastChange(kAddressTaken, nullptr);
    addr->Dispose();
}

CNodeAddr* CMapMaker::DequeueAddress(SInt16* hops) {
    while (itsAddresses->GetNumItems() > 0) {
        QueuedAddress entry;
        itsAddresses->GetArrayItem(&entry, 1);
        itsAddresses->DeleteItem(1);
        XAssertText(entry.fRouter != nullptr, "info.fRouter != NULL");
        // Hops are worked out now rather than when queued, so a reporter found nearer in the
        // meantime counts with its new distance. With a limit of 2, a reporter at 1 gives 2 and is
        // accepted; one at 2 gives 3, and the address is dropped.
        SInt32 h = entry.fRouter->GetHopCount() + 1;
        if (itsMaxHops == -1 || itsMaxHops >= h) {
            *hops = SInt16(h);
            return entry.fAddress;
        }
        itsQueuedCount -= 1;
        BroadcastChange(kAddressTaken, nullptr);
        entry.fAddress->Dispose();
    }
    return nullptr;
}

// Queues a copy of the address and returns TRUE, or returns FALSE if an equal one already waits.
// The caller raises itsQueuedCount only on TRUE, which keeps that count in step with the array.
Boolean CMapMaker::EnqueueAddress(CNodeAddr* addr, CRouter* reporter) {
    for (SInt32 i = 1; i <= itsAddresses->GetNumItems(); ++i) {
        QueuedAddress entry;
        itsAddresses->GetArrayItem(&entry, i);
        if (!entry.fAddress->IsEqual(addr)) continue;
        // The nearest reporter is kept, since its hop count decides whether the address falls
        // within the limit.
        if (reporter->GetHopCount() < entry.fRouter->GetHopCount()) {
            entry.fRouter = reporter;
            itsAddresses->SetArrayItem(&entry, i);
        }
        return FALSE;
    }
    QueuedAddress entry = {New<CNodeAddr>([](CNodeAddr* a, CNodeAddr* from) { a->INodeAddr(from); }, addr),
                           reporter};
    try {
        itsAddresses->InsertAtEnd(&entry);
    } catch (...) {
        // The record never reached the array, so nothing else would dispose the copy.
        entry.fAddress->Dispose();
        throw;
    }
    return TRUE;
}

Boolean CMapMaker::HasQueuedEntriesOf(CRouter* reporter) const {
    for (SInt32 i = 1; i <= itsAddresses->GetNumItems(); ++i) {
        QueuedAddress entry;
        itsAddresses->GetArrayItem(&entry, i);
        if (entry.fRouter == reporter) return TRUE;
    }
    return FALSE;
}

Boolean CMapMaker::RemoveFinishers() {
    Boolean removed = FALSE;
    // Backwards, because CancelDependency shortens the provider list being walked. A device still
    // in a slot has not begun reading routes and must stay.
    for (SInt32 i = GetProviderCount(); i >= 1; --i) {
        CRouter* router = AsRouter(GetNthProvider(i));
        if (router == nullptr || IsCurrentRouter(router) || router->IsAutoDiscover()) continue;
        // A device whose reports still wait in the queue stays: its going
        // away must reach the queue, and its hop count is read when they
        // are taken.
        if (HasQueuedEntriesOf(router)) continue;
        if (gDebugFlags & kDebugDiscovery) DebugRouter("- %#s\r", router);
        CancelDependency(router);
        removed = TRUE;
    }
    return removed;
}

// ---------------------------------------------------------------------------
// What the devices and the scans tell

void CMapMaker::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    CNetworkDiscoveryList* list = itsInternet ? itsInternet->GetNetworkDiscoveryList() : nullptr;
    // Tested first, because the scan list has its own set of reasons. The type behind info depends
    // on the reason: an address for a found route, a device for a replacement or a scan result.
    if (provider == list) {
        switch (reason) {
            case CNetworkDiscoveryList::kScanStarted: DoDiscoveryAddNetid(); break;
            case CNetworkDiscoveryList::kScanEnded: DoDiscoveryRemoveNetid(); break;
            case CNetworkDiscoveryList::kRouterDiscovered: AddNetDiscoveredRouter(static_cast<CRouter*>(info)); break;
            case CNetworkDiscoveryList::kDeviceDiscovered: AddNetDiscoveredDevice(static_cast<CRouter*>(info)); break;
            default: break;
        }
        return;
    }
    CRouter* router = AsRouter(provider);
    if (router == nullptr) return;
    switch (reason) {
        case kDeviceGoing: DoRouterDelete(router); break;
        case kDeviceRouteFound: DoRouterDiscovered(static_cast<CNodeAddr*>(info), router); break;
        case kDeviceReplaced: DoRouterChangeProtocol(router, static_cast<CRouter*>(info)); break;
        case kDeviceRoutesBegin: DoRouterStartDiscovery(router); break;
        case kDeviceRoutesEnd: break;  // it leaves at the next RemoveFinishers
        default: CCollaborator::ProviderChanged(provider, reason, info); break;
    }
}

void CMapMaker::DoRouterDiscovered(CNodeAddr* addr, CRouter* reporter) {
    XAssertText(addr != nullptr, "addr != NULL");
    if (addr->IsIP() &&
        (CNodeAddr::SpecialIPAddress(addr->GetAddress()) || CNodeAddr::MulticastIPAddress(addr->GetAddress())))
        return;
    // A known device is not queued again, but a shorter way to it is recorded: a reporter at 1 hop
    // brings a device from 4 down to 2. Addresses it reported that still wait gain from this when
    // they are dequeued.
    if (CRouter* known = itsInternet->FindAddress(addr)) {
        SInt32 hops = reporter->GetHopCount() + 1;
        if (hops < known->GetHopCount()) known->SetHopCount(SInt16(hops));
        return;
    }
    if (EnqueueAddress(addr, reporter)) {
        itsQueuedCount += 1;
        BroadcastChange(kAddressQueued, nullptr);
    }
}

void CMapMaker::DoRouterStartDiscovery(CRouter* router) {
    SInt32 slot = SlotOf(router);
    if (slot < 0) {
        DebugRouter("MapMaker -- didn't expect start-discovery message from %#s\r", router);
        return;
    }
    if (gDebugFlags & kDebugDiscovery) DebugRouter("+ %#s\r", router);
    // Frees the slot for another address while this one reads its routes. The dependency is kept
    // until RemoveFinishers finds its discovery over.
    itsCurrent[slot] = nullptr;
    BroadcastChange(kRouterStartedDiscovery, router);
}

void CMapMaker::DoRouterDelete(CRouter* router) {
    SInt32 slot = SlotOf(router);
    if (slot >= 0) {
        itsCurrent[slot] = nullptr;
        return;
    }
    // Entries hold a bare pointer to their reporter, which DequeueAddress would otherwise use
    // after the device has gone. Backwards, so a deletion does not make the loop skip an entry.
    for (SInt32 i = itsAddresses->GetNumItems(); i >= 1; --i) {
        QueuedAddress entry;
        itsAddresses->GetArrayItem(&entry, i);
        if (entry.fRouter != router) continue;
        itsAddresses->DeleteItem(i);
        entry.fAddress->Dispose();
        // No longer queued: counted out like a dropped address.
        itsQueuedCount -= 1;
        BroadcastChange(kAddressTaken, nullptr);
    }
}

void CMapMaker::DoRouterChangeProtocol(CRouter* oldRouter, CRouter* newRouter) {
    XAssertText(oldRouter, "r");
    XAssertText(newRouter, "newRouter");
    // Done before the slot test, because a device that has left its slot can still have reports
    // waiting.
    for (SInt32 i = 1; i <= itsAddresses->GetNumItems(); ++i) {
        QueuedAddress entry;
        itsAddresses->GetArrayItem(&entry, i);
        if (entry.fRouter != oldRouter) continue;
        entry.fRouter = newRouter;
        itsAddresses->SetArrayItem(&entry, i);
    }
    SInt32 slot = SlotOf(oldRouter);
    if (slot < 0) return;
    // PollCurrRouter asserts that a device in a slot can do discovery, so a replacement that
    // cannot gives the slot up. Dependents hear of it only while no device has been counted.
    if (newRouter->GetProbeTypeID().IsDiscoveryLegal()) {
        itsCurrent[slot] = newRouter;
        return;
    }
    if (itsDeviceCount == 0) BroadcastChange(kRouterCannotDiscover, nullptr);
    itsCurrent[slot] = nullptr;
}

void CMapMaker::AddNetDiscoveredRouter(CRouter* router) {
    XAssertText(router, "router");
    // Counts what the scans find, whether or not the router gets a slot.
    itsFoundCount += 1;
    SInt32 slot = FreeSlot();
    if (slot < 0) {
        gDebug->Printf("CMapMaker::AddNetDiscoveredRouter -- No empty slot in current router list...\r");
        return;
    }
    DependUpon(router);
    itsCurrent[slot] = router;
    itsDeviceCount += 1;
}

void CMapMaker::AddNetDiscoveredDevice(CRouter* router) {
    XAssertText(router, "router");
    itsFoundCount += 1;
}

void CMapMaker::DoDiscoveryAddNetid() {
    BroadcastChange(kSubnetScanStarted, nullptr);
    itsSubnetCount += 1;
}

void CMapMaker::DoDiscoveryRemoveNetid() {
    itsSubnetCount -= 1;
    Boolean finished = FALSE;
    // Decides the end only when no device was counted; otherwise RemoveFinishers and Poll bring it
    // about. The done message is held back until dependents have heard that the scan ended.
    if (itsSubnetCount <= 0 && IsDone() && itsDeviceCount == 0) {
        if (itsStartingNodeAddr && itsStartingNetid && !itsDesperate)
            RestartDesperateDiscovery();
        else
            finished = TRUE;  // nothing is left to try: no router will end this discovery
    }
    BroadcastChange(kSubnetScanEnded, nullptr);
    if (finished) BroadcastChange(kDiscoveryDone, nullptr);
}

// ---------------------------------------------------------------------------
// Restarts

UInt32 CMapMaker::GuessNetidSubnetMask(UInt32 address) {
    UInt32 own = 0, mask = 0;
    if (CNetworkServices::GetIPAddress(&own, &mask) == 0 && mask != 0) {
        // Leaves out the lowest and highest address of this machine's own network: with 8 host
        // bits, hosts 1 to 254 match. An address outside that range gets a 24-bit mask instead.
        UInt32 first = (own & mask) + 1, last = (own | ~mask) - 1;
        if (first <= address && address <= last) return mask;
    }
    return CNetworkID::GetContiguousMask(24);
}

// The starting address must be an IP address, which Poll checks before it comes here. Setting
// itsStartingNetid also keeps Poll from guessing a second time.
void CMapMaker::InitGuessedNetid() {
    XAssertText(itsStartingNetid == nullptr, "itsStartingNetid == NULL");
    XAssertText(itsStartingNodeAddr != nullptr, "itsStartingNodeAddr != NULL");
    UInt32 address = itsStartingNodeAddr->GetAddress();
    itsStartingNetid = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0u, 0u, 0u);
    itsStartingNetid->SetNetworkIP(address, GuessNetidSubnetMask(address));
}

void CMapMaker::RestartDiscoveryWithGuessedNetid() {
    InitGuessedNetid();
    CNetwork* net = itsInternet->LookupNetwork(itsStartingNetid);
    // The guessed network may not be on the map yet, and the discovery flags are set through a
    // network object.
    if (net == nullptr) net = itsInternet->AddNetwork(itsStartingNetid);
    XAssertText(net, "net");
    net->SetNetidDiscoveryFlags(itsStartingNetid, RNetidDiscFlags::kDiscoverRouters);
}

void CMapMaker::RestartDesperateDiscovery() {
    XAssertText(itsStartingNodeAddr != nullptr, "itsStartingNodeAddr != NULL");
    XAssertText(itsStartingNetid != nullptr, "itsStartingNetid != NULL");
    XAssertText(!itsDesperate, "!itsDesperate");
    // Set before discovery is asked for, so that a scan ending later cannot bring on another
    // desperate attempt.
    itsDesperate = TRUE;
    if (CNetwork* net = itsInternet->LookupNetwork(itsStartingNetid))
        net->SetNetidDiscoveryFlags(itsStartingNetid, RNetidDiscFlags::kDiscoverActive);
}
