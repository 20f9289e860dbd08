// The notification settings dialog.
#include "CNotifySettingsDialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CAppleEventNotifier.h"
#include "CApplication.h"
#include "CEmailMesgDialog.h"
#include "CGenericDLOGPane.h"
#include "CGenericICONPane.h"
#include "CModemPageServer.h"
#include "CModemPageSettingsDialog.h"
#include "CNotifyUserList.h"
#include "CPagerNotifier.h"
#include "CPagerTargetDialog.h"
#include "CPathNameText.h"
#include "CPopUpControl.h"
#include "CPreferencesDialog.h"
#include "CRadioPagerNotifier.h"
#include "CResponsibilityWindow.h"
#include "CSMTPMailNotifier.h"
#include "CSNMPTrapNotifier.h"
#include "CSchedulePane.h"
#include "CSoundDatabase.h"
#include "CSoundNotifier.h"
#include "CUser.h"
#include "CVariableDialog.h"
#include "CWeeklySchedule.h"
#include "RCursor.h"
#include "RStandardGetFile.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XString.h"


namespace {

// Pop-up item n shows method kNotifyMethodOfItem[n - 1].
constexpr SInt16 kNotifyMethodOfItem[] = {CUser::kMethodEmail,        CUser::kMethodModemPager,
                                          CUser::kMethodNetworkPager, CUser::kMethodMacPager,
                                          CUser::kMethodAppleEvent,   CUser::kMethodSound,
                                          CUser::kMethodTrap};
constexpr SInt16 kNotifyTextFont = 3, kNotifyTextSize = 9;
// The variable list handed to CVariableDialog by all three pager message editors.
constexpr SInt16 kNotifyPagerMessageList = 603;

// The sound page's pop-ups, in the stored order of the notifier (down, up,
// alarm, warning, OK, trap), with their event bits and commands.
struct NotifySoundRow {
    // The key under which CSoundNotifier stores the name and volume of this row. LoadSound and
    // SaveSound walk the same table, so a row added here is both shown and stored.
    CSoundNotifier::SoundEvent event;
    SInt16 soundItem, volumeItem;
    SInt16 eventBit;
    // Given to the sound pop-up and the volume pop-up alike, so choosing from either plays the
    // row's sound as a test.
    SInt32 command;
};
constexpr NotifySoundRow kNotifySoundRows[] = {
    {CSoundNotifier::kDown, CNotifySettingsDialog::kSoundDownItem, CNotifySettingsDialog::kVolumeDownItem, 1,
     CNotifySettingsDialog::cmdTestDownSound},
    {CSoundNotifier::kUp, CNotifySettingsDialog::kSoundUpItem, CNotifySettingsDialog::kVolumeUpItem, 2,
     CNotifySettingsDialog::cmdTestUpSound},
    {CSoundNotifier::kAlarm, CNotifySettingsDialog::kSoundAlarmItem, CNotifySettingsDialog::kVolumeAlarmItem, 4,
     CNotifySettingsDialog::cmdTestAlarmSound},
    {CSoundNotifier::kWarning, CNotifySettingsDialog::kSoundWarningItem, CNotifySettingsDialog::kVolumeWarningItem,
     8, CNotifySettingsDialog::cmdTestWarningSound},
    {CSoundNotifier::kOK, CNotifySettingsDialog::kSoundOKItem, CNotifySettingsDialog::kVolumeOKItem, 16,
     CNotifySettingsDialog::cmdTestOKSound},
    {CSoundNotifier::kTrap, CNotifySettingsDialog::kSoundTrapItem, CNotifySettingsDialog::kVolumeTrapItem, 256,
     CNotifySettingsDialog::cmdTestTrapSound},
};

// The cast gives null both for a missing item and for one of another class, so the assertion
// catches a page whose items do not match the table.
CPopUpControl* NotifyPopupOf(CPane* pane) {
    auto* popup = dynamic_cast<CPopUpControl*>(pane);
    XAssertText(popup, "( popup) && INSTANCEOF( popup, CPopUpControl)");
    return popup;
}

// Opens the preferences on their e-mail page, from inside this dialog.
void OpenMailPreferences() { CPreferencesDialog::ChoosePreferences(CNotifySettingsDialog::kPreferencesMailPage); }

}  // namespace

// ---------------------------------------------------------------------------
// Entry

Boolean CNotifySettingsDialog::ChooseNotifySettings(CUser* user, Boolean isNew) {
    XAssertText(user, "user");
    // The schedule item names its pane's class.
    CSchedulePane::RegisterClass();
    // The dialog is released on both ways out: the handler forgets it before the exception goes
    // on, and the normal path forgets it after the result has been saved in a local variable.
    CNotifySettingsDialog* dialog = New<CNotifySettingsDialog>([](CNotifySettingsDialog* d) {
        d->IMultiOptionDialog(kDialogID, static_cast<CDirectorOwner*>(gApplication), kMethodItem, kPageItem);
    });
    Boolean confirmed = FALSE;
    try {
        confirmed = dialog->TalkToUserReally(user, isNew);
    } catch (...) {
        CObject::ForgetCObject(&dialog);
        throw;
    }
    CObject::ForgetCObject(&dialog);
    return confirmed;
}

