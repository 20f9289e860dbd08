// The editable graph canvas: a current tool, and the editing operations
// that add and remove vertices and edges, connect, clear, reshape,
// recolour, restyle and move the selection, each as one undoable task
// handed up the chain of command (Notify), and the background image.
//
// The operations here are the ones that reach the graph without a mouse:
// from menu commands and from remote clients. Their arguments can come
// from outside, so each checks them first and refuses with an ordinary
// error (never an assertion). Dragging, rubber bands and the tools' clicks
// are the window's business and do nothing here.
//
// Tasks: a graph standing alone (no supervisor, as in the daemon) keeps
// no undo; a task handed to Notify there is finished at once
// (FinishRemoteTask). Broadcasts: 0x12340034 the tool changed (no info),
// 0x12340011 the selection moved (two 16-bit values), 0x12340021 colour,
// 0x1234002B shape, 0x12340025/27/29/23 font, size, style, label position
// (each a pointer to the 16-bit value), 0x12340014, 0x1234002C and
// 0x12340016 background vertex added, changed, removed.
#pragma once

#include <string>

#include "CGraphPane.h"

class CTask;
class RIconID;

class CGraphEditPane : public CGraphPane {
public:
    enum GrafTool : SInt32 { toolSelect = 1, toolArrow = 2, toolEdge = 3, toolErase = 4, toolLabel = 5 };
    // The largest selection "connect all" takes from a remote client: n
    // vertices make n(n - 1) edges.
    static constexpr SInt32 kMaxRemoteConnect = 256;

    void IGraphPane();
    // The chain of command above the graph (a document); NULL: none.
    void SetSupervisor(CBureaucrat* supervisor) { itsSupervisor = supervisor; }

    // Stores the tool, broadcasts 0x12340034 and tells the supervisor
    // NotifyClean(NULL).
    virtual void SetTool(SInt32 tool);
    SInt32 GetTool() const { return itsTool; }

    // Menus and their commands are the window's: off screen the editing
    // operations are called directly, and these do nothing.
    void DoCommand(SInt32) override {}
    void UpdateMenus() override {}

    // Up the chain of command; without a supervisor the task is finished
    // here (FinishRemoteTask) and a clean notice goes nowhere.
    void Notify(CTask* task) override;
    void NotifyClean(CTask* task) override;
    // The end of a task that nobody keeps for undo: broadcasts (code,
    // task) to the graph's subscribers when code is not 0, then disposes
    // the task. A removal task still in its removed state disposes the
    // vertices or edges it hid.
    void FinishRemoteTask(CTask* task, SInt32 code = 0);

    // --- Editing operations; one task each, handed to Notify when it
    // changed something.
    virtual CVertexPane* DoAddVertex(Point center);
    virtual void DoRmvVertex(CVertexPane* vertex);
    virtual CEdge* DoAddEdge(CVertexPane* from, CVertexPane* to);
    virtual void DoRmvEdge(CEdge* edge);
    // Two edges for every pair of selected vertices, one each way.
    virtual void DoConnectVertices();
    // The same for a remote client: a selection above kMaxRemoteConnect
    // vertices is refused (-50) before anything is added.
    void DoRemoteConnectVertices();
    virtual void DoClear();
    // The end of the second vertex's edge moved to a third; an error when
    // the edge does not end at from or already ends at to.
    virtual void DoMoveEdge(CEdge* edge, CVertexPane* from, CVertexPane* to);
    // Reads the selection; no dialog, no change.
    virtual void DoLabelVertices();
    // Shape 0 asks ChooseIcon, which answers no here: nothing changes.
    virtual void DoShapeVertices(SInt16 shape);
    virtual void DoColorVertices(SInt16 color);
    virtual void DoSetFont(SInt16 font);
    virtual void DoSetSize(SInt16 size);
    // 0 plain; other bits are added to each label's style.
    virtual void DoSetStyle(SInt16 style);
    virtual void DoSetPosition(SInt16 position);

    // Every selected vertex's upper left moves by (h, v); announced.
    virtual void MoveSelection(SInt16 h, SInt16 v);
    // After the selection moved; nothing here.
    virtual void LayoutChanged() {}
    virtual void SetSelectedVertexLabels(const unsigned char* format, SInt32 list, Boolean hide);
    virtual Boolean GetVertexVarListID(SInt32* list) {
        *list = 0;
        return TRUE;
    }

    // The image file of the first background vertex's icon; FALSE without
    // a background vertex.
    virtual Boolean GetBackgroundImage(std::string* file);
    // Empty: every background vertex is announced (0x12340016) and
    // disposed. Otherwise a file name without "/" and other than "." and
    // ".." (else -50) becomes the first background vertex's icon.
    virtual void SetBackgroundImage(const std::string& file);
    // With an invalid id and one selected vertex, that vertex's icon; no
    // chooser is shown here, so the answer is FALSE.
    Boolean ChooseIcon(RIconID* icon);
    static SInt32 ConvertShapeToCommand(SInt16 shape);
    // There is no mouse button to hold here.
    static Boolean CheckMinDragTime(SInt32) { return FALSE; }

protected:
    ~CGraphEditPane() override = default;

    // A task that changed nothing is disposed, the others go up the chain.
    void HandOver(CTask* task, Boolean changed);

    SInt32 itsTool = toolSelect;
};
