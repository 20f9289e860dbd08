// The small modal dialogs of the map's objects, run through their static
// entries by the dialog kit as a user would: a table over their fields
// (each value typed, the button that ends the dialog, what the entry
// answers and hands back, and whether the field refused the value), then
// each dialog's own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CAckMessageDialog.h"
#include "CAlignmentDialog.h"
#include "CCSRUtils.h"
#include "CApplication.h"
#include "CChartOptionsDialog.h"
#include "CColorDefinitions.h"
#include "CCertificateRequestDialog.h"
#include "CCommunityDialog.h"
#include "CConnectToRemoteDialog.h"
#include "CDesktop.h"
#include "CEditGroupDialog.h"
#include "CEditUserDialog.h"
#include "CEventLogFileDialog.h"
#include "CFindDialog.h"
#include "CLinkSpeedDialog.h"
#include "CMailServer.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkPaneDefaults.h"
#include "CNetworkServices.h"
#include "CNetworkSizeDialog.h"
#include "CNodeAddr.h"
#include "CNotifySettingsDialog.h"
#include "CNotifyUserList.h"
#include "CNumericBox.h"
#include "CPopUpControl.h"
#include "CPreferencesDialog.h"
#include "CRotateDialog.h"
#include "CRouterDefaults.h"
#include "CRouterPaneDefaults.h"
#include "CSoundDatabase.h"
#include "CScaleDialog.h"
#include "CServerOptionsDialog.h"
#include "CStreamAccessDialog.h"
#include "CStripChartPaneDefaults.h"
#include "CStripChartFrame.h"
#include "CStripChartPane.h"
#include "CStripChartWindow.h"
#include "CTCPProbeDialog.h"
#include "CTarnServer.h"
#include "CThresholdDialog.h"
#include "CTimeoutDialog.h"
#include "CTrapDispatcher.h"
#include "UChooseDialog.h"
#include "CUser.h"
#include "CUsersAndGroupsFactory.h"
#include "CUsersAndGroupsList.h"
#include "CPagerNotifier.h"
#include "CWindow.h"
#include "DNRUtil.h"
#include "SKForgetHandle.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XPrefsReader.h"
#include "support/DialogKit.h"
#include "support/LiveEventLogs.h"
#include "support/ParameterProbe.h"
#include "support/QtTestInput.h"
#include "support/PreferenceOwners.h"
#include "support/SettingsFolder.h"

