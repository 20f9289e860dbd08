// The model of one map: its devices (the node list), its networks (the
// network list), the count of its links, its polling settings (enabled,
// interval, requests per cycle), its three threshold objects and its
// default notification list.
//
// Every map document holds one (reached through the document handle);
// the map owns its node list, network list, default notification list and
// threshold objects, and disposes them with itself. It polls its devices
// on every main-loop turn, takes the replies, probe results and traps the
// dispatchers route to it, makes devices and changes their probe kind,
// and passes every change of its members on to its own dependents under a
// map change code (the info pointer passes unchanged):
//
//   0x2000 device added          0x2008 device went down
//   0x2001 network added         0x2009 device came up
//   0x2002 link added            0x200A device became unknown
//   0x2003 device going away     0x200B threshold level (ThreshChangeRecord)
//   0x2004 network going away    0x200C device name changed
//   0x2005 link going away       0x200D acknowledged
//   0x2006 the map goes (NULL)   0x200E acknowledgement removed
//   0x2007 device replaced       0x200F trap received
//          (RouterPair)          0x2010 synchronize (NULL)
//                                0x2011 polling interval changed (NULL)
//
// Broken preconditions are assertions; texts from outside (per-map URLs,
// remote commands) that name no device give NULL. Main thread only.
#pragma once

#include "CNetCollaborator.h"
#include "CNodeAddr.h"
#include "RNetidDiscFlags.h"
#include "RProbeTypeID.h"
#include "RTQDoc.h"

class CDeviceUserList;
class CLink;
class CMapMaker;
class CNetwork;
class CNetworkDiscoveryList;
class CNetworkID;
class CNetworkList;
class CNodeList;
class CRouter;
class CSocket;
class CStream;
class CThresholdLevelNED;
class CThresholdLevelSNMP;
class CThresholdLevelScript;
class CTQFileLoader;
struct TCPProbeInfo;

// The threshold settings of the map file and the threshold dialog.
struct InterThreshSettings {
    SInt16 version;
    SInt16 maxLostPkts;
    UInt32 alarmInterfaceErrors;
    UInt32 warningInterfaceErrors;
};
enum : SInt16 { kInternetThreshVersion = 1 };

// The info of 0x2007: the device replaced and its successor.
struct RouterPair {
    CRouter* oldRouter;
    CRouter* newRouter;
};

class XWaitSet;
class CInternet : public CNetCollaborator {
public:
    enum : SInt32 {
        kRouterAdded = 0x2000,
        kNetworkAdded = 0x2001,
        kLinkAdded = 0x2002,
        kRouterGoing = 0x2003,
        kNetworkGoing = 0x2004,
        kLinkGoing = 0x2005,
        kInternetGoing = 0x2006,
        kRouterReplaced = 0x2007,
        kRouterDown = 0x2008,
        kRouterUp = 0x2009,
        kRouterUnknown = 0x200A,
        kRouterThreshChanged = 0x200B,
        kRouterNameChanged = 0x200C,
        kRouterAcked = 0x200D,
        kRouterUnacked = 0x200E,
        kRouterTrap = 0x200F,
        kSynchronize = 0x2010,
        kPollIntervalChanged = 0x2011
    };

    // A map held by the document doc (which may be none, as for a map on
    // the clipboard). gUserList must exist.
    void IInternet(RTQDoc doc);
    // Broadcasts 0x2006, then takes the map apart silently.
    void Dispose() override;
    // Every device, network and link, then the map itself.
    void SetBroadcastOn(Boolean on) override;

    // Joins the packet and trap dispatchers, through which replies,
    // probe results and traps reach the map; the map document calls it
    // once the map is built (a map on the clipboard receives nothing).
    // Not virtual and in a file of its own: only programs that route
    // datagrams link the dispatchers and the sockets behind them.
    void DependOnDispatchers();

    RTQDoc GetDocument() const { return itsDoc; }
    // Marks the map's document changed; nothing without a document.
    virtual void SetDirtyBit();
    // A new unique ID of the map's document for a device, network or link.
    UInt32 AssignUniqueID() const { return itsDoc.AssignUniqueID(); }

    // --- Polling and routing
    virtual void Poll();
    // What makes Poll have work, for the main loop's wait; a running
    // auto-discovery is looked at again soon.
    void AddWaits(XWaitSet& wait) const;
    // What the packet and trap dispatchers ask every map: the number of
    // devices that took the datagram, probe result or trap, 0 for none.
    virtual SInt32 ReceivePktByAddress(CSocket* sock);
    virtual SInt32 ReceivePktByID(CSocket* sock, SInt32 id);
    virtual SInt32 ReceivePktByDiscovery(CSocket* sock);
    virtual SInt32 ReceiveTCPStatus(CNodeAddr* addr, TCPProbeInfo* info);
    virtual SInt32 ReceiveTrap(CNodeAddr* addr, CSocket* sock);
    virtual SInt32 ReceiveTrapByAddress(CNodeAddr* addr, CSocket* sock);
    // Whether one of the two would find a device for addr.
    virtual Boolean HasDeviceAt(CNodeAddr* addr);
    // The trap dispatcher's one look-up of a trap's agent and source, and
    // the offer to the devices it found (CNodeList::FindTrapTakers and
    // OfferTrap).
    virtual UInt32 FindTrapTakers(UInt32 agent, UInt32 source);
    virtual SInt32 OfferTrap(CSocket* sock, Boolean ownOnly, Boolean muted);

