/*
 * Holds a map's networks, an index from each identifier to the networks carrying it, and the
 * subnet scans. AddNetworkID, RmvNetworkID and MoveNetworkID keep the index in step with what the
 * networks carry, and the loss of an identifier's last carrier ends its scan. Scan requests are
 * passed on to the discovery list, whose changes come back through ReportNetworkDiscoveryChange
 * and go out to the networks concerned. INetworkList must have run before any of this, since most
 * calls use these objects untested.
 */
#include "CNetworkList.h"

#include "CLList.h"
#include "CNetCollaborator.h"
#include "CNetwork.h"
#include "CNetworkDiscoveryList.h"
#include "CNetworkID.h"
#include "CNetworkIDMultiMap.h"
#include "XPlatform.h"

void CNetworkList::INetworkList(CInternet* internet) {
    XAssertText(internet, "aInternet");
    itsInternet = internet;
    itsNetworks = New<CLList>(&CLList::ILList);
    itsNetidMap = New<CNetworkIDMultiMap>(&CNetworkIDMultiMap::INetworkIDMultiMap);
    CNetworkList* self = this;
    itsNetidDiscovery =
        New<CNetworkDiscoveryList>([self](CNetworkDiscoveryList* d) { d->INetworkDiscoveryList(self); });
}

void CNetworkList::Dispose() {
    // Each network leaves the list in its own Dispose.
    while (itsNetworks && !itsNetworks->IsEmpty()) {
        CObject* first = itsNetworks->FirstItem();
        first->Dispose();
        // A network that took itself out through RmvNetwork is already gone. One that did not
        // would stay at the head and be disposed again on the next turn, so it is removed here.
        if (itsNetworks->Includes(first)) itsNetworks->Remove(first);
    }
    // The index and the scans outlive the loop above because a network being disposed may still
    // call RmvNetworkID, which uses the index without testing it.
    if (itsNetidMap) itsNetidMap->RemoveAll();
    CObject::ForgetCObject(&itsNetidDiscovery);
    CObject::ForgetCObject(&itsNetidMap);
    CObject::ForgetCObject(&itsNetworks);
    CObject::Dispose();
}

void CNetworkList::AddNetwork(CNetCollaborator* network) {
    XAssertText(network, "network");
    XAssertText(!itsNetworks->Includes(network), "!itsNetworks->Includes(network)");
    itsNetworks->Append(network);
}

void CNetworkList::RmvNetwork(CNetCollaborator* network) {
    // A network that is not on the list is ignored, so a second removal does no harm.
    if (itsNetworks && itsNetworks->Includes(network)) itsNetworks->Remove(network);
}

SInt32 CNetworkList::GetNumNetworks() const {
    gDebug->LogOnly("CNetworkList::GetNumNetworks called (inefficient impl.)\r");
    SInt32 count = 0;
    itsNetworks->DoForEach1([](CObject*, void* n) { *static_cast<SInt32*>(n) += 1; }, &count);
    return count;
}

void CNetworkList::DoForNetworks1(CObjectFunc1 fn, void* arg) { itsNetworks->DoForEach1(fn, arg); }

void CNetworkList::DoForNetworks1(const CNetworkID* netid, CObjectFunc1 fn, void* arg) {
    XAssertText(itsNetidMap, "itsNetidMap");
    itsNetidMap->DoForEach1(netid, fn, arg);
}

void CNetworkList::ClearOnceOnlyFlags() {
    itsNetworks->DoForEach1([](CObject* net, void*) { static_cast<CNetwork*>(net)->SetOnceOnlyFlag(FALSE); },
                            nullptr);
}

void CNetworkList::PollDiscovery() { itsNetidDiscovery->Poll(); }

void CNetworkList::AddDiscoveryWaits(XWaitSet& wait) const { itsNetidDiscovery->AddWaits(wait); }

SInt32 CNetworkList::ReceivePktByDiscovery(CSocket* sock) { return itsNetidDiscovery->Receive(sock); }

RNetidDiscFlags CNetworkList::GetNetidDiscoveryFlags(const CNetworkID* netid) const {
    return itsNetidDiscovery->GetNetidDiscoveryFlags(netid);
}

