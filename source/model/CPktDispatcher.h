// The one packet dispatcher: every datagram the shared sockets receive and
// every TCP or URL probe result goes from here to the open maps.
//
// It is a dependent of the DDP, UDP, alternate UDP and ICMP envelopes and
// of the TCP and URL probe servers (never of the trap socket or of a
// listener), and every map (CInternet) is its dependent. Each datagram is
// classified (name binding, discovery reply, reply to a device poll) and
// offered to every map in the order they registered, whatever an earlier
// map answered; the answers are added up and 0 means nobody took it. A
// reply to a device poll is offered by the sender's address first and,
// when nobody took it, by the SNMP request identifier or ICMP echo
// identifier it carries. What nobody takes goes to the debug output.
//
// The dispatch runs inside the socket's broadcast: a map must not dispose
// the socket, and copies what it keeps of the datagram.
//
// Made on first use (DependsOnPktInfo) and kept while the program runs;
// Destroy ends it at shut-down.
#pragma once

#include "CCollaborator.h"

class CInternet;
class CNodeAddr;
class CSocket;
struct TCPProbeInfo;

class CPktDispatcher : public CCollaborator {
public:
    // Makes the dispatcher when there is none; then the map depends on it.
    static void DependsOnPktInfo(CInternet* map);
    static void Destroy();
    static CPktDispatcher* GetDispatcher() { return cDispatcher; }

    void IPktDispatcher();
    // 0x7000: a datagram (info: the socket that holds it); 0x7500 and
    // 0x7501: a probe result (info: its TCPProbeInfo); others ignored.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    static Boolean IsNameBinding(CSocket* sock);
    static Boolean IsSNMP(CSocket* sock);
    static Boolean IsICMP(CSocket* sock);
    static Boolean IsDNSDiscovery(CSocket* sock);
    static Boolean IsDiscoveryResponse(CSocket* sock);

protected:
    ~CPktDispatcher() override = default;

private:
    void HandlePacket(CSocket* sock);
    void HandleTCPInfo(TCPProbeInfo* info);
    void PktNotifyDiscoveryResponse(CSocket* sock);
    void PktNotifyBySourceAddress(CSocket* sock);
    void PktNotifyBySNMPPacketID(CSocket* sock);
    void PktNotifyByICMPPacketID(CSocket* sock);
    void TCPNotifyStatus(CNodeAddr* tcpAddr, TCPProbeInfo* info);

    static CPktDispatcher* cDispatcher;
};
