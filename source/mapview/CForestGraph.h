// The graph canvas with tree layouts: every new vertex is a tree vertex,
// and the star and bus layouts build a spanning tree from a root (the one
// selected vertex, else the vertex with the most visible edges) and place
// its vertices (CTreeVertex). Networks become ovals in a star, and wires in
// a bus when they have more than one child. Each layout is one layout task
// of every vertex (name 10), announced with 0x12340012 and handed to
// Notify.
//
// The layouts go one level deep here (a window may ask for more); the
// depth-taking forms serve callers that want the whole tree.
//
// The tree moves answer what a window would show as an alert: kNoTree,
// kDifferentTrees, kRootCannotMove, or 0 when the move was made.
#pragma once

#include "CGraphPaneUtil.h"

class CTreeVertex;

class CForestGraph : public CGraphPaneUtil {
public:
    enum : SInt32 { kNoTree = 7001, kDifferentTrees = 7002, kRootCannotMove = 7003 };
    static constexpr SInt16 kLayoutDepth = 1;

    CVertexPane* NewVertex(SInt32 kind, CNetCollaborator* object) override;

    virtual void DoStarLayout() { StarLayout(kLayoutDepth); }
    virtual void DoHorizBusLayout() {}
    virtual void DoVertBusLayout() { VertBusLayout(kLayoutDepth); }
    void StarLayout(SInt16 depth);
    void VertBusLayout(SInt16 depth);
    void ShapeNetworkPanes(CTreeVertex* root, Boolean wire, SInt16 depth);

    // Exactly two selected vertices of one tree move next to each other
    // under their common parent.
    virtual SInt32 DoMoveCloser();
    // The common parent; u and v must be of one tree.
    CTreeVertex* MoveCloser(CTreeVertex* u, CTreeVertex* v);
    virtual SInt32 DoFlipOver();
    virtual SInt32 DoRedrawTree();
    // Up or down among the siblings on the same side, wrapping around.
    virtual SInt32 DoMove(Boolean up);
    // The subtree (255 levels) joins the selection; without extend it is
    // the whole selection. v must be in a tree.
    void SelectSubtree(CTreeVertex* v, Boolean extend);

    // The selected vertex nearest its root (the first on ties); NULL
    // without a selected tree vertex.
    CTreeVertex* MinSelHeight() const;
    // The one selected vertex, else HighestDegree.
    CTreeVertex* DecideRoot() const;
    // The first vertex with the most visible edges.
    CTreeVertex* HighestDegree() const;

protected:
    ~CForestGraph() override = default;

private:
    void Layout(Boolean star, SInt16 depth);
};
