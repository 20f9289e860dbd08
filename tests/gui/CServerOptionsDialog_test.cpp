// The options sheet of the web, telnet and remote-access servers over real
// servers, run by the dialog kit as a user would: the rule buttons work on
// a copy that only OK hands to the server, the last rule's removal, the
// secure box and the port, the event log pop-up, the table's drawing of
// rules that can never decide, a rule dragged into another place, and
// Copy and Paste through the keyboard while the sheet is up.
#include "CServerOptionsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CApplication.h"
#include "CCertificateRequestDialog.h"
#include "CClipboard.h"
#include "CDesktop.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CPopUpControl.h"
#include "CPreferencesDialog.h"
#include "CStreamAccessDialog.h"
#include "CStreamAccessList.h"
#include "CStreamAccessTable.h"
#include "CTarnServer.h"
#include "CTelnetServer.h"
#include "CWebServer.h"
#include "CWindow.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "support/DialogKit.h"
#include "support/LiveEventLogs.h"
#include "support/PreferenceOwners.h"

namespace {

using Action = guitest::DialogScript::Action;
using Rules = std::vector<std::string>;
using tqtest::MakeP;
using tqtest::P;

using guitest::FrontDialog;

CServerOptionsDialog* Sheet() { return dynamic_cast<CServerOptionsDialog*>(FrontDialog()); }

// Each rule as the table writes it, with its user when it names one.
Rules Shown(CStreamAccessList* list) {
    Rules rules;
    for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
        Str255 address, name;
        list->NthAddress(n, address);
        list->NthUserName(n, name);
        std::string rule = (list->NthAccess(n) == kAllow ? "ALLOW " : "DENY ") + P(address);
        if (name[0] > 0) rule += tqtest::Cat(" ", P(name), list->NthRequiresAuth(n) ? " auth" : "");
        rules.push_back(rule);
    }
    return rules;
}

void SetRules(CStreamAccessList* list, const std::vector<std::pair<StreamAccess, std::string>>& rules) {
    list->EmptyContents();
    for (const auto& [access, pattern] : rules) ASSERT_TRUE(list->AddPermission(access, MakeP(pattern).data()));
}

