// The network info window over a map window: its title by the name's
// length, the subnet list's lock box (counted on release only, releasing
// a lock spreads the identifiers again), its kind icon (selecting the
// visible devices of the identifier), the icon of a scanned identifier,
// Remove Subnet, and the lock box's pixels.
#include "CNetworkInfoDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CInternet.h"
#include "CInterPaneUtil.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkIDTable.h"
#include "CDesktop.h"
#include "CEditSubnetDialog.h"
#include "CRouter.h"
#include "CSwitchboard.h"
#include "CTQDoc.h"
#include "CVertexPane.h"
#include "CWindow.h"
#include "RNetidDiscFlags.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "UCollabDestroyer.h"
#include "XCanvasWindow.h"
#include "support/DialogKit.h"
#include "support/MapWithDevices.h"
#include "support/PaneWindow.h"
#include "support/TableClicks.h"
#include "support/QtTestInput.h"

namespace {

class NetworkInfoWindow : public guitest::MapWithDevices {
protected:
    // Rtr1 and Rtr2 on 10.2.0.0/24, Rtr3 elsewhere; the network also
    // carries 10.9.0.0/24, entered by the user (locked), which no address
    // defines.
    void OpenNetwork() {
        Open({"Rtr1", "Rtr2", "Rtr3"});
        CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A020000, 0, 0xFFFFFF00);
        net = doc->GetInternet()->AddNetwork(id);
        for (int n : {0, 1}) {
            CRouter* device = devices[size_t(n)]->GetRouter();
            CLink* link = doc->GetInternet()->CreateLink(device, id, UInt32(n + 1));
            link->AddLinkAddress(device->GetAddress(), 0xFFFFFF00);
        }
        id->Dispose();
        CNetworkID* pinned =
            New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A090000, 0, 0xFFFFFF00);
        net->AddID(pinned)->SetUserEntered(TRUE);
        pinned->Dispose();
        ASSERT_EQ(tqtest::MapFixture::IDs(net), (std::vector<std::string>{"10.2.0.0/24", "10.9.0.0/24"}));
        CNetworkInfoDialog::DoGetNetworkInfo(net);
        info = doc->FindNetworkInfo(net);
        ASSERT_NE(info, nullptr);
        table = info->GetNetidTable();
        window = static_cast<XCanvasWindow*>(info->GetWindow()->GetWindowPtr());
        ASSERT_TRUE(qttest::WaitExposed(window));
        Drawn();
    }
    // The window's updates done.
    void Drawn() {
        info->GetWindow()->Update();
    }
    // A row's cell rectangle in window coordinates.
    Rect RowRect(SInt32 row) {
        LongPt cell = {row, 0};
        LongRect frame;
        table->GetCellRect(&cell, &frame);
        Rect r;
        table->FrameToWindR(&frame, &r);
        return r;
    }
    Rect LockRect(SInt32 row) {
        const Rect cell = RowRect(row);
        Rect box;
        CNetworkIDTable::GetLockIconRect(&cell, &box);
        return box;
    }
    Rect IconRect(SInt32 row) {
        const Rect cell = RowRect(row);
        Rect icon;
        CNetworkIDTable::GetNetidIconRect(&cell, &icon);
        return icon;
    }
    // A press at a window point, released at another (the mouse moved
    // there first), through the table's click.
    void ClickTable(Point press, Point release) { guitest::ClickPaneAt(table, info->GetWindow(), press, release); }
    static Point Middle(const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; }
    bool Black(SInt16 h, SInt16 v) {
        const RGBColor c = qttest::ShownPixel(window, h, v);
        return c.red < 0x4000 && c.green < 0x4000 && c.blue < 0x4000;
    }
    bool White(SInt16 h, SInt16 v) {
        const RGBColor c = qttest::ShownPixel(window, h, v);
        return c.red > 0xC000 && c.green > 0xC000 && c.blue > 0xC000;
    }
    bool RemoveEnabled() const {
        CView* button = info->GetWindow()->FindViewByID(CNetworkInfoDialog::kRemoveSubnetItem);
        return button != nullptr && button->IsActive();
    }
    CVertexPane* Vertex(int n) const { return devices[size_t(n)]; }

    CNetwork* net = nullptr;
    CNetworkInfoDialog* info = nullptr;
    CNetworkIDTable* table = nullptr;
    XCanvasWindow* window = nullptr;
};

