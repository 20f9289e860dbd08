// The map's commands and keys in its window: the menus' numbers turned
// into the map's operations, their menu states, the keys the map answers
// itself, and the Debug menu's diagnostics of the map.
#include "CInterPaneUtil.h"

#include <algorithm>

#include "CDiscoverStatus.h"
#include "CInternet.h"
#include "CNameResolutionTimer.h"
#include "CNetworkPane.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CVertexLabel.h"
#include "CWindow.h"
#include "RCursor.h"
#include "RProbeTypeID.h"
#include "RTQDoc.h"
#include "SKForgetHandle.h"
#include "UMapDialogs.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XGraphics.h"
#include "XPlatform.h"

namespace {

// These are Pascal strings whose first byte is the length in octal: \023 is 19, the number of
// characters in "Set Reference Point". Changing a text means recounting that byte.
constexpr unsigned char kSetReferenceText[] = "\023Set Reference Point";
constexpr unsigned char kRemoveReferenceText[] = "\026Remove Reference Point";
constexpr unsigned char kRefreshDevicesText[] = "\017Refresh Devices";
constexpr unsigned char kRefreshMapText[] = "\013Refresh Map";

enum : char { kBackspaceChar = 8, kEnterChar = 3, kReturnChar = 13 };
// The question before a map's devices become simulated ones.
enum : SInt16 { kAlertMakeDemoMap = 7137 };
constexpr unsigned char kDemoProbeName[] = "\021com.quillbay.demo";
constexpr int kExerciseDrawingPasses = 200;
enum : UInt16 { kCommandModifier = 0x0100 };

}  // namespace

// Commands that work at once set the watch cursor first; those that open a dialog or the
// notification windows leave the cursor alone. A number without a case goes to CInternetPane, and
// that includes cmdSetInfo, which only heads a submenu.
void CInterPaneUtil::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdCut: RCursor::SetWatchCursor(); DoCutSelection(); break;
        case cmdCopy: RCursor::SetWatchCursor(); DoCopySelection(); break;
        case cmdPaste: RCursor::SetWatchCursor(); DoPaste(); break;
        case cmdDelete: RCursor::SetWatchCursor(); DoRemoveSelection(); break;
        case cmdAddDevices: DoAddDevices(); break;
        case cmdNotificationNow: RCursor::SetWatchCursor(); DoNotificationNow(); break;
        case cmdDistributeStations: RCursor::SetWatchCursor(); DoDistributeStations(); break;
        case cmdResolveEthernet: RCursor::SetWatchCursor(); DoResolveEthernetAddresses(); break;
        case cmdExerciseDrawing: RCursor::SetWatchCursor(); ExerciseDrawing(); break;
        case cmdMakeDemoMap: RCursor::SetWatchCursor(); DoMakeDemoMap(); break;
        case cmdUnacknowledge: RCursor::SetWatchCursor(); DoUnacknowledge(); break;
        case cmdGetInfo: RCursor::SetWatchCursor(); DoGetInfo(); break;
        case cmdEditUsers: DoEditUsers(); break;
        case cmdEditCommunity: DoEditCommunity(); break;
        case cmdEditTimeout: DoEditTimeout(); break;
        case cmdEditComment: DoEditComment(); break;
        case cmdEditWatermarks: DoEditWatermarks(); break;
        case cmdEditThresholds: DoEditThresholds(); break;
        case cmdSelectNetworksBySize: DoSelectNetworksBySize(); break;
        case cmdSetReferencePoint:
        case cmdSetReferencePoint2:
        case cmdSetReferencePoint3: RCursor::SetWatchCursor(); DoSetReferencePoint(); break;
        case cmdRefreshMap: RCursor::SetWatchCursor(); DoRefreshMap(); break;
        case cmdShapeWire: RCursor::SetWatchCursor(); DoShapeVertices(CVertexPane::kShapeWireFalling); break;
        case cmdSelectDevices: RCursor::SetWatchCursor(); SelectRouters(); break;
        case cmdSelectNetworks: RCursor::SetWatchCursor(); SelectNetworks(); break;
        case cmdSelectDevicesDown: RCursor::SetWatchCursor(); SelectRoutersDown(); break;
        case cmdSelectDevicesUp: RCursor::SetWatchCursor(); SelectRoutersUp(); break;
        default: CInternetPane::DoCommand(theCommand); break;
    }
}

