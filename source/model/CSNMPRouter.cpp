// The SNMP device's request and reply cycle, its echo fallback, its reason
// texts and its long information.
#include "CSNMPRouter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CAirportInfo.h"
#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkServices.h"
#include "CPktTimer.h"
#include "CSNMPRouterQuery.h"
#include "CSocket.h"
#include "CStream.h"
#include "CUPSPowerNetInfo.h"
#include "MacRomanLiteral.h"
#include "UMIB.h"
#include "UMIB_APCPowerNet.h"
#include "UMIB_Airport.h"
#include "UMIB_AppleTalk.h"
#include "UMIB_Bridge.h"
#include "UMIB_CiscoWireless.h"
#include "UMIB_RFC1213.h"
#include "UMIB_RFC1573.h"
#include "UMIB_Repeater.h"
#include "UResource.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"
#include "UString.h"
#include "RLinkStyleTable.h"
#include "UTQMLText.h"
#include "XApplicationFlags.h"
#include "XPlatform.h"

namespace {

// SNMP over AppleTalk: the agent's DDP socket.
constexpr UInt32 kSNMPDDPSocket = 8;
// Error status noSuchName: an agent's normal answer past a table's end.
constexpr SInt32 kNoSuchName = 2;
// The encoders' "nothing to send".
constexpr SInt32 kNothingToSend = -1;
// Reason texts cut the interface description to this many bytes.
constexpr SInt32 kMaxReasonDescr = 200;

// The text of string list `list` entry `index`, or the number when the
// list has none there.
void ListTextOrNumber(SInt16 list, SInt32 index, SInt32 number, unsigned char* out) {
    out[0] = 0;
    // Entries count from 1. An index outside the list leaves the text empty, and so does an empty
    // entry; both then fall back to the number.
    if (index >= 1 && index <= UResource::GetIndStringCount(list)) UResource::GetIndString(out, list, SInt16(index));
    if (out[0] == 0) UString::Printf(out, "%ld", number);
}

void ReasonDescr(CLink* link, unsigned char* out) {
    link->GetIfDescr(out);
    // Lowering the length byte is enough to cut a Pascal string. A description of 255 bytes
    // becomes 200, which leaves 55 in a Str255 for the words and numbers around it.
    if (out[0] > kMaxReasonDescr) out[0] = kMaxReasonDescr;
}

}  // namespace

CSNMPRouter::UndesirableLinkTest CSNMPRouter::cUndesirableLinkType = &RLinkStyleTable::IsUndesirableLinkType;

CRouter* CSNMPRouter::Alloc() {
    // A failed allocation gives null here instead of std::bad_alloc, and XThrowIfNULL deals with
    // it. The object still needs IRouter before use.
    CSNMPRouter* router = new (std::nothrow) CSNMPRouter;
    XThrowIfNULL(router);
    router->itsHistory.ClearAll();
    router->itsScript.ResetScript();
    return router;
}

void CSNMPRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    CRouter::IRouter(list, type);
    // ParsePacket asserts that a threshold is present; it is assigned here when the device has a
    // map.
    if (CInternet* internet = GetInternet()) internet->AssignRouterThresh(this);
    itsScript.ResetScript();
    itsEchoSent = FALSE;
    itsAcceptedICMPReply = FALSE;
    itsMIBFlags = 0;
    itsErrorStatus = 0;
    itsSysUpTimeError = 0;
    // A starting value in seconds; AdaptTimeout moves it towards what the replies show.
    GetTimer()->SetTimeout(5);
}

// ---------------------------------------------------------------------------
// Requests

void CSNMPRouter::Send(SInt16 retry, SInt16 maxReqs) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "GetAddress()");
    // Retries get a new identifier too. It is issued before anything else because the claim, the
    // encoder and the ICMP echo read the current one.
    itsHistory.IssueIdentifier(retry);
    const UInt32 id = itsHistory.GetCurrentID();
    // Replies from another address find the device by identifier; the
    // claim of the cycle before goes with it.
    if (retry == 0) ReleasePacketIDs();
    ClaimPacketID(id, kRequestIDMask);
    // Late in a cycle an echo takes the place of the SNMP request, so a device whose agent is
    // silent can still be heard.
    if (IsTimeToSendEchoProbe(retry, maxReqs)) {
        SendEchoProbe();
        if (itsEchoSent) return;
    } else {
        // With an SNMP request going out instead, a late echo reply no longer counts:
        // AcceptNonSNMPResponse refuses it while this flag is off.
        itsEchoSent = FALSE;
    }
    unsigned char* buffer = USNMPWriter::GetPacketBuffer();
    // Goes in as the room in the buffer and is then used as the length of the finished message.
    SInt32 length = kRequestBufferSize;
    // FALSE also covers the query that sends just an echo, which has already left by now.
    if (!EncodeCurrentOp(buffer, &length)) return;
    if (!SendToAgent(addr, buffer, length)) XAssertText(FALSE, "an SNMP device of IP or AppleTalk");
}

