// The GUI program's application object: one instance, made by main and kept
// in gApplication (the framework's end of the chain of command) and, as the
// map documents see their application, in gDaemon.
//
// ITQApp starts everything in one visible order (start-up screen, system
// check, "tq-sleep" to a running daemon, the privileged helper, the server
// core, the saved settings, the one idle chore that polls all monitoring);
// it throws on failure, and main ends the process. Exit stops it again in
// the reverse order and sends "tq-wake" to the daemon last; after a
// start-up that failed before the server core existed it touches nothing.
//
// Maps: at the open-application event the maps of the settings folder's
// "Maps" (and, with preference 1028, of the program's own folder) open, in
// the file system's order; "Maps (Disabled)" is never opened. Every map,
// from the start-up walk, New, Open or a remote client, opens through the
// framework's document paths as a map document in its window (CTQDoc,
// from AllocDocument), polled by the framework with the application; the
// map documents' list (served on the web, counted in the statistics) holds
// the same documents.
//
// Menus: they live in the windows here, so from the open-application event
// on a small window holds the menu bar whenever no other window is up
// (CMenuBarWindow).
//
// Apple events: the framework's, and the program's own 'tQ!r' events
// ('Ntfy' a message to one recipient, 'Rota' the next map to the front,
// 'PrLd' reload the probe definitions). Nothing outside the process can
// send the program's own: they reach it only from inside.
//
// The menu commands, the document list calls, the searches and the look-ups
// by instance id are in CTQApp_Commands.cpp; the rest is in CTQApp.cpp.
// Main thread only.
#pragma once

#include "CGenericApp.h"
#include "CTQDaemonApp.h"
#include "CTQMapDoc.h"
#include "XFile.h"
#include "XWaitSet.h"

class CAppleEvent;
class CChore;
class CDirector;
class CGenericDoc;
class CInternet;
class CLink;
class CList;
class CNetwork;
class CObject;
class CRouter;
class CStripChartWindow;
class CWatchDogTimer;

class CTQApp : public CGenericApp, public CTQDaemonApp {
public:
    // The map files the start-up walk and the Open command accept: the
    // program's own creator and map types, and the map name suffixes.
    static const char* const kMapFileTypes;
    // The program's creator code.
    static const OSType kCreator;

    // ---- Start and stop
    virtual void ITQApp();
    void Dispose() override;
    void Exit() override;
    void Quit() override;
    // One turn of all monitoring; the idle chore calls it.
    void Poll() override;
    // In this turn's Poll, the maps' models have no work (their documents
    // leave them unpolled); FALSE outside it.
    static Boolean ModelsAreQuiet() { return sModelsQuiet; }
    // False when the program cannot run here (it has told the user why).
    static Boolean CheckSystemRequirements();
    // Blocking name look-ups end when the user types Ctrl+. (or Escape).
    static void InitDNRAbortFunc();
    // True when quitting may go on (asks when preference 1026 is on and a
    // map is open).
    virtual Boolean ConfirmQuitting();

    // ---- Apple events
    void DoAppleEvent(CAppleEvent* appleEvent) override;
    void DoOpenOrPrintDocEvent(CAppleEvent* appleEvent) override;
    virtual void DoOpenAppAppleEvent();
    virtual void DoReopenAppAppleEvent() {}
    virtual void DoNotifyAppleEvent(CAppleEvent* appleEvent);
    virtual void DoRotateMapAppleEvent(CAppleEvent* appleEvent);
    virtual void DoReloadProbesAppleEvent(CAppleEvent* appleEvent);
    // Goes on with the start after the privileged helper was authorised
    // (command 221097).
    virtual void DoResumeStartingUp();
    // Opens the start-up maps; answers how many entries the walks accepted
    // (an alias to a folder counts, though it opens nothing).
    virtual SInt16 OpenStartupItems();

    // ---- Menus and commands
    void SetUpMenus() override;
    void UpdateMenus() override;
    void DoCommand(SInt32 theCommand) override;
    void ActivateDirector(CDirector* director) override;
    virtual void SetEditModeMenuBar(Boolean edit);
    virtual Boolean IsEditModeMenuBar();
    void DoAbout() override;
    void DoShowDebug() override;
    void DoHideDebug() override;
    virtual void UpdateEventLogMenu();
    // Opens the URL of item 1 of the string list in the web browser.
    void DoLaunchURL(SInt16 listID);

