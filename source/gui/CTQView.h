// The contents of a map window: the view fills the window and holds the
// summary bar at the top and, below it, a scroll pane showing the map pane
// (the map document's main graph, moved into the window) with the
// edit-mode placard left of the horizontal scroll bar.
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
// The summary bar's chosen device is scrolled to (DeviceScroller). Main
// thread only.
#pragma once

#include "CPane.h"
#include "CSummaryPane.h"

class CInterPaneUtil;
class CInternet;
class CPlacard;
class CScrollPane;
class CTQDoc;
class CVertexPane;
class CWindow;

class CTQView : public CPane, public CSummaryPane::DeviceScroller {
public:
    enum : SInt32 { cmdToggleEditMode = 7006, cmdMakeEditable = 7021, cmdMakeEditable2 = 7022 };
    enum : SInt16 {
        kAlertInterruptLock = 7135,
        kIconBrowse = 3002,
        kIconEdit = 3003,
        kPlacardWidth = 17,
        kPlacardHeight = 16,
        kScrollStep = 20,
        kSummaryHeight = 20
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

    Boolean IsEditMode();
    void SetEditMode(Boolean edit);
    // Asks (alert 7135) whether to take the lock from its holder; true for
    // Interrupt.
    Boolean ConfirmConsoleAcquireLock(const unsigned char* holder);
    void SetEditPlacardIconID(SInt16 iconID);

    void ScrollToDevice(CRouter* device) override;
    void ScrollToVertex(CVertexPane* vertex);
    CInterPaneUtil* GetMapPane() const { return itsMapPane; }
    CSummaryPane* GetSummaryPane() const { return itsSumPane; }
    CPlacard* GetEditPlacard() const { return itsEditPlacard; }
    // The document's name.
    void GetName(unsigned char* name);

protected:
    ~CTQView() override = default;

private:
    // The map's id in the remote-access server: "g" and the graph's unique
    // id in hexadecimal.
    void GetMapID(unsigned char* id);

    CInterPaneUtil* itsMapPane = nullptr;
    CPlacard* itsEditPlacard = nullptr;
    CSummaryPane* itsSumPane = nullptr;
    CScrollPane* itsScrollPane = nullptr;
    CTQDoc* itsDoc = nullptr;
};
