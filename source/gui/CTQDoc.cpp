// One open map of the GUI program (see CTQDoc.h).
#include "CTQDoc.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "CApplication.h"
#include "CAutoDiscoverDialog.h"
#include "CChartWindowDirector.h"
#include "CColorDefinitions.h"
#include "CDesktop.h"
#include "CDeviceUserWindow.h"
#include "CGenericApp.h"
#include "CGraphEditPane.h"
#include "CIconDatabase.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CList.h"
#include "CMapSettingsDialog.h"
#include "CNetworkInfoDialog.h"
#include "CRouterInfoDialog.h"
#include "CTQApp.h"
#include "CTQDaemonApp.h"
#include "CTQMapDocument.h"
#include "CTQView.h"
#include "CTQWindow.h"
#include "CWebStream.h"
#include "CWindow.h"
#include "RCursor.h"
#include "RTQDoc.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XFile.h"
#include "XString.h"
#include "TCLSystem.h"
#include "XPrefsReader.h"

namespace {

// Room for a scroll bar (15) and the frame around the content.
constexpr SInt32 kScrollBarRoom = 17;
// The alert kinds of UStandardAlert.
enum : SInt16 { kDocCautionAlert = 2, kDocPlainAlert = 3 };
// The Option key's code in the key map.
enum : SInt16 { kDocOptionKey = 58 };

CGenericApp* DocApp() { return dynamic_cast<CGenericApp*>(gApplication); }

// Both files exist and hold the same bytes.
Boolean DocSameBytes(const XFile& a, const XFile& b) {
    if (!a.Exists() || !b.Exists() || b.IsSymbolicLink()) return FALSE;
    XString pathA(256), pathB(256);
    a.GetFullPath(&pathA);
    b.GetFullPath(&pathB);
    std::ifstream inA(pathA.GetCStr(), std::ios::binary), inB(pathB.GetCStr(), std::ios::binary);
    if (!inA || !inB) return FALSE;
    return std::equal(std::istreambuf_iterator<char>(inA), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(inB), std::istreambuf_iterator<char>());
}

}  // namespace

void CTQDoc::IGenericDoc(CGenericApp* app) {
    CGenericDoc::IGenericDoc(app);
    SetFileType(kFileType);
    auto* maps = dynamic_cast<CTQDaemonApp*>(app);
    XAssertText(maps, "maps");
    itsBody = New<CTQMapDocument>(&CTQMapDocument::ITQMapDocument, maps);
    // The server core finds the map as this document, never as its body.
    itsMaps = maps;
    maps->RemoveMapDocument(itsBody);
    maps->AddMapDocument(this);
    itsBody->SetWindowDocument(this);
}

// Leaving the framework's list tells remote clients while the map can
// still answer them; the body goes last.
void CTQDoc::Dispose() {
    if (itsMaps) itsMaps->RemoveMapDocument(this);
    itsMaps = nullptr;
    CTQMapDocument* body = itsBody;
    // The window takes the view with it; the view hands the map pane back.
    itsView = nullptr;
    CGenericDoc::Dispose();
    if (body) {
        body->SetWindowDocument(nullptr);
        body->Dispose();
    }
}

void CTQDoc::Poll() {
    // Keys and commands go to the map pane, not the document.
    if (gGopher == this && itsGopher && itsGopher != this) itsGopher->BecomeGopher(TRUE);
    // The discovery dialog a new map offers waits for the map's window to
    // be active: the window system hands the activation over later, and
    // given to the map after the dialog opened it would put the map in
    // front of the modal dialog. The dialog opens after this turn, not
    // inside the idle turn that polls (its loop needs idle turns).
    if (itsDiscoveryOfferDue && IsActiveInFront() && gApplication) {
        itsDiscoveryOfferDue = FALSE;
        gApplication->AssignUrgentChore(New<CDiscoveryOfferChore>(&CDiscoveryOfferChore::IDiscoveryOfferChore, this));
    }
    if (itsBody && !CTQApp::ModelsAreQuiet()) itsBody->Poll();
    // The map in its window blinks its flashing vertices and steps its
    // ants (in browse mode; the pane keeps its own pace).
    if (itsView) itsView->Poll();
}

