// One open map without windows.
#include "CTQMapDocument.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CEdge.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CInterPaneUtil.h"
#include "CInternetPane.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CStripChartWindow.h"
#include "CTarnDispatcher.h"
#include "CTQDaemonApp.h"
#include "CTQFile.h"
#include "CVertexPane.h"
#include "CWebDispatcher.h"
#include "CWebStream.h"
#include "RXMLWriter.h"
#include "UMapChangeCodes.h"
#include "UMapPicture.h"
#include "UString.h"
#include "UWholeFile.h"
#include "XFile.h"
#include "XPlatform.h"
#include "XWaitSet.h"

namespace {

const unsigned char kUntitled[] = "\x08Untitled";
// SetWebFolderName passes this to CopyPString as the limit on the folder name it keeps.
constexpr SInt32 kMaxWebFolderName = 63;

// Text longer than 255 bytes is cut, as the length byte cannot state more.
void ToPString(const std::string& text, unsigned char* out) {
    out[0] = UInt8(text.size() > 255 ? 255 : text.size());
    memcpy(out + 1, text.data(), out[0]);
}

}  // namespace

// The announcement comes after CreateEmpty because AnnounceOpened does nothing until the document
// has a graph.
CTQMapDocument* CTQMapDocument::CreateUntitled(CTQDaemonApp* app) {
    CTQMapDocument* doc = CreateEmpty(app, FALSE);
    doc->AnnounceOpened();
    return doc;
}

// A placeholder has a model and a graph like any new map, but it is not announced here, and its
// opening and closing are not logged.
CTQMapDocument* CTQMapDocument::CreatePlaceholder(CTQDaemonApp* app) { return CreateEmpty(app, TRUE); }

CTQMapDocument* CTQMapDocument::CreateEmpty(CTQDaemonApp* app, Boolean placeholder) {
    CTQMapDocument* doc = New<CTQMapDocument>(&CTQMapDocument::ITQMapDocument, app);
    // Set before NewFile, which logs the opening unless this flag is up.
    doc->itsPlaceholder = placeholder;
    try {
        doc->NewFile();
    } catch (...) {
        // The document has already joined the application's list in ITQMapDocument; Dispose takes
        // it out again before the exception goes on.
        doc->Dispose();
        throw;
    }
    return doc;
}

void CTQMapDocument::ITQMapDocument(CTQDaemonApp* app) {
    XAssertText(app, "app");
    IDirectorOwner(nullptr);
    itsApplication = app;
    itsLastUniqueID = 0;
    itsChanged = FALSE;
    // The document is in the application's list before it has a graph, so whoever walks the list
    // must allow for a NULL main graph, as NewGraphID does.
    app->AddMapDocument(this);
    itsWebAccessList = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    itsWebFolderName[0] = 0;
    itsTarnAccessList = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
}

void CTQMapDocument::Dispose() {
    // The remote map lists must hear of this while the graph still exists, since TellMapLists does
    // nothing without one.
    if (itsAnnounced) TellMapLists(CTarnDispatcher::kMapRemoved);
    itsAnnounced = FALSE;
    // Must run before ForgetMap, which clears itsOpened and disposes the file that the logged name
    // comes from.
    LogCloseDocument();
    ForgetMap();
    CObject::ForgetCObject(&itsWebAccessList);
    CObject::ForgetCObject(&itsTarnAccessList);
    // ITQMapDocument set this pointer and joined the list; leaving it here keeps the application
    // from finding a disposed document.
    if (itsApplication) itsApplication->RemoveMapDocument(this);
    CDirectorOwner::Dispose();
}

// The charts first: they name devices and links of the model.
void CTQMapDocument::ForgetMap() {
    itsOpened = FALSE;
    for (CStripChartWindow* chart : itsCharts) chart->Dispose();
    itsCharts.clear();
    CObject::ForgetCObject(&itsMainGraph);
    // The dependency ends before the model is disposed, so its teardown sends no notices to
    // ProviderChanged.
    if (itsInternet) CancelDependency(itsInternet);
    CObject::ForgetCObject(&itsInternet);
    CObject::ForgetCObject(&itsFile);
}

// ---------------------------------------------------------------------------
// Model and graph

void CTQMapDocument::MakeMapAndGraph() {
    itsInternet = New<CInternet>(&CInternet::IInternet, RTQDoc(this));
    // The view depends on the model from its first moment, so the loader's
    // vertices and edges follow the model's objects.
    itsMainGraph = New<CInterPaneUtil>(&CInterPaneUtil::IInterPaneUtil, itsInternet);
    // The graph gets its ID at once. OpenFile tests it again after loading, because a load can
    // leave it at 0.
    itsMainGraph->SetUniqueGraphID(NewGraphID());
    // A new map's, until its file says otherwise.
    itsWindowRect = Rect{0, 0, 0, 0};
    itsGraphPosition = LongPt{0, 0};
    // Passes the empty rectangle and zero position on to the new graph, so that it does not wait
    // for a file or a client to set them.
    ShowWindowArea();
}

