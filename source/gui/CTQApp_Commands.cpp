// The application's menus and commands, its document list, the searches
// across maps and the look-ups by instance id.
//
// Every document is a map in its window (CTQDoc). Preferences 257 opens
// the preferences dialog on the page used last; Server Settings 7020 the
// server settings window (the open one to the front). The info windows of
// devices and networks are opened by the map window that shows them
// (CTQDoc) and by the Device List. Connect to Topowatcher Remote 3021 asks
// where the remote-access server dials out to. Event Logs 4201 and the
// Event Logs menu's items show the event log windows; Device List 4101 the
// problem list window; Notification List 4301 the recipients' window.
#include "CTQApp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "CAboutBoxDialog.h"
#include "CClipboard.h"
#include "CConnectToRemoteDialog.h"
#include "CEventLogWindowList.h"
#include "CNetProblemWindow.h"
#include "CPreferencesDialog.h"
#include "CServerSettingsDialog.h"
#include "CUserListWindow.h"
#include "CDesktop.h"
#include "CDocument.h"
#include "CFileList.h"
#include "CFindDialog.h"
#include "CGenericDoc.h"
#include "CICMPSocket.h"
#include "CLink.h"
#include "CMenuBartender.h"
#include "CNetwork.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CSoundNotifier.h"
#include "CTQDoc.h"
#include "CTQMapDoc.h"
#include "CTarnDispatcher.h"
#include "CUser.h"
#include "CWebFileDatabase.h"
#include "CWindow.h"
#include "RCursor.h"
#include "RStandardGetFile.h"
#include "RTQDoc.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "UWindowSystem.h"
#include "XApplicationFlags.h"
#include "XLauncher.h"
#include "XMemory.h"
#include "UCarbon.h"
#include "XPlatform.h"