// ---------------------------------------------------------------------------
// Files

// A new map: the body's, then the window. (The application opens a new
// map in edit mode and offers its auto-discovery once the map is in its
// list: BeginNewMap.)
void CTQDoc::NewFile() {
    itsBody->NewFile();
    CGenericDoc::NewFile();
}

Boolean CTQDoc::IsActiveInFront() {
    return itsWindow && itsWindow->IsActive() && gDesktop && gDesktop->GetTopWindow() == itsWindow;
}

void CDiscoveryOfferChore::Perform(SInt32*) {
    // Still the map in front (it may have closed since: then another
    // window, or none, is), so the command reaches its pane.
    CWindow* top = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    if (top && top->GetDirector() == itsDoc && itsDoc->IsActiveInFront() && gGopher)
        gGopher->DoCommand(CTQDoc::cmdAutoDiscover);
}

void CTQDoc::BeginNewMap() {
    if (RTQDoc::gInRemoteEventHandler) return;
    if (itsView) itsView->SetEditMode(TRUE);
    if (gInBackground || TCLKeyIsDown(kDocOptionKey)) return;
    itsDiscoveryOfferDue = TRUE;
}

void CTQDoc::OpenFile(XFile* file) {
    XAssertText(file, "file");
    itsBody->OpenFile(file);
    itsBody->ClearChanged();
    BuildWindow();
    FinishBuildWindow();
    changed = FALSE;
    if (CGenericApp* app = DocApp()) app->AddDocument(this);
    itsWindow->Select();
    // The map's charts in their windows, behind the map.
    CChartWindowDirector::OpenChartsOf(this);
    itsWindow->Select();
}

Boolean CTQDoc::DoSave() {
    if (!itsBody->HasFile()) return DoSaveFileAs();
    RCursor::SetWatchCursor();
    // A map of an older format is kept as it was before it is overwritten.
    if (itsBody->IsFormatOldVersion()) itsBody->SaveBackupCopy();
    itsBody->SaveMap();
    SetChanged(FALSE);
    return TRUE;
}

Boolean CTQDoc::DoSaveAs(XFile* file, OSType) {
    XAssertText(file, "file");
    RCursor::SetWatchCursor();
    itsBody->SaveMapAs(file, kFileType);
    TakeBodyName();
    SetChanged(FALSE);
    return TRUE;
}

Boolean CTQDoc::ConfirmClose(Boolean quitting) {
    if (RTQDoc::gInRemoteEventHandler) return TRUE;
    // The model marks the body changed; the framework asks about the
    // document's own flag.
    if (itsBody->GetChanged()) changed = TRUE;
    CInternet* map = itsBody->GetInternet();
    const Boolean ask = gPrefsReader != nullptr && gPrefsReader->GetPrefBoolean(kPrefConfirmClose);
    Boolean closing;
    if (!ask || changed || quitting || map == nullptr || map->GetNumRouters() == 0) {
        closing = CDocument::ConfirmClose(quitting);
    } else {
        if (itsWindow) itsWindow->Update();
        Str255 name;
        GetName(name);
        UStandardAlert::SetAlertStrings(name);
        closing = UStandardAlert::ChoicesAlert(kDocCautionAlert, kAlertConfirmClose) == 1;
    }
    if (closing && itsBody->HasFile()) {
        RCursor::SetWatchCursor();
        itsBody->SaveExtraInfo();
    }
    return closing;
}

// A close a remote client orders asks nothing.
Boolean CTQDoc::Close(Boolean quitting) {
    if (RTQDoc::gInRemoteEventHandler) {
        SetChanged(FALSE);
        CDocument::Close(quitting);
        return TRUE;
    }
    return CDocument::Close(quitting);
}

