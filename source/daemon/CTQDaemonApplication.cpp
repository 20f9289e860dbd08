// The daemon's application object and its main loop.
#include "CTQDaemonApplication.h"

#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "CChore.h"
#include "CList.h"
#include "CLocalServer.h"
#include "CInternetDispatcher.h"
#include "CStream.h"
#include "CTQMapDocument.h"
#include "CTQFileLoader.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "UFileError.h"
#include "UProgress.h"
#include "UTQFileFormat.h"
#include "UTQGlobals.h"
#include "XDateTime.h"
#include "XFile.h"
#include "XFileHandle.h"
#include "XPlatform.h"
#include "XSocketDDP.h"
#include "XSocketUtils.h"
#include "XSysLog.h"
#include "XWaitSet.h"
#include "UStandardAlert.h"

std::atomic<bool> CTQDaemonApplication::cSignals[kSignalKinds];
std::atomic<int> CTQDaemonApplication::cSignalFd{-1};
std::atomic<bool> CTQDaemonApplication::cStopping{false};
std::atomic<SInt32> CTQDaemonApplication::cMapCount{0};

namespace {
// The loop's exception lines name the application's source as it always
// has, whatever file holds the loop today.
constexpr const char* kLoopFile = "source/daemon/CTQDaemonApp";
constexpr SInt32 kAwakeLine = 147;
constexpr SInt32 kAsleepLine = 161;
constexpr SInt32 kOpenMapLine = 406;
constexpr SInt32 kReadMapLine = 417;
constexpr SInt32 kErrEndOfFile = -39;

// The map reader tells why it refused a file by an alert, then throws 1:
// the alert's number is kept for the event line.
SInt16 sMapAlert = 0;
UStandardAlert::Recorder sPreviousRecorder = nullptr;

void NoteMapAlert(SInt16 alertNumber, const unsigned char* const texts[4]) {
    sMapAlert = alertNumber;
    if (sPreviousRecorder) sPreviousRecorder(alertNumber, texts);
}

// Why a map could not be opened, from the exception's code (and the
// reader's alert).
std::string MapFailureReason(SInt32 code, SInt16 alert) {
    if (code == 1) {
        switch (alert) {
            case CTQFileLoader::kAlertNotMapFile: return "it is not a map file";
            case CTQFileLoader::kAlertBadFile: return "the file is damaged or cut short";
            case CTQFileLoader::kAlertNewerFile: return "it was written by a newer version of Topowatcher";
            case CTQFileLoader::kAlertNoMemory: return "not enough memory";
            default: break;
        }
    }
    switch (code) {
        case kErrFileNotFound: return "the file is gone";
        case kStreamErrDataEnded:
        case kStreamErrBadPosition:
        case kStreamErrBadData: return "the file is damaged or cut short";
        default: return UFileError::Text(code);
    }
}

// The event line of a map left closed, naming its file.
void LogMapFailure(XFile* file, const std::string& reason) {
    if (gInternetDispatcher == nullptr) return;
    Str255 name;
    file->GetName(name);
    gInternetDispatcher->CustomLogPrintf(nullptr, "Cannot open map \"%#s\": %s", static_cast<const unsigned char*>(name),
                                         reason.c_str());
}

const unsigned char kMapsFolder[] = "\x04Maps";
const unsigned char kDisabledMapsFolder[] = "\x0FMaps (Disabled)";

// Visits the files of "Maps": every name, no folders, no names beginning
// with "."; symbolic links are followed. One failing file never stops the
// visit of the others.
class StartupMapFileLister : public XFileVisitor {
public:
    explicit StartupMapFileLister(CTQDaemonApplication* app) : itsApp(app) {
        itsSkipDirectories = 1;
        itsSkipInvisible = 1;
        itsSkipAliases = 0;
    }

