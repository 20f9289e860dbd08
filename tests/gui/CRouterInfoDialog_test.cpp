// The device info window over a map window with devices: a double click
// on a device opens it (one per device), its time-out arrows, enterprise
// texts, comment, probe-type changes (refused, and carried on with the
// device's replacement) and its end with its device.
#include "CRouterInfoDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "CDesktop.h"
#include "CGenericHelpText.h"
#include "CInternet.h"
#include "CMultiLineDialogText.h"
#include "CPopUpControl.h"
#include "CRouter.h"
#include "CSwitchboard.h"
#include "CTCPProbeInfo.h"
#include "CTQDoc.h"
#include "CVertexPane.h"
#include "CWindow.h"
#include "RProbeTypeMenu.h"
#include "SKForgetHandle.h"
#include "TestSupport.h"
#include "UCollabDestroyer.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "support/DialogKit.h"
#include "support/MapWithDevices.h"
#include "support/QtTestInput.h"

namespace {

class DeviceInfoWindow : public guitest::MapWithDevices {
protected:
    CRouter* Device(int n) const { return devices[size_t(n)]->GetRouter(); }
    CRouterInfoDialog* Info(CRouter* device) {
        CRouterInfoDialog::GetRouterInfo(device);
        return doc->FindRouterInfo(device);
    }
    static std::string Text(CRouterInfoDialog* info, SInt16 item) {
        Str255 text;
        info->GetItemText(item, text);
        return tqtest::P(text);
    }
    static std::string PopupText(CRouterInfoDialog* info, SInt16 item) {
        Str255 text;
        info->GetItemPopupStr(item, text);
        return tqtest::P(text);
    }
    static int WindowsTitled(const std::string& title) {
        int n = 0;
        for (SInt32 at = 1; CWindow* window = gDesktop->GetFirstWindow(at); ++at) {
            Str255 text;
            window->GetTitle(text);
            n += tqtest::P(text) == title;
        }
        return n;
    }
    static SInt32 ProbeCommand(SInt32 type) {
        RProbeTypeMenu menu;
        SInt32 command = 0;
        menu.ProbeTypeToMenuCommand(RProbeTypeID(type), &command);
        return command;
    }
};

// A double click on a device's vertex opens its window, titled with its
// name; a second double click brings the same window back, never a second.
TEST_F(DeviceInfoWindow, ADoubleClickOpensOneWindowPerDevice) {
    Open({"Rtr1", "Rtr2"});
    devices[0]->SetCenter(100, 120);
    devices[1]->SetCenter(260, 120);
    EXPECT_TRUE(Settled(doc, false));
    const Point center = devices[0]->GetCenter();
    LongPt frame = {center.v, center.h};
    Point w;
    pane->FrameToWind(&frame, &w);
    const SInt16 h = w.h, v = w.v;
    qttest::DoubleClick(Canvas(), h, v);
    ASSERT_TRUE(WaitFor([&] { return doc->FindRouterInfo(Device(0)) != nullptr; }));
    CRouterInfoDialog* info = doc->FindRouterInfo(Device(0));
    Str255 title;
    info->GetWindow()->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "Rtr1 Info");
    EXPECT_EQ(Text(info, CRouterInfoDialog::kNameItem), "Rtr1");
    EXPECT_EQ(Text(info, CRouterInfoDialog::kAddressItem), "10.2.0.1");
    EXPECT_EQ(Text(info, CRouterInfoDialog::kDNSNameItem), "<Not configured>");
    EXPECT_EQ(doc->FindRouterInfo(Device(1)), nullptr);

    doc->GetWindow()->Select();
    qttest::DoubleClick(Canvas(), h, v);
    ASSERT_TRUE(WaitFor([&] { return gDesktop->GetTopWindow() == info->GetWindow(); }));
    EXPECT_EQ(doc->FindRouterInfo(Device(0)), info);
    EXPECT_EQ(WindowsTitled("Rtr1 Info"), 1);
}

// The arrows change the time-out by a second and never below 1; a change
// marks the map.
TEST_F(DeviceInfoWindow, TheTimeoutArrowsStopAtOneSecond) {
    Open({"Rtr1"});
    Device(0)->SetTimeout(1);
    CRouterInfoDialog* info = Info(Device(0));
    ASSERT_NE(info, nullptr);
    doc->SetChanged(FALSE);
    info->DoCommand(CRouterInfoDialog::cmdTimeoutDown);
    EXPECT_EQ(Device(0)->GetTimeout(), 1);
    EXPECT_EQ(Text(info, CRouterInfoDialog::kTimeoutItem), "1");
    info->DoCommand(CRouterInfoDialog::cmdTimeoutUp);
    EXPECT_EQ(Device(0)->GetTimeout(), 2);
    EXPECT_EQ(Text(info, CRouterInfoDialog::kTimeoutItem), "2");
    EXPECT_TRUE(doc->GetChanged());
}

