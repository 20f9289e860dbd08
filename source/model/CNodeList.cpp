// The node list: the due queue behind Poll, the address index and the
// identifier index behind routing.
#include "CNodeList.h"

#include <algorithm>

#include "CInternet.h"
#include "CLList.h"
#include "CNode.h"
#include "CNodeAddrMultiMap.h"
#include "CPktTimer.h"
#include "CRouter.h"
#include "CSocket.h"
#include "XPlatform.h"
#include "XWaitSet.h"

CNodeAddr* CNodeList::cUtilAddr = nullptr;

namespace {

// Only the monitored device has interfaces and a notification queue; a
// bare device on the list answers for neither.
CRouter* AsRouter(CObject* node) { return dynamic_cast<CRouter*>(node); }

}  // namespace

// ---------------------------------------------------------------------------
// Making and ending

void CNodeList::INodeList(CInternet* internet) {
    itsInternet = internet;
    itsNodes = New<CLList>(&CLList::ILList);
    itsAddrIndex = New<CNodeAddrMultiMap>(&CNodeAddrMultiMap::INodeAddrMultiMap);
    if (!cUtilAddr) cUtilAddr = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    itsNumDown = itsNumAlarms = itsNumWarnings = 0;
    itsLastTurn = XTickCount();
}

void CNodeList::Dispose() {
    // The queue goes first: a disposed device must not be found in it.
    itsDue.clear();
    if (itsNodes) {
        // Each device leaves the list in its own Dispose.
        while (!itsNodes->IsEmpty()) itsNodes->FirstItem()->Dispose();
    }
    if (itsAddrIndex) itsAddrIndex->RemoveAll();
    itsDevicesByAddress.Clear();
    itsTrapTakers.clear();
    CObject::ForgetCObject(&itsNodes);
    CObject::ForgetCObject(&itsAddrIndex);
    CObject::Dispose();
}

SInt32 CNodeList::GetNumNodes() const { return itsNodes->GetNumItems(); }

void CNodeList::SetDirtyBit() {
    if (itsInternet) itsInternet->SetDirtyBit();
}

// ---------------------------------------------------------------------------
// Membership

void CNodeList::AddNode(CNode* node) {
    XAssertText(node, "node");
    // The device's own slot tells whether it is listed; a search of the
    // list would cost a walk for every device added.
    XAssertText(node->itsListOrder == 0, "!itsNodes->Includes( node)");
    itsNodes->Append(node);
    node->itsListOrder = itsNextOrder++;
    if (itsFreeSlots.empty()) {
        node->itsSlot = UInt32(itsSlots.size());
        itsSlots.push_back(node);
    } else {
        node->itsSlot = itsFreeSlots.back();
        itsFreeSlots.pop_back();
        itsSlots[node->itsSlot] = node;
    }
    if (node->GetAddress()) itsAddrIndex->Add(node->GetAddress(), node);
    if (CRouter* router = AsRouter(node)) AddressesChanged(router);
    Reschedule(node);
    // A device that joins with notifications queued (one moved from
    // another list) keeps them going out.
    if (CRouter* router = AsRouter(node); router && router->HasPendingNotifications()) NotificationsPending(node);
}

void CNodeList::RmvNode(CNode* node) {
    XAssertText(node, "node");
    if (node->itsListOrder == 0) return;
    DropPacketIDs(node);
    if (node->GetAddress()) itsAddrIndex->Remove(node->GetAddress(), node);
    if (CRouter* router = AsRouter(node)) itsDevicesByAddress.Remove(router);
    itsNodes->Remove(node);
    itsSlots[node->itsSlot] = nullptr;
    itsFreeSlots.push_back(node->itsSlot);
    node->itsListOrder = 0;
    node->itsWakeStamp = 0;
    node->itsNotifyListed = FALSE;
}

void CNodeList::AddNodeAddress(CNodeAddr* addr, CNode* node) {
    XAssertText(addr, "addr");
    XAssertText(node, "node");
    itsAddrIndex->Add(addr, node);
    if (CRouter* router = AsRouter(node)) AddressesChanged(router);
}

void CNodeList::AddressesChanged(CRouter* router) {
    XAssertText(router, "router");
    if (router->itsListOrder == 0) return;
    itsAddressScratch.clear();
    router->GetIPAddresses(itsAddressScratch);
    CNodeAddr* own = router->GetAddress();
    const UInt32 ownIP = own && own->IsIP() ? own->GetAddress() : 0;
    itsDevicesByAddress.Set(router, ownIP, itsAddressScratch);
}