// A name of at most 24 characters gets " Info", a longer one is the title
// alone; a network without label or identifiers is an unnumbered segment.
TEST_F(NetworkInfoWindow, TheTitleCarriesInfoUpTo24Characters) {
    OpenNetwork();
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx Info"},
        {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy"},
        {"Lab", "Lab Info"},
    };
    for (const auto& c : cases) {
        net->SetUserDefinedName(tqtest::MakeP(c.name).data());
        Str255 title;
        info->GetWindow()->GetTitle(title);
        EXPECT_EQ(tqtest::P(title), c.title) << c.name;
    }
    CNetwork* bare = doc->GetInternet()->AddNetwork(nullptr);
    CNetworkInfoDialog::DoGetNetworkInfo(bare);
    CNetworkInfoDialog* other = doc->FindNetworkInfo(bare);
    ASSERT_NE(other, nullptr);
    Str255 title;
    other->GetWindow()->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "<Unnumbered Segment> Info");
}

// The lock box counts only a release inside it: released outside nothing
// changes; released inside, the pinned identifier is let go, the
// identifiers are spread again (the one no address defines goes) and the
// map is marked changed.
TEST_F(NetworkInfoWindow, TheLockClickCountsOnlyOnReleaseAndReleasingSpreadsAgain) {
    OpenNetwork();
    doc->SetChanged(FALSE);
    const Rect box = LockRect(1);
    ClickTable(Middle(box), Point{SInt16(box.top - 30), SInt16(box.left - 60)});
    EXPECT_TRUE(net->GetNetworkID(2)->IsUserEntered());
    EXPECT_EQ(tqtest::MapFixture::IDs(net), (std::vector<std::string>{"10.2.0.0/24", "10.9.0.0/24"}));
    EXPECT_FALSE(doc->GetChanged());

    ClickTable(Middle(box), Middle(box));
    EXPECT_EQ(tqtest::MapFixture::IDs(net), (std::vector<std::string>{"10.2.0.0/24"}));
    EXPECT_EQ(table->GetRowCount(), 1);
    EXPECT_TRUE(doc->GetChanged());

    // Locking one marks the map without spreading.
    doc->SetChanged(FALSE);
    ClickTable(Middle(LockRect(0)), Middle(LockRect(0)));
    EXPECT_TRUE(net->GetNetworkID(1)->IsUserEntered());
    EXPECT_EQ(tqtest::MapFixture::IDs(net), (std::vector<std::string>{"10.2.0.0/24"}));
    EXPECT_TRUE(doc->GetChanged());
}

// Remove Subnet is enabled only while the selected identifier is locked:
// locking it enables the button at once; removing the pinned identifier
// leaves the one the links' addresses define.
TEST_F(NetworkInfoWindow, RemoveSubnetFollowsTheSelectedIdentifiersLock) {
    OpenNetwork();
    const LongPt first = {0, 0}, second = {1, 0};
    table->SelectCell(&first, FALSE, TRUE);
    EXPECT_FALSE(RemoveEnabled());
    ClickTable(Middle(LockRect(0)), Middle(LockRect(0)));
    EXPECT_TRUE(RemoveEnabled());
    table->SelectCell(&second, FALSE, TRUE);
    EXPECT_TRUE(RemoveEnabled());
    info->DoCommand(CNetworkInfoDialog::cmdRemoveSubnet);
    EXPECT_EQ(tqtest::MapFixture::IDs(net), (std::vector<std::string>{"10.2.0.0/24"}));
    EXPECT_EQ(table->GetRowCount(), 1);
    EXPECT_FALSE(RemoveEnabled());
}

// The kind icon selects the devices with an address in the identifier
// that the map shows, and nothing else: the earlier selection goes even
// when no device matches.
TEST_F(NetworkInfoWindow, TheIconClickSelectsVisibleDevicesOnly) {
    OpenNetwork();
    pane->SelectVertex(Vertex(2), FALSE);
    Vertex(1)->Hide();
    ClickTable(Middle(IconRect(0)), Middle(IconRect(0)));
    EXPECT_TRUE(Vertex(0)->IsSelected());
    EXPECT_FALSE(Vertex(1)->IsSelected());
    EXPECT_FALSE(Vertex(2)->IsSelected());
    ClickTable(Middle(IconRect(1)), Middle(IconRect(1)));
    EXPECT_EQ(pane->GetNumSelVertices(), 0);
}

