/*
 * Keeps one network segment of a map: the links attached to it, the identifiers (IP or AppleTalk)
 * that number it, and its user-given name and comment. Identifiers are held twice, in the
 * network's own list and in the supervisor's records, so additions and removals go through
 * MyAddNetID and MyRmvNetID, while a merge moves both together. LocalEquilibriate derives the
 * identifiers from the addresses of the links, and the global variants hand the work on to a
 * neighbouring switch. Dependents learn of changes by broadcasts, which BeginNetworkChanges and
 * EndNetworkChanges fold into one. The rest sums traffic, counts addresses across switches, prints
 * texts and saves or loads the network.
 */
#include "CNetwork.h"

#include "CInternet.h"
#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetworkID.h"
#include "CNetworkIDList.h"
#include "CNetworkList.h"
#include "CLinkAddr.h"
#include "CRouter.h"
#include "CStream.h"
#include "CWebStream.h"
#include "SKForgetObject.h"
#include "UString.h"
#include "XPlatform.h"
#include "XMemory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// The tag brackets of the styled-text markup (Mac Roman 0xB2 and 0xB3),
// kept apart from the text so no following character joins the escape.
#define TAG_OPEN "\xB2"
#define TAG_CLOSE "\xB3"

// The caller keeps netid: the network stores a copy of its own. With NULL the network starts
// without a number, and no broadcast is made for the first identifier.
void CNetwork::INetwork(CNetworkList* list, const CNetworkID* netid) {
    XAssertText(list, "aSupervisor");
    INetCollaborator();
    itsNetIDs = New<CNetworkIDList>(&CNetworkIDList::INetworkIDList);
    itsLinks = New<CListOfLinks>(&CListOfLinks::IListOfLinks);
    itsSupervisor = list;
    list->AddNetwork(this);
    if (netid) MyAddNetID(New<CNetworkID>(&CNetworkID::INetworkID, netid));
    // MyAddNetID has just set the flag for the first identifier; a new network starts with no
    // change pending.
    itsIDsChanged = FALSE;
}

// Works in a fixed order: the links go first, then dependents are told, then the supervisor
// forgets the identifiers and the network, and last the map is told. The lists and handles are
// released only after that, so the code told of the disposal still finds the identifiers, name and
// comment.
void CNetwork::Dispose() {
    if (itsSupervisor && itsLinks) {
        // The links' RmvLink calls find no list while they go.
        CListOfLinks* links = itsLinks;
        // RmvLink returns at once while itsLinks is NULL, so the links being disposed neither
        // change the list under DisposeLinks nor cause a kLinkDetached broadcast each.
        itsLinks = nullptr;
        try {
            links->DisposeLinks();
        } catch (...) {
            // The list is put back on failure too, or it would be lost and the network would seem
            // to have no links.
            itsLinks = links;
            throw;
        }
        itsLinks = links;
        BroadcastChange(kNetworkDisposed, nullptr);
        // Only the supervisor's records go here. The identifier objects stay in itsNetIDs, so the
        // count and the numbering hold still during the loop.
        for (SInt32 n = NumNetworkID(); n >= 1; --n) itsSupervisor->RmvNetworkID(GetNetworkID(n), this);
        itsSupervisor->RmvNetwork(this);
        if (IsBroadcastOn()) {
            if (CInternet* map = itsSupervisor->GetInternet()) map->ComponentChange(CInternet::kNetworkGoing, this);
        }
    }
    // The links belong to their devices: only the list goes.
    if (itsLinks) {
        while (itsLinks->GetNumItems() > 0) itsLinks->Remove(itsLinks->LastItem());
        CObject::ForgetCObject(&itsLinks);
    }
    CObject::ForgetCObject(&itsNetIDs);
    XForgetHandle(&itsUserName);
    XForgetHandle(&itsComment);
    CNetCollaborator::Dispose();
}

void CNetwork::AddLink(CLink* link) {
    itsLinks->AddLink(link);
    BroadcastChange(kLinkAttached, nullptr);
}

