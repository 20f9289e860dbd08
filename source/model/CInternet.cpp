/*
 * Holds the devices, networks and links of one internet and is the single place that makes,
 * replaces and finds them. The device list and the network list do the real work: polling,
 * received packets and look-ups are handed down to them, and links are reached only through their
 * devices. Changes reported by members come up through ComponentChange, are translated, and go out
 * again as this object's own broadcasts. One map maker at a time may run automatic discovery, and
 * regular polling is switched off while it does. IInternet must run first, since most methods use
 * the lists without testing them.
 */
#include "CInternet.h"

#include <cstring>
#include <string>

#include "CDeviceUserList.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CMapMaker.h"
#include "CNEDRouter.h"
#include "CNetwork.h"
#include "CNetworkDiscoveryList.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CNodeList.h"
#include "CRouter.h"
#include "CThresholdLevel.h"
#include "CUserList.h"
#include "SKNodeAddr.h"
#include "UString.h"
#include "XWaitSet.h"

// ---------------------------------------------------------------------------
// Life

void CInternet::IInternet(RTQDoc doc) {
    INetCollaborator();
    itsDoc = doc;
    // Both lists get this object as their owner, so they are made before anything that walks
    // devices or networks.
    itsRouters = New<CNodeList>(&CNodeList::INodeList, this);
    itsNetworks = New<CNetworkList>(&CNetworkList::INetworkList, this);
    itsPollingEnabled = TRUE;
    itsPollInterval = 30;
    itsMaxLostPkts = 3;
    // Counted up in MyCreateLink and down in ComponentChange when a link reports that it is going.
    itsNumLinks = 0;
    InitUserList();
    InitThresholds();
}

// Needs the global user list to exist already and may run only once per object. The default list
// gets the user "Default Sounds" for down and up events; when there is no such user it stays
// empty, and MakeRouter then copies nothing to new devices.
void CInternet::InitUserList() {
    XAssertText(gUserList, "gUserList");
    XAssertText(itsDefaultUserList == nullptr, "itsDefaultUserList == NULL");
    itsDefaultUserList = New<CDeviceUserList>(&CDeviceUserList::IDeviceUserList);
    UInt32 sounds = gUserList->FindUserID("Default Sounds"_p);
    if (sounds != 0) {
        RUserFilter filter;
        filter.itsEventFilter = CDeviceUserList::kEventDown | CDeviceUserList::kEventUp;
        itsDefaultUserList->AddUserFilter(sounds, filter);
    }
}

void CInternet::InitThresholds() {
    itsNEDThresholds = New<CThresholdLevelNED>(&CThresholdLevelNED::IThresholdLevel);
    itsSNMPThresholds = New<CThresholdLevelSNMP>(&CThresholdLevelSNMP::IThresholdLevel);
    itsTCPThresholds = New<CThresholdLevelScript>(&CThresholdLevelScript::IThresholdLevel);
}

// The order matters: the map maker goes while the lists still exist, because forgetting it spreads
// the poll times over the devices. Dependents are then told while every member can still be
// reached, and only after that are the lists let go.
void CInternet::Dispose() {
    if (itsMapMaker) itsMapMaker->Dispose();  // it forgets itself here
    BroadcastChange(kInternetGoing, nullptr);
    // The members go silently: the dependents have just been told.
    SetBroadcastOn(FALSE);
    CObject::ForgetCObject(&itsRouters);
    CObject::ForgetCObject(&itsNetworks);
    CObject::ForgetCObject(&itsDefaultUserList);
    CObject::ForgetCObject(&itsTCPThresholds);
    CObject::ForgetCObject(&itsNEDThresholds);
    CObject::ForgetCObject(&itsSNMPThresholds);
    CNetCollaborator::Dispose();
}

// The walks carry a single untyped argument, so the flag travels as a pointer to the caller's
// variable, which outlives the walk.
static void SetBroadcastOnOf(CObject* obj, void* on) {
    static_cast<CNetCollaborator*>(obj)->SetBroadcastOn(*static_cast<Boolean*>(on));
}

// Switches the members before this object itself. The lists are tested because either may be
// absent, in which case its members are simply passed over.
void CInternet::SetBroadcastOn(Boolean on) {
    if (itsRouters) itsRouters->DoForNodes1(SetBroadcastOnOf, &on);
    if (itsNetworks) itsNetworks->DoForNetworks1(SetBroadcastOnOf, &on);
    DoForLinks1(SetBroadcastOnOf, &on);
    CNetCollaborator::SetBroadcastOn(on);
}

void CInternet::SetDirtyBit() {
    if (itsDoc.Exists()) itsDoc.SetDirtyBit();
}

// ---------------------------------------------------------------------------
// Polling and routing

