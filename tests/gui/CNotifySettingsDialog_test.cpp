// The notification settings dialog over a real recipient list, sound
// database and modem paging settings in a temporary settings folder: the
// pager id's parts, what OK stores and Cancel leaves, the modem page
// without subscribers, the pages whose software this system lacks, and
// the sound tests through a recording sound command.
#include "CNotifySettingsDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CAppleEventNotifier.h"
#include "CApplication.h"
#include "CDesktop.h"
#include "CEmailMesgDialog.h"
#include "CModemPageServer.h"
#include "CNotifyUserList.h"
#include "CPagerNotifier.h"
#include "CPagerTargetDialog.h"
#include "CPopUpControl.h"
#include "CRadioPagerNotifier.h"
#include "CSMTPMailNotifier.h"
#include "CSNMPTrapNotifier.h"
#include "CSoundDatabase.h"
#include "CSoundNotifier.h"
#include "CUser.h"
#include "CVariableText.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "UCarbon.h"
#include "XSoundPlayer.h"
#include "support/DialogKit.h"
#include "support/QtTestFileDialog.h"
#include "CMailServer.h"
#include "CPreferencesDialog.h"
#include "support/PreferenceOwners.h"

namespace {

using NSD = CNotifySettingsDialog;

CDialogDirector* NotifyFrontDirector() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CDialogDirector*>(window->GetSupervisor()) : nullptr;
}
NSD* NotifyFront() { return dynamic_cast<NSD*>(NotifyFrontDirector()); }

std::string NotifyPopupText(CDialogDirector* d, SInt16 item) {
    Str255 text;
    static_cast<CGenericDLOGDirector*>(d)->GetItemPopupStr(item, text);
    return tqtest::P(text);
}

class NotifySettingsDialog : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        users = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
        itsUserList = gUserList;
        gUserList = users;
        sounds = New<CSoundDatabase>(&CSoundDatabase::ISoundDatabase, folder.Item("Sounds"));
        itsSounds = gSoundDatabase;
        gSoundDatabase = sounds;
        modems = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
        itsModems = gModemPageServer;
        gModemPageServer = modems;
        CSoundNotifier::SetSoundOn(TRUE);
        itsSoundCommand = XSoundPlayer::GetCommand();
        XSoundPlayer::SetCommand("");
    }
    void TearDown() override {
        XSoundPlayer::Stop();
        XSoundPlayer::SetCommand(itsSoundCommand);
        CSoundNotifier::SetSoundOn(TRUE);
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
        gModemPageServer = itsModems;
        CObject::ForgetCObject(&modems);
        gSoundDatabase = itsSounds;
        CObject::ForgetCObject(&sounds);
        gUserList = itsUserList;
        CObject::ForgetCObject(&users);
    }
    CUser* AddUser(const char* name) {
        CUser* user = users->NewUser(tqtest::MakeP(name).data());
        users->AddUser(user);
        return user;
    }
    // The dialog on the recipient under a script, in an application of
    // its own; the entry's answer.
    Boolean Edit(CUser* user, Boolean isNew,
                 std::function<std::vector<guitest::DialogScript::Action>(guitest::DialogScript&)> actions) {
        CObject::ForgetCObject(&app);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQns"));
        Boolean result = !FALSE;
        guitest::DialogScript script(NotifyFrontDirector);
        script.Run(app, [&] { result = NSD::ChooseNotifySettings(user, isNew); }, actions(script));
        return result;
    }
    // The method's page shown, as the pop-up chooses it.
    static guitest::DialogScript::Action ShowMethod(SInt16 method) {
        return [method] {
            NotifyFront()->SetItemPopup(NSD::kMethodItem, NSD::ItemOfMethod(method));
            NotifyFront()->DoCommand(CMultiOptionDialog::cmdCategoryChanged);
        };
    }
    // The recipient list as the preferences hold it.
    std::string StoredList() {
        Handle h = gPrefs->GetPrefHandle(CNotifyUserList::kPrefUserListXML);
        if (!h) return "";
        std::string text(*h, size_t(XGetHandleSize(h)));
        XDisposeHandle(h);
        return text;
    }

    guitest::PreferenceOwners owners;
    tqtest::SettingsFolder& folder = owners.settings;
    CApplication* app = nullptr;
    CNotifyUserList* users = nullptr;
    CSoundDatabase* sounds = nullptr;
    CModemPageServer* modems = nullptr;
    CUserList* itsUserList = nullptr;
    CSoundDatabase* itsSounds = nullptr;
    CModemPageServer* itsModems = nullptr;
    std::string itsSoundCommand;
};

