// One running auto-discovery of a map: follows the routing tables of the
// devices it is given, router to router up to a hop limit, adds every
// router it learns of as a new automatic device, and lets subnet scans find
// the rest. A start from a device that finds no router scans the device's
// guessed subnet for routers and, last, for any answering address.
//
// The map model owns it while it runs (CInternet::StartAutoDiscovery) and
// polls it every turn. It depends on the devices it follows (at most 10
// are being started at a time: the current devices) and on the map's
// network discovery list, and tells its own dependents:
//
//   0x6000 an address was queued      0x6001 one was taken or dropped
//   0x6002 a followed device began reading its routes (info: it)
//   0x6003 a current device became a kind that cannot discover while no
//          router had been added
//   0x6004 discovery finished         0x6005 the map maker is going
//   0x6006 a subnet scan began        0x6007 a subnet scan ended
//   0x6008 progress, every 60 ticks until really done
//
// It listens to its devices' 0x3005 (going), 0x3008 (a router address in
// the routes; info: a CNodeAddr), 0x300A (replaced; info: the new device)
// and 0x300D (route reading begins), and to the list's 0x6500 to 0x6503.
// Queued addresses are its own copies. Broken preconditions are
// assertions. Main thread only.
#pragma once

#include "CCollaborator.h"
#include "RNetidDiscFlags.h"

class CArray;
class CInternet;
class CNetworkID;
class CNodeAddr;
class CRouter;

class CMapMaker : public CCollaborator {
public:
    enum : SInt32 {
        kAddressQueued = 0x6000,
        kAddressTaken = 0x6001,
        kRouterStartedDiscovery = 0x6002,
        kRouterCannotDiscover = 0x6003,
        kDiscoveryDone = 0x6004,
        kMapMakerGoing = 0x6005,
        kSubnetScanStarted = 0x6006,
        kSubnetScanEnded = 0x6007,
        kDiscoveryProgress = 0x6008
    };
    // What the followed devices broadcast.
    enum : SInt32 {
        kDeviceGoing = 0x3005,
        kDeviceRouteFound = 0x3008,
        kDeviceReplaced = 0x300A,
        kDeviceRoutesBegin = 0x300D,
        kDeviceRoutesEnd = 0x300E
    };
    enum : SInt32 { kMaxCurrentRouters = 10 };
    enum : UInt32 { kProgressTicks = 60 };

    // From a device whose probe type allows discovery (it becomes hop 0).
    // maxHops: -1 (any negative) for no limit, never 0.
    virtual void IMapMaker(CInternet* internet, CRouter* router, SInt32 maxHops, const unsigned char* community,
                           RNetidDiscFlags flags);
    // From a network identifier some network of the map carries: a router
    // scan of it.
    virtual void IMapMaker(CInternet* internet, CNetworkID* netid, SInt32 maxHops, const unsigned char* community,
                           RNetidDiscFlags flags);
    // One discovery step; nothing while paused.
    virtual void Poll();
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // Ends the followed devices' discovery and the map's router scans and
    // scans with this discovery's flags; broadcasts 0x6005.
    void Dispose() override;

    // Also pauses the map's subnet scans.
    void PauseDiscovery(Boolean pause);
    Boolean IsPaused() const { return itsPaused; }
    Boolean IsDesperate() const { return itsDesperate; }
    Boolean IsReallyDone() const { return itsReallyDone; }
    RNetidDiscFlags GetDiscoveryFlags() const { return itsFlags; }
    CInternet* GetInternet() const { return itsInternet; }
    CNetworkID* GetStartingNetid() const { return itsStartingNetid; }
    // The first current device, or NULL.
    CRouter* GetStartingRouter() const;
    SInt32 GetRouterCount() const { return itsDeviceCount; }
    // The followed devices still reading routes.
    SInt32 GetActiveRouterCount();
    SInt32 NumCurrentRouters() const;
    Boolean IsCurrentRouter(CRouter* router) const { return SlotOf(router) >= 0; }
    // No current device, no queued address, no device reading routes.
    Boolean IsDone();
    SInt32 GetDiscoveryQueuedCount();
    UInt32 GetDiscoveryLeftCount() const;
    SInt32 GetDiscoverySubnetsCount() const { return itsSubnetCount; }
    SInt32 GetDiscoveryTotalCount() const { return itsDeviceCount + itsFoundCount; }
    // "Discovering routers...", "Scanning subnets..." or "Done.".
    void GetDiscoveryStatus(unsigned char* out);

    // The subnet mask guessed for an address: the machine's own when the
    // address lies strictly inside the machine's subnet, else 24 bits.
    static UInt32 GuessNetidSubnetMask(UInt32 address);

protected:
    ~CMapMaker() override = default;

private:
    struct QueuedAddress {
        CNodeAddr* fAddress;  // the entry's own copy
        CRouter* fRouter;     // the device that reported it
    };

    void InitCommon(CInternet* internet, SInt32 maxHops, const unsigned char* community, RNetidDiscFlags flags);
    SInt32 SlotOf(CRouter* router) const;
    SInt32 FreeSlot() const;
    void PollCurrRouter(SInt32 slot);
    void TryToAddNewRouter();
    CNodeAddr* DequeueAddress(SInt16* hops);
    Boolean EnqueueAddress(CNodeAddr* addr, CRouter* reporter);
    Boolean HasQueuedEntriesOf(CRouter* reporter) const;
    Boolean RemoveFinishers();
    void DoRouterDiscovered(CNodeAddr* addr, CRouter* reporter);
    void DoRouterStartDiscovery(CRouter* router);
    void DoRouterDelete(CRouter* router);
    void DoRouterChangeProtocol(CRouter* oldRouter, CRouter* newRouter);
    void AddNetDiscoveredRouter(CRouter* router);
    void AddNetDiscoveredDevice(CRouter* router);
    void DoDiscoveryAddNetid();
    void DoDiscoveryRemoveNetid();
    void RestartDiscoveryWithGuessedNetid();
    void InitGuessedNetid();
    void RestartDesperateDiscovery();
    void DebugRouter(const char* format, CRouter* router);

    CRouter* itsCurrent[kMaxCurrentRouters] = {};
    CInternet* itsInternet = nullptr;
    CArray* itsAddresses = nullptr;
    Boolean itsPaused = FALSE;
    Boolean itsReallyDone = FALSE;
    SInt32 itsMaxHops = -1;
    SInt32 itsDeviceCount = 0;
    SInt32 itsQueuedCount = 0;
    SInt32 itsSubnetCount = 0;
    SInt32 itsFoundCount = 0;
    Str255 itsCommunity = {0};
    RNetidDiscFlags itsFlags;
    CNodeAddr* itsStartingNodeAddr = nullptr;
    CNetworkID* itsStartingNetid = nullptr;
    UInt32 itsNextProgressTick = 0;
    Boolean itsDesperate = FALSE;
};
