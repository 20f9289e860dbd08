// The application object's start, polling, Apple events, start-up maps and
// exit.
#include "CTQApp.h"

#include "CGenericChore.h"
#include "CList.h"
#include "RStandardGetFile.h"
#include "UString.h"

const char* const CTQApp::kMapFileTypes = "tQ!rtQdd,tQ!rtQdc,.map,.topmap";
const OSType CTQApp::kCreator = FourCC("tQ!r");

// ---------------------------------------------------------------------------
// Start and stop

void CTQApp::ITQApp() {
    IGenericApp(kCreator, -1);
    Str255 types;
    UString::CopyCStringToP(kMapFileTypes, types, 255);
    GetFileChooser()->SetFileTypes(types);
    itsWatchDog = nullptr;
    itsEditModeMenuBar = FALSE;
    gDaemon = this;
    CGenericChore* chore = New<CGenericChore>(&CGenericChore::IGenericChore, SInt32(1));
    AssignIdleChore(chore);
}

void CTQApp::Exit() {
    if (gDaemon == this) gDaemon = nullptr;
}

void CTQApp::Quit() { CGenericApp::Quit(); }

void CTQApp::Poll() { CGenericApp::Poll(); }

Boolean CTQApp::CheckSystemRequirements() { return TRUE; }

void CTQApp::InitDNRAbortFunc() {}

Boolean CTQApp::ConfirmQuitting() { return TRUE; }

// ---------------------------------------------------------------------------
// Apple events

void CTQApp::DoAppleEvent(CAppleEvent* appleEvent) { CGenericApp::DoAppleEvent(appleEvent); }

void CTQApp::DoOpenOrPrintDocEvent(CAppleEvent* appleEvent) { CGenericApp::DoOpenOrPrintDocEvent(appleEvent); }

void CTQApp::DoOpenAppAppleEvent() {}

void CTQApp::DoNotifyAppleEvent(CAppleEvent*) {}

void CTQApp::DoRotateMapAppleEvent(CAppleEvent*) {}

void CTQApp::DoReloadProbesAppleEvent(CAppleEvent*) {}

void CTQApp::DoResumeStartingUp() {}

SInt16 CTQApp::OpenStartupItems() { return 0; }

Boolean MyStartupIter::Visit(XFile*) { return FALSE; }

// ---------------------------------------------------------------------------
// The map documents' view of their application

CTQDaemonDoc* CTQApp::FindDocument1(DocTest test, void* data) {
    if (itsMapDocuments == nullptr) return nullptr;
    for (SInt32 i = 1; i <= itsMapDocuments->GetNumItems(); ++i) {
        auto* doc = static_cast<CTQDaemonDoc*>(itsMapDocuments->NthItem(i));
        if (test(doc, data)) return doc;
    }
    return nullptr;
}

void CTQApp::DoForDocuments1(DocFunc function, void* data) {
    if (itsMapDocuments == nullptr) return;
    for (SInt32 i = 1; i <= itsMapDocuments->GetNumItems(); ++i)
        function(static_cast<CTQDaemonDoc*>(itsMapDocuments->NthItem(i)), data);
}
