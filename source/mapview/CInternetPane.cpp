/*
 * Keeps a graph in step with a network model: devices and networks appear as vertices, links as
 * edges between them. The model's announcements arrive in ProviderChanged, which adds, updates or
 * removes the matching parts. New objects go through the Add methods, which let the decorator
 * place them, while map records go through the Restore methods, which leave placement alone; both
 * share the Make methods, which subscribe each part to its object. Two mappings lead from devices
 * and networks to their vertices, and edges find their ends through them, so vertices have to
 * exist before their links are added.
 */
#include "CInternetPane.h"

#include <algorithm>

#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CLink.h"
#include "CLinkEdge.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNetworkDecorator.h"
#include "CNetworkPane.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CStream.h"
#include "CTQFileLoader.h"
#include "UTQFileFormat.h"

namespace {

constexpr SInt16 kLinksColor = 16;

}  // namespace

void CInternetPane::IInternetPane(CInternet* internet) {
    IGraphPane();
    isIgnoringChanges = FALSE;
    itsRouters.Clear();
    itsNetworks.Clear();
    itsDecorator = New<CSimpleNetworkDecorator>(&CSimpleNetworkDecorator::ISimpleNetworkDecorator, this);
    SetEdgeColor(kLinksColor);
    const SInt32 thresholds[4] = {10, 200, 10, 100};
    // The inherited version is called by name, so the pass over the link edges in this class's own
    // SetLinkThresholds does not run during setup.
    CAnimGraphPane::SetLinkThresholds(thresholds);
    itsInternet = internet;
    // A pane may start without a model; it then hears no announcements, and ConstructGraph must
    // not be called.
    if (internet) DependUpon(internet);
}

void CInternetPane::Dispose() {
    CObject::ForgetCObject(&itsDecorator);
    // The mappings are emptied before the inherited disposal, so a lookup made during it finds no
    // vertex.
    itsNetworks.Clear();
    itsRouters.Clear();
    CAnimGraphPane::Dispose();
}

void CInternetPane::GetDocumentName(unsigned char* name) {
    XAssertText(name, "docName");
    // The caller gets a valid empty string even if neither source below writes a name.
    name[0] = 0;
    if (itsInternet && itsInternet->GetDocument().Exists())
        itsInternet->GetDocument().GetName(name);
    else
        CAnimGraphPane::GetDocumentName(name);
}

// ---------------------------------------------------------------------------
// Making vertices and edges

CRouterPane* CInternetPane::MakeRouterPane(CRouter* router, Boolean fillLabel) {
    XAssertText(router, "router != NULL");
    // Already the graph's last subview; announced by the caller once placed.
    CRouterPane* v = New<CRouterPane>([this, router](CRouterPane* p) { p->IRouterPane(this, router); });
    // One vertex per device is mapped; a file may show a device twice.
    itsRouters.Add(router, v);
    // From here on the vertex hears the device's own changes, apart from what the pane hears from
    // the model.
    v->DependUpon(router);
    // Restored vertices pass FALSE, so their label is not filled here.
    if (fillLabel) v->InformLabelFormatChange(FALSE);
    // Acknowledgement is tested before the status: a device that is down and acknowledged is shown
    // as acknowledged, not as crashed.
    if (router->IsAcknowledged())
        v->RouterAcknowledge();
    else if (router->GetStatus() == kNodeDown)
        v->RouterCrash();
    else
        v->RouterUpdate();
    return v;
}

CNetworkPane* CInternetPane::MakeNetworkPane(CNetwork* network, Boolean fillLabel) {
    XAssertText(network, "network != NULL");
    CNetworkPane* v = New<CNetworkPane>([this, network](CNetworkPane* p) { p->INetworkPane(this, network); });
    itsNetworks.Add(network, v);
    v->DependUpon(network);
    if (fillLabel) v->InformLabelFormatChange(FALSE);
    return v;
}

CLinkEdge* CInternetPane::MakeLinkEdge(CLink* link, CVertexPane* v1, CVertexPane* v2) {
    // An edge needs two different vertices. If both ends are the same one, the edge is made with
    // no ends at all.
    if (v1 == v2) v1 = v2 = nullptr;
    CLinkEdge* edge = New<CLinkEdge>([this, link, v1, v2](CLinkEdge* e) { e->ILinkEdge(this, link, v1, v2); });
    // The edge joins the graph before it subscribes to the link and takes its first state from it.
    // Announcing it is left to the callers, so AddLink can have it placed first.
    AddEdgeObject(edge, FALSE);
    edge->DependUpon(link);
    edge->LinkInit(link);
    return edge;
}

