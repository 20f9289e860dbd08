/*
 * Builds and rearranges tree layouts over the graph's vertices. A layout picks a root, seizes it
 * to form the tree, sets shapes and sides, then grows the tree to the given depth. The tree moves
 * change sibling order, or flip vertices, and grow the affected tree again. Each operation makes
 * its layout task before vertices are placed and hands it to Notify at the end.
 */
#include "CForestGraph.h"

#include <vector>

#include "CEdge.h"
#include "CTreeVertex.h"
#include "CVertexTask.h"
#include "UMapChangeCodes.h"

using namespace UMapChangeCodes;

CVertexPane* CForestGraph::NewVertex(SInt32 kind, CNetCollaborator* object) {
    return New<CTreeVertex>(
        [this, kind, object](CTreeVertex* v) { v->ITreeVertex(this, CVertexPane::VertexKind(kind), object); });
}

// ---------------------------------------------------------------------------
// Roots

CTreeVertex* CForestGraph::HighestDegree() const {
    CTreeVertex* best = nullptr;
    // Starting at -1 lets a vertex without visible edges win, so the answer is NULL only when
    // there is no tree vertex. With counts 2, 3, 3 the second vertex is kept, since a tie does not
    // replace it.
    SInt32 most = -1;
    for (CVertexPane* v : Vertices()) {
        auto* tv = dynamic_cast<CTreeVertex*>(v);
        if (!tv) continue;
        SInt32 visible = 0;
        for (SInt32 i = 1; i <= v->GetNumEdges(); ++i)
            if (v->NthEdge(i)->IsVisible()) ++visible;
        if (visible > most) {
            most = visible;
            best = tv;
        }
    }
    return best;
}

CTreeVertex* CForestGraph::DecideRoot() const {
    if (GetNumSelVertices() == 1)
        if (auto* v = dynamic_cast<CTreeVertex*>(NthSelVertex(1))) return v;
    return HighestDegree();
}

CTreeVertex* CForestGraph::MinSelHeight() const {
    CTreeVertex* best = nullptr;
    for (CVertexPane* v : itsSelVertices) {
        auto* tv = dynamic_cast<CTreeVertex*>(v);
        if (!tv) continue;
        // A vertex in a tree replaces one outside, never the reverse. So a result without a root
        // means that no selected vertex is in a tree, which the callers answer with kNoTree.
        if (!best || (tv->GetRoot() && (!best->GetRoot() || tv->GetHeight() < best->GetHeight()))) best = tv;
    }
    return best;
}

// ---------------------------------------------------------------------------
// Layouts

void CForestGraph::ShapeNetworkPanes(CTreeVertex* root, Boolean wire, SInt16 depth) {
    struct Shaping {
        Boolean wire;
    } shaping = {wire};
    root->DoForSubtree1(
        [](CObject* obj, void* data) {
            auto* v = static_cast<CTreeVertex*>(obj);
            if (v->GetKind() != CVertexPane::kNetworkVertex) return;
            if (!static_cast<Shaping*>(data)->wire)
                v->SetShape(CVertexPane::kShapeOval);
            else if (v->GetNumChildren() > 1)
                v->SetShape(CVertexPane::kShapeWireFalling);
        },
        &shaping, wire ? SInt16(depth - 1) : depth);
}

void CForestGraph::Layout(Boolean star, SInt16 depth) {
    CTreeVertex* root = DecideRoot();
    if (!root) return;
    CTask* task = NewLayoutTask(TRUE);
    try {
        root->SeizeRoot();
        if (star) {
            ShapeNetworkPanes(root, FALSE, depth);
            root->GrowStar(depth);
        } else {
            root->DoForSubtree1([](CObject* obj, void*) { static_cast<CTreeVertex*>(obj)->SetTreeSide(1); }, nullptr,
                                depth);
            ShapeNetworkPanes(root, TRUE, depth);
            root->GrowTree(depth);
        }
    } catch (...) {
        task->Dispose();
        throw;
    }
    // The announcement carries the task, so it goes out before Notify takes the task over.
    BroadcastTarnChange(kGraphLayoutDone, task);
    UpdateScrollBars();
    LayoutChanged();
    Notify(task);
}