// Does nothing once the list is gone or set aside, as it is while Dispose takes the links down.
void CNetwork::RmvLink(CLink* link) {
    if (!itsLinks) return;
    itsLinks->RmvLink(link);
    BroadcastChange(kLinkDetached, nullptr);
}

SInt32 CNetwork::GetNumLinks() { return itsLinks ? itsLinks->GetNumLinks() : 0; }

// Unlike GetNumLinks, this needs the list to exist; loops bounded by GetNumLinks meet that, since
// it gives 0 without one.
CLink* CNetwork::GetNthLink(SInt32 n) { return itsLinks->NthLink(n); }

void CNetwork::DoForLinks1(CObjectFunc1 fn, void* data) {
    if (itsLinks) itsLinks->DoForEach1(fn, data);
}

CLink* CNetwork::FindLink1(CObjectTest1 fn, void* data) {
    return itsLinks ? static_cast<CLink*>(itsLinks->FindItem1(fn, data)) : nullptr;
}

// Goes by links, not devices: a device with two links on this network is passed to fn twice.
// Callers that must meet it once mark it, as CountAdjacent does.
void CNetwork::DoForAdjacentDevices1(CObjectFunc1 fn, void* data) {
    for (SInt32 n = 1; n <= GetNumLinks(); ++n) {
        CRouter* router = GetNthLink(n)->GetRouter();
        XAssertText(router, "router");
        fn(router, data);
    }
}

CInternet* CNetwork::GetInternet() {
    XAssertText(itsSupervisor, "itsSupervisor");
    return itsSupervisor->GetInternet();
}

// A link's label change is passed on as the network's own kLinkLabelChanged, so dependents of the
// network need not depend on its links. Other codes go to the base class.
void CNetwork::ProviderChanged(CCollaborator* provider, SInt32 code, void* info) {
    if (code == CLink::kLinkLabel) {
        BroadcastChange(kLinkLabelChanged, info);
        return;
    }
    CNetCollaborator::ProviderChanged(provider, code, info);
}

// --- Identifiers

void CNetwork::MyAddNetID(CNetworkID* netid) {
    XAssertText(itsSupervisor && netid, "itsSupervisor && netid");
    itsIDsChanged = TRUE;
    itsNetIDs->AddID(netid);
    itsSupervisor->AddNetworkID(netid, this);
}

// Index 0 means the identifier has already left itsNetIDs, as in RmvID; a positive index takes it
// out here. The object is not disposed here, and the caller broadcasts.
void CNetwork::MyRmvNetID(CNetworkID* netid, SInt32 index) {
    itsIDsChanged = TRUE;
    itsSupervisor->RmvNetworkID(netid, this);
    if (index > 0) itsNetIDs->RmvIDIndex(index);
}

// Returns the stored copy, which belongs to the network; the argument stays the caller's and may
// be reused, as LocalEquilibriate does with its scratch identifier.
CNetworkID* CNetwork::AddID(const CNetworkID* netid) {
    CNetworkID* copy = New<CNetworkID>(&CNetworkID::INetworkID, netid);
    MyAddNetID(copy);
    BroadcastChange(kNetIDsChanged, nullptr);
    return copy;
}

CNetworkID* CNetwork::AddIDOld(SInt32 type, UInt32 low, UInt32 high, UInt32 mask) {
    CNetworkID* netid = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::NetIDType(type), low, high, mask);
    // AddID stores a copy, so the identifier built here is a temporary, let go on return or when
    // AddID throws.
    SKForgetObject<CNetworkID> owned(netid);
    return AddID(netid);
}

// Finds the identifier by value, so any equal one will do as the argument. It may also be the
// stored object itself, as in LocalEquilibriate; the caller must then not touch it after the call.
// FALSE, without a broadcast, when there is none.
Boolean CNetwork::RmvID(const CNetworkID* netid) {
    CNetworkID* stored = itsNetIDs->RmvID(netid);
    if (!stored) return FALSE;
    MyRmvNetID(stored, 0);
    stored->Dispose();
    BroadcastChange(kNetIDsChanged, nullptr);
    return TRUE;
}

