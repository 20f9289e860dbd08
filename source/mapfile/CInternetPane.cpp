/*
 * Ties a graph to a map model: vertices stand for devices and networks, edges for links. The add
 * methods create a vertex or edge around a model object, and the find methods lead back from the
 * object to it. Those lookups drive the cleanup when the map announces that something is going.
 * Selection flows the other way, from the vertices and edges to flags on the model.
 */
#include "CInternetPane.h"

#include "CEdge.h"
#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CStream.h"
#include "CVertexPane.h"

void CInternetPane::IInternetPane(CInternet* internet) {
    IGraphPane();
    itsInternet = internet;
    // This dependency is what brings the map's changes to ProviderChanged. A null map is accepted
    // and gives a view that hears of none.
    if (internet) DependUpon(internet);
}

CVertexPane* CInternetPane::AddRouter(CRouter* router) {
    XAssertText(router, "router");
    CVertexPane* vertex =
        New<CVertexPane>([this, router](CVertexPane* v) { v->IVertexPane(this, CVertexPane::kRouterVertex, router); });
    AddVertex(vertex);
    // The vertex is announced by AddVertex before it depends on the device and before its label is
    // informed, so a listener must not count on either.
    vertex->DependUpon(router);
    vertex->InformLabelFormatChange(FALSE);
    return vertex;
}

CVertexPane* CInternetPane::AddNetwork(CNetwork* network) {
    XAssertText(network, "network");
    CVertexPane* vertex = New<CVertexPane>(
        [this, network](CVertexPane* v) { v->IVertexPane(this, CVertexPane::kNetworkVertex, network); });
    AddVertex(vertex);
    vertex->DependUpon(network);
    vertex->InformLabelFormatChange(FALSE);
    return vertex;
}

CEdge* CInternetPane::AddLink(CLink* link) {
    XAssertText(link, "link");
    // The ends are the vertices of the link's device and network, when the
    // view shows them (the map file writes vertices before edges).
    CVertexPane* v1 = link->GetRouter() ? FindVertex(link->GetRouter()) : nullptr;
    // A missing device or network is not looked up, because null would match a vertex that shows
    // no object, such as a generic one.
    CVertexPane* v2 = link->GetNetwork() ? FindVertex(link->GetNetwork()) : nullptr;
    // An edge never gets the same vertex twice. If only one end is found, it is kept, and the edge
    // draws nothing.
    if (v1 == v2) v1 = v2 = nullptr;
    CEdge* edge = New<CEdge>([this, link, v1, v2](CEdge* e) { e->IEdge(this, link, v1, v2); });
    AddEdgeObject(edge);
    return edge;
}

// Compares bare addresses, so the object must be passed as the same address that GetObject
// returns.
CVertexPane* CInternetPane::FindVertex(const void* object) const {
    for (CVertexPane* vertex : Vertices())
        if (vertex->GetObject() == object) return vertex;
    return nullptr;
}

CEdge* CInternetPane::FindLinkEdge(const CLink* link) const {
    for (CEdge* edge : itsEdges)
        if (edge->GetLink() == link) return edge;
    return nullptr;
}

void CInternetPane::MarkSelectedInternetItems() {
    // Clearing comes completely before setting. An object may have several vertices, and in a
    // single pass an unselected one could wipe the flag a selected one had just set. Objects
    // without a vertex or edge in this view keep their flags.
    std::vector<CVertexPane*> vertices = Vertices();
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
    if (provider != itsInternet) return;
    switch (reason) {
        case CInternet::kRouterGoing:
        // Here info is the object that is leaving. Each pass takes the vertex it found off the
        // list, so the loop ends when no vertex shows the object.
        case CInternet::kNetworkGoing: {
            // Every vertex of the object, with its edges.
            while (CVertexPane* vertex = FindVertex(info)) RemoveVertex(vertex);
            break;
        }
        case CInternet::kLinkGoing:
            while (CEdge* edge = FindLinkEdge(static_cast<CLink*>(info))) RemoveEdge(edge);
            break;
        case CInternet::kInternetGoing:
            // Vertices and edges stay in the graph and drop only their pointers into the map, so
            // later walks such as MarkSelectedInternetItems pass over them.
            for (CVertexPane* vertex : Vertices()) vertex->ForgetObject();
            for (CEdge* edge : itsEdges) edge->ForgetLink();
            itsInternet = nullptr;
            break;
        default:
            break;
    }
}

void CInternetPane::SaveSubclassXML(CStream* stream) {
    XAssert(stream);
    XAssertText(itsInternet, "internet");
    // With an interval of 30 this writes 30 while polling is on and 0 while it is off. The view
    // must still have its map.
    stream->Printf("<pollinterval seconds='%ld'/>", itsInternet->IsPollingEnabled() ? itsInternet->GetPollingInterval() : 0);
}
