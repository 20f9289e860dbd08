// The add-devices dialog against a real name server: dnsmasq on
// 127.0.0.1:53, inside a mount and network namespace of the test
// program's own whose resolv.conf and nsswitch.conf send the system's
// resolver there alone. Names it knows become devices of the map; a name
// it does not know stays in the list with the look-up's note; a look-up
// stopped with Escape keeps what was added before it and says nothing.
// The probe type is checked against every address before anything is
// looked up. The dialog grows from its grow box, the list with it.
#include "CAddDeviceDialog.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CDesktop.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CMultiLineDialogText.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CWindow.h"
#include "DNRUtil.h"
#include "ResolverNamespace.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XEventSource.h"
#include "XEvents.h"
#include "support/DialogKit.h"
#include "support/MapWithDevices.h"

namespace {

// Only the name server the test starts answers, and before Qt starts its
// threads.
testing::Environment* const gAddDevicesResolver = testing::AddGlobalTestEnvironment(new tqtest::ResolverNamespace(
    "127.0.0.1 localhost\n", "nameserver 127.0.0.1\noptions timeout:2 attempts:2\n", "hosts: dns\n"));

// The look-up that sees the user press Escape while it waits on a name
// the name server never answers for.
const char* gStopAt = nullptr;
SInt32 EscapeDuringLookup(unsigned char* name, UInt32* address) {
    if (gStopAt && tqtest::P(name) == gStopAt)
        GetEventSource()->Post(EventRecord{keyDown, UInt32(kVKEscape) << 8 | 27, 0, Point{0, 0}, 0});
    return DNR_LookupAddr(name, address);
}

class AddDevicesPeer : public guitest::MapWithDevices {
protected:
    void SetUp() override {
        MapWithDevices::SetUp();
        TQ_REQUIRE_TOOL("dnsmasq");
        // A name server that never answers, for the names of "slow.test".
        itsSilent = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in silent{};
        silent.sin_family = AF_INET;
        silent.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(itsSilent, reinterpret_cast<sockaddr*>(&silent), sizeof silent), 0);
        socklen_t length = sizeof silent;
        getsockname(itsSilent, reinterpret_cast<sockaddr*>(&silent), &length);
        tqtest::WriteFileBytes(itsDir.File("hosts"),
                               "10.9.8.1 good1.test\n10.9.8.2 good2.test\n10.9.8.3 good3.test\n10.9.8.4 good4.test\n");
        tqtest::WriteFileBytes(itsDir.File("empty.conf"), "");
        itsPeer = std::make_unique<tqtest::PeerProcess>(std::vector<std::string>{
            "dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts", "--conf-file=" + itsDir.File("empty.conf"),
            "--log-facility=-", "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53",
            "--addn-hosts=" + itsDir.File("hosts"), "--local=/test/",
            "--server=/slow.test/127.0.0.1#" + std::to_string(ntohs(silent.sin_port)), "--user=root", "--group=root",
            "--pid-file="});
        ASSERT_TRUE(itsPeer->WaitForUdpPort(53)) << itsPeer->Output();
        // The probe type the dialog starts with (the program's first).
        itsProbes->itsTypes[1] = {"Ping", "com.quillbay.default", kAppleTalkTransport | kIPTransport, false, false};
        Open({});
        doc->GetView()->SetEditMode(TRUE);
        pane->BecomeGopher(TRUE);
    }
    void TearDown() override {
        CNodeAddr::SetHostLookup(DNR_LookupAddr);
        gStopAt = nullptr;
        if (itsSilent >= 0) close(itsSilent);
        MapWithDevices::TearDown();
    }
    static CAddDeviceDialog* FrontDialog() {
        CWindow* top = gDesktop ? gDesktop->GetTopWindow() : nullptr;
        return top ? dynamic_cast<CAddDeviceDialog*>(top->GetDirector()) : nullptr;
    }
    static std::string ListText() {
        CAddDeviceDialog* dialog = FrontDialog();
        if (!dialog) return "(no dialog)";
        Handle text = dialog->GetAddressTextHandle();
        return std::string(*text, size_t(XGetHandleSize(text)));
    }
    // The map's devices: name and address.
    std::vector<std::pair<std::string, UInt32>> Devices() const {
        std::vector<std::pair<std::string, UInt32>> out;
        doc->GetInternet()->DoForRouters1(
            [](CObject* o, void* d) {
                auto* device = static_cast<CRouter*>(o);
                Str255 name;
                device->GetDNSNBPName(name);
                static_cast<std::vector<std::pair<std::string, UInt32>>*>(d)->push_back(
                    {tqtest::P(name), device->GetAddress()->GetAddress()});
            },
            &out);
        return out;
    }

    tqtest::TempDir itsDir;
    std::unique_ptr<tqtest::PeerProcess> itsPeer;
    int itsSilent = -1;
};

