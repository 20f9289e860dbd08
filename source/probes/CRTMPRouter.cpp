/*
 * Asks an AppleTalk router for its routing table and keeps links for the networks it is directly
 * connected to. ParsePacket checks the datagram's type and length, then walks it with ParseTuple,
 * which returns the next position, or null to end the loop. UpdateLink finds or makes the link by
 * an ID built from the range, so repeated replies refresh the same links.
 */
#include "CRTMPRouter.h"

#include <new>
#include <utility>

#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CSocket.h"
#include "SKNetworkID.h"
#include "SKNodeAddr.h"
#include "XApplicationFlags.h"
#include "XByteOrder.h"
#include "XPlatform.h"

namespace {
constexpr UInt8 kExtendedFlag = 0x80;
constexpr SInt32 kTupleLength = 3;
constexpr SInt32 kExtendedTupleLength = 6;
}  // namespace

CRouter* CRTMPRouter::Alloc() {
    CRTMPRouter* router = new (std::nothrow) CRTMPRouter;
    XThrowIfNULL(router);
    return router;
}

void CRTMPRouter::Send(SInt16, SInt16) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "nodeAddr");
    // A map file can give the device an address of another kind.
    if (!addr->IsAppleTalk()) {
        if (gDebugFlags & kDebugPolling) {
            DebugMessage();
            gDebug->Printf("RTMP request not sent: no AppleTalk address\r");
        }
        return;
    }
    const UInt8 request = kRouteDataRequest;
    // The low byte of the address is the socket, so 0x00102A80 becomes 0x00102A01.
    CNetworkServices::SendAT_DDP((addr->GetAddress() & 0xFFFFFF00) | kRTMPSocket, &request, 1, kRequestDDPType);
}

// The six bytes 00 0A 80 00 14 82 give the range 10 to 20 at distance 0; the sixth byte is
// skipped. A null return may leave the start and distance already written.
const unsigned char* CRTMPRouter::ParseTuple(const unsigned char* tuple, SInt32 left, UInt16* netStart,
                                             UInt16* netEnd, SInt16* distance) {
    if (left < kTupleLength) return nullptr;
    *netStart = GetBE16(tuple);
    *distance = SInt16(tuple[2] & ~kExtendedFlag);
    if ((tuple[2] & kExtendedFlag) == 0) {
        *netEnd = *netStart;
        return tuple + kTupleLength;
    }
    if (left < kExtendedTupleLength) return nullptr;
    *netEnd = GetBE16(tuple + 3);
    return tuple + kExtendedTupleLength;
}

Boolean CRTMPRouter::ParsePacket(CSocket* sock) {
    XAssertText(sock, "sock");
    if (!sock->IsAT_DDP() || sock->GetType() != kDataDDPType) return FALSE;
    const SInt32 length = sock->GetLength();
    // A bare header of 4 bytes passes as an empty table. An extended tuple counts as two 3-byte
    // steps, so 10 bytes hold one extended or two short tuples.
    if (length <= kHeaderLength - 1 || (length - kHeaderLength) % kTupleLength != 0) return FALSE;
    const unsigned char* end = sock->GetPkt() + length;
    UInt16 start = 0, last = 0;
    SInt16 distance = 0;
    for (const unsigned char* p = sock->GetPkt() + kHeaderLength;
         (p = ParseTuple(p, SInt32(end - p), &start, &last, &distance)) != nullptr;) {
        if (gDebugFlags & kDebugPolling) gDebug->Printf("rtmp %d\r", SInt32(start));
        if (distance == 0 && start != 0) UpdateLink(start, last);
    }
    return TRUE;
}

void CRTMPRouter::UpdateLink(UInt16 netLo, UInt16 netHi) {
    // The range 10 to 20 gives 0x000A0014. A changed range gives another ID and so another link.
    const SInt32 id = SInt32((UInt32(netLo) << 16) | netHi);
    CLink* link = GetLinks()->LookupLink(id);
    if (link == nullptr && netHi < netLo)
        gDebug->Printf("CRTMPRouter::UpdateLink - netLo (%u) > netHi (%u)\r", UInt32(netLo), UInt32(netHi));
    // A range given end first is kept under the ID as given, so the next
    // reply finds the link again, and always holds the same address.
    if (netHi < netLo) std::swap(netLo, netHi);
    if (link == nullptr) {
        SKNetworkID netid;
        netid->SetNetworkAT(netLo, netHi);
        link = CreateLink(netid, UInt32(id));
        XAssertText(link, "link");
    }
    link->SetAgeFlagUpdated(TRUE);
    SKNodeAddr addr;
    addr->SetNodeAddr(kAppleTalkTransport, UInt32(netLo) << 16);
    link->AddLinkAddress(addr, 0);
}
