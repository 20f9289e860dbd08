/*
 * Arranges the vertices of a graph as a spanning tree and draws it as a sideways tree or a star.
 * SeizeRoot makes a vertex the root and MinSpan grows the tree from it along the lightest visible
 * edges; the layouts then measure the subtree from the leaves up and place it from the top down.
 * The tree is stored in the order of each vertex's edge list: the edge to the parent, then the
 * child edges, then the edges left out. Adding or removing an edge therefore dissolves the whole
 * tree first. Walks keep their own stack, so a deep tree does not deepen the call stack.
 */
#include "CTreeVertex.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <vector>

#include "CEdge.h"
#include "CGraphPane.h"
#include "LongRect.h"

// Set by GrowStar and read by GrowStar1 for each vertex it places, so it belongs to the one star
// layout in progress.
Point CTreeVertex::cStarCenter = {0, 0};

namespace {

constexpr SInt32 kUnreached = 0x7FFFFFFF;
// The star layout's half turn, as single precision.
constexpr float kPi = 3.14159f;

// Clamps before the cast, because converting an out-of-range float to an integer is undefined in
// C++. 40000.0 gives 32767, -1.9 gives -1, and an infinity or NaN gives 0.
SInt16 Trunc16(float v) {
    if (!std::isfinite(v)) return 0;
    return SInt16(std::clamp(v, -32768.0f, 32767.0f));
}

}  // namespace

void CTreeVertex::ITreeVertex(CGraphPane* graph, VertexKind kind, CNetCollaborator* object) {
    IVertexPane(graph, kind, object);
    ForgetTree();
    itsNumChildren = 0;
    itsTreeSide = 1;
    itsLayoutKind = kNoLayout;
}

// The tree must be dissolved before the base class disposes of the vertex, while the lists of
// vertices naming it can still be walked.
void CTreeVertex::Dispose() {
    NukeRoot();
    // A root whose own mark was cleared still has vertices naming it:
    // none may keep pointing here once it is gone.
    ForgetTreesNaming(this, TRUE);
    ForgetTree();
    CWireVertex::Dispose();
}

// NukeRoot comes before the list changes, because child numbers are positions in that list and a
// new edge would shift or blur them.
void CTreeVertex::AddEdge(CEdge* edge) {
    NukeRoot();
    CWireVertex::AddEdge(edge);
}

void CTreeVertex::RemoveEdge(CEdge* edge) {
    NukeRoot();
    CWireVertex::RemoveEdge(edge);
}

void CTreeVertex::RequireTree() const {
    if (!itsRoot) XThrow(-50);
}

// ---------------------------------------------------------------------------
// Children and siblings

SInt16 CTreeVertex::GetNumChildren() const {
    RequireTree();
    return itsNumChildren;
}

// Children count from 1. FirstChildPlace is the number of edges ahead of them, so behind one
// parent edge child 1 is NthEdge(2), which is index 1 in EdgeList.
CEdge* CTreeVertex::NthChildEdge(SInt16 i) const {
    if (i < 1 || i > itsNumChildren) XThrow(-50);
    return NthEdge(FirstChildPlace() + i);
}

CTreeVertex* CTreeVertex::NthChild(SInt16 i) const {
    return dynamic_cast<CTreeVertex*>(NthChildEdge(i)->OtherEnd(this));
}

// An edge whose other end is not a CTreeVertex is skipped, so the result can be shorter than
// itsNumChildren and its indexes need not match child numbers.
std::vector<CTreeVertex*> CTreeVertex::Children() const {
    std::vector<CTreeVertex*> children;
    for (SInt16 i = 1; i <= itsNumChildren; ++i)
        if (CTreeVertex* child = NthChild(i)) children.push_back(child);
    return children;
}

