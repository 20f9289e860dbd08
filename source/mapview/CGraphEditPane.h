// The editable graph canvas: a current tool, and the editing operations
// that add and remove vertices and edges, connect, clear, reshape,
// recolour, restyle and move the selection, each as one undoable task
// handed up the chain of command (Notify), and the background image.
//
// The editing operations reach the graph from menu commands and from
// remote clients. Their arguments can come from outside, so each checks
// them first and refuses with an ordinary error (never an assertion).
//
// Clicks and keys: the tool decides what a press on a vertex, an edge or
// empty space does (ClickVertex, ClickEdge, DoClick) and the arrow keys
// move the selection one pixel with the arrow tool, a run of presses on
// the same selection being one undoable move. Following the mouse is a
// window's: a pane shown in one has a Tracker, which the Drag...
// operations and CheckMinDragTime hand to. Without one (the daemon, a map
// without a window) a drag does nothing and a press is never held.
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
#include <vector>

#include "CGraphPane.h"

class CEdge;
class CTask;
class CVertexLayoutTask;
class RIconID;

class CGraphEditPane : public CGraphPane {
public:
    enum GrafTool : SInt32 { toolSelect = 1, toolArrow = 2, toolEdge = 3, toolErase = 4, toolLabel = 5 };
    // Modifier bits of a click, and the virtual key codes the clicks and
    // keys ask about.
    enum : SInt16 { kCommandKey = 0x0100, kOptionKey = 0x0800 };
    enum : SInt16 {
        kKeyCodeE = 14,
        kKeyCodeSpace = 49,
        kKeyCodeDelete = 51,
        kKeyCodeCommand = 55,
        kKeyCodeOption = 58,
        kKeyCodeLeft = 0x7B,
        kKeyCodeRight = 0x7C,
        kKeyCodeDown = 0x7D,
        kKeyCodeUp = 0x7E
    };
    // Cursors: the hand of hand scrolling, the cross of the rubber band.
    enum : SInt16 { kHandCursor = 129, kSelectCursor = 259 };
    // The undo name of a move of the selection (mouse or keys).
    enum : SInt16 { kNameMove = 9 };

    // What a window adds to the canvas: following the mouse while the
    // button is held. Points are the graph's frame coordinates (the
    // vertices' canvas coordinates, as GetUpperLeft gives them).
    class Tracker {
    public:
        // TRUE when the button is still down once that many ticks have
        // passed, FALSE as soon as it is let go.
        virtual Boolean CheckMinDragTime(CGraphEditPane* pane, SInt32 ticks) = 0;
        virtual void DragSelection(CGraphEditPane* pane, Point point, SInt16 modifiers) = 0;
        virtual void DragSelectTool(CGraphEditPane* pane, Point point) = 0;
        virtual void DragScroll(CGraphEditPane* pane, Point point) = 0;
        virtual void DragEdge(CGraphEditPane* pane, CVertexPane* vertex, Point point) = 0;
        virtual void DragExistingEdge(CGraphEditPane* pane, CEdge* edge, Point point) = 0;
        // A press near one end of a wire: that end follows the mouse, the
        // other (anchor) stays.
        virtual void DragWire(CGraphEditPane* pane, CVertexPane* wire, Point anchor, Point start) = 0;
        // The burst of frames around a vertex that asks the eye to it.
        virtual void AttractUserAttention(CGraphEditPane* pane, CVertexPane* vertex) = 0;
        // A press held on a device or network with the browse tool: its
        // status pop-up.
        virtual void PopupDisplay(CGraphEditPane* pane, CVertexPane* vertex, Point where) = 0;
        // A press with the command key on a device or network with the
        // browse tool: its command menu. Nothing by default.
        virtual void CommandPopup(CGraphEditPane* /*pane*/, CVertexPane* /*vertex*/, Point /*where*/) {}
        // A press on an edge with the browse tool: its status pop-up, or
        // with the command key its command menu. Nothing by default.
        virtual void EdgePopupDisplay(CGraphEditPane* /*pane*/, CEdge* /*edge*/, Point /*where*/) {}
        virtual void EdgeCommandPopup(CGraphEditPane* /*pane*/, CEdge* /*edge*/, Point /*where*/) {}
        // Whether the press being handled asks for a contextual menu (the
        // window system's right button or Control click). FALSE by default.
        virtual Boolean IsContextualClick(CGraphEditPane* /*pane*/) { return FALSE; }
        // A device's or network's contextual menu at the press (any tool),
        // and a link edge's. Nothing by default.
        virtual void ContextualMenu(CGraphEditPane* /*pane*/, CVertexPane* /*vertex*/, Point /*where*/) {}
        virtual void EdgeContextualMenu(CGraphEditPane* /*pane*/, CEdge* /*edge*/, Point /*where*/) {}
        // What was drawn into the window meanwhile (an XOR outline) shows:
        // the rectangle drawn (the pane's drawing coordinates, as the pane
        // is prepared now), or the whole window for NULL.
        virtual void Flush(CGraphEditPane* pane, const Rect* drawn = nullptr) = 0;
        // The program's clipboard, flavour by flavour. A put keeps nothing
        // of the caller's block; a get hands a new block to the caller
        // (FALSE and NULL when the flavour is missing).
        virtual void PutClipboard(ResType type, Handle data, Boolean clearFirst) = 0;
        virtual Boolean GetClipboard(ResType type, Handle* data) = 0;
        virtual Boolean ClipboardHas(ResType type) = 0;
        // The map's windows that add devices: the add-devices dialog, and
        // the import of the devices the clipboard's text names. TRUE when
        // devices were added; nothing by default.
        virtual Boolean AddDevices(CGraphEditPane* /*pane*/) { return FALSE; }
        virtual Boolean ImportDevices(CGraphEditPane* /*pane*/) { return FALSE; }

