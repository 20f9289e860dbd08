// The document handle: the one way server code (map files, the remote-access
// and web servers, notifications, chart data) reaches an open map document.
//
// A small value, copied freely, that names one open document of the
// application object gDaemon, or none. It owns nothing: the document
// belongs to the application and goes away when it closes.
//
// Every operation of a handle asserts that it holds a document ("itsDoc")
// and forwards to it; what exists only with windows does nothing or answers
// "none" here. Callers holding a name from outside (a remote request, a
// URL) test Exists() after the search and before any other use, so that no
// request reaches the assertion. A search that finds nothing gives an empty
// handle; an absent application object is an assertion ("gDaemon").
//
// File operations return 0 or a 16-bit error code and never throw: a
// caught exception is logged and its code returned. While one runs,
// gInRemoteEventHandler is true, so that the document knows the request
// came from a handle and asks no questions; it gets its old value back
// when the operation ends, however it ends.
#pragma once

#include "CObject.h"
#include "LongRect.h"
#include "XGeometry.h"
#include "XTypes.h"

class CDirectorOwner;
class CEdge;
class CGraphPane;
class CInternet;
class CLink;
class CNetwork;
class CRouter;
class CStreamAccessList;
class CStripChartWindow;
class CTQMapDoc;
class CVertexPane;
class CWebStream;
class XFile;

class RTQDoc {
public:
    typedef Boolean (*DocTest)(RTQDoc doc, void* data);
    typedef void (*DocFunc)(RTQDoc doc, void* data);

    static inline Boolean gInRemoteEventHandler = FALSE;

    RTQDoc() = default;
    explicit RTQDoc(CTQMapDoc* doc) : itsDoc(doc) {}
    // The open map with this document name ("name" asserted).
    explicit RTQDoc(const unsigned char* name);
    // The first open map whose main graph has this unique graph ID; a
    // document without a main graph is an assertion ("graph").
    explicit RTQDoc(UInt32 graphID);
    // The first open map whose file is this file ("file" asserted).
    explicit RTQDoc(const XFile* file);
    // The first open map for which predicate(handle, data) answers true.
    RTQDoc(DocTest predicate, void* data);
    // Calls function(handle, data) for every open map, in document order.
    static void DoForDocuments1(DocFunc function, void* data);

    Boolean Exists() const { return itsDoc != nullptr; }
    bool operator==(const RTQDoc& other) const { return itsDoc == other.itsDoc; }

    CDirectorOwner* AsDirectorOwner() const;
    CTQMapDoc* AsTQDoc() const;
    CInternet* GetInternet() const;
    CGraphPane* GetMainGraph() const;
    void GetName(unsigned char* name) const;
    // "graph" asserted.
    UInt32 GetUniqueGraphID() const;
    // The graph's text form exists only with windows: always empty here.
    void GetGraphID(unsigned char* text) const;
    CStreamAccessList* GetWebAccessList() const;
    CStreamAccessList* GetTarnAccessList() const;
    void GetWebFolderName(unsigned char* name) const;
    void SetWebFolderName(const unsigned char* name) const;
    Boolean GetDirtyBit() const;
    void SetDirtyBit() const;
    // Counts the document's last unique ID up by one and returns the new
    // value.
    UInt32 AssignUniqueID() const;
    UInt32 GetLastUniqueID() const;
    void SetLastUniqueID(UInt32 id) const;

    CVertexPane* FindVertexPtrInstance(const unsigned char* name) const;
    CEdge* FindEdgePtrInstance(const unsigned char* name) const;
    CRouter* FindRouterPtrInstance(const unsigned char* name) const;
    CLink* FindLinkPtrInstance(const unsigned char* name) const;
    CNetwork* FindNetworkPtrInstance(const unsigned char* name) const;
    CRouter* FindRouterInstance(const unsigned char* name) const;
    CLink* FindLinkInstance(const unsigned char* name) const;
    CNetwork* FindNetworkInstance(const unsigned char* name) const;
    CStripChartWindow* FindChartByTitle(const unsigned char* title) const;
    CStripChartWindow* FindChartByID(UInt32 id) const;
    // Chart windows exist only with windows: always NULL here.
    CStripChartWindow* GetNthChartWindow(SInt32 n) const;
    void DoForChartWindows1(CObjectFunc1 function, void* data) const;
    // A new chart of the document (the map file reads its settings into
    // it); NULL when the document keeps no charts.
    CStripChartWindow* NewChartWindow() const;
    Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method) const;
    Boolean IsUsingColorDefinitions() const;
    void ApplyBackgroundColor(Boolean useColorDefinitions) const;

    // The window extras of the map file: the window's content rectangle,
    // the scroll position and the printer record (a new handle the caller
    // disposes). A document without a window reads them as zero or none
    // and ignores what it is given.
    void GetWindowRectanglePref(Rect* rect) const;
    void SetWindowRectanglePref(const Rect* rect) const;
    void GetGraphPositionPref(LongPt* position) const;
    void SetGraphPositionPref(const LongPt* position) const;
    Handle GetPrinterRecord() const;
    void SetPrinterRecord(Handle record) const;
    // The notification and information windows are the document's (none
    // in a document without windows).
    void DoEditUsers(CRouter* router) const;
    void DoGetRouterInfo(CRouter* router) const;
    void DoGetNetworkInfo(CNetwork* network) const;
    void ConsoleLockReleased() const;

    Boolean HasFile() const;
    void GetFile(XFile* file) const;

    // File operations (see above). NewFile: -50 when no document was made.
    // OpenFile: -43 when none was opened ("file" asserted). SaveFile: -1
    // when the document has no file. SaveFileAs saves as a map document
    // ('tQdd'). CloseFile closes without asking and empties the handle
    // (kept when the closing throws). RenameFile: what the document reports.
    static OSErr NewFile(RTQDoc* out);
    static OSErr OpenFile(XFile* file, RTQDoc* out);
    OSErr SaveFile() const;
    OSErr SaveFileAs(XFile* file) const;
    OSErr CloseFile();
    OSErr RenameFile(const unsigned char* name) const;

private:
    CTQMapDoc* Doc() const;

    CTQMapDoc* itsDoc = nullptr;
};
