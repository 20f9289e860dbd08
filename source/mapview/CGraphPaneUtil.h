// The commands of the graph canvas that act on the selected vertices:
// selecting by degree, neighbours, hidden vertices or inversion; hiding
// and showing; rotating, scaling, arranging on a circle, straightening
// wires, aligning and distributing. Every geometric command is one
// undoable layout task (name 10), announced to remote subscribers with
// 0x12340012 and the task, and handed to Notify.
//
// Selection order is the order of the graph's selection list; the sorting
// operations reorder it. Coordinates are 16-bit; halves round toward zero,
// and floating point (single precision, with the constant 6.28318 for a
// whole turn) is truncated toward zero.
//
// Arguments that can come from a remote client are checked: an empty
// selection rectangle, a scale that is not above zero, an alignment
// choice outside 5013 to 5022 or a wire cleanup over a vertex that is not
// a wire vertex fail with an ordinary error (-50) before anything moves.
#pragma once

#include "CGraphEditPane.h"

class CGraphPaneUtil : public CGraphEditPane {
public:
    enum : SInt32 {
        cmdCycleLayout = 5002,
        cmdAlign = 5012,
        cmdHideSelection = 6010,
        cmdShowAdjacent = 6011,
        cmdShowAll = 6012,
        cmdSelectAdjacent = 9101,
        cmdInvertSelection = 9300,
        cmdRotate = 9410,
        cmdScale = 9411,
        cmdCleanup = 9420
    };

    // Layout, hiding and selection commands; the rest go to the editing
    // canvas. Rotate, scale and align ask their dialogs, which a later
    // window brings: until then they stay disabled and do nothing.
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    enum : SInt32 {
        kAlignLeft = 5013,
        kAlignHCenter,
        kAlignRight,
        kAlignTop,
        kAlignVCenter,
        kAlignBottom,
        kPackHoriz,
        kPackVert,
        kSpreadHoriz,
        kSpreadVert
    };
    // Whole turn of the rotation and circle layouts.
    static constexpr float kTwoPi = 6.28318f;

    // Hide task (18) of the selection, then an empty selection.
    virtual void DoHide();
    // The hidden neighbours of the selection, shown (task 19).
    virtual void DoShow();
    // Every hidden vertex and edge, shown (task 19).
    virtual void DoShowAll();

    virtual void SelectVertexDegree(SInt16 n);
    virtual void SelectAdjacent();
    virtual void SelectHidden();
    virtual void SelectHiddenAdjacent();
    virtual void InvertSelection();

    // The rotation dialog's work for a number of whole degrees; positive
    // turns clockwise on the screen about the selection's centre.
    virtual void DoRotate(SInt32 degrees);
    virtual void RotateSelection(Point center, float theta);
    // The scale dialog's work for two whole percentages.
    virtual void DoScale(SInt32 horizontal, SInt32 vertical);
    virtual void ScaleSelection(float sx, float sy);
    // The selected vertices on an ellipse 40 pixels inside the graph's
    // frame; every vertex is recorded. Nothing with fewer than two.
    virtual void DoCycleLayout();
    // Every selected wire trimmed to its neighbours; no task.
    virtual void DoCleanup();

    // Dragged alone, a vertex shows its own outline with its edges running
    // to it (CVertexPane::DrawOutline); more than one show the selection's
    // frame.
    void DrawSelection(Point topLeft) override;
    Boolean GetSelectionOutline(Point topLeft, Rect* drawn) override;
    // Tells the vertex where it would stand (PretendLoc) if cSelRect's
    // top-left moved to the point.
    void VertexPretend(CVertexPane* v, Point point);
    // The alignment dialog's work: a horizontal and a vertical choice, 0
    // for none.
    virtual void DoAlignment(SInt32 horizontal, SInt32 vertical);
    virtual void AlignSelection(SInt32 choice, const Rect* rect);
    virtual void DistributeSelectionHoriz(SInt16 gap, const Rect* rect);
    virtual void DistributeSelectionVert(SInt16 gap, const Rect* rect);
    virtual void DistributeSelectionHorizRange(const Rect* rect);
    virtual void DistributeSelectionVertRange(const Rect* rect);
    // By centre, ascending; equal ones keep their order.
    void SortSelVerticesHorizontal();
    void SortSelVerticesVertical();

    // Browse: the vertex is selected (Shift extends), with Option also its
    // neighbours; nothing is dragged. Edit: with key E held, a new edge is
    // drawn from the vertex; otherwise it is selected as in browse and, if
    // it is then selected, the selection is dragged. Other tools: as the
    // editable canvas.
    void ClickVertex(CVertexPane* vertex, Point point, SInt16 modifiers) override;

protected:
    ~CGraphPaneUtil() override = default;

    // A layout task (name 10) of the selection, or of every vertex.
    CTask* NewLayoutTask(Boolean all);
    // 0x12340012 with the task, then Notify.
    void FinishLayout(CTask* task);

private:
    // Where the vertex's upper left goes when cSelRect's top-left goes to
    // the point.
    static Point PlaceWithSelection(CVertexPane* v, Point topLeft);
};
