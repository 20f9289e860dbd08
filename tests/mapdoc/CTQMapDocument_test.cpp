// The window-less map document under an application that is not the
// daemon's: it joins and leaves the application's list through the
// application interface, takes a graph ID no other map of that application
// has, is found through the document handle, and keeps its map over a save
// and an open, with the window its file gives, where it places what it
// adds.
#include "CTQMapDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CDirectorOwner.h"
#include "CTQDaemonApp.h"
#include "CGraphPane.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkPane.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CNetworkServices.h"
#include "CPktDispatcher.h"
#include "CTrapDispatcher.h"
#include "RTQDoc.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XFile.h"
#include "XPointRect.h"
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

// A map keeps the window its file gives (the GUI saved it: the window's
// content rectangle and the map's scroll position) through a save, or has
// none (a new map, the sample map), and places a device and a network it
// adds (a remote client's, a poll's) inside the part of the map that
// window shows, or a new window would show: the summary bar and the scroll
// pane's top line (25 pixels) above, a scroll bar (15) right and below.
TEST_F(MapDocumentTest, ADeviceOrNetworkTheMapAddsLiesInTheWindowItsFileGives) {
    struct Case {
        const char* what;
        Rect window;         // top, left, bottom, right; empty: none
        LongPt position;     // v, h
        LongRect shown;      // top, left, bottom, right
    };
    const Case cases[] = {
        {"no window", {0, 0, 0, 0}, {0, 0}, {0, 0, 360, 585}},
        {"a window, scrolled", {100, 200, 500, 800}, {300, 1000}, {300, 1000, 660, 1585}},
        {"a small window, scrolled up and left", {50, 50, 250, 350}, {-900, -700}, {-900, -700, -740, -415}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RTQDoc made;
        ASSERT_EQ(RTQDoc::NewFile(&made), 0);
        made.SetWindowRectanglePref(&c.window);
        made.SetGraphPositionPref(&c.position);
        XFile file(dir.File("window" + std::to_string(++n)).c_str());
        ASSERT_EQ(made.SaveFileAs(&file), 0);
        ASSERT_EQ(made.CloseFile(), 0);

        RTQDoc doc;
        ASSERT_EQ(RTQDoc::OpenFile(&file, &doc), 0);
        Rect window;
        LongPt position;
        doc.GetWindowRectanglePref(&window);
        doc.GetGraphPositionPref(&position);
        EXPECT_TRUE(EqualRect(&window, &c.window)) << window.top << " " << window.left << " " << window.bottom << " "
                                                   << window.right;
        EXPECT_TRUE(position.h == c.position.h && position.v == c.position.v) << position.h << "," << position.v;

        SKNodeAddr addr;
        SInt16 error = 0;
        ASSERT_TRUE(addr->SpecifyAddress("127.0.1.9"_p, &error));
        CRouter* device = doc.GetInternet()->AddRouter(RProbeTypeID(kPing), addr, "Test Host"_p, 0);
        ASSERT_NE(device, nullptr);
        CNetworkID* id =
            New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0xC0000200u, 0u, 0xFFFFFF00u);
        CNetwork* network = doc.GetInternet()->AddNetwork(id);
        id->Dispose();
        ASSERT_NE(network, nullptr);
        auto* graph = static_cast<CInternetPane*>(doc.GetMainGraph());
        for (CVertexPane* vertex :
             std::initializer_list<CVertexPane*>{graph->LookupRouter(device), graph->LookupNetwork(network)}) {
            ASSERT_NE(vertex, nullptr);
            const Point ul = vertex->GetUpperLeft(), lr = vertex->GetLowerRight();
            EXPECT_TRUE(ul.h >= c.shown.left && ul.v >= c.shown.top && lr.h <= c.shown.right && lr.v <= c.shown.bottom)
                << ul.h << "," << ul.v << " " << lr.h << "," << lr.v;
        }
        ASSERT_EQ(doc.SaveFile(), 0);
        ASSERT_EQ(doc.CloseFile(), 0);
    }
}

}  // namespace
