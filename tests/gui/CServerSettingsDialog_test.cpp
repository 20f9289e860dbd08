// The server settings window over the three real servers on loopback
// ports, clicked through the window system: Start and Stop acting on the
// live servers and their preferences with the exact texts, a change made
// elsewhere followed, the deny-all refusals and the remote server's
// "Continue", a web port below 1024 without the helper's privileges, one
// window for command 7020, the users tab's buttons and its save, and the
// maps tab over the program's map documents.
#include "CServerSettingsDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CAboutBoxDialog.h"
#include "CAuthRequiredDialog.h"
#include "CDesktop.h"
#include "CPopUpControl.h"
#include "CScrollPane.h"
#include "CServerOptionsDialog.h"
#include "CStreamAccessList.h"
#include "CTQDoc.h"
#include "CTabControl.h"
#include "CUsersAndGroupsAccessList.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsList.h"
#include "CUsersAndGroupsTable.h"
#include "UString.h"
#include "XSocketUtils.h"
#include "support/DialogKit.h"
#include "support/MapDocumentFixture.h"
#include "support/ServerSettingsFixture.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

class ServerSettings : public guitest::ServerSettingsFixture {};

}  // namespace

// Each server's Start, clicked, makes it listen on its own port: the
// button reads "Stop" and sends the stop command, the status line and the
// description say so (the web and telnet servers with their URL, the
// remote server without), and the preferences hold the running state.
// Stop turns it all back. The other servers are left alone.
TEST_F(ServerSettings, StartAndStopActOnTheLiveServerAndItsPreferences) {
    MakeServers();
    CServerSettingsDialog* window = Open();
    ASSERT_NE(window, nullptr);
    for (const Server& s : Servers()) {
        SCOPED_TRACE(s.name);
        CStreamServer* server = s.get();
        const std::string port = std::to_string(server->GetPortNumber());
        const std::string name = s.name;
        EXPECT_EQ(Title(window, s.button), "Start");
        EXPECT_EQ(Command(window, s.button), s.start);
        EXPECT_EQ(Text(window, s.status), name + " Off");
        EXPECT_EQ(HelpText(window, s.text),
                  "Click Start to turn on the " + name + " and listen for connections on port " + port + ".");

        ASSERT_TRUE(ClickUntil(window, s.button, [&] { return server->IsListening(); }));
        EXPECT_EQ(Title(window, s.button), "Stop");
        EXPECT_EQ(Command(window, s.button), s.start + 1);
        EXPECT_EQ(Text(window, s.status), name + " Listening On Port " + port);
        Str255 url;
        server->GetURL(url);
        const std::string urlLine = server == gTarnServer ? "" : "\rURL: " + P(url);
        EXPECT_EQ(HelpText(window, s.text), "Click Stop to turn off the " + name + "." + urlLine);
        if (server != gTarnServer) {
            EXPECT_NE(P(url), "");
        }
        EXPECT_TRUE(gPrefs->GetPrefBoolean(s.onPref));
        EXPECT_EQ(gPrefs->GetPrefShort(s.portPref), SInt16(server->GetPortNumber()));
        for (const Server& other : Servers()) {
            if (other.get() != server) {
                EXPECT_FALSE(other.get()->IsListening()) << other.name;
            }
        }

        ASSERT_TRUE(ClickUntil(window, s.button, [&] { return !server->IsListening(); }));
        EXPECT_EQ(Title(window, s.button), "Start");
        EXPECT_EQ(Command(window, s.button), s.start);
        EXPECT_EQ(Text(window, s.status), name + " Off");
        EXPECT_FALSE(gPrefs->GetPrefBoolean(s.onPref));
    }
}