Boolean CSNMPRouter::SendToAgent(CNodeAddr* addr, const unsigned char* message, SInt32 length) {
    if (addr->IsIP()) {
        CNetworkServices::SendIP_UDP(addr->GetAddress(), message, UInt16(length), UMIB::kSNMPPort);
    } else if (addr->IsAppleTalk()) {
        // The low byte of the address is the socket and is replaced by the agent's: 0x00012A05
        // becomes 0x00012A08.
        CNetworkServices::SendAT_DDP((addr->GetAddress() & 0xFFFFFF00) | kSNMPDDPSocket, message, UInt16(length),
                                     UMIB::kSNMPDDPType);
    } else {
        return FALSE;
    }
    return TRUE;
}

void CSNMPRouter::GetReadWriteCommunity(unsigned char* out) {
    // Only the wireless kinds that set values have the parameter: no other
    // device's parameter list is sent as a community.
    const RProbeTypeID type = GetProbeTypeID();
    if (type.Valid() && (type.IsEqual("com.quillbay.snmp.airport"_p) || type.IsEqual("com.quillbay.snmp.karlnet"_p)) &&
        GetTCPProbeParam("Read/Write Community"_p, out))
        return;
    // Reached by the other probe types, and by the two wireless ones when the parameter lookup
    // fails.
    GetCommunity(out);
}