// Enterprise 0 is "Unknown"; a known number shows its name and the number,
// an unknown one "See Assigned Numbers RFC" and the number; the window
// follows the device's next poll.
TEST_F(DeviceInfoWindow, EnterpriseTextsByNumber) {
    const struct {
        UInt16 enterprise;
        const char* text;
    } cases[] = {{0, "Unknown"}, {9, "cisco (9)"}, {311, "See Assigned Numbers RFC (311)"}, {298, "Asante Technology (298)"}};
    Open({"Rtr1"});
    CRouterInfoDialog* info = Info(Device(0));
    ASSERT_NE(info, nullptr);
    for (const auto& c : cases) {
        Device(0)->SetSysEnterprise(SInt16(c.enterprise));
        Device(0)->BroadcastChange(CRouter::kRouterUpdate, nullptr);
        EXPECT_EQ(Text(info, CRouterInfoDialog::kEnterpriseItem), c.text) << c.enterprise;
    }
}

// SNMP texts lose their leading white space; a carriage return becomes a
// blank, a line feed a line break; the styled text's brackets are never
// markup.
TEST_F(DeviceInfoWindow, SNMPTextsAreCleanedAndCannotPlantMarkup) {
    const struct {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"  first\r\nsecond", "first \rsecond"},
        {"\t\rplain", "plain"},
        {"a \xB2U#Stat\xB3link\xB2P\xB3", "a <U#Stat>link<P>"},
        {"", ""},
    };
    for (const auto& c : cases) {
        auto text = tqtest::MakeP(c.raw);
        CRouterInfoDialog::CleanupDisplayString(text.data());
        EXPECT_EQ(tqtest::P(text.data()), c.shown) << c.raw;
    }
    Open({"Rtr1"});
    Device(0)->SetSysText(CRouter::kSysDescr, tqtest::MakeP("  Box \xB2U#Stat\xB3 here").data());
    Device(0)->SetSysText(CRouter::kSysContact, tqtest::MakeP("\tops").data());
    CRouterInfoDialog* info = Info(Device(0));
    ASSERT_NE(info, nullptr);
    SKForgetHandle shown(info->GetDescrText()->GetTextHandle() ? XNewHandle(info->GetDescrText()->GetTextHandle())
                                                               : nullptr);
    ASSERT_NE(shown.Get(), nullptr);
    EXPECT_EQ(std::string(*shown.Get(), size_t(XGetHandleSize(shown.Get()))), "Box <U#Stat> here");
    EXPECT_EQ(Text(info, CRouterInfoDialog::kContactItem), "ops");
    EXPECT_EQ(Text(info, CRouterInfoDialog::kLocationItem), "Not Available");
}

// Each key typed into the comment becomes the device's comment at once
// and marks the map changed.
TEST_F(DeviceInfoWindow, ACommentKeystrokeChangesTheDeviceAndMarksTheMap) {
    Open({"Rtr1"});
    CRouterInfoDialog* info = Info(Device(0));
    ASSERT_NE(info, nullptr);
    doc->SetChanged(FALSE);
    auto* window = static_cast<XCanvasWindow*>(info->GetWindow()->GetWindowPtr());
    ASSERT_TRUE(qttest::WaitExposed(window));
    CMultiLineDialogText* comment = info->GetCommentText();
    comment->BecomeGopher(TRUE);
    ASSERT_TRUE(WaitFor([&] { return gGopher == comment; }));
    qttest::Commit(window, "r");
    auto commentIs = [&](const char* want) {
        Str255 text;
        Device(0)->GetUserCommentAsStr255X(text);
        return tqtest::P(text) == want;
    };
    ASSERT_TRUE(WaitFor([&] { return commentIs("r"); }));
    EXPECT_TRUE(doc->GetChanged());
    qttest::Commit(window, "ack 4");
    EXPECT_TRUE(WaitFor([&] { return commentIs("rack 4"); }));
}