// A listener changed elsewhere (the options sheet, remote administration)
// shows at once while the Servers tab is on show: the new port in the
// status line and in the Start description.
TEST_F(ServerSettings, TheServersTabFollowsChangesMadeElsewhere) {
    MakeServers();
    CServerSettingsDialog* window = Open();
    ASSERT_NE(window, nullptr);
    const UInt16 port = tqtest::FreeTcpPort();
    gWebServer->SetupListener(TRUE, port, nullptr, FALSE);
    ASSERT_TRUE(gWebServer->IsListening());
    EXPECT_EQ(Text(window, CServerSettingsDialog::kWebStatusItem),
              "Web Server Listening On Port " + std::to_string(port));
    EXPECT_EQ(Title(window, CServerSettingsDialog::kWebButtonItem), "Stop");
    const UInt16 other = tqtest::FreeTcpPort();
    gTelnetServer->SetupListener(FALSE, other, nullptr, FALSE);
    EXPECT_EQ(HelpText(window, CServerSettingsDialog::kTelnetTextItem),
              "Click Start to turn on the Telnet Server and listen for connections on port " + std::to_string(other) +
                  ".");
}

// A list that denies everyone: the remote server asks with 7138 and
// "Continue" starts it on its deny-all list; "Edit..." opens its options
// sheet and keeps it off. The web and telnet servers refuse to start with
// caution alert 7128 (one button) and open their sheet. Nothing refused is
// stored.
TEST_F(ServerSettings, ADenyAllListRefusesTheStartAndOpensTheSheetUnlessRemoteAccessIsContinued) {
    MakeServers({{kDeny, "*.*.*.*"}});
    CServerSettingsDialog* window = Open();
    ASSERT_NE(window, nullptr);
    {
        guitest::AlertHook alerts({2});
        window->DoCommand(CServerSettingsDialog::cmdStartTarn);
        EXPECT_EQ(alerts.Lists(), std::vector<SInt16>{7138});
        EXPECT_TRUE(gTarnServer->IsListening());
        EXPECT_TRUE(gTarnServer->GetServerAccessList()->IsDenyAll());
        EXPECT_TRUE(gPrefs->GetPrefBoolean(CTarnServer::kPrefTarnOn));
        EXPECT_EQ(Text(window, CServerSettingsDialog::kTarnStatusItem),
                  "Remote Server Listening On Port " + std::to_string(gTarnServer->GetPortNumber()));
        window->DoCommand(CServerSettingsDialog::cmdStopTarn);
        ASSERT_FALSE(gTarnServer->IsListening());
    }

    guitest::AlertHook alerts({1, 1, 1});
    std::vector<std::string> sheets;
    auto front = []() -> CDialogDirector* {
        CWindow* w = gDesktop ? gDesktop->GetTopWindow() : nullptr;
        return w ? dynamic_cast<CServerOptionsDialog*>(w->GetSupervisor()) : nullptr;
    };
    guitest::DialogScript script(front);
    auto cancelSheet = [&] {
        Str255 title;
        front()->GetWindow()->GetTitle(title);
        sheets.push_back(P(title));
        front()->DoCommand(CDialogDirector::cmdCancel);
    };
    // The run ends with the application's quit, which closes the window.
    script.Run(
        app,
        [&] {
            window->DoCommand(CServerSettingsDialog::cmdStartWeb);
            window->DoCommand(CServerSettingsDialog::cmdStartTelnet);
            window->DoCommand(CServerSettingsDialog::cmdStartTarn);
        },
        {cancelSheet, cancelSheet, cancelSheet});
    EXPECT_EQ(sheets, (std::vector<std::string>{"Web Server Details...", "Telnet Server Details...",
                                                "Remote Server Details..."}));
    EXPECT_FALSE(gWebServer->IsListening());
    EXPECT_FALSE(gTelnetServer->IsListening());
    EXPECT_FALSE(gTarnServer->IsListening());
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{7128, 7128, 7138}));
    ASSERT_EQ(alerts.alerts.size(), 3u);
    EXPECT_EQ(alerts.alerts[0].kind, 2);
    EXPECT_EQ(alerts.alerts[0].message, "The access list specifies that all clients are denied access.");
    EXPECT_EQ(alerts.alerts[0].explanation,
              "You need to enable access for at least one IP address in order to turn on the server.");
    EXPECT_EQ(alerts.alerts[2].kind, 2);
    EXPECT_EQ(alerts.alerts[2].message, "Do you want to enable access for a remote client?");
    EXPECT_EQ(alerts.alerts[2].explanation,
              "The access list specifies that all clients are denied access. You can still login from 127.0.0.1.");
    EXPECT_EQ(alerts.alerts[2].buttons, (std::vector<std::string>{"Edit...", "Continue", ""}));
    for (const Server& s : Servers()) EXPECT_FALSE(gPrefs->GetPrefBoolean(s.onPref)) << s.name;
}