void CInternet::Poll() {
    itsRouters->Poll();
    itsRouters->PollNotifyQueue();
    if (itsMapMaker) {
        itsMapMaker->Poll();
        // Tested a second time because the map maker's own Poll may end the discovery and clear
        // the field.
        if (itsMapMaker && itsMapMaker->IsReallyDone()) EndAutoDiscovery();
    }
    itsNetworks->PollDiscovery();
}

void CInternet::AddWaits(XWaitSet& wait) const {
    itsRouters->AddWaits(wait);
    // A running map maker is driven only by Poll, so the main loop must not sleep long while there
    // is one.
    if (itsMapMaker) wait.WakeSoon();
    itsNetworks->AddDiscoveryWaits(wait);
}

SInt32 CInternet::ReceivePktByAddress(CSocket* sock) { return itsRouters->ReceivePktByAddress(sock); }
SInt32 CInternet::ReceivePktByID(CSocket* sock, SInt32 id) { return itsRouters->ReceivePktByID(sock, id); }
// Discovery replies belong to the network list, the same object whose PollDiscovery is driven from
// Poll; the other packets, probes' results and traps go to the device list.
SInt32 CInternet::ReceivePktByDiscovery(CSocket* sock) { return itsNetworks->ReceivePktByDiscovery(sock); }
SInt32 CInternet::ReceiveTCPStatus(CNodeAddr* addr, TCPProbeInfo* info) {
    return itsRouters->ReceiveTCPStatus(addr, info);
}
SInt32 CInternet::ReceiveTrap(CNodeAddr* addr, CSocket* sock) { return itsRouters->ReceiveTrap(addr, sock); }
SInt32 CInternet::ReceiveTrapByAddress(CNodeAddr* addr, CSocket* sock) {
    return itsRouters->ReceiveTrapByAddress(addr, sock);
}
Boolean CInternet::HasDeviceAt(CNodeAddr* addr) { return itsRouters->HasDeviceAt(addr); }
UInt32 CInternet::FindTrapTakers(UInt32 agent, UInt32 source) { return itsRouters->FindTrapTakers(agent, source); }
SInt32 CInternet::OfferTrap(CSocket* sock, Boolean ownOnly, Boolean muted) {
    return itsRouters->OfferTrap(sock, ownOnly, muted);
}

// ---------------------------------------------------------------------------
// Walks and look-ups

void CInternet::DoForRouters1(CObjectFunc1 fn, void* arg) {
    if (itsRouters) itsRouters->DoForNodes1(fn, arg);
}

void CInternet::DoForNetworks1(CObjectFunc1 fn, void* arg) {
    if (itsNetworks) itsNetworks->DoForNetworks1(fn, arg);
}

namespace {
// Bundles the caller's function and argument, since the walk over devices has room for only one
// pointer.
struct LinkWalk {
    CObjectFunc1 fn;
    void* arg;
};
}  // namespace

// There is no list of links here: each device is asked in turn to walk its own. The bundle lives
// on the stack, which suffices because the walk is finished before this returns.
void CInternet::DoForLinks1(CObjectFunc1 fn, void* arg) {
    if (!itsRouters) return;
    LinkWalk walk{fn, arg};
    itsRouters->DoForNodes1(
        [](CObject* router, void* data) {
            auto* w = static_cast<LinkWalk*>(data);
            static_cast<CRouter*>(router)->DoForLinks1(w->fn, w->arg);
        },
        &walk);
}

CNetwork* CInternet::LookupNetwork(const CNetworkID* netid) { return itsNetworks->LookupNetwork(netid); }

CRouter* CInternet::FindRouter1(CObjectTest1 fn, void* arg) {
    return itsRouters ? static_cast<CRouter*>(itsRouters->FindNode1(fn, arg)) : nullptr;
}

CNetCollaborator* CInternet::FindNetwork1(CObjectTest1 fn, void* arg) {
    return itsNetworks ? itsNetworks->FindNetwork1(fn, arg) : nullptr;
}

static Boolean RouterHasAddress(CObject* obj, void* addr) {
    return static_cast<CRouter*>(obj)->HasAddress(static_cast<CNodeAddr*>(addr));
}

// Asks the device list's own address look-up first and only then tries HasAddress on the devices
// one by one, so a device that the first look-up does not give can still be found. Null means that
// neither way found one.
CRouter* CInternet::FindAddress(CNodeAddr* addr) {
    XAssertText(addr != nullptr, "addr != NULL");
    XAssertText(itsRouters, "itsRouters");
    CNode* first = itsRouters->FindFirstNodeWithAddress(addr);
    if (first) return static_cast<CRouter*>(first);
    return static_cast<CRouter*>(itsRouters->FindNode1(RouterHasAddress, addr));
}

