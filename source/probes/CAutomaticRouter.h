// The device kind that finds out how a device is to be polled (probe type
// com.quillbay.automatic: the default kind, and the one auto-discovery
// gives the devices it adds).
//
// Each poll cycle sends SNMP system-information requests (a GetNext of the
// system group and the interface, bridge and Ethernet markers) with the
// device's community (the default of new devices when it has none), on
// the timer's schedule of first request and re-sends, each re-send with
// the next request identifier. The first valid reply to the present cycle
// makes the map replace the device by one of probe type
// com.quillbay.snmp; a cycle whose every request is lost, or an ICMP
// destination-unreachable answer to a request (CSocket::IsUnreachable),
// makes it a ping device (com.quillbay.ping). The replacement keeps the
// unique ID, names, address, community (the one that was asked: a device
// without one takes the default), statistics and recipients
// (CRouter::ChangeProtocol); this device is disposed during the call that
// decided it, so nothing may touch it after SpawnNewRouter or
// InformStatusDown.
//
// The device itself never reports down, up or a threshold: it counts no
// requests and no losses, and its poll ignores the hold-off. A reply is
// taken once: any SNMP datagram it reads ends the present identifier, so
// a copy, or a reply after a stray datagram, is refused. Replies from
// another address reach it by request identifier, which it claims on its
// node list for the cycle.
//
// Failures: an SNMP request that cannot be encoded is thrown out of
// SendSNMP; Poll catches it, writes it to the debug output under the
// device's name and goes on, so one device never ends a turn of the map.
// Main thread only.
#pragma once

#include "CRouter.h"
#include "RPacketHistory.h"

class CAutomaticRouter : public CRouter {
public:
    // Request identifiers of one cycle: their low four bits count the
    // re-sends.
    static constexpr UInt32 kRequestIDMask = 0xFFFFFFF0;

    // A new, uninitialised device of this kind (the registered allocator),
    // with its request history cleared.
    static CRouter* Alloc();
    // The tried probe type becomes com.quillbay.snmp.
    void IRouter(CNodeList* list, RProbeTypeID type) override;

    void Poll() override;
    UInt32 GetWakeTick(UInt32 now) const override;
    // SNMP requests while SNMP is being tried; nothing otherwise.
    void Send(SInt16 retry, SInt16 maxReqs) override;
    // Never changes the status: an unreachable answer to a request makes
    // the device a ping device (refused), a valid reply an SNMP device
    // (accepted); anything else is refused.
    Boolean Receive(CSocket* sock) override;
    Boolean ParsePacket(CSocket* sock) override;
    Boolean AcceptPacketID(SInt32 id) override;
    // SNMP failed: the device becomes a ping device.
    void InformStatusDown() override;

    // The map's replacement of this device by one of the tried probe type;
    // NULL when the map refused (the device stays), else the new device
    // (this one is then gone).
    virtual CRouter* SpawnNewRouter();
    // Encodes and sends one system-information request; an encoding
    // failure is thrown with its code.
    virtual void SendSNMP(SInt16 retry);
    // True when the datagram is an SNMP reply to the present request.
    virtual Boolean ParseSNMP(CSocket* sock);
    virtual void DebugSendSNMPMesg();
    virtual void DebugReceiveSNMPMesg();

    RProbeTypeID GetTriedProbeType() const { return itsTriedType; }
    const RPacketHistory& GetPacketHistory() const { return itsHistory; }

protected:
    ~CAutomaticRouter() override = default;

private:
    // Whether the unreachable report answers one of this device's
    // requests.
    Boolean IsUnreachableRequest(CSocket* sock);
    Boolean IsTryingSNMP() const;

    RProbeTypeID itsTriedType;
    RPacketHistory itsHistory;
};