// good1, bad, good2: two devices, the last one selected; the note of the
// unknown host names it; only "bad.test" stays; Cancel then ends the
// dialog with the two devices kept.
TEST_F(AddDevicesPeer, AnUnknownNameStaysInTheListAndTheOthersAreAdded) {
    guitest::AlertHook alerts;
    guitest::DialogScript script([] { return static_cast<CDialogDirector*>(FrontDialog()); });
    Boolean result = TRUE;
    std::string left;
    std::vector<std::pair<std::string, UInt32>> added;
    UInt32 selected = 0;
    SInt32 selectedCount = 0;
    SInt32 kept = -1;
    script.Run(app,
               [&] {
                   result = CAddDeviceDialog::DoAddDevices(doc->GetInternet(), pane);
                   kept = doc->GetInternet()->GetNumRouters();
                   doc->SetChanged(FALSE);
               },
               {script.Type(CAddDeviceDialog::kAddressItem, "good1.test, bad.test,\ngood2.test"),
                script.Click(CAddDeviceDialog::kOKItem),
                [&] {
                    left = ListText();
                    added = Devices();
                    selectedCount = pane->GetNumSelVertices();
                    if (selectedCount == 1 && pane->NthSelVertex(1)->GetRouter())
                        selected = pane->NthSelVertex(1)->GetRouter()->GetAddress()->GetAddress();
                },
                script.Click(CAddDeviceDialog::kCancelItem)});
    EXPECT_FALSE(result);
    EXPECT_EQ(left, "bad.test");
    EXPECT_EQ(added, (std::vector<std::pair<std::string, UInt32>>{{"good1.test", 0x0A090801u},
                                                                  {"good2.test", 0x0A090802u}}));
    ASSERT_EQ(selectedCount, 1);
    EXPECT_EQ(selected, 0x0A090802u);
    // Item 4 of string list 5555, the host not found, with the name.
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].texts[0], "The host \xD2" "bad.test\xD3 could not be found.");
    EXPECT_EQ(kept, 2);
}

// Escape while the second of four names is looked up: the first is on the
// map, the other three stay in the list unlooked-up, nothing is said and
// the dialog stays; the Escape does not cancel it. OK on the remaining
// list (now all known) then ends it with TRUE.
TEST_F(AddDevicesPeer, StoppingTheSecondLookupKeepsTheFirstDevice) {
    gStopAt = "slow.test";
    CNodeAddr::SetHostLookup(EscapeDuringLookup);
    guitest::AlertHook alerts;
    guitest::DialogScript script([] { return static_cast<CDialogDirector*>(FrontDialog()); });
    Boolean result = FALSE;
    std::string left;
    SInt32 afterStop = -1;
    std::vector<std::pair<std::string, UInt32>> devices;
    script.Run(app,
               [&] {
                   result = CAddDeviceDialog::DoAddDevices(doc->GetInternet(), pane);
                   devices = Devices();
                   doc->SetChanged(FALSE);
               },
               {script.Type(CAddDeviceDialog::kAddressItem, "good1.test slow.test good2.test good3.test"),
                script.Click(CAddDeviceDialog::kOKItem),
                [&] {
                    left = ListText();
                    afterStop = doc->GetInternet()->GetNumRouters();
                    gStopAt = nullptr;
                },
                script.Type(CAddDeviceDialog::kAddressItem, "good3.test, good4.test"),
                script.Click(CAddDeviceDialog::kOKItem)});
    EXPECT_EQ(afterStop, 1);
    EXPECT_EQ(left, "slow.test, good2.test, good3.test");
    EXPECT_TRUE(alerts.alerts.empty()) << (alerts.alerts.empty() ? "" : alerts.alerts[0].texts[0]);
    EXPECT_TRUE(result);
    EXPECT_EQ(devices, (std::vector<std::pair<std::string, UInt32>>{
                             {"good1.test", 0x0A090801u}, {"good3.test", 0x0A090803u}, {"good4.test", 0x0A090804u}}));
}

// A Campus address under the default probe (ping, IP only) is refused
// before any look-up: alert 1004, the token selected, nothing added.
TEST_F(AddDevicesPeer, AnAddressTheProbeTypeCannotUseIsRefusedFirst) {
    guitest::AlertHook alerts;
    guitest::DialogScript script([] { return static_cast<CDialogDirector*>(FrontDialog()); });
    SInt32 start = -1, end = -1, devices = -1;
    // Add Device(s) of the Network menu, in edit mode only.
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdAddDevices));
    doc->GetView()->SetEditMode(FALSE);
    pane->BecomeGopher(TRUE);
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdAddDevices));
    doc->GetView()->SetEditMode(TRUE);
    pane->BecomeGopher(TRUE);
    script.Run(app,
               [&] {
                   pane->DoCommand(CInterPaneUtil::cmdAddDevices);
                   devices = doc->GetInternet()->GetNumRouters();
                   doc->SetChanged(FALSE);
               },
               {script.Type(CAddDeviceDialog::kAddressItem, "good1.test, Node 17"),
                script.Click(CAddDeviceDialog::kOKItem),
                [&] { FrontDialog()->GetAddressText()->GetSelection(&start, &end); },
                script.Click(CAddDeviceDialog::kCancelItem)});
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{1004}));
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 19);
    EXPECT_EQ(devices, 0);
}