// A random non-zero ID no other open map has: it names the map ("g%lx") to
// remote clients and web pages.
UInt32 CTQMapDocument::NewGraphID() {
    for (;;) {
        UInt32 id = 0;
        // An error or a short read throws, so a partly filled number is not used as an ID.
        if (getrandom(&id, sizeof id, 0) != SInt32(sizeof id)) XThrow(kErrParam);
        // 0 stands for "no ID" in OpenFile's test after loading, so it cannot be given out.
        if (id == 0) continue;
        struct Search {
            CTQMapDocument* self;
            UInt32 id;
        } search{this, id};
        CTQMapDoc* other = itsApplication->FindDocument1(
            [](CTQMapDoc* doc, void* data) {
                auto* s = static_cast<Search*>(data);
                // The graph is tested before the ID is asked for, because GetUniqueGraphID asserts
                // that there is one. This document is skipped, as only other maps can clash.
                return Boolean(doc != s->self && doc->GetMainGraph() && doc->GetUniqueGraphID() == s->id);
            },
            &search);
        // An ID that another open map already has sends the loop round for a new random number.
        if (!other) return id;
    }
}

void CTQMapDocument::ConnectMap() {
    // OpenFile calls this only after the file is loaded, so this document is not yet a dependent
    // while the loader fills the model. The global dispatcher may be missing, and the map then
    // goes without it.
    DependUpon(itsInternet);
    if (gInternetDispatcher) gInternetDispatcher->DependUponInternet(itsInternet);
    itsInternet->DependOnDispatchers();
}

CGraphPane* CTQMapDocument::GetMainGraph() { return itsMainGraph; }

UInt32 CTQMapDocument::GetUniqueGraphID() {
    XAssertText(itsMainGraph, "itsMainGraph");
    return itsMainGraph->GetUniqueGraphID();
}

void CTQMapDocument::Poll() {
    if (itsInternet) itsInternet->Poll();
}

void CTQMapDocument::AddWaits(XWaitSet& wait) const {
    if (itsInternet) itsInternet->AddWaits(wait);
}

void CTQMapDocument::SetChanged() {
    // A trace for the Debug log; the console shows what the operator reads.
    if (gDebug) gDebug->LogOnly("CTQDaemonDoc::SetChanged\r");
    // Stays set until WriteAndClose has written and closed the file without an error.
    itsChanged = TRUE;
}

void CTQMapDocument::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // Chart data sets hold plain pointers to devices and links, so one that is leaving the model
    // must be cleared from every chart; info carries the leaving object.
    if (provider == itsInternet && (reason == CInternet::kRouterGoing || reason == CInternet::kLinkGoing)) {
        for (CStripChartWindow* chart : itsCharts) chart->ForgetProvider(static_cast<CNetCollaborator*>(info));
    }
    CDirectorOwner::ProviderChanged(provider, reason, info);
}

// ---------------------------------------------------------------------------
// Files

void CTQMapDocument::NewFile() {
    // The document may already hold a map, whose charts, graph, model and file go first; without a
    // file the new map is untitled.
    ForgetMap();
    LogOpenDocument();
    MakeMapAndGraph();
    ConnectMap();
    // Set last, so that a map that failed on the way gets no closing line from LogCloseDocument.
    itsOpened = TRUE;
}

void CTQMapDocument::OpenFile(XFile* file) {
    XAssertText(file, "file");
    // The old map goes before the file is looked at, so a failed open leaves the document without
    // its former map.
    ForgetMap();
    // A missing file is the file system's "not found", whatever the
    // platform's open says.
    if (!file->Exists()) XThrow(kErrFileNotFound);
    itsFile = New<CTQFile>(&CTQFile::ITQFile);
    itsFile->SpecifyFile(file);
    itsFile->Open(CFile::kReadPermission);
    // Logged after SpecifyFile, so the line carries the file's name and not "Untitled".
    LogOpenDocument();
    MakeMapAndGraph();
    // The loader fills the model and graph made on the line before, so both must exist by now.
    itsFile->LoadDocument(RTQDoc(this));
    // The file is open only while it is read; SaveMap opens it again with write permission.
    itsFile->Close();
    // Files of old formats, and those written without one, store no graph
    // ID: the map gets a fresh one, as a new map does.
    if (itsMainGraph->GetUniqueGraphID() == 0) itsMainGraph->SetUniqueGraphID(NewGraphID());
    // Each chart takes its data sets now, from the chart folder of the
    // map's graph ID: they record from the first poll, not from the first
    // picture someone asks for.
    for (CStripChartWindow* chart : itsCharts) chart->GetChart();
    ConnectMap();
    itsOpened = TRUE;
}

