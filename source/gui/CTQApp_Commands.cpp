// The application's menus and commands, its document list, the searches
// across maps and the look-ups by instance id.
#include "CTQApp.h"

#include "CDocument.h"
#include "CGenericDoc.h"

// ---------------------------------------------------------------------------
// Menus and commands

void CTQApp::SetUpMenus() { CGenericApp::SetUpMenus(); }

void CTQApp::UpdateMenus() { CGenericApp::UpdateMenus(); }

void CTQApp::DoCommand(SInt32 theCommand) { CGenericApp::DoCommand(theCommand); }

void CTQApp::ActivateDirector(CDirector* director) { CGenericApp::ActivateDirector(director); }

void CTQApp::SetEditModeMenuBar(Boolean edit) { itsEditModeMenuBar = edit; }

Boolean CTQApp::IsEditModeMenuBar() { return itsEditModeMenuBar; }

void CTQApp::DoAbout() {}

void CTQApp::DoShowDebug() { CGenericApp::DoShowDebug(); }

void CTQApp::DoHideDebug() { CGenericApp::DoHideDebug(); }

void CTQApp::UpdateEventLogMenu() {}

void CTQApp::DoLaunchURL(SInt16) {}

// ---------------------------------------------------------------------------
// Documents

CDocument* CTQApp::AllocDocument(OSType fileType) { return CGenericApp::AllocDocument(fileType); }

CDirectorOwner* CTQApp::CreateDocument() { return CGenericApp::CreateDocument(); }

CDirectorOwner* CTQApp::OpenDocument(XFile* file) {
    CTQMapDoc* doc = OpenMapDocument(file);
    return doc ? doc->AsDirectorOwner() : nullptr;
}

void CTQApp::ExpandInstallCache(XFile*) {}

void CTQApp::AddDocument(CDirector* doc) { CGenericApp::AddDocument(doc); }

void CTQApp::RemoveDocument(CDirector* doc) { CGenericApp::RemoveDocument(doc); }

void CTQApp::ChangeDocument(CDirector* doc) { CGenericApp::ChangeDocument(doc); }

void CTQApp::DoGetRouterInfo(CRouter*) {}

void CTQApp::DoGetNetworkInfo(CNetwork*) {}

CTQMapDoc* CTQApp::FindInternet(CInternet*) { return nullptr; }

// ---------------------------------------------------------------------------
// Finding across maps

void CTQApp::DoFind() {}

void CTQApp::DoFindAgain() {}

void CTQApp::DoFindInNextMap(Boolean) {}

CGenericDoc* CTQApp::FindDocumentFrontFirst(Boolean, FindTest, SInt32) { return nullptr; }

// ---------------------------------------------------------------------------
// Look-ups by instance id

CRouter* CTQApp::FindRouterInstance(const unsigned char*) { return nullptr; }

CLink* CTQApp::FindLinkInstance(const unsigned char*) { return nullptr; }

CNetwork* CTQApp::FindNetworkInstance(const unsigned char*) { return nullptr; }

CTQMapDoc* CTQApp::FindDocumentInstance(const unsigned char*) { return nullptr; }

CStripChartWindow* CTQApp::FindChartInstance(const unsigned char*) { return nullptr; }