CNetworkID* CNetwork::FindNetID(const CNetworkID* netid) const { return itsNetIDs->FindNetID(netid); }

CNetworkID* CNetwork::FindNetSameType(const CNetworkID* netid) const { return itsNetIDs->FindNetSameType(netid); }

void CNetwork::CheckNetIDListInvariant() { itsNetIDs->CheckInvariant(); }

CNetworkID* CNetwork::ContainsAddress(const CNodeAddr* addr) const { return itsNetIDs->ContainsAddress(addr); }

SInt32 CNetwork::NumNetworkID() const { return itsNetIDs ? itsNetIDs->GetNumItems() : 0; }

CNetworkID* CNetwork::GetNetworkID(SInt32 n) const { return itsNetIDs->NthNetworkID(n); }

// AddID and RmvID outside such a pair leave the flag set, so it is cleared here to count only what
// follows. Pairs do not nest: an inner Begin forgets the outer one's changes, and an inner End
// turns broadcasts on again.
void CNetwork::BeginNetworkChanges() {
    itsIDsChanged = FALSE;
    SetBroadcastOn(FALSE);
}

// Broadcasting must be on again before the single kNetIDsChanged that stands for all identifier
// changes since Begin. Other kinds of change are not repeated here.
void CNetwork::EndNetworkChanges() {
    SetBroadcastOn(TRUE);
    if (itsIDsChanged) {
        BroadcastChange(kNetIDsChanged, nullptr);
        itsIDsChanged = FALSE;
    }
}

// Makes the identifiers agree with the links' addresses by mark and sweep: clear all marks, mark
// (adding where needed) each identifier an address yields, then remove the unmarked ones unless
// the user entered them. For example, with A and B stored and addresses yielding B and C, C is
// added and A goes, or stays if user-entered. A network whose links have no usable address keeps
// only user-entered identifiers.
void CNetwork::LocalEquilibriate() {
    if (!itsLinks) return;
    for (SInt32 n = 1; n <= NumNetworkID(); ++n) GetNetworkID(n)->SetMarked(FALSE);
    // A scratch object, refilled from each address by GetNetworkID; its starting values are never
    // added. AddID copies it, so one object serves the whole walk.
    CNetworkID* formed = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDAppleTalk, 1u << 16,
                                         1u << 16, UInt32(CNetworkID::kATMask));
    for (SInt32 l = 1; l <= itsLinks->GetNumLinks(); ++l) {
        CLink* link = itsLinks->NthLink(l);
        for (SInt32 a = 1; a <= link->GetLinkAddressCount(); ++a) {
            // An address whose identifier cannot be formed numbers nothing.
            if (!link->GetNthLinkAddress(a)->GetNetworkID(formed)) continue;
            // An IP identifier with mask 0 or an AppleTalk one whose low network number is 0 does
            // not number the segment either.
            if (formed->IsIP() ? formed->GetMask() == 0 : formed->GetATNetLo() == 0) continue;
            CNetworkID* mine = FindNetID(formed);
            if (!mine) mine = AddID(formed);
            mine->SetMarked(TRUE);
        }
    }
    formed->Dispose();
    // From last to first, because RmvID shortens the list: the places still to be visited do not
    // shift.
    for (SInt32 n = NumNetworkID(); n >= 1; --n) {
        CNetworkID* id = GetNetworkID(n);
        if (!id->IsMarked() && !id->IsUserEntered()) RmvID(id);
    }
}

// The first link, in list order, whose device works as a switch, or NULL. A link without a device
// is passed over.
CLink* CNetwork::FirstSwitchLink() {
    for (SInt32 n = 1; n <= GetNumLinks(); ++n) {
        CLink* link = GetNthLink(n);
        if (link->GetRouter() && link->GetRouter()->GetFunction() == CRouter::kSwitch) return link;
    }
    return nullptr;
}

