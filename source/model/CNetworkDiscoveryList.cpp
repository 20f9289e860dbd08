/*
 * Owns the running scans, shares sending time among them and hands them incoming replies. Poll
 * steps the items in turn through itsIndex, while Receive offers each reply to every item.
 * SetNetidDiscoveryFlags creates, restarts or ends the scan of an identifier, and RemoveItem is
 * the common way out for finished and stopped scans. Changes go to dependents as broadcasts and to
 * the network list as reports.
 */
#include "CNetworkDiscoveryList.h"

#include "XWaitSet.h"

#include "CInternet.h"
#include "CNetworkDiscoveryItem.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CRouter.h"
#include "CSocket.h"
#include "DNSMessage.h"
#include "SKNodeAddr.h"
#include "XByteOrder.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {

constexpr UInt16 kDiscoveryDNSPort = 53;

// A reverse DNS answer to one of the scans' queries: UDP from port 53
// with identifier 0 (the name-resolution tasks never use 0).
Boolean IsDNSDiscoveryReply(CSocket* sock) {
    // The length is checked before the identifier is read, since a shorter packet may not hold
    // those two bytes.
    return sock->IsIP_UDP() && sock->GetType() == kDiscoveryDNSPort && sock->GetLength() >= DNSMessage::kHeaderSize &&
           GetBE16(sock->GetPkt()) == 0;
}

// The address the answer's question names and the name of its first PTR
// answer with its time-to-live (empty and 0 without one). False for an
// answer without a usable question; a malformed one throws
// kDNSErrBadFormat.
Boolean ReadDNSAnswer(CSocket* sock, CNodeAddr* addr, unsigned char* name, UInt32* ttl) {
    DNSMessage mesg(sock->GetPkt(), sock->GetLength());
    XAssertText(mesg.GetID() == 0, "mesg.GetID() == 0");
    Str255 question;
    UInt16 type = 0, rrClass = 0;
    if (!mesg.PopQuestion(question, &type, &rrClass)) return FALSE;
    UInt32 address = 0;
    if (!DNSMessage::ConvertFromInAddrDotArpa(question, &address)) return FALSE;
    addr->SetNodeAddr(kIPTransport, address);
    // A missing name is no failure here: the address is still returned, and the items then refuse
    // the empty name.
    if (!mesg.FindCNAME(name, ttl)) {
        name[0] = 0;
        *ttl = 0;
    }
    return TRUE;
}

}  // namespace

// The signed difference keeps the comparison right when the tick counter wraps. With now at
// 0xFFFFFFF0 and tick at 0x10 it is -32, so not reached, although now is the larger number. It
// holds for spans below 2^31 ticks.
Boolean CNetworkDiscoveryList::IsTickReached(UInt32 tick) { return SInt32(XTickCount() - tick) >= 0; }

void CNetworkDiscoveryList::INetworkDiscoveryList(CNetworkList* netList) {
    XAssertText(netList, "netList");
    IList();
    itsNetworkList = netList;
    itsNextPollTick = XTickCount();
    // Items count from 1, so 0 is out of range and PollDiscoveryItem begins with the first.
    itsIndex = 0;
    itsPaused = FALSE;
}

void CNetworkDiscoveryList::Dispose() {
    DisposeItems();
    CList::Dispose();
}

CNetworkDiscoveryItem* CNetworkDiscoveryList::Item(SInt32 index) const {
    return static_cast<CNetworkDiscoveryItem*>(NthItem(index));
}

// ---------------------------------------------------------------------------
// Pacing

void CNetworkDiscoveryList::Poll() {
    if (itsPaused || !IsTickReached(itsNextPollTick)) return;
    // Taken before the probes go out, so the time spent sending does not lengthen the interval.
    UInt32 now = XTickCount();
    for (SInt32 i = 0; i < kProbesPerPoll; ++i) PollDiscoveryItem();
    itsNextPollTick = now + kPollTicks;
}

void CNetworkDiscoveryList::AddWaits(XWaitSet& wait) const {
    if (!itsPaused && GetNumItems() > 0) wait.WakeAt(itsNextPollTick);
}

void CNetworkDiscoveryList::PollDiscoveryItem() {
    if (GetNumItems() == 0) return;
    // Wraps after the last item and also catches an index left too high by a removal elsewhere.
    // With three items the turns run 1, 2, 3, and the 4 becomes 1.
    if (itsIndex < 1 || itsIndex > GetNumItems()) itsIndex = 1;
    CNetworkDiscoveryItem* item = Item(itsIndex);
    XAssertText(item, "item");
    if (item->IsReallyDone()) {
        // The index stays: the next item moves up into it.
        RemoveItem(item);
        return;
    }
    item->Poll();
    itsIndex += 1;
}

