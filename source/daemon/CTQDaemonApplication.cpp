// The daemon's application object and its main loop.
#include "CTQDaemonApplication.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "CChore.h"
#include "CList.h"
#include "CLocalServer.h"
#include "CTQDaemonDoc.h"
#include "UTQGlobals.h"
#include "XDateTime.h"
#include "XPlatform.h"
#include "XSocketUtils.h"
#include "XSysLog.h"

std::atomic<bool> CTQDaemonApplication::cSignals[kSignalKinds];

namespace {
// The loop's exception lines name the application's source as it always
// has, whatever file holds the loop today.
constexpr const char* kLoopFile = "source/daemon/CTQDaemonApp";
constexpr SInt32 kAwakeLine = 147;
constexpr SInt32 kAsleepLine = 161;
}  // namespace

void CTQDaemonApplication::ITQDaemonApp() {
    IDirectorOwner(nullptr);
    itsAwake = 1;
    itsSleeping = 0;
    itsReloadRequested = 0;
    UTQGlobals::InitGlobals();
    itsDocuments = New<CList>(&CList::IList);
    itsUrgentChores = New<CList>(&CList::IList);
    itsLocalServer = New<CLocalServer>(&CLocalServer::ILocalServer, nullptr);
}

void CTQDaemonApplication::Dispose() {
    if (itsDocuments) CloseAllDocuments(TRUE);
    if (itsUrgentChores) itsUrgentChores->DisposeAll();
    itsUrgentChores = nullptr;
    CObject::ForgetCObject(&itsLocalServer);
    CDirectorOwner::Dispose();
}

// ---------------------------------------------------------------------------
// The loop

void CTQDaemonApplication::Run() {
    do {
        while (itsAwake.load()) {
            try {
                UTQGlobals::PollGlobals();
                PerformUrgentChores();
                XYieldProcessor();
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
                XYieldProcessor();
                // Waits up to a minute for a client; may wake the daemon.
                if (itsLocalServer) itsLocalServer->Poll();
            } catch (...) {
                XExceptionCaught(kLoopFile, kAsleepLine);
            }
            HandleSignals();
        }
    } while (itsAwake.load() || itsSleeping.load());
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
}

void CTQDaemonApplication::DaemonWakeUp() {
    if (!itsSleeping.load()) return;
    itsSleeping = 0;
    // A server core that fails to start leaves both flags clear: the loop
    // ends and the daemon shuts down as after SIGTERM.
    UTQGlobals::InitGlobals();
    itsAwake = 1;
}

void CTQDaemonApplication::Quit() {
    itsSleeping = 0;
    itsAwake = 0;
}

void CTQDaemonApplication::NoteSignal(SignalKind kind) {
    if (kind >= 0 && kind < kSignalKinds) cSignals[kind].store(true);
}

void CTQDaemonApplication::HandleSignals() {
    if (cSignals[kSigHup].exchange(false)) XSysLog::LogText(XSysLog::kInfo, "sig_hup called.");
    if (cSignals[kSigChld].exchange(false)) XSysLog::LogText(XSysLog::kInfo, "sig_chld called.");
    if (cSignals[kSigTerm].exchange(false)) {
        XSysLog::LogText(XSysLog::kInfo, "sig_term called.");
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
        SInt32 maxSleep = 0;
        try {
            chore->Perform(&maxSleep);
        } catch (...) {
            CObject::ForgetCObject(&chore);
            throw;
        }
        CObject::ForgetCObject(&chore);
    }
}

// ---------------------------------------------------------------------------
// Documents

void CTQDaemonApplication::AddDocument(CTQDaemonDoc* doc) {
    XAssert(doc);
    XAssert(itsDocuments);
    itsDocuments->Append(doc);
}

void CTQDaemonApplication::RemoveDocument(CTQDaemonDoc* doc) {
    XAssert(doc);
    if (itsDocuments) itsDocuments->Remove(doc);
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
}

CTQDaemonDoc* CTQDaemonApplication::FindDocumentInstance(const unsigned char* name) {
    if (name == nullptr || name[0] == 0 || itsDocuments == nullptr) return nullptr;
    char wanted[256];
    memcpy(wanted, name + 1, name[0]);
    wanted[name[0]] = '\0';
    for (SInt32 i = 1; i <= itsDocuments->GetNumItems(); ++i) {
        auto* doc = static_cast<CTQDaemonDoc*>(itsDocuments->NthItem(i));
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

CTQDaemonDoc* CTQDaemonApplication::FindDocument1(DocTest test, void* data) {
    if (itsDocuments == nullptr) return nullptr;
    for (SInt32 i = 1; i <= itsDocuments->GetNumItems(); ++i) {
        auto* doc = static_cast<CTQDaemonDoc*>(itsDocuments->NthItem(i));
        if (test(doc, data)) return doc;
    }
    return nullptr;
}

void CTQDaemonApplication::DoForDocuments1(DocFunc function, void* data) {
    if (itsDocuments == nullptr) return;
    for (SInt32 i = 1; i <= itsDocuments->GetNumItems(); ++i)
        function(static_cast<CTQDaemonDoc*>(itsDocuments->NthItem(i)), data);
}

CTQDaemonDoc* CTQDaemonApplication::CreateDocument() { return nullptr; }

CTQDaemonDoc* CTQDaemonApplication::OpenDocument(XFile*) { return nullptr; }
