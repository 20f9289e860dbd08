/*
 * Keeps the sockets that the program shares and the UDP listeners it opens on demand. Initialize
 * makes five envelopes (DDP, two UDP, ICMP and traps) and an empty listener list, and must run
 * before anything is sent, polled or depended on. Collaborators become dependents of an envelope
 * and are told of its datagrams when Poll runs; AddWaits gives the main loop what to wait on
 * between polls. The trap port and the listeners live only as long as they have dependents, so
 * each DependsOn call on them needs its Cancel. The state is static, and Destroy ends it.
 */
#include "CNetworkServices.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "CList.h"
#include "CNetSocketFactory.h"
#include "CNetworkServicesX.h"
#include "CNetworkSoftware.h"
#include "CNodeAddr.h"
#include "CSocketLog.h"
#include "CUDPSocket.h"
#include "UString.h"
#include "XMemory.h"
#include "XSocketUDP.h"

// These two switches hold back only the shared DDP and UDP sends, which then return without an
// error. ICMP, the on-demand listeners and Poll do not look at them.
Boolean CNetworkServices::cUDPEnabled = TRUE;
Boolean CNetworkServices::cDDPEnabled = TRUE;
CNetworkServicesBase* CNetworkServices::cNetServices = nullptr;
CSocketLogDispatcher* CNetworkServices::cSocketLog = nullptr;
CSocketError* CNetworkServices::cSocketError = nullptr;
CSocketEnvelope* CNetworkServices::cDDPSocket = nullptr;
CSocketEnvelope* CNetworkServices::cUDPSocket = nullptr;
CSocketEnvelope* CNetworkServices::cUDPSocketAlt = nullptr;
CSocketEnvelope* CNetworkServices::cICMPSocket = nullptr;
CSocketEnvelope* CNetworkServices::cUDPTrapSocket = nullptr;
CList* CNetworkServices::cCustomListeners = nullptr;
unsigned char* CNetworkServices::cEchoData = nullptr;
UInt16 CNetworkServices::cEchoDataLen = 0;

namespace {
// The collaborators holding each listener's membership of each group, by
// port and group: the kernel refuses a second join of one group on one
// socket, and a group is left only with its last holder.
std::map<std::pair<UInt16, UInt32>, std::vector<CCollaborator*>> gMemberships;
}  // namespace

// ---------------------------------------------------------------------------
// Start-up and shut-down

void CNetworkServices::Initialize(CSocketError* reporter) {
    XAssert(CNetworkSoftware::IsInited());
    cNetServices = CNetworkServicesFactory::CreateNetworkServices();
    XAssert(cNetServices);
    // The log and the reporter must be set before the envelopes are made, because MakeEnvelope
    // passes both on. The reporter belongs to this class from here on: Destroy lets it go.
    cSocketLog = New<CSocketLogDispatcher>(&CSocketLogDispatcher::ISocketLogDispatcher);
    cSocketError = reporter;
    cDDPSocket = MakeEnvelope(CSocketEnvelope::kSocketProtoDDP, 0, kDDPSocketID, TRUE);
    cUDPSocket = MakeEnvelope(CSocketEnvelope::kSocketProtoUDP, 0, kUDPSocketID, TRUE);
    cUDPSocketAlt = MakeEnvelope(CSocketEnvelope::kSocketProtoUDP, 0, kUDPAltSocketID, TRUE);
    cICMPSocket = MakeEnvelope(CSocketEnvelope::kSocketProtoICMP, 0, kICMPSocketID, TRUE);
    cUDPTrapSocket = MakeEnvelope(CSocketEnvelope::kSocketProtoUDP, kTrapPort, kUDPTrapSocketID, TRUE);
    cCustomListeners = New<CList>(&CList::IList);
    InitEchoData();
    // Device addresses ask here whether an IP address can be specified.
    CNodeAddr::SetIPAvailableCheck(&CNetworkServices::IsIPAvailable);
}

