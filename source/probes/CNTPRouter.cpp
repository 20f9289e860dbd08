/*
 * Asks a time server for its time only to see that it answers and how fast. Send writes the
 * current seconds into the transmit stamp and files them in itsHistory; ParsePacket reads them
 * back from the originate stamp and looks up when that request left. The server's own time is not
 * read.
 */
#include "CNTPRouter.h"

#include <new>

#include "CNetworkServices.h"
#include "CSocket.h"
#include "UProbeParams.h"
#include "XApplicationFlags.h"
#include "XByteOrder.h"
#include "XPlatform.h"

namespace {
// Leap indicator 3 (clock not synchronised), version 2, mode 3 (client).
constexpr UInt8 kClientHeader = 0xD3;
// Only the first four bytes of each 8-byte stamp, its seconds, are used; the fraction sent stays
// 0.
constexpr SInt32 kOriginateOffset = 24;
constexpr SInt32 kTransmitOffset = 40;
}  // namespace

CRouter* CNTPRouter::Alloc() {
    CNTPRouter* router = new (std::nothrow) CNTPRouter;
    XThrowIfNULL(router);
    router->itsHistory.ClearAll();
    return router;
}

UInt16 CNTPRouter::GetProbePort() { return UProbeParams::GetProbePort(this, kDefaultPort); }

void CNTPRouter::Send(SInt16, SInt16) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "nodeAddr");
    unsigned char request[kRequestSize] = {};
    request[0] = kClientHeader;
    UInt32 seconds = XDateTime(XDateTime::kNow).GetSeconds();
    PutBE32(request + kTransmitOffset, seconds);
    // Whole seconds are the key, so two requests within one second carry the same identifier.
    itsHistory.SetIdentifier(seconds);
    if (gDebugFlags & kDebugPolling) {
        DebugMessage();
        gDebug->Printf("Send NTP request %lu\r", seconds);
    }
    CNetworkServices::SendIP_UDP(addr->GetAddress(), request, kRequestSize, GetProbePort());
}

Boolean CNTPRouter::ParsePacket(CSocket* sock) {
    XAssertText(sock, "sock");
    if (!IsReplyFromPort(sock, GetProbePort())) return FALSE;
    // Below 48 bytes there is no originate time stamp to read.
    if (sock->GetLength() < kMinReplySize || sock->GetLength() > kMaxReplySize) return FALSE;
    UInt32 originate = GetBE32(sock->GetPkt() + kOriginateOffset);
    // The history's empty slots hold identifier 0: a 0 names no request.
    XTimeStamp sent;
    if (originate != 0) sent = itsHistory.GetTimestamp(originate);
    if (originate != 0 && sent.IsValid()) {
        TakeRoundTrip(&itsHistory, sent, sock);
    } else {
        gDebug->Printf("CNTPRouter::ParsePacket - unknown packet id\r");
    }
    return TRUE;
}