// The web server on a port up to 1023 while the helper lacks its
// privileges: the authorisation window comes up, the server stays off and
// its button still reads "Start".
TEST_F(ServerSettings, AWebPortBelow1024WithoutTheHelpersPrivilegesAsksForThem) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("script.json"), "{\"init authsockd\": {\"reply\": \"repair\"}}");
    setenv("TQ_FAKE_HELPER_SCRIPT", dir.File("script.json").c_str(), 1);
    setenv("TQ_FAKE_HELPER_LOG", dir.File("log").c_str(), 1);
    XSocketUtils::SetAuthDaemonPathName(TQ_SOURCE_DIR "/tests/xplatform/data/fake_authsockd.py");
    struct Helper {
        ~Helper() {
            if (CAuthRequiredDialog* dialog = CAuthRequiredDialog::GetAuthRequired()) dialog->Dispose();
            XSocketUtils::StopAuthDaemon();
            XSocketUtils::SetAuthDaemonPathName("/usr/local/bin/topowatcherauthd");
            unsetenv("TQ_FAKE_HELPER_SCRIPT");
            unsetenv("TQ_FAKE_HELPER_LOG");
        }
    } helper;
    MakeServers();
    gWebServer->SetupListener(FALSE, 80, nullptr, FALSE);
    CServerSettingsDialog* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(CAuthRequiredDialog::IsAuthRequiredVisible());
    window->DoCommand(CServerSettingsDialog::cmdStartWeb);
    EXPECT_TRUE(CAuthRequiredDialog::IsAuthRequiredVisible());
    EXPECT_FALSE(gWebServer->IsListening());
    EXPECT_EQ(Title(window, CServerSettingsDialog::kWebButtonItem), "Start");
    EXPECT_EQ(Text(window, CServerSettingsDialog::kWebStatusItem), "Web Server Off");
    EXPECT_FALSE(gPrefs->GetPrefBoolean(CWebServer::kPrefWebOn));
}

// Command 7020 twice: one window, the second bringing it to the front with
// the tab it shows. Closed by its close box, it goes; the next 7020 makes
// a fresh one on the Servers tab.
TEST_F(ServerSettings, Command7020OpensOneWindowAndBringsItToTheFront) {
    MakeServers();
    CServerSettingsDialog* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetDITLid(), CServerSettingsDialog::kServersPage);
    window->SetCategoryID(2);
    window->UpdateDITL();
    ASSERT_EQ(window->GetDITLid(), CServerSettingsDialog::kUsersPage);
    // Another window comes to the front.
    CServerSettingsDialog* before = window;
    CAboutBoxDialog::ShowAboutBox();
    ASSERT_NE(CAboutBoxDialog::GetAboutBox(), nullptr);
    EXPECT_NE(gDesktop->GetTopWindow(), window->GetWindow());

    app->DoCommand(7020);
    EXPECT_EQ(CServerSettingsDialog::GetSettingsDialog(), before);
    EXPECT_EQ(gDesktop->GetTopWindow(), window->GetWindow());
    EXPECT_EQ(window->GetDITLid(), CServerSettingsDialog::kUsersPage);
    CAboutBoxDialog::GetAboutBox()->Close(FALSE);

    qttest::ClickCloseBox(Canvas(window));
    ASSERT_TRUE(WaitFor([] { return CServerSettingsDialog::GetSettingsDialog() == nullptr; }));
    window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetDITLid(), CServerSettingsDialog::kServersPage);
}

