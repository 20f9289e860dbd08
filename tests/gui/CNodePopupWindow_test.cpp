// The status windows of a map's devices, links and networks: one per
// object in the map document; following a device that is renamed or
// replaced, and going only at the server-core poll after the device goes;
// statistic anchors opening a chart each click and dragged as a registry
// number; 'Band' asking for a link's speed; the titles.
#include "CNodePopupWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CGenericHelpText.h"
#include "CLink.h"
#include "CLinkPopupWindow.h"
#include "CLinkSpeedDialog.h"
#include "CNetPopupWindow.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CStripChartData.h"
#include "CWindow.h"
#include "UChartWindowOpener.h"
#include "UCollabDestroyer.h"
#include "UString.h"
#include "XCanvasWindow.h"
#include "support/MapDocumentFixture.h"
#include "support/SettingsFolder.h"

namespace {

struct ChartOpened {
    CDirectorOwner* owner;
    CStripChartData* data;
};
std::vector<ChartOpened> gChartsOpened;
void RecordChart(CDirectorOwner* owner, CStripChartData* data) { gChartsOpened.push_back({owner, data}); }

// What the link speed dialog is answered with.
struct SpeedAnswer {
    Boolean confirm = FALSE;
    UInt32 speed = 0;
    Boolean fullDuplex = FALSE;
    int asked = 0;
    // Runs while the dialog is up, as the program's loop would.
    std::function<void()> meanwhile;
};
SpeedAnswer gSpeedAnswer;
Boolean AnswerSpeed(UInt32, UInt32* speed, Boolean, Boolean* fullDuplex, Boolean) {
    ++gSpeedAnswer.asked;
    if (gSpeedAnswer.meanwhile) gSpeedAnswer.meanwhile();
    if (!gSpeedAnswer.confirm) return FALSE;
    *speed = gSpeedAnswer.speed;
    *fullDuplex = gSpeedAnswer.fullDuplex;
    return TRUE;
}

class StatusWindows : public guitest::MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        gChartsOpened.clear();
        gSpeedAnswer = {};
        itsPreviousOpener = UChartWindowOpener::SetOpener(RecordChart);
        itsPreviousDialog = CLinkSpeedDialog::SetDialog(AnswerSpeed);
        doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
    }
    void TearDown() override {
        UChartWindowOpener::SetOpener(itsPreviousOpener);
        CLinkSpeedDialog::SetDialog(itsPreviousDialog);
        MapDocumentFixture::TearDown();
    }
    CRouter* Device(const char* address, const char* name) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(tqtest::MakeP(address).data(), &error));
        CRouter* device = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
        device->SetUserDefinedName(tqtest::MakeP(name).data());
        return device;
    }
    // The windows on the screen system titled so (the status window's own
    // window, whether shown or not).
    static int WindowsTitled(const std::string& title) {
        int n = 0;
        for (XCanvasWindow* w : XCanvasWindow::AllWindows())
            if (w->GetTitle() == title) ++n;
        return n;
    }
    static std::string Title(CStylishPopupWindow* window) {
        Str255 title;
        window->GetWindow()->GetTitle(title);
        return tqtest::P(title);
    }
    // The start of the first anchor of the window's text whose key is not
    // an action; -1 when there is none.
    static SInt32 StatisticAnchor(CStylishPopupWindow* window, UInt32* key) {
        CGenericHelpText* text = window->GetMainPane();
        const SInt32 length = XGetHandleSize(text->GetTextHandle());
        for (SInt32 offset = 0; offset < length; ++offset) {
            *key = text->FindAnchorKey(offset);
            if (*key != 0 && *key != CNodePopupWindow::kResetAnchor) return offset;
        }
        return -1;
    }

    tqtest::SettingsFolder settings;
    CTQDoc* doc = nullptr;

private:
    UChartWindowOpener::Opener itsPreviousOpener = nullptr;
    CLinkSpeedDialog::Dialog itsPreviousDialog = nullptr;
};