namespace {

// Menus and commands of the program's resources.
enum : SInt16 {
    kFontMenu = 10,
    kSizeMenu = 11,
    kStyleMenu = 12,
    kLayoutMenu = 131,
    kDisplayMenu = 132,
    kLayoutBrowseMenu = 140,
    kDisplayBrowseMenu = 141,
    kWindowMenu = 129,
    kChartsMenu = 147,
    kEventLogsMenu = 148
};
enum : SInt32 {
    cmdQuitApp = 1,
    cmdOpenMap = 3,
    cmdPreferences = 257,
    cmdLogNetworkEvents = 3001,
    cmdLogGraphEvents = 3002,
    cmdLogCollaborator = 3003,
    cmdLogSMTP = 3004,
    cmdICMPLoopback = 3008,
    cmdDDPEnabled = 3009,
    cmdUDPEnabled = 3010,
    cmdLogTCPProbe = 3013,
    cmdPrintTCPProbeInfo = 3014,
    cmdConnectToRemote = 3021,
    cmdServerSettings = 7020,
    kCmdEventLogs = 4201,
    cmdHideSelection = 6010,
    cmdMapEditor = 7006,
    cmdAutoDiscover = 7008,
    cmdSuspendSounds = 7007,
    cmdSuspendPaging = 7010,
    cmdAlign = 5012,
    cmdMakeLayoutEditable = 7021,
    cmdMakeDisplayEditable = 7022,
    cmdFind = 9200,
    cmdFindAgain = 9201,
    cmdFindInNextMap = 9202,
    cmdReloadWebFiles = 221010,
    cmdUpdateInstallCache = 221011,
    cmdResumeStartingUp = 221097
};
enum : SInt16 { kSoundOnIcon = 361, kSoundOffIcon = 362, kPagingOnIcon = 363, kPagingOffIcon = 364 };
enum : SInt16 { kLaunchFailedAlert = 7102, kSuspendPagingAlert = 7133 };
enum : SInt16 { kAppNoteAlert = 1, kAppCautionAlert = 2 };

// What item n of the Event Logs menu sends.
SInt32 EventLogMenuCommand(SInt16 item) { return -(SInt32(kEventLogsMenu) * 65536 + item); }

// The window list's position of the Event Logs menu's item: the menu
// leaves out the Debug log's window and windows without a title.
SInt32 EventLogWindowOfItem(SInt32 item) {
    SInt32 shown = 0;
    for (SInt32 n = 1; n <= gEventWindowList->GetNumItems(); ++n) {
        CEventLogWindowNew* window = gEventWindowList->GetWindow(n);
        Str255 title;
        window->GetWindow()->GetTitle(title);
        if (window->IsDebugLogWindow() || title[0] == 0) continue;
        if (++shown == item) return n;
    }
    return 0;
}
enum : SInt16 { kTabGlyph = 2 };

// The Debug menu's logging switches and their bits of gDebugFlags.
struct AppDebugFlagCommand {
    SInt32 command;
    UInt32 bit;
};
constexpr AppDebugFlagCommand kDebugFlagCommands[] = {
    {cmdLogNetworkEvents, 0x04}, {cmdLogGraphEvents, 0x08}, {cmdLogCollaborator, 0x10},
    {cmdLogSMTP, 0x40},          {cmdLogTCPProbe, 0x80},
};

// Menus shown as submenus and pop-ups; those whose resources come with
// later windows are added once they exist.
constexpr SInt16 kPopupMenus[] = {550, 551, 518, 519, 520, 524, 506, 137, 10104, 10105};
constexpr SInt16 kSingleChoiceMenus[] = {12, 551, 133, 134, 10, 11, 130, 506, 10104, 10105};
constexpr SInt16 kUndimmedMenus[] = {133, 134, 10, 11, 12, 130, 138, 137, 550, 551,
                                     148, 139, 518, 519, 520, 524, 506, 10104, 10105};

// Files carry no type codes here: an install cache is known by the name
// the program writes it under.
Boolean IsAppInstallCache(XFile* file) {
    Str255 name;
    file->GetName(name);
    return UString::EqualsExactMatch(name, CProbeTypeDatabase::kInstallCacheFileName);
}

Boolean ToggleAppDebugFlag(SInt32 command) {
    for (const AppDebugFlagCommand& flag : kDebugFlagCommands)
        if (flag.command == command) {
            gDebugFlags ^= flag.bit;
            return TRUE;
        }
    return FALSE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Menus

void CTQApp::SetUpMenus() {
    CGenericApp::SetUpMenus();
    gBartender->AddMenu(kFontMenu, FALSE, -1);
    LoadResourceMenu(kFontMenu, FourCC("FONT"));
    // The editing menus wait outside the bar until a map is edited.
    gBartender->AddMenu(kLayoutMenu, FALSE, 0);
    gBartender->AddMenu(kDisplayMenu, FALSE, 0);
    for (SInt16 id : kPopupMenus)
        if (Handle menu = UResource::GetResource(FourCC("MENU"), id)) {
            UResource::ReleaseResource(menu);
            gBartender->AddMenu(id, FALSE, -1);
        }
    for (SInt16 id : kSingleChoiceMenus) gBartender->SetUnchecking(id, TRUE);
    for (SInt16 id : kUndimmedMenus) gBartender->SetDimOption(id, 0);
    gBartender->SetDimOption(kChartsMenu, 1);
    gBartender->SetCmdKey(cmdHideSelection, 'H', kMenuShiftModifier);
    gBartender->SetCmdKey(cmdAlign, 'K', kMenuShiftModifier);
    gBartender->SetCmdKey(cmdAutoDiscover, '+', kMenuShiftModifier);
    // The Tab key alone, shown with its glyph.
    for (SInt32 command : {SInt32(cmdMapEditor), SInt32(cmdMakeLayoutEditable), SInt32(cmdMakeDisplayEditable)}) {
        gBartender->SetCmdKey(command, '\t', kMenuNoCommandModifier);
        gBartender->SetCmdGlyph(command, kTabGlyph);
    }
}

void CTQApp::UpdateMenus() {
    CGenericApp::UpdateMenus();
    for (const AppDebugFlagCommand& flag : kDebugFlagCommands)
        gBartender->CheckMarkCmd(flag.command, (gDebugFlags & flag.bit) != 0);
    gBartender->CheckMarkCmd(cmdICMPLoopback, CICMPSocket::GetICMPLoopback());
    gBartender->CheckMarkCmd(cmdUDPEnabled, CNetworkServices::cUDPEnabled);
    gBartender->CheckMarkCmd(cmdDDPEnabled, CNetworkServices::cDDPEnabled);

    gBartender->EnableCmd(cmdSuspendSounds);
    const Boolean soundOn = CSoundNotifier::IsSoundOn();
    gBartender->SetCmdText(cmdSuspendSounds, soundOn ? "Suspend Sounds"_p : "Resume Sounds"_p);
    gBartender->SetCmdIcon(cmdSuspendSounds, soundOn ? kSoundOnIcon : kSoundOffIcon);
    gBartender->EnableCmd(cmdSuspendPaging);
    const Boolean pagingOn = CUser::IsPagingEnabled();
    gBartender->SetCmdText(cmdSuspendPaging, pagingOn ? "Suspend Paging..."_p : "Resume Paging"_p);
    gBartender->SetCmdIcon(cmdSuspendPaging, pagingOn ? kPagingOnIcon : kPagingOffIcon);

    gBartender->EnableCmd(cmdHelp);
    gBartender->EnableCmd(cmdPreferences);
    gBartender->EnableCmd(cmdServerSettings);
    if (gEventWindowList) gBartender->EnableCmd(kCmdEventLogs);
    if (gNetProblemWindow) gBartender->EnableCmd(CNetProblemWindow::cmdDeviceList);
    if (gUserListWindow) gBartender->EnableCmd(CUserListWindow::kCmdNotificationList);
    for (const AppDebugFlagCommand& flag : kDebugFlagCommands) gBartender->EnableCmd(flag.command);
    for (SInt32 command : {SInt32(cmdICMPLoopback), SInt32(cmdDDPEnabled), SInt32(cmdUDPEnabled),
                           SInt32(cmdPrintTCPProbeInfo), SInt32(cmdUpdateInstallCache)})
        gBartender->EnableCmd(command);
    gBartender->EnableCmd(cmdConnectToRemote);
    if (dynamic_cast<CTQDoc*>(FrontMostDocument())) {
        gBartender->EnableCmd(cmdFind);
        if (CFindDialog::SearchStringExists()) gBartender->EnableCmd(cmdFindAgain);
    }
    UpdateEventLogMenu();
}

void CTQApp::UpdateEventLogMenu() {
    // One item per event log window but the Debug log's (the debug switch
    // shows that one), the first nine with the Command keys 1 to 9. A
    // window with an empty title is left out rather than shown as an
    // empty item.
    if (!gBartender || !GetMenuHandle(kEventLogsMenu)) return;
    for (SInt16 n = gBartender->CountMenuItems(kEventLogsMenu); n > 0; --n)
        gBartender->DeleteMenuItem(kEventLogsMenu, n);
    if (!gEventWindowList) return;
    for (SInt32 n = 1; n <= gEventWindowList->GetNumItems(); ++n) {
        CEventLogWindowNew* window = gEventWindowList->GetWindow(n);
        if (window->IsDebugLogWindow()) continue;
        Str255 title;
        window->GetWindow()->GetTitle(title);
        if (title[0] == 0) continue;
        gBartender->AppendMenuItem(kEventLogsMenu, title, TRUE);
        const SInt16 item = gBartender->CountMenuItems(kEventLogsMenu);
        if (item <= 9) gBartender->SetCmdKey(EventLogMenuCommand(item), char('0' + item), 0);
    }
}

void CTQApp::SetEditModeMenuBar(Boolean edit) {
    if (edit == itsEditModeMenuBar) return;
    itsEditModeMenuBar = edit;
    const SInt16 out[2] = {edit ? SInt16(kLayoutBrowseMenu) : SInt16(kLayoutMenu),
                           edit ? SInt16(kDisplayBrowseMenu) : SInt16(kDisplayMenu)};
    const SInt16 in[2] = {edit ? SInt16(kLayoutMenu) : SInt16(kLayoutBrowseMenu),
                          edit ? SInt16(kDisplayMenu) : SInt16(kDisplayBrowseMenu)};
    for (SInt16 id : out) gBartender->DeleteFromBar(id);
    for (SInt16 id : in) gBartender->InsertInBar(id, kWindowMenu);
}

Boolean CTQApp::IsEditModeMenuBar() { return itsEditModeMenuBar; }

void CTQApp::ActivateDirector(CDirector* director) {
    CGenericApp::ActivateDirector(director);
    CWindow* window = director ? director->GetWindow() : nullptr;
    if (window && !window->IsFloating() && !window->IsModal() && !IsDocument(director)) SetEditModeMenuBar(FALSE);
}

void CTQApp::DoShowDebug() {
    CGenericApp::DoShowDebug();
    if (gEventWindowList) gEventWindowList->ShowDebugWindow();
}

void CTQApp::DoHideDebug() {
    CGenericApp::DoHideDebug();
    if (gEventWindowList) gEventWindowList->HideDebugWindow();
}

void CTQApp::DoAbout() { CAboutBoxDialog::ShowAboutBox(); }

// ---------------------------------------------------------------------------
// Commands

void CTQApp::DoCommand(SInt32 theCommand) {
    if (theCommand < 0 && (UInt32(0) - UInt32(theCommand)) >> 16 == UInt32(kEventLogsMenu)) {
        const SInt32 item = SInt32((UInt32(0) - UInt32(theCommand)) & 0xFFFF);
        if (gEventWindowList && item > 0) gEventWindowList->ShowLogWindow(EventLogWindowOfItem(item));
        return;
    }
    if (ToggleAppDebugFlag(theCommand)) return;
    switch (theCommand) {
        case cmdQuitApp:
            if (ConfirmQuitting()) CGenericApp::DoCommand(theCommand);
            break;
        case cmdOpenMap: {
            CFileList* files = GetFileChooser()->ChooseFiles();
            if (!files) break;
            struct Keep {
                CFileList* list;
                ~Keep() { CObject::ForgetCObject(&list); }
            } keep{files};
            RCursor::SetWatchCursor();
            for (SInt32 i = 1; i <= files->GetNumItems(); ++i) OpenDocument(files->NthFile(i));
            break;
        }
        case cmdICMPLoopback: CICMPSocket::SetICMPLoopback(!CICMPSocket::GetICMPLoopback()); break;
        case cmdDDPEnabled: CNetworkServices::cDDPEnabled = !CNetworkServices::cDDPEnabled; break;
        case cmdUDPEnabled: CNetworkServices::cUDPEnabled = !CNetworkServices::cUDPEnabled; break;
        case cmdPrintTCPProbeInfo: CNetworkServicesTCP::DebugIP_TCP(); break;
        case cmdSuspendSounds: CSoundNotifier::SetSoundOn(!CSoundNotifier::IsSoundOn()); break;
        case cmdSuspendPaging:
            if (CUser::IsPagingEnabled() && UStandardAlert::MessageAlert(kAppCautionAlert, kSuspendPagingAlert) != 1)
                break;
            CUser::SetPagingEnabled(!CUser::IsPagingEnabled());
            break;
        case cmdFind: DoFind(); break;
        case cmdFindAgain: DoFindAgain(); break;
        case cmdFindInNextMap: DoFindInNextMap(TRUE); break;
        case cmdReloadWebFiles:
            RCursor::SetWatchCursor();
            if (gWebFileDatabase) gWebFileDatabase->ReloadWebFiles();
            break;
        case cmdUpdateInstallCache:
            if (gProbeTypeDatabase) gProbeTypeDatabase->CompressExternalProbes();
            if (gWebFileDatabase) gWebFileDatabase->CompressExternalWebFiles();
            break;
        case cmdResumeStartingUp: DoResumeStartingUp(); break;
        // The windows the application keeps, one of each.
        case kCmdEventLogs:
            if (gEventWindowList) gEventWindowList->ShowLogWindow(1);
            break;
        case CNetProblemWindow::cmdDeviceList:
            if (gNetProblemWindow) gNetProblemWindow->ShowWindow();
            break;
        case CUserListWindow::kCmdNotificationList:
            if (gUserListWindow) gUserListWindow->ShowUserListWindow();
            break;
        case cmdPreferences: CPreferencesDialog::ChoosePreferences(0); break;
        case cmdServerSettings: CServerSettingsDialog::ShowSettingsDialog(); break;
        case cmdConnectToRemote: CConnectToRemoteDialog::ConnectToRemoteDialog(); break;
        default: CGenericApp::DoCommand(theCommand); break;
    }
}

void CTQApp::DoLaunchURL(SInt16 listID) {
    Str255 url;
    UResource::GetIndString(url, listID, 1);
    const SInt32 result = XLauncher::OpenMacRomanURL(url);
    if (result == 0) return;
    UStandardAlert::SetAlertString1(result);
    if (UStandardAlert::MessageAlert(kAppNoteAlert, kLaunchFailedAlert) != 1) return;
    XAssertText(gClipboard, "gClipboard");
    Handle text = XNewHandle(url[0]);
    XThrowIfNULL(text);
    std::memcpy(*text, url + 1, url[0]);
    gClipboard->PutData(FourCC("TEXT"), text, TRUE);
    XDisposeHandle(text);
}

// ---------------------------------------------------------------------------
// Documents

// Every document of the program is a map.
CDocument* CTQApp::AllocDocument(OSType) {
    auto* doc = new (std::nothrow) CTQDoc;
    XThrowIfNULL(doc);
    return doc;
}

// A new map opens in edit mode and offers its auto-discovery (not one a
// test or a remote client makes through the document alone).
CDirectorOwner* CTQApp::CreateDocument() {
    CDirectorOwner* made = CGenericApp::CreateDocument();
    if (auto* map = dynamic_cast<CTQDoc*>(made)) map->BeginNewMap();
    return made;
}

// An install cache unpacks its probe files and web pages and opens no
// document; every other file opens as a map in its window (a map open
// already comes to the front).
CDirectorOwner* CTQApp::OpenDocument(XFile* file) {
    if (IsAppInstallCache(file)) {
        ExpandInstallCache(file);
        return nullptr;
    }
    CTQMapDoc* map = OpenMapDocument(file);
    return map ? map->AsDirectorOwner() : nullptr;
}

void CTQApp::ExpandInstallCache(XFile* file) {
    if (gProbeTypeDatabase) gProbeTypeDatabase->ExpandExternalProbes(file);
    if (gWebFileDatabase) gWebFileDatabase->ExpandExternalWebFiles(file);
}

// A document of the framework's list that is a map tells the remote-access
// clients' map lists.
void CTQApp::AddDocument(CDirector* doc) {
    CGenericApp::AddDocument(doc);
    auto* map = dynamic_cast<CTQMapDoc*>(doc);
    if (!map || RTQDoc::gInRemoteEventHandler) return;
    XAssertText(gTarnDispatcher, "gTarnDispatcher");
    gTarnDispatcher->TarnMapChanged(RTQDoc(map), CTarnDispatcher::kMapAdded);
}

void CTQApp::RemoveDocument(CDirector* doc) {
    CGenericApp::RemoveDocument(doc);
    auto* map = dynamic_cast<CTQMapDoc*>(doc);
    if (!map) return;
    XAssertText(gTarnDispatcher, "gTarnDispatcher");
    gTarnDispatcher->TarnMapChanged(RTQDoc(map), CTarnDispatcher::kMapRemoved);
}

void CTQApp::ChangeDocument(CDirector* doc) {
    CGenericApp::ChangeDocument(doc);
    auto* map = dynamic_cast<CTQMapDoc*>(doc);
    if (!map) return;
    XAssertText(gTarnDispatcher, "gTarnDispatcher");
    gTarnDispatcher->TarnMapChanged(RTQDoc(map), CTarnDispatcher::kMapRenamed);
}

// The info windows belong to the map documents of their objects.
void CTQApp::DoGetRouterInfo(CRouter* router) {
    XAssertText(router != nullptr, "router != NULL");
    CTQMapDoc* doc = FindInternet(router->GetInternet());
    XAssertText(doc != nullptr, "doc != NULL");
    doc->DoGetRouterInfo(router);
}

void CTQApp::DoGetNetworkInfo(CNetwork* network) {
    XAssertText(network, "network");
    CTQMapDoc* doc = FindInternet(network->GetInternet());
    XAssertText(doc, "doc");
    doc->DoGetNetworkInfo(network);
}

CTQMapDoc* CTQApp::FindInternet(CInternet* internet) {
    if (!internet) return nullptr;
    return FindDocument1([](CTQMapDoc* doc, void* data) { return Boolean(doc->GetInternet() == data); }, internet);
}

// ---------------------------------------------------------------------------
// Finding across maps, for the text and address of the last confirmed search
// (CFindDialog).

void CTQApp::DoFind() {
    for (SInt32 n = 1; n <= GetNumDocuments(); ++n)
        if (auto* map = dynamic_cast<CTQDoc*>(NthDocument(n))) map->FindReset();
    if (CFindDialog::ChooseFind()) DoFindInNextMap(FALSE);
}

void CTQApp::DoFindAgain() {
    CGenericDoc* front = FrontMostDocument();
    if (!front) return;
    auto* doc = dynamic_cast<CTQDoc*>(front);
    XAssertText(doc, "( doc) && INSTANCEOF( doc, CTQDoc)");
    Str255 text;
    CFindDialog::GetSearchString(text);
    if (CVertexPane* vertex = doc->FindNext(text, CFindDialog::GetSearchAddress())) {
        doc->BringToFront();
        doc->ScrollToVertex(vertex);
        return;
    }
    DoFindInNextMap(TRUE);
}

namespace {

// The search of one DoFindInNextMap (main thread only): the test of
// FindDocumentFrontFirst carries no pointer.
struct AppMapSearch {
    Str255 text;
    CNodeAddr* address;
    CVertexPane* found;
};
AppMapSearch gAppMapSearch;

}  // namespace

void CTQApp::DoFindInNextMap(Boolean next) {
    CFindDialog::GetSearchString(gAppMapSearch.text);
    gAppMapSearch.address = CFindDialog::GetSearchAddress();
    gAppMapSearch.found = nullptr;
    CGenericDoc* found = FindDocumentFrontFirst(
        next,
        [](CObject* object, SInt32) {
            auto* map = dynamic_cast<CTQDoc*>(object);
            if (!map) return Boolean(FALSE);
            map->FindReset();
            gAppMapSearch.found = map->FindNext(gAppMapSearch.text, gAppMapSearch.address);
            return Boolean(gAppMapSearch.found != nullptr);
        },
        0);
    if (!found) {
        UWindowSystem::Beep();
        return;
    }
    CVertexPane* vertex = gAppMapSearch.found;
    found->BringToFront();
    static_cast<CTQDoc*>(found)->ScrollToVertex(vertex);
}

CGenericDoc* CTQApp::FindDocumentFrontFirst(Boolean next, FindTest test, SInt32 data) {
    const SInt32 count = GetNumDocuments();
    CGenericDoc* front = FrontMostDocument();
    if (count == 0 || !front) return nullptr;
    SInt32 startIndex = 0;
    for (SInt32 i = 1; i <= count; ++i)
        if (NthDocument(i) == front) startIndex = i;
    XAssertText(startIndex > 0, "startIndex > 0");
    SInt32 visits = count;
    SInt32 index = startIndex;
    if (next) {
        if (count == 1) return nullptr;
        visits = count - 1;
        index = startIndex % count + 1;
    }
    for (; visits > 0; --visits, index = index % count + 1) {
        auto* doc = dynamic_cast<CGenericDoc*>(NthDocument(index));
        if (doc && test(doc, data)) return doc;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Look-ups by instance id

namespace {

// The first map, in list order, in which `find` finds the id.
template <class T>
T* FindInstanceInMaps(CTQApp* app, const unsigned char* id, T* (CTQMapDoc::*find)(const unsigned char*)) {
    struct Search {
        const unsigned char* id;
        T* (CTQMapDoc::*find)(const unsigned char*);
        T* found;
    } search{id, find, nullptr};
    app->FindDocument1(
        [](CTQMapDoc* doc, void* data) {
            auto* s = static_cast<Search*>(data);
            s->found = (doc->*(s->find))(s->id);
            return Boolean(s->found != nullptr);
        },
        &search);
    return search.found;
}

}  // namespace

CRouter* CTQApp::FindRouterInstance(const unsigned char* id) {
    return FindInstanceInMaps(this, id, &CTQMapDoc::FindRouterInstance);
}

CLink* CTQApp::FindLinkInstance(const unsigned char* id) {
    return FindInstanceInMaps(this, id, &CTQMapDoc::FindLinkInstance);
}

CNetwork* CTQApp::FindNetworkInstance(const unsigned char* id) {
    CLink* link = FindLinkInstance(id);
    return link ? link->GetNetwork() : nullptr;
}

// "g" and the main graph's unique id in lower-case hexadecimal, exactly;
// else the map's name, whatever the case.
CTQMapDoc* CTQApp::FindDocumentInstance(const unsigned char* id) {
    if (!id || id[0] == 0) return nullptr;
    return FindDocument1(
        [](CTQMapDoc* doc, void* data) {
            const auto* wanted = static_cast<const unsigned char*>(data);
            if (wanted[1] == 'g') {
                char text[16];
                std::snprintf(text, sizeof text, "g%x", unsigned(doc->GetUniqueGraphID()));
                if (std::strlen(text) == wanted[0] && std::memcmp(text, wanted + 1, wanted[0]) == 0) return Boolean(TRUE);
            }
            Str255 name;
            doc->GetName(name);
            return UString::EqualsCaseInsens(name, wanted);
        },
        const_cast<unsigned char*>(id));
}

CStripChartWindow* CTQApp::FindChartInstance(const unsigned char* text) {
    if (!text) return nullptr;
    const unsigned char* colon = static_cast<const unsigned char*>(std::memchr(text + 1, ':', text[0]));
    if (!colon) return nullptr;
    Str255 mapID, title;
    mapID[0] = UInt8(colon - (text + 1));
    std::memcpy(mapID + 1, text + 1, mapID[0]);
    title[0] = UInt8(text[0] - mapID[0] - 1);
    std::memcpy(title + 1, colon + 1, title[0]);
    CTQMapDoc* doc = FindDocumentInstance(mapID);
    return doc ? doc->FindChartByTitle(title) : nullptr;
}