// Searches the parent's child edges for this vertex's own first edge, which SetParent has made the
// edge to the parent. Comparing edges rather than vertices keeps parallel edges apart. Throws if
// there is no parent or the edge is not among them.
SInt16 CTreeVertex::GetSiblingIndex() const {
    if (!itsParent || !itsRoot) XThrow(-50);
    CEdge* up = NthEdge(1);
    for (SInt16 i = 1; i <= itsParent->itsNumChildren; ++i)
        if (itsParent->NthChildEdge(i) == up) return i;
    XThrow(-50);
    return 0;
}

SInt16 CTreeVertex::PrevSiblingIndex() const {
    SInt16 own = GetSiblingIndex(), n = itsParent->itsNumChildren;
    for (SInt16 k = 1; k < n; ++k) {
        // Adding n keeps the dividend positive, and the index wraps. For own 1 of 4, k = 1 gives
        // (1 - 1 - 1 + 4) % 4 + 1 = 4, then k = 2 gives 3. Siblings on the other side are passed
        // over; if no other is on this side, own is returned.
        SInt16 i = SInt16((own - 1 - k + n) % n + 1);
        CTreeVertex* sibling = itsParent->NthChild(i);
        if (sibling && sibling->itsTreeSide == itsTreeSide) return i;
    }
    return own;
}

SInt16 CTreeVertex::NextSiblingIndex() const {
    SInt16 own = GetSiblingIndex(), n = itsParent->itsNumChildren;
    for (SInt16 k = 1; k < n; ++k) {
        // Wraps the other way: for own 4 of 4, k = 1 gives (4 - 1 + 1) % 4 + 1 = 1.
        SInt16 i = SInt16((own - 1 + k) % n + 1);
        CTreeVertex* sibling = itsParent->NthChild(i);
        if (sibling && sibling->itsTreeSide == itsTreeSide) return i;
    }
    return own;
}

// Moves the child's edge and shifts those between, rather than swapping two. The target is counted
// in the final order, so it needs no correction after the erase: moving A to 3 in A B C D leaves B
// C D, and inserting at offset 2 gives B C A D. The tree stays valid, as only the order of child
// edges changes.
void CTreeVertex::MoveChild(CTreeVertex* child, SInt16 i) {
    RequireTree();
    if (i < 1 || i > itsNumChildren || !child || child->itsParent != this) XThrow(-50);
    std::vector<CEdge*>& edges = EdgeList();
    size_t first = size_t(FirstChildPlace());
    size_t from = first + size_t(child->GetSiblingIndex() - 1), to = first + size_t(i - 1);
    CEdge* edge = edges[from];
    edges.erase(edges.begin() + SInt32(from));
    edges.insert(edges.begin() + SInt32(to), edge);
}

void CTreeVertex::MoveSibling(SInt16 i) {
    if (!itsParent) XThrow(-50);
    itsParent->MoveChild(this, i);
}

void CTreeVertex::MoveSiblingFirst() { MoveSibling(1); }

void CTreeVertex::MoveSiblingLast() {
    if (!itsParent) XThrow(-50);
    MoveSibling(itsParent->itsNumChildren);
}

// The index wraps, so the first sibling on a side moves to the place of the last one.
void CTreeVertex::MoveSiblingUp() { MoveSibling(PrevSiblingIndex()); }

void CTreeVertex::MoveSiblingDown() { MoveSibling(NextSiblingIndex()); }

// Visits descendants before their parent, down to depth levels below this vertex. The flag passed
// to visit is TRUE when the vertex was expanded, and FALSE for a leaf or a vertex at the depth
// limit, whose children are not visited.
void CTreeVertex::WalkPostOrder(SInt16 depth, const std::function<void(CTreeVertex*, Boolean)>& visit) {
    struct Step {
        CTreeVertex* v;
        SInt16 depth;
        Boolean expanded;
    };
    std::vector<Step> stack = {{this, depth, FALSE}};
    while (!stack.empty()) {
        Step& top = stack.back();
        CTreeVertex* v = top.v;
        if (top.depth <= 0 || v->itsNumChildren == 0) {
            stack.pop_back();
            visit(v, FALSE);
        } else if (!top.expanded) {
            top.expanded = TRUE;
            // The depth is taken before the pushes below, which may reallocate the stack and leave
            // top dangling.
            SInt16 d = SInt16(top.depth - 1);
            std::vector<CTreeVertex*> children = v->Children();
            // The first child is visited first.
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, d, FALSE});
        } else {
            stack.pop_back();
            visit(v, TRUE);
        }
    }
}