CSocketEnvelope* CNetworkServices::MakeEnvelope(CSocketEnvelope::SocketProto proto, UInt16 port, SInt32 id,
                                                Boolean logged) {
    CSocketEnvelope* e = New<CSocketEnvelope>(&CSocketEnvelope::ISocketEnvelope, proto, port);
    // Listeners get no log: a listener that cannot open is the business of
    // the probe that asked for it, not a start-up error.
    if (logged) e->SetSocketLog(cSocketLog);
    e->SetSocketError(cSocketError);
    e->SetSocketID(id);
    return e;
}

void CNetworkServices::Destroy() {
    // The envelopes and listeners go first because they were given the error reporter and the log,
    // which must outlive them.
    CObject::ForgetCObject(&cDDPSocket);
    CObject::ForgetCObject(&cUDPSocket);
    CObject::ForgetCObject(&cUDPSocketAlt);
    CObject::ForgetCObject(&cICMPSocket);
    CObject::ForgetCObject(&cUDPTrapSocket);
    if (cCustomListeners) {
        cCustomListeners->DisposeItems();
        CObject::ForgetCObject(&cCustomListeners);
    }
    // The entries describe sockets that are gone. Left behind, they would make a later JoinGroup
    // believe the group was already joined and skip the kernel's join.
    gMemberships.clear();
    CObject::ForgetCObject(&cSocketError);
    CObject::ForgetCObject(&cSocketLog);
    CObject::ForgetCObject(&cNetServices);
    DestroyEchoData();
    CNodeAddr::SetIPAvailableCheck(nullptr);
}

// ---------------------------------------------------------------------------
// Polling

void CNetworkServices::Poll() {
    XAssert(cDDPSocket);
    PollOne(cDDPSocket);
    PollOne(cUDPSocket);
    PollOne(cUDPSocketAlt);
    PollOne(cICMPSocket);
    PollOne(cUDPTrapSocket);
    // By index, re-reading the count: a dependent may cancel a listener
    // while it is told about another one's datagram.
    for (SInt32 i = 1; i <= cCustomListeners->GetNumItems(); ++i)
        PollOne(static_cast<CSocket*>(cCustomListeners->NthItem(i)));
}

void CNetworkServices::AddWaits(XWaitSet& wait) {
    // Null pointers are passed over, so this can be asked before Initialize has made the sockets,
    // whereas Poll asserts that the DDP envelope exists.
    for (CSocket* socket : {cDDPSocket, cUDPSocket, cUDPSocketAlt, cICMPSocket, cUDPTrapSocket})
        if (socket) socket->AddWaits(wait);
    if (cCustomListeners)
        for (SInt32 i = 1; i <= cCustomListeners->GetNumItems(); ++i)
            static_cast<CSocket*>(cCustomListeners->NthItem(i))->AddWaits(wait);
}

void CNetworkServices::PollOne(CSocket* socket) {
    try {
        socket->Poll();
    } catch (...) {
        // One socket's failure is that socket's: the others, and the rest
        // of the server-core poll, run on.
        XCatchLog();
        gDebug->Printf("CNetworkServices::Poll - error %ld on socket %ld port %u\r", XCaughtException(),
                       socket->GetSocketID(), socket->GetSocketPortNum());
    }
}

// ---------------------------------------------------------------------------
// Sending

void CNetworkServices::SendAT_DDP(UInt32 addr, const void* data, UInt16 len, UInt16 ddpType) {
    XAssert(cDDPSocket);
    if (cDDPEnabled) cDDPSocket->Send(addr, data, len, ddpType);
}

void CNetworkServices::SendIP_UDP(UInt32 addr, const void* data, UInt16 len, UInt16 port) {
    XAssert(cUDPSocket);
    if (cUDPEnabled) cUDPSocket->Send(addr, data, len, port);
}

void CNetworkServices::SendIP_UDP_Alt(UInt32 addr, const void* data, UInt16 len, UInt16 port) {
    XAssert(cUDPSocketAlt);
    if (cUDPEnabled) cUDPSocketAlt->Send(addr, data, len, port);
}