// A network without links is left as it is, so its derived identifiers are not swept away.
// Otherwise its own identifiers are settled first, and then only the first switch found is asked
// to carry on.
void CNetwork::GlobalEquilibriate() {
    if (GetNumLinks() == 0) return;
    LocalEquilibriate();
    if (CLink* link = FirstSwitchLink()) link->GetRouter()->Equilibriate("CNetwork::GlobalEquilibriate");
}

void CNetwork::GlobalEquilibriateAdd(CNetworkID* netid) {
    if (CLink* link = FirstSwitchLink()) link->GetRouter()->EquilibriateAdd(netid);
}

Boolean CNetwork::SpreadUnionList(CList* list) {
    Boolean added = FALSE;
    // SpreadNetid stands before the || so that it runs for every identifier; the other way round,
    // the first one added would end the spreading.
    for (SInt32 n = 1; n <= list->GetNumItems(); ++n) added = SpreadNetid(static_cast<CNetworkID*>(list->NthItem(n))) || added;
    return added;
}

// TRUE only when the identifier was new here, which tells the caller whether anything changed.
Boolean CNetwork::SpreadNetid(const CNetworkID* netid) {
    if (FindNetID(netid)) return FALSE;
    AddID(netid);
    return TRUE;
}

Boolean CNetwork::UnspreadNetid(const CNetworkID* netid) { return FindNetID(netid) ? RmvID(netid) : FALSE; }

// This network takes over everything oldNet has. oldNet ends without identifiers and links but is
// not disposed here; it must have at least one identifier, as MyCopyNetIDs asserts.
void CNetwork::Merge(CNetwork* oldNet) {
    XAssertText(oldNet != this, "oldNet != this");
    oldNet->MyCopyNetIDs(this);
    oldNet->CopyLinks(this);
}

// Hands the identifier objects themselves to net, not copies. Where net already has an equal one,
// its own is kept and inherits the user-entered mark, and the object from here is disposed. If
// this network has A (user-entered) and B and net has A, net ends with its own A, now
// user-entered, and this B.
void CNetwork::MyCopyNetIDs(CNetwork* net) {
    gDebug->Printf("CNetwork::MyCopyNetID's called\r");
    SInt32 count = NumNetworkID();
    XAssertText(count > 0, "netidCount > 0");
    for (SInt32 n = 1; n <= count; ++n) {
        CNetworkID* netid = GetNetworkID(n);
        CNetworkID* theirs = net->FindNetID(netid);
        if (!theirs) {
            net->itsNetIDs->AddID(netid);
            net->itsIDsChanged = TRUE;
        } else if (netid->IsUserEntered()) {
            theirs->SetUserEntered(TRUE);
        }
        // The map's entry moves with it, so a scan of it goes on.
        itsSupervisor->MoveNetworkID(netid, this, net);
        // Only after MoveNetworkID, which still takes the object as its argument. The list here
        // keeps the stale pointer until it is emptied below, so nothing in between may search it.
        if (theirs) netid->Dispose();
    }
    // Every identifier now is net's or gone.
    while (itsNetIDs->GetNumItems() > 0) itsNetIDs->RmvIDIndex(itsNetIDs->GetNumItems());
    net->BroadcastChange(kNetIDsChanged, nullptr);
}

// Takes the first link each time, since the list shrinks as links leave. It relies on ReattachNet
// removing the link from this network; otherwise the loop would not end.
void CNetwork::CopyLinks(CNetwork* net) {
    XAssertText(net != this, "net != this");
    while (GetNumLinks() > 0) GetNthLink(1)->ReattachNet(net);
}