void CTreeVertex::DoForSubtree1(CObjectFunc1 fn, void* data, SInt16 depth) {
    if (depth < 0) return;
    WalkPostOrder(depth, [fn, data](CTreeVertex* v, Boolean) { fn(v, data); });
}

// ---------------------------------------------------------------------------
// Building and dissolving

void CTreeVertex::NukeRoot() {
    // Kept in a local, because forgetting the tree clears itsRoot while the root is still needed.
    // The call dissolves the tree for all vertices naming that root, not just for this one.
    CTreeVertex* root = itsRoot;
    if (!root) return;
    ForgetTreesNaming(root, FALSE);
    ForgetTree();
    root->ForgetTree();
}

void CTreeVertex::ForgetTreesNaming(CTreeVertex* vertex, Boolean asParent) {
    // Each one forgotten leaves the list it is taken from.
    while (CTreeVertex* v = vertex->itsRootNamers) v->ForgetTree();
    if (!asParent) return;
    while (CTreeVertex* v = vertex->itsParentNamers) v->ForgetTree();
}

// Keeps itsRoot and the root's list of namers in step. Setting the pointer directly would leave
// this vertex out of the list, and dissolving the tree would miss it.
void CTreeVertex::NameRoot(CTreeVertex* root) {
    if (itsRoot == root) return;
    if (itsRoot) LeaveNamers(&itsRoot->itsRootNamers, &CTreeVertex::itsRootLink);
    itsRoot = root;
    if (root) JoinNamers(&root->itsRootNamers, &CTreeVertex::itsRootLink);
}

void CTreeVertex::NameParent(CTreeVertex* parent) {
    if (itsParent == parent) return;
    if (itsParent) LeaveNamers(&itsParent->itsParentNamers, &CTreeVertex::itsParentLink);
    itsParent = parent;
    if (parent) JoinNamers(&parent->itsParentNamers, &CTreeVertex::itsParentLink);
}

// Unlinks in constant time. A vertex without a predecessor is the head, so the head moves on
// instead. The member pointer lets the same code serve the root list and the parent list.
void CTreeVertex::LeaveNamers(CTreeVertex** head, NamerLink CTreeVertex::*link) {
    NamerLink& mine = this->*link;
    if (mine.prev)
        (mine.prev->*link).next = mine.next;
    else
        *head = mine.next;
    if (mine.next) (mine.next->*link).prev = mine.prev;
    mine = NamerLink{};
}

// The vertex must not be in a list through this link already, since its links are overwritten.
void CTreeVertex::JoinNamers(CTreeVertex** head, NamerLink CTreeVertex::*link) {
    NamerLink& mine = this->*link;
    mine.prev = nullptr;
    mine.next = *head;
    if (*head) ((*head)->*link).prev = this;
    *head = this;
}

void CTreeVertex::SeizeRoot() {
    NukeRoot();
    NameRoot(this);
    NameParent(nullptr);
    // All edges start as candidates for children; MinSpan cuts them down. The cap keeps the count
    // within SInt16.
    itsNumChildren = SInt16(std::min<size_t>(EdgeList().size(), 32767));
    itsHeight = 0;
    itsReserved = 0;
    MinSpan();
}

