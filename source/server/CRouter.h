// The monitored device of a map: the device base (CNode) with what the
// map model and the node list ask of every device on a map.
//
// So far: its probe type, its own-or-interface address test, the
// notification-queue poll that the node list runs at most once a second,
// the ring of keyed records (counter cache, ping times, probe state ...)
// that its probe kinds attach, its notification list, its threshold object
// and level with the level's reason, its last trap text, its attribute
// bits, and what the map model needs to change a device's probe kind
// (CopyRouter, IsEqualProbe). Replies, traps and TCP probe results arrive
// through CNode's Receive, ReceiveTrap and ReceiveTCPStatus, which the
// probe kinds override. The device owns the ring, the notification list
// and the trap text; the threshold object belongs to the map.
//
// Status broadcasts, links and the per-kind behaviour join this class
// with the device's status, link and probe handling.
#pragma once

#include "CNode.h"
#include "CThresholdLevel.h"
#include "RProbeTypeID.h"

class CDeviceUserList;
class CLink;
class CListOfLinks;
class CNetAttribute;
class CNetworkID;
class CStream;
class CTQFileLoader;

// What a device broadcasts (0x3009) and its map passes on (0x200B) when
// its threshold level changes.
struct ThreshChangeRecord {
    ThresholdLevel newLevel;
    SInt16 newReason;
    ThresholdLevel oldLevel;
    SInt16 oldReason;
    CRouter* router;
};

class CRouter : public CNode {
public:
    // Device functions.
    enum : SInt16 { kRouter = 1, kSwitch = 2, kHub = 3, kEndSystem = 5 };
    // Attribute bits the links read.
    enum : UInt32 { kAttrIgnoreDiscards = 0x8, kAttrIgnoreErrors = 0x10 };

    // Joins list (INode) with probe type `type` and an empty notification
    // list.
    virtual void IRouter(CNodeList* list, RProbeTypeID type);
    // Disposes the attribute ring, the notification list and the trap
    // text, then ends the device.
    void Dispose() override;

    RProbeTypeID GetProbeTypeID() const { return itsProbeType; }
    void SetProbeTypeID(RProbeTypeID type) { itsProbeType = type; }
    // Takes over router's identity, names and settings when router is
    // replaced by this device (a device of another probe kind).
    virtual void CopyRouter(CRouter* router);
    // Whether this device probes with type at port (0: any port) with the
    // extra value; the probe kinds with parameters refine it.
    virtual Boolean IsEqualProbe(RProbeTypeID type, UInt16 port, UInt32 extra);
    // The device's interfaces, in order of addition; the device owns
    // them and disposes them first when it goes.
    void AddLink(CLink* link);
    // Nothing when link is not the device's.
    void RmvLink(CLink* link);
    CListOfLinks* GetLinks() const { return itsLinks; }
    // The link whose interface number is port; NULL when none.
    virtual CLink* FindPortNum(SInt32 port);
    // The device's first link, NULL without links.
    virtual CLink* GetFirstLink();

    // The map's threshold object for this kind (NULL: none); level 0..2.
    void SetThresh(CThresholdLevel* thresh) { itsThresh = thresh; }
    CThresholdLevel* GetThresh() const { return itsThresh; }
    // Runs the threshold test again with the map's present settings.
    virtual void TestThresholdNow();
    ThresholdLevel GetThreshLevel() const { return itsThreshLevel; }
    // Passes the old and new level to the node list's counts.
    void SetThreshLevel(ThresholdLevel level);
    SInt16 GetThreshReasonCode() const { return itsThreshReason; }
    void SetThreshReasonCode(SInt16 reason) { itsThreshReason = reason; }
    // The text of the present level's reason; empty here.
    virtual void GetThreshReason(unsigned char* out);

    // The text of the last trap received; empty when none.
    void GetLastTrapMessage(unsigned char* out) const;
    void SetLastTrapMessage(const unsigned char* text);

