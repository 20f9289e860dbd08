// One open map of the GUI program: a framework document (CGenericDoc) with
// a window, the changed flag and the document commands, around the map
// document body (CTQMapDocument) that holds the file, the model, the main
// graph, the access lists and the web folder, and answers every look-up.
// Each map call of CTQMapDoc is handed to the body.
//
// The body is made by the initialiser; the document takes its place among
// the application's map documents, so remote clients and web pages reach
// the map through the document (a remote close closes the window too), and
// the document polls the body with its own poll. The document disposes the
// body last.
//
// Saving goes through the body's safe save (a new file beside the old one,
// exchanged with it in one step); a map read in an older format is copied
// into "Old Maps" first. The changed flag is the document's own or the
// body's (set by the model through the document handle); a save or a read
// clears both.
//
// Closing: with preference 1027 on, a saved map with devices asks (alert
// 7105) before it stops being monitored; a changed map, an empty one or
// quitting go to the save-changes question instead; a close a remote
// client orders asks nothing. When closing goes on, the window extras are
// written behind the map's main part even when the user declined to save
// the map (a safe save of its own: the main part on disk stays as it was).
//
// The window: BuildWindow is the one seam where the document's window is
// made: the framework's document window titled with the map's name, filled
// by the map view (CTQView), which takes the body's map pane into it. When
// a remote administrator takes the console's edit lock, the view leaves
// edit mode.
//
// The window extras of the map's file are this document's: the body hands
// them here. The window's content rectangle and the map's scroll position
// read from a file are kept until the window is built and then applied: a
// rectangle that would leave the window's title strip off the screens (a
// map last shown on a screen that is gone) leaves the window where the
// framework placed it. The printer record becomes the document's printer
// at once; a record that is not ours leaves the default settings. Main
// thread only.
#pragma once

#include <vector>

#include "CChore.h"
#include "CGenericDoc.h"
#include "CTQMapDoc.h"

class CChartWindowDirector;
class CColorDefinitions;
class CDeviceUserWindow;
class CLink;
class CLinkPopupWindow;
class CNetPopupWindow;
class CNetworkInfoDialog;
class CNodeAddr;
class CNodePopupWindow;
class CRouterInfoDialog;
class CTQDaemonApp;
class CTQMapDocument;
class CTQView;

class CTQDoc : public CGenericDoc, public CTQMapDoc {
public:
    static constexpr OSType kFileType = FourCC("tQdd");
    enum : SInt16 { kAlertConfirmClose = 7105, kAlertSinglePage = 7106 };
    enum : SInt32 {
        kPrefConfirmClose = 1027,
        cmdTogglePolling = 7002,
        cmdAutoDiscover = 7008,
        cmdChangePollInterval = 7011,
        cmdExportMenu = 7015,
        cmdExportPicture = 7016,
        cmdExportNameTable = 7017,
        cmdExportSpreadsheet = 7018,
        cmdDocSettings = 7014,
        cmdDefaultNotification = 7026,
        // The window's summary-bar button.
        cmdToggleSummaryBar = 0x22220001,
        // Window > Charts (the submenu, 147) and its Show Charts and Hide
        // Charts.
        cmdChartsMenu = 5110,
        cmdShowCharts = 5111,
        cmdHideCharts = 5112
    };
    // The Charts menu: Show Charts, Hide Charts, a line, then one item a
    // chart of the map.
    enum : SInt16 { kChartsMenu = 147, kChartsMenuFixedItems = 3 };
    // The smallest window, and the steps its size changes by.
    enum : SInt16 { kMinWindowWidth = 147, kMinWindowHeight = 85, kWindowSizeStep = 5 };

    // The application must also be the map documents' (a CTQDaemonApp).
    void IGenericDoc(CGenericApp* app) override;
    void Dispose() override;
    CDirectorOwner* AsDirectorOwner() override { return this; }
    CTQMapDocument* GetBody() const { return itsBody; }
    // The window's contents; NULL before the window is built.
    CTQView* GetView() const { return itsView; }

    // ---- Files
    void NewFile() override;
    // A new map made by the user opens in edit mode and offers its
    // auto-discovery: command 7008 goes to the command target once the
    // map's window is active, unless the program is in the background or
    // the Option key is held. A map a remote client made gets neither.
    void BeginNewMap();
    // The map's window is active and the top window.
    Boolean IsActiveInFront();
    // The body reads the file; then the window.
    void OpenFile(XFile* file) override;
    Boolean DoSave() override;
    Boolean DoSaveAs(XFile* file, OSType fileType) override;
    Boolean ConfirmClose(Boolean quitting) override;
    Boolean Close(Boolean quitting) override;
    Boolean HasFile() override;
    void GetFile(XFile* file) override;
    void GetName(unsigned char* name) override;
    Boolean SameFile(const XFile* file) override;
    OSErr RenameFile(const unsigned char* name) override;
    void SaveMap() override { DoSave(); }
    void SaveMapAs(XFile* file, OSType type) override { DoSaveAs(file, type); }