    protected:
        ~Tracker() = default;
    };
    // The largest selection "connect all" takes from a remote client: n
    // vertices make n(n - 1) edges.
    static constexpr SInt32 kMaxRemoteConnect = 256;

    void IGraphPane();
    // An open move of the arrow keys forgets the pane.
    void Dispose() override;
    // The chain of command above the graph (a document); NULL: none.
    void SetSupervisor(CBureaucrat* supervisor) { itsSupervisor = supervisor; }

    // Stores the tool, broadcasts 0x12340034 and tells the supervisor
    // NotifyClean(NULL).
    virtual void SetTool(SInt32 tool);
    SInt32 GetTool() const { return itsTool; }

    // The editing commands of the menus (tools, fonts, sizes, styles,
    // label positions, colours, shapes, clear, select all, connect); any
    // other goes up the chain of command (in a window, to the view and the
    // document: Undo, Save, Close). A pane standing alone (the daemon's)
    // has no chain, and off screen the operations are called directly.
    enum : SInt16 {
        kFontMenu = 10,
        kSizeMenu = 11,
        kToolMenu = 101,
        kPositionMenu = 130,
        kColorMenu = 134,
        kShapeMenu = 133,
        kStyleMenu = 12
    };
    enum : SInt32 {
        cmdClear = 21,
        cmdSelectAll = 23,
        cmdPlain = 30,
        cmdBold = 31,
        cmdExtend = 37,
        cmdLabel = 8000,
        cmdShapeRect = 8001,
        cmdShapeOval = 8002,
        cmdShapeIcon = 8003,
        cmdShapeWire = 8005,
        cmdShapeCloud = 8006,
        cmdShapeText = 8007,
        cmdSelectOther = 9000,
        cmdFontItem = 5100,
        cmdLastAttributeItem = 5105,
        cmdRemoteSelectAll = 0x660002,
        cmdRemoteConnect = 0x660004,
        cmdRemoteClear = 0x660005
    };
    // The colour index the colour menu shows as item 1.
    enum : SInt16 { kColorShownFirst = 21 };
    void DoCommand(SInt32 theCommand) override;
    // The chain's first, then this graph's: with the arrow tool and a
    // selection the vertex attribute menus; the marks of the one selected
    // vertex; Select All and Select Other with any vertex. Commands whose
    // dialog is not there (the label chooser) stay disabled.
    void UpdateMenus() override;
    // Marks the shape, colour, font, size, style and label position of the
    // vertex in their menus.
    virtual void UpdateMenusVertexSelected(CVertexPane* vertex);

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
    // Asks the label chooser for the selection's label format (starting
    // from the one selected vertex's format and visibility, else an empty
    // shown label) and applies it as one undoable change; without a
    // chooser, or when it is cancelled, nothing changes.
    virtual void DoLabelVertices();
    // Shape 0 and above asks the icon through ChooseIcon; a cancel, or no
    // chooser, changes nothing.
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
    // With an invalid id and one selected vertex, that vertex's icon; then
    // the icon chooser installed in UMapDialogs over the colour of "up"
    // (FALSE without one: the daemon installs none).
    Boolean ChooseIcon(RIconID* icon);
    static SInt32 ConvertShapeToCommand(SInt16 shape);
    // What asks the user for a label format: the format (in-out), the
    // variable list, whether the hide box is offered and its state
    // (in-out); FALSE when cancelled. The GUI installs its editor of texts
    // with variables; the daemon has none. Returns the one it replaces.
    typedef Boolean (*LabelFormatChooser)(unsigned char* format, SInt16 listID, Boolean hasHide, Boolean* hide);
    static LabelFormatChooser SetLabelFormatChooser(LabelFormatChooser chooser);