// A sound command that appends its two arguments as a line to a file.
struct RecordingSoundCommand {
    explicit RecordingSoundCommand(const tqtest::TempDir& dir)
        : script(dir.File("record.sh")), out(dir.File("played.txt")) {
        tqtest::WriteFileBytes(script, "#!/bin/sh\necho \"$1 $2\" >> '" + out + "'\n");
        chmod(script.c_str(), 0755);
        XSoundPlayer::SetCommand(script);
    }
    std::vector<std::string> Lines() const {
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Waits until that many lines were written (the bound only ends a
    // failing wait: a loaded machine may take long).
    std::vector<std::string> WaitFor(size_t count) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (Lines().size() < count && std::chrono::steady_clock::now() < end) {
            XSoundPlayer::Reap();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Lines();
    }
    std::string script, out;
};

}  // namespace

// The pager id splits at its last "@" and then at the last ":" after it;
// without ":" the port is 444, without "@" the whole id is the id. Joined
// again always with "@" and ":".
TEST_F(NotifySettingsDialog, ThePagerIDSplitsAtTheLastAtAndColon) {
    const struct {
        const char* stored;
        const char* id;
        const char* server;
        SInt32 port;
        const char* joined;
    } rows[] = {
        {"4711@snpp.example:7777", "4711", "snpp.example", 7777, "4711@snpp.example:7777"},
        {"ops@night@snpp.example:444", "ops@night", "snpp.example", 444, "ops@night@snpp.example:444"},
        {"4711@snpp.example", "4711", "snpp.example", 444, "4711@snpp.example:444"},
        {"4711", "4711", "", 444, "4711@:444"},
        {"a:b@host:1:2", "a:b", "host:1", 2, "a:b@host:1:2"},
        {"", "", "", 444, "@:444"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        Str255 id, server, joined;
        SInt32 port = 0;
        NSD::SplitPagerID(tqtest::MakeP(row.stored).data(), id, server, &port);
        EXPECT_EQ(tqtest::P(id), row.id);
        EXPECT_EQ(tqtest::P(server), row.server);
        EXPECT_EQ(port, row.port);
        NSD::JoinPagerID(id, server, port, joined);
        EXPECT_EQ(tqtest::P(joined), row.joined);
    }
}

// OK stores the name, the method of the page shown, every page's edits
// and the schedule in the recipient, and writes the list to the
// preferences at once; Cancel leaves the recipient as it was. The trap
// community (not copied with the notifier) round-trips too.
TEST_F(NotifySettingsDialog, OKStoresEveryPageAndCancelNothing) {
    CUser* user = AddUser("Night shift");
    user->GetNetworkPagerInfo()->SetPagerID("ops@night@snpp.example:7777"_p);
    user->GetTrapInfo()->SetCommunity("nightowl"_p);
    std::string shownID, shownServer;
    SInt32 shownPort = 0;
    EXPECT_TRUE(Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {s.Type(NSD::kNameItem, "Night desk"),
                s.Type(NSD::kMailAddressItem, "ops@example.org"),
                ShowMethod(CUser::kMethodNetworkPager),
                [&] {
                    Str255 text;
                    NotifyFront()->GetItemText(NSD::kPagerIDItem, text);
                    shownID = tqtest::P(text);
                    NotifyFront()->GetItemText(NSD::kPagerServerItem, text);
                    shownServer = tqtest::P(text);
                    shownPort = NotifyFront()->GetItemNumericText(NSD::kPagerPortItem);
                },
                s.Type(NSD::kPagerServerItem, "pager.example"),
                ShowMethod(CUser::kMethodTrap),
                s.Type(NSD::kTrapAddressItem, "10.1.2.3"),
                s.Type(NSD::kTrapCommunityItem, "dayowl"),
                s.Click(NSD::kOKItem)};
    }));
    EXPECT_EQ(shownID, "ops@night");
    EXPECT_EQ(shownServer, "snpp.example");
    EXPECT_EQ(shownPort, 7777);
    Str255 text;
    user->GetName(text);
    EXPECT_EQ(tqtest::P(text), "Night desk");
    EXPECT_EQ(user->GetNotifyMethod(), CUser::kMethodTrap);
    user->GetEmailInfo()->GetEmailAddress(text);
    EXPECT_EQ(tqtest::P(text), "ops@example.org");
    user->GetNetworkPagerInfo()->GetPagerID(text);
    EXPECT_EQ(tqtest::P(text), "ops@night@pager.example:7777");
    user->GetTrapInfo()->GetAddressStr(text);
    EXPECT_EQ(tqtest::P(text), "10.1.2.3");
    user->GetTrapInfo()->GetCommunity(text);
    EXPECT_EQ(tqtest::P(text), "dayowl");
    const std::string stored = StoredList();
    EXPECT_NE(stored.find("Night desk"), std::string::npos) << stored;
    EXPECT_NE(stored.find("ops@example.org"), std::string::npos) << stored;