    // ---- Documents
    CDocument* AllocDocument(OSType fileType) override;
    // The framework's: a new map, and a file opened as a map (an install
    // cache is unpacked instead, and NULL answered).
    CDirectorOwner* CreateDocument() override;
    CDirectorOwner* OpenDocument(XFile* file) override;
    // Unpacks an install cache of probe files and web pages.
    virtual void ExpandInstallCache(XFile* file);
    void AddDocument(CDirector* doc) override;
    void RemoveDocument(CDirector* doc) override;
    void ChangeDocument(CDirector* doc) override;
    virtual void DoGetRouterInfo(CRouter* router);
    virtual void DoGetNetworkInfo(CNetwork* network);
    // The map whose network model it is, or NULL.
    virtual CTQMapDoc* FindInternet(CInternet* internet);

    // ---- Finding across maps
    virtual void DoFind();
    virtual void DoFindAgain();
    virtual void DoFindInNextMap(Boolean next);
    typedef Boolean (*FindTest)(CObject* doc, SInt32 data);
    // The first document, from the front one (next false) or the one after
    // it (next true), that passes the test; NULL when none does.
    CGenericDoc* FindDocumentFrontFirst(Boolean next, FindTest test, SInt32 data);

    // ---- Look-ups by instance id (web and remote-access servers)
    CRouter* FindRouterInstance(const unsigned char* id);
    CLink* FindLinkInstance(const unsigned char* id);
    CNetwork* FindNetworkInstance(const unsigned char* id);
    CTQMapDoc* FindDocumentInstance(const unsigned char* id) override;
    // "<map id>:<chart title>"; NULL without a ":".
    CStripChartWindow* FindChartInstance(const unsigned char* text);

    // ---- The map documents' view of their application
    // Through the framework's CreateDocument and OpenDocument: a map
    // document with its window.
    CTQMapDoc* CreateMapDocument() override;
    CTQMapDoc* OpenMapDocument(XFile* file) override;
    void AddMapDocument(CTQMapDoc* doc) override;
    void RemoveMapDocument(CTQMapDoc* doc) override;
    CTQMapDoc* FindDocument1(DocTest test, void* data) override;
    void DoForDocuments1(DocFunc function, void* data) override;
    // The program never sleeps: the daemon does while it runs.
    Boolean IsSleeping() const override { return FALSE; }
    void DaemonSleep() override {}
    void DaemonWakeUp() override {}

    // ---- The map documents' list
    SInt32 CountMapDocuments() const;

protected:
    ~CTQApp() override = default;

    // Closes and forgets every one (at exit).
    void CloseMapDocuments();
    // Before each poll of the server core and the maps: which of their
    // sockets hold something (a poll that does not wait), and until when
    // none of them has work unless a socket becomes ready.
    void SeeReadySockets();

    CWatchDogTimer* itsWatchDog = nullptr;
    // The look of SeeReadySockets, kept from turn to turn.
    XWaitSet itsReadySockets{0, 0};
    // The tick by which the server core and the maps are polled again
    // whatever else happens, and the longest they wait for it: a part
    // whose work comes due without a tick of its own (none should) is
    // late by at most that.
    UInt32 itsModelsDueTick = 0;
    enum : UInt32 { kModelsQuietTicks = 15 };
    static Boolean sModelsQuiet;
    Boolean itsEditModeMenuBar = FALSE;
    // The map documents, in the order they opened.
    CList* itsMapDocuments = nullptr;
    // From the open-application event on, the menu bar never goes with
    // the last window (CMenuBarWindow).
    Boolean itsMenuBarKept = FALSE;
    // The idle chore that polls (the application does not own its idle
    // chores).
    CChore* itsPollChore = nullptr;
};

// The visitor of the start-up walk: opens every entry of one folder that is
// a map file (by type or suffix, or by the map file's first bytes), not a
// folder and not hidden; a symbolic link counts as the entry it leads to,
// and one that leads to a folder is counted but opens nothing. An exception
// from opening a map ends the walk.
class MyStartupIter : public XFileVisitor {
public:
    explicit MyStartupIter(CTQApp* app);
    Boolean Visit(XFile* file) override;
    // The entries taken so far.
    SInt16 GetCount() const { return itsCount; }
    // By the name's suffix or the first bytes.
    static Boolean IsMapFile(XFile* file);

private:
    CTQApp* itsApp;
    SInt16 itsCount = 0;
};