// The inherited pass runs first, so the states set below have the last word. Apart from the
// reference point commands, which are disabled outside the arrow tool, this method only enables
// commands and sets their texts.
void CInterPaneUtil::UpdateMenus() {
    CInternetPane::UpdateMenus();
    if (!gBartender) return;
    const SInt32 devices = GetNumSelRouters();
    const SInt32 selected = GetNumSelVertices();
    // Three command numbers lead to the same operation, so they are enabled, disabled and renamed
    // together.
    const SInt32 referenceCommands[] = {cmdSetReferencePoint2, cmdSetReferencePoint3, cmdSetReferencePoint};
    if (itsTool == toolArrow) {
        // Text on the clipboard is pasted through the device import.
        if (Tracker* tracker = GetTracker()) {
            if (tracker->ClipboardHas(kSelectionType) || tracker->ClipboardHas(kTextType))
                gBartender->EnableCmd(cmdPaste);
            gBartender->EnableCmd(cmdAddDevices);
        }
        if (UMapDialogs::Installed().chooseThresholds) gBartender->EnableCmd(cmdEditThresholds);
        if (selected > 0) {
            gBartender->EnableCmd(cmdCut);
            gBartender->EnableCmd(cmdCopy);
            gBartender->EnableCmd(cmdDelete);
        }
        if (selected == 1) {
            // Selected vertices are counted from 1. The text follows what DoSetReferencePoint
            // would do next: choosing the current reference point again removes it.
            const Boolean isReference = NthSelVertex(1) == GetReferencePoint();
            for (SInt32 command : referenceCommands) {
                gBartender->EnableCmd(command);
                gBartender->SetCmdText(command, isReference ? kRemoveReferenceText : kSetReferenceText);
            }
        }
    } else {
        for (SInt32 command : referenceCommands) gBartender->DisableCmd(command);
    }
    if (GetNumRouters() > 0) {
        gBartender->EnableCmd(cmdSelectDevices);
        gBartender->EnableCmd(cmdSelectDevicesDown);
        gBartender->EnableCmd(cmdSelectDevicesUp);
    }
    const UMapDialogs& dialogs = UMapDialogs::Installed();
    if (GetNumNetworks() > 0) {
        gBartender->EnableCmd(cmdSelectNetworks);
        if (dialogs.chooseNetworkSize) gBartender->EnableCmd(cmdSelectNetworksBySize);
    }
    // Refreshing needs only a vertex on the map, not a selection. The text set further down tells
    // which of the two refreshes DoRefreshMap will run.
    if (GetNumVertices() > 0) gBartender->EnableCmd(cmdRefreshMap);
    if (devices > 0 || GetNumSelNetworks() > 0) gBartender->EnableCmd(cmdGetInfo);
    // The link thresholds belong to the pane, so neither the tool nor the selection matters here,
    // only whether the dialog is installed.
    if (dialogs.chooseWatermarks) gBartender->EnableCmd(cmdEditWatermarks);
    if (devices > 0) {
        gBartender->EnableCmd(cmdUnacknowledge);
        gBartender->EnableCmd(cmdEditUsers);
        if (dialogs.chooseCommunity) gBartender->EnableCmd(cmdEditCommunity);
        if (dialogs.chooseTimeout) gBartender->EnableCmd(cmdEditTimeout);
        if (dialogs.chooseComment) gBartender->EnableCmd(cmdEditComment);
        // The submenu's own item is enabled as soon as one of its three dialogs is installed;
        // otherwise its enabled items could not be reached.
        if (dialogs.chooseCommunity || dialogs.chooseTimeout || dialogs.chooseComment) gBartender->EnableCmd(cmdSetInfo);
        gBartender->SetCmdText(cmdRefreshMap, kRefreshDevicesText);
    } else {
        // The text is set in both branches, because a "Refresh Devices" left from an earlier
        // selection would otherwise stay in the menu.
        gBartender->SetCmdText(cmdRefreshMap, kRefreshMapText);
    }
}

// ---------------------------------------------------------------------------
// Diagnostics

Boolean CInterPaneUtil::VerifyMakeDemoMap() { return UStandardAlert::ConfirmAlert(2, kAlertMakeDemoMap); }

void CInterPaneUtil::DoMakeDemoMap() {
    CInternet* map = GetInternet();
    if (!map) return;
    const RProbeTypeID demo(kDemoProbeName);
    // Checked before the question, so the user is not asked about a change that cannot be made.
    if (!demo.Exists()) return;
    if (!VerifyMakeDemoMap()) return;
    // Collected first: each change replaces a device in the map's list.
    std::vector<CRouter*> devices;
    // The lambda captures nothing, so it can serve as a plain function pointer; the vector reaches
    // it through the data argument.
    map->DoForRouters1([](CObject* o, void* list) {
        static_cast<std::vector<CRouter*>*>(list)->push_back(static_cast<CRouter*>(o));
    }, &devices);
    const UInt16 port = demo.GetDefaultPort();
    // One copy of the parameters serves every device in the loop, so it is held until the loop is
    // done.
    SKForgetHandle params(demo.MakeCopyOfDefaultParameters());
    for (CRouter* device : devices) {
        device->SetTCPProbeInfo(port, demo, params.Get());
        device->SetNameQueryHint(kNameQueryNever);
        // The two texts are read from the old device before ChangeProtocol and written to the
        // device it returns, which may be another object. After that call the code uses only the
        // returned pointer.
        Str255 sysName, sysDescr;
        device->GetSysText(CRouter::kSysName, sysName);
        device->GetSysText(CRouter::kSysDescr, sysDescr);
        CRouter* now = device->ChangeProtocol(demo);
        // Without a resulting device there is nothing to write the texts to, and the loop goes on
        // with the next one.
        if (!now) continue;
        now->SetSysText(CRouter::kSysName, sysName);
        now->SetSysText(CRouter::kSysDescr, sysDescr);
        // Set a second time, now on the device that ChangeProtocol returned.
        now->SetTCPProbeInfo(port, demo, params.Get());
        now->ResetStatusUnknown();
    }
    // The change is handed up once for the whole map, not once per device.
    Notify(nullptr);
}