void CNodeList::RmvNodeAddress(CNodeAddr* addr, CNode* node) {
    XAssertText(addr, "addr");
    XAssertText(node, "node");
    itsAddrIndex->Remove(addr, node);
}

void CNodeList::UpdateThreshCount(SInt16 oldLevel, SInt16 newLevel) {
    if (oldLevel == 1) itsNumWarnings -= 1;
    if (oldLevel == 2) itsNumAlarms -= 1;
    if (newLevel == 1) itsNumWarnings += 1;
    if (newLevel == 2) itsNumAlarms += 1;
}

// ---------------------------------------------------------------------------
// Walks

void CNodeList::DoForNodes1(CObjectFunc1 fn, void* arg) { itsNodes->DoForEach1(fn, arg); }

CNode* CNodeList::FindNode1(CObjectTest1 fn, void* arg) { return static_cast<CNode*>(itsNodes->FindItem1(fn, arg)); }

CNode* CNodeList::FindFirstNodeWithAddress(CNodeAddr* addr) {
    return static_cast<CNode*>(itsAddrIndex->FirstNode(addr));
}

CNode* CNodeList::FindAmongNodesWithAddress(CNodeAddr* addr, CObjectTest1 fn, void* arg) {
    return static_cast<CNode*>(itsAddrIndex->FindNode1(addr, fn, arg));
}

// ---------------------------------------------------------------------------
// The due queue

CNode* CNodeList::LiveNode(const DueEntry& e) const {
    CNode* node = e.slot < itsSlots.size() ? itsSlots[e.slot] : nullptr;
    return node && node->itsWakeStamp == e.stamp ? node : nullptr;
}

void CNodeList::Queue(CNode* node, UInt32 tick) {
    node->itsWakeTick = tick;
    node->itsWakeStamp = itsNextStamp++;
    itsDue.push_back({tick, node->itsSlot, node->itsWakeStamp});
    std::push_heap(itsDue.begin(), itsDue.end(), DueLater());
}

void CNodeList::Reschedule(CNode* node) {
    if (node->itsListOrder == 0 || !node->GetTimer()) return;
    UInt32 wake = node->GetWakeTick(XTickCount());
    // The entry already queued is passed over once a newer one exists.
    if (node->itsWakeStamp != 0 && wake == node->itsWakeTick) return;
    Queue(node, wake);
}

void CNodeList::Poll() {
    UInt32 now = XTickCount();
    SInt32 gap = SInt32(now - itsLastTurn);
    // Counted once here; each timer takes it the next time it runs.
    if (gap > SInt32(CPktTimer::kStallTicks)) itsStalls.itsTotal += UInt32(gap);
    itsLastTurn = now;

    itsDueNow.clear();
    while (!itsDue.empty() && SInt32(itsDue.front().tick - now) <= 0 &&
           itsDueNow.size() < size_t(kMaxPollsPerTurn)) {
        std::pop_heap(itsDue.begin(), itsDue.end(), DueLater());
        DueEntry e = itsDue.back();
        itsDue.pop_back();
        CNode* node = LiveNode(e);
        if (!node) continue;
        // A stall taken since it was queued may have moved the device
        // later: it waits for its new tick untouched.
        UInt32 wake = node->GetWakeTick(now);
        if (SInt32(wake - now) > 0) {
            Queue(node, wake);
            continue;
        }
        node->itsWakeStamp = 0;
        itsDueNow.push_back({node->itsListOrder, node->itsSlot});
    }
    if (itsDueNow.empty()) return;
    std::sort(itsDueNow.begin(), itsDueNow.end(), [](const DueNode& a, const DueNode& b) { return a.order < b.order; });
    // A device's poll may end or add devices: each is taken by its slot
    // again before it is polled, and one that left is passed over (its
    // slot is empty or holds a later device).
    for (size_t i = 0; i < itsDueNow.size(); i++) {
        CNode* node = LiveSlot(itsDueNow[i]);
        if (!node) continue;
        try {
            node->Poll();
        } catch (...) {
            // The failure passes on to the main loop; the devices taken off
            // the queue this turn go back on it, or they would never be
            // polled again.
            for (size_t j = i; j < itsDueNow.size(); j++)
                if (CNode* rest = LiveSlot(itsDueNow[j])) Reschedule(rest);
            throw;
        }
        // The poll may have ended the device itself (a kind that hands
        // over to a device of another kind).
        if (CNode* still = LiveSlot(itsDueNow[i])) Reschedule(still);
    }
}

