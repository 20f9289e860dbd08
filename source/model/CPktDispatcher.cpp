// Packet dispatch: classifying received datagrams and probe results and
// offering them to the open maps.
#include "CPktDispatcher.h"

#include "CInternet.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CSocket.h"
#include "SKNodeAddr.h"
#include "TCPProbeInfo.h"
#include "UMIB.h"
#include "USNMPReader.h"
#include "XApplicationFlags.h"
#include "XByteOrder.h"

CPktDispatcher* CPktDispatcher::cDispatcher = nullptr;

namespace {

constexpr UInt16 kDNSPort = 53;
constexpr SInt32 kDNSHeaderSize = 12;
constexpr UInt16 kNBPDDPType = 2;
// A bit in gDebugFlags, not a level: flags of 6 include it, flags of 3 do not.
constexpr UInt32 kDebugDiscovery = 4;

}  // namespace

// ---------------------------------------------------------------------------
// The one instance

void CPktDispatcher::DependsOnPktInfo(CInternet* map) {
    // The one instance subscribes to its providers while it is initialised, so later maps only add
    // themselves as dependents.
    if (cDispatcher == nullptr) cDispatcher = New<CPktDispatcher>(&CPktDispatcher::IPktDispatcher);
    map->DependUpon(cDispatcher);
}

void CPktDispatcher::Destroy() { CObject::ForgetCObject(&cDispatcher); }

void CPktDispatcher::IPktDispatcher() {
    ICollaborator();
    CNetworkServices::DependsOnAT_DDP(this);
    CNetworkServices::DependsOnIP_UDP(this);
    CNetworkServices::DependsOnIP_UDP_Alt(this);
    CNetworkServices::DependsOnIP_ICMP(this);
    CNetworkServicesTCP::DependsOnIP_TCP(this);
    CNetworkServicesTCP::DependsOnIP_URL(this);
}