Boolean CTQDoc::HasFile() { return itsBody->HasFile(); }

void CTQDoc::GetFile(XFile* file) { itsBody->GetFile(file); }

// An untitled map is named by its window.
void CTQDoc::GetName(unsigned char* name) {
    if (itsBody && itsBody->HasFile()) {
        Str255 raw;
        itsBody->GetName(raw);
        UString::UTF8ToMacRoman(raw + 1, raw[0], name);
        return;
    }
    CDocument::GetName(name);
    if (name[0] == 0 && itsBody) itsBody->GetName(name);
}

Boolean CTQDoc::SameFile(const XFile* file) { return itsBody->SameFile(file); }

OSErr CTQDoc::RenameFile(const unsigned char* name) {
    XAssertText(name, "fileName");
    const OSErr err = itsBody->RenameFile(name);
    if (err == 0) TakeBodyName();
    return err;
}

void CTQDoc::TakeBodyName() {
    if (itsWindow && itsWindow->GetWindowPtr()) {
        Str255 name;
        GetName(name);
        itsWindow->SetTitle(name);
    }
    if (CGenericApp* app = DocApp()) app->ChangeDocument(this);
}

// ---------------------------------------------------------------------------
// Changed flag

Boolean CTQDoc::GetChanged() { return changed || itsBody->GetChanged(); }

void CTQDoc::SetChanged(Boolean isChanged) {
    CGenericDoc::SetChanged(isChanged);
    if (!isChanged && itsBody) itsBody->ClearChanged();
}

// ---------------------------------------------------------------------------
// Window and commands

// The framework's plain document window; the file is the body's, so the
// window of an opened map takes the map's name here.
CWindow* CTQDoc::AllocWindow() {
    auto* window = new (std::nothrow) CTQWindow;
    XThrowIfNULL(window);
    return window;
}

void CTQDoc::BuildWindow() {
    CGenericDoc::BuildWindow();
    if (!itsWindow) return;
    XAssertText(dynamic_cast<CTQWindow*>(itsWindow), "(itsWindow) && INSTANCEOF(itsWindow, CTQWindow)");
    itsWindow->SetMinWindowSize(kMinWindowWidth, kMinWindowHeight);
    itsWindow->SetDeltaWindowSize(kWindowSizeStep, kWindowSizeStep);
    if (itsBody->HasFile()) {
        Str255 name;
        GetName(name);
        itsWindow->SetTitle(name);
    }
    itsView = New<CTQView>([&](CTQView* v) { v->ITQView(itsWindow, this, GetInternet()); });
    // The map pane takes the keys and commands, and is what prints.
    itsGopher = itsView->GetMapPane();
    itsMainPane = itsView->GetMapPane();
    itsView->Update();
    UpdatePollIntPopup();
    // The map's own colours, when it has them.
    ApplyBackgroundColor(FALSE);
    // Where the map's file last had its window and its map; an empty or
    // unsafe rectangle leaves the window in its new place.
    itsWindow->SetContentRect(&itsFileWindowRect);
    if (itsHasFileGraphPosition) ApplyFileGraphPosition();
    // The map prints through the window system's printer, with its footer
    // (the file's settings, when it had some).
    if (!itsPrinter) InitPrinter(nullptr);
}

void CTQDoc::UpdatePollIntPopup() {
    CInternet* map = GetInternet();
    if (itsView && map) itsView->SetPollIntervalPopup(map->IsPollingEnabled() ? map->GetPollingInterval() : 0);
}

void CTQDoc::ChangePollInterval() {
    CInternet* map = GetInternet();
    XAssertText(map, "itsInternet");
    XAssertText(itsView, "itsMapView");
    const SInt32 seconds = itsView->GetPollIntervalPopup();
    map->ChangePollingInterval(seconds, true);
    itsView->SetPollIntervalPopup(seconds);
    SetChanged(TRUE);
}

