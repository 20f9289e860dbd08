// The ICMP echo socket of the server core: ping probes, the SNMP probe's
// echo fall-back and network discovery send through it (the shared ICMP
// envelope makes it on the first echo request).
//
// The work is done by an ICMPSocket made by the socket factory (a raw
// socket from the privileged helper); the socket owns it. Requests to
// 127.0.0.0 to 127.0.0.255 never leave: while the class-wide loop-back
// switch is on (the default) the next Receive answers the last of them
// itself with a round-trip time of 0; with it off they get no answer.
//
// After Receive the packet fields mean: source = the replying address,
// packet type = the echo identifier, round-trip time in milliseconds,
// packet length 0 (the reply's data is not kept); the time stamp is not
// set. A destination-unreachable message about a datagram the shared UDP
// socket sent comes out as that socket's own report does: unreachable
// flag set, source = the datagram's destination, packet type = its
// destination port, length and round-trip time 0. IICMPSocket raises the factory's error when the raw socket cannot
// be had (the helper's negative result, -1 without a helper), -108 when
// there is no implementation.
#pragma once

#include "CSocket.h"

class ICMPSocket;

class CICMPSocket : public CSocket {
public:
    void IICMPSocket();
    void Dispose() override;

    // `data` is the echo data (at least 16 bytes); `id` the identifier.
    void Send(UInt32 addr, const void* data, UInt16 len, UInt16 id) override;
    CSocket* Receive() override;
    Boolean IsUnreachable() override { return itsUnreachable; }
    // Work at once while a loop-back answer or an unreachable report is
    // held; else the raw socket's descriptor.
    void AddWaits(XWaitSet& wait) override;

    static Boolean GetICMPLoopback() { return cICMPLoopback; }
    static void SetICMPLoopback(Boolean on) { cICMPLoopback = on; }

    ICMPSocket* GetICMPImplementation() const { return itsImpl; }

private:
    // Takes the next unreachable report of the implementation about the
    // shared UDP socket's datagrams into the packet fields.
    Boolean TakeUnreachable();

protected:
    ~CICMPSocket() override = default;

    ICMPSocket* itsImpl = nullptr;
    UInt32 itsLoopbackAddr = 0;
    UInt16 itsLoopbackID = 0;
    Boolean itsUnreachable = FALSE;

    static Boolean cICMPLoopback;
};