namespace {
struct ProbeMatch {
    CNodeAddr* addr;
    RProbeTypeID probe;
    UInt16 port;
    UInt32 extra;
};
// The address is tested again along with the probe, because the second search in
// FindRouterByAddrProbePort runs this over all devices, not just those listed under the address.
Boolean MatchesProbe(CObject* obj, void* data) {
    auto* m = static_cast<ProbeMatch*>(data);
    auto* router = static_cast<CRouter*>(obj);
    return router->HasAddress(m->addr) && router->IsEqualProbe(m->probe, m->port, m->extra);
}
}  // namespace

// Several devices may share an address, so probe type, port and the extra value must match too. An
// unknown probe name gives null before any search. As in FindAddress, the narrow search comes
// first and the full walk is the fallback.
CRouter* CInternet::FindRouterByAddrProbePort(CNodeAddr* addr, const unsigned char* probeName, UInt16 port,
                                              UInt32 extra) {
    XAssertText(addr != nullptr, "addr != NULL");
    RProbeTypeID probe;
    if (!probe.SetProbeTypeID_HumanName(probeName)) return nullptr;
    ProbeMatch match{addr, probe, port, extra};
    CNode* found = itsRouters->FindAmongNodesWithAddress(addr, MatchesProbe, &match);
    if (!found) found = itsRouters->FindNode1(MatchesProbe, &match);
    return static_cast<CRouter*>(found);
}

// Tries IP, then AppleTalk, then campus addresses, and the first form that is recognised decides.
// For IP and AppleTalk a value of 0 is refused, but addr has been written by then, so callers may
// use addr only when this returns TRUE.
Boolean CInternet::ParseFixedAddress(const unsigned char* text, CNodeAddr* addr) {
    // Only texts that parse without a name lookup: these come from remote
    // commands and URLs, and a lookup would hold up the main loop.
    UInt32 value = 0;
    if (CNodeAddr::IsIPAddressStr(text, &value)) {
        addr->SetNodeAddr(kIPTransport, value);
        return value != 0;
    }
    if (CNodeAddr::IsFixedAddress(text)) {
        // A Pascal string has at most 255 bytes, so 256 leaves room for the terminator.
        char token[256];
        UString::PtoCcopy(text, token);
        if (!CNodeAddr::IsATAddress(token, &value)) return FALSE;
        addr->SetNodeAddr(kAppleTalkTransport, value);
        return value != 0;
    }
    if (CNodeAddr::DetermineTransport(text) == kCampusTransport) {
        SInt16 error = 0;
        return addr->SpecifyAddress(text, &error);
    }
    return FALSE;
}

namespace {
// The decimal digits of [begin, end) as a number of at most max; false
// for an empty text, another character or a larger value.
bool ReadNumber(const std::string& text, int base, UInt64 max, UInt64* out) {
    // Sixteen characters is the most accepted, leading zeros included. Base 16 takes letters of
    // either case; no sign, space or prefix is accepted.
    if (text.empty() || text.size() > 16) return false;
    UInt64 value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Testing after each digit keeps the value at or below max before the next step, so with
        // the callers' limits of at most 32 bits the 64-bit product cannot wrap. With max 0xFFFF,
        // "65536" goes 6, 65, 655, 6553, 65536 and is refused at the last digit. The result is
        // stored only on success.
        value = value * UInt64(base) + UInt64(digit);
        if (value > max) return false;
    }
    *out = value;
    return true;
}

// Makes a length-prefixed string, cutting anything beyond 255 bytes because the length must fit
// one byte. The target needs room for 256 bytes.
void ToPString(const std::string& s, unsigned char* out) {
    size_t n = s.size() > 255 ? 255 : s.size();
    out[0] = static_cast<unsigned char>(n);
    memcpy(out + 1, s.data(), n);
}
}  // namespace

CRouter* CInternet::FindRouterInstance(const unsigned char* text) {
    std::string whole(reinterpret_cast<const char*>(text + 1), text[0]);
    SKNodeAddr addr;
    Str255 part;
    size_t colon = whole.find(':');
    if (colon != std::string::npos) {
        ToPString(whole.substr(0, colon), part);
        std::string rest = whole.substr(colon + 1);
        std::string probeName = rest;
        UInt64 port = 0, extra = 0;
        bool numbersOK = true;
        size_t second = rest.find(':');
        if (second != std::string::npos) {
            probeName = rest.substr(0, second);
            std::string portPart = rest.substr(second + 1);
            size_t third = portPart.find(':');
            if (third != std::string::npos) {
                numbersOK = ReadNumber(portPart.substr(0, third), 10, 0xFFFF, &port) &&
                            ReadNumber(portPart.substr(third + 1), 16, 0xFFFFFFFF, &extra);
            } else {
                numbersOK = ReadNumber(portPart, 10, 0xFFFF, &port);
            }
        }
        // Once the numbers and the address are good, the probe search decides alone and may return
        // null. If either is bad, the whole text is tried as a plain address instead, colons
        // included.
        if (numbersOK && ParseFixedAddress(part, addr)) {
            Str255 probe;
            ToPString(probeName, probe);
            return FindRouterByAddrProbePort(addr, probe, UInt16(port), UInt32(extra));
        }
    }
    if (ParseFixedAddress(text, addr)) return FindAddress(addr);
    gDebug->Printf("CInternet::FindRouterInstance -- error parsing %#s\r", text);
    return nullptr;
}

