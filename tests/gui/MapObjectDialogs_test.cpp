// The map objects' dialogs that need a map, an address or the Find
// memory, run through their static entries by the dialog kit: the
// comment, the traffic thresholds over a map window, Find, the address
// and the subnets of a network. Host names are looked up by a stand-in
// that knows none (MapObjectDialogsPeer asks a real name server).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCommentDialog.h"
#include "CDesktop.h"
#include "CEditAddressDialog.h"
#include "CEditSubnetDialog.h"
#include "CFindDialog.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNodeAddr.h"
#include "CRouter.h"
#include "CRouterInfoDialog.h"
#include "CTQDoc.h"
#include "CWatermarkDialog.h"
#include "CWindow.h"
#include "DNRUtil.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/DialogKit.h"
#include "support/MapDocumentFixture.h"
#include "support/QtTestInput.h"

namespace {

CDialogDirector* FrontObjectDialog() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CDialogDirector*>(window->GetSupervisor()) : nullptr;
}

std::string ItemText(SInt16 item) {
    Str255 text;
    static_cast<CGenericDLOGDirector*>(FrontObjectDialog())->GetItemText(item, text);
    return tqtest::P(text);
}

// The host names looked up, none of them known.
std::vector<std::string> gObjectLookups;
SInt32 ObjectNoHostKnown(unsigned char* name, UInt32*) {
    gObjectLookups.push_back(tqtest::P(name));
    return -23046;
}

std::string ObjectAddressText(CNodeAddr* address) {
    Str255 text;
    address->GetString(text);
    return tqtest::P(text);
}

std::string ObjectHandleText(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

class MapObjectDialogs : public guitest::MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        gObjectLookups.clear();
        CNodeAddr::SetHostLookup(ObjectNoHostKnown);
        CFindDialog::SetSearch(nullptr, nullptr);
        CFindDialog::SetPosition(Point{0, 0});
    }
    void TearDown() override {
        CFindDialog::SetSearch(nullptr, nullptr);
        CFindDialog::SetPosition(Point{0, 0});
        CEditSubnetDialog::SetMachineAddressReader(nullptr);
        CNodeAddr::SetHostLookup(DNR_LookupAddr);
        MapDocumentFixture::TearDown();
    }
    // A fresh application for every run after the first (each runs its
    // loop once).
    void Run(std::function<void()> open,
             std::function<std::vector<guitest::DialogScript::Action>(guitest::DialogScript&)> actions) {
        guitest::DialogScript script(FrontObjectDialog);
        script.Run(app, std::move(open), actions(script));
    }
    // A network of a map without a window, the /24 subnet at `low`.
    CNetwork* NetworkAt(UInt32 low) {
        CNetworkID* id = New<CNetworkID>([low](CNetworkID* n) { n->SetNetworkIP(low, 0xFFFFFF00); });
        SKForgetObject<CNetworkID> owned(id);
        return MakeMap()->AddNetwork(id);
    }
    CTQDoc* NewMap() {
        CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
        return doc;
    }
};

using Actions = std::vector<guitest::DialogScript::Action>;

}  // namespace

// The comment shows the handle's text; Return types a line break; OK
// copies the field into the handle, Cancel leaves it.
TEST_F(MapObjectDialogs, TheCommentTakesLineBreaksAndComesBackOnOK) {
    Handle comment = XNewHandle("rack 4", 6);
    SKForgetHandle owned(comment);
    std::string shown;
    Boolean result = FALSE;
    Run([&] { result = CCommentDialog::ChooseComment(comment); },
        [&](guitest::DialogScript& s) -> Actions {
            return {[&] { shown = ItemText(CCommentDialog::kCommentItem); }, s.Type(1, "row 2"),
                    s.Key(qttest::kKeyReturn), [&] {
                        EXPECT_EQ(FrontObjectDialog()->GetDismissCmd(), 0) << "Return is typed, not OK";
                    },
                    s.Click(2)};
        });
    EXPECT_EQ(shown, "rack 4");
    EXPECT_TRUE(result);
    EXPECT_EQ(ObjectHandleText(comment), "row 2\r");
}

