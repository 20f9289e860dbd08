// The graph canvas: vertices, edges, selection, reachability, drawing and
// the stored form.
#include "CGraphPane.h"

#include <algorithm>

#include "CChore.h"
#include "CCompressStream.h"
#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CStream.h"
#include "CTQFileLoader.h"
#include "CTQFileSaver.h"
#include "CVertexPane.h"
#include "RXMLWriter.h"
#include "SKForgetObject.h"
#include "UString.h"
#include "UTQFileFormat.h"
#include "XDateTime.h"
#include "XGraphics.h"

// One pending recalculation of reachability: the application performs it
// after the current event; the graph and the chore forget each other when
// either goes first.
class CTopologyChore : public CChore {
public:
    // Called once through New when TopologyChange makes the chore. The link runs both ways: the
    // graph holds the chore in itsPendingChore, and the chore holds the graph here.
    void ITopologyChore(CGraphPane* graph) { itsGraph = graph; }
    void Forget() { itsGraph = nullptr; }
    // Both links are cut before the calculation starts. ForgetChore empties the graph's
    // itsPendingChore, so a topology change that arises during the calculation can schedule a
    // fresh chore instead of being taken as covered by this one. A chore whose graph has gone or
    // has already recalculated finds NULL and does nothing.
    void Perform(SInt32*) override {
        if (!itsGraph) return;
        CGraphPane* graph = itsGraph;
        itsGraph = nullptr;
        graph->ForgetChore(this);
        graph->CalculateReachableFromRP();
    }
    // Covers a chore that goes without having run. If the graph were not told, itsPendingChore
    // would keep pointing at it and TopologyChange would take a recalculation to be pending and
    // schedule no other.
    void Dispose() override {
        if (itsGraph) itsGraph->ForgetChore(this);
        itsGraph = nullptr;
        CChore::Dispose();
    }

protected:
    // Protected, so that outside code cannot delete a chore directly and bypass Dispose, which
    // tells the graph.
    ~CTopologyChore() override = default;

private:
    // Not owned. NULL once the chore has run, been forgotten by the graph or been disposed.
    CGraphPane* itsGraph = nullptr;
};

namespace {

UInt32 ClockGraphID() { return XDateTime(XDateTime::kNow).GetSeconds() ^ XTickCount(); }

// Shared by all graphs and read once in each IGraphPane, so replacing it changes the IDs of graphs
// initialised later and leaves existing ones alone. NULL selects ClockGraphID.
CGraphPane::GraphIDSource gGraphIDSource = nullptr;

}  // namespace

CGraphPane::GraphIDSource CGraphPane::SetGraphIDSource(GraphIDSource source) {
    GraphIDSource old = gGraphIDSource;
    gGraphIDSource = source;
    return old;
}

// ---------------------------------------------------------------------------
// Construction

void CGraphPane::IGraphPane() {
    IInfinitePanorama(nullptr, nullptr, 0, 0, 0, 0, sizingFollowLeft, sizingFollowTop);
    itsGraphID = gGraphIDSource ? gGraphIDSource() : ClockGraphID();
    itsEdgeColor = 1;
    itsUsesColorDefinitions = FALSE;
    // The private table exists from here until Dispose, whether or not it is in use; Save and Load
    // assert it, and GetColor and SetColor reach into it without a check. With no shared
    // definitions to copy, it starts from the defaults of CColorDefinitions.
    itsColorDefs = gColorDefs
                       ? New<CColorDefinitions>([](CColorDefinitions* c) { c->IColorDefinitions(gColorDefs); })
                       : New<CColorDefinitions>([](CColorDefinitions* c) { c->IColorDefinitions(); });
    wantsClicks = TRUE;
    canBeGopher = TRUE;
}

// The order matters. The chore is cut off first so that it cannot call a graph that is going, then
// the edges go while their end vertices still exist, then the vertices, and the inherited Dispose
// comes last.
void CGraphPane::Dispose() {
    if (itsPendingChore) {
        itsPendingChore->Forget();
        itsPendingChore = nullptr;
    }
    // With no reference point, a TopologyChange called while the edges and vertices leave returns
    // at once instead of scheduling a chore for a graph that is going.
    itsReferencePoint = nullptr;
    itsSelVertices.clear();
    itsCurSelVertex = nullptr;
    // Walks a copy, so the loop stays valid if an edge takes itself off itsEdges as it goes.
    for (CEdge* edge : std::vector<CEdge*>(itsEdges)) edge->Dispose();
    itsEdges.clear();
    // The vertices go with the subviews (CView::Dispose), telling this
    // graph as they leave.
    while (GetSubviewCount() > 0) itsSubviews.back()->Dispose();
    itsBgVertices.clear();
    CObject::ForgetCObject(&itsColorDefs);
    CInfinitePanorama::Dispose();
}

void CGraphPane::MoveInto(CView* enclosure, CBureaucrat* supervisor) {
    CInfinitePanorama::MoveInto(enclosure, supervisor);
    for (SInt32 i = 1; i <= GetNumVertices(); ++i) GetNthVertex(i)->KeepPlaceInEnclosure();
}

// ---------------------------------------------------------------------------
// Vertices and edges

std::vector<CVertexPane*> CGraphPane::Vertices() const {
    // A new list is built on each call by filtering the subviews, so changes made to the graph
    // afterwards do not show in a list already taken.
    std::vector<CVertexPane*> all;
    for (CView* view : itsSubviews)
        if (auto* vertex = dynamic_cast<CVertexPane*>(view)) all.push_back(vertex);
    return all;
}