    // Puts one question to every map that depends on `dispatcher`, in the
    // order they registered, whatever an earlier map answered, and adds up
    // the answers. The walk locks the list: no map can leave during it.
    template <class Ask>
    static SInt32 AskEveryMap(CCollaborator* dispatcher, Ask ask) {
        struct Tally {
            Ask& ask;
            SInt32 total;
        } tally{ask, 0};
        dispatcher->DoForDependents1(
            [](CObject* map, void* data) {
                Tally* t = static_cast<Tally*>(data);
                t->total += t->ask(static_cast<CInternet*>(map));
            },
            &tally);
        return tally.total;
    }

    // --- Walks and look-ups
    virtual void DoForRouters1(CObjectFunc1 fn, void* arg);
    virtual void DoForNetworks1(CObjectFunc1 fn, void* arg);
    virtual CRouter* FindRouter1(CObjectTest1 fn, void* arg);
    virtual CNetCollaborator* FindNetwork1(CObjectTest1 fn, void* arg);
    // The device a text names: "address", "address:probe name",
    // "address:probe name:port" or "address:probe name:port:extra" (extra
    // in hexadecimal). Only fixed address texts count (dotted IP,
    // AppleTalk "net/node", "Node n"): a host name names nothing and
    // starts no lookup. NULL, with a debug line, when nothing matches.
    virtual CRouter* FindRouterInstance(const unsigned char* text);
    // The link a text names: a device text, a colon and the port number
    // (or "NA" for the device's first link; on a CAMar device also the
    // link's label, "Node 5:A11"), or a link address.
    virtual CLink* FindLinkInstance(const unsigned char* text);
    // The first device indexed under addr, else the first in list order
    // that has addr on an interface.
    CRouter* FindAddress(CNodeAddr* addr);
    CRouter* FindRouterByAddrProbePort(CNodeAddr* addr, const unsigned char* probeName, UInt16 port, UInt32 extra);
    // The network most specific for addr (see CNetworkList); NULL for a
    // NULL address or when none holds it.
    CNetwork* ContainsAddress(const CNodeAddr* addr) const;
    // The link of the first device (list order) whose links hold addr,
    // else NULL.
    CLink* FindLinkAddress(CNodeAddr* addr);
    // Every link of every device, device by device.
    virtual void DoForLinks1(CObjectFunc1 fn, void* arg);
    // The network that received netid first, or NULL.
    virtual CNetwork* LookupNetwork(const CNetworkID* netid);

    // --- Members
    // A device of probe type probe, set up with the map's polling
    // settings and default notification list; broadcasts 0x2000. A name
    // that is a DNS or NBP name becomes the device's (hint 2), any other
    // only sets the hint 1. addr, name may be NULL; attributes 0 leaves
    // the device's own. -50 when no device kind has the probe type.
    CRouter* AddRouter(RProbeTypeID probe, CNodeAddr* addr, const unsigned char* name, UInt32 attributes);
    // The device with its probe kind changed to newProbe (see the .cpp);
    // NULL, changing nothing, when newProbe cannot use the address's
    // transport.
    CRouter* CopyRouter(RProbeTypeID newProbe, CRouter* router);
    // A new network carrying a copy of id (NULL: an unnumbered one);
    // broadcasts 0x2001. A throwing initialiser leaves no network behind.
    CNetwork* AddNetwork(const CNetworkID* id);
    // A link of router with interface number id on the network carrying
    // netid (made when there is none).
    virtual CLink* CreateLink(CRouter* router, const CNetworkID* netid, UInt32 id);
    // A link of router on a new network without identifier.
    virtual CLink* CreateUnnumberedLink(CRouter* router, UInt32 id);
    // The link itself: counted and announced with 0x2002.
    virtual CLink* MyCreateLink(CRouter* router, CNetwork* net, UInt32 id);
    // A placeholder link of router on the network holding its address,
    // with the network's type, speed and MTU and the address; NULL when
    // no network holds it.
    virtual CLink* CreateFakeLink(CRouter* router);
    // Every network brackets its identifier changes: one 0x5001 each at
    // the end.
    void BeginMassiveNetworkChanges();
    void EndMassiveNetworkChanges();
    CNetworkDiscoveryList* GetNetworkDiscoveryList() const;
    void StopNetworkDiscovery(RNetidDiscFlags flags);
    void PauseNetworkDiscovery(Boolean pause);