Boolean CSNMPRouter::EncodeCurrentOp(unsigned char* buf, SInt32* len) {
    Str255 community;
    GetCommunity(community);
    // The encoders are not handed this community, so it must be set before one of them runs; the
    // debug line reads it back from the same place. The two airport set requests are given the
    // read/write one as well.
    USNMPWriter::SetCommunity(community);
    const SInt32 id = SInt32(itsHistory.GetCurrentID());
    // The starting value stands for queries that build no message: they return FALSE without an
    // error line.
    SInt32 err = kNothingToSend;
    const UInt32 row = itsScript.GetCurrentRowIndex();
    if (gDebugFlags & kDebugPolling) DebugSendMesg();
    Str255 rw;
    switch (itsScript.GetQueryType()) {
        case QUERY_SysInfo1: err = UMIB_RFC1213::RequestSystemInfo1(buf, len, id); break;
        case QUERY_SysInfo2: err = UMIB_RFC1213::RequestSystemInfo2(buf, len, id); break;
        case QUERY_IPAddr: err = UMIB_RFC1213::RequestIPAddrEntry(buf, len, row, id); break;
        case QUERY_IfInfo: err = UMIB_RFC1213::RequestInterfaceInfo(buf, len, SInt32(row), id); break;
        case QUERY_IfInfoV2c: err = UMIB_RFC1573::RequestInterfaceInfo(buf, len, SInt32(row), id); break;
        case QUERY_IfCounts:
        case QUERY_IfCountsV2c: {
            // Row 0 means the table has not been started. The first interface index is then stored
            // in the script, so script and request name the same row. The index is read again
            // below because the local row still holds 0.
            if (row == 0) itsScript.UpdateCurrentRowIndex(NextIfIndex(0));
            const SInt32 at = SInt32(itsScript.GetCurrentRowIndex());
            err = itsScript.GetQueryType() == QUERY_IfCounts ? UMIB_RFC1213::RequestInterfaceCounts(buf, len, at, id)
                                                              : UMIB_RFC1573::RequestInterfaceCounts(buf, len, at, id);
            break;
        }
        case QUERY_RouteInfo: err = UMIB_RFC1213::RequestIPRouteEntry(buf, len, row, id); break;
        case QUERY_ATPort: err = UMIB_AppleTalk::RequestATPort(buf, len, SInt32(row), id); break;
        case QUERY_ATPort_Bay: err = UMIB_AppleTalk::RequestATPort_Bay(buf, len, SInt32(row), id); break;
        case QUERY_bridgeInfo: err = UMIB_Bridge::RequestBridgeInfo(buf, len, id); break;
        case QUERY_bridgePortInfo: err = UMIB_Bridge::RequestBridgePortEntry(buf, len, SInt32(row), id); break;
        case QUERY_FdbTableEntry:
            err = UMIB_Bridge::RequestFdbTableEntry(buf, len, itsScript.GetCurrentRowBytes(), id);
            break;
        case QUERY_ipNetToMediaEntry:
            // This table needs two indexes: the interface that ResolveEthernetAddresses put in the
            // row context, and the address in the row.
            err = UMIB_RFC1213::RequestIPNetToMediaEntry(buf, len, itsScript.GetRowContextIndex(), row, id);
            break;
        case QUERY_rptrInfo: err = UMIB_Repeater::RequestRptrInfo(buf, len, id); break;
        case QUERY_rptrInfoAsante: err = UMIB_Repeater::RequestRptrInfo_Asante(buf, len, id); break;
        case QUERY_upsPowerNetInfo: err = UMIB_APCPowerNet::RequestUPSPowerNet(buf, len, id); break;
        case QUERY_airportSetRequest:
            GetReadWriteCommunity(rw);
            err = UMIB_Airport::RequestAirportSetRequest(buf, len, id, rw);
            break;
        case QUERY_airportGetStats: err = UMIB_Airport::RequestAirportStats(buf, len, id); break;
        case QUERY_airportSetTestTimeout: {
            GetReadWriteCommunity(rw);
            auto* airport = dynamic_cast<CAirportInfo*>(GetNetAttribute(CAirportInfo::kKey));
            // Without a station record the request is built for one station.
            const SInt32 count = airport ? airport->GetStationCount() : 1;
            err = UMIB_Airport::RequestAirportSetTestTimeout(buf, len, id, rw, count);
            break;
        }
        case QUERY_airportStationTable: err = UMIB_Airport::RequestAirportStationTable(buf, len, id, SInt32(row)); break;
        case QUERY_ciscoWirelessStats: err = UMIB_CiscoWireless::RequestAironetStats(buf, len, id); break;
        case QUERY_ciscoWirelessStationTable: {
            auto* airport = dynamic_cast<CAirportInfo*>(GetNetAttribute(CAirportInfo::kKey));
            // Stations age just at the start of a table pass, with row 0 and no rows counted, and
            // not with each later row.
            if (row == 0 && itsScript.GetRowCount() == 0 && airport) airport->AgeStations();
            err = UMIB_CiscoWireless::RequestAironetStationTable(buf, len, id, itsScript.GetCurrentRowBytes());
            break;
        }
        case QUERY_ciscoWirelessStationInfo: {
            // An Ethernet address has 6 bytes, and that many pass between the script and this
            // zeroed buffer.
            UInt8 address[8] = {};
            memcpy(address, itsScript.GetCurrentRowBytes(), 6);
            auto* airport = dynamic_cast<CAirportInfo*>(GetNetAttribute(CAirportInfo::kKey));
            // At the first row the script has no station address yet. The record's first one is
            // used and written to the script too, so the script holds the address that was asked
            // for.
            if (itsScript.GetRowCount() == 0 && airport) {
                airport->GetFirstMacAddress(address);
                itsScript.UpdateCurrentRowBytes(address, 6);
            }
            err = UMIB_CiscoWireless::RequestAironetStationInfo(buf, len, id, address);
            break;
        }
        case QUERY_customDevice:
            // The script passes this query by for a probe type without one.
            if (CSNMPRouterQuery* query = GetProbeTypeID().GetSNMPRouterQuery())
                err = query->BuildRouterRequest(buf, len, id, this, HasSNMPv2c() ? 1 : 0);
            break;
        // The echo leaves from here and err stays at nothing to send, so Send stops without an
        // SNMP message. The probe sets itsEchoSent after Send cleared it, and the reply will be
        // accepted.
        case QUERY_ppingOnly: SendEchoProbe(); break;
        default: break;
    }
    if (err != 0 && err != kNothingToSend) ReportEncodeError(err);
    return err == 0;
}

// ---------------------------------------------------------------------------
// Echo fallback