// Rotates the vertex to the end and closes the gap, keeping the others in order: with subviews A,
// B, C, D, moving B gives A, C, D, B. The numbers taken by GetNthVertex shift accordingly. A
// vertex that is absent or already last is left alone.
void CGraphPane::MoveVertexToFront(CVertexPane* vertex) {
    auto it = std::find(itsSubviews.begin(), itsSubviews.end(), static_cast<CView*>(vertex));
    if (it == itsSubviews.end() || it + 1 == itsSubviews.end()) return;
    std::rotate(it, it + 1, itsSubviews.end());
}

// Numbers subviews from 1, and the cast gives NULL for a subview that is not a vertex. Loops that
// run to GetNumVertices and use the result directly depend on the subviews being vertices.
CVertexPane* CGraphPane::GetNthVertex(SInt32 n) const { return dynamic_cast<CVertexPane*>(NthSubview(n)); }

CEdge* CGraphPane::GetNthEdge(SInt32 n) const {
    // Numbers run from 1, so 0, a negative number and one past the end all give NULL.
    if (n < 1 || n > SInt32(itsEdges.size())) return nullptr;
    return itsEdges[size_t(n - 1)];
}

CVertexPane* CGraphPane::NthBackgroundVertex(SInt32 n) const {
    if (n < 1 || n > SInt32(itsBgVertices.size())) return nullptr;
    return itsBgVertices[size_t(n - 1)];
}

SInt32 CGraphPane::GetNumHiddenVertices() const {
    SInt32 n = 0;
    for (CVertexPane* vertex : Vertices())
        if (!vertex->IsVisible()) ++n;
    return n;
}

SInt32 CGraphPane::GetNumHiddenEdges() const {
    return SInt32(std::count_if(itsEdges.begin(), itsEdges.end(), [](CEdge* e) { return !e->IsVisible(); }));
}

// Adds nothing to a list: the vertex was tied to this graph when IVertexPane received it. This
// step just tells the dependents, so it belongs after the vertex is ready to be looked at.
void CGraphPane::AddVertex(CVertexPane* vertex) {
    XAssertText(vertex, "vertex");
    BroadcastChange(kVertexAdded, vertex);
}

CVertexPane* CGraphPane::AddBackgroundVertex(Boolean announce) {
    // Made directly and not through NewVertex, so a subclass that overrides NewVertex does not
    // change the class of background vertices.
    CVertexPane* vertex =
        New<CVertexPane>([this](CVertexPane* v) { v->IVertexPane(this, CVertexPane::kBackgroundVertex, nullptr); });
    if (announce) AddVertex(vertex);
    return vertex;
}

CVertexPane* CGraphPane::AddGenericVertex() {
    CVertexPane* vertex = NewVertex(CVertexPane::kGenericVertex, nullptr);
    AddVertex(vertex);
    return vertex;
}

CVertexPane* CGraphPane::NewVertex(SInt32 kind, CNetCollaborator* object) {
    return New<CVertexPane>(
        [this, kind, object](CVertexPane* v) { v->IVertexPane(this, CVertexPane::VertexKind(kind), object); });
}

CEdge* CGraphPane::NewEdge(CVertexPane* v1, CVertexPane* v2) {
    return New<CEdge>([this, v1, v2](CEdge* e) { e->IEdge(this, nullptr, v1, v2); });
}

// Compares pointers without looking into the vertex, so it can be asked about a pointer kept from
// earlier whose vertex may have gone.
Boolean CGraphPane::HasVertex(const CVertexPane* vertex) const {
    return vertex && std::find(itsSubviews.begin(), itsSubviews.end(), vertex) != itsSubviews.end();
}

Boolean CGraphPane::HasEdge(const CEdge* edge) const {
    return edge && std::find(itsEdges.begin(), itsEdges.end(), edge) != itsEdges.end();
}

CEdge* CGraphPane::AddEdge(CVertexPane* v1, CVertexPane* v2) {
    XAssertText(v1 && v2, "v1 && v2");
    // A loop would make reachability and drawing meet the same vertex at
    // both ends; files and clients can ask for one, so it is refused
    // before the assertion.
    if (v1 == v2) return nullptr;
    CEdge* edge = NewEdge(v1, v2);
    AddEdgeObject(edge);
    return edge;
}

// The edge is listed first and its ends are told next, since the count of parallel edges below
// relies on both ends knowing it. An edge lacking an end, or with the same vertex at both, is
// listed but tied to no vertex.
void CGraphPane::AddEdgeObject(CEdge* edge, Boolean announce) {
    itsEdges.push_back(edge);
    CVertexPane* v1 = edge->GetV1();
    CVertexPane* v2 = edge->GetV2();
    if (v1 && v2 && v1 != v2) {
        v1->AddEdge(edge);
        v2->AddEdge(edge);
        if (!v1->IsVisible() || !v2->IsVisible()) edge->Hide();
        // Parallel edges are drawn apart.
        SInt32 n = v1->CountEdgesTo(v2);
        // The count includes the new edge. A first edge between two vertices gives 1 and needs no
        // spacing; a second gives 2, and the whole bundle is indexed again for two. The count is
        // capped because the bundle size is passed in 16 bits.
        if (n > 1) v1->IndexEdgesTo(v2, SInt16(std::min<SInt32>(n, 32767)), nullptr);
    }
    if (announce) BroadcastChange(kEdgeAdded, edge);
    edge->Refresh();
    // A hidden edge is not walked by the reachability calculation, so adding one cannot change any
    // mark and schedules nothing. An unannounced edge still counts as a topology change.
    if (edge->IsVisible()) TopologyChange();
}

