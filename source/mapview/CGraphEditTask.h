// The undoable adding and removing of vertices and edges, and the moving
// of an edge's end. One task holds one kind of action; Undo (and Redo,
// which is Undo again) turns an adding into a removal and back.
//
// Removal only hides: a removed vertex or edge stays in the graph, hidden,
// so that Undo can show it again. When the task is disposed in a removed
// state, what it hid is disposed for good.
//
// It is a mouse task, so that the window's rubber bands (drawing an edge,
// selecting with a rectangle) can follow the mouse as one of its kind;
// its own tracking does nothing.
#pragma once

#include <vector>

#include "CMouseTask.h"
#include "XGeometry.h"

class CEdge;
class CGraphEditPane;
class CObject;
class CVertexPane;

class CGraphEditTask : public CMouseTask {
public:
    enum Action : SInt16 {
        kNoAction = 0,
        kAddVertexAction = 1,
        kRmvVertexAction = 2,
        kAddEdgeAction = 3,
        kRmvEdgeAction = 4,
        kMoveEdgeAction = 5
    };

    void IGraphEditTask(SInt16 nameIndex, CGraphEditPane* pane);
    void Dispose() override;

    // A new vertex centred on the point.
    CVertexPane* AddVertex(Point center);
    void RmvVertex(CVertexPane* vertex);
    // Nothing (NULL) when the two are one vertex; the new edge has style 0
    // and thickness 2.
    CEdge* AddEdge(CVertexPane* from, CVertexPane* to);
    // Hides the edge; 0x1234001F with the list of removed edges.
    void RmvEdge(CEdge* edge);
    // The edge's end at from goes to to (announced 0x1234002F).
    void MoveEdge(CEdge* edge, CVertexPane* from, CVertexPane* to);
    void Undo() override;
    Boolean IsChanged() const { return itsAction != kNoAction; }

    Action GetAction() const { return itsAction; }
    SInt32 GetItemCount() const { return SInt32(itsItems.size()); }

protected:
    ~CGraphEditTask() override = default;

private:
    // A vertex or an edge, with the identity it had: a listed object may
    // leave the graph meanwhile (another task disposed it, or its object
    // left the map), and its memory may serve a new one.
    struct Item {
        CVertexPane* vertex;
        CEdge* edge;
        UInt32 id;
    };
    void Begin(Action action);
    void List(CVertexPane* vertex, CEdge* edge);
    Boolean Listed(const void* object) const;
    Boolean IsLive(const Item& item) const;
    std::vector<CEdge*> EdgeItems() const;

    CGraphEditPane* itsPane = nullptr;
    std::vector<Item> itsItems;
    Action itsAction = kNoAction;
    CEdge* itsEdge = nullptr;
    CVertexPane* itsOldVtx = nullptr;
    CVertexPane* itsNewVtx = nullptr;
    Boolean itsEdgeShown = FALSE;
};
