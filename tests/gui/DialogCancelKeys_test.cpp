// Escape and Ctrl+. over every dialog that has a Cancel button, each run
// through its entry as a user meets it, the key typed as the dialog opens
// (into whichever item the dialog gave the keyboard): the dialog ends, and
// its entry answers as for a click on Cancel. Dialogs whose code makes a
// field or table of its own (the comment and the address list, the map
// picture's path) sent those keys past the window to nowhere. A table of
// the item lists that have a Cancel button keeps the rows complete.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CAckMessageDialog.h"
#include "CAddDeviceDialog.h"
#include "CAlignmentDialog.h"
#include "CAutoDiscoverDialog.h"
#include "CCertificateRequestDialog.h"
#include "CChartDataDialog.h"
#include "CChartOptionsDialog.h"
#include "CClipboard.h"
#include "CCommentDialog.h"
#include "CCommunityDialog.h"
#include "CConnectToRemoteDialog.h"
#include "CDLOGDialog.h"
#include "CEditAddressDialog.h"
#include "CEditGroupDialog.h"
#include "CEditSubnetDialog.h"
#include "CEditUserDialog.h"
#include "CEmailMesgDialog.h"
#include "CEventLogFileDialog.h"
#include "CFindDialog.h"
#include "CIconDatabase.h"
#include "CIconDialog.h"
#include "CImportDeviceDialog.h"
#include "CLicenseAndWarrantyDialog.h"
#include "CLinkSpeedDialog.h"
#include "CMapSettingsDialog.h"
#include "CModemPageServer.h"
#include "CNetwork.h"
#include "CNetworkDiscoveryDialog.h"
#include "CNetworkID.h"
#include "CNetworkSizeDialog.h"
#include "CNodeAddr.h"
#include "CNotifySettingsDialog.h"
#include "CNotifyUserList.h"
#include "CPagerTargetDialog.h"
#include "CPreferencesDialog.h"
#include "CProgressDialog.h"
#include "CRadioPagerNotifier.h"
#include "CRotateDialog.h"
#include "CScaleDialog.h"
#include "CServerOptionsDialog.h"
#include "CSoundDatabase.h"
#include "CStreamAccessDialog.h"
#include "CStripChartFrame.h"
#include "CStripChartPane.h"
#include "CStripChartWindow.h"
#include "CTCPProbeDialog.h"
#include "CTelnetServer.h"
#include "CThresholdDialog.h"
#include "CTimeoutDialog.h"
#include "CUser.h"
#include "CUsersAndGroupsFactory.h"
#include "CUsersAndGroupsList.h"
#include "CVariableDialog.h"
#include "CWatermarkDialog.h"
#include "DNRUtil.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "UChooseDialog.h"
#include "UDialogResource.h"
#include "UString.h"
#include "UResource.h"
#include "XMemory.h"
#include "support/DialogKit.h"
#include "support/FunctionChore.h"
#include "support/LiveEventLogs.h"
#include "support/MapWithDevices.h"
#include "support/ParameterProbe.h"
#include "support/PreferenceOwners.h"
#include "support/QtTestInput.h"
#include "support/SettingsFolder.h"