// An edge that is not in this graph's list is neither announced nor disposed.
void CGraphPane::RemoveEdge(CEdge* edge) {
    auto it = std::find(itsEdges.begin(), itsEdges.end(), edge);
    if (it == itsEdges.end()) return;
    // Refreshed and announced while it is still listed and tied to its ends, so the area it
    // covered can be redrawn and dependents can still ask the edge for its vertices.
    edge->Refresh();
    if (edge->GetNotifyOnDispose() && edge->GetV1() != nullptr && edge->GetV2() != nullptr)
        BroadcastChange(kEdgeRemoved, edge);
    // Must precede Dispose, because it reads the edge's ends and bundle size.
    RmvEdgeFromList(edge);
    edge->Dispose();
}

// The edges go before the vertex, so each is still whole when RemoveEdge decides whether to
// announce it. A vertex of another graph is ignored.
void CGraphPane::RemoveVertex(CVertexPane* vertex) {
    XAssertText(vertex, "v");
    if (vertex->GetGraph() != this) return;
    // Collected first because RemoveEdge erases from itsEdges, which would invalidate a loop
    // running over that list.
    std::vector<CEdge*> gone;
    for (CEdge* edge : itsEdges)
        if (edge->GetV1() == vertex || edge->GetV2() == vertex) gone.push_back(edge);
    for (CEdge* edge : gone) RemoveEdge(edge);
    vertex->Dispose();
}

void CGraphPane::AddToBackgroundList(CVertexPane* vertex) { itsBgVertices.push_back(vertex); }

// Clears the pointers to the vertex that this class keeps outside the background list: the
// reference point, the current selected vertex, the selection and the ends of edges. The
// background list has its own removal function.
void CGraphPane::RmvVertexFromList(CVertexPane* vertex) {
    if (itsReferencePoint == vertex) itsReferencePoint = nullptr;
    if (itsCurSelVertex == vertex) itsCurSelVertex = nullptr;
    auto it = std::find(itsSelVertices.begin(), itsSelVertices.end(), vertex);
    if (it != itsSelVertices.end()) itsSelVertices.erase(it);
    // An edge never outlives an end in its list of ends.
    for (CEdge* edge : itsEdges) edge->ForgetEnd(vertex);
}

void CGraphPane::RmvBackgroundVertexFromList(CVertexPane* vertex) {
    auto it = std::find(itsBgVertices.begin(), itsBgVertices.end(), vertex);
    if (it != itsBgVertices.end()) itsBgVertices.erase(it);
}

// Works in three steps: off the graph's list, the rest of the bundle indexed again, then off both
// ends. With three parallel edges the remaining two are indexed for a count of 2, and the leaving
// edge is passed along because its ends still know it at that point. The ends may already be NULL,
// hence the checks.
void CGraphPane::RmvEdgeFromList(CEdge* edge) {
    auto it = std::find(itsEdges.begin(), itsEdges.end(), edge);
    if (it != itsEdges.end()) itsEdges.erase(it);
    // The rest of its bundle closes up.
    if (edge->GetMultiEdgeCount() > 1 && edge->GetV1() && edge->GetV2())
        edge->GetV1()->IndexEdgesTo(edge->GetV2(), SInt16(edge->GetMultiEdgeCount() - 1), edge);
    if (CVertexPane* v = edge->GetV1()) v->RemoveEdge(edge);
    if (CVertexPane* v = edge->GetV2()) v->RemoveEdge(edge);
}

// The walks take a copy, so that a function may add or remove.
void CGraphPane::DoForVertices1(CObjectFunc1 fn, void* data) {
    for (CVertexPane* vertex : Vertices()) fn(vertex, data);
}

// Edges that fn adds are not in the copy and so are not visited in this walk.
void CGraphPane::DoForEdges1(CObjectFunc1 fn, void* data) {
    std::vector<CEdge*> all = itsEdges;
    for (CEdge* edge : all) fn(edge, data);
}

void CGraphPane::DoForSelVertices1(CObjectFunc1 fn, void* data) {
    std::vector<CVertexPane*> all = itsSelVertices;
    for (CVertexPane* vertex : all) fn(vertex, data);
}

// Edges have no selection list; the flag is tested as the walk reaches each one. If fn changes the
// selection, that decides whether later edges are visited.
void CGraphPane::DoForSelEdges1(CObjectFunc1 fn, void* data) {
    std::vector<CEdge*> all = itsEdges;
    for (CEdge* edge : all)
        if (edge->IsSelected()) fn(edge, data);
}

CVertexPane* CGraphPane::FindVertexAtPoint(Point point) {
    CVertexPane* vertex = dynamic_cast<CVertexPane*>(FindSubview(point));
    return vertex;
}