    Boolean Visit(XFile* file) override {
        XFile target(*file);
        UInt8 marker[UTQFileFormat::kMapPrefixSize];
        try {
            target.ResolveAlias();
            // A link to a folder, a device or nothing at all.
            if (!target.IsFile()) return FALSE;
            XFileHandle handle;
            handle.Open(&target, "r");
            if (handle.Read(marker, 1) != 1 || handle.Read(marker + 1, 4) != 4) XThrow(kErrEndOfFile);
            handle.Close();
        } catch (...) {
            XExceptionCaught(kLoopFile, kReadMapLine);
            LogMapFailure(file, MapFailureReason(XCaughtException(), 0));
            return FALSE;
        }
        if (!UTQFileFormat::IsMapPrefix(marker)) {
            Str255 name;
            file->GetName(name);
            // The event line below says it on the console.
            if (gDebug) gDebug->LogOnly("Failed to open \"%#s\"\r", static_cast<const unsigned char*>(name));
            LogMapFailure(file, MapFailureReason(1, CTQFileLoader::kAlertNotMapFile));
            return FALSE;
        }
        try {
            // OpenMapDocument has written the event line.
            itsApp->OpenMapDocument(&target);
        } catch (...) {
            XExceptionCaught(kLoopFile, kOpenMapLine);
            // The daemon stops: no further map opens.
            if (XCaughtException() == UProgress::kErrStopped) throw;
        }
        return FALSE;
    }

private:
    CTQDaemonApplication* itsApp;
};
}  // namespace

CTQDaemonApplication* CTQDaemonApplication::cChoreApplication = nullptr;

void CTQDaemonApplication::ITQDaemonApp() {
    IDirectorOwner(nullptr);
    // Kept for the life of the process: a handler may write to it at any
    // time.
    if (cSignalFd.load() < 0) cSignalFd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    cStopping = false;
    itsAwake = 1;
    itsSleeping = 0;
    itsReloadRequested = 0;
    // Another program owns the settings: start nothing of the server core
    // (its event lines and preferences would go into that program's
    // files), only the control server, asleep.
    Boolean locked = CTQPrefs::IsPrefFileStillLocked(nullptr);
    // AppleTalk devices speak through the loop-back stand-in when the
    // configuration asks: this platform has no AppleTalk of its own. It
    // must be on before the network services open the DDP socket.
    if (gDaemonConfig && gDaemonConfig->GetAppleTalkOverUDP() != 0)
        XSocketDDP::SetOverUDP(gDaemonConfig->GetAppleTalkOverUDP());
    if (!locked) UTQGlobals::InitGlobals();
    itsDocuments = New<CList>(&CList::IList);
    itsUrgentChores = New<CList>(&CList::IList);
    // Urgent chores of the layers below (the graph's reachability) come to
    // this loop's list.
    cChoreApplication = this;
    SetUrgentChoreSink([](CChore* chore) { cChoreApplication->AssignUrgentChore(chore); });
    itsLocalServer = New<CLocalServer>(&CLocalServer::ILocalServer, nullptr);
    // Asleep the loop waits in the control server: a signal must end that
    // wait too.
    itsLocalServer->SetWakeDescriptor(cSignalFd.load());
    if (locked) {
        DaemonSleep();
        // The wake deadline; the server tells gDaemon, which may be this.
        itsLocalServer->DoSleepDaemon();
    }
}

void CTQDaemonApplication::Dispose() {
    if (itsDocuments) CloseAllDocuments(TRUE);
    if (cChoreApplication == this) {
        SetUrgentChoreSink(nullptr);
        cChoreApplication = nullptr;
    }
    if (itsUrgentChores) itsUrgentChores->DisposeAll();
    itsUrgentChores = nullptr;
    CObject::ForgetCObject(&itsLocalServer);
    CDirectorOwner::Dispose();
}

// ---------------------------------------------------------------------------
// The loop

void CTQDaemonApplication::Run() {
    do {
        if (itsAwake.load()) OpenStartupItemsLogged();
        while (itsAwake.load()) {
            try {
                UTQGlobals::PollGlobals();
                PollDocuments();
                PerformUrgentChores();
                WaitForWork();
                // Cleared first: a request made while the maps reopen
                // (the servers are polled meanwhile) is kept for the next
                // turn.
                if (itsReloadRequested) {
                    itsReloadRequested = 0;
                    DoReloadMaps();
                }
                // May put the daemon to sleep.
                if (itsLocalServer) itsLocalServer->Poll();
            } catch (...) {
                itsReloadRequested = 0;
                XExceptionCaught(kLoopFile, kAwakeLine);
            }
            HandleSignals();
        }
        while (itsSleeping.load()) {
            try {
                FlushConsole();
                XYieldProcessor();
                // Waits up to a minute for a client or a signal; may wake
                // the daemon.
                if (itsLocalServer) itsLocalServer->Poll();
            } catch (...) {
                XExceptionCaught(kLoopFile, kAsleepLine);
            }
            DrainSignalCounter();
            HandleSignals();
        }
    } while (itsAwake.load() || itsSleeping.load());
}

