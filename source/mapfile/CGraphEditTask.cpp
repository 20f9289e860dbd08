/*
 * Carries out one kind of graph edit and keeps enough to toggle it back and forth. Added and
 * removed items are only shown or hidden while the task lives, so Undo can bring back the very
 * same objects. The recorded action names the state last applied, and each undo of an add or
 * remove flips it. Dispose reads that state to decide whether the items leave the graph for good.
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

// The first edit fixes the kind and later calls must be of the same kind, so one task can remove
// several vertices but cannot mix removing with adding.
void CGraphEditTask::Begin(Action action) {
    XAssertText(itsAction == kNoAction || itsAction == action, "(action == kNoAction) || (action == kind)");
    itsAction = action;
}

// Keeps the recorded order. Callers broadcast the address of a local copy of this list, which ends
// with their own block.
std::vector<CEdge*> CGraphEditTask::EdgeItems() const {
    std::vector<CEdge*> edges;
    for (CObject* item : itsItems)
        if (auto* edge = dynamic_cast<CEdge*>(item)) edges.push_back(edge);
    return edges;
}

CVertexPane* CGraphEditTask::AddVertex(Point center) {
    Begin(kAddVertexAction);
    CVertexPane* vertex = itsPane->AddGenericVertex();
    vertex->SetCenter(center.h, center.v);
    itsItems.push_back(vertex);
    return vertex;
}

void CGraphEditTask::RmvVertex(CVertexPane* vertex) {
    XAssertText(vertex, "vertex");
    Begin(kRmvVertexAction);
    // A vertex already recorded is passed over, so the list holds it once however often it is
    // removed.
    if (std::find(itsItems.begin(), itsItems.end(), vertex) != itsItems.end()) return;
    vertex->Hide();
    itsItems.push_back(vertex);
}

CEdge* CGraphEditTask::AddEdge(CVertexPane* from, CVertexPane* to) {
    XAssertText(from && to, "from && to");
    if (from == to) return nullptr;
    CEdge* edge = itsPane->AddEdge(from, to);
    if (!edge) return nullptr;
    edge->SetStyle(0);
    edge->SetThickness(2);
    itsItems.push_back(edge);
    // Recorded only once an edge exists: a refused pair, such as the same vertex twice, leaves the
    // task's action as it was.
    Begin(kAddEdgeAction);
    return edge;
}

void CGraphEditTask::RmvEdge(CEdge* edge) {
    XAssertText(edge, "edge");
    Begin(kRmvEdgeAction);
    if (std::find(itsItems.begin(), itsItems.end(), edge) == itsItems.end()) {
        edge->Hide();
        itsItems.push_back(edge);
    }
    // The broadcast names every edge recorded so far, not just the new one: removing A and then B
    // sends {A}, then {A, B}.
    std::vector<CEdge*> edges = EdgeItems();
    itsPane->BroadcastTarnChange(UMapChangeCodes::kGraphHideEdges, &edges);
}

void CGraphEditTask::MoveEdge(CEdge* edge, CVertexPane* from, CVertexPane* to) {
    XAssertText(edge && from && to, "edge && from && to");
    Begin(kMoveEdgeAction);
    edge->MoveEndpoint(from, to, TRUE);
    // The moved edge is kept apart from the item list, so Dispose does not remove it. A second
    // move overwrites the first, and Undo reverses the last one.
    itsEdge = edge;
    itsOldVtx = from;
    itsNewVtx = to;
}

void CGraphEditTask::Undo() {
    CTask::Undo();
    XAssertText(itsAction != kNoAction, "action != kNoAction");
    // What left the graph meanwhile (its object went from the map) is
    // passed over.
    std::vector<CObject*> live;
    for (CObject* item : itsItems) {
        auto* vertex = dynamic_cast<CVertexPane*>(item);
        auto* edge = dynamic_cast<CEdge*>(item);
        if ((vertex && itsPane->HasVertex(vertex)) || (edge && itsPane->HasEdge(edge))) live.push_back(item);
    }
    itsItems = live;
    switch (itsAction) {
        case kAddVertexAction:
            for (CObject* item : itsItems) static_cast<CVertexPane*>(item)->Hide();
            // The flipped action serves twice: the next Undo shows the vertices again, and Dispose
            // learns that they are hidden now.
            itsAction = kRmvVertexAction;
            break;
        case kRmvVertexAction:
            for (CObject* item : itsItems) static_cast<CVertexPane*>(item)->Show();
            itsAction = kAddVertexAction;
            break;
        case kAddEdgeAction: {
            for (CObject* item : itsItems) static_cast<CEdge*>(item)->Hide();
            std::vector<CEdge*> edges = EdgeItems();
            itsPane->BroadcastTarnChange(UMapChangeCodes::kGraphHideEdges, &edges);
            itsAction = kRmvEdgeAction;
            break;
        }
        case kRmvEdgeAction: {
            for (CObject* item : itsItems) static_cast<CEdge*>(item)->Show();
            std::vector<CEdge*> edges = EdgeItems();
            itsPane->BroadcastTarnChange(UMapChangeCodes::kGraphShowEdges, &edges);
            itsAction = kAddEdgeAction;
            break;
        }
        case kMoveEdgeAction: {
            XAssertText(itsEdge, "itsEdge");
            XAssertText(itsNewVtx, "itsNewVtx");
            XAssertText(itsOldVtx, "itsOldVtx");
            // A move from A to B is reversed only while the edge still ends at B and not at A, and
            // all three are in the graph. Otherwise nothing changes, the recorded move included.
            // MoveEdge keeps the action and swaps the old and new vertices.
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

void CGraphEditTask::Dispose() {
    // Only a last state of "removed" means the items are hidden and nobody can undo back to them,
    // so they are removed for real. After an add or a redo they are visible and stay with the
    // graph.
    if (itsPane && (itsAction == kRmvVertexAction || itsAction == kRmvEdgeAction)) {
        for (CObject* item : itsItems) {
            if (auto* vertex = dynamic_cast<CVertexPane*>(item)) {
                // The vertex may have left the graph since it was recorded.
                if (itsPane->HasVertex(vertex)) itsPane->RemoveVertex(vertex);
            } else if (auto* edge = dynamic_cast<CEdge*>(item)) {
                if (itsPane->HasEdge(edge)) itsPane->RemoveEdge(edge);
            }
        }
    }
    itsItems.clear();
    CTask::Dispose();
}
