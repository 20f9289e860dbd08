// A map in its window is alive in browse mode: the document's poll steps
// the map's animation, so a device that went down blinks between its
// down colour and none, each step asking the window to redraw it; in edit
// mode nothing blinks.
#include "CTQDoc.h"

#include <gtest/gtest.h>

#include <vector>

#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CSwitchboard.h"
#include "CTQView.h"
#include "CWindow.h"
#include "LongRect.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XDateTime.h"
#include "XRegion.h"
#include "support/MapDocumentFixture.h"
#include "support/QtTestInput.h"

namespace {

UInt64 sBlinkNanoseconds = 1;
UInt64 BlinkClock() { return sBlinkNanoseconds; }
void BlinkTick(UInt32 tick) { sBlinkNanoseconds = 1 + (UInt64(tick) * 1000000000ull + 59) / 60; }

class MapBlink : public guitest::MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        itsPreviousClock = XSetTickClock(BlinkClock);
        BlinkTick(0);
    }
    void TearDown() override {
        MapDocumentFixture::TearDown();
        XSetTickClock(itsPreviousClock);
    }
    XCanvasWindow* Canvas(CTQDoc* doc) const {
        return static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr());
    }
    void Turns(int n) {
        SKIdleAllowed idle;
        for (int turn = 0; turn < n; ++turn) gSwitchboard->ProcessEvent();
    }
    // Whether the window waits to redraw the vertex's centre.
    bool WaitsToRedraw(CTQDoc* doc, CVertexPane* v) {
        LongPt c = {v->GetCenter().v, v->GetCenter().h};
        Point w;
        doc->GetView()->GetMapPane()->FrameToWind(&c, &w);
        RgnHandle rgn = NewRgn();
        Canvas(doc)->GetUpdateRgn(rgn);
        const bool inside = PtInRgn(w, rgn);
        DisposeRgn(rgn);
        return inside;
    }

private:
    XTickClock itsPreviousClock = nullptr;
};

TEST_F(MapBlink, ADownDeviceBlinksInBrowseModeOnly) {
    CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
    doc->NewFile();
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress(tqtest::MakeP("10.3.0.1").data(), &error));
    CRouter* device = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
    CInterPaneUtil* pane = doc->GetView()->GetMapPane();
    auto* vertex = dynamic_cast<CRouterPane*>(pane->LookupRouter(device));
    ASSERT_NE(vertex, nullptr);
    doc->GetWindow()->Select();
    ASSERT_TRUE(qttest::WaitExposed(Canvas(doc)));
    LongRect shown;
    pane->GetFrame(&shown);
    vertex->SetCenter(SInt16((shown.left + shown.right) / 2), SInt16((shown.top + shown.bottom) / 2));
    vertex->RouterCrash();
    ASSERT_EQ(vertex->GetBackColor(), 11);
    ASSERT_TRUE(pane->IsAnimated());

    std::vector<int> colours;
    std::vector<bool> redraws;
    UInt32 tick = 0;
    for (int step = 0; step < 4; ++step) {
        Turns(5);  // what waited is drawn
        tick += 36;
        BlinkTick(tick);
        doc->Poll();
        colours.push_back(vertex->GetBackColor());
        redraws.push_back(WaitsToRedraw(doc, vertex));
    }
    EXPECT_EQ(colours, (std::vector<int>{0, 11, 0, 11}));
    EXPECT_EQ(redraws, (std::vector<bool>{true, true, true, true}));

    // Edit mode: the animation stops in the animation colour.
    doc->GetView()->SetEditMode(TRUE);
    colours.clear();
    for (int step = 0; step < 2; ++step) {
        tick += 36;
        BlinkTick(tick);
        doc->Poll();
        colours.push_back(vertex->GetBackColor());
    }
    EXPECT_EQ(colours, (std::vector<int>{11, 11}));
}

}  // namespace
