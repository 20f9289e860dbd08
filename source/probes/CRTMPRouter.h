// The AppleTalk RTMP probe's device kind (probe type com.quillbay.rtmp):
// each request is a route data request (one byte, 3) sent as DDP type 5 to
// the RTMP socket (1) of the device's AppleTalk node. The router answers
// with its routing table as RTMP data (DDP type 1): a 4-byte header (its
// network, node-ID length and node ID) and tuples of 3 bytes (network,
// distance) or, with the top bit of the distance byte set, 6 bytes (range
// start, distance, range end, version).
//
// Every network at distance 0 (directly connected) other than 0 gets a
// link, whose interface ID is the range start shifted left 16 bits or-ed
// with the range end, holding the address (range low end, node 0). A range
// given end first is stored swapped under the ID of the values as given.
// Links are never removed: a network gone from the table keeps its link.
//
// Refused (the poll unanswered): another DDP type, 3 bytes or less, or a
// length that is not the header plus whole 3-byte steps. An extended tuple
// that does not fit the bytes left ends the parse. Main thread only.
#pragma once

#include "CRouter.h"

class CRTMPRouter : public CRouter {
public:
    enum : UInt8 { kRTMPSocket = 1, kRequestDDPType = 5, kDataDDPType = 1, kRouteDataRequest = 3 };
    enum : SInt32 { kHeaderLength = 4 };

    static CRouter* Alloc();
    void Send(SInt16 retry, SInt16 maxReqs) override;
    Boolean ParsePacket(CSocket* sock) override;

    // One tuple at `tuple` of the `left` bytes there: its range and
    // distance, and the next tuple; NULL when the tuple does not fit.
    static const unsigned char* ParseTuple(const unsigned char* tuple, SInt32 left, UInt16* netStart,
                                           UInt16* netEnd, SInt16* distance);
    // The link of one directly connected network, made when missing.
    void UpdateLink(UInt16 netLo, UInt16 netHi);

protected:
    ~CRTMPRouter() override = default;
};