void CTQMapDocument::SaveMap() {
    // An untitled map has no file object and must go through SaveMapAs first.
    XAssertText(itsFile, "itsFile");
    itsFile->Open(CFile::kReadWritePermission);
    WriteAndClose();
}

void CTQMapDocument::SaveMapAs(XFile* file, OSType) {
    XAssertText(file, "file");
    // From here the old file is forgotten, so a failure before the new one is open leaves the map
    // without a file.
    CObject::ForgetCObject(&itsFile);
    // Asked before the file is made, when the answer still tells a new file from an old one. It
    // decides both the creation and the clean-up below: a file that existed before is not deleted
    // when writing fails.
    const Boolean created = !file->Exists();
    try {
        itsFile = New<CTQFile>(&CTQFile::ITQFile);
        itsFile->SpecifyFile(file);
        // Maps hold SNMP communities: shared with the group alone.
        if (created) itsFile->CreateShared(FourCC("????"), FourCC("????"));
        itsFile->Open(CFile::kReadWritePermission);
    } catch (...) {
        // Left untitled: the file it named may not be what it holds.
        CObject::ForgetCObject(&itsFile);
        throw;
    }
    try {
        WriteAndClose();
    } catch (...) {
        // The empty file made for it would read as a damaged map.
        if (created) {
            // A failed deletion is only logged, so that the caller gets the exception of the
            // failed write and not that of the deletion.
            try {
                file->Delete();
            } catch (...) {
                XCatchLog();
            }
        }
        throw;
    }
}

// The file is kept, and closed, whether or not the writing succeeds.
void CTQMapDocument::WriteAndClose() {
    try {
        SafeWriteFile();
    } catch (...) {
        itsFile->Close();
        throw;
    }
    itsFile->Close();
    // Reached only after a full write and close; a failed save leaves the map marked as changed.
    itsChanged = FALSE;
}

void CTQMapDocument::SafeWriteFile() {
    XAssertText(itsFile, "itsFile");
    XAssertText(itsFile->IsOpen(), "itsFile->IsOpen()");
    XFile oldFile;
    try {
        // Stands outside the inner try, so EndSafeSave runs only for a save that has begun. The
        // same oldFile must go to whichever call ends the save.
        itsFile->BeginSafeSave(FourCC("????"), FourCC("trsh"), &oldFile);
        try {
            itsFile->SaveDocument(RTQDoc(this));
            itsFile->CommitSafeSave(&oldFile);
        } catch (...) {
            // Ends a save that was begun but not committed; the exception then goes on to the
            // outer handler to be reported.
            itsFile->EndSafeSave(&oldFile);
            throw;
        }
    } catch (...) {
        XFile file;
        itsFile->GetFile(&file);
        // Reports the failure with the file it concerns, then throws again, so callers still see
        // that the save failed.
        UWholeFile::Report("save the map", &file, XCaughtException());
        throw;
    }
}

void CTQMapDocument::SaveExtraInfo() {
    // Without a file there is nowhere to store the extras, so an untitled map is passed over
    // without an error.
    if (itsFile) itsFile->SaveExtraInfo(RTQDoc(this));
}

Boolean CTQMapDocument::IsFormatOldVersion() const { return itsFile && itsFile->IsFormatOldVersion(); }

void CTQMapDocument::SaveBackupCopy() {
    if (itsFile) itsFile->SaveDocumentBackupCopy();
}

Boolean CTQMapDocument::Close(Boolean) {
    // Unsaved changes are not written here, and the argument is ignored. The document is disposed
    // next, so the caller must not use it after this returns TRUE.
    if (itsFile && itsFile->IsOpen()) itsFile->Close();
    Dispose();
    return TRUE;
}

// The name comes from a remote client: one name in the map's own folder,
// never a path.
OSErr CTQMapDocument::RenameFile(const unsigned char* name) {
    XAssertText(name, "name");
    // An untitled map has nothing to rename, which counts as success.
    if (!itsFile) return 0;
    if (!XFile::IsLegalFileName(name)) return -37;
    itsFile->ChangeName(name);
    // Sent after the change, so a listener that asks for the name gets the new one. A map that was
    // not announced is unknown to the lists and sends nothing.
    if (itsAnnounced) TellMapLists(CTarnDispatcher::kMapRenamed);
    return 0;
}

// ---------------------------------------------------------------------------
// Window extras