    // --- Clicks, keys and the mouse
    // The window's tracker, NULL for none; the map view sets it.
    void SetTracker(Tracker* tracker) { itsTracker = tracker; }
    Tracker* GetTracker() const { return itsTracker; }
    // Option (0x0800), or Ctrl+Shift, which answers for it where the
    // window manager takes Alt with the mouse.
    static Boolean IsOptionClick(SInt16 modifiers);
    // FALSE without a tracker: no button is held.
    Boolean CheckMinDragTime(SInt32 ticks);
    // A pressed vertex, by tool: select selects (Shift extends); arrow
    // selects and drags the selection (with key E or Command held it draws
    // an edge instead); edge draws an edge; erase removes the vertex;
    // label edits its label.
    void ClickVertex(CVertexPane* vertex, Point point, SInt16 modifiers) override;
    // A pressed edge: with the arrow tool Option selects its two ends,
    // otherwise it is re-attached; the eraser removes it.
    virtual void ClickEdge(CEdge* edge, Point point, SInt16 modifiers);
    // Space held: hand scrolling. Otherwise the selection empties unless
    // Shift is down, then the edge under the point takes the click, or a
    // rubber band selects.
    void DoClick(Point point, SInt16 modifiers, UInt32 when) override;
    // No vertex takes a click while the space bar is held.
    CView* FindSubview(Point point) override;
    void AdjustCursor(Point point, RgnHandle mouseRgn) override;
    // The arrow keys with the arrow tool and a selection move it by one
    // pixel; anything else is the panorama's.
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    // The tracker's, each with the point in frame coordinates.
    virtual void DragSelection(Point point, SInt16 modifiers);
    virtual void DragSelectTool(Point point);
    virtual void DragScroll(Point point);
    virtual void DragEdge(CVertexPane* vertex, Point point);
    virtual void DragExistingEdge(CEdge* edge, Point point);
    virtual void DragWire(CVertexPane* wire, Point anchor, Point start);
    void AttractUserAttention(CVertexPane* vertex) override;
    virtual void PopupDisplay(CVertexPane* vertex, Point where);
    virtual void CommandPopup(CVertexPane* vertex, Point where);
    Boolean IsContextualClick() { return itsTracker && itsTracker->IsContextualClick(this); }
    void ContextualMenu(CVertexPane* vertex, Point where) {
        if (itsTracker) itsTracker->ContextualMenu(this, vertex, where);
    }

    // The selection's outline while it is dragged: the gray frame of
    // cSelRect with its top-left at the point (frame coordinates), drawn
    // in the pen mode set.
    virtual void DrawSelection(Point topLeft);
    // The rectangle of drawing coordinates that outline reaches (the pane
    // prepared); FALSE when there is no selection being dragged.
    virtual Boolean GetSelectionOutline(Point topLeft, Rect* drawn);
    // The selection moved so that cSelRect's top-left lands on the point.
    void MoveSelectionTo(Point topLeft);
    // The selection's rectangle while it is dragged, empty otherwise.
    static Rect cSelRect;
    static LabelFormatChooser cLabelFormatChooser;
    // The open move of the arrow keys is over (its task went).
    void ForgetKeyMoveTask(CTask* task);

protected:
    ~CGraphEditPane() override = default;

    // A task that changed nothing is disposed, the others go up the chain.
    void HandOver(CTask* task, Boolean changed);
    // One pixel step of the arrow keys: the first of a run makes the move
    // task; the following ones on the same selection, while that task is
    // the last one done, join it.
    void KeyMoveSelection(SInt16 h, SInt16 v);

    SInt32 itsTool = toolSelect;
    Tracker* itsTracker = nullptr;
    CTask* itsKeyMoveTask = nullptr;
    std::vector<CVertexPane*> itsKeyMoveSelection;
};