void CForestGraph::StarLayout(SInt16 depth) { Layout(TRUE, depth); }

void CForestGraph::VertBusLayout(SInt16 depth) { Layout(FALSE, depth); }

// ---------------------------------------------------------------------------
// Tree moves

CTreeVertex* CForestGraph::MoveCloser(CTreeVertex* u, CTreeVertex* v) {
    if (!u || !v || !u->IsFamily(v) || u == v) XThrow(-50);
    if (u->GetHeight() < v->GetHeight()) std::swap(u, v);
    // Brings the deeper vertex up to the other's height: from heights 3 and 1, u climbs two
    // parents. Each ancestor passed is put first among its siblings, so the path to u runs along
    // the near edge of its branch.
    while (u->GetHeight() > v->GetHeight()) {
        u->MoveSiblingFirst();
        u = u->GetParent();
    }
    // Both climb in step until they share a parent. u's path goes first and v's last because v's
    // branch ends up just before u's.
    while (u->GetParent() != v->GetParent()) {
        u->MoveSiblingFirst();
        v->MoveSiblingLast();
        u = u->GetParent();
        v = v->GetParent();
    }
    // If one vertex is an ancestor of the other, the climb ends with u equal to v, and there are
    // no two siblings to join.
    if (u == v || !u->GetParent()) XThrow(-50);
    u->MoveSiblingFirst();
    v->MoveSiblingFirst();
    return u->GetParent();
}

SInt32 CForestGraph::DoMoveCloser() {
    if (GetNumSelVertices() != 2) XThrow(-50);
    auto* u = dynamic_cast<CTreeVertex*>(NthSelVertex(1));
    auto* v = dynamic_cast<CTreeVertex*>(NthSelVertex(2));
    if (!u || !v || (!u->GetRoot() && !v->GetRoot())) return kNoTree;
    if (!u->IsFamily(v)) return kDifferentTrees;
    if (!u->GetParent() || !v->GetParent()) return kRootCannotMove;
    CTask* task = NewLayoutTask(TRUE);
    CTreeVertex* common = nullptr;
    try {
        common = MoveCloser(u, v);
        common->Grow();
    } catch (...) {
        task->Dispose();
        throw;
    }
    UpdateScrollBars();
    Notify(task);
    return 0;
}

SInt32 CForestGraph::DoFlipOver() {
    // The flips come first because DoRedrawTree then grows the tree from its root; its answer is
    // also this method's.
    for (CVertexPane* v : std::vector<CVertexPane*>(itsSelVertices))
        if (auto* tv = dynamic_cast<CTreeVertex*>(v)) tv->FlipOver();
    return DoRedrawTree();
}

SInt32 CForestGraph::DoRedrawTree() {
    CTreeVertex* v = MinSelHeight();
    if (!v || !v->GetRoot()) return kNoTree;
    CTask* task = NewLayoutTask(TRUE);
    v->GetRoot()->Grow();
    UpdateScrollBars();
    Notify(task);
    return 0;
}

SInt32 CForestGraph::DoMove(Boolean up) {
    CTreeVertex* v = MinSelHeight();
    if (!v || !v->GetRoot()) return kNoTree;
    if (!v->GetParent()) return kRootCannotMove;
    if (up)
        v->MoveSiblingUp();
    else
        v->MoveSiblingDown();
    CTask* task = NewLayoutTask(TRUE);
    v->GetParent()->Grow();
    UpdateScrollBars();
    Notify(task);
    return 0;
}

void CForestGraph::SelectSubtree(CTreeVertex* v, Boolean extend) {
    if (!v || !v->GetRoot()) XThrow(-50);
    if (!extend) EmptySelection();
    v->DoForSubtree1(
        [](CObject* obj, void* data) {
            auto* vertex = static_cast<CTreeVertex*>(obj);
            // With extend, part of the subtree may be selected already; those vertices are left
            // alone.
            if (!vertex->IsSelected()) static_cast<CForestGraph*>(data)->SelectVertex(vertex, TRUE);
        },
        this, 255);
}