void CTQDaemonApplication::AddWaits(XWaitSet& wait) {
    if (itsReloadRequested || (itsUrgentChores && itsUrgentChores->GetNumItems() > 0)) wait.WakeNow();
    UTQGlobals::AddWaits(wait);
    if (itsDocuments) {
        for (SInt32 i = 1; i <= itsDocuments->GetNumItems(); ++i)
            if (auto* doc = dynamic_cast<CTQMapDocument*>(itsDocuments->NthItem(i))) doc->AddWaits(wait);
    }
    if (itsLocalServer) itsLocalServer->AddWaits(wait);
}

void CTQDaemonApplication::WaitForWork() {
    XWaitSet wait(XTickCount(), kLongestWaitTicks);
    for (const std::atomic<bool>& flag : cSignals)
        if (flag.load()) wait.WakeNow();
    AddWaits(wait);
    int signalFd = cSignalFd.load();
    XReadiness signals;
    wait.AddDescriptor(signalFd, POLLIN, &signals);
    FlushConsole();
    wait.Wait();
    // A counter with nothing in it would cost a read that fails each turn.
    if (signals.Shows(POLLIN)) DrainSignalCounter();
}

void CTQDaemonApplication::FlushConsole() {
    // Nothing buffered costs no call.
    fflush(stderr);
}

void CTQDaemonApplication::DrainSignalCounter() {
    // The counter only wakes a wait: the flags say which signals came.
    int signalFd = cSignalFd.load();
    if (signalFd < 0) return;
    UInt64 count;
    while (read(signalFd, &count, sizeof count) > 0) {
    }
}

void CTQDaemonApplication::Exit() {
    if (itsDocuments) CloseAllDocuments(TRUE);
    UTQGlobals::DestroyGlobals();
    CObject::ForgetCObject(&itsLocalServer);
}

// ---------------------------------------------------------------------------
// Sleep and wake

void CTQDaemonApplication::DaemonSleep() {
    if (itsSleeping.load()) return;
    itsAwake = 0;
    CloseAllDocuments(FALSE);
    UTQGlobals::DestroyGlobals();
    XSocketUtils::StopAuthDaemon();
    itsSleeping = 1;
    // The console says why monitoring stopped; the event line keeps its
    // own text.
    if (gDaemonConfig && gDaemonConfig->IsDebug())
        fprintf(stderr, "TQ> The Topowatcher application has these settings now: the daemon sleeps until it quits.\n");
}

void CTQDaemonApplication::DaemonWakeUp() {
    if (!itsSleeping.load()) return;
    itsSleeping = 0;
    // A server core that fails to start leaves both flags clear: the loop
    // ends and the daemon shuts down as after SIGTERM.
    UTQGlobals::InitGlobals();
    itsAwake = 1;
    if (gDaemonConfig && gDaemonConfig->IsDebug())
        fprintf(stderr, "TQ> The application has quit: the daemon is awake and monitors again.\n");
}

void CTQDaemonApplication::Quit() {
    itsSleeping = 0;
    itsAwake = 0;
}

