/*
 * Carries out the commands given on a map pane: finding, selecting, adding, discovering, removing,
 * refreshing and editing devices and networks. Most commands turn the selected vertices into a
 * list of the devices or networks behind them, then work through that list, so networks in a mixed
 * selection are passed over by device commands and the other way round. Many also broadcast a
 * change code from the pane, some before and some after the change itself. The pane keeps two
 * states of its own: the running discovery's status object, and the last search hit, from which
 * the next search continues.
 */
#include "CInterPaneUtil.h"

#include <algorithm>

#include "CDiscoverStatus.h"
#include "CInternet.h"
#include "CLink.h"
#include "CMapMaker.h"
#include "CNetwork.h"
#include "CNetworkPane.h"
#include "CRouter.h"
#include "CRouterDefaults.h"
#include "CRouterPane.h"
#include "CVertexLabel.h"
#include "CVertexTask.h"
#include "RTQDoc.h"
#include "SKForgetHandle.h"
#include "XMemory.h"
#include "UMapChangeCodes.h"
#include "UMapDialogs.h"
#include "UStandardAlert.h"
#include "UString.h"

using namespace UMapChangeCodes;

namespace {

enum : SInt16 { kHideTaskName = 18 };
// A device's comment changed through the map (no info).
enum : SInt32 { kMapCommentChanged = 0x3014 };
enum : SInt16 { kAlertVarList = 7108, kAlertRemoveDevice = 7107, kAlertRemoveNetwork = 7113 };
// Ticks between the next polls of the devices one refresh touches, and
// the selection above which the map's poll times are spread as well.
constexpr SInt32 kRefreshStepTicks = 90;
constexpr SInt32 kRefreshSpreadAbove = 5;

// What info points to depends on the code: a vertex, a task, a map maker, a C string, a Pascal
// string or nothing. A receiver must know the code before it casts.
void Broadcast(CInterPaneUtil* pane, UInt32 code, void* info) { pane->BroadcastTarnChange(SInt32(code), info); }

// The objects of the selected vertices of one mapping, in its order.
template <class Object>
struct Collected {
    // The member function that gives a vertex's object, so one callback serves both GetRouter and
    // GetNetwork.
    Object* (CVertexPane::*shown)() const;
    std::vector<Object*> objects;
};

// The untyped arguments are cast without a check: data must be a Collected of the same Object, and
// the iteration must pass vertex panes only. A vertex without an object is skipped, but an object
// shown by two selected vertices is listed twice.
template <class Object>
void CollectSelected(CObject* vertex, void* data) {
    auto* c = static_cast<Collected<Object>*>(data);
    auto* v = static_cast<CVertexPane*>(vertex);
    if (!v->IsSelected()) return;
    if (Object* object = (v->*(c->shown))()) c->objects.push_back(object);
}

}  // namespace

void CInterPaneUtil::IInterPaneUtil(CInternet* internet) {
    IInternetPane(internet);
    itsDiscoverStatus = nullptr;
    itsLastFound = nullptr;
}

// The closing broadcast goes out while the pane is still whole. Ending the discovery also
// broadcasts and uses the internet, so both must come before the inherited Dispose.
void CInterPaneUtil::Dispose() {
    Broadcast(this, kMapClosing, nullptr);
    EndAutoDiscovery();
    itsLastFound = nullptr;
    CInternetPane::Dispose();
}

// ---------------------------------------------------------------------------
// Counting and finding

SInt32 CInterPaneUtil::GetNumSelRouters() const {
    return SInt32(std::count_if(itsSelVertices.begin(), itsSelVertices.end(),
                                [](CVertexPane* v) { return dynamic_cast<CRouterPane*>(v) != nullptr; }));
}

SInt32 CInterPaneUtil::GetNumSelNetworks() const {
    return SInt32(std::count_if(itsSelVertices.begin(), itsSelVertices.end(),
                                [](CVertexPane* v) { return dynamic_cast<CNetworkPane*>(v) != nullptr; }));
}