void CNetworkServices::SendIP_ICMP(UInt32 addr, const void* data, UInt16 len, UInt16 id) {
    XAssert(cICMPSocket);
    cICMPSocket->Send(addr, data, len, id);
}

void CNetworkServices::SendAT_DDP_Echo(UInt32 addr) {
    XAssert(cDDPSocket);
    XAssert(cEchoData != NULL);
    XAssert(cEchoDataLen >= 2);
    XAssert(cEchoData[0] == kAEPEchoRequest);
    // The address holds net, node and socket from the top: 0x0001FF04 is net 1, node 255, socket
    // 4. Node 255 is the broadcast node, so that echo is logged and not sent. The discovery call
    // goes straight to SendEcho and does not make this test.
    if (((addr >> 8) & 0xFF) == 255) {
        gDebug->Printf("AT Echo to broadcast address: %lu/%lu/%lu\r", addr >> 16, 255, 4);
        return;
    }
    SendEcho(addr, kEchoPollMark);
}

void CNetworkServices::SendAT_DDP_Echo_Discovery(UInt32 addr) { SendEcho(addr, kEchoDiscoveryMark); }

void CNetworkServices::SendEcho(UInt32 addr, UInt8 mark) {
    // The echo server returns the payload unchanged, so this byte tells a
    // device poll's reply from network discovery's.
    unsigned char saved = cEchoData[1];
    // Byte 1 is the first byte of the version text, in the one buffer that ICMP echoes send too.
    // It is therefore put back after the send, and also when the send throws.
    cEchoData[1] = mark;
    try {
        // The low byte is replaced with the echo socket, so the request reaches the node's echoer
        // whatever socket the caller's address named.
        SendAT_DDP((addr & 0xFFFFFF00) | kATEchoSocket, cEchoData, cEchoDataLen, kATEchoDDPType);
    } catch (...) {
        cEchoData[1] = saved;
        throw;
    }
    cEchoData[1] = saved;
}

void CNetworkServices::SendIP_ICMP_Echo(UInt32 addr, UInt16 id) { SendIP_ICMP(addr, cEchoData, cEchoDataLen, id); }

// Discovery sends the id 0. The payload stays as it is, unlike the DDP echo, which changes its
// second byte.
void CNetworkServices::SendIP_ICMP_Echo_Discovery(UInt32 addr) { SendIP_ICMP_Echo(addr, 0); }

// ---------------------------------------------------------------------------
// Dependents of the shared sockets

void CNetworkServices::DependOn(CCollaborator* aCollab, CSocketEnvelope* envelope, const char* name) {
    XAssert(aCollab);
    XAssertText(envelope, name);
    aCollab->DependUpon(envelope);
}

void CNetworkServices::DependsOnAT_DDP(CCollaborator* aCollab) { DependOn(aCollab, cDDPSocket, "cDDPSocket"); }

void CNetworkServices::DependsOnIP_UDP(CCollaborator* aCollab) { DependOn(aCollab, cUDPSocket, "cUDPSocket"); }

void CNetworkServices::DependsOnIP_UDP_Alt(CCollaborator* aCollab) { DependOn(aCollab, cUDPSocketAlt, "cUDPSocketAlt"); }

void CNetworkServices::DependsOnIP_ICMP(CCollaborator* aCollab) { DependOn(aCollab, cICMPSocket, "cICMPSocket"); }

void CNetworkServices::DependsOnIP_UDPTraps(CCollaborator* aCollab) {
    XAssert(aCollab);
    XAssert(cUDPTrapSocket);
    // Read before the open, since afterwards the socket counts as opened either way; the receive
    // buffer is sized only by the call that opened it. The dependency is added last, so an open
    // that throws leaves no dependent behind.
    const Boolean wasOpened = cUDPTrapSocket->IsOpened();
    cUDPTrapSocket->CreateRealSocket();
    if (!wasOpened) SizeTrapSocket(cUDPTrapSocket);
    aCollab->DependUpon(cUDPTrapSocket);
}

