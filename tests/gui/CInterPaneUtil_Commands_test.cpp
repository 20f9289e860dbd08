// The map's own keys and commands in its window: Delete removes the
// selection only in edit mode (after alert 7107), typing a name's first
// letters in browse mode finds the device, Return scrolls to the next
// selected device, keys the map does not take still reach the window
// (Tab), the map's menu items follow the tool and the selection, and the
// Debug menu's map diagnostics: the demo map and the drawing timer.
#include "CInterPaneUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CDemoRouter.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CPane.h"
#include "CRouter.h"
#include "CSwitchboard.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CTCPProbeInfo.h"
#include "CTCPStringMap.h"
#include "CVertexPane.h"
#include "CWindow.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "XMenus.h"
#include "support/DialogKit.h"
#include "support/MapWithDevices.h"
#include "support/MenuItems.h"
#include "support/QtTestInput.h"

namespace {

constexpr SInt32 kQtKeyBackspace = 0x01000003;
constexpr SInt32 kQtKeyReturnKey = 0x01000004;
constexpr SInt32 kQtKeyTabKey = 0x01000001;
constexpr SInt32 kQtKeyR = 0x52, kQtKeyT = 0x54, kQtKey2 = 0x32;

class MapKeys : public guitest::MapWithDevices {
protected:
    void Type(SInt32 qtKey, UInt32 modifiers = 0) {
        qttest::KeyClick(Canvas(), qtKey, modifiers);
        EXPECT_TRUE(Taken());
    }
    std::vector<bool> Selected() const {
        std::vector<bool> on;
        for (CVertexPane* v : devices) on.push_back(pane->HasVertex(v) && v->IsSelected());
        return on;
    }
    static const XMenuItem* Item(SInt32 command) { return guitest::MenuItemOf(command); }
};

// Delete in browse mode removes nothing and asks nothing; in edit mode it
// asks alert 7107, and Cancel keeps the device while OK removes it.
TEST_F(MapKeys, DeleteRemovesTheSelectionOnlyInEditMode) {
    Open({"Alpha", "Rtr1"});
    guitest::AlertHook alerts({2, 1});
    pane->SelectVertex(devices[1], FALSE);
    Type(kQtKeyBackspace);
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(pane->GetNumRouters(), 2);

    doc->GetView()->SetEditMode(TRUE);
    pane->BecomeGopher(TRUE);
    pane->SelectVertex(devices[1], FALSE);
    Type(kQtKeyBackspace);
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{7107}));
    EXPECT_EQ(pane->GetNumRouters(), 2);
    Type(kQtKeyBackspace);
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{7107, 7107}));
    EXPECT_TRUE(Taken());
    EXPECT_EQ(pane->GetNumRouters(), 1);
    EXPECT_TRUE(pane->HasVertex(devices[0]));
}

// In browse mode typed letters find the first device whose label starts
// with them (case aside). Tab,
// which the map does not take, still switches the window to edit mode, and
// there letters find nothing.
TEST_F(MapKeys, TypingFindsADeviceByItsFirstLettersInBrowseMode) {
    Open({"Alpha", "Rtr1", "Rtr2"});
    Type(kQtKeyR);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false}));
    Type(kQtKeyT);
    Type(kQtKeyR);
    Type(kQtKey2);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, true}));
    Type(kQtKeyTabKey);
    EXPECT_TRUE(doc->GetView()->IsEditMode());
    pane->BecomeGopher(TRUE);
    pane->EmptySelection();
    Type(kQtKeyR);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false}));
}

// Return makes the next selected device the only selection and scrolls
// the map until it shows whole, however far away it stands.
TEST_F(MapKeys, ReturnScrollsToTheNextSelectedDevice) {
    Open({"Alpha", "Rtr1", "Rtr2"});
    devices[2]->SetUpperLeft(3000, 2500);
    pane->UpdateScrollBars();
    ASSERT_FALSE(devices[2]->CanBeSeen());
    pane->SelectVertex(devices[0], TRUE);
    pane->SelectVertex(devices[2], TRUE);
    Type(kQtKeyReturnKey);
    const std::vector<bool> first = Selected();
    ASSERT_EQ(std::count(first.begin(), first.end(), true), 1);
    EXPECT_FALSE(first[1]);
    pane->EmptySelection();
    pane->SelectVertex(devices[2], FALSE);
    Type(kQtKeyReturnKey);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(devices[2]->CanBeSeen());
}