// Returns the next visible match after the previous one, without wrapping. With matches at the 2nd
// and 5th vertices, successive calls give the 2nd, the 5th, nullptr, and then the 2nd again.
CVertexPane* CInterPaneUtil::FindNext(const unsigned char* text, CNodeAddr* address) {
    // An empty text would be found in every label.
    if (!text || text[0] == 0) return nullptr;
    std::vector<CVertexPane*> vertices = Vertices();
    auto from = vertices.begin();
    if (itsLastFound) {
        // The last hit is looked up by pointer, not by a kept index, so the search still continues
        // correctly after vertices were added or removed. If it is no longer in the list, the
        // search starts at the beginning.
        auto last = std::find(vertices.begin(), vertices.end(), itsLastFound);
        if (last != vertices.end()) from = last + 1;
    }
    for (auto it = from; it != vertices.end(); ++it) {
        CVertexPane* v = *it;
        if (!v->IsVisible()) continue;
        Boolean match = v->GetVertexLabel() && v->GetVertexLabel()->ContainsSubstring(text);
        // Networks match by label only. A device whose label misses is tried by address, when the
        // caller gave one, and then by name.
        if (!match && dynamic_cast<CRouterPane*>(v)) {
            if (CRouter* device = v->GetRouter()) {
                if (address && device->HasAddress(address)) match = TRUE;
                if (!match) {
                    Str255 name;
                    device->GetDNSNBPName(name);
                    // name is a Pascal string, so name[0] is its length: a device without a name
                    // cannot match.
                    match = name[0] > 0 && UString::FindSubstringCaseInsens(name, text, 1) >= 1;
                }
            }
        }
        if (match) {
            itsLastFound = v;
            return v;
        }
    }
    // Forgetting the hit makes the next call start from the first vertex.
    itsLastFound = nullptr;
    return nullptr;
}

// Clears the search position before the vertex leaves the list. A stale pointer could otherwise
// equal the address of a vertex created later, and the search would resume from there.
void CInterPaneUtil::RmvVertexFromList(CVertexPane* vertex) {
    if (itsLastFound == vertex) itsLastFound = nullptr;
    CInternetPane::RmvVertexFromList(vertex);
}

// ---------------------------------------------------------------------------
// Selecting

// kind: 2 devices, 3 networks; state: the devices' status, 0 for any.
void CInterPaneUtil::SelectVerticesOfKind(SInt32 kind, SInt16 state) {
    // The new selection replaces the old one, even when nothing matches.
    EmptySelection();
    for (CVertexPane* v : Vertices()) {
        if (!v->IsVisible()) continue;
        // Every kind other than kRouterVertex is treated as networks, and state is then ignored.
        if (kind == CVertexPane::kRouterVertex) {
            if (!dynamic_cast<CRouterPane*>(v)) continue;
            // A device pane without a device passes when any status will do, but never when a
            // particular one is asked for.
            if (state != 0 && (!v->GetRouter() || v->GetRouter()->GetStatus() != state)) continue;
        } else if (!dynamic_cast<CNetworkPane*>(v)) {
            continue;
        }
        SelectVertex(v, TRUE);
    }
}

void CInterPaneUtil::SelectRouters() { SelectVerticesOfKind(CVertexPane::kRouterVertex, 0); }
void CInterPaneUtil::SelectRoutersDown() { SelectVerticesOfKind(CVertexPane::kRouterVertex, kNodeDown); }
void CInterPaneUtil::SelectRoutersUp() { SelectVerticesOfKind(CVertexPane::kRouterVertex, kNodeUp); }
void CInterPaneUtil::SelectNetworks() { SelectVerticesOfKind(CVertexPane::kNetworkVertex, 0); }

// Only visible edges count: a network with four edges, one of them hidden, is selected by 3 and
// not by 4. A count of 0 selects networks that show no edge at all.
void CInterPaneUtil::SelectNetworksBySize(SInt32 count) {
    EmptySelection();
    for (CVertexPane* v : Vertices()) {
        if (!v->IsVisible() || !dynamic_cast<CNetworkPane*>(v)) continue;
        SInt32 visible = 0;
        // Edges are numbered from 1, so the loop includes GetNumEdges().
        for (SInt32 i = 1; i <= v->GetNumEdges(); ++i)
            if (v->NthEdge(i)->IsVisible()) ++visible;
        if (visible == count) SelectVertex(v, TRUE);
    }
}

// ---------------------------------------------------------------------------
// Adding and discovery

void CInterPaneUtil::DoAddNetwork() {
    XAssertText(GetInternet(), "internet");
    CNetwork* net = GetInternet()->AddNetwork(nullptr);
    XAssertText(net, "net");
    // AddNetwork returns the network, not its pane. The pane must already exist when that call
    // returns, or the assertion below stops the command.
    CNetworkPane* netPane = LookupNetwork(net);
    XAssertText(netPane, "netPane");
    SelectVertex(netPane, FALSE);
}