void CNetworkServices::SizeTrapSocket(CSocketEnvelope* envelope) {
    auto* udp = dynamic_cast<CUDPSocketX*>(envelope->GetImplementation());
    // An envelope without a UDP implementation, or one whose system socket does not exist yet, has
    // no buffer to size and is left alone.
    if (udp == nullptr || udp->GetXSocket() == nullptr) return;
    const SInt32 granted = udp->GetXSocket()->SetReceiveBuffer(kTrapReceiveBufferBytes);
    if (granted >= kTrapReceiveBufferBytes) return;
    gDebug->Printf("Trap port %u: the kernel gave its socket a receive buffer of %ld bytes, not the %ld asked for; "
                   "a burst of traps may be dropped (net.core.rmem_max limits it)\r",
                   envelope->GetSocketPortNum(), granted, SInt32(kTrapReceiveBufferBytes));
}

void CNetworkServices::CancelIP_UDPTraps(CCollaborator* aCollab) {
    XAssert(aCollab);
    XAssert(cUDPTrapSocket);
    aCollab->CancelDependency(cUDPTrapSocket);
    // The last dependent to go closes the port, but the envelope stays, so a later
    // DependsOnIP_UDPTraps can open it again.
    if (cUDPTrapSocket->GetDependentCount() == 0) cUDPTrapSocket->CloseRealSocket();
}

void CNetworkServices::DependsOnIP_UDPTrapsAlternate(CCollaborator* aCollab, UInt16 udpPort) {
    XAssert(udpPort != 0);
    // The lookup has to come before DependsOnIP_UDP_Custom, which makes and opens the listener. An
    // envelope may be listed yet not open, after an earlier open that failed, so finding one is
    // not enough.
    CSocketEnvelope* before = FindIP_UDP_Custom(0, udpPort);
    const Boolean wasOpened = before != nullptr && before->IsOpened();
    CSocketEnvelope* sock = DependsOnIP_UDP_Custom(aCollab, 0, udpPort, kUDPTrapAltSocketID);
    if (!wasOpened) SizeTrapSocket(sock);
}

void CNetworkServices::CancelIP_UDPTrapsAlternate(CCollaborator* aCollab, UInt16 udpPort) {
    XAssert(udpPort != 0);
    CancelIP_UDP_Custom(aCollab, 0, udpPort);
}

Boolean CNetworkServices::IsCreatedIP_UDPTrapsAlternate(UInt32 addr, UInt16 udpPort) {
    return IsCreatedIP_UDP_Custom(addr, udpPort);
}

// ---------------------------------------------------------------------------
// UDP listeners opened on demand

CSocketEnvelope* CNetworkServices::DependsOnIP_UDP_Custom(CCollaborator* aCollab, UInt32 group, UInt16 port,
                                                          SInt32 id) {
    XAssert(aCollab);
    // There is one listener for a port, whatever the group. A later caller shares the first one's
    // envelope, and its id is then not used.
    CSocketEnvelope* sock = FindIP_UDP_Custom(0, port);
    if (sock == nullptr) {
        sock = MakeEnvelope(CSocketEnvelope::kSocketProtoUDP, port, id, FALSE);
        cCustomListeners->Append(sock);
    }
    XAssertText(sock && dynamic_cast<CSocketEnvelope*>(static_cast<CSocket*>(sock)),
                "(sock) && INSTANCEOF(sock, CSocketEnvelope)");
    // A collaborator can depend on a listener only once. To ask for another group on the same port
    // it must cancel first.
    XAssert(!sock->IsDependent( aCollab));
    // The envelope is already in the list here. If the open throws, it stays there without this
    // dependent, and the next call for the port finds it and tries again.
    sock->CreateRealSocket();
    // Joining needs the open socket, so it follows CreateRealSocket. A group that is not a
    // multicast address, such as 0, gives a plain unicast listener.
    if (CNodeAddr::MulticastIPAddress(group)) JoinGroup(aCollab, sock, group);
    aCollab->DependUpon(sock);
    return sock;
}