// The directions are swapped on purpose: what a device sends out of its link comes into the
// network, so the sum "in" adds the links' Out rates and the sum "out" their In rates.
void CNetwork::SumTraffic(Boolean in, SInt32* pkts, SInt32* bytes, SInt32* errs) {
    // Sums wrap as the counters do rather than overflow.
    UInt32 p = 0, b = 0, e = 0;
    // A rate marked kNotAvailable is left out instead of being added as a number; if no link has a
    // rate, the sum is 0.
    auto add = [](UInt32& sum, UInt32 value) {
        if (value != RRatePerSec::kNotAvailable) sum += value;
    };
    for (SInt32 n = 1; n <= GetNumLinks(); ++n) {
        CLink* link = GetNthLink(n);
        add(p, (in ? link->GetOutPkts() : link->GetInPkts()).GetValue());
        add(b, (in ? link->GetOutBytes() : link->GetInBytes()).GetValue());
        add(e, (in ? link->GetOutErrs() : link->GetInErrs()).GetValue());
    }
    *pkts = SInt32(p);
    *bytes = SInt32(b);
    *errs = SInt32(e);
}

void CNetwork::SumInTraffic(SInt32* pkts, SInt32* bytes, SInt32* errs) { SumTraffic(TRUE, pkts, bytes, errs); }

void CNetwork::SumOutTraffic(SInt32* pkts, SInt32* bytes, SInt32* errs) { SumTraffic(FALSE, pkts, bytes, errs); }

// Asks only devices probed by SNMP, once for each of their links here, naming the link by its ID.
void CNetwork::ResolveEthernetAddresses() {
    for (SInt32 n = GetNumLinks(); n >= 1; --n) {
        CLink* link = GetNthLink(n);
        CRouter* router = link->GetRouter();
        if (router && router->GetProbeTypeID().IsSnmpProbe()) router->ResolveEthernetAddresses(link->GetID());
    }
}

// --- Subnet scans

RNetidDiscFlags CNetwork::GetNetidDiscoveryFlags(const CNetworkID* netid) const {
    return itsSupervisor->GetNetidDiscoveryFlags(netid);
}

void CNetwork::SetNetidDiscoveryFlags(const CNetworkID* netid, RNetidDiscFlags flags) {
    XAssertText(FindNetID(netid) != nullptr, "FindNetID( netid) != NULL");
    itsSupervisor->SetNetidDiscoveryFlags(netid, flags);
}

Boolean CNetwork::IsAnyNetidInDiscovery() const {
    for (SInt32 n = 1; n <= NumNetworkID(); ++n)
        if (!GetNetidDiscoveryFlags(GetNetworkID(n)).IsEmpty()) return TRUE;
    return FALSE;
}

// Sets the flags on every identifier of this network itself, replacing whatever each had.
void CNetwork::StartAdjacentDiscovery(RNetidDiscFlags flags) {
    for (SInt32 n = 1; n <= NumNetworkID(); ++n) SetNetidDiscoveryFlags(GetNetworkID(n), flags);
}

// Counts addresses, not links or devices: a link with two addresses equal to netid under
// EqualsAddr adds 2.
SInt32 CNetwork::GetLocalNetIDAddressCount(const CNetworkID* netid) {
    SInt32 count = 0;
    for (SInt32 l = 1; l <= GetNumLinks(); ++l) {
        CLink* link = GetNthLink(l);
        for (SInt32 a = 1; a <= link->GetLinkAddressCount(); ++a)
            if (netid->EqualsAddr(link->GetNthLinkAddress(a))) count += 1;
    }
    return count;
}

namespace {
constexpr SInt32 kMaxWalkDepth = 20;

// The state of one step of the walk, handed through the void* argument because the callbacks are
// plain functions and cannot capture.
struct AddressCount {
    const CNetworkID* netid;
    SInt32 depth;
    SInt32 count;
};
}  // namespace

