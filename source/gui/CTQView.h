// The contents of a map window: the view fills the window and holds the
// summary bar at the top and, below it, a scroll pane showing the map pane
// (the map document's main graph, moved into the window) with the
// edit-mode placard and the poll-interval placard (CPollPopupPlacard) left
// of the horizontal scroll bar.
//
// Edit mode is the map pane's tool (2 edit, 1 browse). Entering it takes
// the map's console edit lock in the remote-access server; when a remote
// client holds the lock, alert 7135 asks whether to interrupt it (Cancel,
// the default, keeps browse mode; Interrupt takes the lock by force, and
// when even that fails the alert is asked again). Leaving edit mode
// releases the lock. The application's menu bar follows the mode of the
// map in front. Tab (when no modal window is in front) and command 7006
// toggle the mode; 7021 and 7022 enter it.
//
// The poll-interval placard shows the model's interval ("No Polling" when
// polling is off) as "Poll Interval: <item>", or the item alone while the
// view is at most 250 pixels wide (the small layout: the placard is 65
// pixels narrower and the scroll bar 65 wider). It follows the map pane's
// 0xBF010004; its choice (7011) goes to the document.
//
// The summary bar can be hidden (height 0) and shown again (height 20, or
// what its buttons need); the map below keeps its scroll position. The
// summary bar's chosen device is scrolled to (DeviceScroller).
//
// Ids of the map's objects for the remote-access server: "v%lx" a vertex,
// "e%lx" an edge, the number being the object's per-process counter in
// lower-case hexadecimal. Main thread only.
#pragma once

#include "CPane.h"
#include "CSummaryPane.h"

class CInterPaneUtil;
class CInternet;
class CEdge;
class CPlacard;
class CPollPopupPlacard;
class CScrollPane;
class CTQDoc;
class CVertexPane;
class CWindow;

class CTQView : public CPane, public CSummaryPane::DeviceScroller {
public:
    enum : SInt32 {
        cmdToggleEditMode = 7006,
        cmdChangePollInterval = 7011,
        cmdMakeEditable = 7021,
        cmdMakeEditable2 = 7022
    };
    enum : SInt16 {
        kAlertInterruptLock = 7135,
        kIconBrowse = 3002,
        kIconEdit = 3003,
        kPlacardWidth = 17,
        kPlacardHeight = 16,
        kScrollStep = 20,
        kSummaryHeight = 20,
        kSmallLayoutWidth = 250,
        kSmallLayoutShift = 65
    };
    enum : SInt32 { kToolBrowse = 1, kToolEdit = 2 };
    // The alert's buttons.
    enum : SInt16 { kItemCancel = 1, kItemInterrupt = 2 };

    // Builds the contents in the window: the document's main graph moves
    // into the view's scroll pane; it and the summary bar depend on the
    // map's model ("internet").
    void ITQView(CWindow* window, CTQDoc* doc, CInternet* internet);
    void Dispose() override;

    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    void Activate() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void ChangeSize(const Rect* delta, Boolean redraw) override;

    // The map pane's edge animation.
    void Poll();
    // The scroll bars brought up to date and the summary recounted.
    void Update();

    Boolean IsEditMode();
    void SetEditMode(Boolean edit);
    // Asks (alert 7135) whether to take the lock from its holder; true for
    // Interrupt.
    Boolean ConfirmConsoleAcquireLock(const unsigned char* holder);
    void SetEditPlacardIconID(SInt16 iconID);

    // ---- Poll interval (seconds; 0 "No Polling")
    // The selected item's seconds; 0 without a placard.
    SInt32 GetPollIntervalPopup();
    // The item of those seconds becomes the selection and its text the
    // placard's; seconds no item has change nothing.
    void SetPollIntervalPopup(SInt32 seconds);
    // The model's interval, or 0 when its polling is off.
    void UpdatePollIntervalPopup();
    Boolean IsSmallWindowLayout();

    // ---- Summary bar
    SInt16 GetSummaryHeight();
    void SetSummaryHeight(SInt16 height);
    void ToggleSummaryBar();

    // ---- Look-ups by id ("v%lx", "e%lx"); NULL for anything else
    CVertexPane* FindVertexPtrInstance(const unsigned char* id);
    CEdge* FindEdgePtrInstance(const unsigned char* id);

    void ScrollToDevice(CRouter* device) override;
    void ScrollToVertex(CVertexPane* vertex);
    CInterPaneUtil* GetMapPane() const { return itsMapPane; }
    CSummaryPane* GetSummaryPane() const { return itsSumPane; }
    CPlacard* GetEditPlacard() const { return itsEditPlacard; }
    CPollPopupPlacard* GetPollPlacard() const { return itsPollPlacard; }
    CScrollPane* GetScrollPane() const { return itsScrollPane; }
    // The document's name.
    void GetName(unsigned char* name);

protected:
    ~CTQView() override = default;

private:
    // The map's id in the remote-access server: "g" and the graph's unique
    // id in hexadecimal.
    void GetMapID(unsigned char* id);
    // Switches the poll placard and the scroll bar to the layout the width
    // asks for, when they are in the other.
    void ApplySmallLayout(Boolean redraw);
    // The placard's text from the selected item, in the layout's form.
    void SetPollPlacardText();
    // Moves the scroll pane's top edge by dv, the map keeping its place.
    void MoveScrollPaneTop(SInt16 dv);

    CInterPaneUtil* itsMapPane = nullptr;
    CPlacard* itsEditPlacard = nullptr;
    CPollPopupPlacard* itsPollPlacard = nullptr;
    // The placard and the scroll bar are in the small layout.
    Boolean itsSmallLayout = FALSE;
    CSummaryPane* itsSumPane = nullptr;
    CScrollPane* itsScrollPane = nullptr;
    CTQDoc* itsDoc = nullptr;
    // A discovery began: its status window opens at the next poll.
    Boolean itsDiscoveryWindowDue = FALSE;
    // The map's model, whose poll interval the placard shows.
    CCollaborator* itsModel = nullptr;
};