void CTQDoc::GetOptimalWindowSize(Rect* r) {
    XAssertText(itsView, "itsMapView");
    CInterPaneUtil* graph = itsView->GetMapPane();
    XAssertText(graph, "itsGRAPH");
    graph->UpdateScrollBars();
    LongRect content;
    graph->GetContentArea(&content);
    const SInt32 w = content.right - content.left + kScrollBarRoom;
    const SInt32 h = content.bottom - content.top + itsView->GetSummaryHeight() + kScrollBarRoom;
    *r = Rect{0, 0, SInt16(std::min<SInt32>(h, 0x7FFF)), SInt16(std::min<SInt32>(w, 0x7FFF))};
    const LongPt corner = {content.top, content.left};
    graph->ScrollTo(&corner, FALSE);
}

void CTQDoc::DoCommand(SInt32 theCommand) {
    if (DoChartCommand(theCommand)) return;
    switch (theCommand) {
        case cmdPageSetup: DoPageSetup(); break;
        case cmdPrint: DoPrint(); break;
        case cmdChangePollInterval: ChangePollInterval(); break;
        case cmdExportPicture: DoExportPicture(); break;
        case cmdExportNameTable: DoExportNameTable(); break;
        case cmdExportSpreadsheet: DoExportSpreadsheet(); break;
        case cmdAutoDiscover: DoAutoDiscover(); break;
        case cmdDocSettings: DoDocSettings(); break;
        case cmdDefaultNotification: DoEditDefaultUsers(); break;
        case cmdToggleSummaryBar:
            XAssertText(itsView, "itsMapView");
            itsView->ToggleSummaryBar();
            break;
        case cmdTogglePolling: {
            CInternet* map = GetInternet();
            XAssertText(map, "itsInternet");
            map->SetPollingEnabled(!map->IsPollingEnabled());
            break;
        }
        default: CGenericDoc::DoCommand(theCommand); break;
    }
}

void CTQDoc::UpdateMenus() {
    CDocument::UpdateMenus();
    if (!gBartender) return;
    gBartender->DisableCmd(cmdRevert);
    // The Export submenu and its exports.
    for (SInt32 command : {cmdExportMenu, cmdExportPicture, cmdExportNameTable, cmdExportSpreadsheet})
        gBartender->EnableCmd(command);
    if (itsView && itsView->GetMapPane()) gBartender->EnableCmd(cmdAutoDiscover);
    gBartender->EnableCmd(cmdDocSettings);
    if (GetInternet() && GetInternet()->GetDefaultUserList()) gBartender->EnableCmd(cmdDefaultNotification);
    UpdateChartMenu();
}

void CTQDoc::DoAutoDiscover() {
    CInterPaneUtil* pane = itsView ? itsView->GetMapPane() : nullptr;
    if (!pane) return;
    // A running discovery ends first, when the user agrees.
    pane->DoAutoDiscover();
    if (pane->GetDiscoverStatus()) return;
    CAutoDiscoverDialog::DoAutoDiscoverDevices(GetInternet(), pane);
}

void CTQDoc::PrintDocInfo() {
    if (!gDebug) return;
    CGraphPane* graph = GetMainGraph();
    CInternet* map = GetInternet();
    XAssertText(graph, "itsGRAPH");
    XAssertText(map, "itsInternet");
    // Counted first, so that the lines stay together: counting the
    // networks writes a line of its own.
    const SInt32 devices = map->GetNumRouters(), networks = map->GetNumNetworks(), links = map->GetNumLinks();
    gDebug->Printf("\r%ld Vertices, %ld Edges.\r", graph->GetNumVertices(), graph->GetNumEdges());
    // The graph keeps no count of its selected edges.
    gDebug->Printf("%ld Sel. Vertices, ??? Sel. Edges.\r", graph->GetNumSelVertices());
    gDebug->Printf("%ld Hidden Vertices, %ld Hidden Edges.\r", graph->GetNumHiddenVertices(),
                   graph->GetNumHiddenEdges());
    gDebug->Printf("%ld Routers, %ld Networks, %ld Links\r\r", devices, networks, links);
    map->DebugStats();
}