// Scanning an identifier (0x5008) turns its icon from 8002 to 8004 on the
// screen; the window closes at the next poll after its network goes.
TEST_F(NetworkInfoWindow, AScanFlipsTheIconAndTheWindowEndsWithItsNetwork) {
    OpenNetwork();
    CNetworkID* id = net->GetNetworkID(1);
    EXPECT_EQ(table->NetTypeToIconID(id), CNetworkIDTable::kIPIcon);
    const Rect icon = IconRect(0);
    // The scanning icon's corner mark, top right of the 16 x 16 icon.
    const SInt16 h = SInt16(icon.right - 2), v = SInt16(icon.top + 2);
    EXPECT_TRUE(White(h, v));
    const RNetidDiscFlags flags(RNetidDiscFlags::kDiscoverActive);
    net->SetNetidDiscoveryFlags(id, flags);
    EXPECT_EQ(table->NetTypeToIconID(id), CNetworkIDTable::kIPScanningIcon);
    Drawn();
    EXPECT_TRUE(WaitFor([&] { return Black(h, v); }));

    // The network's going away, as the window and its list hear it (the
    // network itself stays for the map's own end).
    table->ProviderChanged(net, CNetwork::kNetworkDisposed, nullptr);
    info->ProviderChanged(net, CNetwork::kNetworkDisposed, nullptr);
    EXPECT_EQ(info->GetNetwork(), nullptr);
    EXPECT_EQ(table->GetRowCount(), 0);
    UCollabDestroyer::Poll();
    EXPECT_EQ(doc->FindNetworkInfo(net), nullptr);
}

// The network going while Add Subnet's dialog is up, with the program's
// polls going on inside that dialog: the window outlives its command (ASan
// watches) and goes at the first poll after it. (Read inside the run: the
// application's quit closes the map.)
TEST_F(NetworkInfoWindow, TheWindowOutlivesItsAddSubnetDialogWhenItsNetworkGoes) {
    OpenNetwork();
    CEditSubnetDialog::SetMachineAddressReader([](UInt32*, UInt32*) -> Boolean { return FALSE; });
    CNetworkInfoDialog* window = info;
    Boolean kept = FALSE, gone = FALSE;
    auto front = []() -> CDialogDirector* {
        CWindow* w = gDesktop ? gDesktop->GetTopWindow() : nullptr;
        return w ? dynamic_cast<CEditSubnetDialog*>(w->GetSupervisor()) : nullptr;
    };
    guitest::DialogScript script(front);
    script.Run(
        app,
        [&] {
            window->DoCommand(CNetworkInfoDialog::cmdAddSubnet);
            kept = window->GetNetwork() == nullptr && doc->FindNetworkInfo(net) == nullptr;
            UCollabDestroyer::Poll();
            gone = !UCollabDestroyer::HasPending();
            doc->SetChanged(FALSE);
        },
        {[&] {
             table->ProviderChanged(net, CNetwork::kNetworkDisposed, nullptr);
             window->ProviderChanged(net, CNetwork::kNetworkDisposed, nullptr);
             UCollabDestroyer::Poll();
         },
         script.Click(4)});
    CEditSubnetDialog::SetMachineAddressReader(nullptr);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(gone);
}

// The lock box on the screen: framed, its check mark drawn while the
// identifier is locked and gone when it is not.
TEST_F(NetworkInfoWindow, TheLockBoxShowsTheLock) {
    OpenNetwork();
    const Rect unlocked = LockRect(0), locked = LockRect(1);
    for (const Rect& box : {unlocked, locked}) {
        EXPECT_TRUE(Black(box.left, SInt16((box.top + box.bottom) / 2))) << "framed on the left";
        EXPECT_TRUE(Black(SInt16(box.right - 1), SInt16((box.top + box.bottom) / 2))) << "and on the right";
    }
    // The mark crosses the box's middle.
    const Point lockedMiddle = Middle(locked), unlockedMiddle = Middle(unlocked);
    EXPECT_TRUE(Black(lockedMiddle.h, lockedMiddle.v));
    EXPECT_TRUE(White(unlockedMiddle.h, unlockedMiddle.v));
    // Outside the box, beside it, nothing is drawn.
    EXPECT_TRUE(White(SInt16(locked.left - 2), lockedMiddle.v));
}

}  // namespace