CLink* CInternet::FindLinkInstance(const unsigned char* text) {
    std::string whole(reinterpret_cast<const char*>(text + 1), text[0]);
    size_t colon = whole.rfind(':');
    if (colon != std::string::npos) {
        Str255 devicePart;
        ToPString(whole.substr(0, colon), devicePart);
        std::string portText = whole.substr(colon + 1);
        CRouter* router = FindRouterInstance(devicePart);
        if (!router) return nullptr;
        UInt64 port = 0;
        // The limit is the largest SInt32, so the cast below cannot turn a large number negative.
        CLink* link = ReadNumber(portText, 10, 0x7FFFFFFF, &port) ? router->FindPortNum(SInt32(port)) : nullptr;
        // CAMar links are named by their labels ("A11").
        SInt32 camarID = 0;
        Str255 label;
        ToPString(portText, label);
        if (!link && dynamic_cast<CNEDRouter*>(router) && CNEDRouter::StringToLinkID(label, &camarID))
            link = router->FindPortNum(camarID);
        // Setting bit 0x20 folds the letter case, so "NA", "na" and mixed forms all mean the
        // device's first link. It is tried last, after a number and a label have failed.
        if (!link && portText.size() == 2 && (portText[0] | 0x20) == 'n' && (portText[1] | 0x20) == 'a')
            link = router->GetFirstLink();
        // A link that is not being polled is reported as not found, though the device has it. The
        // bare address form below makes no such test.
        return link && link->IsPolling() ? link : nullptr;
    }
    SKNodeAddr addr;
    if (ParseFixedAddress(text, addr)) return FindLinkAddress(addr);
    gDebug->Printf("CInternet::FindLinkInstance -- error parsing %#s\r", text);
    return nullptr;
}

// The walk returns the device, not the link, so the device found is asked a second time for the
// link that carries the address.
CLink* CInternet::FindLinkAddress(CNodeAddr* addr) {
    XAssertText(addr != nullptr, "addr != NULL");
    XAssertText(itsRouters, "itsRouters");
    CRouter* router = static_cast<CRouter*>(itsRouters->FindNode1(
        [](CObject* r, void* a) -> Boolean {
            return static_cast<CRouter*>(r)->FindAddress(static_cast<CNodeAddr*>(a)) != nullptr;
        },
        addr));
    return router ? router->FindAddress(addr) : nullptr;
}

// ---------------------------------------------------------------------------
// Members

CRouter* CInternet::MakeRouter(RProbeTypeID probe, CNodeAddr* addr) {
    CRouter* router = probe.AllocRouter();
    // A probe type ID no definition has (from a file or a client) makes no
    // device.
    if (router == nullptr) XThrow(kErrParam);
    // From IRouter on, the device may already be on the node list, so every failure in here has to
    // take it off again before the exception goes on. The caller gets either a device with the
    // current polling settings or an exception, never null.
    try {
        router->IRouter(itsRouters, probe);
        router->SetPollInterval(SInt16(itsPollInterval));
        router->SetMaxLostPkts(itsMaxLostPkts);
        // An empty default leaves the device's list unmade, which reads
        // the same.
        if (itsDefaultUserList->GetNumUsers() > 0) router->GetUserList()->CopyUserList(itsDefaultUserList);
        // The address is optional; without one the device is made with none set here.
        if (addr) router->SetAddress(addr);
    } catch (...) {
        // Disposing takes the device off the node list again; silently,
        // since the device was never announced.
        if (CObject::IsCObject(router)) {
            router->SetBroadcastOn(FALSE);
            router->Dispose();
        }
        throw;
    }
    return router;
}

// Everything is set before kRouterAdded goes out, so dependents first see a finished device. A
// failure before that point disposes of it silently, as nobody has been told of it.
CRouter* CInternet::AddRouter(RProbeTypeID probe, CNodeAddr* addr, const unsigned char* name, UInt32 attributes) {
    CRouter* router = MakeRouter(probe, addr);
    try {
        if (attributes != 0) router->SetAttributes(attributes);
        if (name && name[0] > 0) {
            // The hint says which side to trust when names are queried: a usable name is kept and
            // leads, while any other non-empty text is dropped and the address leads. A null or
            // empty name leaves the hint alone.
            if (CNodeAddr::IsValidDNSNBPName(name)) {
                router->SetDNSNBPName(name);
                router->SetNameQueryHint(kNameQueryName);
            } else {
                router->SetNameQueryHint(kNameQueryAddress);
            }
        }
        AssignRouterThresh(router);
    } catch (...) {
        if (CObject::IsCObject(router)) {
            router->SetBroadcastOn(FALSE);
            router->Dispose();
        }
        throw;
    }
    BroadcastChange(kRouterAdded, router);
    return router;
}

