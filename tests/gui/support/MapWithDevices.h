// A map document in front with a few devices, each labelled by a name of
// the test's, the map pane the target of keys and commands: what the map
// window's command and key tests start from.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CRouter.h"
#include "CSwitchboard.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CVertexPane.h"
#include "CWindow.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "support/MapDocumentFixture.h"
#include "support/MenuItems.h"
#include "support/QtTestInput.h"

namespace guitest {

class MapWithDevices : public MapDocumentFixture {
protected:
    // A new map shown in front with a pinged device per name (10.2.0.1,
    // .2, ...), the name its label's whole format; nothing selected.
    void Open(std::initializer_list<const char*> names) {
        doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
        pane = doc->GetView()->GetMapPane();
        int n = 1;
        for (const char* name : names) {
            SKNodeAddr addr;
            SInt16 error = 0;
            std::string address = "10.2.0." + std::to_string(n++);
            EXPECT_TRUE(addr->SpecifyAddress(tqtest::MakeP(address.c_str()).data(), &error));
            CRouter* device = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
            CVertexPane* v = pane->FindVertex(device);
            v->SetLabelFormatString(tqtest::MakeP(name).data());
            devices.push_back(v);
        }
        doc->GetWindow()->Select();
        EXPECT_TRUE(qttest::WaitExposed(Canvas()));
        // Another window of the test's (a floating one) may stay in front.
        EXPECT_TRUE(Settled(doc, false));
        pane->BecomeGopher(TRUE);
        pane->EmptySelection();
    }
    XCanvasWindow* Canvas() const { return static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr()); }
    void Turns(int n) {
        SKIdleAllowed idle;
        for (int turn = 0; turn < n; ++turn) gSwitchboard->ProcessEvent();
    }
    // Turns the program's events until the condition holds, at most the
    // bound; whether it holds.
    static bool WaitFor(const std::function<bool()>& done, int boundSeconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
        SKIdleAllowed idle;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            gSwitchboard->ProcessEvent();
        }
        return true;
    }
    // As the menus show it once the chain of command has updated them.
    static bool Enabled(SInt32 command) {
        gBartender->UpdateAllMenus();
        return MenuItemEnabled(command);
    }

    CTQDoc* doc = nullptr;
    CInterPaneUtil* pane = nullptr;
    std::vector<CVertexPane*> devices;
};

}  // namespace guitest