// The grow box: 120 wider and 80 taller, the list and its text grow both
// ways, the community field in width; the items below the list keep to the
// bottom edge, the port, OK and Cancel to the right one too, and the list's
// label stays where it was. Smaller than its design the dialog does not go.
TEST_F(AddDevicesPeer, GrowingTheDialogGrowsTheListAndKeepsTheRestAtItsEdges) {
    guitest::DialogScript script([] { return static_cast<CDialogDirector*>(FrontDialog()); });
    auto windowRect = [](CPane* pane) {
        Rect r = {0, 0, 0, 0};
        if (!pane) return r;
        LongRect frame;
        pane->GetFrame(&frame);
        pane->FrameToWindR(&frame, &r);
        return r;
    };
    constexpr SInt16 kWider = 120, kTaller = 80;
    constexpr SInt16 kItems = 11;
    Rect before[kItems + 1], after[kItems + 1];
    Rect textBefore = {0, 0, 0, 0}, textAfter = {0, 0, 0, 0};
    Rect content = {0, 0, 0, 0}, shrunk = {0, 0, 0, 0};
    script.Run(app, [&] { CAddDeviceDialog::DoAddDevices(doc->GetInternet(), pane); },
               {[&] {
                    CWindow* window = FrontDialog()->GetWindow();
                    window->GetContentRect(&content);
                    // Item 1 is the list's text; the list is its scroll pane.
                    CPane* text = FrontDialog()->GetAddressText();
                    CPane* list = dynamic_cast<CPane*>(text->GetEnclosure());
                    auto record = [&](Rect* items, Rect* textRect) {
                        for (SInt16 item = 2; item <= kItems; ++item) items[item] = windowRect(script.Item(item));
                        items[CAddDeviceDialog::kAddressItem] = windowRect(list);
                        *textRect = windowRect(text);
                    };
                    record(before, &textBefore);
                    const SInt16 width = SInt16(content.right - content.left),
                                 height = SInt16(content.bottom - content.top);
                    window->ChangeSize(SInt16(width + kWider), SInt16(height + kTaller), FALSE);
                    record(after, &textAfter);
                    window->ChangeSize(SInt16(width - 100), SInt16(height - 100), FALSE);
                    window->GetContentRect(&shrunk);
                },
                script.Click(CAddDeviceDialog::kCancelItem)});
    ASSERT_EQ(content.right - content.left, 420);
    ASSERT_EQ(content.bottom - content.top, 300);
    // How far each edge (left, top, right, bottom) moved.
    struct Case {
        SInt16 item;
        const char* name;
        SInt16 left, top, right, bottom;
    } cases[] = {
        {CAddDeviceDialog::kAddressItem, "list", 0, 0, kWider, kTaller},
        {CAddDeviceDialog::kCommunityItem, "community", 0, kTaller, kWider, kTaller},
        {CAddDeviceDialog::kProbeTypeItem, "probe type", 0, kTaller, 0, kTaller},
        {CAddDeviceDialog::kProbeTypeLabelItem, "probe type label", 0, kTaller, 0, kTaller},
        {CAddDeviceDialog::kCommunityLabelItem, "community label", 0, kTaller, 0, kTaller},
        {CAddDeviceDialog::kHelpItem, "help", 0, kTaller, 0, kTaller},
        {CAddDeviceDialog::kPortLabelItem, "port label", kWider, kTaller, kWider, kTaller},
        {CAddDeviceDialog::kPortItem, "port", kWider, kTaller, kWider, kTaller},
        {CAddDeviceDialog::kOKItem, "OK", kWider, kTaller, kWider, kTaller},
        {CAddDeviceDialog::kCancelItem, "Cancel", kWider, kTaller, kWider, kTaller},
        {CAddDeviceDialog::kListLabelItem, "list label", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect& b = before[c.item];
        const Rect& a = after[c.item];
        ASSERT_LT(b.left, b.right);
        EXPECT_EQ(a.left - b.left, c.left);
        EXPECT_EQ(a.top - b.top, c.top);
        EXPECT_EQ(a.right - b.right, c.right);
        EXPECT_EQ(a.bottom - b.bottom, c.bottom);
    }
    // The text inside the list grows with it.
    EXPECT_EQ((textAfter.right - textAfter.left) - (textBefore.right - textBefore.left), kWider);
    EXPECT_EQ((textAfter.bottom - textAfter.top) - (textBefore.bottom - textBefore.top), kTaller);
    EXPECT_EQ(shrunk.right - shrunk.left, 420);
    EXPECT_EQ(shrunk.bottom - shrunk.top, 300);
}

}  // namespace