// TRUE means that no discovery is left on this pane. When CancelAutoDiscovery returns FALSE, the
// running one is kept and the caller must give up.
Boolean CInterPaneUtil::ReadyToDiscover() {
    if (!itsDiscoverStatus) return TRUE;
    if (!CDiscoverStatus::CancelAutoDiscovery()) return FALSE;
    EndAutoDiscovery();
    return TRUE;
}

void CInterPaneUtil::DoAddDevices() {
    if (!ReadyToDiscover()) return;
    if (Tracker* tracker = GetTracker()) tracker->AddDevices(this);
}

void CInterPaneUtil::DoAutoDiscover() { ReadyToDiscover(); }

// Start is a device or a network ID; startText is the assertion's text for a null start.
template <class Start>
void CInterPaneUtil::BeginDiscovery(Start* start, const char* startText, SInt32 hops, const unsigned char* community,
                                    RNetidDiscFlags flags) {
    XAssertText(start != nullptr, startText);
    XAssertText(GetInternet(), "internet");
    if (itsDiscoverStatus) EndAutoDiscovery();
    // EndAutoDiscovery clears the status before it broadcasts, so a status present here was set by
    // something that ran during that call. That newer discovery is kept and this request is
    // dropped.
    if (itsDiscoverStatus) return;
    KeepDiscovery(GetInternet()->StartAutoDiscovery(start, hops, community, flags));
}

void CInterPaneUtil::StartAutoDiscovery(CRouter* start, SInt32 hops, const unsigned char* community,
                                        RNetidDiscFlags flags) {
    BeginDiscovery(start, "r != NULL", hops, community, flags);
}

void CInterPaneUtil::StartAutoDiscovery(CNetworkID* start, SInt32 hops, const unsigned char* community,
                                        RNetidDiscFlags flags) {
    BeginDiscovery(start, "netid != NULL", hops, community, flags);
}

void CInterPaneUtil::KeepDiscovery(CMapMaker* maker) {
    // The status gets a null owner when the internet has no document.
    CDirectorOwner* owner = GetInternet()->GetDocument().Exists() ? GetInternet()->GetDocument().AsDirectorOwner()
                                                                  : nullptr;
    itsDiscoverStatus = New<CDiscoverStatus>(
        [owner, this, maker](CDiscoverStatus* s) { s->IDiscoverStatus(owner, this, maker); });
    // Sent once the status is stored, so a receiver that ends the discovery at once finds
    // something to end.
    Broadcast(this, kMapDiscoveryBegun, maker);
}

void CInterPaneUtil::Activate() {
    CInternetPane::Activate();
    if (itsDiscoverStatus) itsDiscoverStatus->PaneActivated(TRUE);
}

void CInterPaneUtil::Deactivate() {
    CInternetPane::Deactivate();
    if (itsDiscoverStatus) itsDiscoverStatus->PaneActivated(FALSE);
}

void CInterPaneUtil::EndAutoDiscovery() {
    if (!itsDiscoverStatus) return;
    CDiscoverStatus* status = itsDiscoverStatus;
    // Cleared first, so that a nested call made while the status is going returns at the top
    // instead of disposing of it twice.
    itsDiscoverStatus = nullptr;
    // A status that is going itself has let go of the view already.
    if (status->ForgetPane()) status->Dispose();
    // The pane may have no internet; the end is broadcast even then.
    if (GetInternet()) GetInternet()->EndAutoDiscovery();
    Broadcast(this, kMapDiscoveryEnded, nullptr);
}

// ---------------------------------------------------------------------------
// Removing

Boolean CInterPaneUtil::VerifyRemoveDevice() { return UStandardAlert::ConfirmAlert(2, kAlertRemoveDevice); }

// hide is written only for answer 1, so the caller must set it to FALSE beforehand.
Boolean CInterPaneUtil::VerifyRemoveNetwork(Boolean* hide) {
    SInt16 answer = UStandardAlert::ChoicesAlert(2, kAlertRemoveNetwork);
    // 1 hides, 2 cancels, a button beyond removes. No answer at all (no one
    // to ask, as in the daemon) must not count as consent to remove.
    if (answer < 1 || answer == 2) return FALSE;
    if (answer == 1) *hide = TRUE;
    return TRUE;
}

