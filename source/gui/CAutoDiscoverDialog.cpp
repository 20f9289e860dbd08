// The auto-discovery dialog: where a discovery starts and how far it goes.
#include "CAutoDiscoverDialog.h"

#include <algorithm>

#include "CAddressText.h"
#include "CApplication.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CNetwork.h"
#include "CNetworkDiscoveryDialog.h"
#include "CNetworkID.h"
#include "CNodeAddr.h"
#include "CRouter.h"
#include "CRouterDefaults.h"
#include "CTQApp.h"
#include "CWindow.h"
#include "RProbeTypeID.h"
#include "SKForgetObject.h"
#include "XPlatform.h"
#include "XSocketInterfaces.h"

// These four outlive each dialog. SetDefaults copies them into a new dialog and UpdateDefaults
// writes them back after a start, so a cancelled dialog leaves them as they were.
Boolean CAutoDiscoverDialog::cIsLimitedHopCount = TRUE;
Boolean CAutoDiscoverDialog::cIsDiscoverAllDevices = TRUE;
SInt32 CAutoDiscoverDialog::cMaximumHopCount = CAutoDiscoverDialog::kInitialHopCount;
RNetidDiscFlags CAutoDiscoverDialog::cNetworkDiscoveryFlags = RNetidDiscFlags(CAutoDiscoverDialog::kInitialFlags);

namespace {

constexpr SInt16 kAutoDiscoverTextFont = 0, kAutoDiscoverTextSize = 12;

}  // namespace

// ---------------------------------------------------------------------------
// Making and running

Boolean CAutoDiscoverDialog::DoAutoDiscoverDevices(CInternet* internet, CInterPaneUtil* pane) {
    SKForgetObject<CAutoDiscoverDialog> dialog(New<CAutoDiscoverDialog>(&CAutoDiscoverDialog::IAutoDiscoverDialog,
                                                                        static_cast<CDirectorOwner*>(gApplication)));
    // The result is FALSE when the user left the dialog by anything but OK.
    return dialog->TalkToUser(internet, pane);
}

void CAutoDiscoverDialog::ForgetLastChoices() {
    cIsLimitedHopCount = TRUE;
    cIsDiscoverAllDevices = TRUE;
    cMaximumHopCount = kInitialHopCount;
    cNetworkDiscoveryFlags = RNetidDiscFlags(kInitialFlags);
}

void CAutoDiscoverDialog::IAutoDiscoverDialog(CDirectorOwner* owner) {
    IDLOGDirector(kDialogID, owner);
    // Empty only until TalkToUser calls SetDefaults, which brings in the remembered filters.
    itsDiscoveryFlags = RNetidDiscFlags();
    CAddressText* field = GetStartField();
    field->SetAllowNetid(TRUE);
    field->SetAllowNodeAddr(TRUE);
    field->SetFontNumber(kAutoDiscoverTextFont);
    field->SetFontSize(kAutoDiscoverTextSize);
    // Checked and looked up when OK is pressed, not when the field is left.
    SetItemConstraints(kStartItem, TRUE, 255, FALSE);
}

void CAutoDiscoverDialog::Dispose() {
    // The map and its pane belong to the caller, so they are let go here and not disposed of.
    itsInternet = nullptr;
    itsPaneUtil = nullptr;
    CGenericDLOGDirector::Dispose();
}

CAddressText* CAutoDiscoverDialog::GetStartField() {
    auto* field = dynamic_cast<CAddressText*>(Item(kStartItem));
    XAssertText(field, "(field) && INSTANCEOF(field, CAddressText)");
    return field;
}

Boolean CAutoDiscoverDialog::TalkToUser(CInternet* internet, CInterPaneUtil* pane) {
    XAssertText(internet, "internet");
    XAssertText(pane, "pane");
    itsInternet = internet;
    itsPaneUtil = pane;
    // The items are filled before the modal run begins, so the user sees the remembered choices
    // and the suggested address from the start.
    SetDefaults();
    SetDefaultStartingPoint();
    // The starting point gets the keyboard once the window shows: given
    // it before, the modal run handed it to the next field, the hop count.
    BeginModalDialog();
    // Leaving here skips UpdateDefaults, so filters or hop counts changed before a cancel are
    // forgotten.
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    // Only the window goes away: the start below still reads the community, the hop count and the
    // check boxes from the dialog's items, so the dialog itself must live until TalkToUser
    // returns.
    HideWindow();
    CAddressText* field = GetStartField();
    // A network identifier in the field selects the subnet path; without one the entry is taken as
    // a device, and the typed text goes along to become the name of a device that has to be added.
    if (CNetworkID* netid = field->GetNetworkID()) {
        DoStartDiscoveryWithNetwork(netid);
    } else {
        Str255 text;
        GetItemText(kStartItem, text);
        DoStartDiscoveryWithDevice(field->GetNodeAddr(), text);
    }
    // Comes after the start, so an exception thrown while starting leaves the remembered choices
    // unchanged.
    UpdateDefaults();
    return TRUE;
}

