// Find and the address dialog against a real name server: dnsmasq on
// 127.0.0.1:53, inside the mount and network namespace of the test
// program's own whose resolv.conf and nsswitch.conf send the system's
// resolver there alone (the same view the add-devices test sets up). A
// name the server knows becomes the search address, or the device's
// address; one it does not know leaves Find without an address.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CDesktop.h"
#include "CEditAddressDialog.h"
#include "CFindDialog.h"
#include "CNodeAddr.h"
#include "CWindow.h"
#include "ResolverNamespace.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/DialogKit.h"
#include "support/MapDocumentFixture.h"

namespace {

testing::Environment* const gObjectDialogsResolver = testing::AddGlobalTestEnvironment(new tqtest::ResolverNamespace(
    "127.0.0.1 localhost\n", "nameserver 127.0.0.1\noptions timeout:2 attempts:2\n", "hosts: dns\n"));

CDialogDirector* FrontPeerDialog() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CDialogDirector*>(window->GetSupervisor()) : nullptr;
}

std::string PeerAddressText(CNodeAddr* address) {
    if (!address) return "(none)";
    Str255 text;
    address->GetString(text);
    return tqtest::P(text);
}

class MapObjectDialogsPeer : public guitest::MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        TQ_REQUIRE_TOOL("dnsmasq");
        itsPeer = tqtest::StartLoopbackNameServer(itsDir.Path(), "10.9.8.7 router.test\n");
        ASSERT_TRUE(itsPeer->WaitForUdpPort(53)) << itsPeer->Output();
        CFindDialog::SetSearch(nullptr, nullptr);
    }
    void TearDown() override {
        CFindDialog::SetSearch(nullptr, nullptr);
        MapDocumentFixture::TearDown();
    }
    // One run a test (the fixture's application runs its loop once): the
    // text typed into the field, then OK (item 2 of both dialogs).
    void Run(std::function<void()> open, SInt16 field, const char* typed) {
        guitest::DialogScript script(FrontPeerDialog);
        script.Run(app, std::move(open), {script.Type(field, typed), script.Click(2)});
    }

    tqtest::TempDir itsDir;
    std::unique_ptr<tqtest::PeerProcess> itsPeer;
};

}  // namespace

// Find's text, a name the server knows, is looked up on OK: its address
// becomes the search address.
TEST_F(MapObjectDialogsPeer, FindLooksTheNameUp) {
    Boolean result = FALSE;
    Run([&] { result = CFindDialog::ChooseFind(); }, 1, "router.test");
    EXPECT_TRUE(result);
    EXPECT_EQ(PeerAddressText(CFindDialog::GetSearchAddress()), "10.9.8.7");
    Str255 text;
    CFindDialog::GetSearchString(text);
    EXPECT_EQ(tqtest::P(text), "router.test");
}

// A name the server does not know is still the search text, with no
// search address and no alert.
TEST_F(MapObjectDialogsPeer, AnUnknownNameLeavesFindWithoutAnAddress) {
    guitest::AlertHook alerts;
    Boolean result = FALSE;
    Run([&] { result = CFindDialog::ChooseFind(); }, 1, "nosuch.test");
    EXPECT_TRUE(result);
    EXPECT_EQ(CFindDialog::GetSearchAddress(), nullptr);
    EXPECT_TRUE(CFindDialog::SearchStringExists());
    EXPECT_TRUE(alerts.alerts.empty());
}

// "Resolve Name to Update Address": the name typed is resolved by the
// field on OK; the device gets its address and keeps the name.
TEST_F(MapObjectDialogsPeer, TheAddressFieldResolvesTheNameTyped) {
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress("10.2.0.1"_p, &error));
    Str255 name = {0};
    SInt16 option = CEditAddressDialog::kResolveNameToAddress;
    Boolean result = FALSE;
    Run([&] { result = CEditAddressDialog::ChooseAddress(addr, name, &option); },
        CEditAddressDialog::kAddressItem, "router.test");
    EXPECT_TRUE(result);
    EXPECT_EQ(PeerAddressText(addr), "10.9.8.7");
    EXPECT_EQ(tqtest::P(name), "router.test");
    EXPECT_EQ(option, CEditAddressDialog::kResolveNameToAddress);
}
