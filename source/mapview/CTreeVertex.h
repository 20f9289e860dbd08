// A vertex that can belong to a spanning tree of its graph: its root,
// parent, number of children, depth below the root, the extents of its
// subtree and which side of its parent it grows on. The tree is a minimum
// spanning tree over the visible edges, weighted by the edges' misc data
// (Prim's algorithm from the root); the vertices' misc data hold the
// tentative distances while it is built.
//
// While in a tree the vertex keeps its edges in tree order: the edge to
// its parent first (none for the root), then its child edges, then every
// other edge. Adding or removing any edge of a tree's vertex, or disposing
// one, dissolves the whole tree.
//
// Layouts: the bus layout places levels left to right (children 15 pixels
// beside their parent, sibling subtrees 5 pixels apart; networks become
// vertical wires as tall as their subtree); the star layout places each
// level on a ring 100 pixels further out, each child in a sector of its
// parent's proportional to the leaves below it. Angles use the constant
// 3.14159 in single precision and positions are truncated toward zero.
//
// Each vertex knows the vertices that name it as their root or parent (two
// lists threaded through those vertices), so dissolving a tree or
// disposing a vertex visits only the vertices that name it: tearing down a
// graph of any size is linear in its vertices.
//
// Deep trees are walked with explicit stacks, never by recursion, so a
// chain of thousands of vertices lays out on an ordinary stack. Tree
// questions asked of a vertex without a tree (or a child index out of
// range) fail with an ordinary error (-50).
#pragma once

#include <functional>
#include <vector>

#include "CWireVertex.h"

class CTreeVertex : public CWireVertex {
public:
    enum LayoutKind : UInt8 { kNoLayout = 0, kTreeLayout = 1, kStarLayout = 2 };
    static constexpr SInt16 cTreeLevelSpace = 15;
    static constexpr SInt16 cTreeSiblingSpace = 5;
    static constexpr SInt16 cStarInterval = 100;

    void ITreeVertex(CGraphPane* graph, VertexKind kind, CNetCollaborator* object);
    // Dissolves the tree first.
    void Dispose() override;
    void AddEdge(CEdge* edge) override;
    void RemoveEdge(CEdge* edge) override;

    SInt16 GetNumChildren() const;
    CEdge* NthChildEdge(SInt16 i) const;
    CTreeVertex* NthChild(SInt16 i) const;
    CTreeVertex* GetRoot() const { return itsRoot; }
    CTreeVertex* GetParent() const { return itsParent; }
    SInt16 GetHeight() const { return itsHeight; }
    SInt32 GetLeftSpan() const { return itsLeftSpan; }
    SInt32 GetRightSpan() const { return itsRightSpan; }
    UInt8 GetTreeSide() const { return itsTreeSide; }
    UInt8 GetLayoutKind() const { return itsLayoutKind; }

    // This vertex's place among its parent's children.
    SInt16 GetSiblingIndex() const;
    // The nearest sibling place before (after) this one, cyclically, on
    // the same side; this vertex's own when there is none.
    SInt16 PrevSiblingIndex() const;
    SInt16 NextSiblingIndex() const;
    void MoveChild(CTreeVertex* child, SInt16 i);
    void MoveSibling(SInt16 i);
    void MoveSiblingFirst();
    void MoveSiblingLast();
    void MoveSiblingUp();
    void MoveSiblingDown();
    Boolean IsFamily(const CTreeVertex* v) const { return v && itsRoot && itsRoot == v->itsRoot; }
    Boolean IsSibling(const CTreeVertex* v) const { return v && itsParent == v->itsParent; }
    // fn on every vertex of the subtree to the depth, children before
    // their parent.
    void DoForSubtree1(CObjectFunc1 fn, void* data, SInt16 depth);

    // Dissolves the current tree and builds one rooted here.
    void SeizeRoot();
    // Every vertex of this vertex's tree loses its root and parent.
    void NukeRoot();
    // Places this vertex's children again with its last layout, one level.
    void Grow();
    void CalcTreeHeight(SInt16 depth);
    void GrowTree(SInt16 depth);
    void GrowTree1(SInt32 h, SInt32 v, SInt16 depth);
    void CalcStarSpan(SInt16 depth);
    void GrowStar(SInt16 depth);
    void GrowStar1(float a, float b, SInt16 depth);
    void FlipOver() { itsTreeSide = itsTreeSide ? 0 : 1; }
    void SetTreeSide(UInt8 side) { itsTreeSide = side ? 1 : 0; }

protected:
    ~CTreeVertex() override = default;

private:
    // Children before their parent, to the depth: inner is FALSE for a
    // vertex taken alone (no children, or at the depth), TRUE for one
    // whose children were all visited.
    void WalkPostOrder(SInt16 depth, const std::function<void(CTreeVertex*, Boolean)>& visit);
    // Every vertex that names `vertex` as its root (or, with asParent, as
    // its parent) loses its root and parent. Found through the lists of
    // those that name it rather than the edges: an edge may be on its way
    // out.
    static void ForgetTreesNaming(CTreeVertex* vertex, Boolean asParent);
    // itsRoot and itsParent change only through these, which keep the
    // lists of those that name a vertex.
    struct NamerLink {
        CTreeVertex* prev = nullptr;
        CTreeVertex* next = nullptr;
    };
    void NameRoot(CTreeVertex* root);
    void NameParent(CTreeVertex* parent);
    void LeaveNamers(CTreeVertex** head, NamerLink CTreeVertex::*link);
    void JoinNamers(CTreeVertex** head, NamerLink CTreeVertex::*link);
    void ForgetTree() {
        NameRoot(nullptr);
        NameParent(nullptr);
    }
    void MinSpan();
    void CleanupSpan();
    void SetParent(CTreeVertex* parent);
    // The child edge i moves out of the child range: to the end of the
    // list (Ignore) or swapped with the last child edge (Disavow).
    void DisavowChild(SInt16 i);
    void IgnoreChild(SInt16 i);
    SInt32 FirstChildPlace() const { return itsParent ? 1 : 0; }
    void RequireTree() const;
    // The children, in order, as tree vertices.
    std::vector<CTreeVertex*> Children() const;
    SInt32 SpanHeight() const;

    CTreeVertex* itsRoot = nullptr;
    CTreeVertex* itsParent = nullptr;
    // The first of the vertices whose root (parent) is this one, and this
    // vertex's place among those naming its own root (parent).
    CTreeVertex* itsRootNamers = nullptr;
    CTreeVertex* itsParentNamers = nullptr;
    NamerLink itsRootLink;
    NamerLink itsParentLink;
    SInt16 itsNumChildren = 0;
    SInt16 itsHeight = 0;
    // In 32 bits: a wide level would wrap 16.
    SInt32 itsLeftSpan = 0;
    SInt32 itsRightSpan = 0;
    SInt16 itsReserved = 0;
    UInt8 itsTreeSide = 1;
    UInt8 itsLayoutKind = kNoLayout;

    static Point cStarCenter;
};