// Networks go first, and cancelling their question leaves the devices alone too. The device
// question comes after the networks are already removed or hidden, so declining it does not bring
// them back.
void CInterPaneUtil::DoRemoveSelection() {
    if (GetNumSelNetworks() > 0 && !RemoveSelectedNetworks()) return;
    if (GetNumSelRouters() > 0) DoRemoveDevice();
}

void CInterPaneUtil::DoRemoveDevice() {
    if (!VerifyRemoveDevice()) return;
    Notify(nullptr);
    RemoveDevices(SelectedDevices());
}

void CInterPaneUtil::DoRemoveNetwork() { RemoveSelectedNetworks(); }

Boolean CInterPaneUtil::RemoveSelectedNetworks() {
    Notify(nullptr);
    // Counts the networks with at least one real link; the break makes each count once. Only a
    // count above zero leads to the question: networks with no links, or only fake ones, are
    // removed without asking.
    std::vector<CNetwork*> networks = SelectedNetworks();
    SInt32 linked = 0;
    for (CNetwork* net : networks)
        for (SInt32 i = 1; i <= net->GetNumLinks(); ++i)
            if (CLink* link = net->GetNthLink(i); link && !link->IsFakeLink()) {
                ++linked;
                break;
            }
    Boolean hide = FALSE;
    if (linked > 0 && !VerifyRemoveNetwork(&hide)) return FALSE;
    RemoveNetworks(networks, hide);
    return TRUE;
}

void CInterPaneUtil::RemoveDevices(const std::vector<CRouter*>& devices) {
    // Null entries, devices of another internet and repeats are filtered out. A device shown by
    // two selected vertices would otherwise be disposed of twice.
    std::vector<CRouter*> gone;
    for (CRouter* device : devices)
        if (device && device->GetInternet() == GetInternet() && GetInternet() &&
            std::find(gone.begin(), gone.end(), device) == gone.end())
            gone.push_back(device);
    // With nothing left to remove, no broadcast is sent and the layout stays as it is.
    if (gone.empty()) return;
    Broadcast(this, kGraphRemoveVertices, const_cast<char*>("device"));
    // Each device's going (0x3005 to its vertices, 0x2003 to this view)
    // takes its vertices and its links' edges with it.
    for (CRouter* device : gone) device->Dispose();
    LayoutChanged();
    UpdateScrollBars();
}

void CInterPaneUtil::RemoveNetworks(const std::vector<CNetwork*>& networks, Boolean hide) {
    // The same filter as in RemoveDevices, for the same reason: each network may be disposed of
    // only once.
    std::vector<CNetwork*> chosen;
    for (CNetwork* net : networks)
        if (net && GetInternet() && net->GetInternet() == GetInternet() &&
            std::find(chosen.begin(), chosen.end(), net) == chosen.end())
            chosen.push_back(net);
    if (chosen.empty()) return;
    if (hide) {
        auto* task = New<CVertexHideTask>([this](CVertexHideTask* t) { t->IVertexTask(kHideTaskName, this, TRUE); });
        // Hiding goes by network, not by selection: each pane that shows a chosen network is
        // hidden, even one that was not selected. The network objects themselves stay in the
        // internet.
        for (CVertexPane* v : Vertices())
            if (dynamic_cast<CNetworkPane*>(v) &&
                std::find(chosen.begin(), chosen.end(), v->GetNetwork()) != chosen.end())
                v->Hide();
        task->CompressTask();
        Broadcast(this, kGraphHideTaskUndo, task);
        Notify(task);
    } else {
        Broadcast(this, kGraphRemoveVertices, const_cast<char*>("network"));
        // Here the networks themselves go, and unlike the hiding branch no task is made.
        for (CNetwork* net : chosen) net->Dispose();
    }
    UpdateScrollBars();
}

// ---------------------------------------------------------------------------
// Acknowledging and refreshing

std::vector<CRouter*> CInterPaneUtil::SelectedDevices() const {
    Collected<CRouter> c{&CVertexPane::GetRouter, {}};
    // The iteration is not const, hence the cast; the callback only reads the vertices. The result
    // is a separate list, so callers can change or dispose of devices while going through it.
    const_cast<CInterPaneUtil*>(this)->DoForRouterPane1(CollectSelected<CRouter>, &c);
    return c.objects;
}

std::vector<CNetwork*> CInterPaneUtil::SelectedNetworks() const {
    Collected<CNetwork> c{&CVertexPane::GetNetwork, {}};
    const_cast<CInterPaneUtil*>(this)->DoForNetworkPane1(CollectSelected<CNetwork>, &c);
    return c.objects;
}

