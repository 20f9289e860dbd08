// The application object's start, polling, Apple events, start-up maps and
// exit.
#include "CTQApp.h"

#include <cstdlib>

#include "CAppleEvent.h"
#include "CAuthRequiredDialog.h"
#include "CCertificateRequestDialog.h"
#include "CChartWindowDirector.h"
#include "CDesktop.h"
#include "CEventLogWindowList.h"
#include "CFloatingAlertWindow.h"
#include "CNetProblemWindow.h"
#include "CGenericChore.h"
#include "CGraphEditPane.h"
#include "CIconGrid.h"
#include "CList.h"
#include "CMenuBarWindow.h"
#include "CNotifyUserList.h"
#include "CUserListWindow.h"
#include "CPaneMDEF.h"
#include "CProbeTypeDatabase.h"
#include "CResponsibilityWindow.h"
#include "CSchedulePane.h"
#include "CSoundNotifier.h"
#include "CSocketErrorGUI.h"
#include "CSNMPBrowser.h"
#include "CStartupScreenDialog.h"
#include "CTQDoc.h"
#include "CTQMapDocument.h"
#include "CTQPrefs.h"
#include "CTerminalApp.h"
#include "CUser.h"
#include "CUsersAndGroupsFactory.h"
#include "CVariableDialog.h"
#include "CVariableText.h"
#include "CWatchDogTimer.h"
#include "CWindow.h"
#include "DNRUtil.h"
#include "RCursor.h"
#include "RProbeTypeMenu.h"
#include "RStandardGetFile.h"
#include "TCLSystem.h"
#include "UCarbon.h"
#include "UChooseDialog.h"
#include "UFile.h"
#include "ULocalClient.h"
#include "UMovies.h"
#include "UResource.h"
#include "USound.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "UTQFileFormat.h"
#include "UTQGlobals.h"
#include "UWindowSystem.h"
#include "XDateTime.h"
#include "XDisk.h"
#include "XFileHandle.h"
#include "XSocketUtils.h"
#include "XWaitSet.h"

const char* const CTQApp::kMapFileTypes = "tQ!rtQdd,tQ!rtQdc,.map,.topmap";
const OSType CTQApp::kCreator = FourCC("tQ!r");