void CNetworkServices::JoinGroup(CCollaborator* aCollab, CSocketEnvelope* sock, UInt32 group) {
    UInt16 port = sock->GetPortSocket();
    // Looking up a missing key adds an empty holder list, which means "not joined yet". With two
    // collaborators on one port and group, the first call joins and the second only adds itself,
    // making the count 2; the group is dropped when both have left.
    std::vector<CCollaborator*>& holders = gMemberships[{port, group}];
    if (holders.empty()) {
        try {
            sock->AddMulticastIPAddr(group);
        } catch (...) {
            SInt32 error = XCaughtException();
            Str255 text;
            CNodeAddr::IP2String(group, text);
            gDebug->Printf("CNetworkServices: cannot join multicast group %#s on UDP port %u, error %ld\r", text,
                           port, error);
            if (cSocketLog)
                cSocketLog->Printf("Could not join multicast group %#s on UDP port %u (error %ld); listening to "
                                   "unicast only.",
                                   text, port, error);
            // The empty entry is removed so that the next collaborator tries the join again. The
            // error is not passed on: the caller still becomes a dependent and gets unicast
            // datagrams.
            gMemberships.erase({port, group});
            return;
        }
    }
    holders.push_back(aCollab);
}

void CNetworkServices::LeaveGroup(CCollaborator* aCollab, CSocketEnvelope* sock, UInt32 group) {
    auto it = gMemberships.find({sock->GetPortSocket(), group});
    // No entry means that the join failed, so there is nothing to leave.
    if (it == gMemberships.end()) return;
    std::vector<CCollaborator*>& holders = it->second;
    for (size_t i = 0; i < holders.size(); ++i) {
        if (holders[i] != aCollab) continue;
        holders.erase(holders.begin() + SInt32(i));
        break;
    }
    // This also covers a collaborator whose own join failed while a later one's succeeded: the
    // loop finds no entry of its own, and the group stays joined for the others.
    if (!holders.empty()) return;
    // Erased before the drop, so that a drop that fails is only logged and leaves no stale holder
    // list.
    gMemberships.erase(it);
    try {
        sock->DropMulticastIPAddr(group);
    } catch (...) {
        XCatchLog();
    }
}

SInt32 CNetworkServices::CountMulticastMembers(UInt16 port, UInt32 group) {
    auto it = gMemberships.find({port, group});
    return it == gMemberships.end() ? 0 : SInt32(it->second.size());
}

void CNetworkServices::CancelIP_UDP_Custom(CCollaborator* aCollab, UInt32 group, UInt16 port) {
    CSocketEnvelope* sock = FindIP_UDP_Custom(0, port);
    if (sock == nullptr) {
        gDebug->Printf("CNetworkServices::CancelIP_UDP_Custom -- unknown UDP socket. port = %u\r", port);
        return;
    }
    XAssert(sock->IsDependent( aCollab));
    // The group is left first, because cancelling the last dependency disposes the socket.
    if (CNodeAddr::MulticastIPAddress(group)) LeaveGroup(aCollab, sock, group);
    CancelIP_UDP_Custom(aCollab, sock);
}

void CNetworkServices::CancelIP_UDP_Custom(CCollaborator* aCollab, CSocketEnvelope* sock) {
    XAssert(sock->IsDependent( aCollab));
    aCollab->CancelDependency(sock);
    if (sock->GetDependentCount() == 0) {
        // Memberships go with the socket.
        UInt16 port = sock->GetPortSocket();
        // Entries are matched by port alone, so every group of this port goes. One left over would
        // keep a new listener on the same port from joining that group.
        for (auto it = gMemberships.begin(); it != gMemberships.end();)
            it = it->first.first == port ? gMemberships.erase(it) : std::next(it);
        cCustomListeners->Remove(sock);
        // This clears only the local pointer. A caller's own pointer to the envelope must not be
        // used after the last dependent has been cancelled.
        CObject::ForgetCObject(&sock);
    }
}

Boolean CNetworkServices::IsCreatedIP_UDP_Custom(UInt32 addr, UInt16 port) {
    CSocketEnvelope* sock = FindIP_UDP_Custom(addr, port);
    // A listed envelope is not proof of a working listener: it must also have an implementation
    // with a real socket type.
    return sock && sock->GetImplementation() && sock->GetImplementation()->GetSocketType() != CSocket::kNoSocketType;
}

