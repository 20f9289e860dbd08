/*
 * Runs one subnet scan as a small state machine held in itsCurrentAddr, itsProbeNumber,
 * itsAddressesLeft and itsDone. A timed poll and an accepted reply both end in SendNextProbe,
 * which tries the next method on the current address or moves to the next unknown one, so one call
 * sends at most one packet. No record of sent probes is kept: Receive matches a reply by its
 * address and packet kind, and AddOneProbeResponse puts the device on the map. From then on the
 * address counts as discovered, which drops its remaining methods and keeps a second reply from
 * adding it twice.
 */
#include "CNetworkDiscoveryItem.h"

#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkDiscoveryList.h"
#include "CNetworkID.h"
#include "CNetworkServices.h"
#include "CRouter.h"
#include "CRouterDefaults.h"
#include "CSocket.h"
#include "DNSMessage.h"
#include "RBitSet.h"
#include "UMIB.h"
#include "UMIB_RFC1213.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"
#include "XApplicationFlags.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {

// Serves as the destination port of the queries and, in Answers, as the socket type that marks a
// UDP packet as a DNS reply.
constexpr UInt16 kItemDNSPort = 53;
constexpr UInt16 kSNMPPort = 161;
// SNMP over AppleTalk: the agent's DDP socket and the DDP type.
constexpr UInt32 kSNMPDDPSocket = 8;
constexpr UInt16 kSNMPDDPType = 8;
constexpr UInt32 kAirportEnterprise = 762;
constexpr UInt32 kDebugDiscovery = 4;

void DebugSend(const char* method, CNodeAddr* addr) {
    // The test comes first so that a scan without this debug bit does not format a timestamp and
    // an address for each probe.
    if ((gDebugFlags & kDebugDiscovery) == 0) return;
    Str255 stamp, text;
    CInternetDispatcher::GetTimestamp(XDateTime(XDateTime::kNow), stamp);
    addr->GetString(text);
    // %#s takes a Pascal string with a leading length byte, as stamp and text are; method is a
    // plain C string.
    gDebug->Printf("%#s Send %s discovery probe to %#s\r", stamp, method, text);
}

}  // namespace

void CNetworkDiscoveryItem::INetworkDiscoveryItem(CNetworkDiscoveryList* list, const CNetworkID* netid) {
    XAssertText(netid, "netid");
    XAssertText(list, "discoveryList");
    itsDiscoveryList = list;
    // The item scans its own copy, so the caller's identifier need not outlive this call.
    itsNetworkID = New<CNetworkID>(&CNetworkID::INetworkID, netid);
    itsCurrentAddr = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    itsNetworkID->GetNextAddress(itsCurrentAddr);  // the first address
    itsAddressesLeft = itsNetworkID->GetAddressCount();
    itsProbeNumber = 0;
    // Empty flags differ from any set the list goes on to apply, so its equality test cannot skip
    // SetDiscoveryFlags for a new item.
    itsFlags = RNetidDiscFlags();
    itsDone = FALSE;
    itsDoneTick = 0;
}

void CNetworkDiscoveryItem::Dispose() {
    CObject::ForgetCObject(&itsCurrentAddr);
    CObject::ForgetCObject(&itsNetworkID);
    CObject::Dispose();
}

void CNetworkDiscoveryItem::SetDiscoveryFlags(RNetidDiscFlags flags) {
    XAssertText(!flags.IsEmpty(), "!flags.IsEmpty()");
    itsFlags = flags;
    itsProbeNumber = 0;
    itsDone = FALSE;
    // GetNextAddress steps on from the address it is given; an invalid one makes it start over at
    // the first host address.
    itsCurrentAddr->SetInvalid();
    itsNetworkID->GetNextAddress(itsCurrentAddr);
    itsAddressesLeft = itsNetworkID->GetAddressCount();
}

Boolean CNetworkDiscoveryItem::EqualsNetworkID(const CNetworkID* netid) const { return itsNetworkID->IsEqual(netid); }

Boolean CNetworkDiscoveryItem::IsReallyDone() const {
    // itsDone must be tested too: itsDoneTick is 0 before the first walk ends and keeps its old
    // value after a restart.
    return itsDone && CNetworkDiscoveryList::IsTickReached(itsDoneTick);
}

Boolean CNetworkDiscoveryItem::IsAddressDiscovered(CNodeAddr* addr) {
    XAssertText(addr, "addr");
    XAssertText(itsDiscoveryList, "itsDiscoveryList");
    return itsDiscoveryList->IsAddressDiscovered(addr);
}

// ---------------------------------------------------------------------------
// The walk

UInt32 CNetworkDiscoveryItem::AvailableMethods() {
    // Asked anew for each probe, because the address may have joined the map since the last one.
    // The 0 makes SendNextProbe leave the address.
    if (IsAddressDiscovered(itsCurrentAddr)) return 0;
    UInt32 available = itsFlags.Get();
    // One SNMP request serves both the SNMP and the AirPort method.
    if (available & RNetidDiscFlags::kDiscoverSNMP) available &= ~UInt32(RNetidDiscFlags::kDiscoverAirport);
    // The named method is a reverse DNS query, which SendOneProbe sends for IP addresses alone.
    if (itsNetworkID->IsAppleTalk()) available &= ~UInt32(RNetidDiscFlags::kDiscoverNamed);
    return available;
}