void CInterPaneUtil::AcknowledgeSelected(const unsigned char* message) {
    XAssertText(message, "message");
    NotifyClean(nullptr);
    // The broadcast precedes the change, so receivers still see the devices unacknowledged by this
    // command.
    Broadcast(this, kMapAcknowledge, const_cast<unsigned char*>(message));
    for (CRouter* device : SelectedDevices()) device->Acknowledge(message);
}

void CInterPaneUtil::DoUnacknowledge() {
    NotifyClean(nullptr);
    Broadcast(this, kMapUnacknowledge, nullptr);
    for (CRouter* device : SelectedDevices()) device->Unacknowledge();
}

void CInterPaneUtil::DoRefreshMap() {
    NotifyClean(nullptr);
    CInternet* map = GetInternet();
    if (!map) return;
    std::vector<CRouter*> devices = SelectedDevices();
    // No selected device means the whole map, even when networks are selected.
    if (devices.empty()) {
        map->DoForRouters1([](CObject* o, void*) { static_cast<CRouter*>(o)->ForceImmediateAndCompletePoll(); },
                           nullptr);
        map->SpreadPollTimes();
        return;
    }
    // The devices are staggered in list order: three get 0, 90 and 180.
    SInt32 delta = 0;
    for (CRouter* device : devices) {
        device->ForceImmediateAndCompletePoll();
        device->SetNextPollTime(delta);
        delta += kRefreshStepTicks;
    }
    // Five devices keep just their staggered times; from six on, the whole map is spread too.
    if (SInt32(devices.size()) > kRefreshSpreadAbove) map->SpreadPollTimes();
}

void CInterPaneUtil::DoNotificationNow() {
    for (CRouter* device : SelectedDevices()) device->NotifyNewlyActiveUser(0);
}

void CInterPaneUtil::DoDistributeStations() {
    for (CRouter* device : SelectedDevices()) device->DistributeStations();
}

void CInterPaneUtil::DoResolveEthernetAddresses() {
    for (CNetwork* net : SelectedNetworks()) net->ResolveEthernetAddresses();
}

// ---------------------------------------------------------------------------
// Settings of the selection

// A single selected vertex that is a network has no device settings to
// start from: the defaults are read instead of stopping on an assertion.
CRouter* CInterPaneUtil::SingleSelectedDevice() const {
    // With several vertices selected there is no one value to start from, so callers fall back to
    // their defaults.
    if (GetNumSelVertices() != 1) return nullptr;
    CVertexPane* v = NthSelVertex(1);
    return dynamic_cast<CRouterPane*>(v) ? v->GetRouter() : nullptr;
}

void CInterPaneUtil::DoEditCommunity() {
    // Choosers are installed from outside; without one the command does nothing. The other editing
    // commands follow the same pattern, and a declined chooser returns before any device is
    // touched.
    auto choose = UMapDialogs::Installed().chooseCommunity;
    if (!choose) return;
    Str255 community;
    if (CRouter* device = SingleSelectedDevice())
        device->GetCommunity(community);
    else
        CRouterDefaults::GetDefaultCommunity(community);
    if (!choose(community)) return;
    for (CRouter* device : SelectedDevices()) {
        device->SetCommunity(community);
        // Polled only after the new community is set, so that the poll can use it.
        device->ForceImmediateAndCompletePoll();
    }
    Notify(nullptr);
}

void CInterPaneUtil::DoEditTimeout() {
    auto choose = UMapDialogs::Installed().chooseTimeout;
    if (!choose) return;
    // The starting value unless exactly one device is selected.
    SInt32 seconds = 3;
    if (CRouter* device = SingleSelectedDevice()) seconds = device->GetTimeout();
    if (!choose(&seconds)) return;
    // The chooser fills an SInt32 but the device takes an SInt16, so the chosen value must fit in
    // 16 bits.
    for (CRouter* device : SelectedDevices()) device->SetTimeout(SInt16(seconds));
    Notify(nullptr);
}

void CInterPaneUtil::DoEditComment() {
    auto choose = UMapDialogs::Installed().chooseComment;
    if (!choose) return;
    CRouter* single = SingleSelectedDevice();
    // Starts from the single device's comment if it has one, otherwise from an empty handle.
    Handle comment = single && single->GetUserComment() ? XNewHandle(single->GetUserComment()) : XNewHandle(0);
    if (!comment) XThrow(-108);
    SKForgetHandle owned(comment);
    if (!choose(comment)) return;
    for (CRouter* device : SelectedDevices()) {
        device->SetUserComment(comment);
        // Sent after the comment is set, so receivers that read it get the new text.
        device->BroadcastChange(kMapCommentChanged, nullptr);
    }
    Notify(nullptr);
}