CRouterPane* CInternetPane::AddRouter(CRouter* router, Boolean broadcast) {
    XAssertText(router != nullptr, "router != NULL");
    CRouterPane* v = MakeRouterPane(router, TRUE);
    // Placement comes before AddVertex, so dependents that hear of the new vertex find it in
    // position.
    itsDecorator->PlaceNewRouter(v);
    if (broadcast) AddVertex(v);
    // Links that already exist on the device get their edges now that its vertex can be looked up.
    // These edges are announced whatever broadcast says, and the port labels are left alone.
    if (CListOfLinks* links = router->GetLinks())
        for (SInt32 i = 1; i <= links->GetNumItems(); i++) AddLink(links->NthLink(i), FALSE, TRUE);
    return v;
}

CNetworkPane* CInternetPane::AddNetwork(CNetwork* network, Boolean broadcast) {
    XAssertText(network != nullptr, "network != NULL");
    // A network keeps its one vertex: a repeated call returns the existing one, without placing or
    // announcing it again.
    if (CNetworkPane* existing = LookupNetwork(network)) return existing;
    CNetworkPane* v = MakeNetworkPane(network, TRUE);
    itsDecorator->PlaceNewNetwork(v);
    if (broadcast) AddVertex(v);
    return v;
}

CLinkEdge* CInternetPane::AddLink(CLink* link, Boolean setPortLabel, Boolean broadcast) {
    XAssertText(link != nullptr, "link != NULL");
    CRouterPane* v1 = link->GetRouter() ? LookupRouter(link->GetRouter()) : nullptr;
    // A link is only added after its device; one without (from a client or
    // a file) gets no edge rather than an assertion.
    if (!v1 || !link->GetNetwork()) return nullptr;
    // The same link can arrive twice, once through its device in AddRouter and once through the
    // model's own announcement. The second arrival returns NULL and draws nothing.
    if (FindLinkEdge(link)) return nullptr;
    CNetworkPane* v2 = LookupNetwork(link->GetNetwork());
    if (!v2) {
        if (gInternetDispatcher) gInternetDispatcher->CustomLogPrintf("dbug"_p, "CInternetPane::AddLink -- can't find network vertex");
        // A link whose network is not shown yet brings the network's vertex with it, placed and
        // announced like any other.
        v2 = AddNetwork(link->GetNetwork(), TRUE);
        v2->SetLabelParams(3, 14, 9);
    }
    if (setPortLabel) v2->SetSwitchPortLabel(link->GetRouter());
    CLinkEdge* edge = MakeLinkEdge(link, v1, v2);
    itsDecorator->PlaceNewLink(edge);
    if (broadcast) BroadcastChange(kEdgeAdded, edge);
    return edge;
}

void CInternetPane::ConstructGraph() {
    XAssertText(itsInternet, "internet");
    // Networks come first, because AddRouter also adds the device's links. In the other order each
    // link would find its network missing and take the logged fallback in AddLink.
    itsInternet->DoForNetworks1(
        [](CObject* n, void* pane) { static_cast<CInternetPane*>(pane)->AddNetwork(static_cast<CNetwork*>(n), TRUE); },
        this);
    itsInternet->DoForRouters1(
        [](CObject* r, void* pane) { static_cast<CInternetPane*>(pane)->AddRouter(static_cast<CRouter*>(r), TRUE); },
        this);
}

// Unlike AddRouter, this neither asks the decorator for a place nor adds the device's links; in a
// map file those have edge records of their own.
CRouterPane* CInternetPane::RestoreRouter(CRouter* router) {
    CRouterPane* v = MakeRouterPane(router, FALSE);
    AddVertex(v);
    return v;
}

CNetworkPane* CInternetPane::RestoreNetwork(CNetwork* network) {
    CNetworkPane* v = MakeNetworkPane(network, FALSE);
    AddVertex(v);
    return v;
}

CLinkEdge* CInternetPane::RestoreLink(CLink* link) {
    XAssertText(link, "link");
    // The ends are the vertices of the link's device and network, when the
    // view shows them (the map file writes vertices before edges).
    CVertexPane* v1 = link->GetRouter() ? LookupRouter(link->GetRouter()) : nullptr;
    // An end that is not shown stays NULL and the edge is still made, so the record being read has
    // an edge to fill. AddLink returns NULL when the device's vertex is missing.
    CVertexPane* v2 = link->GetNetwork() ? LookupNetwork(link->GetNetwork()) : nullptr;
    CLinkEdge* edge = MakeLinkEdge(link, v1, v2);
    BroadcastChange(kEdgeAdded, edge);
    return edge;
}