    // Router, switch, hub or end system; 0 until known.
    SInt16 GetFunction() const { return itsFunction; }
    // Nothing when unchanged; else stores it, shows the unnumbered
    // interfaces (attribute bit 0x4) exactly of a switch and
    // re-equilibrates.
    void SetFunction(SInt16 function);
    // Spreads the network identifiers over the networks joined through
    // switches, inside the map's massive-change bracket; caller names the
    // reason in diagnostics. The walks across switches arrive with the
    // device's identity and link handling: until then the bracket closes
    // with nothing spread.
    virtual void Equilibriate(const char* caller);
    // Spreads one identifier the same way (netid must exist).
    virtual void EquilibriateAdd(CNetworkID* netid);
    // Asks the device for the hardware addresses behind interface ifIndex;
    // the SNMP probe kinds answer it.
    virtual void ResolveEthernetAddresses(SInt32 ifIndex);
    // The visited mark of walks across switches.
    Boolean GetOperatedOn() const { return itsOperatedOn; }
    void SetOperatedOn(Boolean on) { itsOperatedOn = on; }
    // Writes text to s with every URL (from "http:", "telnet:", "ftp:",
    // "ping:" or "traceroute:", any case, to the next white space) marked
    // up as an underlined link.
    static void MarkupURLsInString(const char* text, SInt32 len, CStream* s);
    // Every link in order.
    void DoForLinks1(CObjectFunc1 fn, void* data);
    // fn(network of each link, data), in link order.
    void DoForAdjacentNets1(CObjectFunc1 fn, void* data);
    // The first link holding an address equal to addr, or NULL.
    CLink* FindAddress(CNodeAddr* addr);
    Boolean HasAttribute(UInt32 bits) const { return (itsAttributes & bits) != 0; }
    UInt32 GetAttributes() const { return itsAttributes; }
    void SetAttributes(UInt32 bits) { itsAttributes = bits; }
    // NULL for a device that was never initialised with IRouter.
    CDeviceUserList* GetUserList() const { return itsUsers; }

    // --- Identity and settings kept in the map file
    // The map document's unique ID of the device; 0 until one is given.
    UInt32 GetUniqueID() const { return itsUniqueID; }
    void SetUniqueID(UInt32 id) { itsUniqueID = id; }
    // Texts of at most 255 bytes; an absent one reads empty.
    enum SysText : SInt32 { kSysName = 0, kSysDescr = 1, kSysContact = 2, kSysLocation = 3 };
    void GetCommunity(unsigned char* out) const;
    void SetCommunity(const unsigned char* text);
    void GetSysText(SysText which, unsigned char* out) const;
    void SetSysText(SysText which, const unsigned char* text);
    SInt16 GetSysEnterprise() const { return itsSysEnterprise; }
    void SetSysEnterprise(SInt16 v) { itsSysEnterprise = v; }
    SInt16 GetSysServices() const { return itsSysServices; }
    void SetSysServices(SInt16 v) { itsSysServices = v; }
    // NULL when none; the device keeps it. Set stores a copy (NULL: none).
    Handle GetUserComment() const { return itsComment; }
    void SetUserComment(Handle textH);
    // The port and parameter block of the device's TCP probe information
    // as the map file keeps them (0 and NULL without one); the TCP probe
    // kind takes them over.
    UInt16 GetTCPPort() const { return itsTCPPort; }
    void SetTCPPort(UInt16 port) { itsTCPPort = port; }
    Handle GetTCPProbeData() const { return itsTCPProbeData; }
    void SetTCPProbeData(Handle data);

    // The device part of the map file's device record (see
    // CRouter_Storage.cpp). The address must exist. Load reads what the
    // loader's format version holds and refuses values no device can
    // take (requests per cycle below 1, an unknown name-query hint) with
    // the stream's bad-data error.
    virtual void Save(CStream* stream);
    virtual void Load(CStream* stream, CTQFileLoader* loader);

    // Polling switched off on the map stops the device once the cycle it
    // was in has ended.
    void PollCycleFinished() override;

    // The device's address is known and equals addr, or a link holds addr.
    virtual Boolean HasAddress(CNodeAddr* addr);
    // Runs the device's notification queue.
    virtual void PollNotifyQueue();

    // The ring's record with the code; NULL without a ring or record.
    CNetAttribute* GetNetAttribute(UInt32 code);
    // attr must be a single record: it becomes the ring or joins it.
    void AddNetAttribute(CNetAttribute* attr);

protected:
    ~CRouter() override = default;

private:
    // Frees the texts and blocks kept for the map file.
    void ForgetStoredTexts();

    CNetAttribute* itsNetAttributes = nullptr;
    RProbeTypeID itsProbeType;
    CDeviceUserList* itsUsers = nullptr;
    CThresholdLevel* itsThresh = nullptr;
    ThresholdLevel itsThreshLevel = kThresholdOkay;
    SInt16 itsThreshReason = 0;
    Handle itsLastTrapMessage = nullptr;
    UInt32 itsAttributes = 0;
    CListOfLinks* itsLinks = nullptr;
    SInt16 itsFunction = 0;
    Boolean itsOperatedOn = FALSE;
    UInt32 itsUniqueID = 0;
    Handle itsCommunity = nullptr;
    Handle itsSysTexts[4] = {};
    SInt16 itsSysEnterprise = 0;
    SInt16 itsSysServices = 0;
    Handle itsComment = nullptr;
    UInt16 itsTCPPort = 0;
    Handle itsTCPProbeData = nullptr;
};