    EXPECT_FALSE(Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {s.Type(NSD::kNameItem, "Somebody else"), ShowMethod(CUser::kMethodEmail),
                s.Type(NSD::kMailAddressItem, "nobody@example.org"), s.Click(NSD::kCancelItem)};
    }));
    user->GetName(text);
    EXPECT_EQ(tqtest::P(text), "Night desk");
    EXPECT_EQ(user->GetNotifyMethod(), CUser::kMethodTrap);
    user->GetEmailInfo()->GetEmailAddress(text);
    EXPECT_EQ(tqtest::P(text), "ops@example.org");
}

// The name: blanks only (1010) and another recipient's name in other case
// (1009) keep the dialog on the field; the recipient's own name is taken.
// A new recipient's dialog hides Show Responsibilities, an edit shows it.
TEST_F(NotifySettingsDialog, BlankAndTakenNamesAreRefused) {
    AddUser("Day shift");
    CUser* user = AddUser("Night shift");
    guitest::AlertHook alerts;
    Boolean responsibilitiesShown = FALSE;
    EXPECT_TRUE(Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] { responsibilitiesShown = NotifyFront()->FindViewByID(NSD::kResponsibilitiesItem)->IsVisible(); },
                s.Type(NSD::kNameItem, "   "), s.Click(NSD::kOKItem), s.Type(NSD::kNameItem, "DAY SHIFT"),
                s.Click(NSD::kOKItem), s.Type(NSD::kNameItem, "Night shift"), s.Click(NSD::kOKItem)};
    }));
    EXPECT_TRUE(responsibilitiesShown);
    ASSERT_EQ(alerts.Lists(), (std::vector<SInt16>{NSD::kInvalidNameAlert, NSD::kDuplicateNameAlert}));
    EXPECT_EQ(alerts.alerts[1].message, "A user named \xD2" "DAY SHIFT\xD3 already exists. Please choose a different name.");

    CUser* fresh = users->NewUser("New User"_p);
    Boolean freshShown = TRUE;
    EXPECT_FALSE(Edit(fresh, TRUE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] { freshShown = NotifyFront()->FindViewByID(NSD::kResponsibilitiesItem)->IsVisible(); },
                s.Click(NSD::kCancelItem)};
    }));
    EXPECT_FALSE(freshShown);
    fresh->Dispose();
}