// "Apply Now" gives the thresholds to the map at once (the map changed),
// once every field lies within 1 to 999999; the Cancel after it keeps
// them and answers FALSE. The unit's pop-up writes 1 in the top byte of
// the trouble word. (The map is read before the run ends: the
// application's quit closes it.)
TEST_F(MapObjectDialogs, ApplyNowThenCancelKeepsWhatWasApplied) {
    CTQDoc* doc = NewMap();
    auto* pane = dynamic_cast<CInterPaneUtil*>(doc->GetMainGraph());
    ASSERT_NE(pane, nullptr);
    const SInt32 start[4] = {10, 200, (1 << 24) | 10, 100};
    pane->SetLinkThresholds(start);
    doc->SetChanged(FALSE);
    std::vector<std::string> shown;
    guitest::AlertHook alerts;
    Boolean result = TRUE, changedByApply = FALSE;
    std::vector<SInt32> refused, applied, kept;
    std::vector<SInt32> keyboard;
    auto thresholds = [pane] {
        SInt32 values[4];
        pane->GetLinkThresholds(values);
        return std::vector<SInt32>(values, values + 4);
    };
    auto refusedStaysOn3 = [&] {
        refused.push_back(thresholds()[1]);
        refused.push_back(SInt32(alerts.alerts.size()));
        keyboard.push_back(guitest::ModalScenario::GopherID());
    };
    Run([&] {
            result = CWatermarkDialog::ChooseWatermarks(pane);
            kept = thresholds();
            doc->SetChanged(FALSE);
        },
        [&](guitest::DialogScript& s) -> Actions {
            return {[&] {
                        for (SInt16 item : {1, 2, 3, 4}) shown.push_back(ItemText(item));
                        static_cast<CGenericDLOGDirector*>(FrontObjectDialog())
                            ->SetItemPopup(CWatermarkDialog::kUnitItem, CWatermarkDialog::kFramesPerSecond);
                    },
                    s.Type(1, "1"), s.Type(2, "999999"), s.Type(4, "30"), s.Type(3, "1000000"),
                    s.Click(CWatermarkDialog::kApplyNowItem), refusedStaysOn3, s.Type(3, "0"),
                    s.Click(CWatermarkDialog::kApplyNowItem), refusedStaysOn3, s.Type(3, "201"),
                    s.Click(CWatermarkDialog::kApplyNowItem),
                    [&] {
                        applied = thresholds();
                        changedByApply = doc->GetChanged();
                    },
                    s.Type(1, "77"), s.Click(6)};
        });
    EXPECT_EQ(shown, (std::vector<std::string>{"10", "100", "200", "10"}));
    EXPECT_FALSE(result);
    EXPECT_EQ(refused, (std::vector<SInt32>{200, 1, 200, 2})) << "large frames as they were, one alert each";
    EXPECT_EQ(keyboard, (std::vector<SInt32>{3, 3}));
    EXPECT_EQ(applied, (std::vector<SInt32>{1, 201, 30, 999999}));
    EXPECT_EQ(kept, (std::vector<SInt32>{1, 201, 30, 999999}));
    EXPECT_TRUE(changedByApply);
}

// Find: the button is off while the field is empty; a text that names no
// address (looked up, not found) leaves the search address empty; where
// the dialog closed is kept.
TEST_F(MapObjectDialogs, FindRemembersItsTextAddressAndPlace) {
    std::vector<Boolean> findActive;
    auto active = [&] { findActive.push_back(FrontObjectDialog()->FindViewByID(CFindDialog::kFindItem)->IsActive()); };
    Boolean result = FALSE;
    Run([&] { result = CFindDialog::ChooseFind(); },
        [&](guitest::DialogScript& s) -> Actions {
            return {active, s.Type(1, "core"), active, s.Type(1, ""), active, s.Type(1, "core"), s.Click(2)};
        });
    EXPECT_EQ(findActive, (std::vector<Boolean>{FALSE, TRUE, FALSE}));
    EXPECT_TRUE(result);
    EXPECT_TRUE(CFindDialog::SearchStringExists());
    Str255 text;
    CFindDialog::GetSearchString(text);
    EXPECT_EQ(tqtest::P(text), "core");
    EXPECT_EQ(gObjectLookups, std::vector<std::string>{"core"});
    EXPECT_EQ(CFindDialog::GetSearchAddress(), nullptr) << "core names no address";
    const Point closed = CFindDialog::GetPosition();
    EXPECT_FALSE(closed.h == 0 && closed.v == 0);
}

// The dialog reopens where it was; an address typed becomes the search
// address, with no lookup.
TEST_F(MapObjectDialogs, FindReopensWhereItWasAndKeepsAnAddress) {
    CFindDialog::SetPosition(Point{140, 150});
    Rect content = {0, 0, 0, 0};
    std::string shown;
    Boolean result = FALSE;
    CFindDialog::SetSearch("old"_p, nullptr);
    Run([&] { result = CFindDialog::ChooseFind(); },
        [&](guitest::DialogScript& s) -> Actions {
            return {[&] {
                        FrontObjectDialog()->GetWindow()->GetContentRect(&content);
                        shown = ItemText(1);
                    },
                    s.Type(1, "10.2.0.1"), s.Click(2)};
        });
    EXPECT_EQ(content.top, 140);
    EXPECT_EQ(content.left, 150);
    EXPECT_EQ(shown, "old");
    EXPECT_TRUE(result);
    ASSERT_NE(CFindDialog::GetSearchAddress(), nullptr);
    Str255 text;
    CFindDialog::GetSearchAddress()->GetString(text);
    EXPECT_EQ(tqtest::P(text), "10.2.0.1");
    EXPECT_TRUE(gObjectLookups.empty());
}

