/*
 * Sends a fixed request for each poll and files whatever status datagram comes back. The request
 * carries no identifier, so ParsePacket can judge a reply only by the port test, and a late reply
 * refreshes the record just as a prompt one does. GetBoltWatchInfo is the one way to that record,
 * for both the parsing and the printing side.
 */
#include "CBoltWatchRouter.h"

#include <new>

#include "CBoltWatchInfo.h"
#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CSocket.h"
#include "UProbeParams.h"
#include "XByteOrder.h"
#include "XPlatform.h"

namespace {
// The agent's status request: version 1, the status command 15.
constexpr UInt32 kRequestVersion = 1;
constexpr UInt32 kRequestStatus = 15;
}  // namespace

CRouter* CBoltWatchRouter::Alloc() {
    CBoltWatchRouter* router = new (std::nothrow) CBoltWatchRouter;
    XThrowIfNULL(router);
    return router;
}

UInt16 CBoltWatchRouter::GetProbePort() { return UProbeParams::GetProbePort(this, kDefaultPort); }

// Looks the record up afresh on each call and gives null when there is none under the key, or one
// of another class, so callers must test the result.
CBoltWatchInfo* CBoltWatchRouter::GetBoltWatchInfo() {
    return dynamic_cast<CBoltWatchInfo*>(GetNetAttribute(CBoltWatchInfo::kKey));
}

void CBoltWatchRouter::Send(SInt16, SInt16) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "nodeAddr");
    unsigned char request[kRequestSize];
    PutBE32(request, kRequestVersion);
    PutBE32(request + 4, kRequestStatus);
    CNetworkServices::SendIP_UDP(addr->GetAddress(), request, kRequestSize, GetProbePort());
}

Boolean CBoltWatchRouter::ParsePacket(CSocket* sock) {
    XAssertText(sock, "sock");
    if (!IsReplyFromPort(sock, GetProbePort())) return FALSE;
    CBoltWatchInfo* info = GetBoltWatchInfo();
    if (info == nullptr) info = New<CBoltWatchInfo>(&CBoltWatchInfo::IBoltWatchInfo, static_cast<CRouter*>(this));
    // The length is never negative here; taken unsigned, a long datagram
    // is only cut.
    info->Update(sock->GetPkt(), UInt32(sock->GetLength() < 0 ? 0 : sock->GetLength()));
    return TRUE;
}

void CBoltWatchRouter::PrintBoltWatchInfo(CStream* s) {
    // Before the first accepted reply there is no record, and the section is left out.
    if (CBoltWatchInfo* info = GetBoltWatchInfo()) info->Print(s, GetInternet());
}

void CBoltWatchRouter::PrintLongInfo(CStream* s) {
    PrintDeviceInfo(s);
    PrintBoltWatchInfo(s);
    PrintOutages(s);
    PrintLastUpdated(s);
    PrintThreshReason(s);
    PrintUserComment(s);
}