CVertexPane* CInternetPane::MakeVertexOfRecord(UInt32 code, CStream* stream, CTQFileLoader* loader) {
    if (code == UTQFileFormat::kRouterVertex) {
        CRouter* router = loader->LookupRouter(UTQFileFormat::ReadReference(stream, UTQFileFormat::kTypeRouter));
        // A reference the loader cannot resolve goes to Fail, because MakeRouterPane asserts that
        // there is a device.
        if (!router) loader->Fail();
        return RestoreRouter(router);
    }
    if (code == UTQFileFormat::kNetworkVertex) {
        CNetwork* network = loader->LookupNetwork(UTQFileFormat::ReadReference(stream, UTQFileFormat::kTypeNetwork));
        if (!network) loader->Fail();
        return RestoreNetwork(network);
    }
    return CAnimGraphPane::MakeVertexOfRecord(code, stream, loader);
}

CEdge* CInternetPane::MakeEdgeOfRecord(UInt32 code, CStream* stream, CTQFileLoader* loader) {
    // Only link edges are handled here; other codes go to the inherited reader with the stream
    // untouched.
    if (code != UTQFileFormat::kLinkEdge) return CAnimGraphPane::MakeEdgeOfRecord(code, stream, loader);
    CLink* link = loader->LookupLink(UTQFileFormat::ReadReference(stream, UTQFileFormat::kTypeLink));
    if (!link) loader->Fail();
    return RestoreLink(link);
}

// ---------------------------------------------------------------------------
// Mappings

CRouterPane* CInternetPane::LookupRouter(CRouter* router) const {
    // A missing device is an error here, so callers such as AddLink test the link's device first.
    XAssertText(router, "router");
    return itsRouters.Find(router);
}

CNetworkPane* CInternetPane::LookupNetwork(CNetwork* network) const { return itsNetworks.Find(network); }

// Only the mapping goes; the vertex itself stays in the graph.
void CInternetPane::RmvRouter(CRouter* router) { itsRouters.EraseObject(router); }

void CInternetPane::RmvNetwork(CNetwork* network) { itsNetworks.EraseObject(network); }

void CInternetPane::ChangeRouterMapping(CRouter* oldDevice, CRouter* newDevice) {
    // The vertex stays and is found under the new device from now on, so replacing a device object
    // does not cost its place on the map.
    itsRouters.Rekey(oldDevice, newDevice);
}

void CInternetPane::RmvVertexFromList(CVertexPane* vertex) {
    // The vertex may be of either kind or neither, so both mappings are asked to drop it. A
    // mapping that kept it would hand out a vertex no longer in the graph.
    itsRouters.EraseVertex(vertex);
    itsNetworks.EraseVertex(vertex);
    CAnimGraphPane::RmvVertexFromList(vertex);
}

void CInternetPane::DoForRouterPane1(CObjectFunc1 fn, void* data) {
    // A copy: the function may remove vertices.
    auto copy = itsRouters.Entries();
    for (const auto& entry : copy) fn(entry.second, data);
}

void CInternetPane::DoForNetworkPane1(CObjectFunc1 fn, void* data) {
    auto copy = itsNetworks.Entries();
    for (const auto& entry : copy) fn(entry.second, data);
}

void CInternetPane::DoForLinkEdges1(CObjectFunc1 fn, void* data) {
    // The function may remove edges, so the walk goes over a copy of the list. Edges that are not
    // link edges are skipped.
    std::vector<CEdge*> copy = itsEdges;
    for (CEdge* edge : copy)
        if (auto* link = dynamic_cast<CLinkEdge*>(edge)) fn(link, data);
}

CVertexPane* CInternetPane::FindVertex(const void* object) const {
    // The mappings are tried first. The walk over all vertices then finds those no mapping holds,
    // such as a second vertex of the same device, and ProviderChanged relies on this to remove
    // every one.
    for (const auto& [router, v] : itsRouters.Entries())
        if (router == object) return v;
    for (const auto& [network, v] : itsNetworks.Entries())
        if (network == object) return v;
    for (CVertexPane* vertex : Vertices())
        if (vertex->GetObject() == object) return vertex;
    return nullptr;
}