// Changes a device's probe type. The result may be the same device or a new one that has taken its
// place, so callers must go on with the returned pointer and drop the old one. Null means that the
// new probe cannot use the address's transport; the old device is then untouched.
CRouter* CInternet::CopyRouter(RProbeTypeID newProbe, CRouter* router) {
    XAssertText(router != nullptr, "router != NULL");
    CNodeAddr* addr = router->GetAddress();
    XAssertText(addr, "addr");
    if (!newProbe.IsAddressLegal(addr->GetTransport())) return nullptr;

    // Between two SNMP probes the device object can stay: its status and statistics are cleared,
    // the type is swapped and a complete poll is forced, so links and dependents stay attached to
    // it.
    if (router->GetProbeTypeID().IsSnmpProbe() && newProbe.IsSnmpProbe()) {
        router->SetThreshLevel(kThresholdOkay);
        router->ResetStatusUnknown();
        router->ResetStats();
        router->SetProbeTypeID(newProbe);
        router->BroadcastChange(0x300A, router);
        router->ForceImmediateAndCompletePoll();
        return router;
    }

    // For any other change a second device is made at the same address, and both exist until the
    // end of this method.
    CRouter* newRouter = MakeRouter(newProbe, addr);
    XAssertText(newRouter, "newRouter");
    router->SetThreshLevel(kThresholdOkay);
    router->ResetStatusUnknown();
    newRouter->CopyRouter(router);
    // Must follow CopyRouter, so that whatever statistics came over from the old device do not
    // count for the new probe. The thresholds are chosen afresh because they depend on the probe
    // type.
    newRouter->ResetStats();
    AssignRouterThresh(newRouter);
    router->BroadcastChange(0x300A, newRouter);
    // The pair is on the stack, so receivers may read it only during the broadcast. Both devices
    // are still alive at this point, which lets a view move from the old to the new.
    RouterPair pair{router, newRouter};
    BroadcastChange(kRouterReplaced, &pair);
    SInt32 providers = router->GetProviderCount();
    if (providers > 0) {
        Str255 probeName;
        router->GetProbeTypeID().GetHumanName(probeName);
        gDebug->Printf(" CInternet::CopyRouter: router has %ld providers, Probe type = \"%#s\".\r", providers,
                       probeName);
        // Taking over dependents requires a source that depends on
        // nothing; the old device is going anyway.
        router->CancelAllProviders();
    }
    newRouter->CopyDependents(router);
    // The old device's links go with it; their views know the device
    // lives on in its successor.
    Boolean wasCopying = CLink::cCopyingOfRouter;
    CLink::cCopyingOfRouter = TRUE;
    try {
        // Silenced first, because dependents have been told of a replacement and should not also
        // hear that the device is going.
        router->SetBroadcastOn(FALSE);
        router->Dispose();
    } catch (...) {
        CLink::cCopyingOfRouter = wasCopying;
        throw;
    }
    CLink::cCopyingOfRouter = wasCopying;
    return newRouter;
}

// The id may be null, as CreateUnnumberedLink passes it. The network is set up on the network list
// before it is announced.
CNetwork* CInternet::AddNetwork(const CNetworkID* id) {
    CNetwork* net = New<CNetwork>([this, id](CNetwork* n) { n->INetwork(itsNetworks, id); });
    BroadcastChange(kNetworkAdded, net);
    return net;
}

// Links with the same network ID share one network; it is made only when the look-up finds none.
CLink* CInternet::CreateLink(CRouter* router, const CNetworkID* netid, UInt32 id) {
    CNetwork* net = LookupNetwork(netid);
    if (!net) net = AddNetwork(netid);
    return MyCreateLink(router, net, id);
}

// Without an ID there is nothing to look up, so every unnumbered link gets a new network of its
// own.
CLink* CInternet::CreateUnnumberedLink(CRouter* router, UInt32 id) {
    return MyCreateLink(router, AddNetwork(nullptr), id);
}

// The common end of both ways to make a link. The count is raised before the broadcast, so
// receivers already see the new total.
CLink* CInternet::MyCreateLink(CRouter* router, CNetwork* net, UInt32 id) {
    CLink* link = New<CLink>([router, net, id](CLink* l) { l->ILink(router, net, SInt32(id)); });
    itsNumLinks += 1;
    BroadcastChange(kLinkAdded, link);
    return link;
}