void CAutoDiscoverDialog::ChooseFirstGopher(SInt32 defaultCmd) {
    // The inherited choice runs first and the start field is selected after it, so that the field
    // has the last word on the keyboard focus.
    CGenericDLOGDirector::ChooseFirstGopher(defaultCmd);
    SelectTextField(kStartItem);
}

// ---------------------------------------------------------------------------
// Defaults

void CAutoDiscoverDialog::SetDefaults() {
    Str255 community;
    CRouterDefaults::GetDefaultCommunity(community);
    SetItemText(kCommunityItem, community);
    SetItemCheckbox(kStayWithinItem, cIsLimitedHopCount);
    SetItemCheckbox(kAllNetworksItem, cIsDiscoverAllDevices);
    // "Filter..." follows the check box here as it does in DoCommand, so the two agree from the
    // first showing.
    SetCmdEnable(cmdFilter, cIsDiscoverAllDevices);
    SetItemNumericText(kHopCountItem, cMaximumHopCount);
    // The dialog edits its own copy of the filters; the remembered set changes only in
    // UpdateDefaults.
    itsDiscoveryFlags = cNetworkDiscoveryFlags;
}

void CAutoDiscoverDialog::GetSuggestedStartingPoint(unsigned char* text) {
    // Zero stands for "no address" throughout. An exception from either query ends in the same
    // "localhost" fallback as two empty answers, so the caller gets some text in each case. The
    // buffer must have room for a Pascal string.
    UInt32 address = 0;
    try {
        XSocketInterfaces::GetIPDefaultGateway(&address);
        if (address == 0) {
            UInt32 netmask = 0;
            // The call hands back a netmask too, which is not used here.
            XSocketInterfaces::GetIPAddress(&address, &netmask);
        }
    } catch (const XPlatform_Exception&) {
        // The system would not say: the suggestion is only a suggestion.
        address = 0;
    }
    if (address != 0) {
        XSocketInterfaces::IPAddressToString(address, text);
        return;
    }
    const unsigned char* const localhost = "localhost"_p;
    // The extra one is the length byte: 9 letters make 10 bytes copied.
    std::copy_n(localhost, localhost[0] + 1, text);
}

void CAutoDiscoverDialog::SetDefaultStartingPoint() {
    Str255 text;
    GetSuggestedStartingPoint(text);
    SetItemText(kStartItem, text);
}

void CAutoDiscoverDialog::UpdateDefaults() {
    cIsLimitedHopCount = IsLimitedHopCount();
    cIsDiscoverAllDevices = IsDiscoverAllDevices();
    // The count is remembered even when the limit is unchecked, so it reappears in the field the
    // next time.
    cMaximumHopCount = GetMaximumHopCount();
    cNetworkDiscoveryFlags = itsDiscoveryFlags;
}

void CAutoDiscoverDialog::GetCommunity(unsigned char* community) { GetItemText(kCommunityItem, community); }

SInt32 CAutoDiscoverDialog::GetMaximumHopCount() { return GetItemNumericText(kHopCountItem); }

Boolean CAutoDiscoverDialog::IsLimitedHopCount() { return GetItemCheckbox(kStayWithinItem); }

Boolean CAutoDiscoverDialog::IsDiscoverAllDevices() { return GetItemCheckbox(kAllNetworksItem); }

// Keeps "no limit" apart from "no hops": checked with 4 gives 4, checked with 0 gives 0, and
// unchecked gives -1 whatever the count says. The starters test for 0 alone, so -1 goes on to the
// pane.
SInt32 CAutoDiscoverDialog::GetHops() { return IsLimitedHopCount() ? GetMaximumHopCount() : -1; }

// ---------------------------------------------------------------------------
// Commands

void CAutoDiscoverDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdAllNetworks:
            // The box already shows its new state when the command arrives, so checked means it
            // has just been turned on.
            if (IsDiscoverAllDevices()) {
                SetCmdEnable(cmdFilter, TRUE);
                // As a click of "Filter...", which may not take a simulated
                // click yet: the window may still wait for its activation
                // after an earlier filter dialog.
                UpdateDiscoveryFilter();
            } else {
                SetCmdEnable(cmdFilter, FALSE);
                // An unchecked box must leave no filters behind, since the starters pass on these
                // flags without looking at the box.
                itsDiscoveryFlags = RNetidDiscFlags();
            }
            break;
        case cmdFilter: UpdateDiscoveryFilter(); break;
        case cmdHelp: DoHelpBtn(); break;
        default: CGenericDLOGDirector::DoCommand(theCommand); break;
    }
}