// The map's items follow the tool and the selection: Delete and the
// reference point only in edit mode with a selection, the reference point
// named by what it would do; Select Devices with devices; the vertex
// attribute menus only in edit mode with a selection.
TEST_F(MapKeys, MenuItemsFollowTheToolAndTheSelection) {
    Open({"Alpha", "Rtr1"});
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdSelectDevices));
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdDelete));
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdSetReferencePoint2));
    pane->SelectVertex(devices[0], FALSE);
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdDelete));
    EXPECT_FALSE(Enabled(CGraphEditPane::cmdFontItem));

    doc->GetView()->SetEditMode(TRUE);
    pane->BecomeGopher(TRUE);
    pane->SelectVertex(devices[0], FALSE);
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdDelete));
    EXPECT_TRUE(Enabled(CGraphEditPane::cmdFontItem));
    ASSERT_TRUE(Enabled(CInterPaneUtil::cmdSetReferencePoint2));
    EXPECT_EQ(Item(CInterPaneUtil::cmdSetReferencePoint2)->text, "Set Reference Point");
    pane->DoCommand(CInterPaneUtil::cmdSetReferencePoint2);
    EXPECT_EQ(pane->GetReferencePoint(), devices[0]);
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdSetReferencePoint2));
    EXPECT_EQ(Item(CInterPaneUtil::cmdSetReferencePoint2)->text, "Remove Reference Point");
    pane->SelectVertex(devices[1], TRUE);
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdSetReferencePoint2));
    // Commands the map does not know go up to the window.
    pane->DoCommand(CTQView::cmdToggleEditMode);
    EXPECT_FALSE(doc->GetView()->IsEditMode());
}

// The shipped definition of the demo probe, loaded into the fixture's
// probe types with the simulated device as its kind: its ID.
SInt32 LoadDemoProbe(tqtest::FakeProbeDatabase* probes) {
    // The fixture's types are its own table; a loaded one goes to the
    // database's list, which the fixture leaves unmade.
    probes->IProbeTypeDatabaseEmpty();
    const std::string text =
        tqtest::ReadFileBytes(std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PrTy/131 demo");
    SKForgetHandle h(XNewHandle(text.data(), SInt32(text.size())));
    SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h.Get(), 256));
    EXPECT_TRUE(probes->LoadProbe(stream.Get(), tqtest::MakeP("demo").data()));
    CProbeType* demo = probes->FindByName(tqtest::MakeP("com.quillbay.demo").data(), FALSE);
    if (!demo) return 0;
    probes->itsTypes[demo->GetID()] = {"Demo Probe", "com.quillbay.demo", kIPTransport | kAppleTalkTransport, false,
                                       false};
    probes->itsKinds[demo->GetID()] = &CDemoRouter::Alloc;
    return demo->GetID();
}

std::string Param(CRouter* device, const char* name) {
    Handle list = device->GetTCPProbeInfo()->GetTCPData();
    Str255 value;
    if (!list || !CTCPStringMap::FindInHandle(list, tqtest::MakeP(name).data(), value)) return "(none)";
    return tqtest::P(value);
}