void CNetworkList::SetNetidDiscoveryFlags(const CNetworkID* netid, RNetidDiscFlags flags) {
    itsNetidDiscovery->SetNetidDiscoveryFlags(netid, flags);
}

void CNetworkList::StopNetworkDiscovery(RNetidDiscFlags flags) {
    XAssertText(itsNetidDiscovery, "itsNetidDiscovery");
    itsNetidDiscovery->StopNetworkDiscovery(flags);
}

void CNetworkList::PauseNetworkDiscovery(Boolean pause) {
    XAssertText(itsNetidDiscovery, "itsNetidDiscovery");
    itsNetidDiscovery->PauseNetworkDiscovery(pause);
}

void CNetworkList::ReportNetworkDiscoveryChange(CNetworkID* netid) {
    DoForNetworks1(
        netid,
        [](CObject* net, void* id) { static_cast<CNetwork*>(net)->BroadcastChange(CNetwork::kDiscoveryChanged, id); },
        netid);
}

CNetCollaborator* CNetworkList::FindNetwork1(CObjectTest1 fn, void* arg) {
    return static_cast<CNetCollaborator*>(itsNetworks->FindItem1(fn, arg));
}

void CNetworkList::AddNetworkID(CNetworkID* netid, CNetwork* net) { itsNetidMap->Add(netid, net); }

void CNetworkList::RmvNetworkID(CNetworkID* netid, CNetwork* net) {
    // The entry has to go before the carriers are counted. With one carrier the count is then 0
    // and the scan ends; with two it is 1 and the scan goes on.
    itsNetidMap->Remove(netid, net);
    // A scan of an identifier no network carries has nothing to add to.
    if (itsNetidDiscovery && itsNetidMap->CountNets(netid) == 0 &&
        !itsNetidDiscovery->GetNetidDiscoveryFlags(netid).IsEmpty())
        itsNetidDiscovery->SetNetidDiscoveryFlags(netid, RNetidDiscFlags());
}

void CNetworkList::MoveNetworkID(CNetworkID* netid, CNetwork* net, CNetwork* newNet) {
    // Works on the index directly instead of through RmvNetworkID: between the two steps the
    // identifier may have no carrier, and RmvNetworkID would end its scan at that moment.
    itsNetidMap->Remove(netid, net);
    // newNet may be listed under an equal identifier already; a second entry would make it receive
    // each change twice.
    itsNetidMap->AddOnce(netid, newNet);
}

CNetwork* CNetworkList::LookupNetwork(const CNetworkID* netid) const {
    // The cast holds because AddNetworkID and MoveNetworkID put only CNetwork objects into the
    // index.
    return static_cast<CNetwork*>(itsNetidMap->FirstNet(netid));
}

CNetwork* CNetworkList::ContainsAddress(const CNodeAddr* addr) const {
    // The callback receives a single data pointer, so the address going in and the best match
    // coming out travel together in this struct.
    struct Search {
        const CNodeAddr* addr;
        CNetwork* best;
        UInt32 bestMask;
    } search{addr, nullptr, 0};
    itsNetworks->DoForEach1(
        [](CObject* item, void* data) {
            Search* s = static_cast<Search*>(data);
            CNetwork* net = static_cast<CNetwork*>(item);
            // The first match is taken whatever its mask, so the starting bestMask of 0 decides
            // nothing. Matches with masks 0xFFFF0000, 0xFFFFFF00 and 0xFFFFFF00, in that order,
            // leave the third network as the result.
            CNetworkID* id = net->ContainsAddress(s->addr);
            // Creation order: on equal masks the later network wins.
            if (id && (!s->best || id->GetMask() >= s->bestMask)) {
                s->best = net;
                s->bestMask = id->GetMask();
            }
        },
        &search);
    return search.best;
}

void CNetworkList::BeginMassiveNetworkChanges() {
    itsNetworks->DoForEach1([](CObject* net, void*) { static_cast<CNetwork*>(net)->BeginNetworkChanges(); }, nullptr);
}

void CNetworkList::EndMassiveNetworkChanges() {
    itsNetworks->DoForEach1([](CObject* net, void*) { static_cast<CNetwork*>(net)->EndNetworkChanges(); }, nullptr);
}