void CNodeList::AddWaits(XWaitSet& wait) const {
    if (!itsDue.empty()) wait.WakeAt(itsDue.front().tick);
    if (!itsNotifyRound.empty()) wait.WakePast(itsNextNotifyTime);
}

CNode* CNodeList::LiveSlot(const DueNode& d) const {
    CNode* node = itsSlots[d.slot];
    return node && node->itsListOrder == d.order ? node : nullptr;
}

void CNodeList::NotificationsPending(CNode* node) {
    if (node->itsListOrder == 0 || node->itsNotifyListed) return;
    node->itsNotifyListed = TRUE;
    itsNotifyRound.push_back({node->itsListOrder, node->itsSlot});
}

void CNodeList::PollNotifyQueue() {
    UInt32 now = XTickCount();
    if (!RTickCount::IsPast(itsNextNotifyTime)) return;
    // Taken out first: a device told of its own or another's notification
    // while the round runs joins the next round.
    std::vector<DueNode> round;
    round.swap(itsNotifyRound);
    std::sort(round.begin(), round.end(), [](const DueNode& a, const DueNode& b) { return a.order < b.order; });
    for (const DueNode& d : round) {
        CNode* node = LiveSlot(d);
        if (!node) continue;  // left the list meanwhile
        node->itsNotifyListed = FALSE;
        CRouter* router = AsRouter(node);
        if (!router) continue;
        router->PollNotifyQueue();
        // The poll may have taken it off the list.
        if (LiveSlot(d) == router && router->HasPendingNotifications()) NotificationsPending(router);
    }
    itsNextNotifyTime = now + kNotifyPollTicks;
    if (itsNextNotifyTime == 0) itsNextNotifyTime = 1;
}

// ---------------------------------------------------------------------------
// Routing

SInt32 CNodeList::OfferToAddress(CNodeAddr* addr, Boolean (*offer)(CNode*, void*), void* data) {
    struct Offer {
        Boolean (*offer)(CNode*, void*);
        void* data;
        SInt32 accepted;
    } o{offer, data, 0};
    itsAddrIndex->DoForEach1(
        addr,
        [](CObject* node, void* p) {
            Offer* o = static_cast<Offer*>(p);
            if (o->offer(static_cast<CNode*>(node), o->data)) o->accepted += 1;
        },
        &o);
    return o.accepted;
}

SInt32 CNodeList::ReceivePktByAddress(CSocket* sock) {
    XAssert(sock);
    cUtilAddr->SetPktAddress(sock);
    if (sock->IsAT_DDP() && sock->GetType() == kCampusDDPType) {
        // A Campus device is known by its network number alone.
        UInt32 network = cUtilAddr->GetAddress() >> 16;
        cUtilAddr->SetNodeAddr(kCampusTransport, UInt32(SInt32(SInt16(UInt16(network)))));
    }
    return OfferToAddress(
        cUtilAddr, [](CNode* node, void* s) { return node->Receive(static_cast<CSocket*>(s)); }, sock);
}

SInt32 CNodeList::ReceivePktByID(CSocket* sock, SInt32 id) {
    UInt32 uid = UInt32(id);
    CNode* first = nullptr;
    // The claimants under every mask in use, the first in list order that
    // agrees wins; the others are never offered the reply.
    itsClaimants.clear();
    for (const MaskUse& m : itsIDMasks) {
        auto range = itsIDIndex.equal_range(IDKey(uid, m.mask));
        for (auto it = range.first; it != range.second; ++it) itsClaimants.push_back(it->second);
    }
    std::sort(itsClaimants.begin(), itsClaimants.end(),
              [](const CNode* a, const CNode* b) { return a->itsListOrder < b->itsListOrder; });
    for (CNode* node : itsClaimants) {
        if (node->AcceptPacketID(id)) {
            first = node;
            break;
        }
    }
    itsClaimants.clear();
    return first && first->Receive(sock) ? 1 : 0;
}

SInt32 CNodeList::ReceiveTCPStatus(CNodeAddr* addr, TCPProbeInfo* info) {
    XAssertText(addr, "addr");
    return OfferToAddress(
        addr, [](CNode* node, void* i) { return node->ReceiveTCPStatus(static_cast<TCPProbeInfo*>(i)); }, info);
}

