// The device kind polled by SNMP: the plain and SNMPv2c probes, the
// AirPort, Aironet and KarlNet wireless probes and the custom SNMP probes.
//
// A poll cycle is one burst of the device's poll script (RSNMPScript): the
// timer's first request asks for the script's current query; each reply
// that finishes a query either sends the next at once or, at a loop word,
// leaves it to the next interval, and a table walk sends the same query
// again for the next row. Requests go to UDP port 161 of an IP device, or
// as DDP type 8 to socket 8 of an AppleTalk device, with the device's read
// community (the AirPort and KarlNet set requests with the probe's
// "Read/Write Community" parameter).
//
// Replies: a request's identifier counts its re-sends in the low four
// bits, and a reply to any re-send of the outstanding request is taken
// once (replies from another address reach the device by the identifier it
// claims). The time-out follows the round trip: a slow reply raises it at
// once to twice the trip (at most 10 seconds), each fast one lowers it by a
// second down to the configured minimum. With more than one request a
// cycle the last try, and every try after the third, is an echo request:
// an agent that is dead while the host answers keeps the device up with
// "No SNMP response." (never during auto-discovery). A reply the codec
// cannot read abandons the query but counts as an answer, and only when it
// came from the device's own agent (address and port 161, or DDP type 8
// from its AppleTalk address), so a forger cannot keep a dead device up.
// A non-zero error status is kept and shown in the long information (not
// noSuchName, 2).
//
// What a reply puts into the map model (system texts, links, addresses,
// networks, counters, routes for auto-discovery, the bridge, repeater, UPS
// and wireless records) is CSNMPRouter_Parse.cpp: see the comments there.
// Outside text reaches the map as is; printouts neutralise its bracket
// bytes.
//
// Debug lines (gDebug) follow the device's DebugMessage header; the send
// and receive lines only with debug flag 4, the community shown as its
// length. Main thread only.
#pragma once

#include "CRouter.h"
#include "RPacketHistory.h"
#include "RSNMPScript.h"

class CLink;
class CSocket;

class CSNMPRouter : public CRouter {
public:
    enum : UInt32 {
        kMIBAppleTalk = 0x1,
        kMIBRepeater = 0x2,
        kMIBBridge = 0x4,
        kMIBEthernet = 0x10,
        kMIBSNMPv2c = 0x20
    };
    // Request identifiers of one cycle: their low four bits count the
    // re-sends.
    static constexpr UInt32 kRequestIDMask = 0xFFFFFFF0;
    // The shared packet buffer's share of one request.
    enum : SInt32 { kRequestBufferSize = 2500 };
    // The program's string lists: error-status names (entry n + 1 for
    // status n) and codec errors (entry n for code -n).
    enum : SInt16 { kErrorStatusStrings = 200, kParseErrorStrings = 201 };
    // Device change code: the system information changed.
    enum : SInt32 { kRouterInfoChanged = 0x3010, kRouterRouteFound = 0x3008 };
    // Threshold reason codes the SNMP threshold test sets.
    enum : SInt16 {
        kReasonErrors = 1,
        kReasonNoSNMP = 2,
        kReasonLinkDown = 3,
        kReasonUPS = 4,
        kReasonOpenTransport = 6,
        kReasonCustom = 1000
    };

    // The registered allocator: a new, uninitialised device with a clear
    // packet history and its script at position 0.
    static CRouter* Alloc();
    // CRouter::IRouter, the map's SNMP threshold object, the script reset,
    // a time-out of 5 seconds.
    void IRouter(CNodeList* list, RProbeTypeID type) override;

    void Send(SInt16 retry, SInt16 maxReqs) override;
    Boolean AcceptPacketID(SInt32 id) override;
    // True when the datagram was taken as this device's reply.
    Boolean ParsePacket(CSocket* sock) override;
    // Once a burst, not while the next query goes out at once.
    void InformUpdate() override;
    // The next poll is a full reading from the top of the script.
    void ForceImmediateAndCompletePoll() override;
    void GetThreshReason(unsigned char* out) override;
    void PrintLongInfo(CStream* s) override;
    // The custom probe's display template, filled; nothing without one.
    void PrintCustomDeviceInfo(CStream* s);

    // --- Auto-discovery through the route table
    Boolean IsAutoDiscover() override;
    void StartAutoDiscovery(RNetidDiscFlags flags) override;
    void EndAutoDiscovery() override;
    void DistributeStations() override;
    void ResolveEthernetAddresses(SInt32 ifIndex) override;

    // --- The request and reply cycle
    // The message to the agent of the device at addr: UDP port 161 of an
    // IP address, DDP type 8 to socket 8 of an AppleTalk node; false, and
    // nothing sent, for any other address.
    static Boolean SendToAgent(CNodeAddr* addr, const unsigned char* message, SInt32 length);
    void GotoNextOperation() { itsScript.NextQueryType(this); }
    // Encodes the current query into buf (len: its size in, the message's
    // length out); false when nothing is to be sent.
    Boolean EncodeCurrentOp(unsigned char* buf, SInt32* len);
    // The current query's parse step; true when it asks for the next row.
    Boolean ParseCurrentOp(SInt32 errStatus, SInt32 errIndex);
    void AdaptTimeout(CSocket* sock, UInt32 id);
    Boolean IsTimeToSendEchoProbe(SInt16 retry, SInt16 maxReqs);
    void SendEchoProbe();
    Boolean AcceptNonSNMPResponse(CSocket* sock);