// The users tab shows the program's list: Remove needs a selected row and
// Edit… a user or group row (not a member row). What was changed is in
// the preferences once the tab is left, and when the window closes.
TEST_F(ServerSettings, TheUsersTabEnablesItsButtonsBySelectionAndSavesTheUsers) {
    MakeServers();
    CUsersAndGroupsList* list = CUsersAndGroupsFactory::GetUsersAndGroupsList();
    const UInt32 ann = list->AddUser("ann"_p, "pw"_p);
    const UInt32 staff = list->AddGroup("Staff"_p);
    ASSERT_NE(ann, 0u);
    ASSERT_NE(staff, 0u);
    ASSERT_TRUE(list->AddUserToGroup(list->FindGroupIndex(staff), ann));
    list->DiscloseGroup(list->FindGroupIndex(staff), TRUE);
    CServerSettingsDialog* window = Open();
    ASSERT_NE(window, nullptr);
    window->SetCategoryID(2);
    window->UpdateDITL();
    CUsersAndGroupsTable* table = window->GetUsersAndGroupsTable();
    ASSERT_EQ(table->GetList(), list);
    auto enabled = [&](SInt16 item) { return window->FindViewByID(item)->IsActive() != FALSE; };
    EXPECT_FALSE(enabled(204));
    EXPECT_FALSE(enabled(205));
    EXPECT_TRUE(enabled(202));
    EXPECT_TRUE(enabled(203));
    // Rows by name: each row's kind decides Edit….
    for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
        Str255 name;
        const auto kind = list->GetNthName(n, name);
        const LongPt cell = {n - 1, 0};
        table->SelectCell(&cell, FALSE, TRUE);
        SCOPED_TRACE(P(name));
        EXPECT_TRUE(enabled(204));
        EXPECT_EQ(enabled(205), kind != CUsersAndGroupsList::kDisclosedUserItem);
    }

    // Added while the tab shows; the tab left, it is in the preferences.
    ASSERT_NE(list->AddUser("bob"_p, "pw2"_p), 0u);
    window->SetCategoryID(1);
    window->UpdateDITL();
    CUsersAndGroupsFactory::Dispose();
    EXPECT_TRUE(CUsersAndGroupsFactory::GetUsersAndGroupsList()->NameExists("bob"_p));

    window->SetCategoryID(2);
    window->UpdateDITL();
    list = CUsersAndGroupsFactory::GetUsersAndGroupsList();
    ASSERT_NE(list->AddUser("cid"_p, "pw3"_p), 0u);
    qttest::ClickCloseBox(Canvas(window));
    ASSERT_TRUE(WaitFor([] { return CServerSettingsDialog::GetSettingsDialog() == nullptr; }));
    CUsersAndGroupsFactory::Dispose();
    EXPECT_TRUE(CUsersAndGroupsFactory::GetUsersAndGroupsList()->NameExists("cid"_p));
}