// Gives a device a link guessed from its address alone. It works only if a known network contains
// that address; otherwise, or when the device has no address, it returns null and makes nothing.
CLink* CInternet::CreateFakeLink(CRouter* router) {
    CNodeAddr* addr = router->GetAddress();
    CNetwork* net = ContainsAddress(addr);
    if (!net) return nullptr;
    // The ID comes from the network just found, so that CreateLink's look-up can lead back to an
    // existing network. The link gets the ID 0.
    CNetworkID* netid = net->ContainsAddress(addr);
    CLink* link = CreateLink(router, netid, 0);
    XAssertText(link, "link");
    NetTypeInfo info;
    // Type, speed, MTU and the link's address are filled in only when the network knows its own
    // type.
    if (net->GetNetTypeInfo(&info)) {
        link->SetType(info.type);
        link->SetReportedSpeed(info.speed);
        link->SetMTU(info.mtu);
        link->AddLinkAddress(addr, 0);
    }
    link->SetIfDescr("Guessed from address"_p);
    link->Update();
    return link;
}

void CInternet::BeginMassiveNetworkChanges() { itsNetworks->BeginMassiveNetworkChanges(); }
void CInternet::EndMassiveNetworkChanges() { itsNetworks->EndMassiveNetworkChanges(); }

CNetworkDiscoveryList* CInternet::GetNetworkDiscoveryList() const {
    XAssertText(itsNetworks, "itsNetworks");
    return itsNetworks->GetNetworkDiscoveryList();
}

void CInternet::StopNetworkDiscovery(RNetidDiscFlags flags) {
    XAssertText(itsNetworks, "itsNetworks");
    itsNetworks->StopNetworkDiscovery(flags);
}

CMapMaker* CInternet::StartAutoDiscovery(CRouter* start, SInt32 hops, const unsigned char* community,
                                         RNetidDiscFlags flags) {
    XAssertText(start != nullptr, "r != NULL");
    XAssertText(community != nullptr, "community != NULL");
    // The old run must end first, since there is one field for the map maker and KeepMapMaker
    // would overwrite it. Ending it turns polling on and KeepMapMaker turns it off again; if
    // making the new one throws, polling therefore stays on. Any negative hop count is passed on
    // as -1.
    if (itsMapMaker) EndAutoDiscovery();
    return KeepMapMaker(New<CMapMaker>([&](CMapMaker* m) {
        m->IMapMaker(this, start, hops < 0 ? -1 : hops, community, flags);
    }));
}

CMapMaker* CInternet::StartAutoDiscovery(CNetworkID* start, SInt32 hops, const unsigned char* community,
                                         RNetidDiscFlags flags) {
    XAssertText(start, "netid");
    XAssertText(community, "community");
    if (itsMapMaker) EndAutoDiscovery();
    return KeepMapMaker(New<CMapMaker>([&](CMapMaker* m) {
        m->IMapMaker(this, start, hops < 0 ? -1 : hops, community, flags);
    }));
}

// Shared end of both StartAutoDiscovery forms. The map maker is made dependent on the discovery
// list so that it hears of its changes, and regular polling stops for the length of the run.
CMapMaker* CInternet::KeepMapMaker(CMapMaker* m) {
    m->DependUpon(GetNetworkDiscoveryList());
    itsMapMaker = m;
    SetPollingEnabled(FALSE);
    return m;
}

// Disposing of the map maker must lead back to ForgetMapMaker, which clears the field; the
// assertion holds it to that.
void CInternet::EndAutoDiscovery() {
    if (itsMapMaker) {
        itsMapMaker->Dispose();
        XAssertText(itsMapMaker == nullptr, "itsMapMaker == NULL");
    }
    SetPollingEnabled(TRUE);
}

// Called for the map maker that is going, which must be the current one. The poll times are spread
// anew so that the devices do not all come due together after the run.
void CInternet::ForgetMapMaker(CMapMaker* mapMaker) {
    XAssertText(itsMapMaker == mapMaker, "itsMapMaker == mapMaker");
    itsMapMaker = nullptr;
    SpreadPollTimes();
}

void CInternet::PauseNetworkDiscovery(Boolean pause) {
    XAssertText(itsNetworks, "itsNetworks");
    itsNetworks->PauseNetworkDiscovery(pause);
}

