// The monitored device of a map: the device base (CNode) with what the
// map model and the node list ask of every device on a map.
//
// It holds its probe type, its links (interfaces on networks), its own-or-
// interface address test, the notification-queue poll that the node list
// runs at most once a second, the ring of keyed records (TCP probe record,
// counter cache, ping times, probe state ...) that it and its probe kinds
// attach, its notification list, its threshold object and level with the
// level's reason, its last trap text, its attribute bits and function,
// its names and SNMP texts, and its unique ID. A device changes its probe
// kind only through ChangeProtocol: a device of the new kind takes its
// place (CopyRouter). Replies, traps and TCP probe results arrive
// through CNode's Receive, ReceiveTrap and ReceiveTCPStatus, which the
// probe kinds override. The device owns the ring, the notification list
// and the trap text; the threshold object belongs to the map.
//
// Status: the device base's UP, DOWN and UNKNOWN with the threshold level
// (okay, warning, alarm; only meaningful while UP) and the acknowledgement
// give the eight status levels (GetStatusLevel). Every status, threshold,
// acknowledgement and trap change is broadcast to the device's dependents
// under a device change code and most are told to the map
// (CInternet::ComponentChange), which passes them on as map changes:
//
//   0x3000 polled, info: the tested level (dependents only)
//   0x3001 down          0x3002 up            0x3003 unknown
//   0x3004 known up      0x3005 going away (dependents only)
//   0x3006 label changed 0x3007 DNS/NBP name changed (dependents only)
//   0x3009 threshold level changed, info: ThreshChangeRecord
//   0x300A replaced by another kind, info: the successor (dependents only)
//   0x300B acknowledged  0x300C acknowledgement removed
//   0x300F community changed, 0x3011 TCP probe port changed (dependents
//          only)
//   0x3013 trap received
//
// Each event then goes to the device's notification list as a
// CUserMessage (event bits 1 down, 2 up, 4 alarm, 8 warning, 16 OK with
// the level left, 32 acknowledged, 256 trap); down, up, alarm and warning
// are not sent while the device is acknowledged. A trap forces one poll at
// once and holds further forced polls off for 30 seconds; traps in that
// time owe one more poll when it ends (attribute bit 0x40).
//
// Broken preconditions are assertions. Main thread only.
#pragma once

#include <vector>

#include "CNode.h"
#include "CThresholdLevel.h"
#include "RNetidDiscFlags.h"
#include "RProbeTypeID.h"

class CDeviceUserList;
class CInternet;
class CLink;
class CList;
class CListOfLinks;
class CNetAttribute;
class CNetwork;
class CNetworkID;
class CStream;
class CStripChartData;
class CTCPProbeInfo;
class CWebStream;
class CTQFileLoader;
class CStripChartDataList;

// What a device broadcasts (0x3009) and its map passes on (0x200B) when
// its threshold level changes.
struct ThreshChangeRecord {
    ThresholdLevel newLevel;
    SInt16 newReason;
    ThresholdLevel oldLevel;
    SInt16 oldReason;
    CRouter* router;
};

class CRouterPane;

class CRouter : public CNode {
public:
    // Device functions.
    enum : SInt16 { kRouter = 1, kSwitch = 2, kHub = 3, kEndSystem = 5 };
    // Attribute bits.
    enum : UInt32 {
        kAttrAutoFunction = 0x1,        // the function may still be set automatically
        kAttrIgnoreAppleTalk = 0x2,
        kAttrDisplayUnnumbered = 0x4,
        kAttrIgnoreDiscards = 0x8,      // left out when looking for the worst link
        kAttrIgnoreErrors = 0x10,       // the same for errors
        kAttrFoundBySubnetScan = 0x20,
        kAttrTrapPending = 0x40         // a trap arrived during the hold-off
    };
    // Status levels (GetStatusLevel).
    enum : SInt16 {
        kLevelUnknown = 1,
        kLevelOK = 2,
        kLevelWarningAcked = 3,
        kLevelWarning = 4,
        kLevelAlarmAcked = 5,
        kLevelAlarm = 6,
        kLevelDownAcked = 7,
        kLevelDown = 8
    };
    // Device change codes.
    enum : SInt32 {
        kRouterUpdate = 0x3000,
        kRouterDown = 0x3001,
        kRouterUp = 0x3002,
        kRouterUnknown = 0x3003,
        kRouterKnownUp = 0x3004,
        kRouterGoing = 0x3005,
        kRouterNameChanged = 0x3006,
        kRouterDNSNameChanged = 0x3007,
        kRouterThreshChanged = 0x3009,
        kRouterReplaced = 0x300A,
        kRouterAcked = 0x300B,
        kRouterUnacked = 0x300C,
        kRouterCommunityChanged = 0x300F,
        kRouterTCPPortChanged = 0x3011,
        kRouterTCPParamsChanged = 0x3012,
        kRouterTrap = 0x3013
    };
    // The string list of the status level names.
    enum : SInt16 { kStatusLevelStrings = 302 };
    // Ticks a trap holds further trap-forced polls off.
    enum : UInt32 { kTrapHoldOffTicks = 1800 };