namespace {

using tqtest::MakeP;

// Fills a Pascal string, whose first byte is the length. The buffer must therefore be a whole
// Str255: up to 255 characters can follow that byte. "pw" ends up as 2, 'p', 'w'.
void CancelText(unsigned char* p, const char* text) { UString::CopyCStringToP(text, p, 255); }

// Counts what a provider broadcasts (a server's settings on OK).
class CancelBroadcasts : public CCollaborator {
public:
    // Neither the provider nor the reason is looked at: one announcement of whatever kind is
    // enough for the Server Options row to tell OK from Cancel.
    void ProviderChanged(CCollaborator*, SInt32, void*) override { ++itsCount; }
    SInt32 itsCount = 0;

protected:
    // Being protected, it rules out a local variable of this type, so the row makes one with New
    // and leaves its release to a guard.
    ~CancelBroadcasts() override = default;
};

// The recipients' list and the sounds and modems a recipient's settings
// offer, for the length of one dialog.
class CancelRecipients {
public:
    // Each global is saved before it is replaced. The new objects are kept in members of their own
    // as well, so that the destructor releases these and not whatever the globals hold by then.
    explicit CancelRecipients(const std::string& soundFolder) {
        itsUsers = gUserList;
        gUserList = users = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
        itsSounds = gSoundDatabase;
        gSoundDatabase = sounds = New<CSoundDatabase>(&CSoundDatabase::ISoundDatabase, soundFolder);
        itsModems = gModemPageServer;
        gModemPageServer = modems = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
    }
    // Undoes the constructor in reverse order. Each global gets its old value back before the
    // replacement is released, so no global points at a released object in between.
    ~CancelRecipients() {
        gModemPageServer = itsModems;
        CObject::ForgetCObject(&modems);
        gSoundDatabase = itsSounds;
        CObject::ForgetCObject(&sounds);
        gUserList = itsUsers;
        CObject::ForgetCObject(&users);
    }
    // A copy would put the globals back and release the same three objects a second time.
    CancelRecipients(const CancelRecipients&) = delete;
    CancelRecipients& operator=(const CancelRecipients&) = delete;

    // Public because the Notification Settings row adds its recipient to this list before it opens
    // the dialog.
    CNotifyUserList* users = nullptr;

private:
    CSoundDatabase* sounds = nullptr;
    CModemPageServer* modems = nullptr;
    // The saved pointers are only put back, never released here: those objects still belong to
    // whoever installed them.
    CUserList* itsUsers = nullptr;
    CSoundDatabase* itsSounds = nullptr;
    CModemPageServer* itsModems = nullptr;
};

// Runs the entry from the application's loop and types the key into the
// dialog once it shows; the entry's answer (TRUE: as for OK). A dialog the
// key leaves up fails the row, and its Cancel button ends it: once the key
// was dispatched and the program idled again, a dialog the key ends has
// gone.
Boolean TypeIntoDialog(CApplication* app, const std::function<Boolean()>& entry, SInt32 qtKey, UInt32 modifiers) {
    guitest::DialogScript script(guitest::FrontDialog);
    // Stays null until the key step runs. Until then the watch below does nothing, however long
    // the dialog takes to open.
    CDialogDirector* typedInto = nullptr;
    SInt32 idled = 0;
    // The chore holds references to the locals of this function, so it has to be cancelled and
    // released before the function returns.
    auto* watch = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([&] {
                                         CDialogDirector* front = guitest::FrontDialog();
                                         // A front dialog other than the one that got the key is
                                         // left alone, and so is the time after the dialog has
                                         // gone.
                                         if (!typedInto || front != typedInto) return;
                                         // The count goes up only on settled passes, because an
                                         // unsettled one returns before the increment. Settled
                                         // passes one and two bring it to 1 and 2 and return; the
                                         // third makes it 3 and goes on to report the failure.
                                         if (!guitest::ModalScenario::Settled()() || ++idled < 3) return;
                                         ADD_FAILURE() << "the key left the dialog up";
                                         // Cleared before the command is sent, so that further
                                         // idle passes neither report the same failure again nor
                                         // cancel twice.
                                         typedInto = nullptr;
                                         // Ends the modal run as the button would. Without it the
                                         // entry would not return and the remaining rows would
                                         // never be reached.
                                         front->DoCommand(CDialogDirector::cmdCancel);
                                     }));
    app->AssignIdleChore(watch);
    // Starts as the failing answer: an entry that throws never assigns it, so the caller's check
    // for FALSE fails too.
    Boolean answer = TRUE;
    script.Run(app,
               [&] {
                   // A row that cannot open its dialog fails, and the run
                   // still ends.
                   try {
                       // The entry blocks here while its dialog is up. The key step and the watch
                       // run from inside this call, and the answer is set only after the dialog
                       // has ended.
                       answer = entry();
                   } catch (...) {
                       ADD_FAILURE() << "the entry failed: " << XCaughtException();
                   }
               },
               {[&] {
                   // Noted before the key goes out, since the key may end the dialog at once and
                   // there would then be no front dialog to remember.
                   typedInto = guitest::FrontDialog();
                   // The key goes to the canvas and not to a chosen item, so the dialog's own
                   // routing decides where it arrives. That routing is what the rows test.
                   qttest::KeyClick(script.scenario.Canvas(), qtKey, modifiers);
               }});
    // Taken off the application first, then released, so that the application is not left holding
    // a chore that has gone.
    app->CancelIdleChore(watch);
    CObject::ForgetCObject(&watch);
    return answer;
}

