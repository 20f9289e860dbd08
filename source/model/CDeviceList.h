// The one list of every device of every open map, gDeviceList, made by the
// server core's start-up after the event-line dispatcher and disposed
// before it.
//
// It depends on gInternetDispatcher, which passes every map's changes on
// with an RInternetInfo pair (map, the map's info), and follows them so
// that it always holds exactly the devices of the open maps:
//   0x1000 a map was opened     every device of the map is appended
//   0x2000 device added         appended
//   0x2003 device going away    removed
//   0x2006 the map goes         every device of that map removed
//   0x2007 device replaced      the successor takes the old one's place
//                               (nothing when the old one is not listed)
//   0x200C device renamed       the order may no longer be by name
//   0x2010 map synchronised     the map's devices not yet listed appended
// Every other code is ignored.
//
// The devices are not owned: disposing the list leaves them alone. The
// status pages and reports of the web and telnet servers and the
// notification recipients read it; a reader that may change the maps
// while it works copies the devices out first (the walks lock the list
// against insertions and removals).
//
// Sorting is not stable: devices that compare equal keep no particular
// order. Main thread only.
#pragma once

#include "CList.h"

class CInternet;
class CLink;
class CRouter;

// The summary figures of GetStats.
struct DeviceListStats {
    UInt32 devices;
    UInt32 links;
    UInt32 devicesDown;
    UInt32 linksDown;
    UInt32 packetRate;
    UInt32 byteRate;
};

class CDeviceList : public CList {
public:
    enum : SInt16 { kDeviceBlockSize = 1024 };
    typedef void (*DeviceFunc1)(CRouter* device, void* data);
    typedef Boolean (*DeviceTest1)(CRouter* device, void* data);
    typedef void (*LinkFunc1)(CLink* link, void* data);

    // Empty, following gInternetDispatcher when there is one (a list made
    // without it, as a filtered copy, is filled with Append).
    void IDeviceList();
    // Makes gDeviceList; DisposeGlobal disposes it and sets it to NULL.
    static void MakeGlobal();
    static void DisposeGlobal();

    // The device at the 1-based index; NULL out of range.
    CRouter* NthRouter(SInt32 index) const;
    void DoForDevice1(DeviceFunc1 fn, void* data);
    // For every device in list order, fn for each of its links.
    void DoForLink1(LinkFunc1 fn, void* data);
    // The first device for which the test answers true, or NULL.
    CRouter* FindDevice1(DeviceTest1 test, void* data);

    // By name (case-insensitive), only when the order may have changed
    // since the last sort by name.
    void SortByName();
    // The most recent outage first.
    void SortByDownTime();
    // The worst status level first (down, down acknowledged, ... unknown).
    void SortByStatusLevel();
    Boolean IsSortedByName() const { return !itsNeedsNameSort; }

    // The figures of the open map of that name, or of every map for an
    // empty name or a name no open map has; the device count always covers
    // every map. Down devices add their links to the link count and
    // nothing else. The rates are the links' outgoing ones, summed in 64
    // bits and stopped at 0xFFFFFFFF; a rate not available counts 0.
    void GetStats(DeviceListStats* stats, const unsigned char* mapName);
    // The map the last GetStats counted; NULL for all.
    static CInternet* GetFilterInternet() { return cFilterInternet; }

    void ProviderChanged(CCollaborator* provider, SInt32 code, void* info) override;

    void AddInternet(CInternet* map);
    void SynchInternet(CInternet* map);
    void RmvInternet(CInternet* map);
    void AddRouter(CRouter* device);
    void RmvRouter(CRouter* device);
    void ChangeRouter(CRouter* oldDevice, CRouter* newDevice);
    void UpdateRouterName();

protected:
    ~CDeviceList() override = default;

private:
    void SortBy(USort::CompareFunc compare);

    Boolean itsNeedsNameSort = TRUE;
    static CInternet* cFilterInternet;
};

extern CDeviceList* gDeviceList;