std::string ClipboardText() {
    Handle h = nullptr;
    if (!gClipboard->GetData(FourCC("TEXT"), &h) || !h) return "";
    std::string text(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return text;
}

void PutClipboardText(const std::string& text) {
    Handle h = XNewHandle(text.data(), SInt32(text.size()));
    gClipboard->PutData(FourCC("TEXT"), h, TRUE);
    XDisposeHandle(h);
}

class ServerOptions : public testing::Test {
protected:
    void SetUp() override { qttest::Source(); }
    void TearDown() override {
        CObject::ForgetCObject(&app);
        for (CStreamServer** server : {&web, &telnet, &remote})
            if (*server) CObject::ForgetCObject(server);
        CView::ForceNextPrepare();
    }
    CWebServer* Web() {
        if (!web) web = New<CWebServer>(&CWebServer::IWebServer);
        return static_cast<CWebServer*>(web);
    }
    CTelnetServer* Telnet() {
        if (!telnet) telnet = New<CTelnetServer>(&CTelnetServer::ITelnetServer);
        return static_cast<CTelnetServer*>(telnet);
    }
    CTarnServer* Remote() {
        if (!remote) remote = New<CTarnServer>(&CTarnServer::ITarnServer);
        return static_cast<CTarnServer*>(remote);
    }
    // The server's sheet under a script, in an application of its own.
    void Run(CStreamServer* server, std::function<std::vector<Action>(guitest::DialogScript&)> actions) {
        CObject::ForgetCObject(&app);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQso"));
        guitest::DialogScript script(FrontDialog);
        script.Run(app, [&] { CServerOptionsDialog::EditServerOptions(server); }, actions(script));
    }

    static CStreamAccessTable* Table() { return Sheet()->GetAccessTable(); }
    static Rules Copy() { return Shown(Sheet()->GetAccessListCopy()); }
    // Where row (0-based) of the sheet's table shows in its window.
    static Rect RowRect(SInt32 row) {
        const LongPt cell = {row, 0};
        LongRect frame;
        Table()->GetCellRect(&cell, &frame);
        Rect r;
        Table()->FrameToWindR(&frame, &r);
        return r;
    }
    // A click on a row's pattern through the window system.
    static Action ClickRow(guitest::DialogScript& s, SInt32 row, UInt32 modifiers = 0) {
        return [&s, row, modifiers] {
            const Rect r = RowRect(row);
            qttest::Click(s.scenario.Canvas(), qttest::kLeft, modifiers, SInt16(r.left + 90),
                          SInt16((r.top + r.bottom) / 2));
        };
    }
    // The log pop-up's items and the one it shows.
    static void LogPopup(std::vector<std::string>* items, std::string* shown) {
        auto* popup = dynamic_cast<CPopUpControl*>(Sheet()->FindViewByID(CServerOptionsDialog::kEventLogItem));
        items->clear();
        for (SInt16 n = 1; n <= popup->GetNumItems(); ++n) {
            Str255 text;
            popup->GetPopupItem(n, text);
            items->push_back(P(text));
        }
        Str255 text;
        Sheet()->GetItemPopupStr(CServerOptionsDialog::kEventLogItem, text);
        *shown = P(text);
    }
    static Boolean Enabled(SInt16 item) {
        CPane* pane = Sheet()->FindViewByID(item);
        return pane && pane->IsActive();
    }

    // The preferences' owners for "New Log File...", over their settings.
    guitest::PreferenceOwners owners;
    tqtest::SettingsFolder& settings = owners.settings;
    guitest::LiveEventLogs logs;
    CApplication* app = nullptr;
    CStreamServer* web = nullptr;
    CStreamServer* telnet = nullptr;
    CStreamServer* remote = nullptr;
};

// Add, Edit and Remove change the sheet's copy only; OK hands the copy to
// the server, which stores it. Add offers allow "*.*.*.*" and takes a
// range pattern; Edit keeps the rule's user and authentication; Remove
// and Edit wait for a selection.
TEST_F(ServerOptions, RulesAreEditedOnACopyThatOKHandsToTheServer) {
    CStreamAccessList* live = Web()->GetServerAccessList();
    live->EmptyContents();
    ASSERT_TRUE(live->AddPermission(kAllow, "10.0.0.1"_p, TRUE, kUser, "alice"_p, TRUE));
    live->AddDefaultPermission();
    const Rules before = Shown(live);
    std::vector<Boolean> buttons;
    std::string offered;
    auto buttonsNow = [&] {
        buttons.push_back(Enabled(CServerOptionsDialog::kRemoveItem));
        buttons.push_back(Enabled(CServerOptionsDialog::kEditItem));
    };
    Rules afterAdd, afterEdit, afterRemove, liveWhileOpen;
    Run(Web(), [&](guitest::DialogScript& s) -> std::vector<Action> {
        return {buttonsNow,
                s.Click(CServerOptionsDialog::kAddItem),
                [&] {
                    Str255 text;
                    static_cast<CGenericDLOGDirector*>(FrontDialog())->GetItemText(CStreamAccessDialog::kAddressItem,
                                                                                   text);
                    offered = P(text) + "/" +
                              std::to_string(static_cast<CGenericDLOGDirector*>(FrontDialog())->GetItemPopup(
                                  CStreamAccessDialog::kAccessItem));
                },
                s.Type(CStreamAccessDialog::kAddressItem, "10.1.2-9.*"),
                s.Click(CStreamAccessDialog::kOKItem),
                [&] { afterAdd = Copy(); },
                buttonsNow,
                ClickRow(s, 0),
                s.Click(CServerOptionsDialog::kEditItem),
                s.Type(CStreamAccessDialog::kAddressItem, "10.0.0.2"),
                [&] {
                    static_cast<CGenericDLOGDirector*>(FrontDialog())->SetItemPopup(
                        CStreamAccessDialog::kAccessItem, CStreamAccessDialog::kDenyPopupItem);
                },
                s.Click(CStreamAccessDialog::kOKItem),
                [&] { afterEdit = Copy(); },
                ClickRow(s, 1),
                s.Click(CServerOptionsDialog::kRemoveItem),
                [&] {
                    afterRemove = Copy();
                    liveWhileOpen = Shown(live);
                },
                s.Click(CServerOptionsDialog::kOKItem)};
    });
    EXPECT_EQ(buttons, (std::vector<Boolean>{FALSE, FALSE, TRUE, TRUE}));
    EXPECT_EQ(offered, "*.*.*.*/1");
    EXPECT_EQ(afterAdd, (Rules{"ALLOW 10.0.0.1 alice auth", "DENY *.*.*.*", "ALLOW 10.1.2-9.*"}));
    EXPECT_EQ(afterEdit, (Rules{"DENY 10.0.0.2 alice auth", "DENY *.*.*.*", "ALLOW 10.1.2-9.*"}));
    EXPECT_EQ(afterRemove, (Rules{"DENY 10.0.0.2 alice auth", "ALLOW 10.1.2-9.*"}));
    EXPECT_EQ(liveWhileOpen, before) << "nothing reaches the server before OK";
    EXPECT_EQ(Shown(live), afterRemove);

    // What the server stored is what it reads back at a restart.
    settings.Reopen();
    CObject::ForgetCObject(&web);
    EXPECT_EQ(Shown(Web()->GetServerAccessList()), afterRemove);
}

// Removing the only rule leaves deny "*.*.*.*" (drawn "DENY"); Cancel then
// leaves the server's list as it was.
TEST_F(ServerOptions, RemovingTheLastRuleLeavesDenyAllAndCancelKeepsTheList) {
    SetRules(Telnet()->GetServerAccessList(), {{kAllow, "127.0.0.1"}});
    Rules afterRemove;
    Run(Telnet(), [&](guitest::DialogScript& s) -> std::vector<Action> {
        return {ClickRow(s, 0), s.Click(CServerOptionsDialog::kRemoveItem), [&] { afterRemove = Copy(); },
                s.Click(CServerOptionsDialog::kCancelItem)};
    });
    EXPECT_EQ(afterRemove, (Rules{"DENY *.*.*.*"}));
    EXPECT_EQ(Shown(Telnet()->GetServerAccessList()), (Rules{"ALLOW 127.0.0.1"}));
}

// The secure box moves the web server's port to 443 and back to 80 and
// leaves the remote-access server's alone; the telnet sheet has the box
// off and disabled and no "Edit CSR...". The title names the server.
TEST_F(ServerOptions, TheSecureBoxMovesTheWebPortOnly) {
    const struct {
        const char* name;
        std::function<CStreamServer*()> server;
        std::string title;
        std::vector<std::string> ports;  // at first, after a click, after another
        Boolean boxEnabled;
    } cases[] = {
        {"web", [this]() -> CStreamServer* { return Web(); }, "Web Server Details...",
         {"80", "443", "80"}, TRUE},
        {"remote", [this]() -> CStreamServer* { return Remote(); }, "Remote Server Details...",
         {"8181", "8181", "8181"}, TRUE},
        {"telnet", [this]() -> CStreamServer* { return Telnet(); }, "Telnet Server Details...",
         {"23", "23", "23"}, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ports;
        std::string title, heading;
        Boolean boxEnabled = !c.boxEnabled, csrEnabled = !c.boxEnabled, checked = TRUE;
        auto port = [&] {
            Str255 text;
            Sheet()->GetItemText(CServerOptionsDialog::kPortItem, text);
            ports.push_back(P(text));
        };
        // A disabled box takes no clicks: its command stands for one.
        auto command = [&] { Sheet()->DoCommand(CServerOptionsDialog::cmdSecureClick); };
        Run(c.server(), [&](guitest::DialogScript& s) -> std::vector<Action> {
            const Action click = c.boxEnabled ? s.Click(CServerOptionsDialog::kSecureItem) : Action(command);
            return {[&] {
                        Str255 text;
                        Sheet()->GetWindow()->GetTitle(text);
                        title = P(text);
                        Sheet()->GetItemText(CServerOptionsDialog::kHeadingItem, text);
                        heading = P(text);
                        boxEnabled = Enabled(CServerOptionsDialog::kSecureItem);
                        csrEnabled = Enabled(CServerOptionsDialog::kEditCSRItem);
                        checked = Sheet()->GetItemCheckbox(CServerOptionsDialog::kSecureItem);
                    },
                    port, click, port, click, port, s.Click(CServerOptionsDialog::kCancelItem)};
        });
        EXPECT_EQ(ports, c.ports);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(heading, c.title);
        EXPECT_EQ(boxEnabled, c.boxEnabled);
        EXPECT_EQ(csrEnabled, c.boxEnabled);
        EXPECT_FALSE(checked);
    }
}

// OK sets the server up with the port and the flag: a running server is
// restarted on its new port (its dependents hear 0x7701) and stores it; a
// stopped one stays stopped with the new port and flag.
TEST_F(ServerOptions, OKSetsUpTheServerWithThePortAndTheSecureFlag) {
    const UInt16 first = tqtest::FreeTcpPort(), second = tqtest::FreeTcpPort();
    Telnet()->SetupListener(TRUE, first, nullptr, FALSE);
    ASSERT_TRUE(Telnet()->IsListening());
    struct Listener : CCollaborator {
        SInt32 heard = 0;
        void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
            if (reason == CStreamServer::kServerSettingsChanged) ++heard;
        }
    };
    auto* listener = New<Listener>(&CCollaborator::ICollaborator);
    listener->DependUpon(Telnet());
    Run(Telnet(), [&](guitest::DialogScript& s) -> std::vector<Action> {
        return {s.Type(CServerOptionsDialog::kPortItem, std::to_string(second)), s.Click(CServerOptionsDialog::kOKItem)};
    });
    EXPECT_TRUE(Telnet()->IsListening());
    EXPECT_EQ(Telnet()->GetPortNumber(), second);
    EXPECT_EQ(listener->heard, 1);
    EXPECT_EQ(UInt16(settings.Prefs()->GetPrefShort(CTelnetServer::kPrefTelnetPort)), second);
    listener->Dispose();

    Run(Web(), [&](guitest::DialogScript& s) -> std::vector<Action> {
        return {s.Click(CServerOptionsDialog::kSecureItem), s.Click(CServerOptionsDialog::kOKItem)};
    });
    EXPECT_FALSE(Web()->IsListening());
    EXPECT_EQ(Web()->GetPortNumber(), 443);
    EXPECT_TRUE(Web()->IsSecureServer());
    EXPECT_TRUE(settings.Prefs()->GetPrefBoolean(CWebServer::kPrefWebSecure));
}

// The log pop-up lists the ordinary logs and shows the one that takes the
// server's lines; OK moves the server's flag to the log chosen, away from
// every other, and "None" takes it from every log.
TEST_F(ServerOptions, TheLogPopupMovesTheServersFlag) {
    auto* webLog = New<CEventLogFile>([](CEventLogFile* l) { l->IEventLogFile("Web Log"_p, 0); });
    gEventLogList->AddEventLog(webLog);
    CEventLogFile* eventLog = logs.Find("Event Log");
    const UInt32 http = CEventLogFile::kHttpKind;
    ASSERT_NE(eventLog->GetFlags() & http, 0u);
    struct Case {
        const char* name;
        const char* choose;  // nullptr: None
        Boolean inEventLog, inWebLog;
    };
    const Case cases[] = {{"to the web log", "Web Log", FALSE, TRUE},
                          {"back to the event log", "Event Log", TRUE, FALSE},
                          {"none", nullptr, FALSE, FALSE}};
    // A second log holding the flag (from older settings) loses it too.
    webLog->SetOneFlag(http);
    std::vector<std::string> items;
    std::string shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(Web(), [&](guitest::DialogScript& s) -> std::vector<Action> {
            return {[&] {
                        LogPopup(&items, &shown);
                        if (c.choose)
                            Sheet()->SetItemPopupStr(CServerOptionsDialog::kEventLogItem, MakeP(c.choose).data(),
                                                     CServerOptionsDialog::kFixedPopupItems);
                        else
                            Sheet()->SetItemPopup(CServerOptionsDialog::kEventLogItem,
                                                  CServerOptionsDialog::kNonePopupItem);
                    },
                    s.Click(CServerOptionsDialog::kOKItem)};
        });
        EXPECT_EQ(items, (std::vector<std::string>{"New Log File...", "-", "None", "-", "Event Log", "Web Log"}));
        EXPECT_EQ((eventLog->GetFlags() & http) != 0, c.inEventLog);
        EXPECT_EQ((webLog->GetFlags() & http) != 0, c.inWebLog);
    }
    EXPECT_EQ(shown, "Event Log") << "the last run opened on the log that held the flag";
    EXPECT_EQ(gEventLogList->FindEventLogFlags(http), nullptr);
}

