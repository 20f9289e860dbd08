/*
 * Turns the map maker's broadcasts into a message line, two counts and the progress flags, and
 * passes changes on to this object's own dependents. IDiscoverStatus has to run first, since it
 * makes the map maker the provider that GetMapMaker later looks up. After that ProviderChanged
 * drives the state, and CheckForEnd decides when the discovery counts as finished. Stopping,
 * pressing Return after the end and the map maker's going all lead to Dispose, which ends the
 * view's discovery before the dependents hear kStatusGoing.
 */
#include "CDiscoverStatus.h"

#include <algorithm>

#include "CInterPaneUtil.h"
#include "CMapMaker.h"
#include "CNetworkID.h"
#include "CRouter.h"
#include "UCollabDestroyer.h"
#include "UStandardAlert.h"
#include "UString.h"

namespace {

// The places the window's build reports its broken preconditions from.
constexpr const char* kSourceName = "source/gui/CDiscoverStatus";
constexpr SInt32 kLineMapMaker = 61;
constexpr SInt32 kLineCheckForEnd = 497;

constexpr SInt16 kAlertCancelDiscovery = 7101;

}  // namespace

void CDiscoverStatus::IDiscoverStatus(CDirectorOwner* owner, CInterPaneUtil* pane, CMapMaker* mapMaker) {
    if (!mapMaker) XAssertionFailed("mapMaker", kSourceName, kLineMapMaker);
    IDirector(owner);
    itsPaneUtil = pane;
    itsQueueCount = 0;
    // The kSubnetScanEnded of that first scan brings this 1 back to 0, which CheckForEnd needs
    // before it can finish.
    itsSubnetCount = mapMaker->GetStartingNetid() ? 1 : 0;
    itsAdvancing = FALSE;
    itsFinished = FALSE;
    itsShown = FALSE;
    DependUpon(mapMaker);
    SetInitialMessage(mapMaker);
}

void CDiscoverStatus::SetInitialMessage(CMapMaker* mapMaker) {
    // Stays empty when there is neither a starting network number nor a starting router; the
    // message then has nothing between its quotes.
    Str255 name = {0};
    Str255 message;
    if (CNetworkID* netid = mapMaker->GetStartingNetid()) {
        netid->GetString(name);
        // 0xD2 and 0xD3 are the curly double quotes of Mac Roman, and %#s takes a Pascal string.
        UString::Printf(message, "Scanning subnet \xD2%#s\xD3 for a SNMP-speaking device.", name);
    } else {
        if (CRouter* router = mapMaker->GetStartingRouter()) router->GetNickName(name);
        UString::Printf(message, "Trying to contact \xD2%#s\xD3 using SNMP.", name);
    }
    SetDiscoveryMessage(message);
}

void CDiscoverStatus::SetDiscoveryMessage(const unsigned char* message) {
    // Copies the length byte and the text, at most 256 bytes, which fills a Str255 exactly. The
    // copy comes before Changed so that a dependent reading the message during the broadcast gets
    // the new one.
    std::copy_n(message, message[0] + 1, itsMessage);
    Changed();
}

void CDiscoverStatus::GetDiscoveryMessage(unsigned char* message) const {
    std::copy_n(itsMessage, itsMessage[0] + 1, message);
}

void CDiscoverStatus::Changed() { BroadcastChange(kStatusChanged, nullptr); }

void CDiscoverStatus::PaneActivated(Boolean active) {
    BroadcastChange(active ? kStatusPaneActivated : kStatusPaneDeactivated, nullptr);
}

Boolean CDiscoverStatus::HandleReturnPress() {
    // StopDiscovery does nothing without a map maker, so that case has to answer FALSE here.
    if (!itsShown || !itsFinished || !GetMapMaker()) return FALSE;
    StopDiscovery();
    return TRUE;
}

