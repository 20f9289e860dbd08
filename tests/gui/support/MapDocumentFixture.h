// The GUI's map documents under test: the program's application with the
// framework's start only (no server core, no start-up walk) over the
// model's fixture, the services a map needs and a remote-access server;
// the documents left open are closed without the save question.
#pragma once

#include <chrono>
#include <functional>

#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CNetworkServices.h"
#include "CPktDispatcher.h"
#include "CRouter.h"
#include "CSwitchboard.h"
#include "CTQApp.h"
#include "CTQDaemonApp.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CTarnDispatcher.h"
#include "CTrapDispatcher.h"
#include "CVertexPane.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "support/FakePrefs.h"
#include "support/MapFixture.h"
#include "support/QtTestInput.h"

namespace guitest {

class MapDocumentApp : public CTQApp {
public:
    void IMapDocumentApp() { IGenericApp(kCreator, -1); }
    void Dispose() override {
        CObject::ForgetCObject(&itsMapDocuments);
        CTQApp::Dispose();
    }

protected:
    ~MapDocumentApp() override = default;
};

class MapDocumentFixture : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        qttest::Source();
        prefs.SetPrefBoolean(XPrefsReader::kPrefNoTrapListen, TRUE);
        CNetworkServices::Initialize();
        UMIB::Initialize();
        gTarnDispatcher = New<CTarnDispatcher>(&CTarnDispatcher::ITarnDispatcher);
        app = New<MapDocumentApp>(&MapDocumentApp::IMapDocumentApp);
        gGopher = app;
        itsPreviousDaemon = gDaemon;
        gDaemon = app;
    }
    void TearDown() override {
        // Their devices changed them: closed without the save question.
        for (SInt32 n = app->GetNumDocuments(); n > 0; --n)
            if (auto* doc = dynamic_cast<CTQDoc*>(app->NthDocument(n))) {
                doc->SetChanged(FALSE);
                doc->Close(FALSE);
            }
        gDaemon = itsPreviousDaemon;
        CObject::ForgetCObject(&app);
        CObject::ForgetCObject(&gTarnDispatcher);
        CPktDispatcher::Destroy();
        CTrapDispatcher::Destroy();
        UMIB::Destroy();
        CNetworkServices::Destroy();
        MapFixture::TearDown();
    }

    // A pinged device added to the document's map, its vertex centred at
    // (h, v) of the map pane.
    static CVertexPane* AddDevice(CTQDoc* doc, const char* address, SInt16 h, SInt16 v) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(tqtest::MakeP(address).data(), &error));
        CRouter* device = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
        CVertexPane* vertex = doc->GetView()->GetMapPane()->LookupRouter(device);
        vertex->SetCenter(h, v);
        return vertex;
    }

    // Turns the program's loop until no event waits and the condition
    // holds, on `turns` turns running (what the window system had to say
    // in between heard too); at most 120 s, a bound that only ends a
    // failing wait. Whether it got there.
    static bool Settle(const std::function<bool()>& holds, int turns = 2) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        SKIdleAllowed idle;
        int settled = 0;
        while (settled < turns && std::chrono::steady_clock::now() < end) {
            gSwitchboard->ProcessEvent();
            settled = GetEventSource()->Queue().IsEmpty() && holds() ? settled + 1 : 0;
        }
        return settled == turns;
    }
    // Every event handed to the program taken.
    static bool Taken() {
        return Settle([] { return true; });
    }
    // The document's window drawn (and, when asked, the front document),
    // as a user finds a map once it has shown.
    bool Settled(CTQDoc* doc, bool inFront) {
        auto* canvas = static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr());
        return Settle([&] { return (!inFront || app->FrontMostDocument() == doc) && !canvas->IsUpdatePending(); });
    }
    bool InFrontAndDrawn(CTQDoc* doc) { return Settled(doc, true); }

    tqtest::MemoryPrefs prefs;
    MapDocumentApp* app = nullptr;
    CTQDaemonApp* itsPreviousDaemon = nullptr;
};

}  // namespace guitest