namespace {

// The Maps tab over maps of the program's own documents, named by the
// test, and the users-and-groups service: users ann and bob, group Staff.
class ServerSettingsMaps : public guitest::MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        CUsersAndGroupsDatabase* db = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        ASSERT_NE(db->AddUser("ann"_p, "pw"_p), 0u);
        ASSERT_NE(db->AddUser("bob"_p, "pw"_p), 0u);
        ASSERT_NE(db->AddGroup("Staff"_p), 0u);
    }
    void TearDown() override {
        if (CServerSettingsDialog* w = CServerSettingsDialog::GetSettingsDialog()) w->Dispose();
        CUsersAndGroupsFactory::Dispose();
        MapDocumentFixture::TearDown();
    }
    // A new map in its window, named (the application's list re-sorted as
    // for a rename), unchanged.
    CTQDoc* NewMap(const char* name) {
        auto* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
        doc->GetWindow()->SetTitle(MakeP(name).data());
        app->ChangeDocument(doc);
        doc->SetChanged(FALSE);
        return doc;
    }
    // The window, opened by command 7020, on its Maps tab.
    CServerSettingsDialog* OpenMaps() {
        app->DoCommand(7020);
        CServerSettingsDialog* window = CServerSettingsDialog::GetSettingsDialog();
        EXPECT_NE(window, nullptr);
        if (window) ShowTab(window, 3);
        return window;
    }
    static void ShowTab(CServerSettingsDialog* window, SInt16 tab) {
        window->SetCategoryID(tab);
        window->UpdateDITL();
    }
    static CPopUpControl* Popup(CServerSettingsDialog* window) {
        return dynamic_cast<CPopUpControl*>(window->FindViewByID(CServerSettingsDialog::kMapPopupItem));
    }
    // The pop-up's items, the chosen one marked "*".
    static std::vector<std::string> PopupItems(CServerSettingsDialog* window) {
        std::vector<std::string> items;
        CPopUpControl* popup = Popup(window);
        for (SInt16 n = 1; popup && n <= popup->GetNumItems(); ++n) {
            Str255 text;
            popup->GetPopupItem(n, text);
            items.push_back(P(text) + (n == popup->GetSelection() ? "*" : ""));
        }
        return items;
    }
    static void Choose(CServerSettingsDialog* window, SInt16 item) {
        Popup(window)->SetSelection(item);
        window->DoCommand(CServerSettingsDialog::cmdMapChosen);
    }
    // The entries with a permission: "name web/remote".
    static std::vector<std::string> Entries(CServerSettingsDialog* window) {
        std::vector<std::string> shown;
        CUsersAndGroupsAccessList* list = window->GetUsersAndGroupsAccessList();
        for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
            Str255 name;
            UInt16 web = 0, tarn = 0;
            list->GetItem(n, name, &web, &tarn);
            if (web || tarn) shown.push_back(P(name) + " " + std::to_string(web) + "/" + std::to_string(tarn));
        }
        return shown;
    }
    // A change in the table as its pop-up makes it: the row's permission,
    // then the command to the window.
    static void SetPerm(CServerSettingsDialog* window, const char* name, bool web, UInt16 perm) {
        CUsersAndGroupsAccessList* list = window->GetUsersAndGroupsAccessList();
        if (web)
            list->SetWebPerm(MakeP(name).data(), perm);
        else
            list->SetTarnPerm(MakeP(name).data(), perm);
        window->DoCommand(web ? CServerSettingsDialog::cmdSaveWebAccess : CServerSettingsDialog::cmdSaveTarnAccess);
    }
    // A map's list, a rule a line.
    static std::vector<std::string> Rules(CStreamAccessList* list) {
        std::vector<std::string> rules;
        for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
            Str255 pattern, name;
            list->NthAddress(n, pattern);
            list->NthUserName(n, name);
            std::string rule = std::string(list->NthAccess(n) == kAllow ? "allow " : "deny ") + P(pattern);
            if (list->NthRequiresAuth(n)) rule += " auth";
            if (list->NthUserType(n) != kUserNone)
                rule += std::string(list->NthUserType(n) == kGroup ? " group " : " user ") + P(name) +
                        (list->NthReadWrite(n) ? " rw" : " ro");
            rules.push_back(rule);
        }
        return rules;
    }
};

}  // namespace

// The pop-up lists the open maps in the application's (name) order and
// the entries are the chosen map's: its web and remote lists' rules that
// require authentication, and nothing of the others. Another map chosen
// shows its own.
TEST_F(ServerSettingsMaps, TheEntriesAreThoseOfTheMapThePopupNames) {
    CTQDoc* zulu = NewMap("zulu");
    CTQDoc* alpha = NewMap("alpha");
    alpha->GetWebAccessList()->EmptyContents();
    alpha->GetWebAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "ann"_p, FALSE);
    alpha->GetWebAccessList()->AddPermission(kDeny, "*.*.*.*"_p, TRUE, kUser, "bob"_p, TRUE);
    alpha->GetTarnAccessList()->EmptyContents();
    alpha->GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kGroup, "Staff"_p, TRUE);
    alpha->GetTarnAccessList()->AddPermission(kAllow, "10.0.0.1"_p, FALSE, kUser, "bob"_p, TRUE);
    zulu->GetWebAccessList()->EmptyContents();
    zulu->GetWebAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "bob"_p, TRUE);
    CServerSettingsDialog* window = OpenMaps();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PopupItems(window), (std::vector<std::string>{"alpha*", "zulu"}));
    EXPECT_EQ(Entries(window), (std::vector<std::string>{"ann 1/0", "Staff 0/2"}));
    Choose(window, 2);
    EXPECT_EQ(Entries(window), (std::vector<std::string>{"bob 2/0"}));
    EXPECT_FALSE(alpha->GetChanged());
    EXPECT_FALSE(zulu->GetChanged());
}