void CInterPaneUtil::ExerciseDrawing() {
    if (!GetPort() || !gXGraphics) return;
    // The rectangle is 32000 units on each side, centred on the origin, and its corners stay
    // within the 16-bit range of a Rect's coordinates.
    Rect everything = {-16000, -16000, 16000, 16000};
    const UInt32 start = XTickCount();
    for (int pass = 0; pass < kExerciseDrawingPasses; ++pass) {
        Prepare();
        gXGraphics->EraseRect(&everything);
        DrawAll(&everything);
    }
    // The figure covers all 200 passes, erasing included: 400 ticks means 2 per drawing. The
    // unsigned subtraction stays right when the counter wraps, so a start of 0xFFFFFFF0 and an end
    // of 0x10 give 32.
    gDebug->Printf("Drawing took %ld ticks\r", SInt32(XTickCount() - start));
}

void CInterPaneUtil::DoEditUsers() {
    const RTQDoc doc = GetInternet() ? GetInternet()->GetDocument() : RTQDoc();
    if (!doc.Exists()) return;
    // SelectedDevices returns its own vector, so a window that opens cannot disturb this walk.
    for (CRouter* device : SelectedDevices()) doc.DoEditUsers(device);
}

void CInterPaneUtil::DoGetInfo() {
    const RTQDoc doc = GetInternet() ? GetInternet()->GetDocument() : RTQDoc();
    if (!doc.Exists()) return;
    // Collected first: a window opening runs no poll, but the walk stays
    // off the selection's own list.
    for (CRouter* device : SelectedDevices()) doc.DoGetRouterInfo(device);
    for (CNetwork* net : SelectedNetworks()) doc.DoGetNetworkInfo(net);
}

// ---------------------------------------------------------------------------
// Keys

void CInterPaneUtil::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    // Delete, Return, Enter and space end here whether or not they did anything, so none of them
    // reaches the key recorder or the canvas.
    switch (theChar) {
        case kBackspaceChar:
            if (itsTool == toolArrow) DoRemoveSelection();
            return;
        case kReturnChar:
        case kEnterChar:
            // A running discovery's status gets the key first; the walk through the selected
            // vertices happens only when it declines.
            if (itsDiscoverStatus && itsDiscoverStatus->HandleReturnPress()) return;
            if (CVertexPane* next = NextSelVertex()) ScrollToVertex(next, TRUE);
            return;
        case ' ': return;
        default: break;
    }
    // Without an event the key counts as typed without Command.
    const Boolean command = macEvent && (macEvent->modifiers & kCommandModifier);
    if (itsTool == toolSelect && !command) {
        Str255 prefix;
        // The cast keeps characters above 127 positive. When the recorder accepts the key it fills
        // the prefix to search for; a refused key falls through to the canvas.
        if (itsKeyRecorder.HandleKeyPress(static_cast<unsigned char>(theChar), prefix)) {
            FindByKeypress(prefix);
            return;
        }
    }
    CGraphPaneUtil::DoKeyDown(theChar, keyCode, macEvent);
}

void CInterPaneUtil::FindByKeypress(const unsigned char* prefix) {
    // Vertices are counted from 1, and the first match ends the search, so of two labels with the
    // same beginning the earlier one in the graph is found.
    for (SInt32 n = 1; n <= GetNumVertices(); ++n) {
        CVertexPane* v = GetNthVertex(n);
        CVertexLabel* label = v->GetVertexLabel();
        if (!label) continue;
        const std::string& text = label->GetText();
        Str255 head;
        // A Pascal string holds at most 255 characters. A label of 300 is compared by its first
        // 255, and the cast to a byte cannot wrap.
        head[0] = UInt8(std::min<size_t>(text.size(), 255));
        std::copy_n(text.begin(), head[0], head + 1);
        if (UString::HasPrefixCaseInsens(head, prefix)) {
            ScrollToVertex(v, FALSE);
            return;
        }
    }
    EmptySelection();
}