// "New Log File..." opens the preferences on their log files page; the
// pop-up then lists the log made there and still shows the one that takes
// the server's lines.
TEST_F(ServerOptions, NewLogFileOpensTheLogPageAndTheNewLogIsListed) {
    SInt16 page = 0;
    std::vector<std::string> items;
    std::string shown;
    Run(Telnet(), [&](guitest::DialogScript& s) -> std::vector<Action> {
        // From "Event Log" up past "None" to the first item; the
        // separators are passed over.
        return {[&] {
                    qttest::AnswerNextMenuByKeys({qttest::kKeyUp, qttest::kKeyUp, qttest::kKeyReturn});
                    s.Click(CServerOptionsDialog::kEventLogItem)();
                },
                [&] {
                    auto* prefs = dynamic_cast<CPreferencesDialog*>(FrontDialog());
                    ASSERT_NE(prefs, nullptr);
                    page = prefs->GetCategoryID();
                    // The page's table adds to the live list at once.
                    gEventLogList->AddEventLog(
                        New<CEventLogFile>([](CEventLogFile* l) { l->IEventLogFile("Telnet Log"_p, 0); }));
                },
                s.Click(CPreferencesDialog::kOKItem),
                [&] { LogPopup(&items, &shown); },
                s.Click(CServerOptionsDialog::kCancelItem)};
    });
    EXPECT_EQ(page, 3);
    EXPECT_EQ(items, (std::vector<std::string>{"New Log File...", "-", "None", "-", "Event Log", "Telnet Log"}));
    EXPECT_EQ(shown, "Event Log");
}