// A change is written at once into the map the pop-up names, and only
// there: its list rebuilt from the entries (a rule without a user is
// gone, as the tab's text says), the map marked changed. A map opened
// meanwhile rebuilds the pop-up in name order and the map on show stays
// chosen; closing it leaves the entries of the map then chosen.
TEST_F(ServerSettingsMaps, AChangeIsWrittenIntoTheChosenMapOnly) {
    CTQDoc* mike = NewMap("mike");
    mike->GetWebAccessList()->EmptyContents();
    mike->GetWebAccessList()->AddPermission(kAllow, "10.0.0.1"_p);
    CTQDoc* zulu = NewMap("zulu");
    const std::vector<std::string> zuluWeb = Rules(zulu->GetWebAccessList());
    const std::vector<std::string> zuluTarn = Rules(zulu->GetTarnAccessList());
    CServerSettingsDialog* window = OpenMaps();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(PopupItems(window), (std::vector<std::string>{"mike*", "zulu"}));

    CTQDoc* alpha = NewMap("alpha");
    EXPECT_EQ(PopupItems(window), (std::vector<std::string>{"alpha", "mike*", "zulu"}));
    SetPerm(window, "ann", true, 1);
    SetPerm(window, "Staff", false, 2);
    EXPECT_EQ(Rules(mike->GetWebAccessList()), (std::vector<std::string>{"allow *.*.*.* auth user ann ro"}));
    EXPECT_EQ(Rules(mike->GetTarnAccessList()), (std::vector<std::string>{"allow *.*.*.* auth group Staff rw"}));
    EXPECT_TRUE(mike->GetChanged());
    for (CTQDoc* other : {alpha, zulu}) EXPECT_FALSE(other->GetChanged());
    EXPECT_EQ(Rules(zulu->GetWebAccessList()), zuluWeb);
    EXPECT_EQ(Rules(zulu->GetTarnAccessList()), zuluTarn);

    // No Access takes the rule out again.
    SetPerm(window, "ann", true, 0);
    EXPECT_EQ(Rules(mike->GetWebAccessList()), std::vector<std::string>{});

    mike->SetChanged(FALSE);
    mike->Close(FALSE);
    EXPECT_EQ(PopupItems(window), (std::vector<std::string>{"alpha*", "zulu"}));
    EXPECT_EQ(Entries(window), std::vector<std::string>{});
}

// The map chosen when the tab is left is chosen again by name when it
// comes back, also after maps were opened in between. With no map open
// the pop-up says "None" and a change is stored nowhere.
TEST_F(ServerSettingsMaps, TheChosenMapIsRememberedAndWithoutMapsNothingIsStored) {
    CServerSettingsDialog* window = OpenMaps();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PopupItems(window), (std::vector<std::string>{"None*"}));
    SetPerm(window, "ann", true, 2);
    EXPECT_EQ(Entries(window), (std::vector<std::string>{"ann 2/0"}));

    NewMap("kilo");
    CTQDoc* lima = NewMap("lima");
    EXPECT_EQ(PopupItems(window), (std::vector<std::string>{"kilo*", "lima"}));
    Choose(window, 2);
    ShowTab(window, 1);
    NewMap("echo");
    ShowTab(window, 3);
    EXPECT_EQ(PopupItems(window), (std::vector<std::string>{"echo", "kilo", "lima*"}));
    SetPerm(window, "bob", false, 1);
    EXPECT_EQ(Rules(lima->GetTarnAccessList()), (std::vector<std::string>{"allow *.*.*.* auth user bob ro"}));
}