    // Joins list (INode) with probe type `type`, an empty notification
    // list, the default community (CRouterDefaults) and a TCP probe record
    // of probe type 0.
    virtual void IRouter(CNodeList* list, RProbeTypeID type);
    // Disposes the links, broadcasts 0x3005 and, while broadcasting is on,
    // takes a DOWN device off the node list's down count, its threshold
    // level off the threshold counts and tells the map 0x2003 (a device
    // replaced by another kind has broadcasting off: its counts pass to
    // its successor); then disposes what it owns and ends the device.
    void Dispose() override;

    RProbeTypeID GetProbeTypeID() const { return itsProbeType; }
    void SetProbeTypeID(RProbeTypeID type) { itsProbeType = type; }
    // The device standing for this one with probe type `type`: this device
    // polled at once for its own type; otherwise its dependencies are
    // cancelled and the map changes its kind (CInternet::CopyRouter: the
    // same object between SNMP kinds, else a new device that takes over
    // this one, which goes). NULL, changing nothing, when the new kind
    // cannot use the device's address. A type no probe definition has
    // changes nothing (a debug line) and answers this device.
    virtual CRouter* ChangeProtocol(RProbeTypeID type);
    // Takes over from, the device this one replaces: unique ID, label,
    // DNS/NBP name, community, acknowledgement, name look-up settings,
    // recipients (from keeps none), time-out, statistics, hop count, TCP
    // probe port and parameters, comment (from keeps none), attribute bits
    // and the last trap time (not its text). Poll interval, requests per
    // cycle, function, threshold, SNMP texts, links and charts stay this
    // device's.
    virtual void CopyRouter(CRouter* from);
    // Whether this device probes with type at port: port 0 matches any
    // port; otherwise the TCP probe record's type and port must match and,
    // when hashCode is not 0, its parameter list must be the list of that
    // hash code (the handle itself, not equal contents). A device without
    // the record matches on type alone.
    virtual Boolean IsEqualProbe(RProbeTypeID type, UInt16 port, UInt32 hashCode);
    // Asks providers this device depends on to let go before the kind
    // changes; nothing here.
    virtual void CancelDependencies() {}
    // Places the stations a probe kind found; nothing here.
    virtual void DistributeStations() {}
    // The URL a URL probe kind fetches; empty here.
    virtual void GetURL(unsigned char* out);
    // Auto-discovery through the device's tables (the SNMP kind): whether
    // it is reading them, and its start and end; nothing here.
    virtual Boolean IsAutoDiscover() { return FALSE; }
    virtual void StartAutoDiscovery(RNetidDiscFlags flags);
    virtual void EndAutoDiscovery() {}

    // --- Links
    // The device's interfaces, in order of addition; the device owns
    // them and disposes them first when it goes.
    void AddLink(CLink* link);
    // Nothing when link is not the device's.
    void RmvLink(CLink* link);
    CListOfLinks* GetLinks() const { return itsLinks; }
    SInt32 GetNumLinks() const;
    // The first link for which test answers true, else NULL.
    CLink* FindLinks1(CObjectTest1 test, void* data);
    // The link whose interface number is port; NULL when none.
    virtual CLink* FindPortNum(SInt32 port);
    // The device's first vertex on its map's view (the first dependent
    // that is a device vertex); NULL when no view shows the device.
    CRouterPane* FirstRouterPane();
    // The device's first link, NULL without links.
    virtual CLink* GetFirstLink();
    // A new link with interface number port on the network of netid (made
    // when the map has none); netid must exist and the device be on a map.
    virtual CLink* CreateLink(CNetworkID* netid, UInt32 port);
    // A new link with interface number port on a new network without
    // identifier.
    virtual CLink* CreateUnnumberedLink(UInt32 port);
    // A probe learned that link's interface carries netid: the link's
    // network takes it (spreading it across switches), merges with the
    // network that has it or, when it already has an identifier of that
    // kind, the link moves there; then the identifiers are spread again.
    // A link without a network, or an identifier the map files under the
    // link's own network, is a debug line and changes nothing.
    virtual void UpdateNetwork(CLink* link, CNetworkID* netid);
    // Probe kinds that learn no interfaces keep one placeholder link on
    // the network of the device's address: it follows the address, or is
    // made when the device has none. Nothing while the address is unknown.
    virtual void UpdateFakeLink();