    // ---- Changed flag
    Boolean GetChanged() override;
    void SetChanged(Boolean isChanged) override;
    void SetChanged() override { SetChanged(TRUE); }

    // ---- Window and commands
    // The window is a CTQWindow.
    CWindow* AllocWindow() override;
    void BuildWindow() override;
    // Hands the gopher role to the map pane, then polls the model and the
    // view.
    void Poll() override;
    // The window content that shows the whole map with its scroll bars and
    // the summary bar, at 0,0 (the map is scrolled to its content's top
    // left, without drawing).
    virtual void GetOptimalWindowSize(Rect* r);
    // Command 7011: the seconds chosen in the view's placard become the
    // model's interval (0 switches polling off); the map is changed.
    virtual void ChangePollInterval();
    // The view's placard shows the model's interval.
    void UpdatePollIntPopup();
    // Command 7008: after a running discovery of the map ended (the user
    // is asked), the auto-discovery dialog for the map's pane.
    virtual void DoAutoDiscover();
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    // Debug command 2010: the map's counts of vertices, edges, selected
    // and hidden ones, devices, networks and links into the debug log, then
    // the model's own statistics.
    void PrintDocInfo() override;
    // With Option held, first tells how to print the map on one page.
    virtual void DoPageSetup();
    virtual void DoPrint();
    // The percentage that prints a map of the given printed size on one
    // page of the given size (larger side onto larger side, truncated), and
    // whether the page must be turned for it; the map's larger side must
    // be positive ("printMax > 0").
    static SInt32 SinglePageScale(SInt32 mapWidth, SInt32 mapHeight, SInt32 pageWidth, SInt32 pageHeight,
                                  Boolean* turnPage);

    // ---- The map's floating windows (charts, status windows): they show
    // while the map's window is active and hide while another window is
    // in front, or while another program is (its window goes inactive and
    // no window of this program takes over).
    void Activate() override;
    void Deactivate() override;
    void RemoveDirector(CDirector* director) override;
    // Every floating window of the map that shows is hidden, and kept in
    // mind for ShowFloaters; while a modal window in front of the map's
    // own window (a dialog of the map) is up they stay, only inactive.
    void HideFloaters();
    // The floating windows HideFloaters took show again and are active,
    // but for a chart marked hidden meanwhile.
    void ShowFloaters();

    // ---- Charts: Window > Charts lists them in the map's order ("<Unnamed
    // Chart>" for an empty title), checked while shown; an item shows a
    // hidden chart and hides a shown one. Show Charts (enabled while some
    // chart is hidden) shows every chart, Hide Charts (while some shows)
    // hides every one; both mark the map changed, which keeps the marks.
    void UpdateChartMenu();
    void DoChartShowAll();
    void DoChartHideAll();
    // The window of the map's n-th chart (from 1); NULL when none.
    CChartWindowDirector* GetNthChartWindow(SInt16 n);

    // ---- Exports (File > Export as; see CTQDoc_Export.cpp)
    // Each asks where to write, with the map's name and the export's
    // suffix as the default name (".png", ".ep", ".xls"); nothing is
    // written when the user cancels.
    virtual void DoExportPicture();
    virtual void DoExportNameTable();
    virtual void DoExportSpreadsheet();
    // Each replaces the file by a safe save: the older file stays whole
    // when writing fails, and a longer older file leaves nothing behind.
    // The picture: the map's content area as PNG, the bytes of the web's
    // "*map.png"; an encoder error is thrown.
    virtual void DoSavePicture(XFile* file);
    // The name table: each device's address and names.
    virtual void DoSaveNameTable(XFile* file);
    // The devices table, "\r", then the links table, tab-separated.
    virtual void DoSaveSpreadsheet(XFile* file);

    // ---- Finding
    // The next search of the map starts at its first vertex.
    virtual void FindReset();
    // The next visible vertex whose label or resolved name holds text, or
    // whose device has the address; NULL when none is left.
    virtual CVertexPane* FindNext(const unsigned char* text, CNodeAddr* address);
    // Makes the vertex the map's only selection (the view scrolls to it).
    virtual void ScrollToVertex(CVertexPane* vertex);

    // ---- Status windows of the map's objects: the document's window of
    // that object when it has one (*existed TRUE), else a new one.
    CNodePopupWindow* OpenNodePopupWindow(CRouter* router, Boolean* existed);
    CLinkPopupWindow* OpenLinkPopupWindow(CLink* link, Boolean* existed);
    CNetPopupWindow* OpenNetPopupWindow(CNetwork* net, Boolean* existed);

