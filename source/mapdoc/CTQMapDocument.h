// One open map of the daemon: its file, its model (CInternet) and its main
// graph (CInternetPane), kept without any window.
//
// Made only by the application object (CreateMapDocument, OpenMapDocument, the
// placeholder of a reload), which owns it: the initialiser adds the
// document to the application's list and Dispose removes it. The document
// owns its model, graph, file, both access lists and the charts its map
// file holds; Dispose writes "Closing map" for a map that opened (not for
// one whose open failed or was given up) and disposes them, saving
// nothing (a map is saved only when a remote client asks for it).
//
// NewFile and OpenFile give the document a model and graph, tie the model
// to the event-line dispatcher (its status changes become event lines) and
// to the packet and trap dispatchers (replies and traps reach its devices),
// and write "Opening map" as they begin. File errors pass to the caller as
// exceptions; a failed safe save leaves the old file as it was. Look-ups
// by identifier take outside text and answer NULL for anything malformed.
//
// The web method "*map.png" (any case) answers the map's picture as PNG,
// "*map.jpeg" the same pixels as JPEG (the pages name it for browsers that
// do not say they take PNG): the whole map, or with the parameter
// "context" naming a device of this map that device and its neighbours;
// the reply stream sends its error picture when no picture can be written.
// The forms a window-less map does not make ("*map.pict", "*devices.xls",
// "*links.xls") are not found, so the client gets a reply.
//
// Remote clients' map lists hear of the map (gTarnDispatcher's
// TarnMapChanged) once the application has opened or made it
// (AnnounceOpened), when it is renamed, and when it closes, if they heard
// of it opening; a map whose opening failed is never announced.
//
// "*imagemap.html" answers the AREA lines of the picture's image map;
// "*map.xml" the map XML of every vertex and edge.
//
// Not here yet: charts beyond what the map file keeps. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CDirectorOwner.h"
#include "CTQMapDoc.h"
#include "LongRect.h"

class CInternetPane;
class CStream;
class CTQDaemonApp;
class CTQFile;
class CVertexPane;

class XWaitSet;
class CTQMapDocument : public CDirectorOwner, public CTQMapDoc {
public:
    // The application must exist.
    void ITQMapDocument(CTQDaemonApp* app);
    // A new untitled map of the application, announced; when making its
    // model throws, the half-made document is disposed and the error
    // passes on.
    static CTQMapDocument* CreateUntitled(CTQDaemonApp* app);
    // An empty untitled map that keeps the application's list from going
    // empty while a reload closes and reopens the maps: no map anyone
    // opens, so it writes no event line and no map list hears of it.
    static CTQMapDocument* CreatePlaceholder(CTQDaemonApp* app);
    void Dispose() override;
    CDirectorOwner* AsDirectorOwner() override { return this; }

    // --- Files
    // An untitled map with an empty model.
    void NewFile();
    // Reads the map file into the document; passes any error on.
    void OpenFile(XFile* file);
    void SaveMap() override;
    // Saves under another file (made when missing); the type is kept for
    // the callers, this file system has no place for it.
    void SaveMapAs(XFile* file, OSType type) override;
    // Rewrites the window extras behind the main part of the map's file
    // (CTQFile::SaveExtraInfo: a new file put in the old one's place);
    // nothing without a file. Never throws.
    void SaveExtraInfo();
    // True when the map's file was read in an older format.
    Boolean IsFormatOldVersion() const;
    // Copies the map's file into the backup folder (CTQFile's); errors are
    // logged.
    void SaveBackupCopy();
    // Closes the file, if any, and disposes the document; nothing saved.
    Boolean Close(Boolean quitting) override;
    // Renames the file on disk; 0, or nothing to do without a file.
    OSErr RenameFile(const unsigned char* name) override;
    // Told to the main graph's dependents (the map views).
    void ConsoleLockReleased() override;
    void GetName(unsigned char* name) override;
    Boolean HasFile() override { return itsFile != nullptr; }
    // The document must have a file ("itsFile").
    void GetFile(XFile* file) override;
    Boolean SameFile(const XFile* file);

    // --- Model
    CInternet* GetInternet() override { return itsInternet; }
    CGraphPane* GetMainGraph() override;
    UInt32 GetUniqueGraphID() override;
    void Poll();
    void AddWaits(XWaitSet& wait) const;
    Boolean GetChanged() override { return itsChanged; }
    void SetChanged() override;
    void ClearChanged() { itsChanged = FALSE; }
    UInt32 AssignUniqueID() { return ++itsLastUniqueID; }
    UInt32 GetLastUniqueID() override { return itsLastUniqueID; }
    void SetLastUniqueID(UInt32 id) override { itsLastUniqueID = id; }

    // --- Access lists and web folder
    CStreamAccessList* GetWebAccessList() override;
    CStreamAccessList* GetTarnAccessList() override;
    void GetWebFolderName(unsigned char* name) override;
    // A longer name is cut to 63 bytes.
    void SetWebFolderName(const unsigned char* name) override;

    // --- Look-ups ("v%lx" and "e%lx" name a vertex or edge of the main
    // graph by its identity, the object's counter of the map XML, as the
    // map's web pages and remote clients write them; never an address).
    static void VertexIdentifier(const CVertexPane* vertex, unsigned char* out);
    static void EdgeIdentifier(const CEdge* edge, unsigned char* out);
    // The identity "v%lx" or "e%lx" names after its letter: the letter,
    // then 1 to 8 hexadecimal digits of either case; 0 for anything else.
    // The number is only compared with the graph's objects' identities.
    static UInt32 ParseIdentity(const unsigned char* name, char letter);
    CVertexPane* FindVertexPtrInstance(const unsigned char* name) override;
    CEdge* FindEdgePtrInstance(const unsigned char* name) override;
    CRouter* FindRouterPtrInstance(const unsigned char* name) override;
    CLink* FindLinkPtrInstance(const unsigned char* name) override;
    CNetwork* FindNetworkPtrInstance(const unsigned char* name) override;
    CRouter* FindRouterInstance(const unsigned char* name) override;
    CLink* FindLinkInstance(const unsigned char* name) override;
    CNetwork* FindNetworkInstance(const unsigned char* name) override;