namespace {

enum : SInt32 { kFieldsTabKey = 0x01000001 };

void SetText(unsigned char* p, const std::string& text) {
    const std::vector<unsigned char> made = tqtest::MakeP(text);
    std::copy(made.begin(), made.end(), p);
}

using guitest::FrontDialog;

class DialogFields : public testing::Test {
protected:
    void SetUp() override { qttest::Source(); }
    void TearDown() override {
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    // Runs an entry under a script, each run in an application of its own.
    void Run(std::function<void()> open, std::function<std::vector<guitest::DialogScript::Action>(
                                             guitest::DialogScript&)> actions) {
        CObject::ForgetCObject(&app);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQfd"));
        guitest::DialogScript script(FrontDialog);
        script.Run(app, std::move(open), actions(script));
    }
    // Whether the front dialog is still up with the keyboard in that item.
    static Boolean StaysOn(SInt16 item) {
        CDialogDirector* d = FrontDialog();
        return d && d->GetDismissCmd() == 0 && guitest::ModalScenario::GopherID() == item;
    }
    CApplication* app = nullptr;
};

// One row: an entry run with its outputs shown as text, the item typed
// into, the item clicked to end, and what comes back. A refused value
// keeps the dialog on the field with the field's alert; the row then
// cancels and expects the entry's answer to a cancel.
struct FieldRow {
    const char* name;
    std::function<std::string(Boolean*)> entry;
    SInt16 item;
    const char* typed;
    SInt16 endItem;
    Boolean refused;
    Boolean result;
    std::string outputs;
    SInt16 cancelItem;
};

std::string Timeout(Boolean* result) {
    SInt32 seconds = 5;
    *result = CTimeoutDialog::ChooseTimeout(&seconds);
    return std::to_string(seconds);
}
std::string Rotate(Boolean* result) {
    SInt16 degrees = 7;
    *result = CRotateDialog::ChooseRotate(&degrees);
    return std::to_string(degrees);
}
std::string Scale(Boolean* result) {
    SInt16 h = 7, v = 8;
    *result = CScaleDialog::ChooseScale(&h, &v);
    return std::to_string(h) + "x" + std::to_string(v);
}
std::string LinkSpeed(Boolean* result) {
    UInt32 speed = 7;
    Boolean fullDuplex = FALSE;
    *result = CLinkSpeedDialog::ChooseLinkSpeed(10000000, &speed, FALSE, &fullDuplex, FALSE);
    return std::to_string(speed) + (fullDuplex ? " full" : " half");
}
std::string Community(Boolean* result) {
    Str255 community;
    SetText(community, "secret");
    *result = CCommunityDialog::ChooseCommunity(community);
    return tqtest::P(community);
}
// A chart standing alone, bounds 0 to 100 and 3 dividers: its upper and
// lower bounds and dividers after the dialog.
std::string ChartBounds(Boolean* result) {
    auto* chart = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
    CStripChartPane* pane = chart->GetChart()->GetChart();
    pane->SetVerticalBounds(0, 100, TRUE);
    pane->SetVerticalTickCount(3);
    *result = CChartOptionsDialog::ChooseChartOptions(pane);
    const std::string shown = std::to_string(pane->GetVerticalUpperBoundConfig()) + "/" +
                              std::to_string(pane->GetVerticalLowerBound()) + "/" +
                              std::to_string(pane->GetVerticalTickCount());
    chart->Dispose();
    return shown;
}
std::string AckMessage(Boolean* result) {
    Str255 message;
    SetText(message, "old");
    UInt16 minutes = 99;
    *result = CAckMessageDialog::ChooseAckMessage(message, &minutes);
    return tqtest::P(message) + "/" + std::to_string(minutes);
}

// The search text; a name is looked up by a stand-in that knows none.
std::string Find(Boolean* result) {
    CFindDialog::SetSearch(nullptr, nullptr);
    struct NoHosts {
        NoHosts() { CNodeAddr::SetHostLookup([](unsigned char*, UInt32*) -> SInt32 { return -23046; }); }
        ~NoHosts() { CNodeAddr::SetHostLookup(DNR_LookupAddr); }
    } noHosts;
    *result = CFindDialog::ChooseFind();
    Str255 text;
    CFindDialog::GetSearchString(text);
    return tqtest::P(text);
}

// The probe parameters of a device without a port (0).
std::string TCPProbe(Boolean* result) {
    guitest::ParameterProbe probe;
    SKForgetHandle list(probe.type.MakeCopyOfDefaultParameters());
    UInt16 port = 0;
    *result = CTCPProbeDialog::ChooseTCPProbe(probe.type, list.Get(), &port);
    return std::to_string(port);
}

// A map's thresholds: 3 lost packets, 100 errors a minute for an alarm,
// 50 for a warning.
std::string Thresholds(Boolean* result) {
    InterThreshSettings settings = {kInternetThreshVersion, 3, 100, 50};
    *result = CThresholdDialog::ChooseThresholds(&settings);
    return std::to_string(settings.maxLostPkts) + "/" + std::to_string(settings.alarmInterfaceErrors) + "/" +
           std::to_string(settings.warningInterfaceErrors);
}

// A stopped remote-access server on port 7 through its options sheet: the
// port it has afterwards (TRUE when it changed).
std::string ServerPort(Boolean* result) {
    auto* server = New<CTarnServer>(&CTarnServer::ITarnServer);
    server->SetupListener(FALSE, 7, nullptr, FALSE);
    CServerOptionsDialog::EditServerOptions(server);
    const UInt16 port = server->GetPortNumber();
    server->Dispose();
    *result = port != 7;
    return std::to_string(port);
}

// A deny rule for 1.2.3.4 in the rule dialog: its access and pattern.
std::string AccessRule(Boolean* result) {
    StreamAccess access = kDeny;
    Str255 address;
    SetText(address, "1.2.3.4");
    *result = CStreamAccessDialog::ChooseAccess(&access, address);
    return std::string(access == kAllow ? "allow " : "deny ") + tqtest::P(address);
}

// Where the remote-access server would dial out: the port as read back.
std::string ConnectToRemote(Boolean* result) {
    Str255 address = {0};
    UInt16 port = 0;
    *result = UChooseDialog::Run<CConnectToRemoteDialog>(
        CConnectToRemoteDialog::kDialogID,
        [&](CConnectToRemoteDialog* d) { return d->TalkToUser(address, &port); });
    return std::to_string(port);
}

}  // namespace

// Every integer field at both edges and one beyond; the link speed above
// 2^31 and up to 2^32 - 1, and "-5" read as 5, its minus never typed (an
// unsigned integer field would take it as 4294967291); text fields as
// typed; Cancel hands nothing back.
TEST_F(DialogFields, EachFieldTakesItsRangeAndRefusesWhatLiesBeyond) {
    CRotateDialog::cDefaultDegrees = 90;
    CScaleDialog::cDefaultHorizScale = CScaleDialog::cDefaultVertScale = 100;
    const std::string longestSearch(32, 'n'), tooLongSearch(33, 'n');
    const std::vector<FieldRow> rows = {
        {"timeout 1", Timeout, 1, "1", 2, FALSE, TRUE, "1", 3},
        {"timeout 9600", Timeout, 1, "9600", 2, FALSE, TRUE, "9600", 3},
        {"timeout 0", Timeout, 1, "0", 2, TRUE, FALSE, "5", 3},
        {"timeout 9601", Timeout, 1, "9601", 2, TRUE, FALSE, "5", 3},
        {"timeout cancelled", Timeout, 1, "30", 3, FALSE, FALSE, "5", 3},
        {"rotate 359", Rotate, 1, "359", 2, FALSE, TRUE, "359", 3},
        {"rotate -359", Rotate, 1, "-359", 2, FALSE, TRUE, "-359", 3},
        {"rotate 360", Rotate, 1, "360", 2, TRUE, FALSE, "7", 3},
        {"rotate -360", Rotate, 1, "-360", 2, TRUE, FALSE, "7", 3},
        {"scale 5", Scale, 1, "5", 3, FALSE, TRUE, "5x100", 4},
        {"scale 500", Scale, 2, "500", 3, FALSE, TRUE, "5x500", 4},
        {"scale 4", Scale, 1, "4", 3, TRUE, FALSE, "7x8", 4},
        {"scale 501", Scale, 2, "501", 3, TRUE, FALSE, "7x8", 4},
        {"link speed 0", LinkSpeed, 1, "0", 3, FALSE, TRUE, "0 half", 4},
        {"link speed 2^31", LinkSpeed, 1, "2147483648", 3, FALSE, TRUE, "2147483648 half", 4},
        {"link speed 2^32-1", LinkSpeed, 1, "4294967295", 3, FALSE, TRUE, "4294967295 half", 4},
        {"link speed 2^32", LinkSpeed, 1, "4294967296", 3, TRUE, FALSE, "7 half", 4},
        {"link speed takes no minus", LinkSpeed, 1, "-5", 3, FALSE, TRUE, "5 half", 4},
        {"link speed cancelled", LinkSpeed, 1, "64000", 4, FALSE, FALSE, "7 half", 4},
        {"community", Community, 1, "private", 2, FALSE, TRUE, "private", 3},
        {"community cancelled", Community, 1, "private", 3, FALSE, FALSE, "secret", 3},
        {"chart upper 10000000", ChartBounds, 3, "10000000", 1, FALSE, TRUE, "10000000/0/3", 7},
        {"chart upper 10000001", ChartBounds, 3, "10000001", 1, TRUE, FALSE, "100/0/3", 7},
        {"chart lower -10000000", ChartBounds, 4, "-10000000", 1, FALSE, TRUE, "100/-10000000/3", 7},
        {"chart lower -10000001", ChartBounds, 4, "-10000001", 1, TRUE, FALSE, "100/0/3", 7},
        {"chart upper equal to lower", ChartBounds, 3, "0", 1, TRUE, FALSE, "100/0/3", 7},
        {"chart upper below lower", ChartBounds, 3, "-5", 1, TRUE, FALSE, "100/0/3", 7},
        {"chart cancelled", ChartBounds, 3, "500", 7, FALSE, FALSE, "100/0/3", 7},
        {"ack message", AckMessage, 3, "on it", 1, FALSE, TRUE, "on it/0", 2},
        {"ack cancelled", AckMessage, 3, "on it", 2, FALSE, FALSE, "/0", 2},
        {"find 32 characters", Find, 1, longestSearch.c_str(), 2, FALSE, TRUE, longestSearch, 3},
        {"find 33 characters", Find, 1, tooLongSearch.c_str(), 2, TRUE, FALSE, "", 3},
        {"tcp port 0", TCPProbe, 1, "0", 5, FALSE, TRUE, "0", 6},
        {"tcp port 65535", TCPProbe, 1, "65535", 5, FALSE, TRUE, "65535", 6},
        {"tcp port 65536", TCPProbe, 1, "65536", 5, TRUE, FALSE, "0", 6},
        {"tcp port -1", TCPProbe, 1, "-1", 5, TRUE, FALSE, "0", 6},
        {"tcp port cancelled", TCPProbe, 1, "80", 6, FALSE, FALSE, "0", 6},
        {"server port 1", ServerPort, 1, "1", 8, FALSE, TRUE, "1", 10},
        {"server port 65535", ServerPort, 1, "65535", 8, FALSE, TRUE, "65535", 10},
        {"server port 0", ServerPort, 1, "0", 8, TRUE, FALSE, "7", 10},
        {"server port 65536", ServerPort, 1, "65536", 8, TRUE, FALSE, "7", 10},
        {"server port cancelled", ServerPort, 1, "8080", 10, FALSE, FALSE, "7", 10},
        {"rule with a range", AccessRule, 1, "10.1.2-9.*", 3, FALSE, TRUE, "deny 10.1.2-9.*", 4},
        {"rule with 300", AccessRule, 1, "10.1.300.1", 3, TRUE, FALSE, "deny 1.2.3.4", 4},
        {"rule cancelled", AccessRule, 1, "10.0.0.1", 4, FALSE, FALSE, "deny 1.2.3.4", 4},
        {"remote port 80", ConnectToRemote, 2, "80", 3, TRUE, FALSE, "0", 4},
        {"remote port 1023", ConnectToRemote, 2, "1023", 3, TRUE, FALSE, "0", 4},
        {"remote port 1024", ConnectToRemote, 2, "1024", 3, FALSE, TRUE, "1024", 4},
        {"remote port 8181", ConnectToRemote, 2, "8181", 3, FALSE, TRUE, "8181", 4},
        {"remote port 65535", ConnectToRemote, 2, "65535", 3, FALSE, TRUE, "65535", 4},
        {"remote port 65536", ConnectToRemote, 2, "65536", 3, TRUE, FALSE, "0", 4},
        {"remote cancelled", ConnectToRemote, 2, "8181", 4, FALSE, FALSE, "0", 4},
    };
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(row.name);
        guitest::AlertHook alerts;
        Boolean result = !row.result;
        std::string outputs;
        Boolean stayed = FALSE;
        Run([&] { outputs = row.entry(&result); },
            [&](guitest::DialogScript& script) {
                std::vector<guitest::DialogScript::Action> actions = {script.Type(row.item, row.typed),
                                                                      script.Click(row.endItem)};
                if (row.refused) {
                    actions.push_back([&] { stayed = StaysOn(row.item); });
                    actions.push_back(script.Click(row.cancelItem));
                }
                return actions;
            });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(outputs, row.outputs);
        EXPECT_EQ(alerts.alerts.size(), row.refused ? 1u : 0u);
        if (row.refused) {
            EXPECT_TRUE(stayed) << "the dialog stays on the field";
        }
    }
}