// Each row runs once per key listed here, so a further key added to this table is tried on all the
// dialogs of both fixtures.
const struct CancelKey {
    const char* name;
    SInt32 key;
    UInt32 modifiers;
} kCancelKeys[] = {{"Escape", qttest::kKeyEscape, 0}, {"Ctrl+.", qttest::kKeyPeriod, qttest::kCtrl}};

// The dialogs over a map: the map's window in front, in edit mode, with
// one device.
class DialogCancelKeys : public guitest::MapWithDevices {
protected:
    void SetUp() override {
        MapWithDevices::SetUp();
        // The probe type Add Device(s) starts with, and the automatic
        // type discovery gives new devices.
        itsProbes->itsTypes[1] = {"Ping", "com.quillbay.default", kAppleTalkTransport | kIPTransport, false, false};
        itsProbes->itsTypes[8] = {"Automatic", "com.quillbay.automatic", kAppleTalkTransport | kIPTransport, false,
                                  false};
        // These two keep static state that outlives a fixture, so it is cleared both here and in
        // TearDown. The clearing is per test and not per row: all map rows run within one test and
        // share what earlier rows leave there.
        CAutoDiscoverDialog::ForgetLastChoices();
        CFindDialog::SetSearch(nullptr, nullptr);
        // No name is looked up for real.
        CNodeAddr::SetHostLookup([](unsigned char*, UInt32*) -> SInt32 { return -23046; });
    }
    void TearDown() override {
        // The lookup hook is static too. Left in place, it would answer for the tests that run
        // after this one in the same program.
        CNodeAddr::SetHostLookup(DNR_LookupAddr);
        CFindDialog::SetSearch(nullptr, nullptr);
        CAutoDiscoverDialog::ForgetLastChoices();
        MapWithDevices::TearDown();
    }

public:
    // The rows are lambdas outside the class, so they reach the map through these accessors. They
    // hold only while an entry runs, because Run drops the pointers once the program has quit.
    CTQDoc* Doc() { return doc; }
    CInterPaneUtil* Pane() { return pane; }
    CInternet* Map() { return doc->GetInternet(); }
    // Relies on Run having opened the map with its single device, "router", at index 0.
    CRouter* Device() { return devices[0]->GetRouter(); }

    // The entry in an application of its own over a new map.
    Boolean Run(const std::function<Boolean(DialogCancelKeys&)>& entry, const CancelKey& key) {
        // Each run uses up its application, since the loop ends with the program's quit. The one
        // left from SetUp or from the row before is released here, and a new one takes its place.
        CObject::ForgetCObject(&app);
        app = New<guitest::MapDocumentApp>(&guitest::MapDocumentApp::IMapDocumentApp);
        // Both globals have to follow the new application, as the one before it has just been
        // released.
        gGopher = app;
        gDaemon = app;
        Open({"router"});
        doc->GetView()->SetEditMode(TRUE);
        const Boolean answer = TypeIntoDialog(
            app,
            [&] {
                // The answer is kept so that the map can be marked unchanged before control goes
                // back to the loop. Some entries alter the map whatever the user answers, as Add
                // Network does, and quitting should find no unsaved changes to ask about.
                const Boolean a = entry(*this);
                doc->SetChanged(FALSE);
                return a;
            },
            key.key, key.modifiers);
        // The program's quit closed the map.
        doc = nullptr;
        // Like the document pointer, the pane and the devices belonged to the closed map. They are
        // dropped so that nothing later follows them, and the next run's Open starts from an empty
        // device list.
        pane = nullptr;
        devices.clear();
        return answer;
    }
};

