/*
 * Turns the change codes of one device into the colour, flashing and label of its vertex, and into
 * broadcasts that the graph sends on. ProviderChanged is the entry: for a status code it first
 * changes the look and then calls RouterStatusChange, so that listeners find the new colour in
 * place. The kind of change sits in itsStatusChange while the broadcast runs, and listeners that
 * ask for sound rules during it get the rules for that kind. Up and down changes may also make the
 * graph recalculate which vertices its reference point reaches.
 */
#include "CRouterPane.h"

#include "CDeviceConditionList.h"
#include "CEdge.h"
#include "CGraphEditPane.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CInternetPane.h"
#include "CRouter.h"
#include "CRouterPaneDefaults.h"
#include "CThresholdLevel.h"
#include "CUserMessage.h"
#include "RNodeStats.h"
#include "RTQDoc.h"
#include "UMapLabelVariables.h"
#include "UTQGlobals.h"

namespace {

constexpr SInt16 kWarningColor = 9, kAlarmColor = 10, kDownColor = 11, kUpColor = 12, kAckColor = 13,
                 kDiscoverColor = 14, kUnknownColor = 20;

// Clears the status change when the handling of one code ends, however it
// ends.
class SKStatusChange {
public:
    // Clearing on entry as well as on exit means that a code without a status change, such as a
    // trap, is handled with the field at kChangeNone.
    explicit SKStatusChange(CRouterPane::RouterChange* field) : itsField(field) { *itsField = CRouterPane::kChangeNone; }
    ~SKStatusChange() { *itsField = CRouterPane::kChangeNone; }

private:
    CRouterPane::RouterChange* itsField;
};

}  // namespace

void CRouterPane::IRouterPane(CGraphPane* graph, CRouter* router) {
    IAnimVertex(graph, kRouterVertex, router);
    itsStatusChange = kChangeNone;
    VertexInfo info;
    GetVertexInfo(&info);
    info.shape = CRouterPaneDefaults::GetDefaultVertexShape();
    // A default shape of 0 counts as unset and gives way to the rectangle; CalcDefaultVertexHeight
    // makes the same substitution, and the two must agree for its height to fit a new vertex.
    if (info.shape == 0) info.shape = kShapeRect;
    info.color = CRouterPaneDefaults::GetDefaultVertexColor();
    info.labelFont = CRouterPaneDefaults::GetDefaultLabelFont();
    info.labelSize = CRouterPaneDefaults::GetDefaultLabelSize();
    info.labelStyle = CRouterPaneDefaults::GetDefaultLabelStyle();
    info.labelPosition = CRouterPaneDefaults::GetDefaultLabelPosition();
    info.labelFormat[0] = 0;
    SetVertexInfo(&info);
    // Must follow SetVertexInfo, whose record holds an empty label format, so that the default
    // text is the last one given.
    StoreLabelFormat(CRouterPaneDefaults::GetDefaultLabelFormatString(nullptr));
    SetBackColor(kUnknownColor);
}

SInt16 CRouterPane::CalcDefaultVertexHeight() {
    SInt16 shape = CRouterPaneDefaults::GetDefaultVertexShape();
    if (shape == 0) shape = kShapeRect;
    return CalcVertexHeight(shape, CRouterPaneDefaults::GetDefaultLabelFont(), CRouterPaneDefaults::GetDefaultLabelSize(),
                            CRouterPaneDefaults::GetDefaultLabelStyle());
}

CRouter* CRouterPane::GetDevice() const {
    CRouter* r = GetRouter();
    XAssertText(r, "(r) && INSTANCEOF(r, CRouter)");
    return r;
}

// Yields null when the graph is absent or is not a CInternetPane, so callers must test the result.
CInternetPane* CRouterPane::GetInternetPane() const { return dynamic_cast<CInternetPane*>(GetGraph()); }

// ---------------------------------------------------------------------------
// Change codes