    // --- What the replies found
    Boolean IsMacOS9OpenTptSNMP();
    Boolean AcceptedICMPReply() const { return itsAcceptedICMPReply; }
    void SetAcceptedICMPReply(Boolean on) { itsAcceptedICMPReply = on; }
    UInt32 GetMIBFlags() const { return itsMIBFlags; }
    void SetMIBFlags(UInt32 flags) { itsMIBFlags = UInt16(flags); }
    Boolean HasAppleTalkMIB() const { return (itsMIBFlags & kMIBAppleTalk) != 0; }
    Boolean HasRepeaterMIB() const { return (itsMIBFlags & kMIBRepeater) != 0; }
    Boolean HasBridgeMIB() const { return (itsMIBFlags & kMIBBridge) != 0; }
    Boolean HasEthernetMIB() const { return (itsMIBFlags & kMIBEthernet) != 0; }
    Boolean HasSNMPv2c() const { return (itsMIBFlags & kMIBSNMPv2c) != 0; }
    // A hub: sysServices has the physical layer (1) without the data link
    // (2) or internet (4) layers, or the agent has the repeater MIB.
    Boolean IsRepeater() const {
        const UInt16 services = UInt16(GetSysServices());
        return ((services & 1) != 0 && (services & (2 | 4)) == 0) || HasRepeaterMIB();
    }
    // Of the data link (2) and internet (4) layers only the first.
    Boolean IsBridge() const { return (UInt16(GetSysServices()) & (2 | 4)) == 2; }
    SInt16 GetErrorStatus() const { return itsErrorStatus; }
    UInt16 GetSysUpTimeError() const { return itsSysUpTimeError; }
    Boolean IsEchoSent() const { return itsEchoSent; }

    RSNMPScript& GetScript() { return itsScript; }
    const RPacketHistory& GetPacketHistory() const { return itsHistory; }

    // --- Link matching (CSNMPRouter_Parse.cpp)
    // The link with that interface index; for enterprise 18 also the one
    // 1000 above or below it.
    CLink* FindLink(UInt32 ifIndex);
    // The network of the link with exactly that index, or NULL.
    CNetwork* GetNetworkPort(UInt32 ifIndex);
    // The next polled link's index after `after` (see the .cpp); 0: none.
    UInt32 NextIfIndex(SInt32 after);
    // Whether an interface of that type and speed is left off the map: the
    // link style table's test (RLinkStyleTable) unless replaced; without
    // one no type is.
    typedef Boolean (*UndesirableLinkTest)(SInt16 type, UInt32 speed);
    static UndesirableLinkTest cUndesirableLinkType;

protected:
    ~CSNMPRouter() override = default;

    // The parse steps, one per query code (CSNMPRouter_Parse.cpp); each
    // returns true when the same query is to go again for the next row.
    Boolean ParseSysInfo1(SInt32 errStatus);
    Boolean ParseSysInfo2();
    Boolean ParseIPAddr();
    Boolean ParseATPort(Boolean bay);
    Boolean ParseIfInfo();
    Boolean ParseIfInfoV2c();
    Boolean ParseIfCounts();
    Boolean ParseIfCountsV2c();
    Boolean ParseRouteInfo();
    Boolean ParseBridgeInfo();
    Boolean ParseBridgePortEntry();
    Boolean ParseFdbTableEntry();
    Boolean ParseIPNetToMediaEntry();
    Boolean ParseRptrInfo(Boolean asante);
    Boolean ParseUPSPowerNet();
    Boolean ParseAirportGetStats();
    Boolean ParseAirportStationTable();
    Boolean ParseCiscoWirelessStats();
    Boolean ParseCiscoWirelessStationTable();
    Boolean ParseCiscoWirelessStationInfo();

    void MoveStationToSwitchPort(const UInt8* address, UInt32 port);
    void SetStationEthernetAddr(UInt32 ifIndex, UInt32 ip, const UInt8* mac);
    // Marks the links with indexes from `from` up to `to` (both included)
    // "Not in IfTable".
    void SetNotInIfTable(UInt32 from, UInt32 to);
    void CheckSysUpTime(UInt32 hundredths);

    void ReportEncodeError(SInt32 code);
    void ReportParseError(SInt32 code);
    void ReportSkippedSNMPOp();
    void DebugErrorStatus(SInt32 status, SInt32 index);
    void DebugSendMesg();
    // name: the receive line's text; done: the walk ended.
    void DebugReceiveMesg(const unsigned char* name, Boolean done);

private:
    // The interface rows of both versions into the link (ext is null for
    // the first version, and for either when the reply held no row).
    Boolean ParseInterfaceRow(const struct MIBInterfaceInfo* info, const struct MIBExtInterfaceInfo* ext,
                              Boolean v2c);
    // counts is a MIBExtInterfaceCounts when v2c, else a MIBInterfaceCounts.
    Boolean ParseCountsRow(UInt32 ifIndex, const void* counts, Boolean v2c, UInt16 operStatus,
                           UInt16 adminStatus);
    // Whether a datagram the codec could not read came from the agent.
    Boolean IsFromAgent(CSocket* sock);
    // The AirPort and KarlNet probes' "Read/Write Community" parameter for
    // their set requests; the read community for any other device.
    void GetReadWriteCommunity(unsigned char* out);

    RSNMPScript itsScript;
    RPacketHistory itsHistory;
    Boolean itsEchoSent = FALSE;
    Boolean itsAcceptedICMPReply = FALSE;
    UInt16 itsMIBFlags = 0;
    SInt16 itsErrorStatus = 0;
    UInt16 itsSysUpTimeError = 0;
};