// The dialogs of the settings: a settings folder of their own with the
// preferences' owners, no map.
class DialogCancelKeysOfSettings : public testing::Test {
protected:
    // Called for its effect alone; the result is not used.
    void SetUp() override { qttest::Source(); }
    void TearDown() override {
        // The global goes back to its earlier value before the application it points at is
        // released.
        gDaemon = itsPreviousDaemon;
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }

public:
    Boolean Run(const std::function<Boolean(DialogCancelKeysOfSettings&)>& entry, const CancelKey& key) {
        // From the second run on, the global still points at the previous application, so it is
        // put back first and only then is that application released. On the first run the
        // application is still null.
        gDaemon = itsPreviousDaemon;
        CObject::ForgetCObject(&app);
        app = New<guitest::MapDocumentApp>(&guitest::MapDocumentApp::IMapDocumentApp);
        gDaemon = app;
        return TypeIntoDialog(app, [&] { return entry(*this); }, key.key, key.modifiers);
    }

    // Declared first, so it is built before the other members and destroyed after them. TearDown
    // has released the application by then, which means these owners outlive each application that
    // runs over them.
    guitest::PreferenceOwners owners;
    guitest::MapDocumentApp* app = nullptr;
    // Read when the fixture is constructed, before a run can replace the global.
    CTQDaemonApp* itsPreviousDaemon = gDaemon;
};

// The fixture is a parameter because the entries need different surroundings: some take the map,
// its pane or its device, others the settings folder.
template <class Fixture>
struct CancelRow {
    // Not used to open the dialog; the entry does that. It is what the coverage test compares with
    // the resource folders, so a wrong number here shows up there and not when the row runs.
    SInt16 itemList;  // of the dialog's template
    const char* name;
    std::function<Boolean(Fixture&)> entry;
};

// What a modal chooser answers through UChooseDialog, for the dialogs
// whose entry leaves the answer out.
template <class D, class F>
Boolean CancelChosen(SInt16 dialogID, F talk) {
    // The dialog class cannot be deduced and must be named by the caller; the type of the talk
    // function is deduced from the lambda.
    return UChooseDialog::Run<D>(dialogID, talk);
}