void CInterPaneUtil::DoEditWatermarks() {
    auto choose = UMapDialogs::Installed().chooseWatermarks;
    // The chooser gets the pane and must apply the values itself; here only its success is
    // reported.
    if (choose && choose(this)) Notify(nullptr);
}

void CInterPaneUtil::DoEditThresholds() {
    auto choose = UMapDialogs::Installed().chooseThresholds;
    CInternet* internet = GetInternet();
    if (!choose || !internet) return;
    // Thresholds belong to the internet, not to the selection. The chooser edits this local
    // structure, so declining leaves the internet's settings unchanged.
    InterThreshSettings settings;
    internet->GetThresholds(&settings);
    if (!choose(&settings)) return;
    internet->SetThresholds(&settings);
    Notify(nullptr);
}

void CInterPaneUtil::DoSelectNetworksBySize() {
    auto choose = UMapDialogs::Installed().chooseNetworkSize;
    SInt16 count = 0;
    if (choose && choose(&count)) SelectNetworksBySize(count);
}

// ---------------------------------------------------------------------------
// Reference point

void CInterPaneUtil::DoSetReferencePoint() {
    if (GetNumSelVertices() != 1) return;
    CVertexPane* selected = NthSelVertex(1);
    CVertexPane* old = GetReferencePoint();
    // Choosing the current reference point again clears it. With A as reference, selecting B
    // broadcasts A cleared and then B set; selecting A broadcasts only A cleared and leaves none.
    CVertexPane* next = selected == old ? nullptr : selected;
    if (old) Broadcast(this, kGraphReferenceCleared, old);
    SetReferencePoint(next);
    if (next) Broadcast(this, kGraphReferenceSet, next);
    Notify(nullptr);
}

void CInterPaneUtil::SetReferencePoint(CVertexPane* vertex) {
    // Read before the inherited call replaces it, so the old vertex can lose its badge. At most
    // one vertex gets a badge from here at a time.
    CVertexPane* old = GetReferencePoint();
    if (vertex == old) return;
    if (old) old->SetBadge(0);
    CInternetPane::SetReferencePoint(vertex);
    if (vertex) vertex->SetBadge(1);
}

// ---------------------------------------------------------------------------
// Labels

Boolean CInterPaneUtil::GetVertexVarListID(SInt32* list) {
    // A selection of one kind decides the list by itself; only a mixed one asks. The result is
    // FALSE, with list 0, when neither kind is selected or the question gets an answer other than
    // 1 or 2.
    SInt32 devices = GetNumSelRouters(), networks = GetNumSelNetworks();
    *list = 0;
    if (devices > 0 && networks == 0) {
        *list = kDeviceVarList;
    } else if (networks > 0 && devices == 0) {
        *list = kNetworkVarList;
    } else if (devices > 0 && networks > 0) {
        Str255 d, n;
        UString::NumToString(devices, d);
        UString::NumToString(networks, n);
        UStandardAlert::SetAlertStrings(d, n);
        switch (UStandardAlert::ChoicesAlert(2, kAlertVarList)) {
            case 1: *list = kDeviceVarList; break;
            case 2: *list = kNetworkVarList; break;
            default: break;
        }
    }
    return *list != 0;
}

void CInterPaneUtil::SetSelectedVertexLabels(const unsigned char* format, SInt32 list, Boolean hide) {
    Broadcast(this, hide ? kGraphHideLabels : kGraphShowLabels, nullptr);
    // Works on a copy, so the loop stays valid if changing a label alters the selection.
    std::vector<CVertexPane*> selected = itsSelVertices;
    for (CVertexPane* v : selected) {
        // The list restricts the change to its own kind of vertex; any other list value applies it
        // to the whole selection. The format is set even when the labels are being hidden.
        if (list == kDeviceVarList && !dynamic_cast<CRouterPane*>(v)) continue;
        if (list == kNetworkVarList && !dynamic_cast<CNetworkPane*>(v)) continue;
        v->SetLabelVisible(!hide);
        v->SetLabelFormatString(format);
    }
}

void CInterPaneUtil::PollIntervalChanged() { Broadcast(this, kMapPollInterval, nullptr); }