Boolean CSNMPRouter::IsTimeToSendEchoProbe(SInt16 retry, SInt16 maxReqs) {
    if (IsAutoDiscover()) return FALSE;
    // With 4 requests per cycle, try 3 is an echo; with 5, tries 3 and 4 are. With 2 it is try 1,
    // and a cycle of one request sends none, as try 0 meets neither test.
    return (maxReqs > 1 && retry == maxReqs - 1) || retry > 2;
}

void CSNMPRouter::SendEchoProbe() {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "GetAddress()");
    if (addr->IsAppleTalk()) {
        if (gDebugFlags & kDebugPolling) {
            DebugMessage();
            gDebug->Printf("AT Echo\r");
        }
        // No identifier goes with this echo, so its reply is matched by protocol type and the
        // itsEchoSent flag alone.
        CNetworkServices::SendAT_DDP_Echo(addr->GetAddress());
        itsEchoSent = TRUE;
    } else if (addr->IsIP()) {
        if (gDebugFlags & kDebugPolling) {
            DebugMessage();
            gDebug->Printf("ICMP Echo\r");
        }
        // The ICMP identifier has 16 bits, so the low half of the current one is sent, and the
        // reply is compared with IsCurrent16.
        CNetworkServices::SendIP_ICMP_Echo(addr->GetAddress(), UInt16(itsHistory.GetCurrentID()));
        itsEchoSent = TRUE;
    }
}