namespace {

const unsigned char kMapsFolder[] = "\x04Maps";
const unsigned char kDisabledMapsFolder[] = "\x0FMaps (Disabled)";

const unsigned char* const kLocalPrefsNotice =
    "Topowatcher is using locally stored preferences when shared preferences are available."_p;

// Held (Option, here Alt) as the program opens: no start-up map opens.
constexpr SInt16 kSkipMapsKeyCode = 58;
constexpr SInt16 kTearOffCursor = 129;
// Where a missing tear-off cursor is reported from.
constexpr SInt32 kCursorMissingLine = 199;

// Alerts (string lists of the program's resources).
constexpr SInt16 kAlertReadOnlyVolume = 1039;
constexpr SInt16 kAlertConfirmQuit = 7104;
constexpr SInt16 kStopAlert = 0;
constexpr SInt16 kCautionAlert = 2;

// Preferences.
constexpr SInt16 kPrefConfirmQuit = 1026;
constexpr SInt16 kPrefOpenApplicationFolderMaps = 1028;

// Apple events of the program's own.
constexpr AEEventID kNotifyEvent = FourCC("Ntfy");
constexpr AEEventID kRotateMapEvent = FourCC("Rota");
constexpr AEEventID kReloadProbesEvent = FourCC("PrLd");
constexpr AEEventID kReopenEventID = FourCC("rapp");
constexpr AEKeyword kSubjectParam = FourCC("Subj");
constexpr AEKeyword kMessageParam = FourCC("Mesg");
constexpr AEKeyword kErrorStringParam = FourCC("errs");
constexpr SInt32 kLongestMessage = 65535;

UInt8 AbortOnCmdPeriod() { return UCarbon::CheckEventQueueForUserCancel() ? 1 : 0; }

// The map file's first record, 0xF7 'TQh0', at the start of the file.
Boolean BeginsAsMapFile(XFile* file) {
    UInt8 marker[UTQFileFormat::kMapPrefixSize];
    try {
        XFileHandle handle;
        handle.Open(file, "r");
        const Boolean whole = handle.Read(marker, sizeof marker) == SInt32(sizeof marker);
        handle.Close();
        return whole && UTQFileFormat::IsMapPrefix(marker);
    } catch (...) {
        XExceptionCaught(XSOURCE_FILE, __LINE__);
        return FALSE;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Start and stop

void CTQApp::ITQApp() {
    IGenericApp(kCreator, -1);

    RCursor::SetWatchCursor();
    CStartupScreenDialog::ShowStartupScreen(FALSE);
    CStartupScreenDialog::UpdateProgressMessage(1, nullptr);

    Str255 types;
    UString::CopyCStringToP(kMapFileTypes, types, 255);
    GetFileChooser()->SetFileTypes(types);
    itsWatchDog = nullptr;
    if (!CheckSystemRequirements()) XExitProcess("System failed requirements check.");

    // One monitor at a time: a daemon on the same settings stops first.
    ULocalClient::DaemonSleep();
    XSocketUtils::StartAuthDaemon();
    gDaemon = this;
    itsMapDocuments = New<CList>(&CList::IList);
    // The panes that dialog items name.
    CSchedulePane::RegisterClass();
    CIconGrid::RegisterClass();
    CVariableText::RegisterClass();
    // The map's label command edits through the editor of texts with variables.
    CGraphEditPane::SetLabelFormatChooser(&CVariableDialog::ChooseVariableStr);
    // The dialogs the map's commands ask for their values.
    UChooseDialog::InstallMapDialogs();
    // A status window's statistic opens a chart window.
    CChartWindowDirector::InstallChartWindows();
    // A new private key is made with the watch cursor and a status text.
    CCertificateRequestDialog::InstallKeyWait();
    // This program's start and stop lines carry its bare version.
    static const unsigned char kNoSuffix[] = {0};
    UTQGlobals::SetVersionSuffix(kNoSuffix);
    // Shared sockets that cannot be opened are reported to the user.
    UTQGlobals::SetSocketErrorMaker([]() -> CSocketError* {
        return New<CSocketErrorGUI>(&CSocketErrorGUI::ISocketErrorGUI);
    });
    UTQGlobals::InitGlobals();
    InitDNRAbortFunc();

    Handle cursor = UResource::GetResource(FourCC("CURS"), kTearOffCursor);
    if (cursor == nullptr) XThrowException(kErrResNotFound, "source/gui/CTQApp", kCursorMissingLine);
    UResource::ReleaseResource(cursor);
    CPaneMDEF::cTearOffRgnCursor = RCursor(kTearOffCursor);
    itsWatchDog = New<CWatchDogTimer>(&CWatchDogTimer::IWatchDogTimer);

    CSoundNotifier::LoadPrefSettings();
    CUser::LoadPrefSettings();
    // The responsibility window's place; the event log windows, at their
    // stored places.
    CResponsibilityWindow::LoadPrefSettings();
    CEventLogWindowList::InitEventWindowList(this);
    // The problem list window, following the maps from here on.
    CNetProblemWindow::InitNetProblemWindow(this);
    // The notification list, at its stored place.
    CUserListWindow::InitUserListWindow(this);

    RProbeTypeMenu::BuildProbeTypeMenu();
    CUsersAndGroupsFactory::LoadPrefSettings();
    UAppleHelp::RegisterHelpBook();
    UMovies::Initialize();

    itsEditModeMenuBar = FALSE;
    // The only driver of monitoring: a poll on every idle turn, a turn at
    // least every tick.
    itsPollChore = New<CGenericChore>(&CGenericChore::IGenericChore, SInt32(1));
    AssignIdleChore(itsPollChore);

    if (gPrefs && gPrefs->IsOverrideSharedPrefs())
        New<CFloatingAlertWindow>(
            static_cast<void (CFloatingAlertWindow::*)(CDirectorOwner*, const unsigned char*)>(
                &CFloatingAlertWindow::IFloatingAlertWindow),
            static_cast<CDirectorOwner*>(this), kLocalPrefsNotice);
}

void CTQApp::Dispose() {
    // The windows are the application's directors: their list goes first.
    CEventLogWindowList::DisposeEventWindowList();
    CNetProblemWindow::DisposeNetProblemWindow();
    CUserListWindow::DisposeUserListWindow();
    if (itsPollChore) CancelIdleChore(itsPollChore);
    CObject::ForgetCObject(&itsPollChore);
    CObject::ForgetCObject(&itsWatchDog);
    CObject::ForgetCObject(&itsMapDocuments);
    CGenericApp::Dispose();
}

// In the reverse order of the start; nothing at all when the start failed
// before the server core (the preferences) existed, so a daemon that was
// never put to sleep by this start is not woken either.
void CTQApp::Exit() {
    if (gPrefs == nullptr) return;
    CObject::ForgetCObject(&itsWatchDog);
    CloseMapDocuments();
    UFile::DeleteTempFiles(-32768);
    CSNMPBrowser::RemoveFolders(TRUE);
    CSoundNotifier::SavePrefSettings();
    CUser::SavePrefSettings();
    CResponsibilityWindow::SavePrefSettings();
    if (gEventWindowList) gEventWindowList->SavePrefSettings();
    CEventLogWindowList::DisposeEventWindowList();
    if (gNetProblemWindow) gNetProblemWindow->SavePrefSettings();
    CNetProblemWindow::DisposeNetProblemWindow();
    if (gUserListWindow) gUserListWindow->SavePrefSettings();
    CUserListWindow::DisposeUserListWindow();
    UMovies::Destroy();
    USound::StopPlaying();
    UTQGlobals::DestroyGlobals();
    if (gDaemon == this) gDaemon = nullptr;
    ULocalClient::DaemonWakeUp();
}

void CTQApp::Quit() { CGenericApp::Quit(); }

void CTQApp::Poll() {
    // The server core and the maps' models are polled when one of them
    // has work: a socket of theirs may be ready, the tick one of them
    // waits for has come, or an event was handled since (it may have
    // started something). On the other turns (most of them, on a quiet
    // map) they would only find nothing to do.
    const Boolean quiet =
        !UWindowSystem::DescriptorsMayBeReady() && SInt32(XTickCount() - itsModelsDueTick) < 0;
    if (!quiet) {
        SeeReadySockets();
        UTQGlobals::PollGlobals();
    }
    UMovies::Poll();
    // The maps are the framework's documents: it polls them (their models
    // only when they have work).
    sModelsQuiet = quiet;
    try {
        CGenericApp::Poll();
    } catch (...) {
        sModelsQuiet = FALSE;
        throw;
    }
    sModelsQuiet = FALSE;
    if (itsMenuBarKept) CMenuBarWindow::ShowIfAlone(this);
    if (itsWatchDog) itsWatchDog->Poll();
    CSNMPBrowser::RemoveFolders(FALSE);
}

// The loop waits in the window system, not on the server core's sockets:
// one look at all of them, without waiting, tells each reader of this
// turn whether its socket holds anything, so a socket nothing was sent to
// is not read and a listener nobody calls is not asked to accept (as
// after the daemon's wait).
void CTQApp::SeeReadySockets() {
    XWaitSet& sockets = itsReadySockets;
    const UInt32 now = XTickCount();
    sockets.Reset(now, kModelsQuietTicks);
    UTQGlobals::AddWaits(sockets);
    for (SInt32 i = 1; itsMapDocuments && i <= itsMapDocuments->GetNumItems(); ++i)
        if (auto* doc = dynamic_cast<CTQDoc*>(itsMapDocuments->NthItem(i)); doc && doc->GetBody())
            doc->GetBody()->AddWaits(sockets);
    sockets.Look();
    // Until the nearest tick a part waits for, the window system's wait
    // watches the sockets: the next turn that finds one ready polls.
    itsModelsDueTick = now + sockets.GetWaitTicks();
    UWindowSystem::WatchDescriptors(sockets);
}

Boolean CTQApp::sModelsQuiet = FALSE;

// The Mac checks (Carbon and system versions, a faulty SNMP extension) have
// nothing to look at here: what is left is the program's own volume.
Boolean CTQApp::CheckSystemRequirements() {
    XFile folder(XFile::kApplicationDirectory);
    if (XDisk::IsReadOnly(&folder)) {
        UStandardAlert::MessageAlert(kStopAlert, kAlertReadOnlyVolume);
        return FALSE;
    }
    return TRUE;
}

void CTQApp::InitDNRAbortFunc() { DNR_SetAbortFunc(AbortOnCmdPeriod); }

Boolean CTQApp::ConfirmQuitting() {
    if (gPrefsReader == nullptr || !gPrefsReader->GetPrefBoolean(kPrefConfirmQuit)) return TRUE;
    if (GetNumDocuments() == 0 && CountMapDocuments() == 0) return TRUE;
    return UStandardAlert::ChoicesAlert(kCautionAlert, kAlertConfirmQuit) == 1;
}

// ---------------------------------------------------------------------------
// Apple events

// The start-up screen goes after the first event, however it ends.
void CTQApp::DoAppleEvent(CAppleEvent* appleEvent) {
    try {
        const AEEventClass eventClass = appleEvent->GetEventClass();
        const AEEventID eventID = appleEvent->GetEventID();
        if (eventClass == kCoreEventClass && eventID == kAEOpenApplication) {
            if (appleEvent->GotRequiredParams()) DoOpenAppAppleEvent();
        } else if (eventClass == kCoreEventClass && eventID == kReopenEventID) {
            if (appleEvent->GotRequiredParams()) DoReopenAppAppleEvent();
        } else if (eventClass == kCreator && eventID == kNotifyEvent) {
            DoNotifyAppleEvent(appleEvent);
        } else if (eventClass == kCreator && eventID == kRotateMapEvent) {
            DoRotateMapAppleEvent(appleEvent);
        } else if (eventClass == kCreator && eventID == kReloadProbesEvent) {
            DoReloadProbesAppleEvent(appleEvent);
        } else {
            CGenericApp::DoAppleEvent(appleEvent);
        }
    } catch (...) {
        CStartupScreenDialog::HideStartupScreen();
        throw;
    }
    CStartupScreenDialog::HideStartupScreen();
}

// Files handed over while the helper waits for its privileges are dropped:
// the start-up maps open once it has them.
void CTQApp::DoOpenOrPrintDocEvent(CAppleEvent* appleEvent) {
    if (CAuthRequiredDialog::IsAuthRequiredVisible()) return;
    CGenericApp::DoOpenOrPrintDocEvent(appleEvent);
}

void CTQApp::DoOpenAppAppleEvent() {
    itsMenuBarKept = TRUE;
    if (!XSocketUtils::IsAuthDaemonBlessed()) {
        CAuthRequiredDialog::ShowAuthRequired();
        if (CAuthRequiredDialog::IsAuthRequiredVisible()) return;
    }
    if (OpenStartupItems() > 0) return;
    CStartupScreenDialog::HideStartupScreen();
    if (gGopher) gGopher->DoCommand(cmdNew);
}

void CTQApp::DoResumeStartingUp() {
    UTQGlobals::NotifySetuidChange();
    if (GetNumDocuments() > 0 || CountMapDocuments() > 0) return;
    if (OpenStartupItems() == 0 && gGopher) gGopher->DoCommand(cmdNew);
}

void CTQApp::DoNotifyAppleEvent(CAppleEvent* appleEvent) {
    Str255 name, subject;
    name[0] = subject[0] = 0;
    appleEvent->GetStringParam(keyDirectObject, name, TRUE);
    appleEvent->GetStringParam(kSubjectParam, subject, FALSE);
    SInt32 length = appleEvent->GetTextLength(kMessageParam);
    auto* users = dynamic_cast<CNotifyUserList*>(gUserList);
    CUser* user = users ? users->FindUserByName(name) : nullptr;
    if (user == nullptr) {
        appleEvent->SetErrorResult(-1);
        appleEvent->PutStringReply(kErrorStringParam, "User not found!"_p);
        return;
    }
    if (length < 1) return;
    if (length > kLongestMessage) length = kLongestMessage;
    char* text = static_cast<char*>(malloc(size_t(length)));
    if (text == nullptr) XThrow(kErrMemFull);
    try {
        appleEvent->GetTextParam(kMessageParam, text, &length, TRUE);
        if (appleEvent->GotRequiredParams()) user->CustomNotify(subject, text, length);
    } catch (...) {
        free(text);
        throw;
    }
    free(text);
}

void CTQApp::DoRotateMapAppleEvent(CAppleEvent* appleEvent) {
    if (!appleEvent->GotRequiredParams() || GetNumDocuments() == 0 || gDesktop == nullptr) return;
    if (GetNumDocuments() > 1) gDesktop->SendToBack();
    // Each window goes back once at most: a front window that belongs to
    // no document ends the walk when they have all had their turn.
    SInt32 turns = 0;
    while (gDesktop->GetFirstWindow(turns + 1) != nullptr) ++turns;
    for (; turns > 0 && FrontMostDocument() == nullptr; --turns) gDesktop->SendToBack();
}

void CTQApp::DoReloadProbesAppleEvent(CAppleEvent* appleEvent) {
    if (!appleEvent->GotRequiredParams() || gProbeTypeDatabase == nullptr) return;
    SInt32 added = 0, updated = 0, errors = 0;
    gProbeTypeDatabase->ReloadProbeTypeDatabase(&added, &updated, &errors);
}

// ---------------------------------------------------------------------------
// Start-up maps

SInt16 CTQApp::OpenStartupItems() {
    RCursor::SetWatchCursor();
    if (startupCancel || UCarbon::CheckEventQueueForUserCancel()) {
        startupCancel = 0;
        return 0;
    }
    if (TCLKeyIsDown(kSkipMapsKeyCode)) return 0;
    XAssertText(gPrefs, "gPrefs");

    XFile disabled;
    gPrefs->LocateSharedFolder(kDisabledMapsFolder, &disabled);
    XFile maps;
    gPrefs->GetPrefFolderItem(kMapsFolder, &maps);
    if (!maps.IsDirectory()) gPrefs->ExpandMapFiles();

    SInt16 count = 0;
    if (gPrefsReader && gPrefsReader->GetPrefBoolean(kPrefOpenApplicationFolderMaps)) {
        XFile own(XFile::kApplicationDirectory);
        MyStartupIter walk(this);
        own.DoForFiles(&walk);
        count = SInt16(count + walk.GetCount());
    }
    if (gPrefs->LocateSharedFolder(kMapsFolder, &maps)) {
        MyStartupIter walk(this);
        maps.DoForFiles(&walk);
        count = SInt16(count + walk.GetCount());
    }
    return count;
}

MyStartupIter::MyStartupIter(CTQApp* app) : itsApp(app) {
    itsSkipInvisible = 1;
    // Symbolic links to folders are taken (and counted); folders are not.
    itsSkipDirectories = 0;
}

Boolean MyStartupIter::IsMapFile(XFile* file) {
    Str255 extension;
    if (file->GetFileExtension(extension) && extension[0] > 0) {
        Str255 types;
        UString::CopyCStringToP(CTQApp::kMapFileTypes, types, 255);
        if (XFileVisitor::MatchFileTypeSuffix(types, FourCC("????"), FourCC("????"), extension)) return TRUE;
    }
    return BeginsAsMapFile(file);
}

Boolean MyStartupIter::Visit(XFile* file) {
    if (file->IsSymbolicLink()) {
        XFile target(*file);
        target.ResolveAlias();
        if (target.IsDirectory()) {
            ++itsCount;
            return FALSE;
        }
        if (!target.IsFile() || !(IsMapFile(file) || IsMapFile(&target))) return FALSE;
        ++itsCount;
        itsApp->OpenMapDocument(&target);
        return FALSE;
    }
    if (file->IsDirectory() || !file->IsFile() || !IsMapFile(file)) return FALSE;
    ++itsCount;
    itsApp->OpenMapDocument(file);
    return FALSE;
}

// ---------------------------------------------------------------------------
// The map documents' list

SInt32 CTQApp::CountMapDocuments() const { return itsMapDocuments ? itsMapDocuments->GetNumItems() : 0; }

void CTQApp::CloseMapDocuments() {
    if (itsMapDocuments == nullptr) return;
    // A document leaves the list while it is disposed.
    while (itsMapDocuments->GetNumItems() > 0) {
        CObject* doc = itsMapDocuments->LastItem();
        const SInt32 before = itsMapDocuments->GetNumItems();
        doc->Dispose();
        if (itsMapDocuments->GetNumItems() == before) itsMapDocuments->Remove(doc);
    }
    CObject::ForgetCObject(&itsMapDocuments);
}

// ---------------------------------------------------------------------------
// The map documents' view of their application

// Every map the program opens, from the start-up walk, the menus or a
// remote client, opens through the framework's document paths, so it gets
// its window.
CTQMapDoc* CTQApp::CreateMapDocument() { return dynamic_cast<CTQMapDoc*>(CreateDocument()); }

// A map that cannot be read is disposed by the framework and its error
// passes on.
CTQMapDoc* CTQApp::OpenMapDocument(XFile* file) {
    XAssertText(file, "file");
    return dynamic_cast<CTQMapDoc*>(CGenericApp::OpenDocument(file));
}

// The list holds each map document as its object of the chain of command.
void CTQApp::AddMapDocument(CTQMapDoc* doc) {
    XAssert(doc);
    if (itsMapDocuments == nullptr) itsMapDocuments = New<CList>(&CList::IList);
    itsMapDocuments->Append(doc->AsDirectorOwner());
}

void CTQApp::RemoveMapDocument(CTQMapDoc* doc) {
    XAssert(doc);
    if (itsMapDocuments) itsMapDocuments->Remove(doc->AsDirectorOwner());
}

CTQMapDoc* CTQApp::FindDocument1(DocTest test, void* data) {
    if (itsMapDocuments == nullptr) return nullptr;
    for (SInt32 i = 1; i <= itsMapDocuments->GetNumItems(); ++i) {
        auto* doc = dynamic_cast<CTQMapDoc*>(itsMapDocuments->NthItem(i));
        if (test(doc, data)) return doc;
    }
    return nullptr;
}

void CTQApp::DoForDocuments1(DocFunc function, void* data) {
    if (itsMapDocuments == nullptr) return;
    for (SInt32 i = 1; i <= itsMapDocuments->GetNumItems(); ++i)
        function(dynamic_cast<CTQMapDoc*>(itsMapDocuments->NthItem(i)), data);
}