void CRouterPane::DoClick(Point point, SInt16 modifiers, UInt32 when) {
    CRouter* router = GetRouter();
    // The info window needs a device, its map and an existing document; if one is missing, even a
    // double click goes on to the base class.
    if (gClicks >= 2 && !CGraphEditPane::IsOptionClick(modifiers) && !IsContextualPress() && router && router->GetInternet()) {
        const RTQDoc doc = router->GetInternet()->GetDocument();
        if (doc.Exists()) {
            doc.DoGetRouterInfo(router);
            return;
        }
    }
    CAnimVertex::DoClick(point, modifiers, when);
}

void CRouterPane::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // Past this test the device is known to exist, which GetDevice asserts in the handlers called
    // below.
    if (provider != GetObject() || !GetRouter()) {
        CAnimVertex::ProviderChanged(provider, reason, info);
        return;
    }
    // Lives until the function returns, and thus through the broadcasts made in the switch. Its
    // destructor also runs when a handler throws, so the field cannot keep a stale kind.
    SKStatusChange keeper(&itsStatusChange);
    switch (reason) {
        case CRouter::kRouterUpdate:
            RouterUpdate();
            InformDeviceUpdate();
            break;
        case CRouter::kRouterDown:
            RouterCrash();
            RouterStatusChange(kChangeDown);
            break;
        case CRouter::kRouterUp:
            RouterRevive();
            RouterStatusChange(kChangeUp);
            break;
        case CRouter::kRouterUnknown:
            RouterStatusUnknown();
            RouterStatusChange(kChangeUnknown);
            break;
        case CRouter::kRouterKnownUp:
            RouterStatusKnownUp();
            RouterStatusChange(kChangeKnownUp);
            break;
        case CRouter::kRouterDNSNameChanged:
        case kRouterInfoChanged:
            InformLabelFormatChange(TRUE);
            break;
        case CRouter::kRouterThreshChanged:
            RouterUpdate();
            RouterStatusChange(kChangeThreshold);
            break;
        case CRouter::kRouterReplaced: {
            // Read before the base class handles the code, because the old device is needed as the
            // key for ChangeRouterMapping and GetRouter may name the successor afterwards.
            CRouter* old = GetRouter();
            // The vertex follows its successor; the map view moves its key.
            CAnimVertex::ProviderChanged(provider, reason, info);
            if (CInternetPane* pane = GetInternetPane(); pane && info)
                pane->ChangeRouterMapping(old, static_cast<CRouter*>(info));
            break;
        }
        case CRouter::kRouterAcked:
            RouterAcknowledge();
            break;
        case CRouter::kRouterUnacked:
            RouterUnacknowledge();
            break;
        case kBeginDiscovery:
            RouterBeginDiscovery();
            break;
        case kEndDiscovery:
            RouterEndDiscovery();
            break;
        case CRouter::kRouterCommunityChanged:
            // The supervisor is null when the vertex has no graph or the graph has no supervisor;
            // the code is then dropped.
            if (CBureaucrat* supervisor = GetGraph() ? GetGraph()->GetSupervisor() : nullptr)
                supervisor->Notify(nullptr);
            break;
        case CRouter::kRouterTrap:
            RouterTrapReceived();
            break;
        case CDeviceConditionList::kNotificationBlocked:
            // For this code info points to a byte that the handler writes its answer to.
            if (info) RouterNotificationBlocked(static_cast<UInt8*>(info));
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Status colours

void CRouterPane::SetStatusColor(SInt16 color) { SetBackColor(color); }

// The first matching test wins, so the order of the branches is the priority of the colours. An
// acknowledged device with an alarm level, for example, takes colour 13 and is not moved to the
// front. Flashing is neither started nor stopped here.
void CRouterPane::RouterUpdate() {
    CGraphPane* graph = GetGraph();
    XAssertText(graph, "itsGraph->GetSubviewList()");
    CRouter* device = GetDevice();
    if (device->IsAcknowledged()) {
        SetStatusColor(kAckColor);
    } else if (device->GetStatus() == kNodeUnknown) {
        SetStatusColor(kUnknownColor);
    } else if (device->IsAutoDiscover()) {
        SetStatusColor(kDiscoverColor);
    } else if (device->GetStatus() == kNodeDown) {
        // Drawn by RouterCrash.
    } else {
        switch (device->GetThreshLevel()) {
            case kThresholdWarning:
                SetStatusColor(kWarningColor);
                graph->MoveVertexToFront(this);
                break;
            case kThresholdAlarm:
                SetStatusColor(kAlarmColor);
                graph->MoveVertexToFront(this);
                break;
            default:
                SetStatusColor(kUpColor);
                break;
        }
    }
}

void CRouterPane::RouterCrash() {
    // An acknowledged device keeps its colour and does not begin to flash, but reachability is
    // still updated, since the device is down either way.
    if (!GetDevice()->IsAcknowledged()) {
        SetStatusColor(kDownColor);
        // A dimmed vertex takes the colour without flashing; SetDimmed later recognises that
        // colour and starts the flashing when the vertex is undimmed.
        if (!IsDimmed()) StartAnimate(kDownColor);
    }
    UpdateReachableFromRP();
}

void CRouterPane::RouterRevive() {
    StopAnimate();
    SetStatusColor(kUpColor);
    UpdateReachableFromRP();
}

void CRouterPane::RouterStatusUnknown() {
    StopAnimate();
    // A vertex already in the unknown colour skips the recalculation, so repeated unknown codes do
    // not each cost a pass over the graph.
    if (GetBackColor() != kUnknownColor) {
        SetStatusColor(kUnknownColor);
        UpdateReachableFromRP();
    }
}

void CRouterPane::RouterStatusKnownUp() {
    StopAnimate();
    SetStatusColor(kUpColor);
}

void CRouterPane::RouterAcknowledge() {
    if (GetDevice()->GetStatus() == kNodeDown) StopAnimate();
    SetStatusColor(kAckColor);
}

void CRouterPane::RouterUnacknowledge() {
    // RouterUpdate draws nothing for a device that is down, so that state has to go to
    // RouterCrash, which also restarts the flashing.
    if (GetDevice()->GetStatus() == kNodeDown)
        RouterCrash();
    else
        RouterUpdate();
}

void CRouterPane::RouterBeginDiscovery() { SetStatusColor(kDiscoverColor); }

void CRouterPane::RouterEndDiscovery() { SetStatusColor(kUpColor); }

// Recalculates for the whole graph only when this vertex is marked 2 and has at least two visible
// edges. With fewer, no path to another vertex runs through it, so its change cannot cut off or
// connect others. Hidden edges do not count: three edges with two hidden leave one, and nothing is
// done.
void CRouterPane::UpdateReachableFromRP() {
    CGraphPane* graph = GetGraph();
    if (!graph || GetReachableFromRP() != 2) return;
    SInt32 visible = 0;
    for (SInt32 i = 1; i <= GetNumEdges(); i++)
        if (NthEdge(i)->IsVisible()) visible++;
    if (visible >= 2) graph->CalculateReachableFromRP();
}

Boolean CRouterPane::DenyReferencePoint() {
    CRouter* device = GetRouter();
    return device && device->GetStatus() == kNodeDown;
}

// Flashing resumes if either the back colour or a running animation is in the down colour; the
// second test covers a vertex whose back colour is something else while it flashes.
void CRouterPane::SetDimmed(Boolean on) {
    CAnimVertex::SetDimmed(on);
    if (on)
        StopAnimate();
    else if (GetBackColor() == kDownColor || (IsAnimated() && GetAnimColor() == kDownColor))
        StartAnimate(kDownColor);
}

// ---------------------------------------------------------------------------
// Broadcasts

void CRouterPane::RouterStatusChange(RouterChange kind) {
    CGraphPane* graph = GetGraph();
    XAssertText(graph, "itsGraph");
    if (kind == kChangeThreshold) {
        switch (GetDevice()->GetThreshLevel()) {
            case kThresholdWarning: kind = kChangeWarning; break;
            case kThresholdAlarm: kind = kChangeAlarm; break;
            default: kind = kChangeOkay; break;
        }
    }
    // Must be set before the broadcast, as listeners read it during the call. It is still set on
    // return; the keeper in ProviderChanged clears it.
    itsStatusChange = kind;
    graph->BroadcastTarnChange(kStatusBroadcast, this);
}

void CRouterPane::RouterLabelChange() {
    XAssertText(GetGraph(), "itsGraph");
    GetGraph()->BroadcastTarnChange(kLabelBroadcast, this);
}

void CRouterPane::RouterTrapReceived() {
    XAssertText(GetGraph(), "itsGraph");
    GetGraph()->BroadcastTarnChange(kTrapBroadcast, this);
}

// Known up, unknown and no change give 0, so those broadcasts match no event bit.
UInt16 CRouterPane::GetStatusEventBits() const {
    switch (itsStatusChange) {
        case kChangeOkay: return CUserMessage::kEventOK;
        case kChangeWarning: return CUserMessage::kEventWarning;
        case kChangeAlarm: return CUserMessage::kEventAlarm;
        case kChangeDown: return CUserMessage::kEventDown;
        case kChangeUp: return CUserMessage::kEventUp;
        default: return 0;
    }
}

void CRouterPane::GetVertexSoundRules(unsigned char* sound, unsigned char* rules) const {
    // Both are Pascal strings; a zero length byte empties them, so the caller gets valid text even
    // without a device.
    sound[0] = rules[0] = 0;
    // A vertex whose device has gone has no rules to read.
    if (CRouter* device = GetRouter()) device->GetSoundRules(GetStatusEventBits(), sound, rules);
}

void CRouterPane::GetVertexPendingSoundRules(unsigned char* sound, unsigned char* rules) const {
    sound[0] = rules[0] = 0;
    if (CRouter* device = GetRouter()) device->GetPendingSoundRules(sound, rules);
}

void CRouterPane::GetVertexTrapSound(unsigned char* sound, unsigned char* rules) const {
    sound[0] = rules[0] = 0;
    // Passes the trap bit directly, because a trap broadcast leaves itsStatusChange at kChangeNone
    // and GetStatusEventBits would give 0.
    if (CRouter* device = GetRouter()) device->GetSoundRules(CUserMessage::kEventTrap, sound, rules);
}

const char* CRouterPane::GetVertexStatus() const {
    CRouter* device = GetRouter();
    if (!device) return "none";
    // Acknowledged and unacknowledged levels share a word; GetVertexAcked supplies the difference.
    switch (device->GetStatusLevel()) {
        case CRouter::kLevelUnknown: return "unknown";
        case CRouter::kLevelOK: return "up";
        case CRouter::kLevelWarningAcked:
        case CRouter::kLevelWarning: return "warning";
        case CRouter::kLevelAlarmAcked:
        case CRouter::kLevelAlarm: return "alarm";
        case CRouter::kLevelDownAcked:
        case CRouter::kLevelDown: return "down";
        default: return "none";
    }
}

const char* CRouterPane::GetVertexAcked() const {
    CRouter* device = GetRouter();
    return device && device->IsAcknowledged() ? "true" : "false";
}

// ---------------------------------------------------------------------------
// Notifications held back behind the reference point

void CRouterPane::RouterNotificationBlocked(UInt8* blocked) {
    CGraphPane* graph = GetGraph();
    XAssertText(graph, "graph");
    // Without a reference point the caller's byte is left as it came, as it is for a reachability
    // other than 1 or 2.
    if (!graph->GetReferencePoint()) return;
    switch (GetReachableFromRP()) {
        case 1: {
            // The dispatcher is needed only for the log line; the notification is blocked without
            // it too.
            if (gInternetDispatcher) {
                CRouter* device = GetDevice();
                Str255 name, status;
                device->GetNickName(name);
                RNodeStats::GetNameOfStatus(device->GetStatus(), status);
                gInternetDispatcher->CustomLogPrintf("ntfy"_p, "Notification blocked for \"%#s: %#s\" event.", name,
                                                     status);
            }
            *blocked = TRUE;
            break;
        }
        case 2:
            *blocked = FALSE;
            break;
        default:
            break;
    }
}

void CRouterPane::GetLabelFormatVariables(unsigned char* text) { UMapLabelVariables::GetDeviceLabelVariables(text); }