// "Make Demo Map" asks alert 7137 first: Cancel changes nothing; OK turns
// every device, in place, into a simulated device of the demo probe with
// its port and parameters, keeping the vertex, label, SNMP system name and
// description, never looking its name up again and starting unknown; the
// map is changed.
TEST_F(MapKeys, MakeDemoMapTurnsEveryDeviceIntoASimulatedOneAfterTheQuestion) {
    const SInt32 demo = LoadDemoProbe(itsProbes);
    ASSERT_NE(demo, 0);
    Open({"Alpha", "Rtr1"});
    for (size_t n = 0; n < devices.size(); ++n) {
        CRouter* device = devices[n]->GetRouter();
        device->SetSysText(CRouter::kSysName, tqtest::MakeP("sys" + std::to_string(n)).data());
        device->SetSysText(CRouter::kSysDescr, tqtest::MakeP("descr " + std::to_string(n)).data());
    }
    doc->SetChanged(FALSE);
    for (SInt16 answer : {2, 1}) {
        SCOPED_TRACE(answer);
        guitest::AlertHook alerts({answer});
        std::vector<CRouter*> before;
        for (CVertexPane* v : devices) before.push_back(v->GetRouter());
        pane->DoCommand(CInterPaneUtil::cmdMakeDemoMap);
        EXPECT_EQ(alerts.Lists(), std::vector<SInt16>{7137});
        EXPECT_EQ(pane->GetNumRouters(), 2);
        EXPECT_EQ(doc->GetChanged(), answer == 1);
        for (size_t n = 0; n < devices.size(); ++n) {
            ASSERT_TRUE(pane->HasVertex(devices[n]));
            CRouter* now = devices[n]->GetRouter();
            Str255 text;
            if (answer == 2) {
                EXPECT_EQ(now, before[n]);
                EXPECT_EQ(now->GetProbeTypeID().GetProbeTypeID(), kPing);
                continue;
            }
            // A new device of the demo's kind (which may take the old
            // one's memory, so its address proves nothing).
            EXPECT_NE(dynamic_cast<CDemoRouter*>(now), nullptr);
            EXPECT_EQ(now->GetProbeTypeID().GetProbeTypeID(), demo);
            EXPECT_EQ(now->GetInternet(), doc->GetInternet());
            now->GetSysText(CRouter::kSysName, text);
            EXPECT_EQ(tqtest::P(text), "sys" + std::to_string(n));
            now->GetSysText(CRouter::kSysDescr, text);
            EXPECT_EQ(tqtest::P(text), "descr " + std::to_string(n));
            EXPECT_EQ(now->GetNameQueryHint(), kNameQueryNever);
            EXPECT_EQ(now->GetTCPProbeInfo()->GetTCPPort(), 23);
            EXPECT_EQ(Param(now, "Link Count"), "10");
            EXPECT_EQ(Param(now, "Loop %"), "50");
            EXPECT_EQ(now->GetStatus(), kNodeUnknown);
        }
    }
}

// Without the demo probe (a Probes folder that lost it) nothing is asked
// and nothing changes.
TEST_F(MapKeys, MakeDemoMapWithoutTheDemoProbeDoesNothing) {
    Open({"Alpha"});
    guitest::AlertHook alerts({1});
    CRouter* before = devices[0]->GetRouter();
    pane->DoCommand(CInterPaneUtil::cmdMakeDemoMap);
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(devices[0]->GetRouter(), before);
}

// A pane of the map that counts how often it is drawn.
class DrawCounter : public CPane {
public:
    void Draw(Rect*) override { ++draws; }
    int draws = 0;

protected:
    ~DrawCounter() override = default;
};

// "Exercise Drawing" draws the whole map 200 times into its window, every
// view of it each time, and writes how long that took on the debug log.
TEST_F(MapKeys, ExerciseDrawingDrawsTheMap200TimesAndWritesTheTicks) {
    Open({"Alpha", "Rtr1"});
    auto* counter = New<DrawCounter>([&](DrawCounter* c) { c->IPane(pane, pane, 10, 10, 5, 5, sizingSticky, sizingSticky); });
    tqtest::CapturingDebug debug;
    pane->DoCommand(CInterPaneUtil::cmdExerciseDrawing);
    EXPECT_EQ(counter->draws, 200);
    const std::vector<std::string> lines = tqtest::SplitLines(debug.itsText);
    ASSERT_EQ(lines.size(), 1u) << debug.itsText;
    EXPECT_EQ(lines[0].rfind("Drawing took ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 6), " ticks") << lines[0];
    counter->Dispose();
}

}  // namespace