SInt32 CTQDoc::SinglePageScale(SInt32 mapWidth, SInt32 mapHeight, SInt32 pageWidth, SInt32 pageHeight,
                               Boolean* turnPage) {
    const SInt32 printMax = std::max(mapWidth, mapHeight);
    const SInt32 pageMax = std::max(pageWidth, pageHeight);
    XAssertText(printMax > 0, "printMax > 0");
    if (turnPage)
        *turnPage = (mapWidth > mapHeight && pageHeight > pageWidth) || (mapHeight > mapWidth && pageWidth > pageHeight);
    return SInt32(double(pageMax) / double(printMax) * 100.0);
}

void CTQDoc::DoPageSetup() {
    auto* graph = dynamic_cast<CInfinitePanorama*>(GetMainGraph());
    if (TCLKeyIsDown(kDocOptionKey) && graph) {
        SInt32 mapWidth = 0, mapHeight = 0;
        graph->GetPrintWidths(&mapWidth, &mapHeight);
        PageCount();
        Boolean turn = FALSE;
        const SInt32 scale = SinglePageScale(mapWidth, mapHeight, pageWidth, pageHeight, &turn);
        Str255 percent, hint;
        UString::Printf(percent, "%ld", scale);
        // The line break goes with the hint: the list's line cannot hold one.
        UString::CopyPString(turn ? "\r2.  Change the orientation."_p : ""_p, hint);
        UStandardAlert::SetAlertStrings(percent, hint);
        UStandardAlert::ChoicesAlert(kDocPlainAlert, kAlertSinglePage);
    }
    CGenericDoc::DoCommand(cmdPageSetup);
}

void CTQDoc::DoPrint() { CGenericDoc::DoCommand(cmdPrint); }

// ---------------------------------------------------------------------------
// Finding

void CTQDoc::FindReset() {
    if (auto* graph = dynamic_cast<CInterPaneUtil*>(GetMainGraph())) graph->FindReset();
}

CVertexPane* CTQDoc::FindNext(const unsigned char* text, CNodeAddr* address) {
    auto* graph = dynamic_cast<CInterPaneUtil*>(GetMainGraph());
    return graph ? graph->FindNext(text, address) : nullptr;
}

void CTQDoc::ScrollToVertex(CVertexPane* vertex) {
    XAssertText(vertex, "v");
    if (itsView) {
        itsView->ScrollToVertex(vertex);
        return;
    }
    RCursor::SetWatchCursor();
    if (CGraphPane* graph = GetMainGraph()) graph->SelectVertex(vertex, FALSE);
}

// ---------------------------------------------------------------------------
// Handed to the body