// Grows the tree as Prim's algorithm does, with an edge's misc data as its weight. The misc data
// of the graph's tree vertices is overwritten with the lightest edge found so far, and itsHeight
// becomes the number of levels below the root.
void CTreeVertex::MinSpan() {
    CGraphPane* graph = GetGraph();
    // Lazy deletion: an entry counts only while its key is the one in
    // the vertex's misc data. Equal keys leave in the order they came.
    struct Entry {
        SInt32 key;
        UInt32 order;
        CTreeVertex* v;
        bool operator>(const Entry& o) const { return key != o.key ? key > o.key : order > o.order; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    UInt32 order = 0;
    for (SInt32 n = 1; n <= graph->GetNumVertices(); ++n) {
        auto* v = dynamic_cast<CTreeVertex*>(graph->GetNthVertex(n));
        if (!v) continue;
        v->itsHeight = 0;
        v->SetMiscData(kUnreached);
    }
    SetMiscData(0);
    queue.push({0, order++, this});
    while (!queue.empty()) {
        Entry top = queue.top();
        queue.pop();
        CTreeVertex* r = top.v;
        // Drops outdated entries and vertices already taken. If u is queued with 5 and then
        // reached by an edge of 3, its misc data is 3 and the entry with 5 is ignored. The root is
        // exempt, as it names itself before the search starts.
        if (top.key != r->GetMiscData() || (r != this && r->itsRoot == this)) continue;
        if (top.key == kUnreached) break;
        // The root is named first because SetParent asserts that there is one. The parent was
        // noted when the vertex was queued and is final now.
        r->NameRoot(this);
        if (r->itsParent) {
            r->SetParent(r->itsParent);
            r->itsHeight = SInt16(std::min(r->itsParent->itsHeight + 1, 32767));
        }
        for (SInt16 i = r->itsNumChildren; i >= 1; --i) {
            CEdge* edge = r->NthChildEdge(i);
            if (!edge->IsVisible()) continue;
            auto* u = dynamic_cast<CTreeVertex*>(edge->OtherEnd(r));
            if (!u || u == r || u->IsFamily(r)) continue;
            // The comparison is strict, so between equal edges the parent found first stays.
            if (edge->GetMiscData() < u->GetMiscData()) {
                u->NameParent(r);
                u->SetMiscData(edge->GetMiscData());
                queue.push({edge->GetMiscData(), order++, u});
            }
        }
    }
    // Child ranges still hold edges that the search did not choose, which have to go before a
    // layout counts children.
    CleanupSpan();
}

void CTreeVertex::SetParent(CTreeVertex* parent) {
    XAssertText(itsRoot, "itsRoot");
    XAssertText(parent != nullptr, "parent != NULL");
    std::vector<CEdge*>& edges = EdgeList();
    auto toParent = [&](CEdge* e) { return e->OtherEnd(this) == parent; };
    // A visible edge to the parent is preferred; a hidden one is taken only if there is no other.
    auto up = std::find_if(edges.begin(), edges.end(), [&](CEdge* e) { return toParent(e) && e->IsVisible(); });
    if (up == edges.end()) up = std::find_if(edges.begin(), edges.end(), toParent);
    XAssertText(up != edges.end(), "edge to parent");
    // Brings the chosen edge to the front and keeps the order of the rest: A B P C becomes P A B
    // C, with three candidate children behind it.
    std::rotate(edges.begin(), up, up + 1);
    NameParent(parent);
    itsNumChildren = SInt16(std::min<size_t>(edges.size() - 1, 32767));
    // Another edge to the parent is no child edge, here or there.
    for (SInt16 i = itsNumChildren; i >= 1; --i)
        if (toParent(NthChildEdge(i))) IgnoreChild(i);
    // Counts down because IgnoreChild closes the gap at i: the edges that shift have been checked
    // already, and the lower numbers stay valid.
    for (SInt16 i = parent->itsNumChildren; i >= 1; --i) {
        CEdge* edge = parent->NthChildEdge(i);
        if (edge != edges.front() && edge->OtherEnd(parent) == this) parent->IgnoreChild(i);
    }
}

// Sends the edge to the end of the list, outside the child range, and keeps the order of the
// remaining children. The edge itself stays with the vertex.
void CTreeVertex::IgnoreChild(SInt16 i) {
    std::vector<CEdge*>& edges = EdgeList();
    size_t at = size_t(FirstChildPlace() + i - 1);
    CEdge* edge = edges[at];
    edges.erase(edges.begin() + SInt32(at));
    edges.push_back(edge);
    --itsNumChildren;
}

// Swaps with the last child instead of shifting, so the order may change: dropping 2 from A B C D
// leaves A D C, with B just past the range. CleanupSpan counts down, so the edge swapped in has
// already been checked.
void CTreeVertex::DisavowChild(SInt16 i) {
    std::vector<CEdge*>& edges = EdgeList();
    size_t first = size_t(FirstChildPlace());
    std::swap(edges[first + size_t(i - 1)], edges[first + size_t(itsNumChildren - 1)]);
    --itsNumChildren;
}

// Keeps a child edge only if it is visible, the other end names this vertex as parent, both share
// a root, and the edge is the child's own first one. The last test rules out a parallel edge, so
// each child is counted once.
void CTreeVertex::CleanupSpan() {
    std::vector<CTreeVertex*> stack = {this};
    while (!stack.empty()) {
        CTreeVertex* v = stack.back();
        stack.pop_back();
        for (SInt16 i = v->itsNumChildren; i >= 1; --i) {
            CEdge* edge = v->NthChildEdge(i);
            auto* u = dynamic_cast<CTreeVertex*>(edge->OtherEnd(v));
            if (!edge->IsVisible())
                v->IgnoreChild(i);
            else if (u && u->itsParent == v && u->itsRoot == v->itsRoot && u->NthEdge(1) == edge)
                stack.push_back(u);
            else
                v->DisavowChild(i);
        }
    }
}

// ---------------------------------------------------------------------------
// Layouts

SInt32 CTreeVertex::SpanHeight() const { return IsWireShape(GetShape()) ? 3 : height; }

// Repeats the last kind of layout for this vertex and one level below it; a vertex without a
// layout gets the tree.
void CTreeVertex::Grow() {
    if (itsLayoutKind == kStarLayout)
        GrowStar(1);
    else
        GrowTree(1);
}

void CTreeVertex::CalcTreeHeight(SInt16 depth) {
    RequireTree();
    WalkPostOrder(depth, [](CTreeVertex* v, Boolean inner) {
        if (!inner) {
            v->itsLeftSpan = v->itsRightSpan = v->SpanHeight();
            return;
        }
        // Starting one space below zero cancels the extra space added with the last child: three
        // children of 20 on one side give 60 plus two spaces. A side without children keeps the
        // negative value.
        v->itsLeftSpan = v->itsRightSpan = -cTreeSiblingSpace;
        for (CTreeVertex* child : v->Children()) {
            if (child->itsTreeSide)
                v->itsRightSpan += child->itsRightSpan + cTreeSiblingSpace;
            else
                v->itsLeftSpan += child->itsLeftSpan + cTreeSiblingSpace;
        }
    });
}

void CTreeVertex::GrowTree(SInt16 depth) {
    // The spans must be measured first and to the same depth, since both the starting point and
    // GrowTree1 read them.
    CalcTreeHeight(depth);
    Point c = GetCenter();
    GrowTree1(SInt32(c.h) - width / 2, SInt32(c.v) - itsRightSpan / 2, depth);
}

// Here v is the top of the band reserved for a vertex and its subtree, and the vertex is centred
// in it. With top 100, band 60 and height 20, it is placed at 100 + (60 - 20) / 2 = 120. Positions
// stay 32-bit on the way down and are pinned to 16 bits only when set.
void CTreeVertex::GrowTree1(SInt32 h, SInt32 v, SInt16 depth) {
    struct Step {
        CTreeVertex* vertex;
        SInt32 h, v;
        SInt16 depth;
    };
    std::vector<Step> stack = {{this, h, v, depth}};
    while (!stack.empty()) {
        Step s = stack.back();
        stack.pop_back();
        CTreeVertex* x = s.vertex;
        SInt32 e = std::max(x->itsLeftSpan, x->itsRightSpan);
        x->itsLayoutKind = kTreeLayout;
        if (IsWireShape(x->GetShape()))
            x->SetEndPts(Point{Pin16(s.v), Pin16(s.h)}, Point{Pin16(s.v + e), Pin16(s.h)});
        else
            x->SetUpperLeft(Pin16(s.h), Pin16(s.v + (e - x->height) / 2));
        if (s.depth <= 0) continue;
        // The shorter side is centred against the longer. With top 100, a right span of 60 and a
        // left span of 20, right children start at 100 and left ones at 120.
        SInt32 right = s.v + (e - x->itsRightSpan) / 2, left = s.v + (e - x->itsLeftSpan) / 2;
        std::vector<Step> children;
        for (CTreeVertex* child : x->Children()) {
            if (child->itsTreeSide) {
                children.push_back({child, s.h + x->width + cTreeLevelSpace, right, SInt16(s.depth - 1)});
                right += child->itsRightSpan + cTreeSiblingSpace;
            } else {
                // The child's own width is subtracted, so left children line up by their right
                // edges, as right children do by their left edges.
                children.push_back({child, s.h - child->width - cTreeLevelSpace, left, SInt16(s.depth - 1)});
                left += child->itsLeftSpan + cTreeSiblingSpace;
            }
        }
        // In order: the first child is placed first.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

void CTreeVertex::CalcStarSpan(SInt16 depth) {
    RequireTree();
    WalkPostOrder(depth, [](CTreeVertex* v, Boolean inner) {
        // In a star, itsLeftSpan holds a number of leaves rather than a height. This overwrites
        // the tree layout's value, which CalcTreeHeight works out again before use.
        v->itsLeftSpan = inner ? 0 : 1;
        if (inner)
            for (CTreeVertex* child : v->Children()) v->itsLeftSpan += child->itsLeftSpan;
    });
}

void CTreeVertex::GrowStar(SInt16 depth) {
    CalcStarSpan(depth);
    cStarCenter = GetCenter();
    // The wedge runs from 0 to 1, a full turn.
    GrowStar1(0.0f, 1.0f, depth);
}

// a and b bound a vertex's wedge as fractions of a turn. The vertex sits on the middle of its
// wedge, at a radius that grows with its level, so the root stays on the centre.
void CTreeVertex::GrowStar1(float a, float b, SInt16 depth) {
    struct Step {
        CTreeVertex* v;
        float a, b;
        SInt16 depth;
    };
    std::vector<Step> stack = {{this, a, b, depth}};
    while (!stack.empty()) {
        Step s = stack.back();
        stack.pop_back();
        if (s.depth < 0) continue;
        CTreeVertex* x = s.v;
        x->itsLayoutKind = kStarLayout;
        // The middle is (a + b) / 2 of a turn of 2 pi, hence (a + b) * pi. A wedge from 0 to 0.5
        // gives a quarter turn.
        float angle = (s.a + s.b) * kPi;
        float r = float(x->itsHeight) * float(cStarInterval);
        x->SetCenter(Trunc16(float(cStarCenter.h) + r * std::cos(angle)),
                     Trunc16(float(cStarCenter.v) + r * std::sin(angle)));
        if (s.depth == 0) continue;
        std::vector<Step> children;
        float m = s.a;
        for (CTreeVertex* child : x->Children()) {
            // Each child gets a share of the wedge by its leaves. In a full turn with children of
            // 1 and 3 leaves, the first takes 0 to 0.25 and the second 0.25 to 1; each starts
            // where the last ended, so wedges do not overlap.
            float n = m + (float(child->itsLeftSpan) / float(x->itsLeftSpan)) * (s.b - s.a);
            children.push_back({child, m, n, SInt16(s.depth - 1)});
            m = n;
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}