// Builds the table anew on each call and opens nothing: an entry runs only when Run calls it, so
// the coverage test can read the numbers without a map. The values an entry passes in are mostly
// its own locals, which is enough because the chooser returns only after its dialog has ended.
std::vector<CancelRow<DialogCancelKeys>> MapCancelRows() {
    return {
        {1300, "Device Thresholds",
         [](DialogCancelKeys&) {
             InterThreshSettings settings = {kInternetThreshVersion, 3, 100, 50};
             return CThresholdDialog::ChooseThresholds(&settings);
         }},
        {140, "Connect to Remote",
         [](DialogCancelKeys&) {
             Str255 address = {0};
             UInt16 port = 0;
             return CancelChosen<CConnectToRemoteDialog>(CConnectToRemoteDialog::kDialogID, [&](CConnectToRemoteDialog* d) {
                 return d->TalkToUser(address, &port);
             });
         }},
        {502, "Text with Variables",
         [](DialogCancelKeys&) {
             Str255 label;
             CancelText(label, "<Device Name>");
             Boolean hide = FALSE;
             return CVariableDialog::ChooseVariableStr(label, 601, TRUE, &hide);
         }},
        {503, "Select an Icon",
         [](DialogCancelKeys&) {
             // A database without icons of its own.
             struct Icons {
                 // A member initializer runs before the constructor's body, so this holds the old
                 // database by the time the global is replaced.
                 CIconDatabase* previous = gIconDatabase;
                 Icons() { gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase); }
                 ~Icons() {
                     // The new database is released through the global itself, which then gets the
                     // old one back. As this is a destructor, it also happens when the chooser
                     // throws.
                     CObject::ForgetCObject(&gIconDatabase);
                     gIconDatabase = previous;
                 }
             } icons;
             RIconID icon(0);
             RGBColor colour = {0, 0, 0};
             return CIconDialog::ChooseIcon(&icon, &colour);
         }},
        {505, "Import Devices",
         [](DialogCancelKeys& t) {
             // The count is 13 for the host name, 1 for the space and 8 for the number, with no
             // closing zero byte. It has to change along with the text.
             Handle h = XNewHandle("host9.example 10.3.0.9", 22);
             gClipboard->PutData(CInterPaneUtil::kTextType, h, TRUE);
             XDisposeHandle(h);
             return CImportDeviceDialog::ChooseImportedDevices(t.Pane());
         }},
        {506, "Set Community",
         [](DialogCancelKeys&) {
             Str255 community;
             CancelText(community, "secret");
             return CCommunityDialog::ChooseCommunity(community);
         }},
        {508, "Find", [](DialogCancelKeys&) { return CFindDialog::ChooseFind(); }},
        {509, "Add Device(s)",
         [](DialogCancelKeys& t) { return CAddDeviceDialog::DoAddDevices(t.Map(), t.Pane()); }},
        {510, "Network Size",
         [](DialogCancelKeys&) {
             SInt16 count = 4;
             return CNetworkSizeDialog::ChooseNetworkSize(&count);
         }},
        {511, "Rotate",
         [](DialogCancelKeys&) {
             SInt16 degrees = 7;
             return CRotateDialog::ChooseRotate(&degrees);
         }},
        {512, "Scale",
         [](DialogCancelKeys&) {
             SInt16 h = 100, v = 100;
             return CScaleDialog::ChooseScale(&h, &v);
         }},
        {513, "Select a Subscriber",
         [](DialogCancelKeys&) {
             auto* pager = New<CRadioPagerNotifier>(&CRadioPagerNotifier::IRadioPagerNotifier);
             // The guard releases the notifier when the entry ends, by return or by exception. The
             // other rows that make an object or a handle for their dialog mostly do the same.
             SKForgetObject<CRadioPagerNotifier> owned(pager);
             return CPagerTargetDialog::ChoosePagerTarget(pager);
         }},
        {515, "Set Timeout",
         [](DialogCancelKeys&) {
             SInt32 seconds = 5;
             return CTimeoutDialog::ChooseTimeout(&seconds);
         }},
        {517, "Traffic Thresholds", [](DialogCancelKeys& t) { return CWatermarkDialog::ChooseWatermarks(t.Pane()); }},
        {518, "Set Alignment",
         [](DialogCancelKeys&) {
             SInt32 h = 0, v = 0;
             return CAlignmentDialog::ChooseAlignment(&h, &v);
         }},
        {521, "Edit Address",
         [](DialogCancelKeys& t) {
             Str255 name;
             CancelText(name, "router");
             SInt16 option = CEditAddressDialog::kResolveAddressToName;
             return CEditAddressDialog::ChooseAddress(t.Device()->GetAddress(), name, &option);
         }},
        {523, "Add Network",
         [](DialogCancelKeys& t) {
             // The mask has 24 one bits, so the last 8 bits of the number are left for hosts and
             // are zero here.
             CNetworkID* id = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkIP(0x0A020000, 0xFFFFFF00); });
             SKForgetObject<CNetworkID> owned(id);
             // The network joins the map before the dialog opens, so the map has been altered even
             // if the user cancels. Run marks it unchanged afterwards.
             return CEditSubnetDialog::DoAddSubnet(t.Map()->AddNetwork(id));
         }},
        {524, "Automatic Device Discovery",
         [](DialogCancelKeys& t) { return CAutoDiscoverDialog::DoAutoDiscoverDevices(t.Map(), t.Pane()); }},
        {525, "Chart Options",
         [](DialogCancelKeys&) {
             auto* chart = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
             // The answer is kept in a local because the chart window must stay alive during the
             // dialog and is disposed of only afterwards.
             const Boolean chosen = CChartOptionsDialog::ChooseChartOptions(chart->GetChart()->GetChart());
             chart->Dispose();
             return chosen;
         }},
        {526, "Address Filter",
         [](DialogCancelKeys&) {
             StreamAccess access = kDeny;
             Str255 address;
             CancelText(address, "1.2.3.4");
             return CStreamAccessDialog::ChooseAccess(&access, address);
         }},
        {527, "Network Scanning",
         [](DialogCancelKeys&) {
             RNetidDiscFlags flags(0);
             return CNetworkDiscoveryDialog::ChooseNetworkDiscovery(&flags);
         }},
        {529, "Edit Email Message",
         [](DialogCancelKeys&) {
             // The lengths are those of the texts without a closing zero: 7 for "<Event>" and 5
             // for "Alert". The guards keep both handles and only lend them to the dialog.
             SKForgetHandle message(XNewHandle("<Event>", 7)), subject(XNewHandle("Alert", 5));
             return CEmailMesgDialog::ChooseEmailMesg(message.Get(), subject.Get());
         }},
        {530, "Link Speed",
         [](DialogCancelKeys&) {
             UInt32 speed = 7;
             Boolean fullDuplex = FALSE;
             return CLinkSpeedDialog::ChooseLinkSpeed(10000000, &speed, FALSE, &fullDuplex, FALSE);
         }},
        {531, "Edit Legend Color",
         [](DialogCancelKeys&) {
             RGBColor colour = {0, 0, 0xFFFF};
             SInt16 style = 1;
             Str255 title;
             CancelText(title, "Latency");
             XFile file;
             return CChartDataDialog::ChooseChartDataOptions(&colour, &style, title, &file);
         }},
        {532, "Acknowledge Message",
         [](DialogCancelKeys&) {
             Str255 message;
             CancelText(message, "old");
             UInt16 minutes = 99;
             return CAckMessageDialog::ChooseAckMessage(message, &minutes);
         }},
        {533, "TCP Probe Parameters",
         [](DialogCancelKeys&) {
             guitest::ParameterProbe probe;
             // Declared after the probe whose type made it, so the parameter list is released
             // before the probe goes.
             SKForgetHandle list(probe.type.MakeCopyOfDefaultParameters());
             UInt16 port = 0;
             return CTCPProbeDialog::ChooseTCPProbe(probe.type, list.Get(), &port);
         }},
        {534, "Set Comment",
         [](DialogCancelKeys&) {
             SKForgetHandle comment(XNewHandle("rack 4", 6));
             return CCommentDialog::ChooseComment(comment.Get());
         }},
        {537, "Map Settings", [](DialogCancelKeys& t) { return CMapSettingsDialog::ChooseMapSettings(t.Doc()); }},
        {810, "Software License Agreement",
         [](DialogCancelKeys&) { return CLicenseAndWarrantyDialog::ShowLicenseAndWarranty(); }},
    };
}

