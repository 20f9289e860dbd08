/*
 * Builds status requests, matches replies to them by a 16-bit transaction ID and releases the
 * transactions the server answers. Send takes the ID from itsID and ParsePacket compares the
 * echoed ID with that same field, so a reply is judged only against the newest request. Requests
 * and releases begin alike: two leading bytes, the ID in big-endian order and the four mark bytes.
 */
#include "CKeyServerRouter.h"

#include <new>

#include "CNetworkServices.h"
#include "CSocket.h"
#include "UProbeParams.h"
#include "XByteOrder.h"
#include "XPlatform.h"

namespace {
const UInt8 kKSPMark[4] = {0x4B, 0x53, 0x50, 0x00};  // "KSP"
}  // namespace

CRouter* CKeyServerRouter::Alloc() {
    CKeyServerRouter* router = new (std::nothrow) CKeyServerRouter;
    XThrowIfNULL(router);
    return router;
}

UInt16 CKeyServerRouter::GetProbePort() { return UProbeParams::GetProbePort(this, kDefaultPort); }

void CKeyServerRouter::Send(SInt16 retry, SInt16) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "nodeAddr");
    // The initialiser zeroes the rest, so bytes 8 to 15 go out as 0.
    unsigned char request[kRequestSize] = {2, 1};
    PutBE16(request + 2, itsID.GetNextID(retry));
    for (int i = 0; i < 4; ++i) request[4 + i] = kKSPMark[i];
    CNetworkServices::SendIP_UDP(addr->GetAddress(), request, kRequestSize, GetProbePort());
}

void CKeyServerRouter::SendKSRelease(UInt16 transactionID) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "nodeAddr");
    unsigned char release[kReleaseSize] = {0xFF, 0};
    PutBE16(release + 2, transactionID);
    for (int i = 0; i < 4; ++i) release[4 + i] = kKSPMark[i];
    CNetworkServices::SendIP_UDP(addr->GetAddress(), release, kReleaseSize, GetProbePort());
}

Boolean CKeyServerRouter::ParsePacket(CSocket* sock) {
    XAssertText(sock, "sock");
    if (sock->IsUnreachable()) return FALSE;
    if (sock->GetLength() < kMinReplySize) return FALSE;
    const unsigned char* reply = sock->GetPkt();
    if (reply[0] != 0x01 || reply[1] != 0x81) {
        DebugMessage();
        gDebug->Printf(" Invalid KS header.\r");
        return FALSE;
    }
    UInt16 transaction = GetBE16(reply + 2);
    // This stays ahead of the comparison: after it, a reply with another ID would return without
    // its release.
    SendKSRelease(transaction);
    // Before the first request there is no transaction to answer.
    if (itsID.GetID() != 0 && transaction == itsID.GetID()) return TRUE;
    DebugMessage();
    gDebug->Printf(" Invalid KS transaction ID.\r");
    return FALSE;
}