CEdge* CInternetPane::FindLinkEdge(const CLink* link) const {
    for (CEdge* edge : itsEdges)
        if (edge->GetLink() == link) return edge;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Placement and thresholds

void CInternetPane::SetNetworkDecorator(CNetworkDecorator* decorator) {
    XAssertText(decorator, "decorator");
    // Setting the decorator already in use must stop here, or the next line would dispose the very
    // object being installed.
    if (decorator == itsDecorator) return;
    CObject::ForgetCObject(&itsDecorator);
    // The pane owns the decorator from now on, and Dispose releases it.
    itsDecorator = decorator;
}

CNetworkDecorator* CInternetPane::ExchangeNetworkDecorator(CNetworkDecorator* decorator) {
    XAssertText(decorator, "decorator");
    CNetworkDecorator* previous = itsDecorator;
    itsDecorator = decorator;
    // The caller takes over the previous decorator. If the same one was passed in, NULL comes
    // back, so the caller does not dispose the one still in use.
    return previous == decorator ? nullptr : previous;
}

void CInternetPane::LayoutChanged() {
    XAssertText(itsDecorator, "itsDecorator");
    itsDecorator->Reset();
}

void CInternetPane::SetLinkThresholds(const SInt32 values[4]) {
    CAnimGraphPane::SetLinkThresholds(values);
    // The edges take their look from the thresholds, so each one is updated from its link again
    // after the values change.
    UpdateLinkEdges();
}

void CInternetPane::UpdateLinkEdges() {
    DoForLinkEdges1(
        [](CObject* e, void*) {
            auto* edge = static_cast<CLinkEdge*>(e);
            // An edge whose link has been forgotten is passed over.
            if (CLink* link = edge->GetLink()) edge->LinkUpdate(link);
        },
        nullptr);
}

// ---------------------------------------------------------------------------
// The model's announcements

void CInternetPane::MarkSelectedInternetItems() {
    std::vector<CVertexPane*> vertices = Vertices();
    // All marks are cleared before any is set. A device may have two vertices, one selected and
    // one not; in a single pass the unselected one, if it came later, would clear the mark again.
    for (CVertexPane* vertex : vertices)
        if (vertex->GetObject()) vertex->GetObject()->SetSelected(FALSE);
    for (CEdge* edge : itsEdges)
        if (edge->GetLink()) edge->GetLink()->SetSelected(FALSE);
    for (CVertexPane* vertex : vertices)
        if (vertex->IsSelected() && vertex->GetObject()) vertex->GetObject()->SetSelected(TRUE);
    for (CEdge* edge : itsEdges)
        if (edge->IsSelected() && edge->GetLink()) edge->GetLink()->SetSelected(TRUE);
}

void CInternetPane::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // Once the model has gone, itsInternet is NULL and every later announcement stops here.
    if (provider != itsInternet || !itsInternet) return;
    switch (reason) {
        case CInternet::kRouterAdded:
            // The ignoring flag holds back additions only. Removals are always followed, since a
            // vertex must not outlive the object it points to.
            if (!isIgnoringChanges && info) AddRouter(static_cast<CRouter*>(info), TRUE);
            break;
        case CInternet::kNetworkAdded:
            if (!isIgnoringChanges && info) AddNetwork(static_cast<CNetwork*>(info), TRUE);
            break;
        case CInternet::kLinkAdded:
            if (!isIgnoringChanges && info) AddLink(static_cast<CLink*>(info), TRUE, TRUE);
            break;
        case CInternet::kRouterDown:
            RouterCrashed(static_cast<CRouter*>(info));
            break;
        case CInternet::kRouterUp:
            RouterRevived(static_cast<CRouter*>(info));
            break;
        case CInternet::kPollIntervalChanged:
            PollIntervalChanged();
            break;
        case CInternet::kRouterGoing:
        case CInternet::kNetworkGoing: {
            // Every vertex of the object, with its edges.
            while (CVertexPane* vertex = FindVertex(info)) RemoveVertex(vertex);
            // The loop ends because each RemoveVertex takes one match out of the graph, until
            // FindVertex returns NULL.
            break;
        }
        case CInternet::kLinkGoing:
            while (CEdge* edge = FindLinkEdge(static_cast<CLink*>(info))) {
                // A device's or network's links going all at once go with
                // their vertex; a single link going is announced.
                if (CLink::cDisposingOfLinks && !CLink::cCopyingOfRouter) edge->SetNotifyOnDispose(FALSE);
                // Removing the edge also takes it out of the list that FindLinkEdge searches,
                // which is what ends this loop.
                RemoveEdge(edge);
            }
            break;
        case CInternet::kInternetGoing:
            // The vertices and edges stay in the graph but let go of their objects, which are
            // about to disappear. The mappings are emptied too, since their keys are those same
            // objects.
            for (CVertexPane* vertex : Vertices()) vertex->ForgetObject();
            for (CEdge* edge : itsEdges) edge->ForgetLink();
            itsRouters.Clear();
            itsNetworks.Clear();
            itsInternet = nullptr;
            break;
        default:
            break;
    }
}

void CInternetPane::SaveSubclassXML(CStream* stream) {
    XAssert(stream);
    XAssertText(itsInternet, "internet");
    // A disabled poll is written as 0 rather than left out: an interval of 30 gives seconds='30'
    // while polling is on and seconds='0' while it is off.
    stream->Printf("<pollinterval seconds='%ld'/>", itsInternet->IsPollingEnabled() ? itsInternet->GetPollingInterval() : 0);
}
