// An address field against a real name server: dnsmasq on 127.0.0.1:53
// with a hosts file of the test's, inside a mount and network namespace of
// the test program's own, whose resolv.conf and nsswitch.conf (bind-mounted
// test files) send the system's resolver there and nowhere else. A name
// typed into the field resolves when the field is left with Tab; an
// unknown name gives the lookup's alert of string list 5555 and keeps the
// focus in the field.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "CAddressText.h"
#include "CApplication.h"
#include "CDesktop.h"
#include "CDocument.h"
#include "CNodeAddr.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "ResolverNamespace.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "UTextFieldRules.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "support/QtTestInput.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// Only the name server the test starts answers, and before Qt starts its
// threads.
testing::Environment* const gPeerResolverEnvironment = testing::AddGlobalTestEnvironment(new tqtest::ResolverNamespace(
    "127.0.0.1 localhost\n", "nameserver 127.0.0.1\noptions timeout:2 attempts:2\n", "hosts: dns\n"));

// The dialog: Tab moves the focus to the next field.
class PeerDialog : public CDocument {
public:
    void SetWindow(CWindow* window) { itsWindow = window; }
    void DoKeyDown(char theChar, UInt8, EventRecord*) override {
        if (theChar == 9 && next) next->BecomeGopher(TRUE);
    }
    CBureaucrat* next = nullptr;

protected:
    ~PeerDialog() override = default;
};

class AddressFieldPeer : public testing::Test {
protected:
    void SetUp() override {
        TQ_REQUIRE_TOOL("dnsmasq");
        itsPeer = tqtest::StartLoopbackNameServer(itsDir.Path(), "10.9.8.7 router.fields.test\n");
        ASSERT_TRUE(itsPeer->WaitForUdpPort(53)) << itsPeer->Output();

        qttest::Source();
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQpr"));
        dialog = New<PeerDialog>([&](PeerDialog* d) { d->IDocument(app, FALSE); });
        window = New<CWindow>([&](CWindow* w) { w->IWindow(1, FALSE, gDesktop, dialog); });
        dialog->SetWindow(window);
        field = New<CAddressText>(&CAddressText::IDialogText, static_cast<CView*>(window),
                                  static_cast<CBureaucrat*>(dialog), SInt16(200), SInt16(20), SInt32(10), SInt32(10),
                                  sizingFollowLeft, sizingFollowTop, SInt16(0));
        other = New<CDialogText>(&CDialogText::IDialogText, static_cast<CView*>(window),
                                 static_cast<CBureaucrat*>(dialog), SInt16(200), SInt16(20), SInt32(10), SInt32(40),
                                 sizingFollowLeft, sizingFollowTop, SInt16(0));
        dialog->next = other;
        window->Select();
        ASSERT_TRUE(qttest::WaitExposed(Canvas()));
        Pump([&] { return window->IsActive(); });
        ASSERT_TRUE(field->BecomeGopher(TRUE));
    }
    void TearDown() override {
        CObject::ForgetCObject(&dialog);
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
        itsPeer.reset();
    }
    XCanvasWindow* Canvas() { return static_cast<XCanvasWindow*>(window->GetWindowPtr()); }
    void Pump(const std::function<bool()>& until, int turns = 400) {
        for (int i = 0; i < turns && !until(); ++i) gSwitchboard->ProcessEvent();
    }
    void TypeAndTab(const char* text) {
        qttest::Commit(Canvas(), text);
        Pump([&] { return field->GetLength() == SInt32(strlen(text)); });
        qttest::KeyClick(Canvas(), 0x01000001, 0);  // Tab
    }

    tqtest::TempDir itsDir;
    std::unique_ptr<tqtest::PeerProcess> itsPeer;
    CApplication* app = nullptr;
    PeerDialog* dialog = nullptr;
    CWindow* window = nullptr;
    CAddressText* field = nullptr;
    CDialogText* other = nullptr;
};

TEST_F(AddressFieldPeer, ATypedNameResolvesThroughTheNameServer) {
    TypeAndTab("router.fields.test");
    Pump([&] { return gGopher == other; }, 2000);
    EXPECT_EQ(gGopher, other) << itsPeer->Output();
    CNodeAddr* addr = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    field->CopyNodeAddr(addr);
    EXPECT_TRUE(addr->IsIP());
    EXPECT_EQ(addr->GetAddress(), 0x0A090807u);
    EXPECT_EQ(P(field->GetResolvedName()), "router.fields.test");
    CObject::ForgetCObject(&addr);
}

TEST_F(AddressFieldPeer, AnUnknownNameGivesTheLookupAlertAndKeepsTheFocus) {
    qttest::AnswerNextAlert(1);
    TypeAndTab("nosuch.fields.test");
    Pump([&] { return !qttest::AnsweredAlertText().empty(); }, 2000);
    Str255 message;
    Str255 code;
    UString::Printf(code, "%ld", SInt32(-23046));  // host not found
    UTextFieldRules::GetMessage(UTextFieldRules::kAddressStrings, 4, MakeP("nosuch.fields.test").data(), code,
                                message);
    char utf8[UString::kMaxUTF8OfPString];
    EXPECT_EQ(qttest::AnsweredAlertText(), std::string(utf8, size_t(UString::MacRomanToUTF8(message, utf8))))
        << itsPeer->Output();
    // The keyboard stays with the field (the box had the window system's
    // focus for a while).
    EXPECT_EQ(dialog->GetGopher(), field);
    window->Select();
    Pump([&] { return window->IsActive() && gGopher == field; });
    EXPECT_EQ(gGopher, field);
    CNodeAddr* addr = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    field->CopyNodeAddr(addr);
    EXPECT_EQ(addr->GetTransport(), kNoTransport);  // nothing accepted
    CObject::ForgetCObject(&addr);
}

}  // namespace