std::vector<CancelRow<DialogCancelKeysOfSettings>> SettingsCancelRows() {
    return {
        {137, "Server Options",
         [](DialogCancelKeysOfSettings&) {
             // OK gives the server its settings, which it announces.
             auto* server = New<CTelnetServer>(&CTelnetServer::ITelnetServer);
             // Guards release in reverse order of declaration: the listener further down goes
             // first, while the server it depends on still exists.
             SKForgetObject<CTelnetServer> owned(server);
             server->SetupListener(FALSE, 7, nullptr, FALSE);
             auto* heard = New<CancelBroadcasts>(&CancelBroadcasts::ICollaborator);
             SKForgetObject<CancelBroadcasts> listener(heard);
             // Comes after SetupListener, so that announcements made by the setup itself are not
             // counted as the user's OK.
             heard->DependUpon(server);
             CServerOptionsDialog::EditServerOptions(server);
             // Turns the count into the answer the other rows give: 0 broadcasts is FALSE, as for
             // Cancel, and 1 or more is TRUE.
             return Boolean(heard->itsCount > 0);
         }},
        {138, "Edit User",
         [](DialogCancelKeysOfSettings&) {
             CUsersAndGroupsList* users = CUsersAndGroupsFactory::GetUsersAndGroupsList();
             Str255 name, password, addresses;
             CancelText(name, "bob");
             CancelText(password, "pw");
             CancelText(addresses, "");
             return CEditUserDialog::ChooseNameAndPassword(name, password, addresses, users);
         }},
        {139, "Edit Group",
         [](DialogCancelKeysOfSettings&) {
             Str255 name;
             CancelText(name, "Staff");
             return CEditGroupDialog::ChooseGroupName(name, CUsersAndGroupsFactory::GetUsersAndGroupsList());
         }},
        {1500, "Preferences",
         [](DialogCancelKeysOfSettings&) {
             CPreferencesDialog* dialog = New<CPreferencesDialog>([](CPreferencesDialog* d) {
                 d->IMultiOptionDialog(CPreferencesDialog::kDialogID, static_cast<CDirectorOwner*>(gApplication), 0,
                                       0);
             });
             // The dialog is made here and not by a static chooser, so the row has to release it,
             // and only after PrefsTalkToUser has returned.
             SKForgetObject<CPreferencesDialog> owned(dialog);
             return dialog->PrefsTalkToUser(FALSE);
         }},
        {1600, "Notification Settings",
         [](DialogCancelKeysOfSettings& t) {
             // Must come first: it installs the recipients' list that the next two lines fill, and
             // it has to last until the dialog has ended.
             CancelRecipients owners(t.owners.settings.Item("Sounds"));
             CUser* user = owners.users->NewUser("ann"_p);
             owners.users->AddUser(user);
             return CNotifySettingsDialog::ChooseNotifySettings(user, FALSE);
         }},
        {1800, "Event Log File",
         [](DialogCancelKeysOfSettings&) {
             // Declared before the log, so it is still there when the guard releases the log at
             // the end of the entry.
             guitest::LiveEventLogs logs;
             auto* log = New<CEventLogFile>([](CEventLogFile* l) { l->IEventLogFile("Web"_p, 0); });
             SKForgetObject<CEventLogFile> owned(log);
             return CEventLogFileDialog::ChooseEventLogFile(log);
         }},
        {538, "Certificate Request",
         [](DialogCancelKeysOfSettings&) {
             return CCertificateRequestDialog::ChooseCertificateRequest();
         }},
    };
}

}  // namespace