// "Edit CSR..." of the web server's sheet opens the certificate request
// over the sheet; cancelled, the sheet is in front again.
TEST_F(ServerOptions, EditCSROpensTheCertificateRequest) {
    bool request = false, sheetAgain = false;
    Run(Web(), [&](guitest::DialogScript& s) -> std::vector<Action> {
        return {s.Click(CServerOptionsDialog::kEditCSRItem),
                [&] { request = dynamic_cast<CCertificateRequestDialog*>(FrontDialog()) != nullptr; },
                s.Click(CCertificateRequestDialog::kCancelItem),
                [&] { sheetAgain = Sheet() != nullptr; },
                s.Click(CServerOptionsDialog::kCancelItem)};
    });
    EXPECT_TRUE(request);
    EXPECT_TRUE(sheetAgain);
}

// A rule that an earlier one covers can never decide: its row is drawn in
// grey (no dark pixel in its text), the others in black.
TEST_F(ServerOptions, ARuleAnEarlierOneCoversIsDimmed) {
    SetRules(Web()->GetServerAccessList(),
             {{kDeny, "10.0.0.1"}, {kAllow, "10.*.*.*"}, {kAllow, "*.*.*.*"}, {kDeny, "192.168.1.1"}});
    std::vector<int> dark;
    Run(Web(), [&](guitest::DialogScript& s) -> std::vector<Action> {
        return {[&] {
                    Sheet()->GetWindow()->Update();
                    auto* canvas = static_cast<XCanvasWindow*>(Sheet()->GetWindow()->GetWindowPtr());
                    for (SInt32 row = 0; row < 4; ++row) {
                        const Rect r = RowRect(row);
                        int count = 0;
                        for (SInt16 v = r.top; v < r.bottom; ++v)
                            for (SInt16 h = SInt16(r.left + CStreamAccessTable::kAccessLeft); h < r.left + 160; ++h) {
                                const RGBColor c = qttest::ShownPixel(canvas, h, v);
                                if (c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000) ++count;
                            }
                        dark.push_back(count);
                    }
                },
                s.Click(CServerOptionsDialog::kCancelItem)};
    });
    ASSERT_EQ(dark.size(), 4u);
    EXPECT_GT(dark[0], 20);
    EXPECT_GT(dark[1], 20) << "a wider rule below a narrower one still decides";
    EXPECT_GT(dark[2], 20);
    EXPECT_EQ(dark[3], 0) << "below allow *.*.*.*";
}