    // The map's threshold object for this kind (NULL: none); level 0..2.
    void SetThresh(CThresholdLevel* thresh) { itsThresh = thresh; }
    CThresholdLevel* GetThresh() const { return itsThresh; }
    // Runs the threshold test again with the map's present settings
    // (this class's InformUpdate, whatever the kind overrides).
    virtual void TestThresholdNow();
    // The threshold object judges the device above okay; false without one.
    virtual Boolean IsAboveThreshold();
    ThresholdLevel GetThreshLevel() const { return itsThreshLevel; }
    // Passes the old and new level to the node list's counts.
    void SetThreshLevel(ThresholdLevel level);
    SInt16 GetThreshReasonCode() const { return itsThreshReason; }
    void SetThreshReasonCode(SInt16 reason) { itsThreshReason = reason; }
    // The text of the present level's reason; empty here.
    virtual void GetThreshReason(unsigned char* out);

    // The text of the last trap received; empty when none.
    void GetLastTrapMessage(unsigned char* out) const;
    // Stored with control bytes replaced by blanks (it ends up in event
    // lines).
    void SetLastTrapMessage(const unsigned char* text);
    // When the last trap arrived; 0 when none did.
    XDateTime GetLastTrapTime() const { return itsLastTrapTime; }

    // --- Status levels
    // 1 to 8 over the status, the threshold level and the acknowledgement.
    SInt16 GetStatusLevel();
    // The level's name from the program's string list 302.
    void GetStatusLevelStr(unsigned char* out);
    // "Down", "Unknown", the threshold reason's text when UP above okay,
    // else "OK".
    void GetStatusLevelCondition(unsigned char* out);

    // --- Information text, in the styled-text markup. Outside texts in
    // it (names, SNMP texts, reasons, the comment) have their bracket
    // characters neutralised (UTQMLText::NeutralizeBrackets).
    // Availability and packet loss.
    void PrintShortInfo(CStream* s) override;
    virtual void PrintShortDeviceInfo(CStream* s);
    // Device information, outages, script output, last update, threshold
    // reason and comment, in this order.
    void PrintLongInfo(CStream* s) override;
    // Names, address, status with its time and acknowledgement, probe,
    // up time, location and contact, availability, loss and round-trip
    // time (the 'Ping' record's when there is one), then the bridge,
    // repeater, UPS and wireless lines.
    virtual void PrintDeviceInfo(CStream* s);
    // The lines of the records 'Brdg', 'Rptr', 'UpsK' (only when it names
    // a UPS) and 'AirK' (CNetAttribute::Print); nothing without them.
    virtual void PrintBridgeInfo(CStream* s);
    virtual void PrintRepeaterInfo(CStream* s);
    virtual void PrintUPSInfo(CStream* s);
    virtual void PrintAirportInfo(CStream* s);
    // The recent outages, newest first; nothing without any.
    virtual void PrintOutages(CStream* s);
    // The probe type's script output for the device, when it has a script.
    virtual void PrintScriptInfo(CStream* s);
    virtual void PrintLastUpdated(CStream* s);
    // The reason text, when the device has a threshold object or a TCP
    // script probe and the text is not empty.
    virtual void PrintThreshReason(CStream* s);
    // The comment with its URLs marked up, when there is one.
    virtual void PrintUserComment(CStream* s);

    // --- Web methods of the device's pages (the last part of a device
    // URL), names in any case:
    //   "*popuptext.html"   the long information text as HTML; true
    //   "*status.gif"       the picture of the status level; true
    //   "*acknowledge.cgi"  on a read-write connection with a parameter
    //                       "message", acknowledges with it (control
    //                       bytes as blanks); then the page "!device.html"
    //   any other name      that page of the map's web folder
    // Pages are titled with the nickname; their answer is whether the page
    // was written. A page name holding "/" or ".." is refused (false,
    // nothing written): it must name a file of the web folder only.
    virtual Boolean DoHTMLMethod(CWebStream* ws, const unsigned char* method);

