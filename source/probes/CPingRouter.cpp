#include "CPingRouter.h"

#include <new>

#include "CNetworkServices.h"
#include "CPingTimeInfo.h"
#include "CSocket.h"
#include "XApplicationFlags.h"
#include "XPlatform.h"

namespace {
}

CRouter* CPingRouter::Alloc() {
    CPingRouter* router = new (std::nothrow) CPingRouter;
    XThrowIfNULL(router);
    router->itsHistory.ClearAll();
    return router;
}

void CPingRouter::IRouter(CNodeList* list, RProbeTypeID type) { CRouter::IRouter(list, type); }

void CPingRouter::Send(SInt16 retry, SInt16) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "nodeAddr");
    if (gDebugFlags & kDebugPolling) {
        DebugMessage();
        gDebug->Printf("Send Ping\r");
    }
    itsHistory.IssueIdentifier(retry);
    // Echo identifier 0 marks network discovery's requests, whose replies
    // never reach a device: a cycle whose identifier would be 0 in 16 bits
    // takes the next one.
    if (retry == 0 && UInt16(itsHistory.GetCurrentID()) == 0) itsHistory.IssueIdentifier(0);
    UInt16 id = UInt16(itsHistory.GetCurrentID());
    // Replies from an address other than the device's find it by their
    // identifier; the last cycle's claim goes with the new cycle (a cycle
    // of more than 16 requests runs into a second group of identifiers).
    if (retry == 0) ReleasePacketIDs();
    ClaimPacketID(id, kEchoIDMask);
    if (addr->IsIP())
        CNetworkServices::SendIP_ICMP_Echo(addr->GetAddress(), id);
    else if (addr->IsAppleTalk())
        CNetworkServices::SendAT_DDP_Echo(addr->GetAddress());
}

Boolean CPingRouter::ParsePacket(CSocket* sock) {
    XAssertText(sock, "sock");
    // A report that a datagram went nowhere carries its port where a
    // reply's identifier would be.
    if (sock->IsUnreachable()) return FALSE;
    if (sock->IsIP_ICMP()) {
        UInt16 id = sock->GetType();
        if (itsHistory.IsCurrent16(id)) {
            SInt32 rtt = sock->GetRTT();
            UpdatePingRTT(id, rtt < 0 ? 0 : UInt32(rtt));
            return TRUE;
        }
        if (gDebugFlags & kDebugPolling) {
            DebugMessage();
            gDebug->Printf("CPingRouter::ParsePacket - do not recognize pkt ID = %lx; expected id is %lx\r", UInt32(id),
                           itsHistory.GetCurrentID());
        }
        return FALSE;
    }
    if (sock->IsAT_DDP()) return sock->GetType() == CNetworkServices::kATEchoDDPType;
    return FALSE;
}

Boolean CPingRouter::AcceptPacketID(SInt32 id) { return itsHistory.IsCurrent16(UInt16(UInt32(id))); }

void CPingRouter::InformUpdate() {
    if (gDebugFlags & kDebugPolling) {
        DebugMessage();
        gDebug->Printf("Receive Ping\r");
    }
    CFakeRouter::InformUpdate();
}

void CPingRouter::PrintLongInfo(CStream* s) {
    PrintDeviceInfo(s);
    PrintOutages(s);
    PrintLastUpdated(s);
    PrintThreshReason(s);
    PrintUserComment(s);
}

void CPingRouter::UpdatePingRTT(UInt16 id, UInt32 milliseconds) {
    CPingTimeInfo* info = dynamic_cast<CPingTimeInfo*>(GetNetAttribute(CPingTimeInfo::kKey));
    if (info == nullptr) info = New<CPingTimeInfo>(&CPingTimeInfo::IPingTimeInfo, static_cast<CRouter*>(this));
    info->Update(id, milliseconds);
}