void CNetworkDiscoveryList::RemoveItem(CNetworkDiscoveryItem* item) {
    // The item leaves the list before anyone is told, so a dependent that asks for the flags of
    // this identifier finds none. It is disposed last because both calls pass its identifier.
    Remove(item);
    try {
        BroadcastChange(kScanEnded, item->GetNetworkID());
        itsNetworkList->ReportNetworkDiscoveryChange(item->GetNetworkID());
    } catch (...) {
        item->Dispose();
        throw;
    }
    item->Dispose();
}

// ---------------------------------------------------------------------------
// Replies

SInt32 CNetworkDiscoveryList::Receive(CSocket* sock) {
    // Starts as the sender's address. For a DNS reply that is the server, so ReadDNSAnswer
    // replaces it with the address the question names.
    SKNodeAddr addr(sock);
    Str255 name;
    name[0] = 0;
    UInt32 ttl = 0;
    if (IsDNSDiscoveryReply(sock)) {
        try {
            if (!ReadDNSAnswer(sock, addr, name, &ttl)) return 0;
        } catch (const XPlatform_Exception& e) {
            if (e.code != kDNSErrBadFormat) throw;
            return 0;  // a malformed answer teaches nothing
        }
    }
    SInt32 taken = 0;
    // The count is read again each time: nothing an item does should
    // change the list, but a device added on the way is outside code.
    for (SInt32 i = 1; i <= GetNumItems(); ++i)
        if (Item(i)->Receive(addr, sock, name, ttl)) taken += 1;
    return taken;
}

// ---------------------------------------------------------------------------
// Scans by identifier

CNetworkDiscoveryItem* CNetworkDiscoveryList::FindDiscoveryItem(const CNetworkID* netid) const {
    for (SInt32 i = 1; i <= GetNumItems(); ++i)
        if (Item(i)->EqualsNetworkID(netid)) return Item(i);
    return nullptr;
}

RNetidDiscFlags CNetworkDiscoveryList::GetNetidDiscoveryFlags(const CNetworkID* netid) const {
    CNetworkDiscoveryItem* item = FindDiscoveryItem(netid);
    return item ? item->GetDiscoveryFlags() : RNetidDiscFlags();
}

void CNetworkDiscoveryList::SetNetidDiscoveryFlags(const CNetworkID* netid, RNetidDiscFlags flags) {
    XAssertText(netid, "netid");
    CNetworkDiscoveryItem* item = FindDiscoveryItem(netid);
    if (flags.IsEmpty()) {
        // Empty flags mean stop; without a scan for netid there is nothing to do.
        if (item) RemoveItem(item);
        return;
    }
    if (item == nullptr) {
        item = New<CNetworkDiscoveryItem>(
            [this, netid](CNetworkDiscoveryItem* i) { i->INetworkDiscoveryItem(this, netid); });
        Add(item);
        BroadcastChange(kScanStarted, item->GetNetworkID());
    }
    // Equal flags leave the walk where it is, even one that is done and lingering. Any other set
    // starts it again at the first address.
    if (item->EqualDiscoveryFlags(flags)) return;
    item->SetDiscoveryFlags(flags);
    itsNetworkList->ReportNetworkDiscoveryChange(item->GetNetworkID());
}

void CNetworkDiscoveryList::StopNetworkDiscovery(RNetidDiscFlags flags) {
    // Runs backwards so that removing an item does not shift those still to be visited.
    for (SInt32 i = GetNumItems(); i >= 1; --i) {
        if (i > GetNumItems()) continue;  // a dependent ended more than one
        CNetworkDiscoveryItem* item = Item(i);
        RNetidDiscFlags mine = item->GetDiscoveryFlags();
        // Router scans end whatever flags holds. Others must match exactly: stopping the active
        // method alone leaves an item with active and SNMP running.
        if (mine.Contains(RNetidDiscFlags::kDiscoverRouters) || mine == flags) RemoveItem(item);
    }
}

// ---------------------------------------------------------------------------
// For the items

Boolean CNetworkDiscoveryList::IsAddressDiscovered(CNodeAddr* addr) { return GetInternet()->FindAddress(addr) != nullptr; }

UInt32 CNetworkDiscoveryList::GetAddressesLeft() const {
    UInt32 left = 0;
    // Lingering items add 0, because MarkDone clears their count.
    for (SInt32 i = 1; i <= GetNumItems(); ++i) left += Item(i)->GetAddressesLeft();
    return left;
}

CInternet* CNetworkDiscoveryList::GetInternet() const {
    XAssertText(itsNetworkList, "itsNetworkList");
    return itsNetworkList->GetInternet();
}

void CNetworkDiscoveryList::InformRouterDiscovered(CRouter* router) {
    XAssertText(router, "router");
    // The item calls this after AddRouter, so dependents receive a device that is already on the
    // map.
    BroadcastChange(kRouterDiscovered, router);
}

void CNetworkDiscoveryList::InformDeviceDiscovered(CRouter* router) {
    XAssertText(router, "router");
    BroadcastChange(kDeviceDiscovered, router);
}
