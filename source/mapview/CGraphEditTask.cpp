/*
 * Records one kind of graph edit and toggles it between done and undone. The adding and removing
 * methods list the objects they touch, and Undo hides or shows those and flips the action to its
 * opposite, so the same call serves as redo. An edge move keeps the edge and its two ends instead
 * of a list. The current action also decides the end: Dispose takes the listed objects out of the
 * graph only while the action is a removal.
 */
#include "CGraphEditTask.h"

#include <algorithm>

#include "CEdge.h"
#include "CGraphEditPane.h"
#include "CVertexPane.h"
#include "UMapChangeCodes.h"

void CGraphEditTask::IGraphEditTask(SInt16 nameIndex, CGraphEditPane* pane) {
    ITask(nameIndex);
    XAssertText(pane, "pane");
    itsPane = pane;
}

// Fixes the task's kind at its first edit; later edits of the same kind may join it, another kind
// fails the assertion.
void CGraphEditTask::Begin(Action action) {
    XAssertText(itsAction == kNoAction || itsAction == action, "(action == kNoAction) || (action == kind)");
    itsAction = action;
}

// Exactly one of the two pointers is set. The id is read now, while the object is certainly alive,
// for IsLive to compare later.
void CGraphEditTask::List(CVertexPane* vertex, CEdge* edge) {
    itsItems.push_back({vertex, edge, vertex ? vertex->GetObjectID() : edge->GetObjectID()});
}

// Compares addresses only and never reads the object.
Boolean CGraphEditTask::Listed(const void* object) const {
    return std::any_of(itsItems.begin(), itsItems.end(),
                       [object](const Item& i) { return i.vertex == object || i.edge == object; });
}

// Membership first: only an object of the graph is read.
Boolean CGraphEditTask::IsLive(const Item& item) const {
    // The id matters when a new object sits at the old address: HasVertex would then say yes, but
    // the ids differ.
    if (item.vertex) return itsPane->HasVertex(item.vertex) && item.vertex->GetObjectID() == item.id;
    return itsPane->HasEdge(item.edge) && item.edge->GetObjectID() == item.id;
}

std::vector<CEdge*> CGraphEditTask::EdgeItems() const {
    std::vector<CEdge*> edges;
    for (const Item& item : itsItems)
        if (item.edge) edges.push_back(item.edge);
    return edges;
}

CVertexPane* CGraphEditTask::AddVertex(Point center) {
    Begin(kAddVertexAction);
    CVertexPane* vertex = itsPane->AddGenericVertex();
    vertex->SetCenter(center.h, center.v);
    List(vertex, nullptr);
    return vertex;
}

void CGraphEditTask::RmvVertex(CVertexPane* vertex) {
    XAssertText(vertex, "vertex");
    Begin(kRmvVertexAction);
    // A second removal of the same vertex must not list it twice, or Undo and Dispose would handle
    // it twice.
    if (Listed(vertex)) return;
    vertex->Hide();
    List(vertex, nullptr);
}

CEdge* CGraphEditTask::AddEdge(CVertexPane* from, CVertexPane* to) {
    XAssertText(from && to, "from && to");
    if (from == to) return nullptr;
    CEdge* edge = itsPane->AddEdge(from, to);
    if (!edge) return nullptr;
    edge->SetStyle(0);
    edge->SetThickness(2);
    List(nullptr, edge);
    // The action is set only once an edge exists, so a refused first edge leaves IsChanged FALSE.
    Begin(kAddEdgeAction);
    return edge;
}

void CGraphEditTask::RmvEdge(CEdge* edge) {
    XAssertText(edge, "edge");
    Begin(kRmvEdgeAction);
    if (!Listed(edge)) {
        edge->Hide();
        List(nullptr, edge);
    }
    // The list holds every edge this task has removed so far: after removing A and then B, the
    // second broadcast carries both. It is a local vector, valid only during the broadcast.
    std::vector<CEdge*> edges = EdgeItems();
    itsPane->BroadcastTarnChange(UMapChangeCodes::kGraphHideEdges, &edges);
}

