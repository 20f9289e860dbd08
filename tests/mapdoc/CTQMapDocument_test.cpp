// The window-less map document under an application that is not the
// daemon's: it joins and leaves the application's list through the
// application interface, takes a graph ID no other map of that application
// has, is found through the document handle, and keeps its map over a save
// and an open.
#include "CTQMapDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CDirectorOwner.h"
#include "CTQDaemonApp.h"
#include "CGraphPane.h"
#include "CInternet.h"
#include "CNetworkServices.h"
#include "CPktDispatcher.h"
#include "CTrapDispatcher.h"
#include "RTQDoc.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XFile.h"
#include "support/FakePrefs.h"
#include "support/MapFixture.h"

namespace {

// An application that keeps the list its documents join, as any program
// with map documents does, and records every call of the list.
class ListApp : public CTQDaemonApp {
public:
    ListApp() : itsPrevious(gDaemon) { gDaemon = this; }
    ~ListApp() override {
        while (!itsDocs.empty()) itsDocs.back()->AsDirectorOwner()->Dispose();
        gDaemon = itsPrevious;
    }
    void AddMapDocument(CTQMapDoc* doc) override {
        itsCalls.push_back("add");
        itsDocs.push_back(doc);
    }
    void RemoveMapDocument(CTQMapDoc* doc) override {
        itsCalls.push_back("remove");
        itsDocs.erase(std::find(itsDocs.begin(), itsDocs.end(), doc));
    }
    CTQMapDoc* FindDocumentInstance(const unsigned char*) override { return nullptr; }
    CTQMapDoc* FindDocument1(DocTest test, void* data) override {
        for (CTQMapDoc* doc : itsDocs)
            if (test(doc, data)) return doc;
        return nullptr;
    }
    void DoForDocuments1(DocFunc function, void* data) override {
        for (CTQMapDoc* doc : itsDocs) function(doc, data);
    }
    CTQMapDoc* CreateMapDocument() override {
        CTQMapDocument* doc = New<CTQMapDocument>(&CTQMapDocument::ITQMapDocument, this);
        doc->NewFile();
        return doc;
    }
    CTQMapDoc* OpenMapDocument(XFile* file) override {
        CTQMapDocument* doc = New<CTQMapDocument>(&CTQMapDocument::ITQMapDocument, this);
        try {
            doc->OpenFile(file);
        } catch (...) {
            doc->Dispose();
            throw;
        }
        return doc;
    }
    Boolean IsSleeping() const override { return FALSE; }
    void DaemonSleep() override {}
    void DaemonWakeUp() override {}

    std::vector<CTQMapDoc*> itsDocs;
    std::vector<std::string> itsCalls;

private:
    CTQDaemonApp* itsPrevious;
};

// A connected map hears replies and traps through the shared sockets (no
// trap port here: the preferences turn listening off).
class MapDocumentTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        prefs.SetPrefBoolean(XPrefsReader::kPrefNoTrapListen, TRUE);
        CNetworkServices::Initialize();
        UMIB::Initialize();
        app = std::make_unique<ListApp>();
    }
    void TearDown() override {
        app.reset();
        CPktDispatcher::Destroy();
        CTrapDispatcher::Destroy();
        UMIB::Destroy();
        CNetworkServices::Destroy();
        MapFixture::TearDown();
    }
    tqtest::MemoryPrefs prefs;
    std::unique_ptr<ListApp> app;
    tqtest::TempDir dir;
};

TEST_F(MapDocumentTest, ADocumentJoinsAndLeavesItsApplicationsListThroughTheInterface) {
    CTQMapDoc* first = app->CreateMapDocument();
    CTQMapDoc* second = app->CreateMapDocument();
    EXPECT_EQ(app->itsDocs, (std::vector<CTQMapDoc*>{first, second}));
    EXPECT_EQ(first->AsDirectorOwner(), dynamic_cast<CDirectorOwner*>(first));
    ASSERT_NE(first->GetMainGraph(), nullptr);
    EXPECT_NE(first->GetUniqueGraphID(), 0u);
    EXPECT_NE(first->GetUniqueGraphID(), second->GetUniqueGraphID());

    // The handle finds the maps of this application by their graph IDs.
    EXPECT_TRUE(RTQDoc(second->GetUniqueGraphID()) == RTQDoc(second));
    RTQDoc handle(first);
    EXPECT_EQ(handle.CloseFile(), 0);
    EXPECT_EQ(app->itsDocs, std::vector<CTQMapDoc*>{second});
    EXPECT_EQ(app->itsCalls, (std::vector<std::string>{"add", "add", "remove"}));
}

TEST_F(MapDocumentTest, AMapSavedUnderThisApplicationOpensWithItsDevicesAndGraphID) {
    RTQDoc doc;
    ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress("10.0.0.7"_p, &error));
    ASSERT_NE(doc.GetInternet()->AddRouter(RProbeTypeID(kPing), addr, "router"_p, 0), nullptr);
    const UInt32 graphID = doc.GetUniqueGraphID();
    XFile file(dir.File("saved").c_str());
    ASSERT_EQ(doc.SaveFileAs(&file), 0);
    ASSERT_EQ(doc.CloseFile(), 0);
    ASSERT_TRUE(app->itsDocs.empty());

    RTQDoc opened;
    ASSERT_EQ(RTQDoc::OpenFile(&file, &opened), 0);
    EXPECT_EQ(opened.GetUniqueGraphID(), graphID);
    EXPECT_EQ(opened.GetInternet()->GetNumRouters(), 1);
    Str255 name;
    opened.GetName(name);
    EXPECT_EQ(tqtest::P(name), "saved");
}

}  // namespace