// A probe type that does not take the device's address kind is refused
// with the mismatch alert, and the pop-up shows the device's type again.
TEST_F(DeviceInfoWindow, AProbeTypeMismatchIsRefusedAndRestoresThePopup) {
    Open({"Rtr1"});
    CRouterInfoDialog* info = Info(Device(0));
    ASSERT_NE(info, nullptr);
    CRouter* device = Device(0);
    guitest::AlertHook alerts;
    info->DoCommand(ProbeCommand(kCampus));
    ASSERT_EQ(alerts.Lists(), (std::vector<SInt16>{1004}));
    EXPECT_EQ(alerts.alerts[0].message, "It doesn't make sense to use the \xD2" "Campus\xD3 probe type with an IP address.");
    EXPECT_EQ(Device(0), device);
    EXPECT_EQ(device->GetProbeTypeID(), RProbeTypeID(kPing));
    EXPECT_EQ(PopupText(info, CRouterInfoDialog::kProbeTypeItem), "Ping");
}

// A new probe type replaces the device object (0x300A) in the middle of
// the change: the window carries on with the new device, which gets the
// rest of the change, and the document finds the window by it.
TEST_F(DeviceInfoWindow, AReplacementDuringAProbeChangeCarriesOnWithTheNewDevice) {
    Open({"Rtr1"});
    CRouter* old = Device(0);
    CRouterInfoDialog* info = Info(old);
    ASSERT_NE(info, nullptr);
    doc->SetChanged(FALSE);
    info->DoCommand(ProbeCommand(kSNMP));
    CRouter* now = info->GetRouter();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, old);
    EXPECT_EQ(now->GetProbeTypeID(), RProbeTypeID(kSNMP));
    EXPECT_EQ(now->GetTCPProbeInfo()->GetTCPProbeID(), RProbeTypeID(kSNMP));
    EXPECT_EQ(doc->FindRouterInfo(now), info);
    EXPECT_EQ(PopupText(info, CRouterInfoDialog::kProbeTypeItem), "SNMP");
    EXPECT_TRUE(doc->GetChanged());
    // Once: the new device took the window's dependency over from the old.
    int follows = 0;
    for (SInt32 n = 1; n <= info->GetProviderCount(); ++n) follows += info->GetNthProvider(n) == now;
    EXPECT_EQ(follows, 1);
    // It goes on following the new device.
    now->SetSysEnterprise(9);
    now->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    EXPECT_EQ(Text(info, CRouterInfoDialog::kEnterpriseItem), "cisco (9)");
}

// The function pop-up sets the device's function; Switch shows the
// unnumbered interfaces, and another function takes them away again.
TEST_F(DeviceInfoWindow, SwitchTurnsUnnumberedInterfacesOnAndRouterOff) {
    Open({"Rtr1"});
    CRouterInfoDialog* info = Info(Device(0));
    ASSERT_NE(info, nullptr);
    info->SetItemPopup(CRouterInfoDialog::kFunctionItem, CRouter::kSwitch);
    info->DoCommand(CRouterInfoDialog::cmdChangeFunction);
    EXPECT_EQ(Device(0)->GetFunction(), CRouter::kSwitch);
    EXPECT_TRUE(Device(0)->HasAttribute(CRouter::kAttrDisplayUnnumbered));
    EXPECT_TRUE(info->GetItemCheckbox(CRouterInfoDialog::kDisplayUnnumberedItem));
    info->SetItemPopup(CRouterInfoDialog::kFunctionItem, CRouter::kRouter);
    info->DoCommand(CRouterInfoDialog::cmdChangeFunction);
    EXPECT_FALSE(Device(0)->HasAttribute(CRouter::kAttrDisplayUnnumbered));
    EXPECT_FALSE(info->GetItemCheckbox(CRouterInfoDialog::kDisplayUnnumberedItem));
}

// A device going away leaves its window without a device at once and
// disposes it at the next server-core poll, not inside the broadcast.
TEST_F(DeviceInfoWindow, TheWindowEndsAtTheNextPollAfterItsDeviceGoes) {
    Open({"Rtr1", "Rtr2"});
    CRouterInfoDialog* info = Info(Device(1));
    ASSERT_NE(info, nullptr);
    CRouter* device = Device(1);
    device->BroadcastChange(CRouter::kRouterGoing, nullptr);
    EXPECT_EQ(info->GetRouter(), nullptr);
    EXPECT_TRUE(CObject::IsCObject(info));
    EXPECT_TRUE(UCollabDestroyer::HasPending());
    UCollabDestroyer::Poll();
    EXPECT_EQ(doc->FindRouterInfo(device), nullptr);
    EXPECT_EQ(WindowsTitled("Rtr2 Info"), 0);
}

}  // namespace