// Pop-up items count from 1: item 1 gives the first entry of the table, item 7 the last. An item
// past the table is returned unchanged, mirroring ItemOfMethod, which returns an unlisted method
// unchanged.
SInt16 CNotifySettingsDialog::MethodOfItem(SInt16 item) {
    XAssertText(item >= 1, "item >= 1");
    if (item > SInt16(std::size(kNotifyMethodOfItem))) return item;
    return kNotifyMethodOfItem[item - 1];
}

SInt16 CNotifySettingsDialog::ItemOfMethod(SInt16 method) {
    for (size_t i = 0; i < std::size(kNotifyMethodOfItem); ++i)
        if (kNotifyMethodOfItem[i] == method) return SInt16(i + 1);
    return method;
}

// Splits "id@server:port" at the last '@' and then at the last ':' after it, so an ID may itself
// contain '@'. Without '@' the whole text is the ID, the server is empty and the port is the
// default. The id and server buffers must each have room for a Str255.
void CNotifySettingsDialog::SplitPagerID(const unsigned char* pagerID, unsigned char* id, unsigned char* server,
                                         SInt32* port) {
    id[0] = server[0] = 0;
    *port = kDefaultSNPPPort;
    SInt32 at = 0;
    for (SInt32 i = pagerID[0]; i >= 1 && at == 0; --i)
        if (pagerID[i] == '@') at = i;
    if (at == 0) {
        UString::CopyPString(pagerID, id, 255);
        return;
    }
    // For "555@host:444" the '@' is at 4, so the ID has 3 characters.
    id[0] = UInt8(at - 1);
    memcpy(id + 1, pagerID + 1, size_t(at - 1));
    SInt32 colon = 0;
    for (SInt32 i = pagerID[0]; i > at && colon == 0; --i)
        if (pagerID[i] == ':') colon = i;
    // Without a colon the server runs to the end of the text, so the end is one past the last
    // character. In "555@host:444" the colon is at 9 and the server length is 9 - 4 - 1 = 4; in
    // "555@host" the end is also 9, with the same result.
    const SInt32 serverEnd = colon ? colon : pagerID[0] + 1;
    server[0] = UInt8(serverEnd - at - 1);
    memcpy(server + 1, pagerID + at + 1, server[0]);
    if (colon) {
        SInt32 value = 0;
        // Stops at the first character that is not a digit. The bound on value ends the loop after
        // six significant digits at most, so a long run of digits cannot overflow the number.
        for (SInt32 i = colon + 1; i <= pagerID[0] && pagerID[i] >= '0' && pagerID[i] <= '9' && value < 100000; ++i)
            value = value * 10 + (pagerID[i] - '0');
        *port = value;
    }
}

// The reverse of SplitPagerID: "555", "host" and 444 give "555@host:444". Both separators are
// written even around an empty server, so "555@:444" splits back into an empty server and port
// 444.
void CNotifySettingsDialog::JoinPagerID(const unsigned char* id, const unsigned char* server, SInt32 port,
                                        unsigned char* out) {
    std::string joined = UString::PToStd(id) + "@" + UString::PToStd(server) + ":" + std::to_string(port);
    // A Pascal string holds at most 255 characters. The cut is made at the end, so the port is
    // lost first and the ID last.
    if (joined.size() > 255) joined.resize(255);
    UString::CopyCStringToP(joined.c_str(), out, 255);
}

// ---------------------------------------------------------------------------
// Running