// Cancel keeps the last search as it was, and still where it closed.
TEST_F(MapObjectDialogs, FindCancelledKeepsTheSearchAndItsPlace) {
    CFindDialog::SetSearch("old"_p, nullptr);
    Rect content = {0, 0, 0, 0};
    Boolean result = TRUE;
    Run([&] { result = CFindDialog::ChooseFind(); },
        [&](guitest::DialogScript& s) -> Actions {
            return {[&] {
                        CWindow* window = FrontObjectDialog()->GetWindow();
                        window->Move(60, 70);
                        window->GetContentRect(&content);
                    },
                    s.Type(1, "new"), s.Click(3)};
        });
    EXPECT_FALSE(result);
    Str255 text;
    CFindDialog::GetSearchString(text);
    EXPECT_EQ(tqtest::P(text), "old");
    EXPECT_TRUE(gObjectLookups.empty());
    EXPECT_EQ(CFindDialog::GetPosition().v, content.top);
    EXPECT_EQ(CFindDialog::GetPosition().h, content.left);
}

// The address dialog shows the address or the name by the option, refills
// the field when the option changes, and on OK hands back the address,
// the name (empty for a literal address) and the option.
TEST_F(MapObjectDialogs, TheAddressFollowsItsOption) {
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress("10.2.0.1"_p, &error));
    Str255 name;
    memcpy(name, "\x0brouter.test", 12);
    SInt16 option = CEditAddressDialog::kResolveAddressToName;
    std::vector<std::string> shown;
    Boolean result = FALSE;
    auto show = [&] { shown.push_back(ItemText(CEditAddressDialog::kAddressItem)); };
    auto choose = [&](SInt16 item) {
        return [item] {
            auto* d = static_cast<CGenericDLOGDirector*>(FrontObjectDialog());
            d->SetItemPopup(CEditAddressDialog::kOptionItem, item);
            d->DoCommand(CEditAddressDialog::cmdOptionChanged);
        };
    };
    Run([&] { result = CEditAddressDialog::ChooseAddress(addr, name, &option); },
        [&](guitest::DialogScript& s) -> Actions {
            return {show, choose(1), show, choose(4), show, s.Type(1, "10.2.0.9"), s.Click(2)};
        });
    EXPECT_EQ(shown, (std::vector<std::string>{"10.2.0.1", "router.test", "10.2.0.1"}));
    EXPECT_TRUE(result);
    Str255 text;
    addr->GetString(text);
    EXPECT_EQ(tqtest::P(text), "10.2.0.9");
    EXPECT_EQ(name[0], 0) << "a literal address is no name";
    EXPECT_EQ(option, CEditAddressDialog::kDontChange);
    EXPECT_EQ(CEditAddressDialog::OptionOfItem(3), 0) << "the separator";
}

// The subnet field starts with the machine's address and mask bits, or the
// fallback without an address; a device address is refused by the field;
// a subnet the network has already gets alert 1034 and adds nothing; a new
// one is added as entered by hand.
TEST_F(MapObjectDialogs, SubnetsStartFromTheMachineAndRefuseDuplicates) {
    CEditSubnetDialog::SetMachineAddressReader([](UInt32* address, UInt32* netmask) -> Boolean {
        *address = 0x0A010203;
        *netmask = 0xFFFFFF00;
        return TRUE;
    });
    Str255 text;
    CEditSubnetDialog::DefaultSubnetText(text);
    EXPECT_EQ(tqtest::P(text), "10.1.2.3/24");
    CEditSubnetDialog::SetMachineAddressReader([](UInt32*, UInt32*) -> Boolean { return FALSE; });
    CEditSubnetDialog::DefaultSubnetText(text);
    EXPECT_EQ(tqtest::P(text), "192.168.1.0/24");

    CNetwork* net = NetworkAt(0x0A020000);
    const SInt32 before = net->NumNetworkID();
    guitest::AlertHook alerts;
    Boolean result = TRUE;
    std::string shown;
    SInt16 gopher = 0;
    Run([&] { result = CEditSubnetDialog::DoAddSubnet(net); },
        [&](guitest::DialogScript& s) -> Actions {
            return {[&] { shown = ItemText(1); }, s.Type(1, "10.2.0.1"), s.Click(2),
                    [&] { gopher = SInt16(guitest::ModalScenario::GopherID()); }, s.Type(1, "10.2.0.0/24"),
                    s.Click(2)};
        });
    EXPECT_EQ(shown, "192.168.1.0/24");
    EXPECT_EQ(gopher, 1) << "the device address refused by the field";
    EXPECT_FALSE(result);
    ASSERT_EQ(alerts.alerts.size(), 2u);
    EXPECT_EQ(alerts.alerts[1].list, CEditSubnetDialog::kAlertDuplicateSubnet);
    EXPECT_EQ(alerts.alerts[1].texts[0], "10.2.0.0/24");
    EXPECT_EQ(net->NumNetworkID(), before);
}