    // --- Auto-discovery (one at a time; a new start ends the running one)
    // From a device whose probe type allows discovery, or from an
    // identifier a network of the map carries; a negative hop limit means
    // none, 0 is not allowed. The map's polling goes off while it runs.
    CMapMaker* StartAutoDiscovery(CRouter* start, SInt32 hops, const unsigned char* community,
                                  RNetidDiscFlags flags);
    CMapMaker* StartAutoDiscovery(CNetworkID* start, SInt32 hops, const unsigned char* community,
                                  RNetidDiscFlags flags);
    // Ends the running one (if any); polling goes on again.
    void EndAutoDiscovery();
    // The map maker's own farewell; m must be the running one.
    void ForgetMapMaker(CMapMaker* m);
    Boolean IsAutoDiscover() const { return itsMapMaker != nullptr; }
    CMapMaker* GetMapMaker() const { return itsMapMaker; }

    // A member's change code passed on as the map's; info must not be NULL.
    virtual void ComponentChange(SInt32 code, void* info);
    void SynchronizeInternet() { BroadcastChange(kSynchronize, nullptr); }

    // --- Polling settings
    virtual Boolean IsPollingEnabled() { return itsPollingEnabled; }
    // On: every device polls again, spread over the interval. Off: each
    // device finishes its cycle and then stops (CRouter::PollCycleFinished).
    virtual void SetPollingEnabled(Boolean on);
    // Every device stops at once, abandoning polls in progress.
    virtual void StopPollingImmediately();
    virtual SInt32 GetPollingInterval();
    // secs > 0: every device's interval, then SpreadPollTimes.
    virtual void SetPollingInterval(SInt32 secs);
    // 0 switches polling off and keeps the interval; broadcast: 0x2011.
    virtual void ChangePollingInterval(SInt32 interval, bool broadcast);
    virtual SInt16 GetMaxLostPkts() { return itsMaxLostPkts; }
    virtual void SetMaxLostPkts(SInt16 maxLost);
    // Device i of n (list order) polls i/n of (interval - 1) s from now.
    virtual void SpreadPollTimes();
    virtual void DebugStats();

    // --- Thresholds and notification defaults
    virtual void InitThresholds();
    // The map's threshold object for the device's probe kind (or none).
    virtual void AssignRouterThresh(CRouter* router);
    void GetThresholds(InterThreshSettings* settings);
    void SetThresholds(InterThreshSettings* settings);
    CThresholdLevelSNMP* GetSNMPThresholds() const { return itsSNMPThresholds; }
    CThresholdLevelScript* GetTCPThresholds() const { return itsTCPThresholds; }
    CThresholdLevelNED* GetNEDThresholds() const { return itsNEDThresholds; }
    CDeviceUserList* GetDefaultUserList() const { return itsDefaultUserList; }

    // The default notification list only; devices, networks and links are
    // records of their own in the map file.
    void Load(CStream* stream, CTQFileLoader* loader);
    void Save(CStream* stream);

    // --- Exports (CInternet_Exports.cpp): text with tab-separated fields
    // and lines ended by "\r". The two spreadsheet tables (a header line,
    // then one line per device, or per link of every device, in list
    // order) make every text field safe for its column, and one that
    // begins like a formula a text cell (UString::ConvertToSpreadsheetCell);
    // the name table (every address of
    // the map with a name, no header) writes its fields as they are.
    void SaveDevicesXLS(CStream* stream);
    void SaveLinksXLS(CStream* stream);
    void SaveNameTable(CStream* stream);

    // --- Counts
    CNodeList* GetNodeList() const { return itsRouters; }
    CNetworkList* GetNetworkList() const { return itsNetworks; }
    SInt32 GetNumRouters() const;
    SInt32 GetNumNetworks() const;
    SInt32 GetNumLinks() const { return itsNumLinks; }
    // A link a map file made is counted like a created one (its going away
    // lowers the count) but announced to no one while the file loads.
    void CountLoadedLink() { itsNumLinks += 1; }
    SInt32 GetNumDown() const;
    SInt32 GetNumAlarms() const;
    SInt32 GetNumWarnings() const;

    // protocol 1 to 16 (old protocol codes); anything else is a
    // programming error and not legal.
    static Boolean IsProtocolTransportLegal(SInt16 protocol, NodeAddrType transport);

protected:
    ~CInternet() override = default;

private:
    void InitUserList();
    // A fixed address text into addr; false for anything else.
    static Boolean ParseFixedAddress(const unsigned char* text, CNodeAddr* addr);
    CRouter* MakeRouter(RProbeTypeID probe, CNodeAddr* addr);
    CMapMaker* KeepMapMaker(CMapMaker* m);

    RTQDoc itsDoc;
    CNodeList* itsRouters = nullptr;
    CNetworkList* itsNetworks = nullptr;
    SInt32 itsNumLinks = 0;
    Boolean itsPollingEnabled = TRUE;
    SInt32 itsPollInterval = 30;
    SInt16 itsMaxLostPkts = 3;
    CMapMaker* itsMapMaker = nullptr;
    CDeviceUserList* itsDefaultUserList = nullptr;
    CThresholdLevelNED* itsNEDThresholds = nullptr;
    CThresholdLevelSNMP* itsSNMPThresholds = nullptr;
    CThresholdLevelScript* itsTCPThresholds = nullptr;
};