Boolean CNotifySettingsDialog::TalkToUserReally(CUser* user, Boolean isNew) {
    // Runs the dialog on the dialog's own copies of the user's seven notifiers. The Load, Save and
    // Test methods work on these copies, and the user's notifiers are written only after
    // TalkToUser has returned TRUE.
    itsUser = user;
    const Rect margin = {10, 2, 2, 2};
    GetDITLPane()->SetMargin(&margin);
    Str255 name;
    user->GetName(name);
    SetItemText(kNameItem, name);

    // The Load methods use these copies without a null test, so all of them must be made before a
    // page is loaded.
    itsMail = New<CSMTPMailNotifier>(&CSMTPMailNotifier::ISMTPMailNotifier);
    itsMail->CopyNotifier(user->GetEmailInfo());
    itsAppleEvent = New<CAppleEventNotifier>(&CAppleEventNotifier::IAppleEventNotifier);
    itsAppleEvent->CopyNotifier(user->GetAppleEventInfo());
    itsMacPager = New<CRadioPagerNotifier>(&CRadioPagerNotifier::IRadioPagerNotifier);
    itsMacPager->CopyNotifier(user->GetMacPagerInfo());
    itsSound = New<CSoundNotifier>(&CSoundNotifier::ISoundNotifier);
    itsSound->CopyNotifier(user->GetSoundInfo());
    itsTrap = New<CSNMPTrapNotifier>(&CSNMPTrapNotifier::ISNMPTrapNotifier);
    itsTrap->CopyNotifier(user->GetTrapInfo());
    // A copy of the trap notifier leaves its community behind (a secret);
    // the dialog edits it too.
    Str255 community;
    user->GetTrapInfo()->GetCommunity(community);
    itsTrap->SetCommunity(community);
    itsNetworkPager = New<CNetworkPagerNotifier>(&CNetworkPagerNotifier::INetworkPagerNotifier);
    itsNetworkPager->CopyNotifier(user->GetNetworkPagerInfo());
    itsModemPager = New<CModemPagerNotifier>(&CModemPagerNotifier::IModemPagerNotifier);
    itsModemPager->CopyNotifier(user->GetModemPagerInfo());
    // Registered so that ProviderChanged can refill the subscriber list while the dialog is open;
    // Dispose cancels it.
    if (gModemPageServer) DependUpon(gModemPageServer);

    // A method the pop-up does not list (pop-ups, which this system does
    // not send) shows the mail page.
    const SInt16 method = user->GetNotifyMethod();
    SetCategoryID(ItemOfMethod(method) <= SInt16(std::size(kNotifyMethodOfItem)) ? method
                                                                                 : SInt16(CUser::kMethodEmail));
    if (auto* schedule = dynamic_cast<CSchedulePane*>(Item(kScheduleItem)))
        schedule->SetSelection(user->GetWeeklySchedule());
    // For a new user the button that opens the responsibilities window is hidden.
    if (isNew) SetItemVisible(kResponsibilitiesItem, FALSE);
    SelectTextField(kNameItem);

    // Leaving here skips every write below: name, method, schedule and notifiers stay as they
    // were, whatever was typed or tested.
    if (!TalkToUser(FALSE)) return FALSE;

    GetItemText(kNameItem, name);
    user->SetName(name);
    user->SetNotifyMethod(GetCategoryID());
    if (auto* schedule = dynamic_cast<CSchedulePane*>(Item(kScheduleItem)))
        user->SetWeeklySchedule(schedule->GetSelection());
    user->GetEmailInfo()->CopyNotifier(itsMail);
    user->GetAppleEventInfo()->CopyNotifier(itsAppleEvent);
    user->GetMacPagerInfo()->CopyNotifier(itsMacPager);
    user->GetSoundInfo()->CopyNotifier(itsSound);
    user->GetTrapInfo()->CopyNotifier(itsTrap);
    // CopyNotifier does not carry the community in this direction either, so it is moved by hand
    // again.
    itsTrap->GetCommunity(community);
    user->GetTrapInfo()->SetCommunity(community);
    user->GetNetworkPagerInfo()->CopyNotifier(itsNetworkPager);
    user->GetModemPagerInfo()->CopyNotifier(itsModemPager);
    // Saved after the last notifier has been copied back, so the stored list holds the complete
    // change.
    if (CNotifyUserList* users = GetNotifyUserList()) users->SaveImmediately();
    return TRUE;
}

// Releases the notifier copies made by TalkToUserReally. The dependency on the modem page server
// is cancelled first, so none of its changes reaches LoadModemPager after itsModemPager has gone.
void CNotifySettingsDialog::Dispose() {
    if (gModemPageServer) CancelDependency(gModemPageServer);
    CObject::ForgetCObject(&itsMail);
    CObject::ForgetCObject(&itsAppleEvent);
    CObject::ForgetCObject(&itsMacPager);
    CObject::ForgetCObject(&itsSound);
    CObject::ForgetCObject(&itsTrap);
    CObject::ForgetCObject(&itsNetworkPager);
    CObject::ForgetCObject(&itsModemPager);
    itsUser = nullptr;
    CMultiOptionDialog::Dispose();
}

void CNotifySettingsDialog::InitTextParams() {
    // The base class goes first, so that the font and size set below are the ones that remain.
    CMultiOptionDialog::InitTextParams();
    itsStatTextFont = itsEditTextFont = kNotifyTextFont;
    itsStatTextSize = itsEditTextSize = kNotifyTextSize;
}

void CNotifySettingsDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // The first test keeps a null provider from matching when there is no modem page server.
    if (gModemPageServer && provider == gModemPageServer) {
        // The subscriber pop-up belongs to the modem page, so the list is refilled only while that
        // page is shown. Page IDs are kDialogID plus the method number.
        if (reason == CModemPageServer::kSettingsChanged && GetDITLid() == SInt16(kDialogID) + SInt16(CUser::kMethodModemPager))
            LoadModemPager();
        return;
    }
    CMultiOptionDialog::ProviderChanged(provider, reason, info);
}

void CNotifySettingsDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdShowResponsibilities:
            if (itsUser) CResponsibilityWindow::ShowResponsibilityWindow(itsUser);
            break;
        case cmdTestNotification: TestNotification(GetDITLid()); break;
        // The sound tests pass the same event bits as the rows of kNotifySoundRows; change the two
        // together.
        case cmdTestDownSound: TestSound(1); break;
        case cmdTestUpSound: TestSound(2); break;
        case cmdTestAlarmSound: TestSound(4); break;
        case cmdTestWarningSound: TestSound(8); break;
        case cmdTestOKSound: TestSound(16); break;
        case cmdTestTrapSound: TestSound(256); break;
        case cmdChooseApp: ChooseApp(); break;
        case cmdChooseMacPagerTarget: ChooseMacPagerTarget(); break;
        case cmdEditEmailMessage: EditEmailMessage(); break;
        case cmdModemSubscriber: EditModemSubscriberInfo(); break;
        case cmdEditMacPagerMessage: EditMacPagerMessage(); break;
        case cmdEditNetworkPagerMessage: EditNetworkPagerMessage(); break;
        case cmdEditModemPagerMessage: EditModemPagerMessage(); break;
        default: CMultiOptionDialog::DoCommand(theCommand); break;
    }
}

// ---------------------------------------------------------------------------
// The name