// Without modem paging subscribers the pop-up shows "Edit List...", a
// separator and "None", and "None" becomes the working pager id (kept on
// OK). With subscribers the stored one is chosen and its service shown.
TEST_F(NotifySettingsDialog, TheModemPageListsTheSubscribers) {
    CUser* user = AddUser("Pager");
    user->SetNotifyMethod(CUser::kMethodModemPager);
    std::vector<std::string> items;
    EXPECT_TRUE(Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] {
                    auto* popup = dynamic_cast<CPopUpControl*>(NotifyFront()->FindViewByID(NSD::kModemSubscriberItem));
                    for (SInt16 n = 1; popup && n <= popup->GetNumItems(); ++n) {
                        Str255 text;
                        popup->GetPopupItem(n, text);
                        items.push_back(tqtest::P(text));
                    }
                },
                s.Click(NSD::kOKItem)};
    }));
    EXPECT_EQ(items, (std::vector<std::string>{"Edit List...", "-", "None"}));
    Str255 id;
    user->GetModemPagerInfo()->GetPagerID(id);
    EXPECT_EQ(tqtest::P(id), "None");

    const char xml[] =
        "<modempagesettings><modempageservice id='17' name='Skytel' databits='7' parity='1' stopbits='1' "
        "baud='9600' phone='5550100' password='' modeminit='' deviceid=''/>"
        "<modempageuser id='3' name='Alice' service='17' pagerid='111'/>"
        "<modempageuser id='4' name='Bob' service='0' pagerid='222'/></modempagesettings>";
    modems->LoadPrefsXML(xml, SInt32(sizeof xml - 1));
    user->GetModemPagerInfo()->SetPagerID("Alice"_p);
    std::string chosen, service;
    EXPECT_TRUE(Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] {
                    chosen = NotifyPopupText(NotifyFront(), NSD::kModemSubscriberItem);
                    Str255 text;
                    NotifyFront()->GetItemText(NSD::kModemServiceItem, text);
                    service = tqtest::P(text);
                },
                s.Click(NSD::kOKItem)};
    }));
    EXPECT_EQ(chosen, "Alice");
    EXPECT_EQ(service, "Skytel");
}

// The Apple-event page's path field chooses the application on a click,
// as Set... does; OK makes it the recipient's. Opened again, the field
// shows it.
TEST_F(NotifySettingsDialog, AClickInTheApplicationFieldChoosesIt) {
    CUser* user = AddUser("Script");
    const std::string app = folder.Item("notify-app");
    tqtest::WriteFileBytes(app, "#!/bin/sh\n");
    std::string shown;
    EXPECT_TRUE(Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {ShowMethod(CUser::kMethodAppleEvent), [&] { qttest::AnswerNextFileDialog(app.c_str()); },
                s.Click(NSD::kAppItem), s.Click(NSD::kOKItem)};
    }));
    Handle alias = user->GetAppleEventInfo()->GetAlias();
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(std::string(*alias, size_t(XGetHandleSize(alias))), app);
    EXPECT_FALSE(Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {ShowMethod(CUser::kMethodAppleEvent),
                [&] {
                    Str255 text;
                    NotifyFront()->GetItemText(NSD::kAppItem, text);
                    shown = tqtest::P(text);
                },
                s.Click(NSD::kCancelItem)};
    }));
    EXPECT_EQ(shown, app);
}

// The methods whose software this system lacks keep their pages: their
// tests say what is missing (1015, 7005); the pager target dialog offers
// no remote servers, and a chosen local one answers no names (7006)
// while its signature still reaches the recipient on OK.
TEST_F(NotifySettingsDialog, PagesOfMissingSoftwareRoundTrip) {
    CUser* user = AddUser("Script");
    guitest::AlertHook alerts;
    Boolean remoteEnabled = TRUE;
    NSD* settings = nullptr;
    EXPECT_TRUE(Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] { settings = NotifyFront(); },
                ShowMethod(CUser::kMethodAppleEvent),
                s.Click(NSD::kTestItem),
                ShowMethod(CUser::kMethodMacPager),
                s.Click(NSD::kTestItem),
                s.Type(NSD::kMacPagerSubscriberItem, "Alice"),
                s.Click(NSD::kMacPagerSetItem),
                [&] {
                    auto* popup = dynamic_cast<CPopUpControl*>(
                        NotifyFrontDirector()->FindViewByID(CPagerTargetDialog::kServerItem));
                    remoteEnabled =
                        !popup || UCarbon::IsMenuItemEnabled(popup->GetMenuHandle(), CPagerTargetDialog::kNotifyRemoteItem) ||
                        UCarbon::IsMenuItemEnabled(popup->GetMenuHandle(), CPagerTargetDialog::kPageNowRemoteItem);
                    static_cast<CGenericDLOGDirector*>(NotifyFrontDirector())
                        ->SetItemPopup(CPagerTargetDialog::kServerItem, CPagerTargetDialog::kNotifyLocalItem);
                    NotifyFrontDirector()->DoCommand(CPagerTargetDialog::cmdChangePageServer);
                },
                s.Click(CPagerTargetDialog::kOKItem),
                // OK of the settings, which the closing target dialog may
                // still keep from clicks.
                [&] { settings->SimulateClick(CDialogDirector::cmdOK); }};
    }));
    EXPECT_FALSE(remoteEnabled);
    EXPECT_EQ(alerts.Lists(),
              (std::vector<SInt16>{NSD::kNoAppAlert, NSD::kNoPagingSoftwareAlert, CPagerTargetDialog::kServerErrorAlert}));
    EXPECT_EQ(alerts.alerts[2].texts[1], "-600");
    EXPECT_EQ(user->GetNotifyMethod(), CUser::kMethodMacPager);
    EXPECT_EQ(user->GetMacPagerInfo()->GetServerSignature(), UInt32(CPagerTargetDialog::kNotifySignature));
    Str255 subscriber;
    user->GetMacPagerInfo()->GetSubscriber(subscriber);
    EXPECT_EQ(tqtest::P(subscriber), "Alice");
}

