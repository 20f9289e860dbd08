// How the map window follows the mouse on a map pane: the one tracker the
// map view gives its pane (CGraphEditPane::SetTracker).
//
// - CheckMinDragTime waits, taking only a mouse-up from the queue, until
//   the tick count has moved on by the given ticks (still held: TRUE) or
//   the button is let go (FALSE, the release recorded in gLastMouseUp).
//   The ticks are the event source's (XEventTicks), so a test's clock and
//   event source drive it without sleeping.
// - DragSelection waits for the first movement (a release before it moves
//   nothing), then drags the selection's gray outline in XOR with the
//   mouse; Shift keeps to the axis of that first movement. The release
//   moves the selection as one undoable move (name 9) handed up the chain;
//   a drag that ends where it began leaves no task. A drag delivered whole
//   (its release already queued when the press is handled) moves the
//   selection to the release at once.
// - DragSelectTool draws a rubber band (CGraphSelectTask); DragScroll
//   scrolls by hand (CGraphScrollTask), only when the graph has vertices.
// - PopupDisplay: the device's or network's status window (the map
//   document's, made for the pop-up when it has none) offered as a menu
//   at the press (pane menu 530 drawn by the window's text, its anchors
//   the items); dragged away it is torn off and stays as a window of its
//   own, otherwise a window made for the pop-up goes again and an anchor
//   let go on is followed. CommandPopup: the device's or network's command
//   menu there; the same for a link's edge. ContextualMenu: the device's,
//   network's or link's contextual menu (the right button or Control). All
//   are recorded (GetPopupRequests, GetCommandRequests, GetEdgeRequests,
//   GetContextRequests);
//   a test may keep them from showing (SetShowsPopups).
// - DragEdge and DragExistingEdge are the edge tool's, after the press was
//   held 6 ticks (CEdgeTask), and DragWire drags a wire's end
//   (CWireResizeTask); all three in CGraphTracker_Edges.cpp.
//
// The drag step's pieces are public, so that a benchmark can time them:
// OutlineStep toggles the outline off at one point and on at the next.
// Main thread only.
#pragma once

#include <vector>

#include "CGraphEditPane.h"

class CStylishPopupWindow;
class CVertexLayoutTask;

class CGraphTracker : public CGraphEditPane::Tracker {
public:
    struct PopupRequest {
        CVertexPane* vertex;
        Point where;
        // The pane's selection when the pop-up was asked for.
        std::vector<CVertexPane*> selected = {};
    };
    struct EdgeRequest {
        CEdge* edge;
        Point where;
        Boolean commands;  // the command menu, not the status pop-up
    };

    static CGraphTracker& Get();

    Boolean CheckMinDragTime(CGraphEditPane* pane, SInt32 ticks) override;
    void DragSelection(CGraphEditPane* pane, Point point, SInt16 modifiers) override;
    void DragSelectTool(CGraphEditPane* pane, Point point) override;
    void DragScroll(CGraphEditPane* pane, Point point) override;
    void DragEdge(CGraphEditPane* pane, CVertexPane* vertex, Point point) override;
    void DragExistingEdge(CGraphEditPane* pane, CEdge* edge, Point point) override;
    void DragWire(CGraphEditPane* pane, CVertexPane* wire, Point anchor, Point start) override;
    // Ten frames growing 4 pixels at a time around the vertex in XOR, one
    // a tick, then taken away in reverse: about a third of a second.
    void AttractUserAttention(CGraphEditPane* pane, CVertexPane* vertex) override;
    void PopupDisplay(CGraphEditPane* pane, CVertexPane* vertex, Point where) override;
    void CommandPopup(CGraphEditPane* pane, CVertexPane* vertex, Point where) override;
    // The same for a link's edge (an edge of no link shows nothing).
    void EdgePopupDisplay(CGraphEditPane* pane, CEdge* edge, Point where) override;
    void EdgeCommandPopup(CGraphEditPane* pane, CEdge* edge, Point where) override;
    // The window system's contextual click (the right button, or Control).
    Boolean IsContextualClick(CGraphEditPane* pane) override;
    // The vertex becomes the only selected one; the contextual menu of a
    // device (520, its "Launch" submenu 137 filled with the device's
    // commands) or a network (524) at the press. An item of 137 runs as a
    // device command, any other goes to the vertex's chain of command.
    void ContextualMenu(CGraphEditPane* pane, CVertexPane* vertex, Point where) override;
    // A link edge's contextual menu (519); its commands go to the edge:
    // Link Speed... (7037) chooses the link's speed.
    void EdgeContextualMenu(CGraphEditPane* pane, CEdge* edge, Point where) override;
    enum : SInt16 { kDeviceContextMenu = 520, kNetworkContextMenu = 524, kLinkContextMenu = 519 };
    enum : SInt32 { cmdLinkSpeed = 7037 };
    // The status window offered as a torn-off-able menu, its top-left at a
    // global point (3 pixels below the press); TRUE when it was torn off.
    Boolean TearOffPopup(Point global, CStylishPopupWindow* window);
    // The drawing in that rectangle (or the whole window's) goes to the
    // screen.
    void Flush(CGraphEditPane* pane, const Rect* drawn = nullptr) override;
    // The application's clipboard (gClipboard); none: nothing there.
    void PutClipboard(ResType type, Handle data, Boolean clearFirst) override;
    Boolean GetClipboard(ResType type, Handle* data) override;
    // The add-devices dialog and the device import on the map pane.
    Boolean AddDevices(CGraphEditPane* pane) override;
    Boolean ImportDevices(CGraphEditPane* pane) override;
    Boolean ClipboardHas(ResType type) override;

    const std::vector<PopupRequest>& GetPopupRequests() const { return itsPopupRequests; }
    void ClearPopupRequests() {
        itsPopupRequests.clear();
        itsContextRequests.clear();
        itsCommandRequests.clear();
        itsEdgeRequests.clear();
    }
    const std::vector<PopupRequest>& GetCommandRequests() const { return itsCommandRequests; }
    const std::vector<EdgeRequest>& GetEdgeRequests() const { return itsEdgeRequests; }
    // The contextual menus asked for (an edge's with its edge, vertex NULL).
    struct ContextRequest {
        CVertexPane* vertex;
        CEdge* edge;
        Point where;
    };
    const std::vector<ContextRequest>& GetContextRequests() const { return itsContextRequests; }
    // Returns the setting it replaces.
    Boolean SetShowsPopups(Boolean shows) {
        const Boolean was = itsShowsPopups;
        itsShowsPopups = shows;
        return was;
    }

    // The first movement of the mouse away from the press point (frame
    // coordinates); FALSE when it is let go there first. A release found
    // elsewhere (the whole drag waited in the queue while the program was
    // busy) is that movement, *released saying so.
    static Boolean WaitForMovement(CGraphEditPane* pane, Point point, LongPt* moved, Boolean* released);
    // The limits of the dragged selection's mouse point: the maximum
    // bounds narrowed so the selection stays inside; a constrained axis
    // keeps the press point's coordinate.
    static void SelectionPin(CGraphEditPane* pane, Point point, const Rect& sel, Boolean keepH, Boolean keepV,
                             LongRect* pin);

private:
    CGraphTracker() = default;
    ~CGraphTracker() = default;

    std::vector<PopupRequest> itsPopupRequests;
    std::vector<PopupRequest> itsCommandRequests;
    std::vector<EdgeRequest> itsEdgeRequests;
    std::vector<ContextRequest> itsContextRequests;
    Boolean itsShowsPopups = TRUE;
};