// One window per device: asked again, the document answers the same one.
// Renamed, only its title changes; its device replaced by a new object
// (the probe kind changed), it follows the new device, still open; the
// device deleted, the window forgets it but stays through the broadcast,
// and the next server-core poll disposes it.
TEST_F(StatusWindows, ADeviceWindowFollowsItsDeviceAndGoesAtThePollAfterIt) {
    CRouter* device = Device("10.0.0.1", "Rtr1");
    Boolean existed = TRUE;
    CNodePopupWindow* window = doc->OpenNodePopupWindow(device, &existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(doc->OpenNodePopupWindow(device, &existed), window);
    EXPECT_TRUE(existed);
    EXPECT_EQ(Title(window), "Rtr1");

    device->SetUserDefinedName(tqtest::MakeP("Rtr2").data());
    EXPECT_EQ(Title(window), "Rtr2");

    CRouter* successor = doc->GetInternet()->CopyRouter(RProbeTypeID(7), device);
    ASSERT_NE(successor, nullptr);
    ASSERT_NE(successor, device);
    EXPECT_EQ(window->GetRouter(), successor);
    EXPECT_EQ(doc->OpenNodePopupWindow(successor, &existed), window);
    EXPECT_TRUE(existed);

    successor->Dispose();
    EXPECT_EQ(window->GetRouter(), nullptr);
    EXPECT_EQ(WindowsTitled("Rtr2"), 1);
    EXPECT_TRUE(UCollabDestroyer::HasPending());
    UCollabDestroyer::Poll();
    EXPECT_EQ(WindowsTitled("Rtr2"), 0);
}

// A statistic anchor clicked twice opens two chart windows of the same
// data set, owned by the document; dragged, it carries 'Stat' and the data
// set's registry number.
TEST_F(StatusWindows, EachStatisticAnchorClickOpensAChartAndADragCarriesItsRegistryNumber) {
    CRouter* device = Device("10.0.0.1", "Rtr1");
    Boolean existed = FALSE;
    CNodePopupWindow* window = doc->OpenNodePopupWindow(device, &existed);
    UInt32 key = 0;
    const SInt32 anchor = StatisticAnchor(window, &key);
    ASSERT_GE(anchor, 0);
    window->GetMainPane()->ResolveAnchor(anchor);
    window->GetMainPane()->ResolveAnchor(anchor);
    ASSERT_EQ(gChartsOpened.size(), 2u);
    EXPECT_EQ(gChartsOpened[0].owner, static_cast<CDirectorOwner*>(doc));
    EXPECT_EQ(gChartsOpened[0].data, device->GetChartDataSet(key));
    EXPECT_EQ(gChartsOpened[1].data, gChartsOpened[0].data);

    OSType flavor = 0;
    UInt32 value = 0;
    window->GetMainPane()->GetAnchorDef()->GetAnchorDragData(key, &flavor, &value);
    EXPECT_EQ(flavor, FourCC("Stat"));
    EXPECT_NE(value, 0u);
    EXPECT_EQ(CStripChartData::FindByRegistryID(value), gChartsOpened[0].data);
}

// A link's window: titled "device: interface id" long and "device: id"
// short. 'Band' cancelled leaves the link and the map as they were;
// confirmed, even with the speed the link had, it sets the speed, marks
// the map changed and updates the link. It goes, as a device's, at the
// poll after the link is disposed.
TEST_F(StatusWindows, ALinkWindowAsksForItsSpeedAndACancelLeavesTheMapClean) {
    CRouter* device = Device("10.0.0.1", "gw1");
    CNetworkID* id = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkAT(1, 1); });
    ASSERT_TRUE(id->ParseNetworkID(tqtest::MakeP("10.0.0.0/24").data()));
    CLink* link = doc->GetInternet()->CreateLink(device, id, 3);
    id->Dispose();
    ASSERT_NE(link, nullptr);
    doc->SetChanged(FALSE);
    ASSERT_FALSE(doc->GetChanged());

    Boolean existed = FALSE;
    CLinkPopupWindow* window = doc->OpenLinkPopupWindow(link, &existed);
    EXPECT_EQ(Title(window), "gw1: interface 3");
    window->MinimizeWindow();
    EXPECT_EQ(Title(window), "gw1: 3");

    const UInt32 speed = link->GetSpeed();
    window->HandleAnchorClick(CLinkPopupWindow::kBandwidthAnchor);
    EXPECT_EQ(gSpeedAnswer.asked, 1);
    EXPECT_EQ(link->GetSpeed(), speed);
    EXPECT_FALSE(doc->GetChanged());

    gSpeedAnswer.confirm = TRUE;
    gSpeedAnswer.speed = speed;
    gSpeedAnswer.fullDuplex = !link->IsFullDuplex();
    window->HandleAnchorClick(CLinkPopupWindow::kBandwidthAnchor);
    EXPECT_TRUE(doc->GetChanged());
    EXPECT_EQ(link->IsFullDuplex(), gSpeedAnswer.fullDuplex);
    gSpeedAnswer.speed = 1000000;
    window->HandleAnchorClick(CLinkPopupWindow::kBandwidthAnchor);
    EXPECT_EQ(link->GetSpeed(), 1000000u);

    link->Dispose();
    EXPECT_EQ(window->GetLink(), nullptr);
    UCollabDestroyer::Poll();
    EXPECT_EQ(WindowsTitled("gw1: 3"), 0);
}

// The link goes while its speed dialog is up: the confirmed choice is
// dropped, the map stays clean and the window still goes at the poll.
TEST_F(StatusWindows, ALinkThatGoesWhileItsSpeedIsAskedForTakesTheChoiceWithIt) {
    CRouter* device = Device("10.0.0.1", "gw1");
    CLink* link = doc->GetInternet()->CreateUnnumberedLink(device, 3);
    ASSERT_NE(link, nullptr);
    doc->SetChanged(FALSE);
    Boolean existed = FALSE;
    CLinkPopupWindow* window = doc->OpenLinkPopupWindow(link, &existed);
    gSpeedAnswer.confirm = TRUE;
    gSpeedAnswer.speed = 1000000;
    gSpeedAnswer.meanwhile = [&] {
        link->Dispose();
        doc->SetChanged(FALSE);
    };
    window->HandleAnchorClick(CLinkPopupWindow::kBandwidthAnchor);
    EXPECT_EQ(gSpeedAnswer.asked, 1);
    EXPECT_EQ(window->GetLink(), nullptr);
    EXPECT_FALSE(doc->GetChanged());
    UCollabDestroyer::Poll();
    EXPECT_EQ(WindowsTitled("gw1: interface 3"), 0);
}

// A network without a label gives a window with an empty title.
TEST_F(StatusWindows, ANetworkWithoutALabelHasAnUntitledWindow) {
    CNetworkID* id = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkAT(1, 1); });
    ASSERT_TRUE(id->ParseNetworkID(tqtest::MakeP("10.9.0.0/16").data()));
    CNetwork* net = doc->GetInternet()->AddNetwork(id);
    id->Dispose();
    Boolean existed = TRUE;
    CNetPopupWindow* window = doc->OpenNetPopupWindow(net, &existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(Title(window), "");
    EXPECT_EQ(doc->OpenNetPopupWindow(net, &existed), window);
    EXPECT_TRUE(existed);
}

}  // namespace