SInt32 CNodeList::ReceiveTrap(CNodeAddr* addr, CSocket* sock) {
    XAssertText(addr, "addr");
    return OfferToAddress(
        addr,
        [](CNode* node, void* s) {
            XAssertText(CObject::IsCObject(node), "CObject::IsCObject( node)");
            return node->ReceiveTrap(static_cast<CSocket*>(s));
        },
        sock);
}

SInt32 CNodeList::ReceiveTrapByAddress(CNodeAddr* addr, CSocket* sock) {
    XAssertText(addr, "addr");
    if (addr->IsIP()) {
        FindTrapTakers(addr->GetAddress(), 0);
        return OfferTrap(sock, FALSE, FALSE);
    }
    SInt32 accepted = 0;
    for (LListIter it(itsNodes); !it.AtEnd(); it.Advance()) {
        CRouter* router = AsRouter(it.Item());
        if (router && router->HasAddress(addr) && router->ReceiveTrap(sock)) accepted += 1;
    }
    return accepted;
}

Boolean CNodeList::HasDeviceAt(CNodeAddr* addr) {
    XAssertText(addr, "addr");
    if (addr->IsIP()) return itsDevicesByAddress.Has(addr->GetAddress());
    auto isDevice = [](CNode* node, void*) { return Boolean(AsRouter(node) != nullptr); };
    if (OfferToAddress(addr, isDevice, nullptr) > 0) return TRUE;
    for (LListIter it(itsNodes); !it.AtEnd(); it.Advance()) {
        CRouter* router = AsRouter(it.Item());
        if (router && router->HasAddress(addr)) return TRUE;
    }
    return FALSE;
}

UInt32 CNodeList::FindTrapTakers(UInt32 agent, UInt32 source) {
    itsTrapTakers.clear();
    itsTrapAgent = agent;
    itsDevicesByAddress.ForEach(agent, [this](const RDeviceAddressIndex::Holder& h) {
        itsTrapTakers.push_back({h.device, h.own});
    });
    if (itsTrapTakers.size() > 1)
        std::sort(itsTrapTakers.begin(), itsTrapTakers.end(), [](const TrapTaker& a, const TrapTaker& b) {
            return a.device->itsListOrder < b.device->itsListOrder;
        });
    UInt32 found = itsTrapTakers.empty() ? 0 : UInt32(kTrapAgentIsDevice);
    if (source == agent ? found != 0 : itsDevicesByAddress.Has(source)) found |= kTrapSourceIsDevice;
    return found;
}

SInt32 CNodeList::OfferTrap(CSocket* sock, Boolean ownOnly, Boolean muted) {
    SInt32 accepted = 0;
    // Taken out first: a device that takes the trap may route another one
    // (nothing does today), which would fill the list anew.
    std::vector<TrapTaker> takers;
    takers.swap(itsTrapTakers);
    const UInt32 agent = itsTrapAgent;
    for (const TrapTaker& t : takers) {
        if (ownOnly && !t.own) continue;
        // A device that an earlier one's trap ended, or readdressed, is
        // passed over: the index holds only listed devices.
        if (!itsDevicesByAddress.Holds(agent, t.device)) continue;
        if (muted) {
            t.device->ReceiveMutedTrap();
            accepted += 1;
        } else if (t.device->ReceiveTrap(sock)) {
            accepted += 1;
        }
    }
    if (itsTrapTakers.empty()) {
        itsTrapTakers.swap(takers);
        itsTrapAgent = agent;
    }
    return accepted;
}

// ---------------------------------------------------------------------------
// The identifier index

void CNodeList::AddPacketID(CNode* node, UInt32 id, UInt32 mask) {
    itsIDIndex.emplace(IDKey(id, mask), node);
    for (MaskUse& m : itsIDMasks) {
        if (m.mask == mask) {
            m.count += 1;
            return;
        }
    }
    itsIDMasks.push_back({mask, 1});
}

void CNodeList::RmvPacketID(CNode* node, UInt32 id, UInt32 mask) {
    auto range = itsIDIndex.equal_range(IDKey(id, mask));
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != node) continue;
        itsIDIndex.erase(it);
        for (size_t i = 0; i < itsIDMasks.size(); i++) {
            if (itsIDMasks[i].mask == mask && --itsIDMasks[i].count == 0)
                itsIDMasks.erase(itsIDMasks.begin() + SInt32(i));
        }
        return;
    }
}

void CNodeList::DropPacketIDs(CNode* node) { node->ReleasePacketIDs(); }