// A mail test without a sender says so (1014), opens the preferences on
// their e-mail page in front of the dialog, and comes back; with no mail
// server it is 1012 first.
TEST_F(NotifySettingsDialog, AMailTestWithoutASenderOpensTheMailPreferences) {
    CUser* user = AddUser("Mail");
    user->GetEmailInfo()->SetEmailAddress("ops@example.org"_p);
    guitest::AlertHook alerts;
    std::vector<SInt16> prefsPages;
    // Each run: Test Notification, the preferences in front, their Cancel,
    // and OK of the settings (which the closing preferences may still keep
    // from clicks).
    for (int run = 0; run < 2; ++run) {
        if (run == 1) gMailServer->SetMailServerAddr("127.0.0.1"_p);
        NSD* settings = nullptr;
        EXPECT_TRUE(Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {[&] { settings = NotifyFront(); },
                    s.Click(NSD::kTestItem),
                    [&] {
                        auto* prefs = dynamic_cast<CPreferencesDialog*>(NotifyFrontDirector());
                        prefsPages.push_back(prefs ? prefs->GetDITLid() : 0);
                    },
                    s.Click(CPreferencesDialog::kCancelItem),
                    [&] { settings->SimulateClick(CDialogDirector::cmdOK); }};
        }));
    }
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{1012, 1014}));
    EXPECT_EQ(prefsPages, (std::vector<SInt16>{CPreferencesDialog::kEmailPage, CPreferencesDialog::kEmailPage}));
}

// The mail message editor, opened by the mail page's Edit Message, shows
// the recipient's message and subject in their shown forms; what is typed
// there and confirmed reaches the recipient with the settings' OK, in the
// stored form. Cancelled in the editor, or the settings cancelled after
// it, the recipient keeps both.
TEST_F(NotifySettingsDialog, TheMailMessageEditorLoadsAndSavesTheRecipientsTexts) {
    constexpr SInt16 kEditMessageItem = 103;
    const struct {
        const char* name;
        SInt16 editorEnd;
        SInt16 end;
        bool changed;
    } rows[] = {
        {"confirmed", CEmailMesgDialog::kEmailOKItem, NSD::kOKItem, true},
        {"cancelled in the editor", CEmailMesgDialog::kEmailCancelItem, NSD::kOKItem, false},
        {"settings cancelled", CEmailMesgDialog::kEmailOKItem, NSD::kCancelItem, false},
    };
    const auto text = [](Handle h) { return h ? std::string(*h, size_t(XGetHandleSize(h))) : std::string("(none)"); };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CUser* user = AddUser(row.name);
        const std::string message = "${EVENT} at ${ADDRESS}", subject = "${EVENT}";
        user->GetEmailInfo()->SetEmailMessage(XNewHandle(message.data(), SInt32(message.size())));
        user->GetEmailInfo()->SetEmailSubject(XNewHandle(subject.data(), SInt32(subject.size())));
        std::string shownBody, shownSubject;
        Boolean backInSettings = FALSE;
        Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {s.Click(kEditMessageItem),
                    [&] {
                        auto* editor = dynamic_cast<CEmailMesgDialog*>(NotifyFrontDirector());
                        ASSERT_NE(editor, nullptr) << "the message editor";
                        shownBody = text(editor->GetVariableText()->GetTextHandle());
                        shownSubject = text(editor->GetSubjectText()->GetTextHandle());
                    },
                    s.Type(CEmailMesgDialog::kBodyItem, "<Device Address> went <Event>"),
                    s.Type(CEmailMesgDialog::kSubjectItem, "Alert: <Event>"),
                    s.Click(row.editorEnd),
                    [&] { backInSettings = NotifyFront() != nullptr; },
                    s.Click(row.end)};
        });
        EXPECT_EQ(shownBody, "<Event> at <Device Address>");
        EXPECT_EQ(shownSubject, "<Event>");
        EXPECT_TRUE(backInSettings);
        CSMTPMailNotifier* mail = user->GetEmailInfo();
        EXPECT_EQ(text(mail->GetEmailMessage()), row.changed ? "${ADDRESS} went ${EVENT}" : message);
        EXPECT_EQ(text(mail->GetEmailSubject()), row.changed ? "Alert: ${EVENT}" : subject);
    }
}