void CAutoDiscoverDialog::UpdateDiscoveryFilter() {
    // The filter dialog works on a copy, so the dialog's own flags change only when it reports a
    // choice.
    RNetidDiscFlags flags = itsDiscoveryFlags;
    if (CNetworkDiscoveryDialog::ChooseNetworkDiscovery(&flags)) itsDiscoveryFlags = flags;
    // Tested after a cancel as well. Checking the box with no filters set and then cancelling the
    // filter dialog leaves the flags empty, so the box is unchecked again; with filters already
    // set, a cancel keeps both them and the box.
    if (itsDiscoveryFlags.IsEmpty()) {
        SetItemCheckbox(kAllNetworksItem, FALSE);
        SetCmdEnable(cmdFilter, FALSE);
    }
}

void CAutoDiscoverDialog::DoHelpBtn() {
    // Under an application object of another class the button does nothing.
    if (auto* app = dynamic_cast<CTQApp*>(gApplication)) app->DoLaunchURL(kHelpURLList);
}

// ---------------------------------------------------------------------------
// Starting

void CAutoDiscoverDialog::ForgetUndo() {
    // An empty task up the chain: the last map edit can no longer be undone.
    if (itsPaneUtil->GetSupervisor()) itsPaneUtil->Notify(nullptr);
}

CRouter* CAutoDiscoverDialog::AddOneDevice(CNodeAddr* address, const unsigned char* name) {
    XAssertText(itsInternet, "internet");
    CRouter* router = itsInternet->AddRouter(RProbeTypeID("com.quillbay.automatic"_p), address, name, 0);
    XAssertText(router, "router");
    Str255 community;
    GetCommunity(community);
    // The community is set before the poll is forced, so that first poll already has the one typed
    // in the dialog.
    router->SetCommunity(community);
    router->ForceImmediateAndCompletePoll();
    itsInternet->SetDirtyBit();
    return router;
}

CNetwork* CAutoDiscoverDialog::AddOneNetwork(CNetworkID* netid) {
    XAssertText(itsInternet, "internet");
    CNetwork* net = itsInternet->AddNetwork(netid);
    XAssertText(net, "net");
    // Marks the map as changed here, as the caller may go on to start a discovery without touching
    // the map itself.
    itsInternet->SetDirtyBit();
    return net;
}

void CAutoDiscoverDialog::DoStartDiscoveryWithDevice(CNodeAddr* address, const unsigned char* name) {
    XAssertText(itsInternet, "internet");
    XAssertText(itsPaneUtil, "pane");
    CRouter* start = itsInternet->FindAddress(address);
    // A device found at the address but barred from starting a discovery is left alone, and a
    // second one is added at the same address to start from.
    if (!start || !start->GetProbeTypeID().IsDiscoveryLegal()) start = AddOneDevice(address, name);
    XAssertText(start, "router");
    const SInt32 hops = GetHops();
    // Done before the test for zero hops, because a device may have been added even when no
    // discovery follows.
    ForgetUndo();
    if (hops == 0) return;
    Str255 community;
    GetCommunity(community);
    itsPaneUtil->StartAutoDiscovery(start, hops, community, itsDiscoveryFlags);
}

void CAutoDiscoverDialog::DoStartDiscoveryWithNetwork(CNetworkID* netid) {
    XAssertText(itsInternet, "internet");
    XAssertText(itsPaneUtil, "pane");
    CNetwork* net = itsInternet->LookupNetwork(netid);
    if (!net) net = AddOneNetwork(netid);
    XAssertText(net, "net");
    // The network's own identifier: the scans and the discovery follow it.
    CNetworkID* own = nullptr;
    // A network can carry several identifiers, numbered from 1. The search stops at the first one
    // equal to the typed one and keeps the network's object, not the one from the text field. For
    // a network just added it must find the identifier that was passed in, or the assertion below
    // fails.
    for (SInt32 n = 1; n <= net->NumNetworkID() && !own; ++n)
        if (CNetworkID* id = net->GetNetworkID(n); id && id->IsEqual(netid)) own = id;
    XAssertText(own, "netid");
    const SInt32 hops = GetHops();
    ForgetUndo();
    // Takes in -1 as well, so an unlimited discovery starts here and only a count of exactly 0
    // falls through.
    if (hops != 0) {
        Str255 community;
        GetCommunity(community);
        itsPaneUtil->StartAutoDiscovery(own, hops, community, itsDiscoveryFlags);
        return;
    }
    // With zero hops the scan flags are all the network gets, so an empty choice is replaced by
    // SNMP; on the path above, an empty set goes to the pane as it is.
    const RNetidDiscFlags flags =
        itsDiscoveryFlags.IsEmpty() ? RNetidDiscFlags(RNetidDiscFlags::kDiscoverSNMP) : itsDiscoveryFlags;
    net->SetNetidDiscoveryFlags(own, flags);
    itsInternet->SetDirtyBit();
}