// Each dialog with the key typed as it opens: it has gone, and its entry
// answers FALSE, as for Cancel (the server's options announce nothing).
template <class Fixture>
void EachRowCancels(Fixture* fixture, const std::vector<CancelRow<Fixture>>& rows) {
    // One call covers the whole table. Failed checks do not stop the loop, so a single run reports
    // all the dialogs that ignore a key.
    for (const CancelRow<Fixture>& row : rows)
        for (const CancelKey& key : kCancelKeys) {
            // Names the row and the key in a failure, for example "Set Comment, Ctrl+.".
            SCOPED_TRACE(std::string(row.name) + ", " + key.name);
            // Made anew for each run, so an alert is charged to the row and key that raised it.
            guitest::AlertHook alerts;
            EXPECT_FALSE(fixture->Run(row.entry, key));
            // The text after the check is evaluated only when the check fails, that is when the
            // list has at least one alert, so taking the first one is in range.
            EXPECT_TRUE(alerts.alerts.empty()) << alerts.alerts[0].message;
        }
}

TEST_F(DialogCancelKeys, EscapeAndCtrlPeriodCancelEveryDialogWithACancelButton) {
    // The fixture type is written out because a TEST_F body is a member of a class derived from
    // the fixture. Deduced from "this" it would be that derived class, which does not match the
    // type of the rows.
    EachRowCancels<DialogCancelKeys>(this, MapCancelRows());
}