// The networks beyond the switches on net, not yet visited, add their
// counts.
SInt32 CNetwork::CountAdjacent(CNetwork* net, const CNetworkID* netid, SInt32 depth) {
    if (depth > kMaxWalkDepth) {
        gDebug->Printf("CNetwork::cCountAdjNetidAddress - recursion too deep.\r");
        return 0;
    }
    AddressCount walk{netid, depth, 0};
    net->DoForAdjacentDevices1(
        [](CObject* obj, void* data) {
            auto* w = static_cast<AddressCount*>(data);
            auto* router = static_cast<CRouter*>(obj);
            if (router->GetFunction() != CRouter::kSwitch || router->GetOperatedOn()) return;
            // Marked before its networks are walked, so that a loop of switches does not lead back
            // into it.
            router->SetOperatedOn(TRUE);
            if (w->depth + 1 > kMaxWalkDepth) {
                gDebug->Printf("CNetwork::cCountNetidAddress - recursion too deep.\r");
                return;
            }
            router->DoForAdjacentNets1(
                [](CObject* netObj, void* data2) {
                    auto* w2 = static_cast<AddressCount*>(data2);
                    auto* other = static_cast<CNetwork*>(netObj);
                    if (other->GetOnceOnlyFlag()) return;
                    // The mark keeps a network reached through several switches from being counted
                    // twice.
                    other->SetOnceOnlyFlag(TRUE);
                    w2->count += other->GetLocalNetIDAddressCount(w2->netid);
                    w2->count += CountAdjacent(other, w2->netid, w2->depth + 2);
                },
                w);
        },
        &walk);
    return walk.count;
}

// Clears the marks of an earlier walk on both networks and devices first; with stale marks,
// CountAdjacent would skip parts of the map.
SInt32 CNetwork::GetGlobalNetIDAddressCount(const CNetworkID* netid) {
    itsSupervisor->ClearOnceOnlyFlags();
    if (CInternet* map = GetInternet())
        map->DoForRouters1([](CObject* r, void*) { static_cast<CRouter*>(r)->SetOperatedOn(FALSE); }, nullptr);
    // The switches beside this network list it among their own networks too; the mark keeps the
    // walk from counting it a second time.
    SetOnceOnlyFlag(TRUE);
    return GetLocalNetIDAddressCount(netid) + CountAdjacent(this, netid, 0);
}

// The first link with a type other than 0 speaks for the whole network. On FALSE, info is left
// untouched.
Boolean CNetwork::GetNetTypeInfo(NetTypeInfo* info) {
    for (SInt32 n = 1; n <= GetNumLinks(); ++n) {
        CLink* link = GetNthLink(n);
        if (link->GetType() == 0) continue;
        info->type = link->GetType();
        info->speed = link->GetSpeed();
        info->mtu = link->GetMTU();
        return TRUE;
    }
    return FALSE;
}

// --- Names and utilization

void CNetwork::GetUserDefinedName(unsigned char* text) const {
    text[0] = 0;
    if (!itsUserName) return;
    SInt32 len = std::min<SInt32>(XGetHandleSize(itsUserName), 255);
    memcpy(text + 1, *itsUserName, size_t(len));
    text[0] = static_cast<unsigned char>(len);
}

// An empty text removes the name: itsUserName stays NULL, which GetUserDefinedName reads as empty.
void CNetwork::SetUserDefinedName(const unsigned char* text) {
    XForgetHandle(&itsUserName);
    if (text[0] > 0) {
        itsUserName = XNewHandle(text + 1, text[0]);
        XThrowIfNULL(itsUserName);
    }
    BroadcastChange(kNameChanged, nullptr);
}

// The name to show: the user's if there is one, else the first identifier, followed by " ..." when
// there are more, else a fixed text for a network without numbers.
void CNetwork::GetNickName(unsigned char* text) const {
    GetUserDefinedName(text);
    if (text[0] > 0) return;
    if (NumNetworkID() == 0) {
        UString::CopyPString(reinterpret_cast<const unsigned char*>("\x14<Unnumbered Segment>"), text);
        return;
    }
    GetNetworkID(1)->GetString(text);
    // The four added characters must fit the length byte: 251 + 4 = 255. A longer text is left
    // without them.
    if (NumNetworkID() > 1 && text[0] <= 251) {
        memcpy(text + 1 + text[0], " ...", 4);
        text[0] = static_cast<unsigned char>(text[0] + 4);
    }
}