    // --- Status broadcasts (see the class comment)
    void InformStatusDown() override;
    void InformStatusUp() override;
    void InformStatusUnknown() override;
    void InformStatusKnownUp() override;
    // After every accepted reply: runs the threshold test; a new level is
    // broadcast as 0x3009 (and nothing else), else 0x3000 with the level.
    void InformUpdate() override;
    void InformUpdateDown() override;
    // Force level 2, 1 or 0 with reason 0.
    virtual void InformStatusAlarm();
    virtual void InformStatusWarning();
    virtual void InformStatusOkay();
    virtual void InformTrap();
    void ResetStatusUnknown() override;

    // --- Acknowledgement
    // Nothing on an OK or already acknowledged device.
    void Acknowledge(const unsigned char* message) override;
    // Nothing when not acknowledged; otherwise the present problem goes
    // to every recipient again.
    virtual void Unacknowledge();
    // Covers the next outage; tells the dependents only.
    void Preacknowledge(const unsigned char* message) override;

    // --- Notifications (nothing without a notification list). userID 0:
    // every recipient that wants the event, else that recipient only.
    void NotifyDown(UInt32 userID);
    void NotifyUp(UInt32 userID);
    void NotifyAlarm(UInt32 userID);
    void NotifyWarning(UInt32 userID);
    void NotifyOK(SInt16 oldLevel);
    void NotifyACK(SInt16 code);
    void NotifyTrap();
    // The present problem (down, warning or alarm) to a recipient that
    // just became active, or to all with 0; nothing for an OK device.
    void NotifyNewlyActiveUser(UInt32 userID);
    void NotifyUser(UInt16 event, UInt32 userID, SInt16 extra);
    void GetSoundRules(UInt16 event, unsigned char* up, unsigned char* down);
    void GetPendingSoundRules(unsigned char* up, unsigned char* down);

    // --- Traps
    // Records the trap of the shared SNMP packet and tells of it; an
    // authentication-failure trap forces no poll. sock must exist.
    Boolean ReceiveTrap(CSocket* sock) override;
    // A trap of the shared packet whose line the budget of trap lines
    // muted: the poll it asks for (as ReceiveTrap's), and nothing else: no
    // text formatted or kept, no change told, no notification.
    virtual void ReceiveMutedTrap();
    void InformHoldOffTimerFired() override;

    // --- Link walks
    // The largest errors plus discards per minute, in or out, over the
    // polled links (with the ignore bits; an unknown figure counts 0);
    // *worst the last link that raised that count or, on a CAMar device,
    // the busy percentage in *busy; NULL when none did.
    virtual UInt32 GetMaxErrorCount(CLink** worst, SInt16* busy);
    // The first polled link that is down, else NULL.
    virtual CLink* FindDownLink();

    // The map of the device's node list; NULL for a device on a bare node
    // list (tests and tools).
    CInternet* GetInternet() const;
    // Writes a time stamp and the device's nickname to the debug output,
    // as the head of a debug line.
    void DebugMessage();

    // Router, switch, hub or end system; router (1) for a new device.
    SInt16 GetFunction() const { return itsFunction; }
    // Nothing when unchanged; else stores it, shows the unnumbered
    // interfaces (attribute bit 0x4) exactly of a switch and
    // re-equilibrates.
    void SetFunction(SInt16 function);
    // SetFunction while the function may still be set automatically
    // (attribute bit 0x1), which it then no longer may.
    void AutoSetFunction(SInt16 function);
    // Router hops from where auto-discovery started; 0 for a new device.
    SInt16 GetHopCount() const { return itsHopCount; }
    void SetHopCount(SInt16 hops) { itsHopCount = hops; }