void CTQMapDocument::GetWindowRectanglePref(Rect* rect) {
    // When there is a window document it answers for the window settings; otherwise the document's
    // own copies stand in. The graph position below follows the same rule.
    if (itsWindowDoc) itsWindowDoc->GetWindowRectanglePref(rect);
    else *rect = itsWindowRect;
}

void CTQMapDocument::SetWindowRectanglePref(const Rect* rect) {
    if (itsWindowDoc) return itsWindowDoc->SetWindowRectanglePref(rect);
    itsWindowRect = *rect;
    // The graph keeps its own idea of the visible area, so it must be told whenever the rectangle
    // or the position changes.
    ShowWindowArea();
}

void CTQMapDocument::GetGraphPositionPref(LongPt* position) {
    if (itsWindowDoc) itsWindowDoc->GetGraphPositionPref(position);
    else *position = itsGraphPosition;
}

void CTQMapDocument::SetGraphPositionPref(const LongPt* position) {
    if (itsWindowDoc) return itsWindowDoc->SetGraphPositionPref(position);
    itsGraphPosition = *position;
    ShowWindowArea();
}

void CTQMapDocument::ShowWindowArea() {
    // Called with no graph too, as before a map is made; the values are then only kept, and
    // MakeMapAndGraph resets them.
    if (!itsWindowDoc && itsMainGraph) itsMainGraph->ShowWindowArea(itsWindowRect, itsGraphPosition);
}

Handle CTQMapDocument::GetPrinterRecord() { return itsWindowDoc ? itsWindowDoc->GetPrinterRecord() : nullptr; }

void CTQMapDocument::SetPrinterRecord(Handle record) {
    // Without a window document the record is not taken over, and GetPrinterRecord returns NULL.
    if (itsWindowDoc) itsWindowDoc->SetPrinterRecord(record);
}

void CTQMapDocument::DoGetRouterInfo(CRouter* router) {
    // This and the next two need a window to show anything, so without a window document they do
    // nothing.
    if (itsWindowDoc) itsWindowDoc->DoGetRouterInfo(router);
}

void CTQMapDocument::DoGetNetworkInfo(CNetwork* network) {
    if (itsWindowDoc) itsWindowDoc->DoGetNetworkInfo(network);
}

void CTQMapDocument::DoEditUsers(CRouter* router) {
    if (itsWindowDoc) itsWindowDoc->DoEditUsers(router);
}

void CTQMapDocument::ConsoleLockReleased() {
    if (itsMainGraph != nullptr)
        itsMainGraph->BroadcastTarnChange(SInt32(UMapChangeCodes::kMapConsoleLockReleased), nullptr);
}

void CTQMapDocument::AnnounceOpened() {
    // A second call does nothing, so the map lists get one "added" for a map. Without a graph the
    // flag stays down and a later call can still announce it.
    if (itsAnnounced || itsMainGraph == nullptr) return;
    itsAnnounced = TRUE;
    TellMapLists(CTarnDispatcher::kMapAdded);
}

void CTQMapDocument::TellMapLists(SInt32 kind) {
    if (gTarnDispatcher == nullptr || itsMainGraph == nullptr) return;
    try {
        gTarnDispatcher->TarnMapChanged(RTQDoc(this), CTarnDispatcher::MapChange(kind));
    } catch (...) {
        // A failing listener is logged and goes no further, so that opening, renaming and above
        // all Dispose can finish.
        XCatchLog();
    }
}

void CTQMapDocument::GetName(unsigned char* name) {
    if (itsFile)
        itsFile->GetName(name);
    else
        UString::CopyPString(kUntitled, name);
}

void CTQMapDocument::GetFile(XFile* file) {
    XAssertText(itsFile, "itsFile");
    XAssertText(file, "file");
    itsFile->GetFile(file);
}

Boolean CTQMapDocument::SameFile(const XFile* file) { return itsFile && itsFile->SameFile(file); }

void CTQMapDocument::LogOpenDocument() {
    if (!gInternetDispatcher || itsPlaceholder) return;
    Str255 name;
    GetName(name);
    // The %#s directive takes a length-prefixed string, which is what GetName fills in.
    gInternetDispatcher->CustomLogPrintf(nullptr, "Opening map \"%#s\"", static_cast<const unsigned char*>(name));
}

void CTQMapDocument::LogCloseDocument() {
    // itsOpened keeps a map that failed to open, or was already forgotten, from logging a closing.
    if (!gInternetDispatcher || itsPlaceholder || !itsOpened) return;
    Str255 name;
    GetName(name);
    gInternetDispatcher->CustomLogPrintf(nullptr, "Closing map \"%#s\"", static_cast<const unsigned char*>(name));
}

// ---------------------------------------------------------------------------
// Access lists and web folder

