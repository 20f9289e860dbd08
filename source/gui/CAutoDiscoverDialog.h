// The modal dialog "Automatic Device Discovery" (dialog 524): where a
// discovery of a map's devices starts (item 1: a device address, a host
// name or an IP subnet, checked and resolved by the address field when OK
// is pressed), the SNMP community (2), whether the hops from the starting
// device are limited (5) and to how many (4), and whether the networks
// found are scanned for devices (6) with which filters ("Filter...", 7,
// the network scanning dialog).
//
// Defaults: the community for new devices; the hop limit, the hop count,
// the all-networks choice and the filters of the last start while the
// program runs (first: limited to 2 hops, all networks with the Active
// filter); the starting point is the default router's IP address, else
// the machine's own, else "localhost".
//
// Checking "Scan for devices on all networks:" enables "Filter..." and
// clicks it at once; unchecking it, or a filter choice of no filters,
// clears the filters, unchecks the box and disables "Filter...". The help
// button (14) opens the address of string list 161.
//
// OK: from a network number, the map's network carrying it (a new one when
// none does); from an address, the map's device with it when its probe
// type may start a discovery, else a new Automatic device at that address
// named by the typed text, with the dialog's community, polled completely
// at once. The last map edit can no longer be undone. With a hop count of
// 0 and "Stay within" checked nothing is discovered: a device is only
// added, a subnet only gets its scan filters (SNMP when none were
// chosen). Otherwise the map pane starts the discovery (no limit when
// "Stay within" is unchecked).
//
// Assertions (source/gui/CAutoDiscoverDialog): "internet", "pane",
// "(field) && INSTANCEOF(field, CAddressText)", "router", "net".
#pragma once

#include "CGenericDLOGDirector.h"
#include "RNetidDiscFlags.h"

class CAddressText;
class CInterPaneUtil;
class CInternet;
class CNetwork;
class CNetworkID;
class CNodeAddr;
class CRouter;

class CAutoDiscoverDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 524,
        kStartItem = 1,
        kCommunityItem = 2,
        kHopCountItem = 4,
        kStayWithinItem = 5,
        kAllNetworksItem = 6,
        kFilterItem = 7,
        kHelpItem = 14
    };
    enum : SInt32 { cmdAllNetworks = 102, cmdFilter = 103, cmdHelp = 105 };
    enum : SInt16 { kHelpURLList = 161 };
    // The initial choices of a run of the program.
    enum : SInt32 { kInitialHopCount = 2 };
    static constexpr UInt32 kInitialFlags = RNetidDiscFlags::kDiscoverActive;

    // Makes the dialog under the application and runs it for the map and
    // its pane; TRUE when a start was made.
    static Boolean DoAutoDiscoverDevices(CInternet* internet, CInterPaneUtil* pane);
    // The choices of the last start go back to the initial ones, as after
    // a restart of the program.
    static void ForgetLastChoices();

    void IAutoDiscoverDialog(CDirectorOwner* owner);
    void Dispose() override;
    void DoCommand(SInt32 theCommand) override;
    // Runs the dialog; TRUE when OK started something.
    Boolean TalkToUser(CInternet* internet, CInterPaneUtil* pane);

    void SetDefaults();
    void SetDefaultStartingPoint();
    // The four choices into the remembered ones.
    void UpdateDefaults();
    void DoStartDiscoveryWithDevice(CNodeAddr* address, const unsigned char* name);
    void DoStartDiscoveryWithNetwork(CNetworkID* netid);
    CRouter* AddOneDevice(CNodeAddr* address, const unsigned char* name);
    CNetwork* AddOneNetwork(CNetworkID* netid);
    // "Filter...": the network scanning dialog on the dialog's filters.
    void UpdateDiscoveryFilter();
    void GetCommunity(unsigned char* community);
    SInt32 GetMaximumHopCount();
    Boolean IsLimitedHopCount();
    Boolean IsDiscoverAllDevices();
    void DoHelpBtn();

    RNetidDiscFlags GetDiscoveryFlags() const { return itsDiscoveryFlags; }
    // The starting point the system suggests (see above), as text.
    static void GetSuggestedStartingPoint(unsigned char* text);

protected:
    ~CAutoDiscoverDialog() override = default;

    CAddressText* GetStartField();
    // The starting point has the keyboard, its text selected, once the
    // window shows: the options' frame, which holds the hop count, comes
    // before it in the dialog's order.
    void ChooseFirstGopher(SInt32 defaultCmd) override;
    // The hops for the map pane: the count when limited, else -1.
    SInt32 GetHops();
    // The pane hears of a change it cannot undo.
    void ForgetUndo();

    CInternet* itsInternet = nullptr;
    CInterPaneUtil* itsPaneUtil = nullptr;
    RNetidDiscFlags itsDiscoveryFlags;

    static Boolean cIsLimitedHopCount;
    static Boolean cIsDiscoverAllDevices;
    static SInt32 cMaximumHopCount;
    static RNetidDiscFlags cNetworkDiscoveryFlags;
};