// Turns the codes of devices, networks and links into this object's own and passes info on
// unchanged. 0x3004 is dropped on purpose without a broadcast. Any code without a case ends in
// XImpossible, so a new code that members send here needs its case first.
void CInternet::ComponentChange(SInt32 code, void* info) {
    XAssertText(info != nullptr, "info != NULL");
    SInt32 mapCode;
    switch (code) {
        case kRouterGoing:
        case kNetworkGoing:
            mapCode = code;
            break;
        case kLinkGoing:
            // Lowered before the broadcast, so receivers read a count without the link that is
            // going.
            itsNumLinks -= 1;
            mapCode = code;
            break;
        case 0x3001: mapCode = kRouterDown; break;
        case 0x3002: mapCode = kRouterUp; break;
        case 0x3003: mapCode = kRouterUnknown; break;
        case 0x3004: return;
        case 0x3006: mapCode = kRouterNameChanged; break;
        case 0x3009: mapCode = kRouterThreshChanged; break;
        case 0x300B: mapCode = kRouterAcked; break;
        case 0x300C: mapCode = kRouterUnacked; break;
        case 0x3013: mapCode = kRouterTrap; break;
        default: XImpossible();
    }
    BroadcastChange(mapCode, info);
}

// ---------------------------------------------------------------------------
// Polling settings

static void SetRouterPollingOn(CObject* obj, void*) { static_cast<CNode*>(obj)->SetPollingEnabled(TRUE); }
static void SetRouterPollingOff(CObject* obj, void*) { static_cast<CNode*>(obj)->SetPollingEnabled(FALSE); }

// The two directions differ: turning on reaches every device at once and spreads their poll times,
// while turning off only clears the flag here. A call that changes nothing returns early and
// leaves the poll times alone.
void CInternet::SetPollingEnabled(Boolean on) {
    if (on == itsPollingEnabled) return;
    if (on) {
        if (GetNumRouters() > 0) {
            itsRouters->DoForNodes1(SetRouterPollingOn, nullptr);
            SpreadPollTimes();
        }
        itsPollingEnabled = TRUE;
    } else {
        // Each device stops once its present cycle ends.
        itsPollingEnabled = FALSE;
    }
}

// Unlike SetPollingEnabled(FALSE), this also switches off each device itself. It does not test the
// flag first, so it still works after polling has been turned off the gentle way.
void CInternet::StopPollingImmediately() {
    XAssertText(itsRouters, "itsRouters");
    itsPollingEnabled = FALSE;
    itsRouters->DoForNodes1(SetRouterPollingOff, nullptr);
}

SInt32 CInternet::GetPollingInterval() {
    XAssertText(itsPollInterval > 0, "itsPollInterval > 0");
    return itsPollInterval;
}

static void SetRouterInterval(CObject* obj, void* secs) {
    static_cast<CNode*>(obj)->SetPollInterval(SInt16(*static_cast<SInt32*>(secs)));
}

void CInternet::SetPollingInterval(SInt32 secs) {
    XAssertText(secs > 0, "secs > 0");
    itsRouters->DoForNodes1(SetRouterInterval, &secs);
    // Must be stored before SpreadPollTimes, which computes its span from this field.
    itsPollInterval = secs;
    SpreadPollTimes();
}

// An interval of 0 means polling off. The stored interval is then kept, so GetPollingInterval
// still has a positive value to return; a positive interval is stored before polling is switched
// on.
void CInternet::ChangePollingInterval(SInt32 interval, bool broadcast) {
    XAssertText(interval >= 0, "interval >= 0");
    if (interval > 0) SetPollingInterval(interval);
    SetPollingEnabled(interval > 0);
    if (broadcast) BroadcastChange(kPollIntervalChanged, nullptr);
}

static void SetRouterMaxLost(CObject* obj, void* n) {
    static_cast<CNode*>(obj)->SetMaxLostPkts(*static_cast<SInt16*>(n));
}

void CInternet::SetMaxLostPkts(SInt16 maxLost) {
    XAssertText(maxLost > 0, "maxLost > 0");
    itsRouters->DoForNodes1(SetRouterMaxLost, &maxLost);
    itsMaxLostPkts = maxLost;
}

namespace {
// State handed along the walk: the place of the next device, the number of devices and the span in
// ticks over which they are spread.
struct Spread {
    SInt32 index;
    float count;
    float span;
};
void SpreadOne(CObject* obj, void* data) {
    auto* s = static_cast<Spread*>(data);
    // Single precision as the devices have always been spread: exact
    // arithmetic would move about one device in fifty by a tick.
    float fraction = float(s->index) / s->count;
    float delta = fraction * s->span;
    static_cast<CNode*>(obj)->SetNextPollTime(SInt32(delta));
    s->index += 1;
}
}  // namespace

// Gives the devices evenly spaced first polls within one interval less a second, at 60 ticks a
// second. With interval 30 and 4 devices the span is 29 * 60 = 1740 ticks and the times are 0,
// 435, 870 and 1305. With interval 1 the span is 0 and all come due at once.
void CInternet::SpreadPollTimes() {
    SInt32 n = GetNumRouters();
    if (n == 0) return;
    Spread spread{0, float(n), float((itsPollInterval - 1) * 60)};
    itsRouters->DoForNodes1(SpreadOne, &spread);
}

