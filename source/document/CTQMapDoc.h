// A map document as the document handle sees it: one open map, its model
// and main graph, its access lists and web folder, its unique-ID counter,
// its look-ups by name and its file.
//
// An interface only: each program's map document implements it beside its
// own place in the chain of command, which AsDirectorOwner answers (the
// document object itself). The application object (CTQDaemonApp) owns every
// document. AsDirectorOwner()->Close(FALSE) closes the document without
// asking and disposes it: no pointer to it may be used afterwards. The file
// operations may throw; the document handle turns what they throw into
// error codes.
//
// The window extras (the window's content rectangle, the main graph's
// scroll position and the printer's settings record) are the map file's
// last records. A document without a window reads them as zero and none
// and ignores what it is given, so the daemon writes them as zeros.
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
class CVertexPane;
class CWebStream;
class XFile;

class CTQMapDoc {
public:
    // The document as an object of the chain of command; never NULL.
    virtual CDirectorOwner* AsDirectorOwner() = 0;
    virtual void GetName(unsigned char* name) = 0;
    virtual CInternet* GetInternet() = 0;
    // NULL when the document has no main graph.
    virtual CGraphPane* GetMainGraph() = 0;
    // The main graph's unique graph ID; asked only while there is a main
    // graph.
    virtual UInt32 GetUniqueGraphID() = 0;
    virtual CStreamAccessList* GetWebAccessList() = 0;
    virtual CStreamAccessList* GetTarnAccessList() = 0;
    virtual void GetWebFolderName(unsigned char* name) = 0;
    virtual void SetWebFolderName(const unsigned char* name) = 0;
    // Whether the document has unsaved changes; SetChanged marks it so.
    virtual Boolean GetChanged() = 0;
    virtual void SetChanged() = 0;
    virtual UInt32 GetLastUniqueID() = 0;
    virtual void SetLastUniqueID(UInt32 id) = 0;

    // Look-ups by the names remote requests and web pages use; NULL when
    // the text names nothing of this map.
    virtual CVertexPane* FindVertexPtrInstance(const unsigned char* name) = 0;
    virtual CEdge* FindEdgePtrInstance(const unsigned char* name) = 0;
    virtual CRouter* FindRouterPtrInstance(const unsigned char* name) = 0;
    virtual CLink* FindLinkPtrInstance(const unsigned char* name) = 0;
    virtual CNetwork* FindNetworkPtrInstance(const unsigned char* name) = 0;
    virtual CRouter* FindRouterInstance(const unsigned char* name) = 0;
    virtual CLink* FindLinkInstance(const unsigned char* name) = 0;
    virtual CNetwork* FindNetworkInstance(const unsigned char* name) = 0;
    virtual CStripChartWindow* FindChartByTitle(const unsigned char* title) = 0;
    virtual CStripChartWindow* FindChartByID(UInt32 id) = 0;
    // Calls function for each of the map's charts.
    virtual void DoForChartWindows1(CObjectFunc1 function, void* data) = 0;
    // A new chart the document keeps (the map file reads its settings into
    // it); NULL for a document that keeps none.
    virtual CStripChartWindow* NewChartWindow() { return nullptr; }
    // Answers a web method of the map; true when answered.
    virtual Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method) = 0;

    virtual Boolean IsUsingColorDefinitions() = 0;
    virtual void ApplyBackgroundColor(Boolean useColorDefinitions) = 0;

    virtual Boolean HasFile() = 0;
    virtual void GetFile(XFile* file) = 0;
    virtual void SaveMap() = 0;
    virtual void SaveMapAs(XFile* file, OSType type) = 0;
    // 0, or the error that stopped the renaming.
    virtual OSErr RenameFile(const unsigned char* name) = 0;
    // A remote administrator took the edit lock from the console: the
    // map's views leave edit mode.
    virtual void ConsoleLockReleased() {}
    // The information window of a device or network of the map, brought
    // to the front or opened; nothing in a document without windows.
    virtual void DoGetRouterInfo(CRouter*) {}
    virtual void DoGetNetworkInfo(CNetwork*) {}
    // The notification window of a device of the map, brought to the
    // front or opened; nothing in a document without windows.
    virtual void DoEditUsers(CRouter*) {}

    // --- Window extras (see above)
    // The window's content, in global coordinates.
    virtual void GetWindowRectanglePref(Rect* rect) { *rect = Rect{0, 0, 0, 0}; }
    virtual void SetWindowRectanglePref(const Rect*) {}
    virtual void GetGraphPositionPref(LongPt* position) { *position = LongPt{0, 0}; }
    virtual void SetGraphPositionPref(const LongPt*) {}
    // A new handle the caller disposes; NULL for none.
    virtual Handle GetPrinterRecord() { return nullptr; }
    // The document takes the settings; the handle stays the caller's.
    virtual void SetPrinterRecord(Handle) {}

protected:
    virtual ~CTQMapDoc() = default;
};