    // ---- Handed to the body
    CInternet* GetInternet() override;
    CGraphPane* GetMainGraph() override;
    UInt32 GetUniqueGraphID() override;
    CStreamAccessList* GetWebAccessList() override;
    CStreamAccessList* GetTarnAccessList() override;
    void GetWebFolderName(unsigned char* name) override;
    void SetWebFolderName(const unsigned char* name) override;
    UInt32 GetLastUniqueID() override;
    void SetLastUniqueID(UInt32 id) override;
    UInt32 AssignUniqueID();
    CVertexPane* FindVertexPtrInstance(const unsigned char* name) override;
    CEdge* FindEdgePtrInstance(const unsigned char* name) override;
    CRouter* FindRouterPtrInstance(const unsigned char* name) override;
    CLink* FindLinkPtrInstance(const unsigned char* name) override;
    CNetwork* FindNetworkPtrInstance(const unsigned char* name) override;
    CRouter* FindRouterInstance(const unsigned char* name) override;
    CLink* FindLinkInstance(const unsigned char* name) override;
    CNetwork* FindNetworkInstance(const unsigned char* name) override;
    CStripChartWindow* FindChartByTitle(const unsigned char* title) override;
    CStripChartWindow* FindChartByID(UInt32 id) override;
    void DoForChartWindows1(CObjectFunc1 function, void* data) override;
    CStripChartWindow* NewChartWindow() override;
    Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method) override;
    Boolean IsUsingColorDefinitions() override;
    // The window's content colour becomes the background of the map's
    // colours (its own or the program's, whichever it uses); with redraw,
    // the map pane is told too.
    void ApplyBackgroundColor(Boolean redraw) override;
    void ConsoleLockReleased() override;

    // ---- Map settings (Edit > Map Settings..., 7014)
    // The map settings dialog for this map.
    virtual void DoDocSettings();
    // The map's own colour table (kept also while the map draws with the
    // program's colours), and whether it draws with it.
    CColorDefinitions* GetPrivateColorDefinitions();
    void SetUsingColorDefinitions(Boolean on);
    // The map's background picture, a file of the custom icon folder;
    // FALSE without one.
    Boolean GetBackgroundImage(XFile* file);
    // NULL removes the picture. A file of another folder is copied into
    // the custom icon folder first, under a new name beside a file of its
    // name that holds other bytes; a failed copy is thrown and leaves the
    // map as it was.
    void SetBackgroundImage(const XFile* file);

    // ---- Information windows of the map's devices and networks: the one
    // showing the object comes to the front, else a new one opens.
    void DoGetRouterInfo(CRouter* router) override;
    void DoGetNetworkInfo(CNetwork* network) override;
    // The open window showing the device or network; NULL when none.
    CRouterInfoDialog* FindRouterInfo(CRouter* router);
    CNetworkInfoDialog* FindNetworkInfo(CNetwork* network);
    // The device's notification window, or (NULL) the one of the map's
    // default list for new devices: the open one comes to the front, else
    // a new one opens.
    void DoEditUsers(CRouter* router) override;
    virtual void DoEditDefaultUsers();
    // The open notification window of the device (NULL: of the defaults);
    // NULL when none.
    CDeviceUserWindow* FindDeviceUserWindow(CRouter* router);

    // ---- Window extras of the map file (see above)
    void GetWindowRectanglePref(Rect* rect) override;
    void SetWindowRectanglePref(const Rect* rect) override;
    void GetGraphPositionPref(LongPt* position) override;
    void SetGraphPositionPref(const LongPt* position) override;
    Handle GetPrinterRecord() override;
    void SetPrinterRecord(Handle record) override;

protected:
    ~CTQDoc() override = default;

private:
    // The put-file chooser, suggesting the map's name with the suffix;
    // false when the user cancels.
    Boolean ChooseExportFile(const char* suffix, XFile* file);
    // The body's file's name into the window title and the Window menu.
    void TakeBodyName();
    // Scrolls the map to the position its file gave, without drawing.
    void ApplyFileGraphPosition();
    // Show Charts, Hide Charts and the Charts menu's items; FALSE for
    // another command.
    Boolean DoChartCommand(SInt32 theCommand);

    CTQMapDocument* itsBody = nullptr;
    CTQView* itsView = nullptr;
    CTQDaemonApp* itsMaps = nullptr;
    // The extras the map's file gave, for the window still to be built.
    Rect itsFileWindowRect = {0, 0, 0, 0};
    LongPt itsFileGraphPosition = {0, 0};
    Boolean itsHasFileGraphPosition = FALSE;
    // The auto-discovery offer of a new map, made at its window's first
    // activation.
    Boolean itsDiscoveryOfferDue = FALSE;
    // The floating windows HideFloaters hid or made inactive, for
    // ShowFloaters.
    std::vector<CDirector*> itsHiddenFloaters;
};

// Sends a new map's auto-discovery offer after the idle turn that found
// its window active, when the map is still the active window in front.
class CDiscoveryOfferChore : public CChore {
public:
    void IDiscoveryOfferChore(CTQDoc* doc) { itsDoc = doc; }
    void Perform(SInt32* maxSleep) override;

protected:
    ~CDiscoveryOfferChore() override = default;

private:
    CTQDoc* itsDoc = nullptr;
};