void CGraphEditTask::MoveEdge(CEdge* edge, CVertexPane* from, CVertexPane* to) {
    XAssertText(edge && from && to, "edge && from && to");
    Begin(kMoveEdgeAction);
    // The first move takes the edge's visibility as it stands; later ones, Undo's included, keep
    // that first answer, since the edge may be hidden by then because of an end it was moved to.
    Boolean shown = itsEdge ? itsEdgeShown : edge->IsVisible();
    edge->MoveEndpoint(from, to, TRUE);
    // A link's edge refuses an end other than a network's: nothing moved,
    // and the task records nothing (a first move leaves it unchanged).
    if (!edge->IsConnected(to)) {
        // Only a refused first move resets the action. A later refusal keeps the earlier move's
        // record, which still describes the edge.
        if (!itsEdge) itsAction = kNoAction;
        return;
    }
    itsEdgeShown = shown;
    // Back at ends that both show, it shows as it did.
    if (itsEdgeShown) edge->Show();
    itsEdge = edge;
    itsOldVtx = from;
    itsNewVtx = to;
}

// Serves as undo and redo. For an added vertex, the first call hides it and leaves
// kRmvVertexAction, the second shows it and restores kAddVertexAction.
void CGraphEditTask::Undo() {
    CTask::Undo();
    XAssertText(itsAction != kNoAction, "action != kNoAction");
    // What left the graph meanwhile is passed over.
    std::vector<Item> live;
    for (const Item& item : itsItems)
        if (IsLive(item)) live.push_back(item);
    // Dropped items are gone for good; a later toggle or Dispose won't see them.
    itsItems = live;
    switch (itsAction) {
        case kAddVertexAction:
            for (const Item& item : itsItems) item.vertex->Hide();
            itsAction = kRmvVertexAction;
            break;
        case kRmvVertexAction:
            for (const Item& item : itsItems) item.vertex->Show();
            itsAction = kAddVertexAction;
            break;
        case kAddEdgeAction: {
            for (const Item& item : itsItems) item.edge->Hide();
            std::vector<CEdge*> edges = EdgeItems();
            itsPane->BroadcastTarnChange(UMapChangeCodes::kGraphHideEdges, &edges);
            itsAction = kRmvEdgeAction;
            break;
        }
        case kRmvEdgeAction: {
            for (const Item& item : itsItems) item.edge->Show();
            std::vector<CEdge*> edges = EdgeItems();
            itsPane->BroadcastTarnChange(UMapChangeCodes::kGraphShowEdges, &edges);
            itsAction = kAddEdgeAction;
            break;
        }
        case kMoveEdgeAction: {
            XAssertText(itsEdge, "itsEdge");
            XAssertText(itsNewVtx, "itsNewVtx");
            XAssertText(itsOldVtx, "itsOldVtx");
            // The move is reversed only if the edge and both vertices are still in the graph and
            // the edge still ends where this task left it. Otherwise the record stays as it is and
            // nothing moves.
            if (!itsPane->HasEdge(itsEdge) || !itsPane->HasVertex(itsOldVtx) || !itsPane->HasVertex(itsNewVtx) ||
                !itsEdge->IsConnected(itsNewVtx) || itsEdge->IsConnected(itsOldVtx))
                break;
            // Recorded as the move back, so the next toggle reverses it.
            MoveEdge(itsEdge, itsNewVtx, itsOldVtx);
            break;
        }
        default:
            break;
    }
}

// After an undone adding or a standing removal the listed objects are hidden, and with the task
// gone nothing could show them again, so they leave the graph. In an added state they stay.
void CGraphEditTask::Dispose() {
    if (itsPane && (itsAction == kRmvVertexAction || itsAction == kRmvEdgeAction)) {
        for (const Item& item : itsItems) {
            // Checked item by item just before removal, as an object may have left the graph since
            // the last Undo.
            if (!IsLive(item)) continue;
            if (item.vertex)
                itsPane->RemoveVertex(item.vertex);
            else
                itsPane->RemoveEdge(item.edge);
        }
    }
    itsItems.clear();
    CTask::Dispose();
}
