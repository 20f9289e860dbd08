// The device kind of the demo probe ("com.quillbay.demo"): a device that
// sends nothing and makes its life up, so that maps, charts, thresholds and
// notifications can be shown without a network.
//
// Each poll cycle decides at random whether the device is down or up (a
// down device tends to stay down; with more than two devices of its map
// down, no further one goes down). An up device keeps "Link Count" links
// (the device's own parameter, else the probe type's; none when absent),
// numbered from 1 and described "Demo link n", on networks of its map or
// on made-up networks 192.168.1.0/24, 192.168.2.0/24 ... ("Loop %" is the
// chance that a further link joins an existing network instead), and
// gives every link
// random traffic, errors and failures. A device that took over from a
// device of another kind keeps that device's links and simulates traffic
// on them instead.
//
// The map owns the device like any other; the device owns its links.
// Random values come from a replaceable source (the C library's unseeded
// rand unless replaced), so tests can script them. A former device's link
// without a network, or a former object that is no device, is skipped with
// a debug line. Main thread only.
#pragma once

#include "CRouter.h"

class CDemoRouter : public CRouter {
public:
    // The values rand() gives, 0 to RAND_MAX.
    typedef int (*RandomSource)();
    // Returns the previous source; nullptr restores rand().
    static RandomSource SetRandomSource(RandomSource source);

    // The upper 24 bits of the last made-up network address; it only grows
    // while the program runs (tests set it back).
    static UInt32 cBaseAddr;
    enum : UInt32 { kInitialBaseAddr = 0x00C0A800 };

    // A new, uninitialised device of this kind (the registered allocator).
    static CRouter* Alloc();
    void IRouter(CNodeList* list, RProbeTypeID type) override;

    // One simulated poll step; sends nothing and counts no loss.
    void Poll() override;
    // The former device's dependents become this device's; a former
    // device's links are copied (with addresses, type, duplex, speeds,
    // MTU, hardware address and description).
    void CopyDependents(CNetCollaborator* former) override;

    // "Link Count" and "Loop %": the device's own value when its parameter
    // list names one, else the probe type's (0 when neither does).
    SInt32 GetLinkCountParam();
    SInt32 GetLoopPercentage();

protected:
    ~CDemoRouter() override = default;

private:
    // A value from 0 to 1 from the random source.
    static double Random();
    Boolean IsDownNow();
    void PollUp();
    // The device's first link is not one of its own simulated links.
    Boolean HasInheritedLinks();
    void UpdateLinks();
    void UpdateInheritedLinks();
    void UpdateDemoLink(CLink* link);
    CLink* CreateDemoLink(SInt32 i);
    Boolean FindExistingNetworkID(UInt32* address, UInt32* mask);
    static void MakeUpNetworkID(UInt32* address, UInt32* mask);
    void UpdateLinkStats();
    static void UpdateLinkStat(CLink* link, UInt32 elapsed);
    void CopyLinks(CRouter* former);
    void CopyLink(CLink* former);
    SInt32 GetParam(const unsigned char* name);

    UInt32 itsLastStatsTick = 0;
};