// A rule pressed and dragged onto the row above moves there, and the
// order is what OK hands over.
TEST_F(ServerOptions, ARuleDraggedAboveAnotherMovesThere) {
    SetRules(Web()->GetServerAccessList(), {{kDeny, "*.*.*.*"}, {kAllow, "127.0.0.1"}, {kAllow, "127.0.0.2"}});
    Rules afterDrag;
    Run(Web(), [&](guitest::DialogScript& s) -> std::vector<Action> {
        return {ClickRow(s, 0),
                [&] {
                    const Rect from = RowRect(2), to = RowRect(0);
                    qttest::PressMoveRelease(s.scenario.Canvas(), SInt16(from.left + 90),
                                             SInt16((from.top + from.bottom) / 2), SInt16(to.left + 90),
                                             SInt16((to.top + to.bottom) / 2));
                },
                [&] { afterDrag = Copy(); }, s.Click(CServerOptionsDialog::kOKItem)};
    });
    EXPECT_EQ(afterDrag, (Rules{"ALLOW 127.0.0.2", "DENY *.*.*.*", "ALLOW 127.0.0.1"}));
    EXPECT_EQ(Shown(Web()->GetServerAccessList()), afterDrag);
}

// Ctrl+C on two selected rows puts their text on the clipboard byte for
// byte; Ctrl+V in another server's sheet replaces that server's whole
// list by them.
TEST_F(ServerOptions, CopyAndPasteThroughTheKeyboardWhileTheSheetIsUp) {
    CStreamAccessList* webList = Web()->GetServerAccessList();
    SetRules(webList, {{kAllow, "10.1.2-9.*"}, {kDeny, "*.*.*.*"}, {kDeny, "192.168.1.5"}});
    ASSERT_TRUE(webList->AddPermission(kAllow, "10.0.0.1"_p, TRUE, kGroup, "R&D's"_p, FALSE));
    Run(Web(), [&](guitest::DialogScript& s) -> std::vector<Action> {
        return {ClickRow(s, 0), ClickRow(s, 3, qttest::kCtrl), s.Key('C', qttest::kCtrl),
                s.Click(CServerOptionsDialog::kCancelItem)};
    });
    EXPECT_EQ(ClipboardText(),
              "<accesslist>\r"
              "\t<access allow='true' address='10.1.2-9.*'/>\r"
              "\t<access allow='true' address='10.0.0.1' user='R&amp;D&apos;s' usertype='group'/>\r"
              "</accesslist>\r");

    SetRules(Telnet()->GetServerAccessList(), {{kAllow, "127.0.0.1"}, {kAllow, "127.0.0.2"}, {kDeny, "*.*.*.*"}});
    Rules pasted;
    Run(Telnet(), [&](guitest::DialogScript& s) -> std::vector<Action> {
        return {ClickRow(s, 1), s.Key('V', qttest::kCtrl), [&] { pasted = Copy(); },
                s.Click(CServerOptionsDialog::kOKItem)};
    });
    EXPECT_EQ(pasted, (Rules{"ALLOW 10.1.2-9.*", "ALLOW 10.0.0.1 R&D's"}));
    EXPECT_EQ(Shown(Telnet()->GetServerAccessList()), pasted);
}