TEST_F(DialogCancelKeysOfSettings, EscapeAndCtrlPeriodCancelEveryDialogWithACancelButton) {
    EachRowCancels<DialogCancelKeysOfSettings>(this, SettingsCancelRows());
}

// The rows above are every item list of the program's with a Cancel
// button (command 101): those of its resource folders, as the program
// carries them (the test program carries the framework tests' too).
TEST(DialogCancelKeyRows, CoverEveryItemListWithACancelButton) {
    qttest::Source();
    // A set, so an id present in both folders counts once. The id is the number a file name starts
    // with, as atoi stops at the first character that is not a digit; a name without one would
    // count as 0 and be looked up like the rest.
    std::set<SInt16> programs;
    for (const char* folder : {"/source/gui/Resources/DITL", "/source/tcl/gui/Resources/DITL"})
        for (const auto& entry : std::filesystem::directory_iterator(std::string(TQ_SOURCE_DIR) + folder))
            programs.insert(SInt16(atoi(entry.path().filename().c_str())));
    // Stops with the number found if the folders hold far fewer lists than expected, before the
    // comparison below reports rows that are in fact right.
    ASSERT_GT(programs.size(), 50u);
    std::set<SInt16> withCancel;
    for (SInt16 id : programs) {
        Handle h = UResource::GetDITLResource(id);
        // An ASSERT leaves the test at once, which keeps a null handle from being dereferenced in
        // the decoding below.
        ASSERT_NE(h, nullptr) << id;
        std::vector<UDialogResource::Item> items;
        ASSERT_TRUE(UDialogResource::DecodeItemList(*h, size_t(XGetHandleSize(h)), &items)) << id;
        for (const UDialogResource::Item& item : items) {
            if (item.kind != UDialogResource::kButtonItem) continue;
            Str255 raw, title;
            // The decoded item holds its text as a C++ string, while ParseCommand takes a Pascal
            // one.
            UString::CopyCStringToP(item.data.c_str(), raw, 255);
            // Reset for each item, so a button whose text sets no command cannot inherit the
            // Cancel command of the button before it.
            SInt32 command = 0;
            CDLOGDialog::ParseCommand(raw, title, &command);
            // The command decides, not the button's wording, so a Cancel button under another
            // title counts too. Several in one list still give a single id.
            if (command == CDialogDirector::cmdCancel) withCancel.insert(id);
        }
    }
    std::set<SInt16> rows;
    for (const auto& row : MapCancelRows()) rows.insert(row.itemList);
    for (const auto& row : SettingsCancelRows()) rows.insert(row.itemList);
    // The comparison goes both ways. If the Set Comment row had 535 in place of 534, and list 535
    // had no Cancel button, "missing" would be " 534" and "extra" would be " 535".
    std::string missing, extra;
    for (SInt16 id : withCancel)
        if (!rows.count(id)) missing += " " + std::to_string(id);
    for (SInt16 id : rows)
        if (!withCancel.count(id)) extra += " " + std::to_string(id);
    // Comparing the collected text, and not a count, makes a failure print the very ids to add or
    // remove.
    EXPECT_EQ(missing, "") << "item lists with a Cancel button and no row";
    EXPECT_EQ(extra, "") << "rows of no item list with a Cancel button";
}