Boolean CNotifySettingsDialog::IsValidString(const unsigned char* text) {
    // One character other than space, tab, return or line feed is enough. An empty name has no
    // characters to look at and is refused.
    for (SInt32 i = 1; i <= text[0]; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return TRUE;
    return FALSE;
}

// Returns FALSE so that Validate can show the alert, put the cursor back in the name field and
// refuse, all in one statement.
Boolean CNotifySettingsDialog::RefuseName(SInt16 alert) {
    UStandardAlert::ResourceAlert(0, alert);
    SelectTextField(kNameItem);
    return FALSE;
}

Boolean CNotifySettingsDialog::Validate() {
    // The base class's checks come first, and a refusal there ends the validation before the name
    // is looked at.
    if (!CMultiOptionDialog::Validate()) return FALSE;
    Str255 name;
    GetItemText(kNameItem, name);
    if (!IsValidString(name)) return RefuseName(kInvalidNameAlert);
    CNotifyUserList* users = GetNotifyUserList();
    // Without a user list the check for duplicates is skipped.
    if (users && users->EqualNameCount(name, itsUser) >= 1) {
        // The strings must be set before RefuseName shows the alert that uses them.
        UStandardAlert::SetAlertStrings(name);
        return RefuseName(kDuplicateNameAlert);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Methods and pages

SInt16 CNotifySettingsDialog::GetCategoryID() { return MethodOfItem(CMultiOptionDialog::GetCategoryID()); }

// The base class counts in pop-up items, while the rest of this class uses the method numbers of
// CUser. This method and GetCategoryID are where the two are converted.
void CNotifySettingsDialog::SetCategoryID(SInt16 id) { CMultiOptionDialog::SetCategoryID(ItemOfMethod(id)); }

void CNotifySettingsDialog::UpdateDITL() {
    // The icon is set after the base class's update, and is looked up from the method then chosen.
    CMultiOptionDialog::UpdateDITL();
    UpdateNotifyTypeIcon();
}

void CNotifySettingsDialog::UpdateNotifyTypeIcon() {
    if (auto* icon = dynamic_cast<CGenericICONPane*>(Item(kIconItem)))
        icon->UpdateIcon(CUser::LookupIconID(GetCategoryID(), TRUE));
}

void CNotifySettingsDialog::LoadSpecificDITL(SInt16 ditlID) {
    // Taking kDialogID off the page's number leaves the method number. A new method needs a case
    // here, in SaveSpecificDITL and in TestNotification, since each of them ends in XImpossible
    // for a number it does not know.
    switch (ditlID - kDialogID) {
        case CUser::kMethodEmail: LoadEmail(); break;
        case CUser::kMethodAppleEvent: LoadAppleEvent(); break;
        case CUser::kMethodMacPager: LoadMacPager(); break;
        case CUser::kMethodSound: LoadSound(); break;
        case CUser::kMethodTrap: LoadTrap(); break;
        case CUser::kMethodNetworkPager: LoadNetworkPager(); break;
        case CUser::kMethodModemPager: LoadModemPager(); break;
        default: XImpossible();
    }
}

void CNotifySettingsDialog::SaveSpecificDITL(SInt16 ditlID) {
    switch (ditlID - kDialogID) {
        case CUser::kMethodEmail: SaveEmail(); break;
        case CUser::kMethodAppleEvent: SaveAppleEvent(); break;
        case CUser::kMethodMacPager: SaveMacPager(); break;
        case CUser::kMethodSound: SaveSound(); break;
        case CUser::kMethodTrap: SaveTrap(); break;
        case CUser::kMethodNetworkPager: SaveNetworkPager(); break;
        case CUser::kMethodModemPager: SaveModemPager(); break;
        default: XImpossible();
    }
}

// ---------------------------------------------------------------------------
// Tests

void CNotifySettingsDialog::TestNotification(SInt16 page) {
    // A test needs a dialog that validates, because most of the tests send the name from the name
    // field along.
    if (!Validate()) return;
    RCursor::SetWatchCursor();
    // The destructor brings the arrow back on every way out, including the errors the tests throw.
    struct ArrowAtEnd {
        ~ArrowAtEnd() { RCursor::SetArrowCursor(); }
    } arrowAtEnd;
    switch (page - kDialogID) {
        case CUser::kMethodEmail: TestEmail(); break;
        case CUser::kMethodAppleEvent: TestAppleEvent(); break;
        case CUser::kMethodMacPager: TestMacPager(); break;
        // The page's general test plays the down sound; the other sounds are tested through their
        // own pop-ups.
        case CUser::kMethodSound: TestSound(1); break;
        case CUser::kMethodTrap: TestTrap(); break;
        case CUser::kMethodNetworkPager: TestNetworkPager(); break;
        case CUser::kMethodModemPager: TestModemPager(); break;
        default: XImpossible();
    }
}

void CNotifySettingsDialog::TestEmail() {
    // Each test first saves its page into the notifier copy, so it uses what is on the screen and
    // not what was last confirmed.
    SaveEmail();
    Str255 name;
    GetItemText(kNameItem, name);
    SInt16 why = 0;
    // IsConfigured leaves the number of the alert to show in why.
    if (!itsMail->IsConfigured(&why)) {
        UStandardAlert::ResourceAlert(0, why);
        // A missing address is mended in this dialog, so only the cursor moves there. Other
        // reasons open the mail page of the preferences first.
        if (why != CSMTPMailNotifier::kMessageNoAddress) OpenMailPreferences();
        SelectTextField(kMailAddressItem);
        return;
    }
    const SInt16 result = itsMail->Notify(name, nullptr);
    // An unknown mail server gets its own alert and leads to the preferences; other results go to
    // XThrowIfError.
    if (result == kErrMailServerUnknown) {
        UStandardAlert::ResourceAlert(0, kMailServerUnknownAlert);
        OpenMailPreferences();
        return;
    }
    XThrowIfError(result);
}

void CNotifySettingsDialog::TestAppleEvent() {
    SaveAppleEvent();
    if (!itsAppleEvent->GetAlias()) {
        UStandardAlert::ResourceAlert(0, kNoAppAlert);
        return;
    }
    Str255 name;
    GetItemText(kNameItem, name);
    XThrowIfError(itsAppleEvent->Notify(name, nullptr));
}

void CNotifySettingsDialog::TestMacPager() {
    SaveMacPager();
    if (!itsMacPager->HasPageServer()) {
        UStandardAlert::ResourceAlert(0, kNoPagingSoftwareAlert);
        return;
    }
    Str255 name;
    GetItemText(kNameItem, name);
    XThrowIfError(itsMacPager->Notify(name, nullptr));
}

// Agreeing switches sounds on through CSoundNotifier and not just for the test: nothing here
// switches them off again, even if the dialog is cancelled.
Boolean CNotifySettingsDialog::SoundsOnOrTurnedOn() {
    if (CSoundNotifier::IsSoundOn()) return TRUE;
    if (!UStandardAlert::ConfirmAlert(2, kSoundsOffAlert)) return FALSE;
    CSoundNotifier::SetSoundOn(TRUE);
    return TRUE;
}

void CNotifySettingsDialog::TestSound(SInt16 eventBit) {
    if (!SoundsOnOrTurnedOn()) return;
    // The sound pop-ups are on the sound page, so they are read only while that page is shown.
    if (GetDITLid() == SInt16(kDialogID) + SInt16(CUser::kMethodSound)) SaveSound();
    // A test is never dropped as a repeat of the sound played last.
    CSoundNotifier::ResetAsyncSoundTimer();
    const SInt16 result = itsSound->TestSound(UInt16(eventBit));
    // Reset again before the result is checked, so the timer is cleared even when the test failed
    // and the next line throws.
    CSoundNotifier::ResetAsyncSoundTimer();
    XThrowIfError(result);
}

void CNotifySettingsDialog::TestTrap() {
    SaveTrap();
    Str255 name;
    GetItemText(kNameItem, name);
    // A trap that does not go out is not reported.
    itsTrap->Notify(name, nullptr);
}

void CNotifySettingsDialog::TestNetworkPager() {
    SaveNetworkPager();
    if (!itsNetworkPager->HasPageServer()) {
        UStandardAlert::ResourceAlert(0, kNoSNPPServerAlert);
        return;
    }
    Str255 name;
    GetItemText(kNameItem, name);
    XThrowIfError(itsNetworkPager->Notify(name, nullptr));
}

void CNotifySettingsDialog::TestModemPager() {
    SaveModemPager();
    Str255 name, why;
    GetItemText(kNameItem, name);
    // Here why receives a text, unlike in TestEmail, and the alert shows it together with the
    // user's name.
    if (!itsModemPager->IsConfigured(why)) {
        UStandardAlert::SetAlertStrings(name, why);
        UStandardAlert::ResourceAlert(0, kModemIncompleteAlert);
        return;
    }
    XThrowIfError(itsModemPager->Notify(name, nullptr));
}

// ---------------------------------------------------------------------------
// Mail

void CNotifySettingsDialog::LoadEmail() {
    Str255 address;
    itsMail->GetEmailAddress(address);
    SetItemText(kMailAddressItem, address);
}

void CNotifySettingsDialog::SaveEmail() {
    Str255 address;
    GetItemText(kMailAddressItem, address);
    itsMail->SetEmailAddress(address);
}

void CNotifySettingsDialog::EditEmailMessage() {
    SaveEmail();
    // The message dialog edits copies, so cancelling leaves the notifier's message and subject as
    // they were. On an error or a cancel both copies are disposed here; after OK they are handed
    // to the notifier and must not be disposed.
    Handle message = CUserNotifier::CopyHandle(itsMail->GetEmailMessage());
    Handle subject = CUserNotifier::CopyHandle(itsMail->GetEmailSubject());
    Boolean confirmed = FALSE;
    try {
        confirmed = CEmailMesgDialog::ChooseEmailMesg(message, subject);
    } catch (...) {
        XDisposeHandle(message);
        XDisposeHandle(subject);
        throw;
    }
    if (confirmed) {
        itsMail->SetEmailMessage(message);
        itsMail->SetEmailSubject(subject);
        LoadEmail();
    } else {
        XDisposeHandle(message);
        XDisposeHandle(subject);
    }
}

// ---------------------------------------------------------------------------
// Apple event: the application is kept as its path (the alias's bytes). The
// page's item 201 is the frame its path field is made in; a click in the
// field chooses the application, as Set... does.

namespace {

// The alias as a path of this system ("" for one chosen elsewhere).
std::string AliasPath(Handle alias) {
    // The size is tested before the bytes are read, so bytes[0] below exists.
    if (!alias || XGetHandleSize(alias) <= 0) return "";
    const std::string bytes(*alias, size_t(XGetHandleSize(alias)));
    // A path starts with '/' and has no control characters: "/Apps/Pager" passes, while data with
    // a zero byte does not. The casts matter where char is signed: without them the bytes above
    // 0x7F in accented names would compare as negative and be refused.
    const bool isPath = bytes[0] == '/' && std::all_of(bytes.begin(), bytes.end(), [](char c) {
                            return UInt8(c) >= 0x20 && UInt8(c) != 0x7F;
                        });
    return isPath ? bytes : "";
}

}  // namespace

CPathNameText* CNotifySettingsDialog::AppPathField() {
    CPane* item = Item(kAppItem);
    // On a newly loaded page the item is still the plain frame, so the field is made in it. Once
    // the item is a CPathNameText it is returned as it is, which lets LoadAppleEvent and ChooseApp
    // both call this.
    if (auto* path = dynamic_cast<CPathNameText*>(item)) return path;
    XAssertText(item, "(text) && INSTANCEOF(text, CPathNameText)");
    CPathNameText* path = CPathNameText::MakeInFrame(item, this, kNotifyTextFont, kNotifyTextSize);
    SetItemFileChooseFile(kAppItem, "Choose the application to notify:"_p);
    return path;
}

void CNotifySettingsDialog::LoadAppleEvent() {
    CPathNameText* path = AppPathField();
    Handle alias = itsAppleEvent->GetAlias();
    const std::string shown = AliasPath(alias);
    if (!shown.empty()) {
        const XFile file(shown.c_str());
        path->SetFileLocation(&file);
    } else {
        // The old location is cleared before the note is shown. The note is only text and sets no
        // file, so it is not taken for a chosen application. An empty or missing alias leaves the
        // field blank.
        path->ClearFileLocation();
        if (alias && XGetHandleSize(alias) > 0) {
            const std::string elsewhere = "(an application chosen on another system)";
            path->SetTextPtr(elsewhere.data(), SInt32(elsewhere.size()));
        }
    }
}

// The application chosen in the field (by a click or Set...) becomes the
// notifier's; without one the notifier keeps what it had.
void CNotifySettingsDialog::SaveAppleEvent() {
    XFile file;
    if (!GetItemFile(kAppItem, &file)) return;
    XString path(SInt32(XFile::GetMaxPathLength()));
    file.GetFullPath(&path);
    // The same path again leaves the alias alone, so saving a page that was not changed does not
    // replace it.
    if (AliasPath(itsAppleEvent->GetAlias()) == std::string(path.GetCStr(), size_t(path.GetLength()))) return;
    Handle alias = XNewHandle(path.GetCStr(), SInt32(path.GetLength()));
    // Checked before SetAlias, so a failed allocation leaves the old alias in place. The new
    // handle is given to the notifier and is not disposed here.
    XThrowIfNULL(alias);
    itsAppleEvent->SetAlias(alias);
}

void CNotifySettingsDialog::ChooseApp() {
    // Cancelling the file choice returns before the notifier is touched.
    if (!AppPathField()->ChooseFile("application"_p)) return;
    SaveAppleEvent();
}

// ---------------------------------------------------------------------------
// Outside paging application

void CNotifySettingsDialog::LoadMacPager() {
    Str255 text;
    itsMacPager->GetSubscriber(text);
    SetItemText(kMacPagerSubscriberItem, text);
    CPagerTargetDialog::GetServerName(itsMacPager->GetServerSignature(), text);
    SetItemText(kMacPagerServerItem, text);
}

void CNotifySettingsDialog::SaveMacPager() {
    Str255 text;
    // Only the subscriber is read back. The server's name is derived from the notifier's signature
    // for display, and choosing a server works on the notifier directly.
    GetItemText(kMacPagerSubscriberItem, text);
    itsMacPager->SetSubscriber(text);
}

void CNotifySettingsDialog::ChooseMacPagerTarget() {
    // Saving first keeps a subscriber typed but not yet stored, since LoadMacPager writes the
    // field again from the notifier.
    SaveMacPager();
    if (CPagerTargetDialog::ChoosePagerTarget(itsMacPager)) LoadMacPager();
}

void CNotifySettingsDialog::EditMacPagerMessage() {
    SaveMacPager();
    // Unlike EditEmailMessage, this makes no copy and does not look at the result: the variable
    // dialog is handed the handle that GetMessage returns.
    CVariableDialog::ChooseVariableHndl(itsMacPager->GetMessage(), kNotifyPagerMessageList, FALSE, nullptr);
}

// ---------------------------------------------------------------------------
// Sound

void CNotifySettingsDialog::InitSoundPopups() {
    if (!gSoundDatabase) XThrowIfError(-108);
    Handle names = gSoundDatabase->BuildSoundList();
    CPopUpControl* first = NotifyPopupOf(Item(kSoundDownItem));
    // Every sound pop-up shares the one menu.
    first->RemoveItems(kSoundMenuFirstSound - 1);
    try {
        first->AddMultipleItems(names, '\r');
    } catch (...) {
        XDisposeHandle(names);
        throw;
    }
    // The names are no longer needed once they are in the menu; the handler above disposes the
    // same handle when adding them fails.
    XDisposeHandle(names);
    for (const NotifySoundRow& row : kNotifySoundRows) {
        CPopUpControl* popup = NotifyPopupOf(Item(row.soundItem));
        // The menu was filled through the first pop-up only, so each of the others has to bring
        // its own item count up to date before LoadSound selects in it.
        popup->UpdateNumItems();
        popup->SetClickCmd(row.command);
    }
}

void CNotifySettingsDialog::LoadSound() {
    // The lists must be filled before the loop looks up the stored names in them.
    InitSoundPopups();
    for (const NotifySoundRow& row : kNotifySoundRows) {
        Str255 name;
        itsSound->GetSound(row.event, name);
        CPopUpControl* popup = NotifyPopupOf(Item(row.soundItem));
        // An empty name, or one that is not in the list, selects item 1. The search starts at
        // kSoundMenuFirstSound, so a sound named like one of the fixed items is not confused with
        // it.
        if (name[0] == 0 || !popup->SetSelectionStr(name, kSoundMenuFirstSound)) popup->SetSelection(1);
        SetVolumePopup(row.volumeItem, itsSound->GetVolume(row.event), row.command);
    }
}

void CNotifySettingsDialog::SaveSound() {
    for (const NotifySoundRow& row : kNotifySoundRows) {
        Str255 name;
        GetSoundStr(row.soundItem, name);
        itsSound->SetSound(row.event, name);
        itsSound->SetVolume(row.event, GetVolumePopup(row.volumeItem));
    }
}

void CNotifySettingsDialog::GetSoundStr(SInt16 item, unsigned char* name) {
    CPopUpControl* popup = NotifyPopupOf(Item(item));
    // The items ahead of the first sound are not sounds, and are stored as an empty name.
    if (popup->GetSelection() < kSoundMenuFirstSound) {
        name[0] = 0;
        return;
    }
    popup->GetPopupItem(popup->GetSelection(), name);
}

SInt16 CNotifySettingsDialog::GetVolumePopup(SInt16 item) { return NotifyPopupOf(Item(item))->GetSelection(); }

void CNotifySettingsDialog::SetVolumePopup(SInt16 item, SInt16 volume, SInt32 command) {
    CPopUpControl* popup = NotifyPopupOf(Item(item));
    // Volumes are the pop-up's item numbers, 1 to 10, which GetVolumePopup returns unchanged. A
    // stored 0 shows as 1 and a stored 12 as 10.
    popup->SetSelection(std::clamp<SInt16>(volume, 1, 10));
    popup->SetClickCmd(command);
}

// ---------------------------------------------------------------------------
// Trap

void CNotifySettingsDialog::LoadTrap() {
    Str255 text;
    itsTrap->GetAddressStr(text);
    SetItemText(kTrapAddressItem, text);
    // The community comes from the copy, where TalkToUserReally put it separately from the rest of
    // the trap settings.
    itsTrap->GetCommunity(text);
    SetItemText(kTrapCommunityItem, text);
}

void CNotifySettingsDialog::SaveTrap() {
    Str255 text;
    GetItemText(kTrapAddressItem, text);
    itsTrap->SetAddressStr(text);
    GetItemText(kTrapCommunityItem, text);
    itsTrap->SetCommunity(text);
}

// ---------------------------------------------------------------------------
// SNPP pager

void CNotifySettingsDialog::LoadNetworkPager() {
    Str255 pagerID, id, server;
    SInt32 port = kDefaultSNPPPort;
    itsNetworkPager->GetPagerID(pagerID);
    // The notifier keeps ID, server and port in one string; the page shows them as three fields,
    // and SaveNetworkPager joins them again.
    SplitPagerID(pagerID, id, server, &port);
    SetItemText(kPagerIDItem, id);
    SetItemText(kPagerServerItem, server);
    SetItemNumericText(kPagerPortItem, port);
}

void CNotifySettingsDialog::SaveNetworkPager() {
    Str255 id, server, pagerID;
    GetItemText(kPagerIDItem, id);
    GetItemText(kPagerServerItem, server);
    JoinPagerID(id, server, GetItemNumericText(kPagerPortItem), pagerID);
    itsNetworkPager->SetPagerID(pagerID);
}

void CNotifySettingsDialog::EditNetworkPagerMessage() {
    // Stores the three fields before the message dialog opens, so the notifier is up to date with
    // the page.
    SaveNetworkPager();
    CVariableDialog::ChooseVariableHndl(itsNetworkPager->GetMessage(), kNotifyPagerMessageList, FALSE, nullptr);
}

// ---------------------------------------------------------------------------
// Modem pager

void CNotifySettingsDialog::LoadModemPager() {
    CPopUpControl* popup = NotifyPopupOf(Item(kModemSubscriberItem));
    // Runs when the page is loaded and again when the server's settings change, so the earlier
    // names are removed first and the fixed items ahead of them stay.
    popup->RemoveItems(kModemMenuFirstSubscriber - 1);
    if (CModemPagerNotifier::GetPagerUserCount() > 0) {
        Handle names = CModemPagerNotifier::GetPagerUserNames();
        XThrowIfNULL(names);
        try {
            popup->AddMultipleItems(names, '\r');
        } catch (...) {
            XDisposeHandle(names);
            throw;
        }
        XDisposeHandle(names);
    } else {
        // Gives the pop-up an entry where the first subscriber would be, as the selection below
        // needs one there.
        popup->AddItem("None"_p, SInt16(popup->GetMenuItemCount() + 1));
    }
    popup->UpdateNumItems();
    Str255 pagerID;
    itsModemPager->GetPagerID(pagerID);
    // A subscriber that is unset or no longer listed is replaced by the first entry. The notifier
    // gets that entry too, so that ShowModemService looks up the service of the subscriber
    // actually shown.
    if (pagerID[0] == 0 || !popup->SetSelectionStr(pagerID, kModemMenuFirstSubscriber)) {
        popup->SetSelection(kModemMenuFirstSubscriber);
        popup->GetPopupItem(kModemMenuFirstSubscriber, pagerID);
        itsModemPager->SetPagerID(pagerID);
    }
    ShowModemService();
}

void CNotifySettingsDialog::ShowModemService() {
    Str255 service;
    // Without a service the name is made empty, which blanks the field and avoids showing an unset
    // buffer.
    if (!itsModemPager->GetServiceName(service)) service[0] = 0;
    SetItemText(kModemServiceItem, service);
}

void CNotifySettingsDialog::SaveModemPager() {
    // With no subscribers the pop-up shows "None", which must not be stored as a pager ID.
    if (CModemPagerNotifier::GetPagerUserCount() < 1) return;
    CPopUpControl* popup = NotifyPopupOf(Item(kModemSubscriberItem));
    // The items before the first subscriber are commands, not names.
    if (popup->GetSelection() < kModemMenuFirstSubscriber) return;
    Str255 pagerID;
    popup->GetPopupItem(popup->GetSelection(), pagerID);
    itsModemPager->SetPagerID(pagerID);
}

void CNotifySettingsDialog::EditModemSubscriberInfo() {
    CPopUpControl* popup = NotifyPopupOf(Item(kModemSubscriberItem));
    if (popup->GetSelection() == 1) {
        // "Edit List...": the choice shown goes back to the subscriber;
        // the sheet's changes come back as the server's change 1.
        Str255 pagerID;
        itsModemPager->GetPagerID(pagerID);
        // The selection is put back before the sheet opens, so that "Edit List..." does not stay
        // showing as the choice. A subscriber that is not found gives way to the first one.
        if (!popup->SetSelectionStr(pagerID, kModemMenuFirstSubscriber))
            popup->SetSelection(kModemMenuFirstSubscriber);
        CModemPageSettingsDialog::ChooseModemPageSettings();
        return;
    }
    // For a real subscriber the choice is stored first, because ShowModemService reads the service
    // through the notifier.
    SaveModemPager();
    ShowModemService();
}

void CNotifySettingsDialog::EditModemPagerMessage() {
    // Stores the subscriber shown before the message dialog opens, as the other pager editors do
    // with their fields.
    SaveModemPager();
    CVariableDialog::ChooseVariableHndl(itsModemPager->GetMessage(), kNotifyPagerMessageList, FALSE, nullptr);
}