TEST_F(MapObjectDialogs, ANewSubnetIsAddedAsEnteredByHand) {
    CEditSubnetDialog::SetMachineAddressReader([](UInt32*, UInt32*) -> Boolean { return FALSE; });
    CNetwork* net = NetworkAt(0x0A020000);
    ASSERT_NE(net, nullptr);
    const SInt32 before = net->NumNetworkID();
    guitest::AlertHook alerts;
    Boolean result = FALSE;
    Run([&] { result = CEditSubnetDialog::DoAddSubnet(net); },
        [&](guitest::DialogScript& s) -> Actions { return {s.Type(1, "10.3.0.0/24"), s.Click(2)}; });
    EXPECT_TRUE(result);
    EXPECT_TRUE(alerts.alerts.empty());
    ASSERT_EQ(net->NumNetworkID(), before + 1);
    Boolean byHand = FALSE;
    for (SInt32 n = 1; n <= net->NumNetworkID(); ++n) {
        Str255 text;
        net->GetNetworkID(n)->GetString(text);
        if (tqtest::P(text) == "10.3.0.0/24") byHand = net->GetNetworkID(n)->IsUserEntered();
    }
    EXPECT_TRUE(byHand);
}

// A network disposed while its Add Subnet dialog is up (a remote edit)
// ends the dialog as cancelled: the answer is FALSE and nothing reaches
// the freed network (ASan watches). Its map stays usable.
TEST_F(MapObjectDialogs, ANetworkGoneWhileItsSubnetDialogIsUpIsLeftAlone) {
    CEditSubnetDialog::SetMachineAddressReader([](UInt32*, UInt32*) -> Boolean { return FALSE; });
    CNetwork* net = NetworkAt(0x0A040000);
    ASSERT_NE(net, nullptr);
    CInternet* map = net->GetInternet();
    const SInt32 networks = map->GetNumNetworks();
    guitest::AlertHook alerts;
    Boolean result = TRUE;
    Boolean ended = FALSE;
    Run([&] { result = CEditSubnetDialog::DoAddSubnet(net); },
        [&](guitest::DialogScript& s) -> Actions {
            return {s.Type(1, "10.5.0.0/24"), [&] {
                        CDialogDirector* dialog = FrontObjectDialog();
                        net->Dispose();
                        ended = dialog->GetDismissCmd() == CDialogDirector::cmdCancel;
                    }};
        });
    EXPECT_TRUE(ended) << "the dialog ends with its network";
    EXPECT_FALSE(result);
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(map->GetNumNetworks(), networks - 1);
}

// The device info window's Edit button: a literal address typed with
// "Don't Change Address or Name" gives the device that address and keeps
// its DNS name; the window shows the new address.
TEST_F(MapObjectDialogs, TheInfoWindowsAddressKeepsTheNameWhenNoneIsTyped) {
    CTQDoc* doc = NewMap();
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress("10.2.0.1"_p, &error));
    CRouter* device = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
    ASSERT_NE(device, nullptr);
    device->SetDNSNBPName("rtr.test"_p);
    std::string address, name, shown;
    SInt32 hint = 0;
    Run([&] {
            CRouterInfoDialog::GetRouterInfo(device);
            CRouterInfoDialog* info = doc->FindRouterInfo(device);
            ASSERT_NE(info, nullptr);
            info->DoCommand(CRouterInfoDialog::cmdChangeAddress);
            address = ObjectAddressText(device->GetAddress());
            Str255 text;
            device->GetDNSNBPName(text);
            name = tqtest::P(text);
            hint = device->GetNameQueryHint();
            info->GetItemText(CRouterInfoDialog::kAddressItem, text);
            shown = tqtest::P(text);
            doc->SetChanged(FALSE);
        },
        [&](guitest::DialogScript& s) -> Actions {
            return {[] {
                        auto* d = static_cast<CGenericDLOGDirector*>(FrontObjectDialog());
                        d->SetItemPopup(CEditAddressDialog::kOptionItem, 4);
                        d->DoCommand(CEditAddressDialog::cmdOptionChanged);
                    },
                    s.Type(CEditAddressDialog::kAddressItem, "10.2.0.9"), s.Click(2)};
        });
    EXPECT_EQ(address, "10.2.0.9");
    EXPECT_EQ(name, "rtr.test");
    EXPECT_EQ(hint, CEditAddressDialog::kDontChange);
    EXPECT_EQ(shown, "10.2.0.9");
    EXPECT_TRUE(gObjectLookups.empty());
}