namespace {
// The decimal digits of n at the end of the buffer that ends at `end`;
// returns where they begin. Async-signal-safe.
char* DecimalBefore(char* end, SInt32 n) {
    UInt32 value = n < 0 ? 0 : UInt32(n);
    do {
        *--end = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}
}  // namespace

void CTQDaemonApplication::NoteSignal(SignalKind kind) {
    if (kind >= 0 && kind < kSignalKinds) cSignals[kind].store(true);
    // write(2) is safe in a handler; the interrupted code keeps its errno.
    const int saved = errno;
    if (kind == kSigTerm) {
        // Said before the loop can look: it may be in the middle of a map's
        // open, which the raised flag ends at its next record.
        if (!cStopping.exchange(true)) {
            const SInt32 maps = cMapCount.load();
            char line[96];
            char* end = line + sizeof line;
            static const char kTail[] = " and saving the settings.\n";
            end -= sizeof kTail - 1;
            memcpy(end, kTail, sizeof kTail - 1);
            if (maps != 1) *--end = 's';
            static const char kMap[] = " map";
            end -= sizeof kMap - 1;
            memcpy(end, kMap, sizeof kMap - 1);
            end = DecimalBefore(end, maps);
            static const char kHead[] = "TQ> Stopping: closing ";
            end -= sizeof kHead - 1;
            memcpy(end, kHead, sizeof kHead - 1);
            ssize_t written = write(STDERR_FILENO, end, size_t(line + sizeof line - end));
            (void)written;
        } else {
            // The maps are being closed: no loop reads the flag any more.
            static const char kStill[] =
                "TQ> Still stopping: the maps are closing and the settings being saved; the daemon ends by itself.\n";
            ssize_t written = write(STDERR_FILENO, kStill, sizeof kStill - 1);
            (void)written;
        }
    }
    int fd = cSignalFd.load();
    if (fd >= 0) {
        // A full counter wakes the wait too.
        UInt64 one = 1;
        ssize_t written = write(fd, &one, sizeof one);
        (void)written;
    }
    errno = saved;
}

void CTQDaemonApplication::HandleSignals() {
    if (cSignals[kSigHup].exchange(false)) XSysLog::LogText(XSysLog::kInfo, "sig_hup called.");
    if (cSignals[kSigChld].exchange(false)) XSysLog::LogText(XSysLog::kInfo, "sig_chld called.");
    if (cSignals[kSigTerm].exchange(false)) {
        XSysLog::LogText(XSysLog::kInfo, "sig_term called.");
        // The handler has said it on the console; what the turn wrote
        // goes out before the maps close.
        fflush(stderr);
        cStopping = true;
        Quit();
    }
}

// ---------------------------------------------------------------------------
// Urgent chores

void CTQDaemonApplication::AssignUrgentChore(CChore* chore) {
    XAssert(chore);
    XAssert(itsUrgentChores);
    itsUrgentChores->Append(chore);
}

// Each chore leaves the list before it runs and is disposed after it,
// also when it throws, so a failing chore never runs twice; chores
// assigned while the list is worked run in the same turn.
void CTQDaemonApplication::PerformUrgentChores() {
    while (itsUrgentChores && itsUrgentChores->GetNumItems() > 0) {
        CChore* chore = static_cast<CChore*>(itsUrgentChores->FirstItem());
        itsUrgentChores->Remove(chore);
        PerformAndDisposeChore(chore);
    }
}

// ---------------------------------------------------------------------------
// Documents

// The list holds each document as its object of the chain of command.
void CTQDaemonApplication::AddMapDocument(CTQMapDoc* doc) {
    XAssert(doc);
    XAssert(itsDocuments);
    itsDocuments->Append(doc->AsDirectorOwner());
    CountMaps();
}

void CTQDaemonApplication::RemoveMapDocument(CTQMapDoc* doc) {
    XAssert(doc);
    if (itsDocuments) itsDocuments->Remove(doc->AsDirectorOwner());
    CountMaps();
}

CTQMapDoc* CTQDaemonApplication::NthDocument(SInt32 index) const {
    return dynamic_cast<CTQMapDoc*>(itsDocuments->NthItem(index));
}

void CTQDaemonApplication::CloseAllDocuments(Boolean forget) {
    if (itsDocuments == nullptr) return;
    // A document removes itself from the list while it is disposed.
    while (itsDocuments->GetNumItems() > 0) {
        CObject* doc = itsDocuments->LastItem();
        SInt32 before = itsDocuments->GetNumItems();
        doc->Dispose();
        if (itsDocuments->GetNumItems() == before) itsDocuments->Remove(doc);
    }
    if (forget) CObject::ForgetCObject(&itsDocuments);
    CountMaps();
}

CTQMapDoc* CTQDaemonApplication::FindDocumentInstance(const unsigned char* name) {
    if (name == nullptr || name[0] == 0 || itsDocuments == nullptr) return nullptr;
    char wanted[256];
    memcpy(wanted, name + 1, name[0]);
    wanted[name[0]] = '\0';
    for (SInt32 i = 1; i <= itsDocuments->GetNumItems(); ++i) {
        CTQMapDoc* doc = NthDocument(i);
        if (wanted[0] == 'g' && doc->GetMainGraph() != nullptr) {
            char id[16];
            snprintf(id, sizeof id, "g%lx", static_cast<unsigned long>(doc->GetUniqueGraphID()));
            if (strcmp(id, wanted) == 0) return doc;
        }
        Str255 docName;
        doc->GetName(docName);
        if (docName[0] == name[0] && strncasecmp(reinterpret_cast<const char*>(docName + 1), wanted, name[0]) == 0)
            return doc;
    }
    return nullptr;
}

CTQMapDoc* CTQDaemonApplication::FindDocument1(DocTest test, void* data) {
    if (itsDocuments == nullptr) return nullptr;
    for (SInt32 i = 1; i <= itsDocuments->GetNumItems(); ++i) {
        CTQMapDoc* doc = NthDocument(i);
        if (test(doc, data)) return doc;
    }
    return nullptr;
}

void CTQDaemonApplication::DoForDocuments1(DocFunc function, void* data) {
    if (itsDocuments == nullptr) return;
    for (SInt32 i = 1; i <= itsDocuments->GetNumItems(); ++i)
        function(NthDocument(i), data);
}

void CTQDaemonApplication::CloseAllDocumentsExcept(CTQMapDoc* keep) {
    if (itsDocuments == nullptr) return;
    for (SInt32 i = itsDocuments->GetNumItems(); i >= 1; --i) {
        if (i > itsDocuments->GetNumItems()) continue;  // a disposal took more than one
        CObject* doc = itsDocuments->NthItem(i);
        if (keep && doc == keep->AsDirectorOwner()) continue;
        SInt32 before = itsDocuments->GetNumItems();
        doc->Dispose();
        if (itsDocuments->GetNumItems() == before) itsDocuments->Remove(doc);
    }
    CountMaps();
}

void CTQDaemonApplication::PollDocuments() {
    if (itsDocuments == nullptr) return;
    for (SInt32 i = 1; i <= itsDocuments->GetNumItems(); ++i) {
        if (auto* doc = dynamic_cast<CTQMapDocument*>(itsDocuments->NthItem(i))) doc->Poll();
    }
}

void CTQDaemonApplication::CountMaps() { cMapCount = itsDocuments ? itsDocuments->GetNumItems() : 0; }

SInt32 CTQDaemonApplication::CountDocuments() const { return itsDocuments ? itsDocuments->GetNumItems() : 0; }

CTQMapDocument* CTQDaemonApplication::MakeDocument() {
    return New<CTQMapDocument>(&CTQMapDocument::ITQMapDocument, this);
}

CTQMapDoc* CTQDaemonApplication::CreateMapDocument() { return CTQMapDocument::CreateUntitled(this); }

CTQMapDoc* CTQDaemonApplication::OpenMapDocument(XFile* file) {
    XAssertText(file, "file");
    CTQMapDocument* doc = MakeDocument();
    sMapAlert = 0;
    sPreviousRecorder = UStandardAlert::SetRecorder(NoteMapAlert);
    try {
        doc->OpenFile(file);
    } catch (...) {
        UStandardAlert::SetRecorder(sPreviousRecorder);
        const SInt32 code = XCaughtException();
        if (code != UProgress::kErrStopped) {
            LogMapFailure(file, MapFailureReason(code, sMapAlert));
        } else if (gDebug) {
            // No fault of the map's: the daemon stops.
            Str255 name;
            file->GetName(name);
            gDebug->LogOnly("Gave up opening map \"%#s\": the daemon stops.\r", static_cast<const unsigned char*>(name));
        }
        doc->Dispose();
        throw;
    }
    UStandardAlert::SetRecorder(sPreviousRecorder);
    doc->AnnounceOpened();
    return doc;
}

// ---------------------------------------------------------------------------
// Start-up maps and reload

void CTQDaemonApplication::OpenStartupItems() {
    XAssertText(gPrefs, "gPrefs");
    // A map's open looks at each record whether the daemon stops.
    struct StopFlag {
        const std::atomic<bool>* previous = UProgress::SetStopFlag(&cStopping);
        ~StopFlag() { UProgress::SetStopFlag(previous); }
    } stopFlag;
    XFile maps;
    gPrefs->GetPrefFolderItem(kMapsFolder, &maps);
    if (!maps.IsDirectory()) gPrefs->ExpandMapFiles();
    if (gPrefs->LocateSharedFolder(kMapsFolder, &maps)) {
        StartupMapFileLister lister(this);
        maps.DoForFiles(&lister);
    }
    XFile disabled;
    gPrefs->LocateSharedFolder(kDisabledMapsFolder, &disabled);
}

void CTQDaemonApplication::OpenStartupItemsLogged() {
    try {
        OpenStartupItems();
    } catch (...) {
        XExceptionCaught(kLoopFile, kAwakeLine);
    }
}

// The placeholder keeps the list from going empty while the maps are
// closed and reopened; it goes however the reopening ends. It is no map
// anyone opened: the event log names only the maps closed and reopened.
void CTQDaemonApplication::DoReloadMaps() {
    CTQMapDoc* placeholder = CTQMapDocument::CreatePlaceholder(this);
    try {
        CloseAllDocumentsExcept(placeholder);
        OpenStartupItems();
    } catch (...) {
        placeholder->AsDirectorOwner()->Dispose();
        throw;
    }
    placeholder->AsDirectorOwner()->Dispose();
}
