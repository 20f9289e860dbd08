// The sockets the whole program shares, and the echo payload.
//
// Probes, network discovery, name resolution, the trap dispatcher and the
// remote-access server open no sockets of their own: they send through
// these operations and become dependents of the shared envelopes, which
// broadcast 0x7000 with the real socket for every datagram received. The
// identifiers, copied into each real socket so a received datagram tells
// which socket it came through:
//
//     1 AppleTalk DDP          cDDPSocket       opens on the first send
//     2 UDP                    cUDPSocket       opens on the first send
//     3 alternate UDP          cUDPSocketAlt    opens on the first send
//     4 ICMP echo              cICMPSocket      opens on the first send
//     5 SNMP traps, port 162   cUDPTrapSocket   opens for its first dependent
//     6 a UDP listener opened on demand on a port of its own
//     7 the listener on the second, user-chosen trap port
//
// The trap sockets (5 and 7) ask the kernel for a receive buffer of
// kTrapReceiveBufferBytes when they open: traps come in bursts that the
// loop must ride out. Where it grants less, one debug line says so, with
// the size it got.
//
// Initialize (after the platform's networking is set up) opens nothing. A socket that cannot be opened is reported
// once, to the error reporter (if any) and, for the five shared sockets,
// as a "dbug" event line; it then stays silent until closed. Listeners are
// shared by port: every collaborator naming the same port gets the same
// one, and its socket closes when the last of them cancels.
//
// Poll reads the sockets in the order above. A receive error of one socket
// is caught and logged there, so that it cannot starve the sockets after
// it or the rest of the server-core poll.
#pragma once

#include "CSocketEnvelope.h"

class CList;
class XWaitSet;
class CNetworkServicesBase;
class CSocketLogDispatcher;

class CNetworkServices {
public:
    enum : SInt32 {
        kDDPSocketID = 1,
        kUDPSocketID = 2,
        kUDPAltSocketID = 3,
        kICMPSocketID = 4,
        kUDPTrapSocketID = 5,
        kUDPCustomSocketID = 6,
        kUDPTrapAltSocketID = 7
    };
    enum : UInt16 { kTrapPort = 162, kATEchoSocket = 4, kATEchoDDPType = 4 };
    enum : UInt8 { kAEPEchoRequest = 1, kEchoPollMark = 'r', kEchoDiscoveryMark = 'd' };
    enum : SInt32 { kMaxEchoDataLen = 150, kMinEchoDataLen = 20 };
    // About a second of 50,000 small traps a second (the kernel counts
    // some 800 bytes for each, with its own overhead in the other half).
    enum : SInt32 { kTrapReceiveBufferBytes = 32 << 20 };

    // `reporter` (the GUI application's alerts; none in the daemon) is
    // owned from here on and handed to every envelope.
    static void Initialize(CSocketError* reporter = nullptr);
    static void Destroy();
    static void Poll();
    // What makes Poll have work: each shared socket's and listener's waits.
    static void AddWaits(XWaitSet& wait);

    static void SendAT_DDP(UInt32 addr, const void* data, UInt16 len, UInt16 ddpType);
    static void SendIP_UDP(UInt32 addr, const void* data, UInt16 len, UInt16 port);
    static void SendIP_UDP_Alt(UInt32 addr, const void* data, UInt16 len, UInt16 port);
    static void SendIP_ICMP(UInt32 addr, const void* data, UInt16 len, UInt16 id);
    // An AppleTalk echo request to the echo socket of the device's node:
    // the payload's byte 1 is "r" (a device poll) or "d" (discovery) while
    // it is sent. A request to node 255 (broadcast) is not sent.
    static void SendAT_DDP_Echo(UInt32 addr);
    static void SendAT_DDP_Echo_Discovery(UInt32 addr);
    static void SendIP_ICMP_Echo(UInt32 addr, UInt16 id);
    static void SendIP_ICMP_Echo_Discovery(UInt32 addr);

    static void DependsOnAT_DDP(CCollaborator* aCollab);
    static void DependsOnIP_UDP(CCollaborator* aCollab);
    static void DependsOnIP_UDP_Alt(CCollaborator* aCollab);
    static void DependsOnIP_ICMP(CCollaborator* aCollab);
    static void DependsOnIP_UDPTraps(CCollaborator* aCollab);
    static void CancelIP_UDPTraps(CCollaborator* aCollab);
    static void DependsOnIP_UDPTrapsAlternate(CCollaborator* aCollab, UInt16 udpPort);
    static void CancelIP_UDPTrapsAlternate(CCollaborator* aCollab, UInt16 udpPort);
    static Boolean IsCreatedIP_UDPTrapsAlternate(UInt32 addr, UInt16 udpPort);