void CDiscoverStatus::Dispose() {
    // The pointer is cleared before the call: should EndAutoDiscovery come back to this status,
    // ForgetPane answers FALSE and the discovery is not ended twice.
    if (CInterPaneUtil* pane = itsPaneUtil) {
        itsPaneUtil = nullptr;
        pane->EndAutoDiscovery();
    }
    // Takes back a disposal still waiting from kMapMakerGoing, so that a later poll does not
    // dispose the status again.
    UCollabDestroyer::Remove(this);
    BroadcastChange(kStatusGoing, nullptr);
    CDirector::Dispose();
}

Boolean CDiscoverStatus::ForgetPane() {
    Boolean had = itsPaneUtil != nullptr;
    itsPaneUtil = nullptr;
    return had;
}

CMapMaker* CDiscoverStatus::GetMapMaker() {
    if (GetProviderCount() != 1) return nullptr;
    return dynamic_cast<CMapMaker*>(GetNthProvider(1));
}

// ---------------------------------------------------------------------------
// Following the map maker

void CDiscoverStatus::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    switch (reason) {
        case CMapMaker::kAddressQueued:
            itsQueueCount += 1;
            Changed();
            break;
        case CMapMaker::kAddressTaken:
            itsQueueCount -= 1;
            Changed();
            break;
        case CMapMaker::kRouterStartedDiscovery:
            if (!itsAdvancing) {
                itsAdvancing = TRUE;
                SetDiscoveryMessage("Looking for adjacent routers to add."_p);
            }
            break;
        case CMapMaker::kDiscoveryDone:
            CheckForEnd(dynamic_cast<CMapMaker*>(provider));
            break;
        case CMapMaker::kMapMakerGoing:
            // Inside the map maker's broadcast: the status goes on the next
            // core poll.
            UCollabDestroyer::DisposeSoon(this);
            break;
        case CMapMaker::kSubnetScanStarted:
            itsSubnetCount += 1;
            // Each branch broadcasts once, as SetDiscoveryMessage calls Changed itself. A status
            // that began with a network number counts 2 here at the next scan and keeps its first
            // message.
            if (!itsAdvancing && itsSubnetCount == 1)
                SetDiscoveryMessage("Scanning subnets."_p);
            else
                Changed();
            break;
        case CMapMaker::kSubnetScanEnded:
            itsSubnetCount -= 1;
            Changed();
            CheckForEnd(dynamic_cast<CMapMaker*>(provider));
            break;
        default:
            CDirector::ProviderChanged(provider, reason, info);
            break;
    }
}

// Runs after both kDiscoveryDone and kSubnetScanEnded, because either may come last. If the map
// maker is done with two scans open, the count goes 2, 1, 0 and the second scan's end finishes the
// discovery.
void CDiscoverStatus::CheckForEnd(CMapMaker* mapMaker) {
    if (!mapMaker) XAssertionFailed("(mapMaker) && INSTANCEOF(mapMaker, CMapMaker)", kSourceName, kLineCheckForEnd);
    if (!mapMaker->IsDone()) return;
    if (itsSubnetCount > 0) {
        SetDiscoveryMessage("Scanning subnets."_p);
        return;
    }
    // Set before the message goes out, so that dependents told of it already find IsFinished true.
    itsFinished = TRUE;
    SetDiscoveryMessage(itsAdvancing ? "Done. Press button to resume normal polling."_p
                                     : "Done. Discovery completed without finding any SNMP devices."_p);
}

// ---------------------------------------------------------------------------
// Commands

void CDiscoverStatus::DoCommand(SInt32 command) {
    switch (command) {
        case kCmdPause:
            PauseDiscovery();
            break;
        case kCmdStop:
            StopDiscovery();
            break;
        default:
            CDirector::DoCommand(command);
            break;
    }
}

void CDiscoverStatus::PauseDiscovery() {
    if (CMapMaker* maker = GetMapMaker()) maker->PauseDiscovery(!maker->IsPaused());
}

void CDiscoverStatus::StopDiscovery() {
    if (GetMapMaker()) Dispose();
}

Boolean CDiscoverStatus::CancelAutoDiscovery() { return UStandardAlert::ConfirmAlert(2, kAlertCancelDiscovery); }
