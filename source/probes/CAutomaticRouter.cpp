#include "CAutomaticRouter.h"

#include <new>

#include "CPktTimer.h"
#include "CRouterDefaults.h"
#include "CSNMPRouter.h"
#include "CSocket.h"
#include "UMIB.h"
#include "UMIB_RFC1213.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XPlatform.h"

namespace {


RProbeTypeID ProbeTypeNamed(const char* name) {
    Str255 canonical;
    UString::CtoPcopy(name, canonical);
    return RProbeTypeID(canonical);
}

}  // namespace

CRouter* CAutomaticRouter::Alloc() {
    CAutomaticRouter* router = new (std::nothrow) CAutomaticRouter;
    XThrowIfNULL(router);
    router->itsHistory.ClearAll();
    return router;
}

void CAutomaticRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    CRouter::IRouter(list, type);
    itsTriedType = ProbeTypeNamed("com.quillbay.snmp");
}

// ---------------------------------------------------------------------------
// Polling

void CAutomaticRouter::Poll() {
    CPktTimer* timer = GetTimer();
    switch (timer->PollTimer()) {
        case CPktTimer::kTimerSend:
            if (!IsAddressKnown()) break;
            try {
                Send(timer->GetRetryCount(), timer->GetMaxReqs());
            } catch (const XPlatform_Exception& e) {
                // One device's request must not end the turn of the map.
                DebugMessage();
                gDebug->Printf("CAutomaticRouter::Poll - SNMP request not sent. error = %ld\r", e.code);
            }
            CheckNameResolver();
            break;
        case CPktTimer::kTimerFailed:
            InformStatusDown();  // this device is gone
            return;
        default:
            break;
    }
}

UInt32 CAutomaticRouter::GetWakeTick(UInt32 now) const {
    // The hold-off is none of this kind's business.
    return GetTimer()->GetWakeTick(now);
}

void CAutomaticRouter::Send(SInt16 retry, SInt16) {
    if (IsTryingSNMP()) SendSNMP(retry);
}

void CAutomaticRouter::SendSNMP(SInt16 retry) {
    unsigned char* buffer = USNMPWriter::GetPacketBuffer();
    SInt32 length = USNMPWriter::kPktBufferSize;
    Str255 community;
    GetCommunity(community);
    if (community[0] == 0) CRouterDefaults::GetDefaultCommunity(community);
    USNMPWriter::SetCommunity(community);
    // A re-send after a stray datagram ended the identifier would count on
    // from 0, and a reply with any identifier below 16 would pass for it:
    // such a re-send starts afresh.
    Boolean fresh = retry == 0 || itsHistory.GetCurrentID() == 0;
    itsHistory.IssueIdentifier(fresh ? 0 : retry);
    UInt32 id = itsHistory.GetCurrentID();
    // Replies from another address find the device by identifier; the
    // claim of the identifier before goes with it.
    if (fresh) ReleasePacketIDs();
    ClaimPacketID(id, kRequestIDMask);
    SInt32 err = UMIB_RFC1213::RequestSystemInfo1(buffer, &length, SInt32(id));
    if (err != 0) XThrow(err);
    if (gDebugFlags & kDebugPolling) DebugSendSNMPMesg();
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "GetAddress()");
    // Nothing goes to a Campus device; it fails its cycles.
    if (!CSNMPRouter::SendToAgent(addr, buffer, length)) XAssertText(addr->IsCampus(), "addr->IsCampus()");
}

// ---------------------------------------------------------------------------
// Replies

Boolean CAutomaticRouter::Receive(CSocket* sock) {
    XAssertText(sock, "sock");
    if (sock->IsUnreachable()) {
        if (IsUnreachableRequest(sock)) InformStatusDown();  // this device is gone
        return FALSE;
    }
    if (!ParsePacket(sock)) return FALSE;
    SpawnNewRouter();  // this device is gone
    return TRUE;
}

Boolean CAutomaticRouter::IsUnreachableRequest(CSocket* sock) {
    // A report tells the destination that failed and its port; only the
    // agent's port answers a request of ours.
    if (!sock->IsIP_UDP() && !sock->IsIP_ICMP()) return FALSE;
    if (sock->GetType() != UMIB::kSNMPPort) return FALSE;
    return IsTryingSNMP() && GetAddress()->IsIP();
}

Boolean CAutomaticRouter::ParsePacket(CSocket* sock) {
    if (IsTryingSNMP()) return ParseSNMP(sock);
    return FALSE;
}

Boolean CAutomaticRouter::ParseSNMP(CSocket* sock) {
    if (!UMIB::IsSNMPType(sock)) return FALSE;
    SInt32 requestID = 0, errorStatus = 0, errorIndex = 0;
    SInt32 err = USNMPReader::SpecifyReply(sock->GetPkt(), sock->GetLength(), &requestID, &errorStatus, &errorIndex);
    if (gDebugFlags & kDebugPolling) DebugReceiveSNMPMesg();
    Boolean answers = err == 0 && itsHistory.IsCurrent(UInt32(requestID));
    // Whatever it was, the request is over: a copy of the reply is refused.
    itsHistory.ClearCurrentID();
    return answers;
}

Boolean CAutomaticRouter::IsTryingSNMP() const {
    return itsTriedType.Valid() && itsTriedType == ProbeTypeNamed("com.quillbay.snmp");
}

Boolean CAutomaticRouter::AcceptPacketID(SInt32 id) { return itsHistory.IsCurrent(UInt32(id)); }

// ---------------------------------------------------------------------------
// Replacement

void CAutomaticRouter::InformStatusDown() {
    itsTriedType = ProbeTypeNamed("com.quillbay.ping");
    // Only the statistics: the node list never counted this device down.
    if (!IsAddressKnown() && GetStatus() == kNodeDown) itsStats.SetStatusUP();
    SpawnNewRouter();
}

CRouter* CAutomaticRouter::SpawnNewRouter() {
    // Its requests went with the default community: an SNMP device that
    // kept the empty one would ask with a community no agent answers.
    Str255 community;
    GetCommunity(community);
    if (community[0] == 0) SetCommunity(CRouterDefaults::GetDefaultCommunity(nullptr));
    return ChangeProtocol(itsTriedType);
}

void CAutomaticRouter::DebugSendSNMPMesg() {
    Str255 community;
    USNMPWriter::GetCommunity(community);
    DebugMessage();
    // The community is a password: the log shows only its length.
    gDebug->Printf("Send SNMP automatic probe.  comm = ****(%d)\r", SInt32(community[0]));
}

void CAutomaticRouter::DebugReceiveSNMPMesg() {
    DebugMessage();
    gDebug->Printf("Receive a SNMP reply\r");
}