// A prefix match ignoring case: "back" matches "Backbone". An empty text matches any named
// network, and a network without a user-given name matches nothing, whatever GetNickName shows for
// it.
Boolean CNetwork::MatchesName(const unsigned char* text) const {
    Str255 name;
    GetUserDefinedName(name);
    if (name[0] == 0 || text[0] > name[0]) return FALSE;
    for (int i = 1; i <= text[0]; ++i)
        if (std::tolower(name[i]) != std::tolower(text[i])) return FALSE;
    return TRUE;
}

// Broadcasts only when the line between 94 and 95 is crossed: 90 to 96 gives kUtilizationHigh, 96
// to 99 nothing, 99 to 94 kUtilizationNormal.
void CNetwork::SetUtilization(UInt16 percent) {
    UInt16 old = itsUtilization;
    itsUtilization = percent;
    if (old <= 94 && percent >= 95) BroadcastChange(kUtilizationHigh, nullptr);
    else if (old >= 95 && percent <= 94) BroadcastChange(kUtilizationNormal, nullptr);
}

// The caller keeps textH. The copy is made before the old comment is released, so a failed
// allocation leaves the old one in place.
void CNetwork::SetUserComment(Handle textH) {
    XAssertText(textH, "textH");
    Handle copy = XNewHandle(textH);
    XThrowIfNULL(copy);
    XForgetHandle(&itsComment);
    itsComment = copy;
}

// --- Texts

void CNetwork::PrintShortInfo(CStream* stream) {
    SInt32 pkts, bytes, errs;
    SumInTraffic(&pkts, &bytes, &errs);
    stream->Printf(TAG_OPEN "4" TAG_CLOSE "Sum In:" TAG_OPEN "0" TAG_CLOSE "  %4ld pkt/sec  %5ld byte/sec  %4ld error/min\r",
                   long(pkts), long(bytes), long(errs));
    SumOutTraffic(&pkts, &bytes, &errs);
    stream->Printf(TAG_OPEN "4" TAG_CLOSE "Sum Out:" TAG_OPEN "0" TAG_CLOSE " %4ld pkt/sec  %5ld byte/sec  %4ld error/min\r",
                   long(pkts), long(bytes), long(errs));
}

void CNetwork::PrintLongInfo(CStream* stream) {
    PrintNetworkInfo(stream);
    PrintNetworkComment(stream);
}

// Lists at most the first 10 identifiers; with 12, a line then says that 12 exist and 10 are
// displayed. The name and the utilization appear only when there is a name and the percentage is
// at least 1.
void CNetwork::PrintNetworkInfo(CStream* stream) {
    constexpr SInt32 kShown = 10;
    stream->Printf(TAG_OPEN "2B" TAG_CLOSE "Network Information" TAG_OPEN "0P" TAG_CLOSE "\r");
    Str255 text;
    GetUserDefinedName(text);
    if (text[0] > 0) stream->Printf("  " TAG_OPEN "4" TAG_CLOSE "Name:" TAG_OPEN "0" TAG_CLOSE "   %#s\r", text);
    for (SInt32 n = 1; n <= std::min(NumNetworkID(), kShown); ++n) {
        CNetworkID* netid = GetNetworkID(n);
        netid->GetString(text);
        if (netid->IsIP()) {
            Str255 mask;
            netid->GetMaskString(mask);
            stream->Printf("  " TAG_OPEN "4" TAG_CLOSE "IP Net:" TAG_OPEN "0" TAG_CLOSE " %#s (%#s)\r", text, mask);
        } else {
            stream->Printf("  " TAG_OPEN "4" TAG_CLOSE "AT Net:" TAG_OPEN "0" TAG_CLOSE " %#s\r", text);
        }
    }
    if (NumNetworkID() > kShown)
        stream->Printf("  " TAG_OPEN "1G" TAG_CLOSE "(%ld subnets total; only %ld displayed)" TAG_OPEN "M0" TAG_CLOSE "\r",
                       long(NumNetworkID()), long(kShown));
    SInt32 pkts, bytes, errs;
    SumInTraffic(&pkts, &bytes, &errs);
    stream->Printf("  " TAG_OPEN "4" TAG_CLOSE "Sum In:" TAG_OPEN "0" TAG_CLOSE "  %4ld pkt/sec  %5ld byte/sec  %4ld error/min\r",
                   long(pkts), long(bytes), long(errs));
    SumOutTraffic(&pkts, &bytes, &errs);
    stream->Printf("  " TAG_OPEN "4" TAG_CLOSE "Sum Out:" TAG_OPEN "0" TAG_CLOSE " %4ld pkt/sec  %5ld byte/sec  %4ld error/min\r",
                   long(pkts), long(bytes), long(errs));
    if (itsUtilization >= 1)
        stream->Printf("  " TAG_OPEN "4" TAG_CLOSE "Percent Busy:" TAG_OPEN "0" TAG_CLOSE " %d%%\r", int(itsUtilization));
}

