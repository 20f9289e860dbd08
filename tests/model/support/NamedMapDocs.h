// Map documents of a test, each with a name and a map model of its own,
// and the daemon application that finds them by their exact names: the
// test keeps the list of open documents itself (NamedApp::itsDocs).
// NamedMapsFixture opens and closes them under a real event-line
// dispatcher (gInternetDispatcher); what follows the dispatcher goes in
// DisposeFollowers, before the dispatcher does.
#pragma once

#include <string>
#include <vector>

#include <algorithm>

#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CRouter.h"
#include "CTQDaemonApp.h"
#include "NullMapDoc.h"
#include "RTQDoc.h"
#include "TestSupport.h"
#include "UString.h"
#include "support/MapFixture.h"

namespace tqtest {

// A map document with a name and a map model of its own.
class NamedDoc : public tqtest::NullMapDoc {
public:
    void INamedDoc(const char* name) {
        IDirectorOwner(nullptr);
        itsName = name;
        itsInternet = New<CInternet>(&CInternet::IInternet, RTQDoc(this));
    }
    void Dispose() override {
        CObject::ForgetCObject(&itsInternet);
        CDirectorOwner::Dispose();
    }
    void GetName(unsigned char* name) override { UString::CopyPString(tqtest::MakeP(itsName).data(), name); }
    CInternet* GetInternet() override { return itsInternet; }
    std::string itsName;
    CInternet* itsInternet = nullptr;

protected:
    ~NamedDoc() override = default;
};

// The open documents, found by their exact names.
class NamedApp : public CTQDaemonApp {
public:
    // The test keeps the list; its documents do not join it themselves.
    void AddMapDocument(CTQMapDoc*) override {}
    void RemoveMapDocument(CTQMapDoc*) override {}
    CTQMapDoc* FindDocumentInstance(const unsigned char* name) override {
        for (NamedDoc* doc : itsDocs)
            if (doc->itsName == tqtest::P(name)) return doc;
        return nullptr;
    }
    CTQMapDoc* FindDocument1(DocTest test, void* data) override {
        for (NamedDoc* doc : itsDocs)
            if (test(doc, data)) return doc;
        return nullptr;
    }
    void DoForDocuments1(DocFunc function, void* data) override {
        for (NamedDoc* doc : itsDocs) function(doc, data);
    }
    CTQMapDoc* CreateMapDocument() override { return nullptr; }
    CTQMapDoc* OpenMapDocument(XFile*) override { return nullptr; }
    Boolean IsSleeping() const override { return FALSE; }
    void DaemonSleep() override {}
    void DaemonWakeUp() override {}
    std::vector<NamedDoc*> itsDocs;
};

class NamedMapsFixture : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        itsDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = itsDispatcher;
        itsPreviousApp = gDaemon;
        gDaemon = &itsApp;
    }
    void TearDown() override {
        for (NamedDoc* doc : itsApp.itsDocs) doc->Dispose();
        itsApp.itsDocs.clear();
        gDaemon = itsPreviousApp;
        DisposeFollowers();
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&itsDispatcher);
        MapFixture::TearDown();
    }
    virtual void DisposeFollowers() {}
    // Opens a map document: the dispatcher announces its map.
    CInternet* Open(const char* name) {
        NamedDoc* doc = New<NamedDoc>(&NamedDoc::INamedDoc, name);
        itsApp.itsDocs.push_back(doc);
        itsDispatcher->DependUponInternet(doc->itsInternet);
        return doc->itsInternet;
    }
    void Close(CInternet* map) {
        auto it = std::find_if(itsApp.itsDocs.begin(), itsApp.itsDocs.end(),
                               [map](NamedDoc* d) { return d->itsInternet == map; });
        ASSERT_NE(it, itsApp.itsDocs.end());
        NamedDoc* doc = *it;
        itsApp.itsDocs.erase(it);
        doc->Dispose();
    }
    // A named device of the map.
    CRouter* AddTo(CInternet* map, const char* address, const char* name) {
        CInternet* previous = itsMap;
        itsMap = map;
        CRouter* device = Add(address, kPing, name);
        itsMap = previous;
        device->SetUserDefinedName(MakeP(name).data());
        return device;
    }

    CInternetDispatcher* itsDispatcher = nullptr;
    NamedApp itsApp;
    CTQDaemonApp* itsPreviousApp = nullptr;
};

}  // namespace tqtest