// The address is ignored, since a listener serves its port for all addresses. Port 0 matches
// nothing, which is why the alternate trap calls assert a nonzero port: such a listener could not
// be found again to cancel it.
CSocketEnvelope* CNetworkServices::FindIP_UDP_Custom(UInt32, UInt16 port) {
    if (port == 0 || cCustomListeners == nullptr) return nullptr;
    for (SInt32 i = 1; i <= cCustomListeners->GetNumItems(); ++i) {
        CSocketEnvelope* sock = static_cast<CSocketEnvelope*>(cCustomListeners->NthItem(i));
        if (sock->GetSocketProto() == CSocketEnvelope::kSocketProtoUDP && sock->GetSocketPortNum() == port) return sock;
    }
    return nullptr;
}

Boolean CNetworkServices::SendIP_UDP_Custom(UInt16 localPort, UInt32 addr, const void* data, UInt16 len,
                                            UInt16 port) {
    CSocketEnvelope* sock = FindIP_UDP_Custom(0, localPort);
    if (sock == nullptr) {
        gDebug->Printf("SendIP_UDP_Custom:: can't find UDP socket with port %u\r", localPort);
        return FALSE;
    }
    // The listener on localPort is the sender, and port is the destination's. TRUE says that a
    // listener was found and Send returned, not that the datagram arrived.
    sock->Send(addr, data, len, port);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The machine's own addresses

SInt32 CNetworkServices::GetAppleTalkAddress(UInt16* net, UInt8* node, UInt16* routerNet, UInt8* routerNode) {
    return cNetServices->GetAppleTalkAddress(net, node, routerNet, routerNode);
}

SInt32 CNetworkServices::GetIPAddress(UInt32* addr, UInt32* mask) {
    return cNetServices->GetIPAddress(addr, mask);
}

Boolean CNetworkServices::GetEthernetAddressIP(UInt8* addr) {
    XAssert(addr);
    return cNetServices->GetEthernetAddress(addr) == 0;
}

Boolean CNetworkServices::GetIPRouterAddress(UInt32* addr) {
    // A router address of 0 counts as having none. The address is read only after the query has
    // reported success.
    return cNetServices->GetIPRouterAddress(addr) == 0 && *addr != 0;
}

SInt32 CNetworkServices::GetDNSServerList(UInt32* addrs, SInt32 max) { return cNetServices->GetDNSServerList(addrs, max); }

// ---------------------------------------------------------------------------
// The echo payload

void CNetworkServices::InitEchoData() {
    Str255 version;
    XGetApplicationVersionStr(version);
    Str255 text;
    UString::Printf(text, "Topowatcher %#s", version);
    // The byte before the text counts towards the 150.
    SInt32 n = text[0];
    // One byte is kept for the request code, so a limit of 150 leaves 149 bytes of text; longer
    // text is cut.
    if (n + 1 > kMaxEchoDataLen) n = kMaxEchoDataLen - 1;
    SInt32 len = n + 1;
    // Makes the length even. Text of 20 bytes gives 21 with the code byte, rounded up to 22, and
    // one '$' fills the gap unless the minimum length asks for more.
    len += len & 1;
    if (len < kMinEchoDataLen) len = kMinEchoDataLen;
    // Frees an earlier payload and zeroes its length, so a failed allocation below does not leave
    // an old length beside a null pointer.
    DestroyEchoData();
    cEchoData = reinterpret_cast<unsigned char*>(XNewPtr(len));
    XThrowIfNULL(cEchoData);
    cEchoDataLen = UInt16(len);
    cEchoData[0] = kAEPEchoRequest;
    std::memcpy(cEchoData + 1, text + 1, size_t(n));
    std::memset(cEchoData + 1 + n, '$', size_t(len - 1 - n));
}

void CNetworkServices::DestroyEchoData() {
    XForgetPtr(&cEchoData);
    cEchoDataLen = 0;
}