void CPktDispatcher::ProviderChanged(CCollaborator*, SInt32 reason, void* info) {
    // The reason alone decides what info is cast to, so a provider must send each of these reasons
    // with the matching object.
    switch (reason) {
        case CSocket::kSocketDataReceived:
            HandlePacket(static_cast<CSocket*>(info));
            break;
        case TCPProbeInfo::kTCPProbeDone:
        case TCPProbeInfo::kTCPProbeInterim:
            HandleTCPInfo(static_cast<TCPProbeInfo*>(info));
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Classification

Boolean CPktDispatcher::IsNameBinding(CSocket* sock) { return sock->IsAT_DDP() && sock->GetType() == kNBPDDPType; }

Boolean CPktDispatcher::IsSNMP(CSocket* sock) { return UMIB::IsSNMPType(sock); }

Boolean CPktDispatcher::IsICMP(CSocket* sock) { return sock->IsIP_ICMP(); }

// The length is tested before the first two bytes are read, which hold the DNS transaction
// identifier. Identifier 0 marks a discovery reply; one with any other identifier is not taken for
// discovery.
Boolean CPktDispatcher::IsDNSDiscovery(CSocket* sock) {
    // Anything shorter than a DNS header is no DNS reply at all.
    return sock->IsIP_UDP() && sock->GetType() == kDNSPort && sock->GetLength() >= kDNSHeaderSize &&
           GetBE16(sock->GetPkt()) == 0;
}

Boolean CPktDispatcher::IsDiscoveryResponse(CSocket* sock) {
    // For ICMP, GetType gives the echo identifier, not the message type, so this picks out echoes
    // with identifier 0. Device polls therefore need a nonzero identifier to get their replies.
    if (IsICMP(sock) && sock->GetType() == 0) return TRUE;
    if (IsDNSDiscovery(sock)) return TRUE;
    // The mark is the second byte of the datagram, so at least two bytes must be there before it
    // is read.
    return sock->IsAT_DDP() && sock->GetType() == CNetworkServices::kATEchoDDPType && sock->GetLength() > 1 &&
           sock->GetPkt()[1] == CNetworkServices::kEchoDiscoveryMark;
}

// ---------------------------------------------------------------------------
// Datagrams

void CPktDispatcher::HandlePacket(CSocket* sock) {
    if (sock->GetSocketID() == CNetworkServices::kUDPAltSocketID) {
        // Discovery sends its SNMP queries here; the DNS replies on this
        // socket belong to name resolution, which listens to it itself.
        if (IsSNMP(sock)) PktNotifyDiscoveryResponse(sock);
        // Everything on the alternate socket ends here, so none of it is offered to devices by
        // address or identifier.
        return;
    }
    // AppleTalk name lookups listen to the DDP socket themselves.
    if (IsNameBinding(sock)) return;
    // Tested before the routing by address: a discovery reply may come from a device already on a
    // map, and must not reach that device as the answer to a poll.
    if (IsDiscoveryResponse(sock))
        PktNotifyDiscoveryResponse(sock);
    else
        PktNotifyBySourceAddress(sock);
}

void CPktDispatcher::PktNotifyDiscoveryResponse(CSocket* sock) {
    // An unreachable report is no sign of a device at that address, so discovery never sees it.
    if (sock->IsUnreachable()) return;
    SInt32 taken = CInternet::AskEveryMap(this, [sock](CInternet* map) { return map->ReceivePktByDiscovery(sock); });
    if (taken == 0 && (gDebugFlags & kDebugDiscovery) != 0) {
        Str255 from;
        CNodeAddr::GetPktAddressStr(sock, from);
        gDebug->Printf(" Discovery Pkt not handled from %#s\r", from);
    }
}

void CPktDispatcher::PktNotifyBySourceAddress(CSocket* sock) {
    // The address goes first and the identifier is only the fallback, which still finds the device
    // when its reply comes from an address it is not indexed under.
    if (CInternet::AskEveryMap(this, [sock](CInternet* map) { return map->ReceivePktByAddress(sock); }) > 0) return;
    // Checked only after the offer by address, so devices there do get the unreachable report; one
    // that nobody took is dropped without a line and without a try by identifier.
    if (sock->IsUnreachable()) return;
    if (IsSNMP(sock)) {
        PktNotifyBySNMPPacketID(sock);
    } else if (IsICMP(sock)) {
        PktNotifyByICMPPacketID(sock);
    } else {
        // Other datagrams have no identifier to go by here, so the address was their only chance.
        Str255 from;
        CNodeAddr::GetPktAddressStr(sock, from);
        gDebug->Printf(" Pkt not handled from %#s, port/type %u\r", from, UInt32(sock->GetType()));
    }
}

void CPktDispatcher::PktNotifyBySNMPPacketID(CSocket* sock) {
    XAssert(IsSNMP( sock));
    SInt32 requestID = 0, errorStatus = 0, errorIndex = 0;
    // The datagram is parsed only for its request identifier; the error status and index are
    // filled in but not used for routing.
    SInt32 err = USNMPReader::SpecifyReply(sock->GetPkt(), sock->GetLength(), &requestID, &errorStatus, &errorIndex);
    // The sender's text only for a line: this is every SNMP reply's path.
    Str255 from;
    if (err != 0) {
        CNodeAddr::GetPktAddressStr(sock, from);
        gDebug->Printf("CPktDispatcher::NotifyBySNMPPacketID() -- error parsing unhandled SNMP pkt from %#s. "
                       "err = %d\r",
                       from, err);
        return;
    }
    // An identifier of 0 is treated as none, and the maps are not asked about it.
    if (requestID == 0) {
        CNodeAddr::GetPktAddressStr(sock, from);
        gDebug->Printf(" SNMP pkt not handled from %#s, ID = 0\r", from);
        return;
    }
    auto byID = [sock, requestID](CInternet* map) { return map->ReceivePktByID(sock, requestID); };
    if (CInternet::AskEveryMap(this, byID) > 0) return;
    if (sock->IsUnreachable()) return;
    CNodeAddr::GetPktAddressStr(sock, from);
    gDebug->Printf(" SNMP pkt not handled from %#s, ID = %lx\r", from, requestID);
}

// Identifier 0 does not get this far, because HandlePacket has already sent it to discovery. An
// identifier of 0x8001 is offered as 32769, not as -32767.
void CPktDispatcher::PktNotifyByICMPPacketID(CSocket* sock) {
    XAssert(IsICMP(sock));
    // The echo identifier is 16 bits without a sign: 0x8000 and up must
    // not become negative request identifiers.
    SInt32 id = SInt32(UInt32(sock->GetType()));
    if (CInternet::AskEveryMap(this, [sock, id](CInternet* map) { return map->ReceivePktByID(sock, id); }) > 0) return;
    Str255 from;
    CNodeAddr::GetPktAddressStr(sock, from);
    gDebug->Printf(" ICMP pkt not handled from %#s, ID = %lx\r", from, id);
}

// ---------------------------------------------------------------------------
// Probe results

void CPktDispatcher::HandleTCPInfo(TCPProbeInfo* info) {
    SKNodeAddr addr;
    // The probe result carries a bare IPv4 address; it is wrapped as a node address because the
    // maps look devices up by that type. The wrapper is local to this call, so it must not be kept
    // by pointer.
    addr->SetNodeAddr(kIPTransport, info->ipAddr);
    TCPNotifyStatus(addr, info);
}

void CPktDispatcher::TCPNotifyStatus(CNodeAddr* tcpAddr, TCPProbeInfo* info) {
    XAssert(tcpAddr);
    auto byAddress = [tcpAddr, info](CInternet* map) { return map->ReceiveTCPStatus(tcpAddr, info); };
    // Interim and final results both come this way, and a result that no device accepts has no
    // second route: it only leaves a debug line.
    if (CInternet::AskEveryMap(this, byAddress) > 0) return;
    Str255 text;
    tcpAddr->GetString(text);
    gDebug->Printf(" TCP status report not handled from %#s, port %u, status %d\r", text, UInt32(info->port),
                   SInt32(info->status));
}