    // The listener on `port` (made and opened when there is none); the
    // collaborator becomes its dependent. Asking twice for the same
    // collaborator is an assertion. `group` is joined only when it lies in
    // 224.0.0.0/4 (any other value, 0 included, listens without joining);
    // the listener joins a group once, whatever number of collaborators
    // name it, and leaves it with the last of them (CancelIP_UDP_Custom
    // with the same group). A join that fails (no multicast route) is a
    // "dbug" event line naming group, port and error; the listener goes on
    // receiving unicast, and the next collaborator naming the group tries
    // again.
    static CSocketEnvelope* DependsOnIP_UDP_Custom(CCollaborator* aCollab, UInt32 group, UInt16 port, SInt32 id);
    static void CancelIP_UDP_Custom(CCollaborator* aCollab, UInt32 group, UInt16 port);
    // The same by the listener DependsOnIP_UDP_Custom returned: also one
    // whose socket could not be opened (and so answers port 0).
    static void CancelIP_UDP_Custom(CCollaborator* aCollab, CSocketEnvelope* sock);
    // How many collaborators hold the listener of port in group (0 when it
    // has not joined it).
    static SInt32 CountMulticastMembers(UInt16 port, UInt32 group);
    static Boolean IsCreatedIP_UDP_Custom(UInt32 addr, UInt16 port);
    // By the port the listener's socket is bound to; the address is not
    // compared. NULL for port 0.
    static CSocketEnvelope* FindIP_UDP_Custom(UInt32 addr, UInt16 port);
    // Sends from the listener bound to `localPort`; false without one.
    static Boolean SendIP_UDP_Custom(UInt16 localPort, UInt32 addr, const void* data, UInt16 len, UInt16 port);

    static CSocketEnvelope* GetDDPSocket() { return cDDPSocket; }
    static CSocketEnvelope* GetUDPSocket() { return cUDPSocket; }
    static CSocketEnvelope* GetUDPSocketAlt() { return cUDPSocketAlt; }
    static CSocketEnvelope* GetICMPSocket() { return cICMPSocket; }
    static CSocketEnvelope* GetUDPTrapSocket() { return cUDPTrapSocket; }
    static CList* GetCustomListeners() { return cCustomListeners; }
    static Boolean IsIPAvailable() { return TRUE; }
    static Boolean IsAppleTalkAvailable() { return TRUE; }

    // The machine's own addresses, from the platform object. The first two
    // return its error code (0 for none).
    static SInt32 GetAppleTalkAddress(UInt16* net, UInt8* node, UInt16* routerNet, UInt8* routerNode);
    static SInt32 GetIPAddress(UInt32* addr, UInt32* mask);
    // True on success.
    static Boolean GetEthernetAddressIP(UInt8* addr);
    // True when the query succeeded and there is a router.
    static Boolean GetIPRouterAddress(UInt32* addr);
    // The number of addresses filled in.
    static SInt32 GetDNSServerList(UInt32* addrs, SInt32 max);

    static void InitEchoData();
    static void DestroyEchoData();
    static const unsigned char* GetEchoData() { return cEchoData; }
    static UInt16 GetEchoDataLen() { return cEchoDataLen; }

    // Debug switches: while off, the shared and alternate UDP sockets, or
    // the DDP socket, send nothing.
    static Boolean cUDPEnabled;
    static Boolean cDDPEnabled;

private:
    static CSocketEnvelope* MakeEnvelope(CSocketEnvelope::SocketProto proto, UInt16 port, SInt32 id, Boolean logged);
    static void SendEcho(UInt32 addr, UInt8 mark);
    static void DependOn(CCollaborator* aCollab, CSocketEnvelope* envelope, const char* name);
    static void PollOne(CSocket* socket);
    // Asks for the trap sockets' receive buffer; says when refused.
    static void SizeTrapSocket(CSocketEnvelope* envelope);
    static void JoinGroup(CCollaborator* aCollab, CSocketEnvelope* sock, UInt32 group);
    static void LeaveGroup(CCollaborator* aCollab, CSocketEnvelope* sock, UInt32 group);

    static CNetworkServicesBase* cNetServices;
    static CSocketLogDispatcher* cSocketLog;
    static CSocketError* cSocketError;
    static CSocketEnvelope* cDDPSocket;
    static CSocketEnvelope* cUDPSocket;
    static CSocketEnvelope* cUDPSocketAlt;
    static CSocketEnvelope* cICMPSocket;
    static CSocketEnvelope* cUDPTrapSocket;
    static CList* cCustomListeners;
    static unsigned char* cEchoData;
    static UInt16 cEchoDataLen;
};
