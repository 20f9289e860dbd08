// The map's own keys and commands in its window: Delete removes the
// selection only in edit mode (after alert 7107), typing a name's first
// letters in browse mode finds the device, Return scrolls to the next
// selected device, keys the map does not take still reach the window
// (Tab), and the map's menu items follow the tool and the selection.
#include "CInterPaneUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
        Turns(20);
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
    Turns(20);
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

}  // namespace