void CNetworkDiscoveryItem::SendNextProbe() {
    // A finished walk sends nothing more; stepping it again would start
    // its late-reply time over and keep it on the list for good.
    if (itsDone) return;
    if (itsAddressesLeft == 0) {  // an identifier without host addresses
        MarkDone();
        return;
    }
    RBitSet32 available;
    available.SetBitMask(AvailableMethods());
    // itsProbeNumber remembers the method last tried on this address. With two methods set, the
    // first call sends one, the second call the other, and the third finds none left, moves to the
    // next address and starts again with the first method.
    if (!available.NextBit(&itsProbeNumber)) {
        AdvanceAddress();
        if (itsDone) return;
        itsProbeNumber = 0;
        available = RBitSet32();
        available.SetBitMask(AvailableMethods());
        if (!available.NextBit(&itsProbeNumber)) {
            // Reached when the flags hold no method usable on this kind of network, such as the
            // named method alone on AppleTalk. The walk is not stuck: the next call moves on by
            // another address.
            gDebug->Printf("CNetworkDiscoveryItem::SendNextProbe -- no send bit?\r");
            return;
        }
    }
    SendOneProbe(itsCurrentAddr, itsProbeNumber);
}

void CNetworkDiscoveryItem::AdvanceAddress() {
    for (;;) {
        // Addresses already on the map are passed over in one call without costing a probe.
        // itsAddressesLeft includes the current address: with 254 at the first address and the
        // second and third known, the loop stops at the fourth with 251 left.
        Boolean more = itsNetworkID->GetNextAddress(itsCurrentAddr);
        if (itsAddressesLeft > 0) itsAddressesLeft -= 1;
        if (!more) {
            MarkDone();
            return;
        }
        if (!IsAddressDiscovered(itsCurrentAddr)) return;
    }
}

void CNetworkDiscoveryItem::MarkDone() {
    itsDone = TRUE;
    // A finished item must add nothing to the list's total while it lingers.
    itsAddressesLeft = 0;
    // A walk that ends at tick 1000 is kept until tick 1240.
    itsDoneTick = XTickCount() + kDoneLingerTicks;
}

// ---------------------------------------------------------------------------
// Probes

void CNetworkDiscoveryItem::SendOneProbe(CNodeAddr* addr, SInt32 probeNumber) {
    XAssertText(addr, "addr");
    // The walk counts methods by bit number, while the flags are masks, so the number is turned
    // back into its mask here.
    switch (RBitSet32::BitMask(probeNumber)) {
        case RNetidDiscFlags::kDiscoverActive:
            if (itsNetworkID->IsIP()) {
                XAssertText(addr->IsIP(), "addr->IsIP()");
                DebugSend("ICMP", addr);
                CNetworkServices::SendIP_ICMP_Echo_Discovery(addr->GetAddress());
            } else if (itsNetworkID->IsAppleTalk()) {
                XAssertText(addr->IsAppleTalk(), "addr->IsAppleTalk()");
                DebugSend("AEP", addr);
                CNetworkServices::SendAT_DDP_Echo_Discovery(addr->GetAddress());
            }
            break;
        case RNetidDiscFlags::kDiscoverNamed:
            if (addr->IsIP()) SendDNSProbe(addr);
            break;
        case RNetidDiscFlags::kDiscoverSNMP:
        case RNetidDiscFlags::kDiscoverRouters:
        case RNetidDiscFlags::kDiscoverAirport:
            SendSNMPProbe(addr);
            break;
        default:
            gDebug->Printf("CNetworkDiscoveryItem::SendOneProbe -- Unrecognized mask\r");
            break;
    }
}

void CNetworkDiscoveryItem::SendDNSProbe(CNodeAddr* addr) {
    XAssertText(addr->IsIP(), "addr->IsIP()");
    XAssertText(gNameResolverTasks, "gNameResolverTasks");
    // Identifier 0 and no recursion: the answer comes back to the scans
    // (the name-resolution tasks never use 0) from the server itself.
    DNSMessage mesg;
    mesg.SetID(0);
    mesg.SetFlags(0);
    Str255 name;
    // The reply will come from the DNS server, so the question is what ties it to the probed
    // address; the list's Receive reads the address back from it.
    DNSMessage::ConvertToInAddrDotArpa(addr->GetAddress(), name);
    mesg.PushQuestion(name, kDNSTypePTR, kDNSClassIN);
    mesg.FixQueryHeader();
    UInt32 server = gNameResolverTasks->GetFirstDNSServer();
    // Only this probe is dropped. itsProbeNumber has already moved on, so the walk continues with
    // the next method or address.
    if (server == 0) {
        gDebug->Printf("CNetworkDiscoveryItem: No DNS server?\r");
        return;
    }
    DebugSend("DNS", addr);
    CNetworkServices::SendIP_UDP(server, mesg.GetBuffer(), UInt16(mesg.GetLength()), kItemDNSPort);
}