Boolean CSNMPRouter::AcceptNonSNMPResponse(CSocket* sock) {
    // An echo reply counts only while one is awaited; an unreachable notice does not count at all.
    if (sock->IsUnreachable() || !itsEchoSent) return FALSE;
    const Boolean echo = (sock->IsIP_ICMP() && itsHistory.IsCurrent16(sock->GetType())) ||
                         (sock->IsAT_DDP() && sock->GetType() == CNetworkServices::kATEchoDDPType);
    if (!echo) return FALSE;
    if (gDebugFlags & kDebugPolling) {
        DebugMessage();
        gDebug->Printf("AT/IP Echo Reply\r");
    }
    // Cleared at once, so a duplicate of the reply is not accepted again.
    itsEchoSent = FALSE;
    // Stays set until ParsePacket takes an SNMP answer, readable or not.
    itsAcceptedICMPReply = TRUE;
    const RSNMPQueryType query = itsScript.GetQueryType();
    if (query == QUERY_bridgeInfo || query == QUERY_bridgePortInfo) {
        // A switch that never answers its bridge queries moves past them.
        ReportSkippedSNMPOp();
        GotoNextOperation();
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Replies

Boolean CSNMPRouter::AcceptPacketID(SInt32 id) { return itsHistory.IsCurrent(UInt32(id)); }

Boolean CSNMPRouter::IsFromAgent(CSocket* sock) {
    CNodeAddr* addr = GetAddress();
    // Address and port must both match. For AppleTalk the socket byte is masked off, so the node
    // is compared and its socket may differ.
    if (sock->IsIP_UDP()) return addr->IsIP() && sock->GetSource() == addr->GetAddress() && sock->GetType() == UMIB::kSNMPPort;
    if (sock->IsAT_DDP())
        return addr->IsAppleTalk() && (sock->GetSource() & 0xFFFFFF00) == (addr->GetAddress() & 0xFFFFFF00) &&
               UMIB::IsSNMPDDPType(sock->GetType());
    return FALSE;
}

Boolean CSNMPRouter::ParsePacket(CSocket* sock) {
    XAssertText(GetThresh(), "itsThresh");
    XAssertText(sock, "sock");
    // TRUE from this method means that the packet counts as an answer from the device. What is not
    // SNMP can still count as an echo reply.
    if (!UMIB::IsSNMPType(sock)) return AcceptNonSNMPResponse(sock);
    if (sock->IsUnreachable()) {
        if (gDebugFlags & kDebugPolling) {
            DebugMessage();
            gDebug->Printf("ParsePacket failed -- packet contains destination unreachable message\r");
        }
        return FALSE;
    }
    SInt32 requestID = 0, errStatus = 0, errIndex = 0;
    const SInt32 err = USNMPReader::SpecifyReply(sock->GetPkt(), sock->GetLength(), &requestID, &errStatus, &errIndex);
    if (err != 0) {
        // Only the agent's own datagram abandons the query and counts as
        // an answer: one from elsewhere would keep a dead device up.
        if (!IsFromAgent(sock)) return FALSE;
        ReportParseError(err);
        // The script moves on, so a reply that cannot be read does not hold it at the same query.
        GotoNextOperation();
        itsAcceptedICMPReply = FALSE;
        return TRUE;
    }
    if (requestID == 0) {
        if (gDebugFlags & kDebugPolling) {
            DebugMessage();
            gDebug->Printf("Ignored reply with SNMP ID = 0\r");
        }
        return FALSE;
    }
    // Done before the test for a current request: a late reply whose send time is still in the
    // history adjusts the timeout even though its data is dropped below.
    AdaptTimeout(sock, UInt32(requestID));
    if (!itsHistory.IsCurrent(UInt32(requestID))) {
        if (gDebugFlags & kDebugPolling) {
            DebugMessage();
            gDebug->Printf("Don't remember SNMP packet ID = %lx\r", UInt32(requestID));
        }
        return FALSE;
    }
    const XTimeStamp sent = itsHistory.GetTimestamp(UInt32(requestID));
    const XTimeStamp received = sock->GetTimestamp();
    UpdateRoundTripTime(&sent, &received);
    // The send time had to be read first. Once cleared, a second copy of this reply is no longer
    // current and is ignored.
    itsHistory.ClearCurrentID();
    if (errStatus != 0) DebugErrorStatus(errStatus, errIndex);
    // The field has 16 bits and the agent's value 32. A status of 70000 is kept as 32767, where a
    // plain cast would wrap it to 4464.
    itsErrorStatus = SInt16(std::clamp<SInt32>(errStatus, -32768, 32767));
    // When the parser returns TRUE, the next poll is due at once and the script's position is left
    // to the parser; on FALSE the script is moved on here.
    if (ParseCurrentOp(errStatus, errIndex))
        SetNextPollTime(0);
    else
        GotoNextOperation();
    itsAcceptedICMPReply = FALSE;
    return TRUE;
}

void CSNMPRouter::AdaptTimeout(CSocket* sock, UInt32 id) {
    const XTimeStamp sent = itsHistory.GetTimestamp(id);
    const XTimeStamp received = sock->GetTimestamp();
    // Without both times there is no round trip to measure, as with an identifier the history does
    // not know.
    if (!sent.IsValid() || !received.IsValid()) return;
    const UInt32 rtt = received.MicrosecondsSince(sent) / 1000;
    // Twice the round trip, at most 10 seconds, in whole seconds: 1700 ms gives 3400 and so 3. The
    // doubling is done in 64 bits, so it cannot wrap before the limit applies.
    const SInt32 target = SInt32(std::min<UInt64>(2 * UInt64(rtt), 10000) / 1000);
    CPktTimer* timer = GetTimer();
    const SInt32 current = timer->GetTimeout();
    // A longer timeout is taken at once, a shorter one is approached by a second per reply. From
    // 5, a target of 3 gives 4 and then 3, so one quick reply does not cut the wait sharply.
    if (target > current)
        timer->SetTimeout(SInt16(target));
    else if (target < current)
        timer->SetTimeout(SInt16(current - 1));
}

void CSNMPRouter::InformUpdate() {
    // The burst goes on: the dependents hear once, at its end.
    if (GetTimer()->GetCurrentState() == CPktTimer::POLL_NOW_STATE) return;
    CRouter::InformUpdate();
}

void CSNMPRouter::ForceImmediateAndCompletePoll() {
    CNode::ForceImmediateAndCompletePoll();
    // With the history empty, replies to requests already under way are no longer current and
    // cannot feed the script that starts over below.
    itsHistory.ClearAll();
    itsScript.ResetScript();
}

// ---------------------------------------------------------------------------
// Auto-discovery

Boolean CSNMPRouter::IsAutoDiscover() { return itsScript.GetQueryType() == QUERY_RouteInfo; }

void CSNMPRouter::StartAutoDiscovery(RNetidDiscFlags flags) {
    // From here IsAutoDiscover can answer TRUE, since it looks at the script's query. Polling is
    // then switched on so that the query gets sent.
    itsScript.StartSubQuery(this, QUERY_RouteInfo);
    SetPollingEnabled(TRUE);
    // Empty flags confine discovery to this device. Otherwise the neighbouring networks get them
    // through a pointer to the parameter, which is valid because DoForAdjacentNets1 makes its
    // calls before it returns.
    if (!flags.IsEmpty())
        DoForAdjacentNets1(
            [](CObject* net, void* data) {
                if (net) static_cast<CNetwork*>(net)->StartAdjacentDiscovery(*static_cast<RNetidDiscFlags*>(data));
            },
            &flags);
}

// Ends just the route query; the flags passed on to neighbouring networks are not taken back here.
void CSNMPRouter::EndAutoDiscovery() { itsScript.AbortSubQuery(this, QUERY_RouteInfo); }

void CSNMPRouter::DistributeStations() { itsScript.StartSubQuery(this, QUERY_FdbTableEntry); }

void CSNMPRouter::ResolveEthernetAddresses(SInt32 ifIndex) {
    itsScript.StartSubQuery(this, QUERY_ipNetToMediaEntry);
    // EncodeCurrentOp sends this interface number along with the row, so it has to be in place
    // before the next request is built.
    itsScript.SetRowContextIndex(UInt32(ifIndex));
}

// ---------------------------------------------------------------------------
// Texts

Boolean CSNMPRouter::IsMacOS9OpenTptSNMP() {
    Str255 descr;
    GetSysText(kSysDescr, descr);
    const std::string text(reinterpret_cast<const char*>(descr + 1), descr[0]);
    // Both parts must occur, in exactly this case, anywhere in the system description.
    return text.find("MacOS 9.0") != std::string::npos && text.find("OpenTransport") != std::string::npos;
}

void CSNMPRouter::GetThreshReason(unsigned char* out) {
    // Emptied first, so a code without a case, or an error reason with no worst link, gives an
    // empty text, which CRouter::PrintThreshReason leaves out.
    out[0] = 0;
    const SInt16 reason = GetThreshReasonCode();
    Str255 descr;
    switch (reason) {
        case kReasonErrors: {
            CLink* worst = nullptr;
            SInt16 busy = 0;
            GetMaxErrorCount(&worst, &busy);
            if (worst == nullptr) break;
            // A rate that is not available counts as 0, so it cannot win the comparisons below.
            auto known = [](RRatePerMin rate) -> UInt32 { return rate.IsAvailable() ? rate.GetValue() : 0; };
            // The worse direction is shown, not the sum: 3 errors in and 7 out read as 7.
            const UInt32 errors = std::max(known(worst->GetInErrs()), known(worst->GetOutErrs()));
            const UInt32 discards = std::max(known(worst->GetInDiscards()), known(worst->GetOutDiscards()));
            ReasonDescr(worst, descr);
            const SInt32 index = worst->GetID();
            // A count of zero is left out when the other is not: 7 errors and no discards give
            // "Errors = 7". If both are zero, the last form prints both.
            if (std::max(errors, discards) != 0 && discards == 0)
                UString::Printf(out, "Errors = %lu: [%ld] %#s", errors, index, descr);
            else if (std::max(errors, discards) != 0 && errors == 0)
                UString::Printf(out, "Discards = %lu: [%ld] %#s", discards, index, descr);
            else
                UString::Printf(out, "Errors = %lu, Discards = %lu: [%ld] %#s", errors, discards, index, descr);
            break;
        }
        case kReasonNoSNMP: UString::Printf(out, "No SNMP response."); break;
        case kReasonLinkDown: {
            // The link may no longer be found when the text is asked for; the text then reads
            // "Link Down: [0]" with no description.
            CLink* down = FindDownLink();
            SInt32 index = 0;
            descr[0] = 0;
            if (down) {
                index = down->GetID();
                ReasonDescr(down, descr);
            }
            UString::Printf(out, "Link Down: [%ld] %#s", index, descr);
            break;
        }
        case kReasonUPS: {
            auto* ups = dynamic_cast<CUPSPowerNetInfo*>(GetNetAttribute(CUPSPowerNetInfo::kKey));
            // The reason code can stand without a UPS record, and then a general text is given.
            if (ups == nullptr) {
                UString::Printf(out, "UPS error.");
                break;
            }
            Str255 status, remaining;
            ups->GetOutputStatus(status);
            ups->GetRunTimeRemaining(remaining);
            UString::Printf(out, "UPS output status: %#s (%#s remaining)", status, remaining);
            break;
        }
        case kReasonOpenTransport:
            UString::Printf(out, "Open Transport SNMP installed. May be cause of instability with MacOS 9.");
            break;
        default:
            // Codes from kReasonCustom up belong to the threshold object, which words them itself.
            // With a threshold of another class the text stays empty.
            if (reason >= kReasonCustom) {
                if (auto* thresh = dynamic_cast<CThresholdLevelSNMP*>(GetThresh()))
                    thresh->GetThresholdReason(this, reason, out);
            }
            break;
    }
}

void CSNMPRouter::PrintLongInfo(CStream* s) {
    PrintDeviceInfo(s);
    PrintCustomDeviceInfo(s);
    PrintOutages(s);
    PrintLastUpdated(s);
    PrintThreshReason(s);
    // The agent's last status is shown unless it is noSuchName, which comes up whenever a table is
    // read to its end.
    if (itsErrorStatus != 0 && itsErrorStatus != kNoSuchName) {
        Str255 name;
        // The list begins with status 0, so status 5 reads entry 6. A status the list does not
        // hold is printed as its number.
        ListTextOrNumber(kErrorStatusStrings, itsErrorStatus + 1, itsErrorStatus, name);
        s->Printf("≤G1≥ALERT: SNMP responses contain an error status value of \"%#s\" (%ld).≤M0P≥\r"_mr, name,
                  SInt32(itsErrorStatus));
    }
    PrintUserComment(s);
}

void CSNMPRouter::PrintCustomDeviceInfo(CStream* s) {
    // A probe type without its own query adds nothing here.
    if (CSNMPRouterQuery* query = GetProbeTypeID().GetSNMPRouterQuery()) query->PrintRouterInfo(this, s);
}

// ---------------------------------------------------------------------------
// Debug lines

void CSNMPRouter::ReportEncodeError(SInt32 code) {
    Str255 position;
    itsScript.GetQueryTypeName(position);
    DebugMessage();
    gDebug->Printf("SNMP encode error [%#s] (%d)\r", position, code);
}

void CSNMPRouter::ReportParseError(SInt32 code) {
    Str255 position, text;
    itsScript.GetQueryTypeName(position);
    // Parse errors are looked up with the sign turned: -3 reads entry 3, and a positive code falls
    // outside the list and prints as a number.
    ListTextOrNumber(kParseErrorStrings, -code, code, text);
    DebugMessage();
    gDebug->Printf("SNMP parse error [%#s] %#s (%d)\r", position, text, code);
}

void CSNMPRouter::ReportSkippedSNMPOp() {
    Str255 position;
    itsScript.GetQueryTypeName(position);
    DebugMessage();
    gDebug->Printf("SNMP operation skipped [%#s]\r", position);
}

void CSNMPRouter::CheckSysUpTime(UInt32 hundredths) {
    // Stored even when it is 0, so a good value wipes out an earlier error.
    itsSysUpTimeError = ValidateSysUpTime(hundredths);
    if (itsSysUpTimeError == 0) return;
    Str255 position;
    itsScript.GetQueryTypeName(position);
    DebugMessage();
    gDebug->Printf("SNMP value of sysUpTime.0 (%lu) is off by more than %u seconds. [%#s]\r", hundredths,
                   UInt32(itsSysUpTimeError), position);
}

void CSNMPRouter::DebugErrorStatus(SInt32 status, SInt32 index) {
    Str255 position, text;
    itsScript.GetQueryTypeName(position);
    text[0] = 0;
    // Only the statuses the list holds have a name; others print as numbers.
    if (status > 0) ListTextOrNumber(kErrorStatusStrings, status + 1, status, text);
    DebugMessage();
    gDebug->Printf("SNMP error status [%#s] %#s (%ld), index = %ld\r", position, text, status, index);
}

void CSNMPRouter::DebugSendMesg() {
    Str255 community;
    // Read back from the writer, so this must run after EncodeCurrentOp has set the community
    // there.
    USNMPWriter::GetCommunity(community);
    DebugMessage();
    // The community is a password: the log shows only its length.
    gDebug->Printf("Send %s.  id = %lx, row = %lx, comm = ****(%d)\r", RSNMPScript::GetQueryName(itsScript.GetQueryType()),
                   itsHistory.GetCurrentID(), itsScript.GetCurrentRowIndex(), SInt32(community[0]));
}

void CSNMPRouter::DebugReceiveMesg(const unsigned char* name, Boolean done) {
    // The flag is tested here, so callers need not do it; DebugSendMesg leaves that test to its
    // caller.
    if (!(gDebugFlags & kDebugPolling)) return;
    DebugMessage();
    if (done)
        gDebug->Printf("%#s [DONE]\r", name);
    else
        gDebug->Printf("%#s\r", name);
}