// The threshold pages' fields at both edges and one beyond, each page
// reached by the small arrows' lower half (the next status); a refused
// value keeps the page and the dialog, and Cancel hands nothing back.
TEST_F(DialogFields, EachThresholdPageTakesItsRange) {
    const struct {
        const char* name;
        SInt16 page, item;
        const char* typed;
        SInt16 endItem;
        Boolean refused, result;
        const char* outputs;
    } rows[] = {
        {"lost packets 1", 1, 102, "1", 1, FALSE, TRUE, "1/100/50"},
        {"lost packets 10", 1, 102, "10", 1, FALSE, TRUE, "10/100/50"},
        {"lost packets 0", 1, 102, "0", 1, TRUE, FALSE, "3/100/50"},
        {"lost packets 11", 1, 102, "11", 1, TRUE, FALSE, "3/100/50"},
        {"alarm errors 0", 2, 202, "0", 1, FALSE, TRUE, "3/0/50"},
        {"alarm errors 30000", 2, 202, "30000", 1, FALSE, TRUE, "3/30000/50"},
        {"alarm errors 30001", 2, 202, "30001", 1, TRUE, FALSE, "3/100/50"},
        {"warning errors 0", 3, 302, "0", 1, FALSE, TRUE, "3/100/0"},
        {"warning errors 30000", 3, 302, "30000", 1, FALSE, TRUE, "3/100/30000"},
        {"warning errors 30001", 3, 302, "30001", 1, TRUE, FALSE, "3/100/50"},
        {"warning errors -1", 3, 302, "-1", 1, TRUE, FALSE, "3/100/50"},
        {"alarm cancelled", 2, 202, "7", 2, FALSE, FALSE, "3/100/50"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        guitest::AlertHook alerts;
        Boolean result = !row.result;
        std::string outputs;
        Boolean stayed = FALSE;
        SInt16 pageAtEnd = 0;
        Run([&] { outputs = Thresholds(&result); },
            [&](guitest::DialogScript& script) {
                std::vector<guitest::DialogScript::Action> actions;
                for (SInt16 page = 1; page < row.page; ++page)
                    actions.push_back(script.Click(CThresholdDialog::kArrowsItem));
                actions.push_back(script.Type(row.item, row.typed));
                if (row.refused) {
                    // Another page is refused as OK is (the one before
                    // the last, which has no next).
                    actions.push_back([&] {
                        FrontDialog()->DoCommand(row.page == 3 ? CMultiOptionDialog::cmdPreviousCategory
                                                               : CMultiOptionDialog::cmdNextCategory);
                    });
                    actions.push_back([&] {
                        pageAtEnd = static_cast<CThresholdDialog*>(FrontDialog())->GetCategoryID();
                    });
                }
                actions.push_back(script.Click(row.endItem));
                if (row.refused) {
                    actions.push_back([&] { stayed = StaysOn(row.item); });
                    actions.push_back(script.Click(CThresholdDialog::kCancelItem));
                }
                return actions;
            });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(outputs, row.outputs);
        EXPECT_EQ(alerts.alerts.size(), row.refused ? 2u : 0u);
        if (row.refused) {
            EXPECT_TRUE(stayed) << "the dialog stays on the field";
            EXPECT_EQ(pageAtEnd, row.page) << "the page is kept";
        }
    }
}

// The arrows stop at either end: past Warning the next is no page, before
// Down no previous one.
TEST_F(DialogFields, TheThresholdArrowsDoNotWrap) {
    std::vector<SInt16> pages;
    Boolean result = FALSE;
    auto page = [&] { pages.push_back(static_cast<CThresholdDialog*>(FrontDialog())->GetCategoryID()); };
    Run([&] { Thresholds(&result); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {[&] { FrontDialog()->DoCommand(CMultiOptionDialog::cmdPreviousCategory); }, page,
                    s.Click(CThresholdDialog::kArrowsItem), s.Click(CThresholdDialog::kArrowsItem), page,
                    s.Click(CThresholdDialog::kArrowsItem), page, s.Click(CThresholdDialog::kCancelItem)};
        });
    EXPECT_EQ(pages, (std::vector<SInt16>{1, 3, 3}));
}

// A threshold record of another version than 1 is not opened: the stop
// alert names the version and the record is left alone.
TEST_F(DialogFields, AThresholdRecordOfAnotherVersionIsRefused) {
    guitest::AlertHook alerts;
    InterThreshSettings settings = {2, 3, 100, 50};
    EXPECT_FALSE(CThresholdDialog::ChooseThresholds(&settings));
    ASSERT_EQ(alerts.Lists(), (std::vector<SInt16>{CThresholdDialog::kVersionAlert}));
    EXPECT_EQ(alerts.alerts[0].kind, 0);
    EXPECT_NE(alerts.alerts[0].explanation.find("version 2,"), std::string::npos) << alerts.alerts[0].explanation;
    EXPECT_EQ(settings.maxLostPkts, 3);
}

// A device without a port is offered 23, which OK hands back untouched.
TEST_F(DialogFields, AProbeWithoutAPortIsOffered23) {
    std::string outputs;
    Boolean result = FALSE;
    Run([&] { outputs = TCPProbe(&result); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {s.Click(CTCPProbeDialog::kOKItem)};
        });
    EXPECT_TRUE(result);
    EXPECT_EQ(outputs, "23");
}

// A rule's text that is no address pattern is named in the stop alert of
// list 1019, and the dialog stays on the field.
TEST_F(DialogFields, ARuleThatIsNoPatternIsNamedInTheAlert) {
    guitest::AlertHook alerts;
    Boolean result = TRUE, stayed = FALSE;
    Run([&] { AccessRule(&result); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {s.Type(CStreamAccessDialog::kAddressItem, "10.1.300.1"), s.Click(CStreamAccessDialog::kOKItem),
                    [&] { stayed = StaysOn(CStreamAccessDialog::kAddressItem); },
                    s.Click(CStreamAccessDialog::kCancelItem)};
        });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(alerts.Lists(), (std::vector<SInt16>{CStreamAccessDialog::kInvalidFilterAlert}));
    EXPECT_EQ(alerts.alerts[0].kind, 0);
    EXPECT_EQ(alerts.alerts[0].message, "Unable to interpret \xD2" "10.1.300.1\xD3 as an IP address filter.");
    EXPECT_EQ(alerts.alerts[0].explanation,
              "Your address filter should have the form 192.168.1.1, 192.168.1.10-20, or 192.168.1.*.");
}

// Tab out of a field holding a value beyond its range is refused the same
// way, before OK: the alert, and the keyboard stays in the field.
TEST_F(DialogFields, TabOutOfAnOutOfRangeFieldStaysOnIt) {
    guitest::AlertHook alerts;
    Boolean result = TRUE;
    Boolean stayed = FALSE;
    std::string outputs;
    Run([&] { outputs = Scale(&result); },
        [&](guitest::DialogScript& script) -> std::vector<guitest::DialogScript::Action> {
            return {script.Type(1, "501"), script.Key(kFieldsTabKey), [&] { stayed = StaysOn(1); }, script.Click(4)};
        });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(alerts.alerts.size(), 1u);
    EXPECT_FALSE(result);
    EXPECT_EQ(outputs, "7x8");
}

// The user dialog on user bob (password "pw", no addresses) and the group
// dialog on group Staff, over users ann and bob: a name another user or
// group has is refused (the user's with alert 1041 naming it, the group's
// with a beep alone), the same name in other letters is taken; no
// password and no address is 1042; each address piece must be a pattern,
// the first that is not named in 1019. A refused value keeps the dialog
// on its field; the row then cancels and nothing is handed back.
TEST_F(DialogFields, TheUserAndGroupEditorsRefuseTakenNamesAndBadAddresses) {
    tqtest::SettingsFolder folder;
    CUsersAndGroupsList* users = CUsersAndGroupsFactory::GetUsersAndGroupsList();
    for (const char* name : {"ann", "bob"}) ASSERT_NE(users->AddUser(tqtest::MakeP(name).data(), "pw"_p), 0u);
    ASSERT_NE(users->AddGroup("Staff"_p), 0u);
    auto user = [&](Boolean* result) {
        Str255 name, password, addresses;
        SetText(name, "bob");
        SetText(password, "pw");
        SetText(addresses, "");
        *result = CEditUserDialog::ChooseNameAndPassword(name, password, addresses, users);
        return tqtest::P(name) + "/" + tqtest::P(password) + "/" + tqtest::P(addresses);
    };
    auto group = [&](Boolean* result) {
        Str255 name;
        SetText(name, "Staff");
        *result = CEditGroupDialog::ChooseGroupName(name, users);
        return tqtest::P(name);
    };
    using User = CEditUserDialog;
    using Group = CEditGroupDialog;
    const struct {
        const char* name;
        bool forUser;
        std::vector<std::pair<SInt16, std::string>> typed;
        SInt16 alert;  // 0 none, -1 a beep
        const char* alertText;
        SInt16 stayItem;  // 0: accepted
        const char* outputs;
    } rows[] = {
        {"rename onto another user", true, {{User::kNameItem, "Ann"}}, 1041, "Ann", User::kNameItem, "bob/pw/"},
        {"rename onto a group", true, {{User::kNameItem, "staff"}}, 1041, "staff", User::kNameItem, "bob/pw/"},
        {"change of case only", true, {{User::kNameItem, "BOB"}}, 0, "", 0, "BOB/pw/"},
        {"a new name", true, {{User::kNameItem, "carl"}}, 0, "", 0, "carl/pw/"},
        {"no password, no address", true, {{User::kPasswordItem, ""}}, 1042, "", User::kPasswordItem, "bob/pw/"},
        {"an address, no password", true, {{User::kPasswordItem, ""}, {User::kAddressesItem, "10.0.0.1"}}, 0, "", 0,
         "bob//10.0.0.1"},
        {"two patterns", true, {{User::kAddressesItem, "10.0.0.1, 10.0.0.*"}}, 0, "", 0, "bob/pw/10.0.0.1, 10.0.0.*"},
        {"a piece that is no pattern", true, {{User::kAddressesItem, "10.0.0.1, x"}}, 1019, "x", User::kAddressesItem,
         "bob/pw/"},
        {"an octet over 255", true, {{User::kAddressesItem, "10.1.2-9.*,10.1.300.1"}}, 1019, "10.1.300.1",
         User::kAddressesItem, "bob/pw/"},
        {"group onto a user", false, {{Group::kNameItem, "ANN"}}, -1, "", Group::kNameItem, "Staff"},
        {"group case only", false, {{Group::kNameItem, "STAFF"}}, 0, "", 0, "STAFF"},
        {"group new name", false, {{Group::kNameItem, "Ops"}}, 0, "", 0, "Ops"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        guitest::AlertHook alerts;
        const UInt32 beeps = SysBeepCount();
        Boolean result = row.stayItem != 0;
        std::string outputs;
        Boolean stayed = FALSE;
        Run([&] { outputs = row.forUser ? user(&result) : group(&result); },
            [&](guitest::DialogScript& script) {
                std::vector<guitest::DialogScript::Action> actions;
                for (const auto& [item, text] : row.typed) actions.push_back(script.Type(item, text));
                actions.push_back(script.Click(row.forUser ? SInt16(User::kOKItem) : SInt16(Group::kOKItem)));
                if (row.stayItem != 0) {
                    actions.push_back([&] { stayed = StaysOn(row.stayItem); });
                    actions.push_back(script.Click(row.forUser ? SInt16(User::kCancelItem) : SInt16(Group::kCancelItem)));
                }
                return actions;
            });
        EXPECT_EQ(result, row.stayItem == 0);
        EXPECT_EQ(outputs, row.outputs);
        EXPECT_EQ(SysBeepCount() - beeps, row.alert == -1 ? 1u : 0u);
        if (row.alert > 0) {
            ASSERT_EQ(alerts.Lists(), (std::vector<SInt16>{row.alert}));
            EXPECT_EQ(alerts.alerts[0].kind, 0);
            const std::string messages[] = {"Unable to interpret \xD2^0\xD3 as an IP address filter.",
                                            "A user named \xD2^0\xD3 already exists.",
                                            "Please enter a password and/or an IP address."};
            std::string message = messages[row.alert == 1019 ? 0 : row.alert == 1041 ? 1 : 2];
            if (row.alertText[0]) message.replace(message.find("^0"), 2, row.alertText);
            EXPECT_EQ(alerts.alerts[0].message, message);
        } else {
            EXPECT_TRUE(alerts.alerts.empty());
        }
        if (row.stayItem != 0) {
            EXPECT_TRUE(stayed) << "the dialog stays on the field";
        }
    }
    CUsersAndGroupsFactory::Dispose();
}

// The remembered values: rotate and scale offer the last value confirmed,
// and a cancelled dialog changes nothing they remember.
TEST_F(DialogFields, RotateAndScaleOfferTheLastConfirmedValues) {
    CRotateDialog::cDefaultDegrees = 90;
    CScaleDialog::cDefaultHorizScale = CScaleDialog::cDefaultVertScale = 100;
    std::string shown;
    Boolean result = FALSE;
    auto shownIn = [&](SInt16 item) {
        return [&, item] {
            Str255 text;
            static_cast<CGenericDLOGDirector*>(FrontDialog())->GetItemText(item, text);
            shown += tqtest::P(text) + " ";
        };
    };
    Run([&] { Rotate(&result); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {shownIn(1), s.Type(1, "45"), s.Click(2)};
        });
    Run([&] { Rotate(&result); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {shownIn(1), s.Type(1, "-10"), s.Click(3)};
        });
    Run([&] { Scale(&result); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {shownIn(1), shownIn(2), s.Type(2, "250"), s.Click(3)};
        });
    Run([&] { Scale(&result); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {shownIn(1), shownIn(2), s.Click(4)};
        });
    EXPECT_EQ(shown, "90 45 100 100 100 250 ");
    EXPECT_EQ(CRotateDialog::cDefaultDegrees, 45);
    EXPECT_EQ(CScaleDialog::cDefaultVertScale, 250);
}

// The acknowledgement offers 10 minutes at first and then the last value
// confirmed; the minutes come back only with the box checked, and the box
// steps no further than 1 to 15.
TEST_F(DialogFields, TheAcknowledgementsMinutesFollowItsCheckBox) {
    CAckMessageDialog::cDefaultMinutes = 10;
    auto box = [] { return dynamic_cast<CNumericBox*>(FrontDialog()->FindViewByID(CAckMessageDialog::kMinutesItem)); };
    SInt32 first = 0, top = 0, second = 0;
    Str255 message;
    UInt16 minutes = 0;
    Boolean result = FALSE;
    Run([&] { result = CAckMessageDialog::ChooseAckMessage(message, &minutes); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {[&] {
                        first = box()->GetValue();
                        for (int i = 0; i < 10; ++i) box()->DoCommand(CNumericBox::kDefaultUpCmd);
                        top = box()->GetValue();
                    },
                    s.Type(3, "fixing"), s.Click(1)};
        });
    EXPECT_TRUE(result);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(top, 15);
    EXPECT_EQ(tqtest::P(message), "fixing");
    EXPECT_EQ(minutes, 0) << "the box unchecked";
    EXPECT_EQ(CAckMessageDialog::cDefaultMinutes, 15);

    Run([&] { result = CAckMessageDialog::ChooseAckMessage(message, &minutes); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {[&] {
                        second = box()->GetValue();
                        for (int i = 0; i < 20; ++i) box()->DoCommand(CNumericBox::kDefaultDownCmd);
                    },
                    s.Click(CAckMessageDialog::kQuietItem), s.Click(1)};
        });
    EXPECT_EQ(second, 15);
    EXPECT_EQ(minutes, 1) << "the box checked, stepped down to its least";
    EXPECT_EQ(tqtest::P(message), "");
}

// The network size box offers the last count confirmed and stays within 0
// to 100; only OK hands it back.
TEST_F(DialogFields, TheNetworkSizeBoxStaysWithinItsRange) {
    CNetworkSizeDialog::cDefaultDeviceCount = 0;
    auto box = [] { return dynamic_cast<CNumericBox*>(FrontDialog()->FindViewByID(CNetworkSizeDialog::kCountItem)); };
    SInt16 count = -1;
    Boolean result = FALSE;
    SInt32 bottom = -1;
    Run([&] { result = CNetworkSizeDialog::ChooseNetworkSize(&count); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {[&] {
                        box()->DoCommand(CNumericBox::kDefaultDownCmd);
                        bottom = box()->GetValue();
                        for (int i = 0; i < 105; ++i) box()->DoCommand(CNumericBox::kDefaultUpCmd);
                    },
                    s.Click(1)};
        });
    EXPECT_EQ(bottom, 0);
    EXPECT_TRUE(result);
    EXPECT_EQ(count, 100);
    count = -1;
    Run([&] { result = CNetworkSizeDialog::ChooseNetworkSize(&count); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> { return {s.Click(2)}; });
    EXPECT_FALSE(result);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(CNetworkSizeDialog::cDefaultDeviceCount, 100);
}

// A chart's dividers stay within 0 to 100 and reach the chart on OK.
TEST_F(DialogFields, TheChartDividersStayWithinTheirRange) {
    auto box = [] { return dynamic_cast<CNumericBox*>(FrontDialog()->FindViewByID(CChartOptionsDialog::kDividersItem)); };
    Boolean result = FALSE;
    SInt32 bottom = -1;
    std::string shown;
    Run([&] { shown = ChartBounds(&result); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {[&] {
                        for (int i = 0; i < 5; ++i) box()->DoCommand(CNumericBox::kDefaultDownCmd);
                        bottom = box()->GetValue();
                        for (int i = 0; i < 105; ++i) box()->DoCommand(CNumericBox::kDefaultUpCmd);
                    },
                    s.Click(1)};
        });
    EXPECT_EQ(bottom, 0);
    EXPECT_TRUE(result);
    EXPECT_EQ(shown, "100/0/100");
}

// "Use Default" answers TRUE with the default community even after
// another one was typed.
TEST_F(DialogFields, UseDefaultGivesTheDefaultCommunity) {
    Str255 saved;
    CRouterDefaults::GetDefaultCommunity(saved);
    CRouterDefaults::SetDefaultCommunity("fallback"_p);
    std::string outputs;
    Boolean result = FALSE;
    Run([&] { outputs = Community(&result); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {s.Type(1, "typed"), s.Click(CCommunityDialog::kUseDefaultItem)};
        });
    CRouterDefaults::SetDefaultCommunity(saved);
    EXPECT_TRUE(result);
    EXPECT_EQ(outputs, "fallback");
}

// "Set Default" puts back the reported speed and duplex without ending
// the dialog; in megabits the units read "Mbps".
TEST_F(DialogFields, SetDefaultPutsBackTheReportedSpeed) {
    UInt32 speed = 5;
    Boolean fullDuplex = FALSE;
    Boolean result = FALSE;
    std::string unit, reported;
    auto text = [](SInt16 item) {
        Str255 t;
        static_cast<CGenericDLOGDirector*>(FrontDialog())->GetItemText(item, t);
        return tqtest::P(t);
    };
    Run([&] { result = CLinkSpeedDialog::ChooseLinkSpeed(100, &speed, TRUE, &fullDuplex, TRUE); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {[&] {
                        unit = text(CLinkSpeedDialog::kUnitItem1) + "," + text(CLinkSpeedDialog::kUnitItem2);
                        reported = text(CLinkSpeedDialog::kReportedItem);
                    },
                    s.Type(1, "77"), s.Click(CLinkSpeedDialog::kSetDefaultItem), s.Click(3)};
        });
    EXPECT_TRUE(result);
    EXPECT_EQ(speed, 100u);
    EXPECT_TRUE(fullDuplex);
    EXPECT_EQ(unit, "Mbps,Mbps");
    EXPECT_EQ(reported, "100");
}

// The alignment table both ways; with Distribute not chosen, "Across
// range" is disabled and a checked box counts for nothing.
TEST_F(DialogFields, AlignmentCommandsBothWays) {
    const struct {
        Boolean horizontal;
        SInt16 radio;
        Boolean across;
        SInt32 command;
    } rows[] = {
        {TRUE, 5, FALSE, 0},     {TRUE, 6, FALSE, 5013},  {TRUE, 7, FALSE, 5014},  {TRUE, 8, FALSE, 5015},
        {TRUE, 13, FALSE, 5019}, {TRUE, 13, TRUE, 5021},  {FALSE, 9, FALSE, 0},    {FALSE, 10, FALSE, 5016},
        {FALSE, 11, FALSE, 5017}, {FALSE, 12, FALSE, 5018}, {FALSE, 14, FALSE, 5020}, {FALSE, 14, TRUE, 5022},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(CAlignmentDialog::CommandOf(r.horizontal, r.radio, r.across), r.command);
        SInt16 radio = 0;
        Boolean across = !r.across;
        CAlignmentDialog::ItemsOf(r.horizontal, r.command, &radio, &across);
        EXPECT_EQ(radio, r.radio);
        EXPECT_EQ(across, r.across);
    }
    SInt16 radio = 0;
    Boolean across = TRUE;
    CAlignmentDialog::ItemsOf(TRUE, 5016, &radio, &across);  // the other column's command
    EXPECT_EQ(radio, CAlignmentDialog::kHorizNoneItem);
    EXPECT_FALSE(across);
    EXPECT_EQ(CAlignmentDialog::CommandOf(TRUE, 6, TRUE), 5013) << "only Distribute goes across";
}

TEST_F(DialogFields, AlignmentEnablesAcrossRangeOnlyWithDistribute) {
    CAlignmentDialog::cHorizCmd = 5021;
    CAlignmentDialog::cVertCmd = 5017;
    SInt32 h = -1, v = -1;
    Boolean result = FALSE;
    std::vector<Boolean> horizAcrossActive;
    auto active = [&] {
        horizAcrossActive.push_back(FrontDialog()->FindViewByID(CAlignmentDialog::kHorizAcrossItem)->IsActive());
    };
    Run([&] { result = CAlignmentDialog::ChooseAlignment(&h, &v); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {active, s.Click(6), active, s.Click(13), active, s.Click(6), s.Click(12), s.Click(1)};
        });
    EXPECT_TRUE(result);
    EXPECT_EQ(horizAcrossActive, (std::vector<Boolean>{TRUE, FALSE, TRUE}));
    EXPECT_EQ(h, 5013) << "the box still checked counts for nothing without Distribute";
    EXPECT_EQ(v, 5018);
    EXPECT_EQ(CAlignmentDialog::cHorizCmd, 5013);

    Run([&] { result = CAlignmentDialog::ChooseAlignment(&h, &v); },
        [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {s.Click(13), s.Click(9), s.Click(1)};
        });
    EXPECT_EQ(h, 5019) << "Distribute with its box unchecked";
    EXPECT_EQ(v, 0);
}

namespace {

// A length-prefixed string's stored bytes in hex.
std::string HexP(const std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex{kDigits[text.size() >> 4], kDigits[text.size() & 15]};
    for (unsigned char c : text) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    return hex;
}

// The looks new icons start with in a fresh installation.
template <class Defaults>
void ResetLooks(SInt16 shape) {
    Defaults::SetDefaultVertexShape(shape);
    Defaults::SetDefaultVertexColor(1);
    Defaults::SetDefaultLabelFont(3);
    Defaults::SetDefaultLabelSize(9);
    Defaults::SetDefaultLabelStyle(0);
    Defaults::SetDefaultLabelPosition(5);
    Defaults::SetDefaultLabelFormatString(""_p);
}

CPreferencesDialog* FrontPrefs() { return dynamic_cast<CPreferencesDialog*>(FrontDialog()); }

// One step on a page: type into a field, click an item, choose a pop-up's
// item (as the menu does: its command when it has one, else its click
// command), or step a numeric box up.
struct PrefStep {
    enum Kind { kType, kClick, kChoose, kUp, kColour } kind;
    SInt16 item;
    std::string text;
    SInt16 choice = 0;
};
PrefStep TypeIn(SInt16 item, const std::string& text) { return {PrefStep::kType, item, text}; }
PrefStep ClickOn(SInt16 item) { return {PrefStep::kClick, item, ""}; }
PrefStep Choose(SInt16 item, SInt16 choice) { return {PrefStep::kChoose, item, "", choice}; }
PrefStep StepUp(SInt16 item) { return {PrefStep::kUp, item, ""}; }
// The swatch given the colour #123456, as the colour picker would.
PrefStep Recolour(SInt16 item) { return {PrefStep::kColour, item, ""}; }

// Text of a preference's stored bytes in hex.
std::string HexText(const std::string& hex) {
    std::string text;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) text.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return text;
}

}  // namespace

// Every item of the ten pages, each page opened alone: what is typed or
// chosen, OK, and the bytes the preference store then holds. A value the
// field refuses keeps the dialog on it (its alert), Cancel then stores
// nothing; a stored value none of its pop-up's items stands for is
// written back as it was.
TEST_F(DialogFields, EveryPreferencesItemStoresItsPreference) {
    const struct {
        const char* name;
        SInt16 page;
        std::vector<PrefStep> steps;
        SInt16 pref;
        std::string stored;
        Boolean refused = FALSE;
        std::function<void()> before = nullptr;
        SInt16 endItem = CPreferencesDialog::kOKItem;
        Boolean keepStored = FALSE;  // the preference not cleared before
    } rows[] = {
        {"up colour", 1, {Recolour(105)}, 2012, "~<color name='up' r='18' g='52' b='86'/>"},
        {"background colour", 1, {Recolour(101)}, 2012, "~<color name='background' r='18' g='52' b='86'/>"},
        {"community", 2, {TypeIn(202, "nightowl")}, 1001, HexP("nightowl")},
        {"community cancelled", 2, {TypeIn(202, "nightowl")}, 1001, "", FALSE, nullptr, CPreferencesDialog::kCancelItem},
        {"traps on 162 left off", 2, {}, 1602, "ff", FALSE,
         [] { gPrefs->SetPrefBoolean(XPrefsReader::kPrefNoTrapListen, TRUE); }, CPreferencesDialog::kOKItem, TRUE},
        {"second trap port on", 2, {ClickOn(205), TypeIn(206, "16200")}, 1603, "ff"},
        {"second trap port 16200", 2, {ClickOn(205), TypeIn(206, "16200")}, 1604, "3f48"},
        {"second trap port 65535", 2, {TypeIn(206, "65535")}, 1604, "ffff"},
        {"second trap port 0", 2, {TypeIn(206, "0")}, 1604, "", TRUE},
        {"second trap port 65536", 2, {TypeIn(206, "65536")}, 1604, "", TRUE},
        {"dns blank and line break", 4, {TypeIn(450, "10.0.0.1, 10.0.0.2\r10.0.0.3")}, 1601,
         HexP("10.0.0.1\r10.0.0.2\r10.0.0.3\r").substr(2)},
        {"dns comma joined keeps the first", 4, {TypeIn(450, "10.0.0.1,10.0.0.2")}, 1601, HexP("10.0.0.1\r").substr(2)},
        {"dns names dropped", 4, {TypeIn(450, "ns1.example 10.0.0.4x 300.1.1.1")}, 1601, HexP("10.0.0.4\r").substr(2)},
        {"dns at most five", 4, {TypeIn(450, "10.0.0.1 10.0.0.2 10.0.0.3 10.0.0.4 10.0.0.5 10.0.0.6")}, 1601,
         HexP("10.0.0.1\r10.0.0.2\r10.0.0.3\r10.0.0.4\r10.0.0.5\r").substr(2)},
        {"dns interval 1 hour", 4, {Choose(403, 5)}, 1024, "00034bc0"},
        {"dns interval 2 minutes", 4, {Choose(403, 10)}, 1024, "00001c20"},
        {"dns interval not in the menu", 4, {}, 1024, "00003039", FALSE,
         [] { gNameResolverTasks->SetMinDNSCheckTicks(12345); }},
        {"primary host", 5, {TypeIn(501, "ops:pw@mail.example")}, 1018, HexP("ops:pw@mail.example")},
        {"back-up host", 5, {TypeIn(502, "backup.example")}, 2100, HexP("backup.example")},
        {"sender", 5, {TypeIn(503, "watcher@example.test")}, 1019, HexP("watcher@example.test")},
        {"errors to", 5, {TypeIn(504, "errors@example.test")}, 1020, HexP("errors@example.test")},
        {"sender not ascii", 5, {TypeIn(503, "w\u00e4tcher@example.test")}, 1019, "", TRUE},
        {"errors to not ascii", 5, {TypeIn(504, "\u00e9@example.test")}, 1020, "", TRUE},
        {"warn before quitting on", 6, {ClickOn(601)}, 1026, "ff"},
        {"warn before closing on", 6, {ClickOn(602)}, 1027, "ff"},
        {"open start-up maps on", 6, {ClickOn(603)}, 1028, "ff"},
        {"misc rewritten unchanged", 6, {}, 1026, "00"},
        {"device shape wire", 7, {Choose(701, 3)}, 1029, "fffd"},
        {"device shape cloud", 7, {Choose(701, 4)}, 1029, "fffb"},
        {"device shape text", 7, {Choose(701, 5)}, 1029, "fffa"},
        {"device shape oval", 7, {Choose(701, 2)}, 1029, "fffe"},
        {"device colour red", 7, {Choose(702, 3)}, 1030, "0003"},
        {"device colour brown", 7, {Choose(702, 8)}, 1030, "0008"},
        {"device font mono", 7, {Choose(703, 3)}, 1031, "0004"},
        {"device font serif", 7, {Choose(703, 1)}, 1031, "0002"},
        {"device size 12", 7, {Choose(704, 4)}, 1032, "000c"},
        {"device style bold then italic", 7, {Choose(705, 2), Choose(705, 3)}, 1033, "0003"},
        {"device style plain clears", 7, {Choose(705, 2), Choose(705, 1)}, 1033, "0000"},
        {"device position top left", 7, {Choose(706, 1)}, 1034, "0000"},
        {"device format rewritten", 7, {}, 1035, HexP("${NICKNAME}"), FALSE,
         [] { CRouterPaneDefaults::SetDefaultLabelFormatString("${NICKNAME}"_p); }},
        {"network shape rectangle", 8, {Choose(801, 1)}, 1036, "ffff"},
        {"network colour none", 8, {Choose(802, 1)}, 1037, "0001"},
        {"network colour not in the menu", 8, {}, 1037, "0002", FALSE,
         [] { CNetworkPaneDefaults::SetDefaultVertexColor(2); }},
        {"network font not in the menu", 8, {}, 1038, "0015", FALSE,
         [] { CNetworkPaneDefaults::SetDefaultLabelFont(21); }},
        {"network size 72", 8, {Choose(804, 9)}, 1039, "0048"},
        {"network size not in the menu", 8, {}, 1039, "000b", FALSE,
         [] { CNetworkPaneDefaults::SetDefaultLabelSize(11); }},
        {"network style underline", 8, {Choose(805, 4)}, 1040, "0004"},
        {"network position bottom right", 8, {Choose(806, 9)}, 1041, "0008"},
        {"chart upper 10000000", 9, {TypeIn(901, "10000000")}, 1044, "00989680"},
        {"chart upper 10000001", 9, {TypeIn(901, "10000001")}, 1044, "", TRUE},
        {"chart lower -10000000", 9, {TypeIn(902, "-10000000")}, 1045, "ff676980"},
        {"chart lower -10000001", 9, {TypeIn(902, "-10000001")}, 1045, "", TRUE},
        {"chart auto off", 9, {ClickOn(903)}, 1046, "00"},
        {"chart dividers up", 9, {StepUp(904)}, 1047, "0004"},
        {"chart date off", 9, {ClickOn(905)}, 1048, "00"},
        {"chart time off", 9, {ClickOn(906)}, 1049, "00"},
        {"chart legend off", 9, {ClickOn(907)}, 1050, "00"},
        {"chart 24 hour off", 9, {ClickOn(908)}, 1051, "00"},
        {"chart day of week on", 9, {ClickOn(909)}, 1052, "ff"},
        {"chart points off", 9, {ClickOn(910)}, 1053, "00"},
        {"chart interval 1 hour", 9, {Choose(911, 6)}, 1054, "00000e10"},
        {"chart interval not in the menu", 9, {}, 1054, "0000002d", FALSE,
         [] { CStripChartPaneDefaults::cDefaultTimeInterval = 45; }},
        {"bug file", 10, {TypeIn(1001, "bugs.txt")}, 1501, HexP("bugs.txt")},
        {"bug address", 10, {TypeIn(1002, "dev@example.test")}, 1502, HexP("dev@example.test")},
        {"bug commands", 10, {TypeIn(1003, "stat;")}, 1503, HexP("stat;")},
        {"send bug reports on", 10, {ClickOn(1004)}, 1504, "ff"},
        {"use bug commands on", 10, {ClickOn(1005)}, 1505, "ff"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        guitest::PreferenceOwners owners;
        // The class-wide defaults as a fresh start leaves them.
        CStripChartPaneDefaults::cDefaultTimeInterval = 60;
        CStripChartPaneDefaults::cDefaultVerticalDivisions = 3;
        ResetLooks<CRouterPaneDefaults>(-1);
        ResetLooks<CNetworkPaneDefaults>(-2);
        if (row.before) row.before();
        owners.settings.Prefs()->SetPref(1001, nullptr, 0);
        if (!row.keepStored) owners.settings.Prefs()->SetPref(row.pref, nullptr, 0);
        guitest::AlertHook alerts;
        Boolean stayed = FALSE;
        Run([&] { CPreferencesDialog::ChoosePreferences(row.page); },
            [&](guitest::DialogScript& script) {
                std::vector<guitest::DialogScript::Action> actions;
                for (const PrefStep& step : row.steps) {
                    switch (step.kind) {
                        case PrefStep::kType: actions.push_back(script.Type(step.item, step.text)); break;
                        case PrefStep::kClick: actions.push_back(script.Click(step.item)); break;
                        case PrefStep::kChoose:
                            actions.push_back([step] {
                                auto* popup = dynamic_cast<CPopUpControl*>(FrontPrefs()->FindViewByID(step.item));
                                ASSERT_NE(popup, nullptr);
                                popup->SetSelection(step.choice);
                                if (!popup->HasItemCommands()) {
                                    popup->DoGoodClick(1);
                                    return;
                                }
                                // As the menu's tracking ends: the item's command.
                                const SInt32 command = gBartender->FindCmdNumber(popup->GetMenuID(), step.choice);
                                ASSERT_NE(command, 0);
                                FrontPrefs()->DoCommand(command);
                            });
                            break;
                        case PrefStep::kColour:
                            actions.push_back([step] {
                                const RGBColor colour = {0x1200, 0x3400, 0x5600};
                                FrontPrefs()->SetItemColor(step.item, &colour);
                            });
                            break;
                        case PrefStep::kUp:
                            actions.push_back([step] {
                                dynamic_cast<CNumericBox*>(FrontPrefs()->FindViewByID(step.item))
                                    ->DoCommand(CNumericBox::kDefaultUpCmd);
                            });
                            break;
                    }
                }
                actions.push_back(script.Click(row.endItem));
                if (row.refused) {
                    actions.push_back([&] { stayed = StaysOn(row.steps.back().item); });
                    actions.push_back(script.Click(CPreferencesDialog::kCancelItem));
                }
                return actions;
            });
        // "~": the stored text holds what follows.
        if (row.stored.rfind("~", 0) == 0) {
            EXPECT_NE(HexText(owners.Stored(row.pref)).find(row.stored.substr(1)), std::string::npos)
                << HexText(owners.Stored(row.pref));
        } else {
            EXPECT_EQ(owners.Stored(row.pref), row.stored);
        }
        EXPECT_EQ(alerts.alerts.size(), row.refused ? 1u : 0u);
        if (row.refused) {
            EXPECT_TRUE(stayed) << "the dialog stays on the field";
        }
    }
}

// The notification settings pages, over a real recipient list written to
// the preferences of a temporary settings folder: each row shows a page
// (by the method pop-up's item: item n is method {1, 7, 6, 3, 2, 4, 5}),
// types into one item and ends with OK, and the stored list holds the
// text expected, or the dialog refuses (a field beyond its range, a blank
// name, another recipient's name in other case) and stays with nothing
// stored. The SNPP pager id is split at its last "@" and ":" into its
// three fields and joined again on OK.
TEST_F(DialogFields, NotificationPagesStoreWhatIsTyped) {
    tqtest::SettingsFolder folder;
    CUserList* previousUsers = gUserList;
    auto* users = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
    gUserList = users;
    CSoundDatabase* previousSounds = gSoundDatabase;
    gSoundDatabase = New<CSoundDatabase>(&CSoundDatabase::ISoundDatabase, folder.Item("Sounds"));
    users->AddUser(users->NewUser("Day shift"_p));
    const struct {
        const char* name;
        SInt16 popupItem;
        SInt16 item;
        const char* typed;
        SInt16 endItem;
        SInt16 alert;  // 0 none, -1 the field's own
        const char* method;  // stored with OK, else nullptr
        const char* stored;
    } rows[] = {
        {"mail address", 1, 101, "ops@example.org", 10, 0, "smtpmail", "address='ops@example.org'"},
        {"modem pager", 2, 1, "Night", 10, 0, "modempager", "<modempager"},
        {"snpp id", 3, 601, "pg@4711", 10, 0, "snpppager", "pagerid='pg@4711@snpp.example:7777'"},
        {"snpp server", 3, 602, "pager.example", 10, 0, "snpppager", "pagerid='old@pager.example:7777'"},
        {"snpp port 65535", 3, 606, "65535", 10, 0, "snpppager", "pagerid='old@snpp.example:65535'"},
        {"snpp port 0", 3, 606, "0", 10, -1, nullptr, nullptr},
        {"snpp port 65536", 3, 606, "65536", 10, -1, nullptr, nullptr},
        {"outside pager", 4, 301, "Alice", 10, 0, "macpager", "subscriber='Alice'"},
        {"apple event", 5, 1, "Night", 10, 0, "applescript", "<applescript>"},
        {"sound", 6, 1, "Night", 10, 0, "audible", "<audible"},
        {"trap address", 7, 501, "10.9.8.7", 10, 0, "snmptrap", "<snmptrap address='10.9.8.7'"},
        {"trap community", 7, 503, "nightowl", 10, 0, "snmptrap", "community='nightowl'"},
        {"blank name", 1, 1, "   ", 10, CNotifySettingsDialog::kInvalidNameAlert, nullptr, nullptr},
        {"taken name", 1, 1, "DAY SHIFT", 10, CNotifySettingsDialog::kDuplicateNameAlert, nullptr, nullptr},
        {"cancelled", 7, 503, "nightowl", 9, 0, nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CUser* user = users->NewUser("Night"_p);
        users->AddUser(user);
        user->GetNetworkPagerInfo()->SetPagerID("old@snpp.example:7777"_p);
        gPrefs->SetPrefHandle(CNotifyUserList::kPrefUserListXML, nullptr);
        guitest::AlertHook alerts;
        Boolean result = !FALSE;
        Boolean stayed = FALSE;
        Run([&] { result = CNotifySettingsDialog::ChooseNotifySettings(user, FALSE); },
            [&](guitest::DialogScript& script) {
                std::vector<guitest::DialogScript::Action> actions = {
                    [&] {
                        auto* d = static_cast<CNotifySettingsDialog*>(FrontDialog());
                        d->SetItemPopup(CNotifySettingsDialog::kMethodItem, row.popupItem);
                        d->DoCommand(CMultiOptionDialog::cmdCategoryChanged);
                    },
                    script.Type(row.item, row.typed), script.Click(row.endItem)};
                if (row.alert != 0) {
                    actions.push_back([&] { stayed = StaysOn(row.item); });
                    actions.push_back(script.Click(CNotifySettingsDialog::kCancelItem));
                }
                return actions;
            });
        Handle h = gPrefs->GetPrefHandle(CNotifyUserList::kPrefUserListXML);
        const std::string stored = h ? std::string(*h, size_t(XGetHandleSize(h))) : "";
        if (h) XDisposeHandle(h);
        EXPECT_EQ(result, row.stored != nullptr);
        if (row.stored) {
            EXPECT_NE(stored.find("name='Night' method='" + std::string(row.method) + "'"), std::string::npos)
                << stored;
            EXPECT_NE(stored.find(row.stored), std::string::npos) << stored;
        } else {
            EXPECT_EQ(stored, "") << "nothing stored";
        }
        if (row.alert != 0) {
            EXPECT_TRUE(stayed) << "the dialog stays on the field";
            ASSERT_EQ(alerts.alerts.size(), 1u);
            if (row.alert > 0) {
                EXPECT_EQ(alerts.alerts[0].list, row.alert);
            }
        } else {
            EXPECT_TRUE(alerts.alerts.empty());
        }
        users->RemoveUser(user);
        user->Dispose();
    }
    gUserList = previousUsers;
    users->Dispose();
    gSoundDatabase->Dispose();
    gSoundDatabase = previousSounds;
}

// ---------------------------------------------------------------------------
// Event log files

namespace {

// A log "Web" as the table adds one, rotating daily at 07:30, not yet in
// the list; a row may change it before the dialog opens.
struct WebLog {
    WebLog() {
        log = New<CEventLogFile>([](CEventLogFile* l) { l->IEventLogFile("Web"_p, 0); });
        log->SetCloseTime(0, 7, 30);
    }
    ~WebLog() { log->Dispose(); }
    CEventLogFile* log = nullptr;
};

}  // namespace

// A close time shows on the 12-hour clock and the deletion rule as its
// check box and number (7 days or 12 weeks while off).
TEST_F(DialogFields, AnEventLogShowsItsTimesAndItsDeletionRule) {
    guitest::LiveEventLogs logs;
    const struct {
        int hour, minute;
        Boolean weekly;
        UInt16 keep;
        const char* shown;  // time, box, number
    } rows[] = {
        {0, 0, FALSE, 0xFFFF, "12:00 AM off 7"},
        {0, 5, FALSE, 0xFFFF, "12:05 AM off 7"},
        {12, 0, FALSE, 3, "12:00 PM on 3"},
        {23, 59, FALSE, 0, "11:59 PM on 0"},
        {13, 7, TRUE, 0xFFFF, "1:07 PM off 12"},
        {9, 30, TRUE, 65534, "9:30 AM on 65534"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        WebLog web;
        web.log->SetCloseTime(0, UInt8(row.hour), UInt8(row.minute));
        if (row.weekly) web.log->SetClosePerWeek(1);
        web.log->SetKeepLastCount(row.keep);
        const SInt16 timeItem = row.weekly ? CEventLogFileDialog::kWeeklyTimeItem : CEventLogFileDialog::kDailyTimeItem;
        const SInt16 boxItem = row.weekly ? CEventLogFileDialog::kWeeklyDeleteItem : CEventLogFileDialog::kDailyDeleteItem;
        const SInt16 keepItem = row.weekly ? CEventLogFileDialog::kWeeklyKeepItem : CEventLogFileDialog::kDailyKeepItem;
        std::string shown;
        Boolean result = TRUE;
        Run([&] { result = CEventLogFileDialog::ChooseEventLogFile(web.log); },
            [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
                return {[&] {
                            auto* d = static_cast<CGenericDLOGDirector*>(FrontDialog());
                            Str255 text, keep;
                            d->GetItemText(timeItem, text);
                            d->GetItemText(keepItem, keep);
                            shown = tqtest::P(text) + (d->GetItemCheckbox(boxItem) ? " on " : " off ") + tqtest::P(keep);
                        },
                        s.Click(CEventLogFileDialog::kCancelItem)};
            });
        EXPECT_FALSE(result);
        EXPECT_EQ(shown, row.shown);
    }
}

// Each field of a daily log typed, with its deletion box ticked first
// where the row says so, then OK: what the log holds afterwards. A time
// that is no time of day and a name that cannot be a log's are refused
// with their alerts and keep the dialog on the field, and Cancel leaves
// the log as it was.
TEST_F(DialogFields, EachEventLogFieldTakesItsValueOrIsRefused) {
    guitest::LiveEventLogs logs;
    // A field's own refusal (out of range, too long) is an alert of its
    // text without a list.
    enum : SInt16 { kAccepted = -1, kFieldAlert = 0 };
    const char* const unchanged = "Web|R*ch|Daily at 07:30|keep 65535|every 0";
    const struct {
        const char* name;
        SInt16 item;
        const char* typed;
        Boolean tick;
        SInt16 alert;  // the list of the refusal's alert (the field's own has none), kAccepted
        const char* after;
    } rows[] = {
        {"evening", 204, "7:30 PM", FALSE, kAccepted, "Web|R*ch|Daily at 19:30|keep 65535|every 0"},
        {"24-hour", 204, "19:05", FALSE, kAccepted, "Web|R*ch|Daily at 19:05|keep 65535|every 0"},
        {"midnight", 204, "12:00 AM", FALSE, kAccepted, "Web|R*ch|Daily at 00:00|keep 65535|every 0"},
        {"noon", 204, "12:00 pm", FALSE, kAccepted, "Web|R*ch|Daily at 12:00|keep 65535|every 0"},
        {"blanks", 204, " 6:45 am ", FALSE, kAccepted, "Web|R*ch|Daily at 06:45|keep 65535|every 0"},
        {"its own text", 204, "11:59 PM", FALSE, kAccepted, "Web|R*ch|Daily at 23:59|keep 65535|every 0"},
        {"hour 25", 204, "25:00", FALSE, 1800, unchanged},
        {"minute 75", 204, "7:75", FALSE, 1800, unchanged},
        {"13 PM", 204, "13:00 PM", FALSE, 1800, unchanged},
        {"no time", 204, "noon", FALSE, 1800, unchanged},
        {"deletion off keeps all", 202, "30", FALSE, kAccepted, unchanged},
        {"deletion on", 202, "30", TRUE, kAccepted, "Web|R*ch|Daily at 07:30|keep 30|every 0"},
        {"deletion on as shown", 204, "7:30 AM", TRUE, kAccepted, "Web|R*ch|Daily at 07:30|keep 7|every 0"},
        {"keep 65534", 202, "65534", TRUE, kAccepted, "Web|R*ch|Daily at 07:30|keep 65534|every 0"},
        {"keep 65535", 202, "65535", TRUE, kFieldAlert, unchanged},
        {"renamed", 1, "Mail", FALSE, kAccepted, "Mail|R*ch|Daily at 07:30|keep 65535|every 0"},
        {"15 characters", 1, "Fifteen Chars15", FALSE, kAccepted, "Fifteen Chars15|R*ch|Daily at 07:30|keep 65535|every 0"},
        {"16 characters", 1, "Sixteen Chars 16", FALSE, kFieldAlert, unchanged},
        {"empty name", 1, "", FALSE, CEventLogFileDialog::kAlertNameMissing, unchanged},
        {"another log's name", 1, "Outages", FALSE, CEventLogFileDialog::kAlertNameExists, unchanged},
        {"in another case", 1, "event log", FALSE, CEventLogFileDialog::kAlertNameExists, unchanged},
        {"slash", 1, "a/b", FALSE, CEventLogFileDialog::kAlertNameIllegal, unchanged},
        {"dot", 1, ".", FALSE, CEventLogFileDialog::kAlertNameIllegal, unchanged},
        {"dot dot", 1, "..", FALSE, CEventLogFileDialog::kAlertNameIllegal, unchanged},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        guitest::AlertHook alerts;
        WebLog web;
        Boolean result = row.alert != kAccepted;
        Boolean stayed = FALSE;
        Run([&] { result = CEventLogFileDialog::ChooseEventLogFile(web.log); },
            [&](guitest::DialogScript& s) {
                std::vector<guitest::DialogScript::Action> actions;
                if (row.tick) actions.push_back(s.Click(CEventLogFileDialog::kDailyDeleteItem));
                actions.push_back(s.Type(row.item, row.typed));
                actions.push_back(s.Click(CEventLogFileDialog::kOKItem));
                if (row.alert != kAccepted) {
                    actions.push_back([&] { stayed = StaysOn(row.item); });
                    actions.push_back(s.Click(CEventLogFileDialog::kCancelItem));
                }
                return actions;
            });
        EXPECT_EQ(result, row.alert == kAccepted);
        EXPECT_EQ(guitest::DescribeLog(web.log), row.after);
        EXPECT_EQ(alerts.Lists(), row.alert == kAccepted ? std::vector<SInt16>{} : std::vector<SInt16>{row.alert});
        if (row.alert != kAccepted) {
            EXPECT_TRUE(stayed) << "the dialog stays on the field";
        }
    }
}

// The certificate request's checks at OK, in their order: each field's
// own (required, at most 2 characters for the country), then for each
// field in turn an example text in any case and a character outside 32 to
// 125, then the country's two letters, then the common name as a domain
// name. The first failure is a note alert with the field's text, and the
// dialog stays on that field; Cancel then stores nothing.
TEST_F(DialogFields, TheCertificateRequestChecksItsFieldsInOrder) {
    using D = CCertificateRequestDialog;
    tqtest::SettingsFolder folder;
    // A check that wrongly lets OK through ends the dialog at the key it
    // would make, rather than in the save dialog that follows.
    struct NoKeys {
        CCSRUtils::KeyWaitStep previous = CCSRUtils::InstallKeyWaitStep([](Boolean making) {
            if (making) XThrow(kErrParam);
        });
        ~NoKeys() { CCSRUtils::InstallKeyWaitStep(previous); }
    } noKeys;
    auto message = [](int index, const std::string& text) {
        const char* const texts[] = {
            "", "The text \xD2^1\xD3 is just for example. Your real value should not begin with \xD2" "e.g.\xD3.",
            "The text \xD2^1\xD3 contains an illegal character. Please enter ASCII characters only.",
            "The text \xD2^1\xD3 is not a valid two letter abbreviation.",
            "The text \xD2^1\xD3 is not a valid domain name."};
        std::string m = texts[index];
        return m.replace(m.find("^1"), 2, text);
    };
    const std::string tooLong = "This text is too long: a field like this one holds at most 2 characters.";
    const struct {
        const char* name;
        std::vector<std::pair<SInt16, const char*>> typed;  // over the good values
        SInt16 item;
        SInt16 kind;
        std::string message;
    } rows[] = {
        {"organization left at its example", {{D::kOrganizationItem, "<e.g. Example Corporation>"}},
         D::kOrganizationItem, 1, message(1, "<e.g. Example Corporation>")},
        {"an example in capitals", {{D::kStateItem, "<E.G. Bavaria>"}}, D::kStateItem, 1,
         message(1, "<E.G. Bavaria>")},
        {"a tilde", {{D::kUnitItem, "R~D"}}, D::kUnitItem, 1, message(2, "R~D")},
        {"a letter beyond ASCII", {{D::kCityItem, "M\u00fcnchen"}}, D::kCityItem, 1, message(2, "M\x9Fnchen")},
        {"one letter for the country", {{D::kCountryItem, "D"}}, D::kCountryItem, 1, message(3, "D")},
        {"a three-letter country", {{D::kCountryItem, "DEU"}}, D::kCountryItem, 0, tooLong},
        {"a blank in the common name", {{D::kCommonNameItem, "a b"}}, D::kCommonNameItem, 1, message(4, "a b")},
        {"a comma in the common name", {{D::kCommonNameItem, "x,y"}}, D::kCommonNameItem, 1, message(4, "x,y")},
        {"the example before the domain name",
         {{D::kCommonNameItem, "a b"}, {D::kCityItem, "<e.g. Munich>"}}, D::kCityItem, 1,
         message(1, "<e.g. Munich>")},
        {"a later field's character before the country",
         {{D::kCountryItem, "D"}, {D::kCityItem, "x~"}}, D::kCityItem, 1, message(2, "x~")},
        {"the country before the domain name", {{D::kCommonNameItem, "x,y"}, {D::kCountryItem, "D"}},
         D::kCountryItem, 1, message(3, "D")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::pair<SInt16, std::string>> fields = {
            {D::kCommonNameItem, "www.example.org"}, {D::kOrganizationItem, "Example"}, {D::kUnitItem, "Ops"},
            {D::kCountryItem, "de"},                 {D::kStateItem, "Bavaria"},        {D::kCityItem, "Munich"}};
        for (auto& field : fields)
            for (const auto& typed : row.typed)
                if (typed.first == field.first) field.second = typed.second;
        guitest::AlertHook alerts;
        Boolean result = TRUE, stayed = FALSE;
        Run(
            [&] {
                try {
                    result = D::ChooseCertificateRequest();
                } catch (const XPlatform_Exception&) {
                    result = TRUE;
                }
            },
            [&](guitest::DialogScript& s) {
                std::vector<guitest::DialogScript::Action> actions;
                for (const auto& field : fields) actions.push_back(s.Type(field.first, field.second));
                actions.push_back(s.Click(D::kOKItem));
                actions.push_back([&] { stayed = StaysOn(row.item); });
                actions.push_back(s.Click(D::kCancelItem));
                return actions;
            });
        EXPECT_FALSE(result);
        EXPECT_TRUE(stayed) << "the dialog stays on the field";
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0].kind, row.kind);
        EXPECT_EQ(alerts.alerts[0].message, row.message);
        EXPECT_FALSE(tqtest::PathExists(folder.Item("Certificates/Pending.csr")));
        EXPECT_FALSE(tqtest::PathExists(folder.Item("Certificates/SSLCertificateKeyFile")));
    }
}