void CNetworkDiscoveryItem::SendSNMPProbe(CNodeAddr* addr) {
    if (!addr->IsIP() && !addr->IsAppleTalk()) return;
    Str255 community;
    CRouterDefaults::GetDefaultCommunity(community);
    USNMPWriter::SetCommunity(community);
    // Goes in as the room in the writer's shared buffer and is used below as the length of the
    // packet to send.
    SInt32 length = USNMPWriter::kPktBufferSize;
    unsigned char* buffer = USNMPWriter::GetPacketBuffer();
    SInt32 err = UMIB_RFC1213::RequestSystemInfo1(buffer, &length, 0);
    if (err != 0) XThrow(err);
    DebugSend("SNMP", addr);
    // A DDP address carries its socket in the low byte, which is replaced by the agent's:
    // 0x00012A80 becomes 0x00012A08.
    if (addr->IsIP())
        CNetworkServices::SendIP_UDP_Alt(addr->GetAddress(), buffer, UInt16(length), kSNMPPort);
    else
        CNetworkServices::SendAT_DDP((addr->GetAddress() & 0xFFFFFF00) | kSNMPDDPSocket, buffer, UInt16(length),
                                     kSNMPDDPType);
}

// ---------------------------------------------------------------------------
// Replies

Boolean CNetworkDiscoveryItem::Answers(UInt32 method, CSocket* sock, const unsigned char* name) {
    switch (method) {
        case RNetidDiscFlags::kDiscoverActive:
            // The shared ICMP socket gives the echo identifier as the type.
            return (sock->IsIP_ICMP() && sock->GetType() == 0) ||
                   (sock->IsAT_DDP() && sock->GetType() == CNetworkServices::kATEchoDDPType);
        case RNetidDiscFlags::kDiscoverNamed:
            // An answer without a name does not count, so an address with no PTR record adds no
            // device.
            return sock->IsIP_UDP() && sock->GetType() == kItemDNSPort && name[0] > 0;
        case RNetidDiscFlags::kDiscoverSNMP:
        case RNetidDiscFlags::kDiscoverRouters:
            return UMIB::IsSNMPType(sock);
        case RNetidDiscFlags::kDiscoverAirport: {
            if (!UMIB::IsSNMPType(sock)) return FALSE;
            SInt32 id = 0, status = 0, index = 0;
            // SpecifyReply has to succeed first, as it sets the reader to the packet that
            // ReadSystemInfo1 then reads.
            if (USNMPReader::SpecifyReply(sock->GetPkt(), sock->GetLength(), &id, &status, &index) != 0) return FALSE;
            MIBSystemInfo1 info;
            UMIB_RFC1213::ReadSystemInfo1(&info);
            return info.enterprise == kAirportEnterprise || info.enterprise == 0;
        }
        default:
            return FALSE;
    }
}

Boolean CNetworkDiscoveryItem::Receive(CNodeAddr* addr, CSocket* sock, const unsigned char* name, UInt32 ttl) {
    if (!itsNetworkID->ContainsAddr(addr)) return FALSE;
    RBitSet32 methods;
    // These are the full flags, not AvailableMethods: a late reply may answer a method the walk
    // has already passed.
    methods.SetBitMask(itsFlags.Get());
    UInt32 method = 0;
    // The first method that fits decides the probe type of the new device. When none fits, the
    // test below relies on NextBitMask leaving method at 0.
    while (methods.NextBitMask(&method))
        if (Answers(method, sock, name)) break;
    if (method == 0) return FALSE;
    AddOneProbeResponse(method, addr, name, ttl);
    // On a finished walk this returns at once, so late replies still add devices without extending
    // the linger time.
    SendNextProbe();  // an answer speeds the scan up
    return TRUE;
}

void CNetworkDiscoveryItem::AddOneProbeResponse(UInt32 method, CNodeAddr* addr, const unsigned char* name,
                                                UInt32 ttl) {
    XAssertText(addr, "addr");
    XAssertText(name, "name");
    RProbeTypeID type = RNetidDiscFlags::LookupDiscoverProbeType(method);
    // A device that answers both an echo and an SNMP request is added once, with the type of
    // whichever reply came first. Receive still reports the later reply as taken.
    if (!type.Valid() || IsAddressDiscovered(addr)) return;
    Boolean router = method == RNetidDiscFlags::kDiscoverRouters;
    UInt32 attributes = router ? 0 : UInt32(CRouter::kAttrFoundBySubnetScan);
    CRouter* newRouter = itsDiscoveryList->GetInternet()->AddRouter(type, addr, name, attributes);
    XAssertText(newRouter, "newRouter");
    // The time-to-live belongs to the DNS name, so without a name there is none to set.
    if (name[0] > 0) newRouter->SetTTL(ttl);
    if (router)
        itsDiscoveryList->InformRouterDiscovered(newRouter);
    else
        itsDiscoveryList->InformDeviceDiscovered(newRouter);
}