void CNetwork::PrintNetworkComment(CStream* stream) {
    if (!itsComment) return;
    stream->Printf("\r" TAG_OPEN "B5" TAG_CLOSE "Comment:\r" TAG_OPEN "G0P" TAG_CLOSE);
    // The size goes along with the pointer because a handle's text carries no terminator of its
    // own.
    CRouter::MarkupURLsInString(*itsComment, XGetHandleSize(itsComment), stream);
}

// The popup text is answered first; any other method goes to the map page, with the user-given
// name, which may be empty.
Boolean CNetwork::DoHTMLMethod(CWebStream* stream, const unsigned char* method) {
    if (IsPopupTextMethod(method)) return DoHTMLMethod_PopupText(stream);
    Str255 name;
    GetUserDefinedName(name);
    return WriteMapPage(stream, method, name);
}

Boolean CNetwork::DoHTMLMethod_PopupText(CWebStream* stream) { return InsertPopupText(stream, TRUE); }

// --- Storage

void CNetwork::Save(CStream* stream) {
    Str255 name;
    GetUserDefinedName(name);
    stream->PutStr255(name);
    stream->PutLong(NumNetworkID());
    for (SInt32 n = 1; n <= NumNetworkID(); ++n) GetNetworkID(n)->Save(stream);
    stream->PutHandle(itsComment);
}

// Adds to the identifiers already present rather than replacing them. If reading fails midway, the
// name and the identifiers read so far stay in the network.
void CNetwork::Load(CStream* stream, SInt32 version) {
    Str255 name;
    stream->GetStr255(name);
    SetUserDefinedName(name);
    SInt32 count = stream->GetLong();
    if (count < 0) XThrow(kStreamErrBadData);
    for (SInt32 n = 0; n < count; ++n) {
        // The values only make a valid object to load into; Load(stream) reads the stored ones
        // over them.
        CNetworkID* netid = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDAppleTalk, 1u << 16,
                                            1u << 16, UInt32(CNetworkID::kATMask));
        try {
            netid->Load(stream);
        } catch (...) {
            // Until MyAddNetID takes it, the identifier belongs to no list, so a failed read must
            // dispose it here.
            netid->Dispose();
            throw;
        }
        // A map file is outside data: a repeated identifier would break
        // the one-list-per-identifier rule, so it is left out.
        if (FindNetID(netid)) {
            Str255 text;
            netid->GetString(text);
            gDebug->Printf("CNetwork::Load - duplicate network identifier %#s skipped\r", text);
            netid->Dispose();
            continue;
        }
        // Hands over the object just read without a copy, so it must not be disposed afterwards.
        MyAddNetID(netid);
        BroadcastChange(kNetIDsChanged, nullptr);
    }
    // Files up to version 6 have no comment field; reading one would take bytes that belong to
    // whatever follows.
    if (version > 6) {
        // Read before the old comment is released, so that a failing read leaves the old one
        // intact. The network then owns the new handle.
        Handle comment = stream->GetHandle();
        XForgetHandle(&itsComment);
        itsComment = comment;
    }
}