    // --- Network identifiers across switches
    // The walks visit the networks joined to the device through switches
    // (function 2): each network of the device in link order, then the
    // networks of each switch on it not yet visited, depth first. They
    // keep their own stack (a map's shape comes from files and
    // discovery), mark the devices they pass (operated-on) and skip a
    // link without a network with a debug line.
    //
    // Re-derives every network's identifiers from its addresses and
    // spreads what is left across the switches, inside the map's
    // massive-change bracket (closed also when something throws); caller
    // names the reason in diagnostics. Nothing for a device without links
    // or map.
    virtual void Equilibriate(const char* caller);
    // Spreads one identifier the same way (netid must exist).
    virtual void EquilibriateAdd(CNetworkID* netid);
    // LocalEquilibriate on every network the walk reaches.
    void SwitchNetidRemoveNonessential();
    // The union of the identifiers the walk reaches, given to every
    // network it reaches; the device must be a switch.
    void SwitchNetidPropagateEssential();
    // Appends to list every identifier the walk meets that is not special
    // and not yet in it (list holds, does not own them).
    void BuildUnionList(CList* list);
    void SpreadUnionList(CList* list);
    void SpreadNetid(CNetworkID* netid);
    void UnspreadNetid(CNetworkID* netid);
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
    void SetAttribute(UInt32 bits, Boolean on) { itsAttributes = on ? (itsAttributes | bits) : (itsAttributes & ~bits); }
    // The notification list, made when first asked for: most devices of a
    // large map have no recipients, and until then the device behaves as
    // with an empty list. NULL for a device that handed its list to the
    // device that replaced it (CopyRouter) or was never initialised.
    CDeviceUserList* GetUserList();
    // The list once made, else NULL (read it as empty).
    CDeviceUserList* FindUserList() const { return itsUsers; }
    // The device's chart data sets, made when first asked for; NULL as the
    // notification list.
    CStripChartDataList* GetChartDataList();
    // The set charting stat (a four-character statistic code), made on
    // first use (CRouterChartData over CStripChartDataFile's file for the
    // device and code) and owned by the chart list; the same set for the
    // same code. NULL when the code names no file, the map has no chart
    // folder, or the file cannot be opened.
    CStripChartData* GetChartDataSet(OSType stat);
    // The counts and times of the poll statistics, then every record of
    // the attribute ring.
    void ResetStats() override;

    // --- Identity and settings kept in the map file
    // The map document's unique ID of the device, given by the document on
    // first use; 0 while the device's map has no document.
    UInt32 GetUniqueID();
    // The ID as held: 0 while none was given.
    UInt32 GetStoredUniqueID() const { return itsUniqueID; }
    void SetUniqueID(UInt32 id) { itsUniqueID = id; }
    // The label: broadcast 0x3006 and told to the map.
    void SetUserDefinedName(const unsigned char* name) override;
    // Broadcast 0x3007 (dependents only).
    void SetDNSNBPName(const unsigned char* name) override;
    // The DNS or NBP name; else sysName; else the address text.
    void GetSmartName(unsigned char* out) override;
    // Texts of at most 255 bytes; an absent one reads empty.
    enum SysText : SInt32 { kSysName = 0, kSysDescr = 1, kSysContact = 2, kSysLocation = 3 };
    void GetCommunity(unsigned char* out) const;
    // Broadcast 0x300F (dependents only).
    void SetCommunity(const unsigned char* text);
    void GetSysText(SysText which, unsigned char* out) const;
    void SetSysText(SysText which, const unsigned char* text);
    SInt16 GetSysEnterprise() const { return itsSysEnterprise; }
    void SetSysEnterprise(SInt16 v) { itsSysEnterprise = v; }
    SInt16 GetSysServices() const { return itsSysServices; }
    void SetSysServices(SInt16 v) { itsSysServices = v; }
    // NULL when none; the device keeps it. Set stores a copy; NULL or an
    // empty handle clears the comment.
    Handle GetUserComment() const { return itsComment; }
    void SetUserComment(Handle textH);
    // The comment's first 255 bytes / the comment replaced by text.
    void GetUserCommentAsStr255X(unsigned char* out) const;
    void SetUserCommentAsStr255X(const unsigned char* text);
    // The probe type's human name; with " (port %u)" when the TCP probe
    // record has a port.
    void GetShortProtocolString(unsigned char* out);
    void GetProtocolString(unsigned char* out);