void CInternet::DebugStats() { gDebug->Printf("CInternet::DebugStats is not implemented.\r"); }

// ---------------------------------------------------------------------------
// Thresholds

void CInternet::AssignRouterThresh(CRouter* router) {
    // Picks the threshold object by probe type. The objects are shared by all devices of a kind,
    // so changing one affects them all. A probe type that matches no case is given null.
    RProbeTypeID probe = router->GetProbeTypeID();
    CThresholdLevel* thresh = nullptr;
    if (probe.IsEqual("com.quillbay.camar"_p))
        thresh = itsNEDThresholds;
    else if (probe.IsSnmpProbe())
        thresh = itsSNMPThresholds;
    else if (probe.IsTcpProbe() || probe.IsUrlProbe() || probe.IsEqual("com.quillbay.radius"_p) ||
             probe.IsEqual("com.quillbay.dns"_p) || probe.IsEqual("com.quillbay.dhcp"_p) ||
             probe.IsEqual("com.quillbay.map.status"_p))
        thresh = itsTCPThresholds;
    router->SetThresh(thresh);
}

void CInternet::GetThresholds(InterThreshSettings* settings) {
    // Stamped here because SetThresholds accepts only this version. The error limits are those of
    // the SNMP thresholds alone.
    settings->version = kInternetThreshVersion;
    settings->maxLostPkts = GetMaxLostPkts();
    settings->alarmInterfaceErrors = itsSNMPThresholds->GetInterfaceErrors(kThresholdAlarm);
    settings->warningInterfaceErrors = itsSNMPThresholds->GetInterfaceErrors(kThresholdWarning);
}

static void TestRouterThreshold(CObject* obj, void*) { static_cast<CRouter*>(obj)->TestThresholdNow(); }

// Takes over what GetThresholds hands out; the lost-packet limit must be above 0. Because the
// devices share the threshold object, setting it once is enough, and the walk at the end makes
// every device judge itself by the new limits now.
void CInternet::SetThresholds(InterThreshSettings* settings) {
    XAssertText(settings != nullptr, "settings != NULL");
    XAssertText(settings->version == kInternetThreshVersion, "settings->version == kInternetThreshVersion");
    SetMaxLostPkts(settings->maxLostPkts);
    itsSNMPThresholds->SetInterfaceErrors(kThresholdAlarm, settings->alarmInterfaceErrors);
    itsSNMPThresholds->SetInterfaceErrors(kThresholdWarning, settings->warningInterfaceErrors);
    itsRouters->DoForNodes1(TestRouterThreshold, nullptr);
}

CNetwork* CInternet::ContainsAddress(const CNodeAddr* addr) const {
    // A null address is allowed and lies in no network; CreateFakeLink relies on this.
    return addr ? itsNetworks->ContainsAddress(addr) : nullptr;
}

// Only the default user list goes through the stream here, and Load must read exactly what Save
// wrote.
void CInternet::Load(CStream* stream, CTQFileLoader* loader) { itsDefaultUserList->Load(stream, loader); }
void CInternet::Save(CStream* stream) { itsDefaultUserList->Save(stream); }

// ---------------------------------------------------------------------------
// Counts

SInt32 CInternet::GetNumRouters() const { return itsRouters ? itsRouters->GetNumNodes() : 0; }
SInt32 CInternet::GetNumNetworks() const { return itsNetworks ? itsNetworks->GetNumNetworks() : 0; }
// This and the two counts below need the device list to exist, unlike GetNumRouters and
// GetNumNetworks, which answer 0 without their lists.
SInt32 CInternet::GetNumDown() const { return itsRouters->GetNumDown(); }
SInt32 CInternet::GetNumAlarms() const { return itsRouters->GetNumAlarms(); }
SInt32 CInternet::GetNumWarnings() const { return itsRouters->GetNumWarnings(); }

// Tells whether a protocol, given by number, can run over a transport. Protocol 2, for example, is
// legal over AppleTalk and IP but not campus, and 7 over all three. Protocol 6 accepts any
// transport value at all. A number without a case ends in XImpossible, so a new protocol must be
// added here.
Boolean CInternet::IsProtocolTransportLegal(SInt16 protocol, NodeAddrType transport) {
    const bool at = transport == kAppleTalkTransport, ip = transport == kIPTransport,
               campus = transport == kCampusTransport;
    switch (protocol) {
        case 1: return campus;
        case 2: return at || ip;
        case 3:
        case 5: return at;
        case 6: return TRUE;
        case 7:
        case 9: return at || ip || campus;
        case 4:
        case 8:
        case 10: case 11: case 12: case 13: case 14: case 15: case 16: return ip;
        default: XImpossible();
    }
}