    // --- Charts the map file holds, in file order
    CStripChartWindow* FindChartByTitle(const unsigned char* title) override;
    CStripChartWindow* FindChartByID(UInt32 id) override;
    void DoForChartWindows1(CObjectFunc1 function, void* data) override;
    CStripChartWindow* NewChartWindow() override;
    // A chart closed for good: out of the list, disposed.
    void DisposeChartWindow(CStripChartWindow* chart);

    // --- Web
    Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method) override;
    Boolean IsUsingColorDefinitions() override;
    void ApplyBackgroundColor(Boolean useColorDefinitions) override;

    // --- Window extras of the map file
    // The document whose window shows this map answers them (the GUI's
    // map document, which names itself here and takes itself back before
    // it goes). Without one (the daemon's) the map keeps the window's
    // rectangle and scroll position its file gave (none and (0, 0) for a
    // new map) and writes them back as they were: its graph's frame is the
    // part of the map that window shows (CGraphPane::ShowWindowArea), so a
    // device or network it adds is placed where the map's window will show
    // it. The printer record reads as none.
    void SetWindowDocument(CTQMapDoc* windowDoc) { itsWindowDoc = windowDoc; }
    void GetWindowRectanglePref(Rect* rect) override;
    void SetWindowRectanglePref(const Rect* rect) override;
    void GetGraphPositionPref(LongPt* position) override;
    void SetGraphPositionPref(const LongPt* position) override;
    Handle GetPrinterRecord() override;
    void SetPrinterRecord(Handle record) override;
    // So are the information windows of the map's devices and networks.
    void DoGetRouterInfo(CRouter* router) override;
    void DoGetNetworkInfo(CNetwork* network) override;
    void DoEditUsers(CRouter* router) override;

    // A chart keeps no provider that has left the map.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    void LogOpenDocument();
    void LogCloseDocument();
    // The map is open: remote clients' map lists are told.
    void AnnounceOpened();

    // --- Pictures for the web
    // The vertex's frame joined with the frames of the vertices its edges
    // lead to, in the canvas's coordinates.
    static void GetContextArea(CVertexPane* vertex, LongRect* area);
    // The AREA lines of the whole map picture's image map (no MAP
    // element): one RECT per visible device vertex, then per visible
    // network vertex with a page, then one POLY per visible link edge
    // around its drawn line, each line ended by a carriage return alone,
    // in the picture's coordinates. Vertices and edges whose object is
    // gone are left out.
    static void WriteImageMap(CInternetPane* graph, CStream* out);

    // The map's web methods, one by one, for the GUI's document, which
    // chooses them by its own table (the daemon's is DoHTMLMethod's). Each
    // needs the map's graph.
    //
    // The map's picture as PNG, or as JPEG: with useContext and a parameter
    // "context" naming a device of this map, that device and its
    // neighbours; else the whole map.
    void DoHTMLMethod_MapPicture(CWebStream* stream, Boolean jpeg, Boolean useContext);
    // An HTML header, then the image map (WriteImageMap) through the reply
    // with raw output on; the reply's raw output is put back however the
    // method ends.
    void DoHTMLMethod_MapMap(CWebStream* stream);
    // The map XML of every object, unlocked and without a title, after the
    // XML header and the declaration.
    void DoHTMLMethod_MapXML(CWebStream* stream);
    // The spreadsheet header, raw output on, then the model's table of
    // devices or of links (CInternet::SaveDevicesXLS, SaveLinksXLS).
    void DoHTMLMethod_DevicesXLS(CWebStream* stream);
    void DoHTMLMethod_LinksXLS(CWebStream* stream);

protected:
    ~CTQMapDocument() override = default;

private:
    // An untitled map with an empty model, disposed again when making it
    // throws.
    static CTQMapDocument* CreateEmpty(CTQDaemonApp* app, Boolean placeholder);
    void ForgetMap();
    void MakeMapAndGraph();
    UInt32 NewGraphID();
    void ConnectMap();
    void SafeWriteFile();
    void WriteAndClose();
    // Tells the map lists of remote clients (a CTarnDispatcher::MapChange);
    // an error is logged, never passed on.
    void TellMapLists(SInt32 kind);
    // The graph's frame from the window extras (no window document).
    void ShowWindowArea();

    CTQDaemonApp* itsApplication = nullptr;
    CInternet* itsInternet = nullptr;
    CInternetPane* itsMainGraph = nullptr;
    CTQFile* itsFile = nullptr;
    CStreamAccessList* itsWebAccessList = nullptr;
    unsigned char itsWebFolderName[64] = {};
    CStreamAccessList* itsTarnAccessList = nullptr;
    UInt32 itsLastUniqueID = 0;
    Boolean itsChanged = FALSE;
    Boolean itsAnnounced = FALSE;
    // Its NewFile or OpenFile ended well: closing it is an event line.
    Boolean itsOpened = FALSE;
    // The reload's placeholder, which writes no event line.
    Boolean itsPlaceholder = FALSE;
    CTQMapDoc* itsWindowDoc = nullptr;
    Rect itsWindowRect = {0, 0, 0, 0};
    LongPt itsGraphPosition = {0, 0};
    std::vector<CStripChartWindow*> itsCharts;
};
