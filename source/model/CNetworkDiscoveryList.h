// The subnet scans of one map: one CNetworkDiscoveryItem per network
// identifier being scanned, the pacing of their probes and the routing of
// the replies no device claimed.
//
// The network list owns it; it owns its items. Poll sends at most three
// probes every 30 ticks, shared round-robin by all scans; every accepted
// reply sends one more at once. Broadcasts to its dependents (the map's
// auto-discovery):
//
//   0x6500 a scan started (info: the identifier)
//   0x6501 a scan ended: finished, stopped or flags cleared (identifier)
//   0x6502 a router scan found a router (info: the new device)
//   0x6503 a scan found a device (info: the new device)
//
// Each change of an identifier's methods is also reported to the network
// list (ReportNetworkDiscoveryChange), whose networks tell their
// dependents. Replies are outside input: a malformed reverse DNS answer is
// dropped. The reverse DNS and SNMP probes carry identifier 0, which is how
// their replies are told from the devices' own; so a forged reply can add
// a device, but only at an address inside a subnet being scanned. Broken
// preconditions are assertions. Main thread only.
#pragma once

#include "CList.h"
#include "RNetidDiscFlags.h"

class CInternet;
class CNetworkDiscoveryItem;
class CNetworkID;
class XWaitSet;
class CNetworkList;
class CNodeAddr;
class CRouter;
class CSocket;

class CNetworkDiscoveryList : public CList {
public:
    enum : SInt32 {
        kScanStarted = 0x6500,
        kScanEnded = 0x6501,
        kRouterDiscovered = 0x6502,
        kDeviceDiscovered = 0x6503
    };
    enum : UInt32 { kPollTicks = 30 };
    enum : SInt32 { kProbesPerPoll = 3 };

    void INetworkDiscoveryList(CNetworkList* netList);
    // Disposes every item, then the list.
    void Dispose() override;

    void Poll();
    // While scans run and are not paused, the tick of the next Poll.
    void AddWaits(XWaitSet& wait) const;
    // A datagram no device claimed: the number of scans that took it.
    SInt32 Receive(CSocket* sock);

    // Empty when netid is not being scanned.
    RNetidDiscFlags GetNetidDiscoveryFlags(const CNetworkID* netid) const;
    // Non-empty flags start the scan of netid or restart it with other
    // methods; empty ones end it.
    void SetNetidDiscoveryFlags(const CNetworkID* netid, RNetidDiscFlags flags);
    // Ends every scan using method 0x8 or exactly flags.
    void StopNetworkDiscovery(RNetidDiscFlags flags);
    // No probes while paused; replies are still taken.
    void PauseNetworkDiscovery(Boolean pause) { itsPaused = pause; }
    Boolean IsPaused() const { return itsPaused; }

    // The map has a device or a link with addr.
    Boolean IsAddressDiscovered(CNodeAddr* addr);
    CNetworkDiscoveryItem* FindDiscoveryItem(const CNetworkID* netid) const;
    // The addresses all scans have still to reach.
    UInt32 GetAddressesLeft() const;
    CInternet* GetInternet() const;
    void InformRouterDiscovered(CRouter* router);
    void InformDeviceDiscovered(CRouter* router);

    // The tick count has reached tick (wrap-safe).
    static Boolean IsTickReached(UInt32 tick);

protected:
    ~CNetworkDiscoveryList() override = default;

private:
    CNetworkDiscoveryItem* Item(SInt32 index) const;
    void PollDiscoveryItem();
    // Takes the item off the list, tells of it and disposes it.
    void RemoveItem(CNetworkDiscoveryItem* item);

    CNetworkList* itsNetworkList = nullptr;
    UInt32 itsNextPollTick = 0;
    SInt32 itsIndex = 0;
    Boolean itsPaused = FALSE;
};