CInternet* CTQDoc::GetInternet() { return itsBody->GetInternet(); }
CGraphPane* CTQDoc::GetMainGraph() { return itsBody->GetMainGraph(); }
UInt32 CTQDoc::GetUniqueGraphID() { return itsBody->GetUniqueGraphID(); }
CStreamAccessList* CTQDoc::GetWebAccessList() { return itsBody->GetWebAccessList(); }
CStreamAccessList* CTQDoc::GetTarnAccessList() { return itsBody->GetTarnAccessList(); }
void CTQDoc::GetWebFolderName(unsigned char* name) { itsBody->GetWebFolderName(name); }
void CTQDoc::SetWebFolderName(const unsigned char* name) { itsBody->SetWebFolderName(name); }
UInt32 CTQDoc::GetLastUniqueID() { return itsBody->GetLastUniqueID(); }
void CTQDoc::SetLastUniqueID(UInt32 id) { itsBody->SetLastUniqueID(id); }
UInt32 CTQDoc::AssignUniqueID() { return itsBody->AssignUniqueID(); }
CVertexPane* CTQDoc::FindVertexPtrInstance(const unsigned char* name) { return itsBody->FindVertexPtrInstance(name); }
CEdge* CTQDoc::FindEdgePtrInstance(const unsigned char* name) { return itsBody->FindEdgePtrInstance(name); }
CRouter* CTQDoc::FindRouterPtrInstance(const unsigned char* name) { return itsBody->FindRouterPtrInstance(name); }
CLink* CTQDoc::FindLinkPtrInstance(const unsigned char* name) { return itsBody->FindLinkPtrInstance(name); }
CNetwork* CTQDoc::FindNetworkPtrInstance(const unsigned char* name) { return itsBody->FindNetworkPtrInstance(name); }
CRouter* CTQDoc::FindRouterInstance(const unsigned char* name) { return itsBody->FindRouterInstance(name); }
CLink* CTQDoc::FindLinkInstance(const unsigned char* name) { return itsBody->FindLinkInstance(name); }
CNetwork* CTQDoc::FindNetworkInstance(const unsigned char* name) { return itsBody->FindNetworkInstance(name); }
CStripChartWindow* CTQDoc::FindChartByTitle(const unsigned char* title) { return itsBody->FindChartByTitle(title); }
CStripChartWindow* CTQDoc::FindChartByID(UInt32 id) { return itsBody->FindChartByID(id); }
void CTQDoc::DoForChartWindows1(CObjectFunc1 function, void* data) { itsBody->DoForChartWindows1(function, data); }
CStripChartWindow* CTQDoc::NewChartWindow() { return itsBody->NewChartWindow(); }
// The map's web methods, by name in any case, are the map body's; any
// other name is a page of the map's web folder, titled with the map's name,
// and answered as the daemon answers it: a missing page gets the server's
// own not-found reply from the page writer.
// Pictures are the whole map, but for "*map.png" with a "context"; the PICT
// form is PNG, and the JPEG form is PNG for a client that takes it and JPEG
// for others, as the daemon's map and the charts answer that name.
Boolean CTQDoc::DoHTMLMethod(CWebStream* stream, const unsigned char* method) {
    XAssertText(stream, "stream");
    XAssertText(method, "method");
    enum class Answer { kWholeMap, kWholeMapIfPNG, kMapOrContext, kImageMap, kDevices, kLinks, kXML };
    static const struct {
        const unsigned char* name;
        Answer answer;
    } kMethods[] = {
        {"*map.pict"_p, Answer::kWholeMap},       {"*map.jpeg"_p, Answer::kWholeMapIfPNG},
        {"*map.png"_p, Answer::kMapOrContext},    {"*imagemap.html"_p, Answer::kImageMap},
        {"*devices.xls"_p, Answer::kDevices},     {"*links.xls"_p, Answer::kLinks},
        {"*map.xml"_p, Answer::kXML},
    };
    for (const auto& entry : kMethods) {
        if (!UString::EqualsCaseInsens(method, entry.name)) continue;
        switch (entry.answer) {
            case Answer::kWholeMapIfPNG:
                itsBody->DoHTMLMethod_MapPicture(stream, !stream->GetClientSupportsPngImageFormat(), FALSE);
                break;
            case Answer::kWholeMap: itsBody->DoHTMLMethod_MapPicture(stream, FALSE, FALSE); break;
            case Answer::kMapOrContext: itsBody->DoHTMLMethod_MapPicture(stream, FALSE, TRUE); break;
            case Answer::kImageMap: itsBody->DoHTMLMethod_MapMap(stream); break;
            case Answer::kDevices: itsBody->DoHTMLMethod_DevicesXLS(stream); break;
            case Answer::kLinks: itsBody->DoHTMLMethod_LinksXLS(stream); break;
            case Answer::kXML: itsBody->DoHTMLMethod_MapXML(stream); break;
        }
        return TRUE;
    }
    Str255 name;
    GetName(name);
    stream->SetTitle(name);
    stream->WriteMapResource(method);
    return TRUE;
}
Boolean CTQDoc::IsUsingColorDefinitions() { return itsBody->IsUsingColorDefinitions(); }
// The map pane draws no background of its own: the window's content colour
// is the map's background.
void CTQDoc::ApplyBackgroundColor(Boolean redraw) {
    CGraphPane* graph = GetMainGraph();
    if (itsWindow && graph) {
        // Without the program's colours (no preferences read yet) the
        // window keeps its colour rather than take an unfilled table's.
        CColorDefinitions* colors = graph->IsUsingColorDefinitions() ? graph->GetPrivateColorDefinitions() : gColorDefs;
        if (colors) {
            RGBColor background;
            colors->GetBackgroundColor(&background);
            itsWindow->SetContentColor(&background);
        }
    }
    itsBody->ApplyBackgroundColor(redraw);
}
// ---------------------------------------------------------------------------
// Map settings