// Searches in creation order, so where edges overlap the one added earliest is found, although
// later ones are drawn over it.
CEdge* CGraphPane::FindEdgeAtPoint(Point point) const {
    for (CEdge* edge : itsEdges)
        if (edge->IsVisible() && edge->Contains(point)) return edge;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Selection

void CGraphPane::SelectVertex(CVertexPane* vertex, Boolean extend) {
    XAssertText(vertex != nullptr, "vertex != NULL");
    auto listed = std::find(itsSelVertices.begin(), itsSelVertices.end(), vertex);
    // A vertex's selected flag and its place in itsSelVertices must agree, and the assertions here
    // check that. Changing one without the other makes the next toggle fail.
    if (vertex->IsSelected()) {
        if (!extend) return;
        vertex->Select(FALSE);
        XAssertText(listed != itsSelVertices.end(), "itsSelVertices->Includes(vertex)");
        itsSelVertices.erase(listed);
        return;
    }
    if (!extend) EmptySelection();
    // Looked up again because EmptySelection may have cleared the list, which makes the earlier
    // iterator invalid.
    listed = std::find(itsSelVertices.begin(), itsSelVertices.end(), vertex);
    XAssertText(listed == itsSelVertices.end(), "!itsSelVertices->Includes(vertex)");
    vertex->Select(TRUE);
    itsSelVertices.push_back(vertex);
}

void CGraphPane::EmptySelection() {
    // Runs over the list itself, so Select must not change itsSelVertices.
    for (CVertexPane* vertex : itsSelVertices) vertex->Select(FALSE);
    itsSelVertices.clear();
}

// Adds to the present selection. The test for selected vertices is needed because SelectVertex
// with extend toggles: without it, those already selected would drop out.
void CGraphPane::SelectAll() {
    for (CVertexPane* vertex : Vertices())
        if (!vertex->IsSelected() && vertex->IsVisible()) SelectVertex(vertex, TRUE);
}

CVertexPane* CGraphPane::NthSelVertex(SInt32 n) const {
    if (n < 1 || n > SInt32(itsSelVertices.size())) return nullptr;
    return itsSelVertices[size_t(n - 1)];
}

// Steps through the selection from the vertex returned last time, passing over hidden ones, and
// wraps to the front. With A, B, C selected, B hidden and A current, the calls give C and then A.
// An empty selection gives NULL, and a current vertex no longer selected restarts at the front.
CVertexPane* CGraphPane::NextSelVertex() {
    auto cur = std::find(itsSelVertices.begin(), itsSelVertices.end(), itsCurSelVertex);
    CVertexPane* next = nullptr;
    if (cur != itsSelVertices.end()) {
        for (auto it = cur + 1; it != itsSelVertices.end() && !next; ++it)
            if ((*it)->IsVisible()) next = *it;
    }
    if (!next && !itsSelVertices.empty()) next = itsSelVertices.front();
    itsCurSelVertex = next;
    return next;
}

void CGraphPane::ScrollToSelection() {
    if (itsSelVertices.empty()) return;
    CVertexPane* first = itsSelVertices.front();
    first->ScrollToMe();
    // Taking the front vertex to the back turns A, B, C into B, C, A, which also changes what
    // NthSelVertex and NextSelVertex meet next.
    itsSelVertices.erase(itsSelVertices.begin());
    itsSelVertices.push_back(first);
}

void CGraphPane::ScrollToVertex(CVertexPane* vertex, Boolean attract) {
    XAssertText(vertex, "v");
    // Needed although SelectVertex is called without extend: for a vertex already selected that
    // call changes nothing, so the others would stay selected beside it.
    EmptySelection();
    SelectVertex(vertex, FALSE);
    if (!vertex->CanBeSeen()) vertex->ScrollToMe();
    if (attract) AttractUserAttention(vertex);
}

void CGraphPane::SelectRect(const Rect* rect) {
    // Held in 32 bits so that growing a rectangle at the limit of the 16-bit range does not wrap.
    SInt32 top = rect->top - 1, left = rect->left - 1, bottom = rect->bottom + 1, right = rect->right + 1;
    // The left and top limits are included and the right and bottom ones are not. A rectangle from
    // 10 to 100 becomes 9 to 101, so corners from 9 to 100 count as inside.
    auto inside = [&](Point p) { return p.h >= left && p.h < right && p.v >= top && p.v < bottom; };
    for (CVertexPane* vertex : Vertices()) {
        if (!vertex->IsVisible() || vertex->IsSelected()) continue;
        if (inside(vertex->GetUpperLeft()) && inside(vertex->GetLowerRight())) SelectVertex(vertex, TRUE);
    }
}

void CGraphPane::GetSelectionRect(Rect* rect) const {
    *rect = {0, 0, 0, 0};
    // In 32 bits: a vertex's bottom or right edge may lie past the 16-bit
    // range, and a wrapped edge would move the selection's centre (and a
    // pasted copy) to the other side of the plane.
    SInt32 top = 0, left = 0, bottom = 0, right = 0;
    Boolean any = FALSE;
    for (CVertexPane* vertex : Vertices()) {
        if (!vertex->IsSelected()) continue;
        VertexInfo info;
        vertex->GetVertexInfo(&info);
        SInt32 vTop = info.top, vLeft = info.left;
        SInt32 vBottom = vTop + info.height, vRight = vLeft + info.width;
        // The first selected vertex sets the bounds and later ones widen them. Starting from zeros
        // instead would pull the map's origin into every selection.
        top = any ? std::min(top, vTop) : vTop;
        left = any ? std::min(left, vLeft) : vLeft;
        bottom = any ? std::max(bottom, vBottom) : vBottom;
        right = any ? std::max(right, vRight) : vRight;
        any = TRUE;
    }
    if (!any) return;
    // A vertex at top 32760 with height 20 ends at 32780, which is stored as 32767 and not as a
    // negative coordinate.
    auto fit = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
    *rect = {fit(top), fit(left), fit(bottom), fit(right)};
}

// Dependents hear of the change before any vertex or edge is shown or hidden. The info points to a
// local variable, so it must be read during the broadcast.
void CGraphPane::ShowSelectionAs(Boolean shown) {
    SInt32 one = 1;
    BroadcastChange(shown ? kShowSelection : kHideSelection, &one);
    for (CVertexPane* vertex : std::vector<CVertexPane*>(itsSelVertices)) shown ? vertex->Show() : vertex->Hide();
    for (CEdge* edge : itsEdges)
        if (edge->IsSelected()) shown ? edge->Show() : edge->Hide();
}

void CGraphPane::HideSelection() { ShowSelectionAs(FALSE); }

void CGraphPane::ShowSelection() { ShowSelectionAs(TRUE); }

void CGraphPane::ShowAll() {
    // The same code as for ShowSelection but with info 0 instead of 1, which lets a dependent tell
    // showing everything from showing the selection.
    SInt32 zero = 0;
    BroadcastChange(kShowSelection, &zero);
    for (CVertexPane* vertex : Vertices()) vertex->Show();
    for (CEdge* edge : itsEdges) edge->Show();
}

void CGraphPane::ResizeSelection(const Rect* rect) {
    Rect old;
    GetSelectionRect(&old);
    auto empty = [](const Rect& r) { return r.right <= r.left || r.bottom <= r.top; };
    if (!rect || empty(*rect) || empty(old)) XThrow(-50);
    // The edges are widened before subtracting, since the distance between two 16-bit coordinates
    // can exceed 16 bits. The earlier test for empty rectangles keeps the divisor above zero.
    float sx = float(SInt32(rect->right) - rect->left) / float(SInt32(old.right) - old.left);
    float sy = float(SInt32(rect->bottom) - rect->top) / float(SInt32(old.bottom) - old.top);
    // Scales about the origin and then shifts so that the old corner lands on the new one. For an
    // old span of 10 to 110 and a new one of 50 to 250, sx is 2 and the shift is 50 - 2 * 10 = 30,
    // so 10 goes to 50 and 110 to 250.
    const float m[3][3] = {{sx, 0.0f, float(rect->left) - sx * float(old.left)},
                           {0.0f, sy, float(rect->top) - sy * float(old.top)},
                           {0.0f, 0.0f, 1.0f}};
    TransformSelVertices(m);
}

void CGraphPane::TransformSelVertices(const float matrix[3][3]) {
    for (CVertexPane* vertex : std::vector<CVertexPane*>(itsSelVertices)) vertex->Transform(matrix);
}

void CGraphPane::DoClick(Point, SInt16 modifiers, UInt32) {
    if (!(modifiers & kShiftKey)) EmptySelection();
}

void CGraphPane::DispatchCursor(Point point, RgnHandle mouseRgn) { AdjustCursorOver(point, mouseRgn, FALSE); }

void CGraphPane::ClickVertex(CVertexPane* vertex, Point, SInt16 modifiers) {
    SelectVertex(vertex, (modifiers & kShiftKey) != 0);
}

// ---------------------------------------------------------------------------
// Reachability

void CGraphPane::SetReferencePoint(CVertexPane* vertex) {
    if (vertex == itsReferencePoint) return;
    // Stored before calculating, because the walk starts from this member. The marks are brought
    // up to date at once here, not through a chore.
    itsReferencePoint = vertex;
    if (vertex)
        CalculateReachableFromRP();
    else
        ResetReachableFromRP();
}

void CGraphPane::ResetReachableFromRP() {
    // Hidden vertices are cleared too, so none keeps an old mark or stays dimmed. Unlike a full
    // calculation, this broadcasts nothing.
    for (CVertexPane* vertex : Vertices()) {
        vertex->SetReachableFromRP(0);
        vertex->SetDimmed(FALSE);
    }
    for (CEdge* edge : itsEdges) {
        edge->SetReachableFromRP(0);
        edge->SetDimmed(FALSE);
    }
}

void CGraphPane::ForgetChore(CTopologyChore* chore) {
    // Compares first, so that a call from an older chore cannot drop a newer one that is pending.
    if (itsPendingChore == chore) itsPendingChore = nullptr;
}

void CGraphPane::CalculateReachableFromRP() {
    if (!itsReferencePoint) return;
    // A calculation made now covers what the pending chore was for. The chore is not disposed
    // here; it is cut loose and does nothing when it is performed.
    if (itsPendingChore) {
        itsPendingChore->Forget();
        itsPendingChore = nullptr;
    }
    // A remote client can hide the reference point; that is no fault of
    // ours: nothing is reachable, so nothing is dimmed.
    if (!itsReferencePoint->IsVisible()) {
        ResetReachableFromRP();
        return;
    }
    std::vector<CVertexPane*> vertices = Vertices();
    // The walk reads the marks to tell what it has visited, so leftovers from an earlier
    // calculation would block it.
    for (CVertexPane* vertex : vertices) vertex->SetReachableFromRP(0);
    for (CEdge* edge : itsEdges) edge->SetReachableFromRP(0);

    // Walks from the reference point over visible edges and vertices still
    // marked from, marking them to. With blocking, an edge or vertex that
    // denies the reference point is marked but not walked through.
    std::vector<CVertexPane*> stack;
    stack.reserve(64);
    // A mark moves from one value to the other just once per pass, so cycles end and no vertex is
    // pushed twice. With R, A, B in a row and A denying, the first pass marks all three 1; the
    // second raises R, the edge to A and A itself to 2 but does not go on from A, leaving the edge
    // to B and B at 1.
    auto spread = [this, &stack](SInt16 from, SInt16 to, Boolean blocking) {
        itsReferencePoint->SetReachableFromRP(to);
        // The reference point is pushed without asking whether it denies itself, so the blocking
        // pass always gets started.
        stack.push_back(itsReferencePoint);
        while (!stack.empty()) {
            CVertexPane* v = stack.back();
            stack.pop_back();
            for (SInt32 i = 1; i <= v->GetNumEdges(); ++i) {
                CEdge* edge = v->NthEdge(i);
                if (!edge->IsVisible() || edge->GetReachableFromRP() != from) continue;
                edge->SetReachableFromRP(to);
                // The mark is set before this test: a blocking edge counts as reached itself,
                // while what lies behind it does not through this path.
                if (blocking && edge->DenyReferencePoint()) continue;
                CVertexPane* w = edge->OtherEnd(v);
                if (w && w->IsVisible() && w->GetReachableFromRP() == from) {
                    w->SetReachableFromRP(to);
                    if (!blocking || !w->DenyReferencePoint()) stack.push_back(w);
                }
            }
        }
    };
    // The second pass walks over marks of 1, so it depends on the first having run. What it does
    // not raise to 2 stays at 1.
    spread(0, 1, FALSE);
    spread(1, 2, TRUE);
    // Dimmed exactly when reached only through a blocking element.
    auto dim = [](auto& elements, auto& changedList) {
        for (auto* element : elements) {
            // A mark of 0 means not reached at all and is left undimmed, the same as 2.
            Boolean dimmed = element->GetReachableFromRP() == 1;
            if (dimmed == element->IsDimmed()) continue;
            element->SetDimmed(dimmed);
            changedList.push_back(element);
        }
    };
    // Lives on the stack for the length of the broadcast, so a dependent that needs the lists
    // later must copy them. The broadcast is sent even when both lists are empty.
    VertexEdgeLists changed;
    dim(vertices, changed.vertices);
    dim(itsEdges, changed.edges);
    BroadcastChange(kReachabilityChanged, &changed);
}

void CGraphPane::TopologyChange() {
    if (!itsReferencePoint) return;
    gDebug->Printf("TopologyChange called.\r");
    if (itsPendingChore) return;
    CTopologyChore* chore = New<CTopologyChore>([this](CTopologyChore* c) { c->ITopologyChore(this); });
    // Recorded before the chore is handed over, so that if it runs or goes at once, ForgetChore
    // finds it and clears the member.
    itsPendingChore = chore;
    AssignUrgentChore(chore);
}

// ---------------------------------------------------------------------------
// Colours

CColorDefinitions* CGraphPane::GetColorDefinitions() const {
    // The private table also stands in when no shared definitions exist, even if the map does not
    // use its own.
    return itsUsesColorDefinitions || !gColorDefs ? itsColorDefs : gColorDefs;
}

void CGraphPane::SetEdgeColor(SInt32 code) { itsEdgeColor = CColorDefinitions::CheckColorCode(code); }

void CGraphPane::SynchronizeLabels() {
    for (CVertexPane* vertex : Vertices()) vertex->SynchronizeLabel();
}

void CGraphPane::ApplyBackgroundColor() { BroadcastChange(kBackgroundColor, GetColorDefinitions()); }

// Reads the private table whether or not it is in use. The index is a position in kColorNumbers,
// not a colour number: index 0 gives colour 15. It is not checked, so it must lie within 0 to 12.
const RGBColor& CGraphPane::GetColor(SInt32 index) const { return *itsColorDefs->GetColor(kColorNumbers[index]); }

void CGraphPane::SetColor(SInt32 index, const RGBColor& color) { itsColorDefs->SetColor(kColorNumbers[index], &color); }

// ---------------------------------------------------------------------------
// Drawing

void CGraphPane::Draw(Rect* area) {
    // Painted from back to front: background vertices, then edges, then the other vertices, which
    // therefore cover the ends of the edges.
    DrawBackground(area);
    DrawEdges(area);
    CInfinitePanorama::Draw(area);
}

void CGraphPane::DrawBackground(Rect* area) {
    if (itsBgVertices.empty()) return;
    SInt16 ph, pv;
    GetPortOrigin(&ph, &pv);
    // Shifts the area by the port origin: with an origin of 100, a left edge at 120 becomes 20.
    Rect wind = {SInt16(area->top - pv), SInt16(area->left - ph), SInt16(area->bottom - pv),
                 SInt16(area->right - ph)};
    for (CVertexPane* vertex : std::vector<CVertexPane*>(itsBgVertices)) Pane_Draw(vertex, &wind);
    // Drawing the vertices can leave the port set up for one of them. Clearing the record of the
    // prepared view makes Prepare set the graph up again before the edges are drawn.
    cPreparedView = nullptr;
    Prepare();
}

void CGraphPane::DrawEdges(Rect* area) {
    if (!gXGraphics) return;
    RGBColor saved;
    gXGraphics->GetForeColor(&saved);
    // Set once for all edges and put back afterwards, so the vertices drawn next do not inherit
    // the edge colour.
    GetColorDefinitions()->SpecifyForeColor(itsEdgeColor, FALSE);
    for (CEdge* edge : std::vector<CEdge*>(itsEdges))
        if (edge->IsVisible()) edge->Draw(area);
    gXGraphics->RGBForeColor(&saved);
}

void CGraphPane::DrawSubviews(Rect* area) {
    // Background vertices are subviews as well, but DrawBackground has already painted them.
    // Drawing them again here would cover the edges.
    for (CView* view : std::vector<CView*>(itsSubviews)) {
        auto* vertex = dynamic_cast<CVertexPane*>(view);
        if (vertex && vertex->GetKind() == CVertexPane::kBackgroundVertex) continue;
        Pane_Draw(view, area);
    }
}

void CGraphPane::CalcContentRect(LongRect* r) {
    CInfinitePanorama::CalcContentRect(r);
    for (CVertexPane* vertex : itsBgVertices) {
        Point ul = vertex->GetUpperLeft(), lr = vertex->GetLowerRight();
        LongRect one;
        // Takes the place from the vertex's position in the enclosure and the size from the
        // distance between its corners, then widens the inherited rectangle to include it.
        SetLongRect(&one, vertex->GetHEncl(), vertex->GetVEncl(), vertex->GetHEncl() + (lr.h - ul.h),
                    vertex->GetVEncl() + (lr.v - ul.v));
        UnionLongRect(r, &one, r);
    }
}

// ---------------------------------------------------------------------------
// Settings and the stored form

Point CGraphPane::GetVisibleCenter() const {
    // Adds in 64 bits so that two large frame edges cannot overflow before halving. A frame from
    // -100 to 500 has its middle at 200.
    auto middle = [](SInt32 a, SInt32 b) {
        return SInt16(std::clamp<SInt64>((SInt64(a) + b) / 2, -32768, 32767));
    };
    return Point{middle(itsFrame.top, itsFrame.bottom), middle(itsFrame.left, itsFrame.right)};
}

void CGraphPane::SetVisibleCenter(Point center) {
    const Point now = GetVisibleCenter();
    // Scroll takes a distance: going from a centre of 200 to 300 scrolls by 100.
    Scroll(SInt32(center.h) - now.h, SInt32(center.v) - now.v, FALSE);
}

void CGraphPane::CalcWindowArea(const Rect& content, const LongPt& position, LongRect* area) {
    SInt32 width = SInt32(content.right) - content.left, height = SInt32(content.bottom) - content.top;
    if (width <= 0 || height <= 0) {
        width = kNewWindowWidth;
        height = kNewWindowHeight;
    }
    width = std::max<SInt32>(width - kWindowScrollBarRoom, 0);
    // A content of 640 by 480 leaves 625 by 440: 15 off the width, and 25 and 15 off the height.
    // An empty one falls back to 600 by 400 and leaves 585 by 360. A window smaller than these
    // margins gives a size of 0, never a negative one.
    height = std::max<SInt32>(height - kWindowTopRoom - kWindowScrollBarRoom, 0);
    // A position from a file is kept to the map's 16-bit plane.
    const SInt32 h = std::clamp<SInt32>(position.h, -32768, 32767), v = std::clamp<SInt32>(position.v, -32768, 32767);
    SetLongRect(area, h, v, h + width, v + height);
}

void CGraphPane::ShowWindowArea(const Rect& content, const LongPt& position) {
    LongRect area;
    CalcWindowArea(content, position, &area);
    // ChangeSize works with differences, so the present size is subtracted: a frame of size 0 that
    // should become 585 by 360 gets 360 at the bottom and 585 at the right. The size is settled
    // before scrolling to the corner.
    const Rect delta = {0, 0, SInt16(area.bottom - area.top - height), SInt16(area.right - area.left - width)};
    ChangeSize(&delta, FALSE);
    const LongPt corner = {area.top, area.left};
    ScrollTo(&corner, FALSE);
}

void CGraphPane::GetLinkThresholds(SInt32 values[4]) const { std::copy(itsLinkThresholds, itsLinkThresholds + 4, values); }

void CGraphPane::SetLinkThresholds(const SInt32 values[4]) { std::copy(values, values + 4, itsLinkThresholds); }

void CGraphPane::Save(CStream* stream) {
    XAssertText(itsColorDefs, "itsColorDefs");
    // The order of flag, table and graph ID is the file format, and Load reads them in the same
    // order; a change here needs a matching one there with its own version test.
    stream->PutBoolean(itsUsesColorDefinitions ? 1 : 0);
    itsColorDefs->Save(stream);
    stream->SafePutLong(SInt32(itsGraphID));
}

void CGraphPane::Load(CStream* stream, CTQFileLoader* loader) {
    XAssertText(itsColorDefs, "itsColorDefs");
    // An older file lacks these fields, so nothing may be read for them: the private table then
    // keeps the colours from IGraphPane and, before version 17, the graph keeps its newly made ID.
    if (loader->IsVersion11()) {
        itsUsesColorDefinitions = stream->GetBoolean() != 0;
        itsColorDefs->Load(stream, loader);
    } else {
        itsUsesColorDefinitions = FALSE;
    }
    if (loader->IsVersion17()) itsGraphID = loader->VerifyGraphUniqueID(UInt32(stream->SafeGetLong()), this);
}

void CGraphPane::SaveRecord(CStream* stream, CTQFileSaver* saver) {
    saver->WriteRecordCode(UTQFileFormat::kGraph);
    Save(stream);
}

void CGraphPane::LoadVertexRecord(UInt32 code, CStream* stream, CTQFileLoader* loader) {
    // The record's own number is read before the object is made, because a subclass may read
    // further references while making it.
    SInt32 number = loader->ReadNewReference(UTQFileFormat::kTypeVertex);
    CVertexPane* vertex = MakeVertexOfRecord(code, stream, loader);
    // Entered before its contents are read, so that a reference to this vertex met from then on
    // can be resolved.
    loader->EnterObject(UTQFileFormat::kTypeVertex, number, vertex);
    vertex->Load(stream, loader);
    // A newly made vertex is not selected, so the toggle of extend adds it and the pasted vertices
    // gather into one selection.
    if (loader->IsPasting() && vertex->GetObject()) SelectVertex(vertex, TRUE);
}

CVertexPane* CGraphPane::MakeVertexOfRecord(UInt32 code, CStream*, CTQFileLoader* loader) {
    // The default branch gives no value, so Fail must leave by an exception and not return.
    switch (code) {
        case UTQFileFormat::kBackgroundVertex: return AddBackgroundVertex();
        case UTQFileFormat::kGenericVertex: return AddGenericVertex();
        // Only a map view shows devices and networks.
        default: loader->Fail();
    }
}

void CGraphPane::LoadEdgeRecord(UInt32 code, CStream* stream, CTQFileLoader* loader) {
    SInt32 number = loader->ReadNewReference(UTQFileFormat::kTypeEdge);
    CEdge* edge = MakeEdgeOfRecord(code, stream, loader);
    loader->EnterObject(UTQFileFormat::kTypeEdge, number, edge);
    edge->Load(stream, loader);
}

CEdge* CGraphPane::MakeEdgeOfRecord(UInt32 code, CStream* stream, CTQFileLoader* loader) {
    // The code is refused before anything is read for it. The ends follow as two vertex
    // references, first and second, and both must have been entered by earlier records.
    if (code != UTQFileFormat::kGenericEdge) loader->Fail();
    CVertexPane* v1 = loader->LookupVertex(UTQFileFormat::ReadReference(stream, UTQFileFormat::kTypeVertex));
    CVertexPane* v2 = loader->LookupVertex(UTQFileFormat::ReadReference(stream, UTQFileFormat::kTypeVertex));
    if (!v1 || !v2) loader->Fail();
    // An edge from a vertex to itself: the graph refuses it.
    CEdge* edge = AddEdge(v1, v2);
    if (!edge) loader->Fail();
    return edge;
}

// ---------------------------------------------------------------------------
// Map XML

void CGraphPane::SaveZippedXML(CStream* stream, Boolean locked, const unsigned char* title) {
    XAssert(stream);
    stream->Printf("<zip>");
    {
        // The keeper disposes the compressor when the block is left, also when SaveXML throws. The
        // block ends before the closing tag is written, so the compressed text is complete by
        // then.
        SKForgetObject<CCompressStream> zipped(New<CCompressStream>(&CCompressStream::ICompressStream, stream));
        zipped->Open(WriteStream);
        SaveXML(zipped.Get(), TRUE, locked, title);
        // Closed here, not by the keeper, so an error of the last bytes
        // reaches the caller.
        zipped->Close();
    }
    stream->Printf("</zip>");
}

void CGraphPane::EncodeXMLAttribute(unsigned char* text) {
    XAssert(text);
    // Closes up the kept bytes in place. The write position never passes the read position, so no
    // unread byte is overwritten: four bytes A, 0x01, B, 0x02 become A, B with length 2. The index
    // is 32 bits wide because a byte could not pass 255 to end the loop on a full string.
    unsigned char kept = 0;
    for (SInt32 i = 1; i <= text[0]; ++i)
        if (!IsXMLControlByte(text[i])) text[++kept] = text[i];
    text[0] = kept;
    // Escaping comes after the removal and can lengthen the text, so the caller should pass a
    // whole Str255 as SaveXML does, not a buffer cut to the text.
    RXMLWriter::EncodeString(text);
}

void CGraphPane::SaveXML(CStream* stream, Boolean visibleOnly, Boolean locked, const unsigned char* title) {
    XAssert(stream);
    CColorDefinitions* colors = GetColorDefinitions();
    XAssertText(colors, "colorDefs");
    // Encoding works in place, so it is done on a copy and the caller's title stays as it was.
    Str255 escaped;
    UString::CopyPString(title, escaped);
    EncodeXMLAttribute(escaped);
    stream->Printf("<graph id='g%lx' elems='%ld' title='%#s'>", itsGraphID, GetNumVertices() + GetNumEdges(), escaped);
    if (locked) stream->Printf("<lock/>");
    if (itsReferencePoint) stream->Printf("<reference>v%lx,</reference>", itsReferencePoint->GetObjectID());
    SaveSubclassXML(stream);
    stream->Printf("<colortable>");
    for (SInt16 code = 0; code <= 20; ++code) {
        const char* name = CColorDefinitions::LookupColorName(code);
        // Codes without a name are left out, so the table written may have gaps in its codes; the
        // entries are identified by name.
        if (name[0] == 0) continue;
        RGBColor c;
        colors->GetColor(code, &c);
        // Colour components have 16 bits and the XML takes the upper 8: 0xFFFF is written as 255
        // and 0x8000 as 128.
        stream->Printf("<color name='%s' r='%u' g='%u' b='%u'/>", name, c.red >> 8, c.green >> 8, c.blue >> 8);
    }
    stream->Printf("</colortable>");
    for (SInt32 n = 1; n <= GetNumVertices(); ++n) {
        CVertexPane* vertex = GetNthVertex(n);
        if (!visibleOnly || vertex->IsVisible()) vertex->SaveXML(stream);
    }
    for (SInt32 n = 1; n <= GetNumEdges(); ++n) {
        CEdge* edge = GetNthEdge(n);
        if (!visibleOnly || edge->IsVisible()) edge->SaveXML(stream);
    }
    stream->Printf("</graph>");
}