    // --- TCP probe record ('TCPi')
    // Every device has one, made when first asked for: until then it is
    // port 0, no list, no reason and the probe type the map file gave it
    // (none on a new device), and those who only read it take those values
    // without making it (FindTCPProbeInfo). Never NULL.
    CTCPProbeInfo* GetTCPProbeInfo();
    // The record once made, else NULL.
    CTCPProbeInfo* FindTCPProbeInfo();
    // This device's record takes port, probe type and list of from's
    // (CTCPProbeInfo::StealData), made or not.
    void StealTCPProbeInfo(CRouter* from);
    // The record's parameter; false and an empty value without record or
    // parameter.
    Boolean GetTCPProbeParam(const unsigned char* name, unsigned char* value);
    void SetTCPProbeParam(const unsigned char* name, const unsigned char* value);
    // The value ("%#s"), or "(Undefined: name)".
    void PrintTCPProbeParam(const unsigned char* name, CStream* stream);
    // The record takes port (0x3011 when it changes), type and a copy of
    // params (NULL: none), brought in line with the type's defaults; a
    // changed list reaches the device's own ProviderChanged as 0x3012
    // (kinds that build state from their parameters rebuild it). The same
    // port, type and parameters change nothing and send nothing.
    void SetTCPProbeInfo(UInt16 port, RProbeTypeID type, Handle params);
    // The record's port, or defaultPort when it is 0.
    UInt16 GetTCPPort(UInt16 defaultPort = 0);

    // The device part of the map file's device record (see
    // CRouter_Storage.cpp). The address must exist. Load reads what the
    // loader's format version holds and refuses what no device can take
    // (timer values outside 16 bits, requests per cycle below 1, an
    // unknown name-query hint, a malformed parameter list) with the
    // stream's bad-data error; every length is checked against the bytes
    // left before anything is allocated.
    virtual void Save(CStream* stream);
    virtual void Load(CStream* stream, CTQFileLoader* loader);

    // Polling switched off on the map stops the device once the cycle it
    // was in has ended.
    void PollCycleFinished() override;

    // The device's address is known and equals addr, or a link holds addr.
    virtual Boolean HasAddress(CNodeAddr* addr);
    // Appends the IPv4 addresses for which HasAddress is true: its own
    // when known, and every interface address (repeats may come). The
    // node list's address index holds these; whatever changes them calls
    // AddressesChanged.
    virtual void GetIPAddresses(std::vector<UInt32>& out);
    void AddressesChanged();
    // Runs the device's notification queue; the node list calls it only
    // while HasPendingNotifications (it is told by NotifyUser).
    virtual void PollNotifyQueue();
    virtual Boolean HasPendingNotifications();

    // The ring's record with the code; NULL without a ring or record.
    CNetAttribute* GetNetAttribute(UInt32 code);
    // attr must be a single record: it becomes the ring or joins it.
    void AddNetAttribute(CNetAttribute* attr);

protected:
    ~CRouter() override = default;

private:
    // Frees the texts and blocks kept for the map file.
    void ForgetStoredTexts();
    // Broadcasts code to the dependents and tells the map (when there is
    // one) with info, or with the device when info is NULL.
    void BroadcastAndTellMap(SInt32 code, void* info);
    // The three forced threshold levels.
    void ForceThreshLevel(ThresholdLevel level);
    // Debug flag 4: a line naming the status change.
    void DebugStatus(const char* what);
    // The walk across switches (see Equilibriate) with step run on each
    // network reached: at once on entering it, or, with stepNetsFirst, on
    // all of a device's networks before going past any of them. markStart
    // marks this device first, so the walk does not come back through it.
    void WalkSwitchedNetworks(Boolean markStart, Boolean stepNetsFirst, void (*step)(CNetwork*, void*),
                              void* data, const char* walkName);

    // Pointers first, then the smaller fields packed: a map may hold a
    // hundred thousand devices.
    CNetAttribute* itsNetAttributes = nullptr;
    CDeviceUserList* itsUsers = nullptr;
    CStripChartDataList* itsChartData = nullptr;
    CThresholdLevel* itsThresh = nullptr;
    Handle itsLastTrapMessage = nullptr;
    CListOfLinks* itsLinks = nullptr;
    Handle itsCommunity = nullptr;
    Handle itsSysTexts[4] = {};
    Handle itsComment = nullptr;
    RProbeTypeID itsProbeType;
    // The probe type of the TCP probe record while it is not made.
    RProbeTypeID itsUnmadeTCPProbeType;
    ThresholdLevel itsThreshLevel = kThresholdOkay;
    XDateTime itsLastTrapTime;
    UInt32 itsAttributes = 0;
    UInt32 itsUniqueID = 0;
    SInt16 itsThreshReason = 0;
    SInt16 itsFunction = 0;
    SInt16 itsHopCount = 0;
    SInt16 itsSysEnterprise = 0;
    SInt16 itsSysServices = 0;
    Boolean itsOperatedOn = FALSE;
    // Set by IRouter; cleared when the notification list goes to a
    // successor.
    Boolean itsKeepsUsers = FALSE;
};