void CTQDoc::DoDocSettings() { CMapSettingsDialog::ChooseMapSettings(this); }

CColorDefinitions* CTQDoc::GetPrivateColorDefinitions() {
    CGraphPane* graph = GetMainGraph();
    return graph ? graph->GetPrivateColorDefinitions() : nullptr;
}

void CTQDoc::SetUsingColorDefinitions(Boolean on) {
    if (CGraphPane* graph = GetMainGraph()) graph->SetUsingColorDefinitions(on);
}

Boolean CTQDoc::GetBackgroundImage(XFile* file) {
    XAssertText(file, "file");
    auto* graph = dynamic_cast<CGraphEditPane*>(GetMainGraph());
    std::string name;
    XFile folder;
    if (!graph || !graph->GetBackgroundImage(&name) || name.empty() || !CIconDatabase::GetIconFolder(&folder))
        return FALSE;
    file->SpecifyFile(&folder, name.c_str());
    return TRUE;
}

void CTQDoc::SetBackgroundImage(const XFile* file) {
    auto* graph = dynamic_cast<CGraphEditPane*>(GetMainGraph());
    XAssertText(graph, "graph");
    if (!file) {
        graph->SetBackgroundImage(std::string());
        return;
    }
    XFile folder, parent;
    // The folder is made when the map takes its first picture.
    CIconDatabase::GetIconFolder(&folder);
    if (!folder.IsValid() || !folder.LocateDirectory(TRUE)) XThrow(kErrFileNotFound);
    Str255 name;
    file->GetName(name);
    XFile target(&folder, name);
    const Boolean inFolder = file->GetParent(&parent) && parent.EqualFile(&folder);
    if (!inFolder && !DocSameBytes(*file, target)) {
        if (target.Exists() || target.IsSymbolicLink()) target.GenerateUniqueFileName();
        XFile source(*file);
        source.CopyTo(&target);
        target.GetName(name);
    }
    graph->SetBackgroundImage(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
}

void CTQDoc::ConsoleLockReleased() {
    itsBody->ConsoleLockReleased();
    if (itsView) itsView->SetEditMode(FALSE);
}

// ---------------------------------------------------------------------------
// Window extras of the map file

void CTQDoc::GetWindowRectanglePref(Rect* rect) {
    // Until there is a window, what the file gave is kept as it was.
    if (itsWindow && itsWindow->GetWindowPtr()) itsWindow->GetContentRect(rect);
    else *rect = itsFileWindowRect;
}

void CTQDoc::SetWindowRectanglePref(const Rect* rect) {
    XAssertText(rect, "rect");
    itsFileWindowRect = *rect;
    if (itsView) itsWindow->SetContentRect(rect);
}

void CTQDoc::GetGraphPositionPref(LongPt* position) {
    if (CGraphPane* graph = GetMainGraph()) graph->GetPosition(position);
    else *position = LongPt{0, 0};
}

void CTQDoc::SetGraphPositionPref(const LongPt* position) {
    XAssertText(position, "position");
    itsFileGraphPosition = *position;
    itsHasFileGraphPosition = TRUE;
    if (itsView) ApplyFileGraphPosition();
}

void CTQDoc::ApplyFileGraphPosition() {
    CInterPaneUtil* graph = itsView->GetMapPane();
    XAssertText(graph, "itsGRAPH");
    graph->ScrollTo(&itsFileGraphPosition, FALSE);
    graph->LayoutChanged();
}

Handle CTQDoc::GetPrinterRecord() { return CDocument::GetPrinterRecord(); }

void CTQDoc::SetPrinterRecord(Handle record) { CDocument::SetPrinterRecord(record); }

// ---------------------------------------------------------------------------
// Information windows

CRouterInfoDialog* CTQDoc::FindRouterInfo(CRouter* router) {
    for (SInt32 n = itsDirectors ? itsDirectors->GetNumItems() : 0; n > 0; --n)
        if (auto* info = dynamic_cast<CRouterInfoDialog*>(itsDirectors->NthItem(n)))
            if (info->IsRouter(router)) return info;
    return nullptr;
}

CNetworkInfoDialog* CTQDoc::FindNetworkInfo(CNetwork* network) {
    for (SInt32 n = itsDirectors ? itsDirectors->GetNumItems() : 0; n > 0; --n)
        if (auto* info = dynamic_cast<CNetworkInfoDialog*>(itsDirectors->NthItem(n)))
            if (info->IsNetwork(network)) return info;
    return nullptr;
}

void CTQDoc::DoGetRouterInfo(CRouter* router) {
    XAssertText(router, "router");
    if (CRouterInfoDialog* info = FindRouterInfo(router)) {
        if (CWindow* window = info->GetWindow()) window->Select();
        return;
    }
    New<CRouterInfoDialog>(&CRouterInfoDialog::IRouterInfoDialog, static_cast<CDirectorOwner*>(this), router);
}

CDeviceUserWindow* CTQDoc::FindDeviceUserWindow(CRouter* router) {
    for (SInt32 n = itsDirectors ? itsDirectors->GetNumItems() : 0; n > 0; --n)
        if (auto* window = dynamic_cast<CDeviceUserWindow*>(itsDirectors->NthItem(n)))
            if (window->IsRouter(router)) return window;
    return nullptr;
}

void CTQDoc::DoEditUsers(CRouter* router) {
    XAssertText(router, "router");
    if (CDeviceUserWindow* window = FindDeviceUserWindow(router)) {
        if (CWindow* w = window->GetWindow()) w->Select();
        return;
    }
    New<CDeviceUserWindow>(&CDeviceUserWindow::IDeviceUserWindow, static_cast<CDirectorOwner*>(this), router);
}

void CTQDoc::DoEditDefaultUsers() {
    if (CDeviceUserWindow* window = FindDeviceUserWindow(nullptr)) {
        if (CWindow* w = window->GetWindow()) w->Select();
        return;
    }
    CInternet* map = GetInternet();
    CDeviceUserList* defaults = map ? map->GetDefaultUserList() : nullptr;
    XAssertText(defaults, "defaultUserList");
    New<CDeviceUserWindow>(&CDeviceUserWindow::IDeviceUserWindow_Default, static_cast<CDirectorOwner*>(this),
                           defaults);
}

void CTQDoc::DoGetNetworkInfo(CNetwork* network) {
    XAssertText(network, "network");
    if (CNetworkInfoDialog* info = FindNetworkInfo(network)) {
        if (CWindow* window = info->GetWindow()) window->Select();
        return;
    }
    CInternetPane* pane = itsView ? itsView->GetMapPane() : nullptr;
    New<CNetworkInfoDialog>(&CNetworkInfoDialog::INetworkInfoDialog, static_cast<CDirectorOwner*>(this), network,
                            pane);
}