CStreamAccessList* CTQMapDocument::GetWebAccessList() {
    XAssertText(itsWebAccessList, "itsWebAccessList");
    return itsWebAccessList;
}

CStreamAccessList* CTQMapDocument::GetTarnAccessList() {
    XAssertText(itsTarnAccessList, "itsTarnAccessList");
    return itsTarnAccessList;
}

void CTQMapDocument::GetWebFolderName(unsigned char* name) { UString::CopyPString(itsWebFolderName, name); }

void CTQMapDocument::SetWebFolderName(const unsigned char* name) {
    // A longer name is cut to the limit rather than refused.
    UString::CopyPString(name, itsWebFolderName, kMaxWebFolderName);
}

// ---------------------------------------------------------------------------
// Look-ups

void CTQMapDocument::VertexIdentifier(const CVertexPane* vertex, unsigned char* out) {
    // An object ID of 31 gives "v1f"; ParseIdentity reads the same form back.
    UString::Printf(out, "v%lx", vertex->GetObjectID());
}

void CTQMapDocument::EdgeIdentifier(const CEdge* edge, unsigned char* out) {
    UString::Printf(out, "e%lx", edge->GetObjectID());
}

// Exactly the letter and hexadecimal digits of a 32-bit number.
UInt32 CTQMapDocument::ParseIdentity(const unsigned char* name, char letter) {
    // The first byte is the length, so the shortest name that passes is the letter and one digit.
    // A refused name gives 0, which FindByIdentity takes as no object.
    if (name == nullptr || name[0] < 2 || name[1] != UInt8(letter)) return 0;
    SInt32 digits = name[0] - 1;
    // Eight hexadecimal digits fill 32 bits; a ninth would push the first one out.
    if (digits > 8) return 0;
    UInt32 value = 0;
    for (SInt32 i = 0; i < digits; ++i) {
        // Position 0 holds the length and position 1 the letter, so the digits begin at 2.
        unsigned char c = name[2 + i];
        UInt32 digit;
        if (c >= '0' && c <= '9')
            digit = UInt32(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = UInt32(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = UInt32(c - 'A' + 10);
        else
            return 0;
        // Each digit moves the earlier ones up by four bits: "v1f" gives 1, then 1 * 16 + 15 = 31.
        value = value << 4 | digit;
    }
    return value;
}

namespace {

// The object of the graph with that identity, or NULL; 0 names none.
template <typename T>
T* FindByIdentity(SInt32 count, T* (CGraphPane::*nth)(SInt32) const, CGraphPane* graph, UInt32 identity) {
    if (identity == 0) return nullptr;
    // The graph numbers its vertices and edges from 1, so the count itself is a valid index.
    for (SInt32 i = 1; i <= count; ++i) {
        // The member pointer picks GetNthVertex or GetNthEdge, so that one search serves both
        // kinds.
        T* object = (graph->*nth)(i);
        if (object != nullptr && object->GetObjectID() == identity) return object;
    }
    return nullptr;
}

}  // namespace

CVertexPane* CTQMapDocument::FindVertexPtrInstance(const unsigned char* name) {
    XAssertText(itsMainGraph, "itsMainGraph");
    // A name that is not a vertex identity parses to 0, so the search returns NULL without walking
    // the graph.
    return FindByIdentity(itsMainGraph->GetNumVertices(), &CGraphPane::GetNthVertex, itsMainGraph,
                          ParseIdentity(name, 'v'));
}

CEdge* CTQMapDocument::FindEdgePtrInstance(const unsigned char* name) {
    XAssertText(itsMainGraph, "itsMainGraph");
    return FindByIdentity(itsMainGraph->GetNumEdges(), &CGraphPane::GetNthEdge, itsMainGraph, ParseIdentity(name, 'e'));
}

CRouter* CTQMapDocument::FindRouterPtrInstance(const unsigned char* name) {
    CVertexPane* vertex = FindVertexPtrInstance(name);
    // The identity names a vertex of the graph, and the device is reached through it; an unknown
    // vertex gives NULL.
    return vertex ? vertex->GetRouter() : nullptr;
}

CNetwork* CTQMapDocument::FindNetworkPtrInstance(const unsigned char* name) {
    CVertexPane* vertex = FindVertexPtrInstance(name);
    return vertex ? vertex->GetNetwork() : nullptr;
}

CLink* CTQMapDocument::FindLinkPtrInstance(const unsigned char* name) {
    CEdge* edge = FindEdgePtrInstance(name);
    return edge ? edge->GetLink() : nullptr;
}

CRouter* CTQMapDocument::FindRouterInstance(const unsigned char* name) {
    // Unlike the PtrInstance look-ups, which read an identity such as "v1f" against the graph,
    // this hands the name to the model as it is.
    return itsInternet ? itsInternet->FindRouterInstance(name) : nullptr;
}

CLink* CTQMapDocument::FindLinkInstance(const unsigned char* name) {
    return itsInternet ? itsInternet->FindLinkInstance(name) : nullptr;
}

CNetwork* CTQMapDocument::FindNetworkInstance(const unsigned char* name) {
    // The name is that of a link, and the network is the one this link reports.
    CLink* link = FindLinkInstance(name);
    return link ? link->GetNetwork() : nullptr;
}

// ---------------------------------------------------------------------------
// Charts

CStripChartWindow* CTQMapDocument::FindChartByTitle(const unsigned char* title) {
    // An empty title finds nothing, even when a chart has no title itself.
    if (title == nullptr || title[0] == 0) return nullptr;
    for (CStripChartWindow* chart : itsCharts) {
        Str255 chartTitle;
        // The chart's title is cut to 255 bytes for the comparison, and the first match in list
        // order wins when titles repeat.
        ToPString(chart->GetTitle(), chartTitle);
        if (UString::EqualsCaseInsens(chartTitle, title)) return chart;
    }
    return nullptr;
}

CStripChartWindow* CTQMapDocument::FindChartByID(UInt32 id) {
    for (CStripChartWindow* chart : itsCharts)
        if (chart->GetUniqueID() == id) return chart;
    return nullptr;
}

void CTQMapDocument::DoForChartWindows1(CObjectFunc1 function, void* data) {
    // A copy: the function may close a chart.
    std::vector<CStripChartWindow*> charts = itsCharts;
    // The function may close the chart it is given, but not one still to come, because the copy
    // would keep that chart's pointer.
    for (CStripChartWindow* chart : charts) function(chart, data);
}

void CTQMapDocument::DisposeChartWindow(CStripChartWindow* chart) {
    auto it = std::find(itsCharts.begin(), itsCharts.end(), chart);
    // A chart that is not in this map's list is left alone: it is not disposed and the map is not
    // marked as changed.
    if (it == itsCharts.end()) return;
    // Taken out of the list before it is disposed, so that a walk over the charts during the
    // disposal does not meet it.
    itsCharts.erase(it);
    chart->Dispose();
    SetChanged();
}

CStripChartWindow* CTQMapDocument::NewChartWindow() {
    CStripChartWindow* chart = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
    // From here the map owns the chart and ForgetMap disposes it. The map is not marked as
    // changed, which is left to the caller.
    itsCharts.push_back(chart);
    return chart;
}

// ---------------------------------------------------------------------------
// Web

Boolean CTQMapDocument::DoHTMLMethod(CWebStream* stream, const unsigned char* method) {
    XAssertText(stream, "stream");
    XAssertText(method, "method");
    // A document without its graph has no picture: not found.
    const Boolean png = UString::EqualsCaseInsens(method, "*map.png"_p);
    if (png || UString::EqualsCaseInsens(method, "*map.jpeg"_p)) {
        if (!itsMainGraph) return FALSE;
        // The last argument lets the request's "context" parameter narrow the picture to one
        // device.
        DoHTMLMethod_MapPicture(stream, !png, TRUE);
        return TRUE;
    }
    if (UString::EqualsCaseInsens(method, "*imagemap.html"_p)) {
        if (!itsMainGraph) return FALSE;
        DoHTMLMethod_MapMap(stream);
        return TRUE;
    }
    if (UString::EqualsCaseInsens(method, "*map.xml"_p)) {
        DoHTMLMethod_MapXML(stream);
        return TRUE;
    }
    // The daemon makes no PICT pictures and no spreadsheets for the web:
    // not found, never a connection closed without a reply.
    static const unsigned char* const kNotMade[] = {
        reinterpret_cast<const unsigned char*>("\x09*map.pict"),
        reinterpret_cast<const unsigned char*>("\x0C*devices.xls"),
        reinterpret_cast<const unsigned char*>("\x0A*links.xls"),
    };
    for (const unsigned char* notMade : kNotMade)
        if (UString::EqualsCaseInsens(method, notMade)) return FALSE;
    Str255 name;
    GetName(name);
    // Any other name is taken as a page resource, and its title has to be set before
    // WriteMapResource starts the page.
    stream->SetTitle(name);
    stream->WriteMapResource(method);
    return TRUE;
}

void CTQMapDocument::DoHTMLMethod_MapPicture(CWebStream* stream, Boolean jpeg, Boolean useContext) {
    XAssertText(stream, "stream");
    XAssertText(itsMainGraph, "graph");
    // With a "context" naming a device of this map: that device and its
    // neighbours; else the whole map. The value is compared as it came.
    LongRect area = {0, 0, 0, 0};
    Str255 context;
    if (useContext && stream->GetParamValueString("context"_p, context, FALSE)) {
        CRouter* router = CWebDispatcher::FindDeviceInstance(context);
        // The device look-up is not tied to this document. For a device that this graph does not
        // show, the area stays empty and the whole map is drawn.
        CVertexPane* vertex = router != nullptr ? itsMainGraph->LookupRouter(router) : nullptr;
        if (vertex != nullptr) GetContextArea(vertex, &area);
    }
    // The reply is written inside the callback, so the pointers it captures need to live only for
    // the length of this call.
    UMapPicture::WithMapPicture(itsMainGraph, &area, [stream, jpeg] {
        if (jpeg)
            stream->WritePictureAsJpeg(nullptr, FALSE);
        else
            stream->WritePictureAsPng(nullptr, FALSE);
    });
}

namespace {

struct ImageMapWalk {
    CStream* out;
    Point origin;  // v, h
};

void WriteRectArea(ImageMapWalk* walk, CVertexPane* v, const unsigned char* url) {
    // The coordinates are left, top, right, bottom relative to the picture's corner. A vertex from
    // 120, 40 to 160, 80 with the origin at h 100, v 30 gives "20,10,60,50".
    Point ul = v->GetUpperLeft(), lr = v->GetLowerRight();
    walk->out->Printf("<AREA SHAPE=RECT COORDS=\"%d,%d,%d,%d\" HREF=\"%#s\">\r", SInt32(ul.h) - walk->origin.h,
                      SInt32(ul.v) - walk->origin.v, SInt32(lr.h) - walk->origin.h, SInt32(lr.v) - walk->origin.v, url);
}

}  // namespace

namespace {

// Raw output on for a scope, then as it was, however the scope ends.
class SKRawOutput {
public:
    // The earlier mode is remembered rather than taken as off, so that scopes can be nested.
    explicit SKRawOutput(CWebStream* stream) : itsStream(stream), itsWasRaw(stream->GetRawMode()) {
        stream->SetRawMode(TRUE);
    }
    ~SKRawOutput() { itsStream->SetRawMode(itsWasRaw); }
    // Copying is ruled out because each copy would restore the mode when it ends, possibly while
    // another scope still needs raw output.
    SKRawOutput(const SKRawOutput&) = delete;
    SKRawOutput& operator=(const SKRawOutput&) = delete;

private:
    CWebStream* itsStream;
    Boolean itsWasRaw;
};

}  // namespace

void CTQMapDocument::DoHTMLMethod_MapMap(CWebStream* stream) {
    XAssertText(stream, "stream");
    XAssertText(itsMainGraph, "graph");
    // An HTML reply like every page, whose body is the bare AREA lines for
    // a page's MAP element.
    stream->WriteHTTPHeader_Okay_HTML();
    // Made after the header is written, so only the AREA lines go out raw; escaped, they would
    // reach the page as text and not as tags.
    SKRawOutput raw(stream);
    WriteImageMap(itsMainGraph, stream);
}

void CTQMapDocument::DoHTMLMethod_DevicesXLS(CWebStream* stream) {
    XAssertText(stream, "stream");
    XAssertText(itsInternet, "internet");
    // The header goes out before raw mode is turned on, and the table that follows is then sent as
    // it is.
    stream->WriteHTTPHeader_Okay_XLS();
    stream->SetRawMode(TRUE);
    itsInternet->SaveDevicesXLS(stream);
}

void CTQMapDocument::DoHTMLMethod_LinksXLS(CWebStream* stream) {
    XAssertText(stream, "stream");
    XAssertText(itsInternet, "internet");
    stream->WriteHTTPHeader_Okay_XLS();
    stream->SetRawMode(TRUE);
    itsInternet->SaveLinksXLS(stream);
}

void CTQMapDocument::DoHTMLMethod_MapXML(CWebStream* stream) {
    XAssertText(stream, "stream");
    XAssertText(itsMainGraph, "graph");
    // The body goes to the output as it is: the reply stream itself would
    // escape it as HTML.
    CStream* out = stream->GetOutputStream();
    // Tested before the header is written, so that a missing output stops the request before any
    // part of the reply has gone out.
    XAssertText(out, "out");
    stream->WriteHTTPHeader_Okay_XML();
    // strlen leaves the terminating zero out of the reply.
    out->Put(kXMLHeader, SInt32(strlen(kXMLHeader)));
    itsMainGraph->SaveXML(out, FALSE, FALSE, ""_p);
}

void CTQMapDocument::WriteImageMap(CInternetPane* graph, CStream* out) {
    XAssertText(graph && out, "graph && out");
    // The picture's top-left corner, as the picture of the whole map
    // chooses it.
    LongRect content;
    graph->GetContentArea(&content);
    // A map without content has an empty area, so the pane's frame gives the corner instead.
    if (EmptyLongRect(&content)) graph->GetFrame(&content);
    Rect qd;
    graph->FrameToQDR(&content, &qd);
    // The callbacks below capture nothing, since they are passed as plain functions; the output
    // and the origin reach them through this struct.
    ImageMapWalk walk = {out, Point{qd.top, qd.left}};
    graph->DoForRouterPane1(
        [](CObject* o, void* data) {
            auto* v = static_cast<CRouterPane*>(o);
            CRouter* r = v->GetRouter();
            // A hidden pane, or one without a device behind it, gets no area, as there is nothing
            // to click on or no page to name.
            if (!v->IsVisible() || !r) return;
            Str255 url;
            CWebDispatcher::ConstructDeviceURL(r, url);
            WriteRectArea(static_cast<ImageMapWalk*>(data), v, url);
        },
        &walk);
    graph->DoForNetworkPane1(
        [](CObject* o, void* data) {
            auto* v = static_cast<CNetworkPane*>(o);
            CNetwork* n = v->GetNetwork();
            if (!v->IsVisible() || !n) return;
            Str255 url;
            CWebDispatcher::ConstructNetworkURL(n, url);
            // A network without a page has no area.
            if (url[0] == 0) return;
            WriteRectArea(static_cast<ImageMapWalk*>(data), v, url);
        },
        &walk);
    graph->DoForLinkEdges1(
        [](CObject* o, void* data) {
            auto* e = static_cast<CLinkEdge*>(o);
            CLink* link = e->GetLink();
            // Both ends are needed before the endpoints can be computed, so a link with a loose
            // end is passed over.
            if (!e->IsVisible() || !link || !e->GetV1() || !e->GetV2()) return;
            auto* walk = static_cast<ImageMapWalk*>(data);
            // The band the ants run in, 4 pixels either side of the line
            // and cut at the vertices.
            e->ComputeEndpoints();
            Point p[4];
            e->GetAnimEdgePoints(&p[0], &p[1], &p[2], &p[3]);
            Str255 url;
            CWebDispatcher::ConstructLinkURL(link, url);
            SInt32 c[8];
            for (int i = 0; i < 4; i++) {
                // Point i fills the pair at 2 * i, horizontal first, as COORDS wants it: point 2
                // goes to c[4] and c[5].
                c[2 * i] = SInt32(p[i].h) - walk->origin.h;
                c[2 * i + 1] = SInt32(p[i].v) - walk->origin.v;
            }
            walk->out->Printf("<AREA SHAPE=POLY COORDS=\"%d,%d,%d,%d,%d,%d,%d,%d\" HREF=\"%#s\">\r", c[0], c[1], c[2],
                              c[3], c[4], c[5], c[6], c[7], url);
        },
        &walk);
}

void CTQMapDocument::GetContextArea(CVertexPane* vertex, LongRect* area) {
    // Where each vertex sits in the map (its own frame starts at 0, 0).
    auto place = [](CVertexPane* v, LongRect* r) {
        Point upperLeft = v->GetUpperLeft();
        Point lowerRight = v->GetLowerRight();
        SetLongRect(r, upperLeft.h, upperLeft.v, lowerRight.h, lowerRight.v);
    };
    // The area starts as the vertex's own rectangle and grows with each neighbour: 10, 10 to 20,
    // 20 joined with 50, 0 to 60, 15 gives 10, 0 to 60, 20.
    place(vertex, area);
    // Edges are numbered from 1. A neighbour joined by two edges is added twice, which does not
    // change the union.
    for (SInt32 i = 1; i <= vertex->GetNumEdges(); i++) {
        CVertexPane* other = vertex->NthEdge(i)->OtherEnd(vertex);
        // An edge may have nothing at its other end and then adds no area.
        if (other == nullptr) continue;
        LongRect frame;
        place(other, &frame);
        UnionLongRect(area, &frame, area);
    }
}

Boolean CTQMapDocument::IsUsingColorDefinitions() {
    XAssertText(itsMainGraph, "itsMainGraph");
    return itsMainGraph->IsUsingColorDefinitions();
}

// The graph tells its dependents (the remote clients' subscriptions) the
// colour table in use; pictures read the table when they are drawn.
void CTQMapDocument::ApplyBackgroundColor(Boolean useColorDefinitions) {
    // Returns before the graph is asserted, so a document without a graph may be called with
    // FALSE.
    if (!useColorDefinitions) return;
    XAssertText(itsMainGraph, "itsMainGraph");
    itsMainGraph->ApplyBackgroundColor();
}