// Paste takes text from any program: a whole document replaces the list
// (one without rules leaves none, which refuses everyone); text that is
// no whole document is refused with a beep and changes nothing.
TEST_F(ServerOptions, PasteReplacesTheListOrRefusesMalformedText) {
    const struct {
        const char* name;
        std::string text;
        Rules rules;
        Boolean beeps;
    } cases[] = {
        {"rules", "<accesslist><access allow=\"false\" address=\"10.0.0.*\"/></accesslist>", {"DENY 10.0.0.*"}, FALSE},
        {"no rules", "<accesslist></accesslist>", {}, FALSE},
        {"plain text", "just words", {}, FALSE},
        {"a broken tag", "<accesslist><access allow='true' address='1.2.3.4' <</accesslist>",
         {"ALLOW 127.0.0.1"}, TRUE},
        {"cut inside a tag", "<accesslist><access allow='true' address='1.2.3.4'", {"ALLOW 127.0.0.1"}, TRUE},
        {"an overlong value", "<accesslist><access address='" + std::string(300, '1') + "'/></accesslist>",
         {"ALLOW 127.0.0.1"}, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRules(Web()->GetServerAccessList(), {{kAllow, "127.0.0.1"}});
        Rules after;
        Boolean denyAll = FALSE;
        UInt32 beeps = 0;
        Run(Web(), [&](guitest::DialogScript& s) -> std::vector<Action> {
            return {[&] {
                        PutClipboardText(c.text);
                        beeps = SysBeepCount();
                    },
                    ClickRow(s, 0), s.Key('V', qttest::kCtrl),
                    [&] {
                        after = Copy();
                        beeps = SysBeepCount() - beeps;
                    },
                    s.Click(CServerOptionsDialog::kOKItem)};
        });
        EXPECT_EQ(after, c.rules);
        EXPECT_EQ(beeps > 0, c.beeps);
        denyAll = Web()->GetServerAccessList()->IsDenyAll();
        EXPECT_EQ(denyAll, c.rules.empty() || c.rules[0][0] == 'D');
    }
}

}  // namespace
