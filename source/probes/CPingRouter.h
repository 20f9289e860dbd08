// The ping probe's device kind (probe type com.quillbay.ping): every
// request of a poll cycle is an ICMP echo request to an IP device or an
// AppleTalk echo request to the echo socket of an AppleTalk device;
// devices of other transports get nothing and their cycles fail.
//
// ICMP requests go through the program's shared raw echo socket
// (CNetworkServices::SendIP_ICMP_Echo), carrying the low 16 bits of the
// device's request identifier as the echo identifier: a new identifier
// (a multiple of 16) for each cycle, one more for each re-send. A reply
// counts when its identifier belongs to the present cycle (equal apart
// from the low four bits); it is routed here by its sender or, from
// another address, by that identifier, which the device claims on its
// node list for the cycle. A reply's round-trip time goes into the
// device's 'Ping' record (CPingTimeInfo), made on the first reply; the
// identifier stays current after a reply, so a copy of it or a late
// reply of the same cycle is accepted again and counted as a duplicate.
// An AppleTalk echo reply counts as it comes, without a time.
//
// Replies from earlier cycles, from before the first request and of any
// other kind are refused and change nothing. Main thread only.
#pragma once

#include "CFakeRouter.h"
#include "RPacketHistory.h"

class CPingRouter : public CFakeRouter {
public:
    // The echo identifiers of one cycle: their low four bits count the
    // re-sends.
    static constexpr UInt32 kEchoIDMask = 0xFFF0;

    // A new, uninitialised device of this kind (the registered allocator),
    // with its request history cleared.
    static CRouter* Alloc();
    void IRouter(CNodeList* list, RProbeTypeID type) override;

    void Send(SInt16 retry, SInt16 maxReqs) override;
    Boolean ParsePacket(CSocket* sock) override;
    // Whether the low 16 bits of id answer the present cycle.
    Boolean AcceptPacketID(SInt32 id) override;
    void InformUpdate() override;
    // The device's information text without script output: a ping device
    // runs no script.
    void PrintLongInfo(CStream* s) override;

    // Records a reply's round-trip time in the 'Ping' record, making the
    // record when the device has none.
    void UpdatePingRTT(UInt16 id, UInt32 milliseconds);

    const RPacketHistory& GetPacketHistory() const { return itsHistory; }

protected:
    ~CPingRouter() override = default;

private:
    RPacketHistory itsHistory;
};