// Choosing a sound's volume plays that sound at once at that volume
// through the sound command, also right after another test; the page's
// test plays the down sound; sounds turned off ask first (Cancel: nothing
// plays; OK: sounds on, and it plays). A name that is not valid stops the
// test before anything plays.
TEST_F(NotifySettingsDialog, SoundTestsPlayThroughTheSoundCommand) {
    tqtest::TempDir dir;
    RecordingSoundCommand recorder(dir);
    CUser* user = AddUser("Loud");
    user->SetNotifyMethod(CUser::kMethodSound);
    user->GetSoundInfo()->SetSound(CSoundNotifier::kWarning, "Yahoo!"_p);
    guitest::AlertHook alerts({2, 1});
    std::vector<std::string> afterVolume, afterTest, afterCancel, afterOK, afterInvalid;
    const std::string folderSounds = folder.Item("Sounds");
    EXPECT_TRUE(Edit(user, FALSE, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] {
                    NotifyFront()->SetItemPopup(NSD::kVolumeWarningItem, 3);
                    NotifyFront()->DoCommand(NSD::cmdTestWarningSound);
                    afterVolume = recorder.WaitFor(1);
                },
                [&] {
                    NotifyFront()->SetItemPopup(NSD::kVolumeDownItem, 7);
                    NotifyFront()->DoCommand(NSD::cmdTestNotification);
                    afterTest = recorder.WaitFor(2);
                },
                [&] {
                    CSoundNotifier::SetSoundOn(FALSE);
                    NotifyFront()->DoCommand(NSD::cmdTestDownSound);
                    afterCancel = recorder.Lines();
                },
                [&] {
                    NotifyFront()->DoCommand(NSD::cmdTestDownSound);
                    afterOK = recorder.WaitFor(3);
                },
                s.Type(NSD::kNameItem, " "),
                [&] {
                    NotifyFront()->DoCommand(NSD::cmdTestNotification);
                    afterInvalid = recorder.Lines();
                },
                s.Type(NSD::kNameItem, "Loud"),
                s.Click(NSD::kOKItem)};
    }));
    const std::string warning = folderSounds + "/Yahoo!.au " + std::to_string(CSoundNotifier::NormalizeVolume(3));
    const std::string down = folderSounds + "/Klaxon.au " + std::to_string(CSoundNotifier::NormalizeVolume(7));
    EXPECT_EQ(afterVolume, (std::vector<std::string>{warning}));
    EXPECT_EQ(afterTest, (std::vector<std::string>{warning, down}));
    EXPECT_EQ(afterCancel, afterTest);
    EXPECT_EQ(afterOK, (std::vector<std::string>{warning, down, down}));
    EXPECT_EQ(afterInvalid, afterOK);
    EXPECT_TRUE(CSoundNotifier::IsSoundOn());
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{NSD::kSoundsOffAlert, NSD::kSoundsOffAlert, NSD::kInvalidNameAlert}));
    EXPECT_EQ(user->GetSoundInfo()->GetVolume(CSoundNotifier::kWarning), 3);
    EXPECT_EQ(user->GetSoundInfo()->GetVolume(CSoundNotifier::kDown), 7);
}
