// The options sheet of a server.
#include "CServerOptionsDialog.h"

#include "CApplication.h"
#include "CCertificateRequestDialog.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CPopUpControl.h"
#include "CPreferencesDialog.h"
#include "CScrollPane.h"
#include "CStaticText.h"
#include "CStreamAccessList.h"
#include "CStreamAccessTable.h"
#include "CStreamServer.h"
#include "CTarnServer.h"
#include "CTelnetServer.h"
#include "CWebServer.h"
#include "CWindow.h"
#include "UString.h"
#include "XPlatform.h"

namespace {

constexpr SInt16 kLogFilesPage = 3;

// Whatever is neither a web nor a telnet server gets the last name, as in DetermineEventLogFlag; a
// new kind of server needs a case in both.
const char* ServerDisplayName(CStreamServer* server) {
    if (dynamic_cast<CWebServer*>(server)) return "Web Server";
    if (dynamic_cast<CTelnetServer*>(server)) return "Telnet Server";
    return "Remote Server";
}

Boolean IsTelnet(CStreamServer* server) { return dynamic_cast<CTelnetServer*>(server) != nullptr; }

}  // namespace

// Appends an ordinary log's name to the pop-up (data); the Debug and
// Outages logs never take a server's lines.
void addEventLogName(CObject* object, void* data) {
    // Neither cast is checked, so this may be used just for lists of event logs, with a pop-up as
    // the data.
    auto* log = static_cast<CEventLogFile*>(object);
    auto* popup = static_cast<CPopUpControl*>(data);
    if (log->IsSpecialLogFile()) return;
    // One past the current count puts the name at the end, so the logs keep the list's order after
    // the fixed items.
    popup->AddItem(log->GetNamePtr(), SInt16(popup->GetMenuItemCount() + 1));
}

// ---------------------------------------------------------------------------
// Life

void CServerOptionsDialog::EditServerOptions(CStreamServer* server) {
    XAssertText(server, "server");
    // On success the sheet is not disposed here: it outlives this call and goes when its
    // completion runs. Only a failure while setting it up is handled below.
    CServerOptionsDialog* sheet = New<CServerOptionsDialog>(&CServerOptionsDialog::IDLOGDirector, kDialogID,
                                                            static_cast<CDirectorOwner*>(gApplication));
    try {
        sheet->TalkToUser(server);
    } catch (...) {
        // A completion's disposer, when one is pending, lets go of it.
        sheet->Dispose();
        throw;
    }
}

// The order matters: loading asserts that no copy exists yet and installs the table, UpdateButtons
// then asks that table for its selection, and the title needs itsServer. The sheet opens once
// everything is filled in.
void CServerOptionsDialog::TalkToUser(CStreamServer* server) {
    itsAccessListCopy = nullptr;
    itsServer = server;
    LoadServerOptions(server);
    UpdateWindowName();
    UpdateButtons();
    BeginSheetDialog(cmdOK);
}

void CServerOptionsDialog::Dispose() {
    // The table shows the copy until the window goes with the base.
    CStreamAccessList* copy = itsAccessListCopy;
    // Both fields are cleared before the base class runs, so nothing called during the teardown
    // can reach the copy or the server through them. The copy is null if loading failed before
    // making it.
    itsAccessListCopy = nullptr;
    itsServer = nullptr;
    CGenericDLOGDirector::Dispose();
    if (copy) copy->Dispose();
}

// The base class goes first, so that its own settings don't overwrite these.
void CServerOptionsDialog::InitTextParams() {
    CGenericDLOGDirector::InitTextParams();
    itsEditTextFont = 3;
    itsEditTextSize = 9;
}

void CServerOptionsDialog::SheetDialogCompleted(SInt32 cmd) {
    // Saved before the framework's completion: without an application
    // that completion disposes the sheet at once.
    CStreamServer* server = itsServer;
    // On any other command nothing is written to the server, and the edited rules vanish with the
    // copy. Clearing itsServer after saving keeps a repeated completion from saving twice.
    if (cmd == cmdOK && server) {
        SaveServerOptions(server);
        server->SavePrefSettings();
        itsServer = nullptr;
    }
    CGenericDLOGDirector::SheetDialogCompleted(cmd);
}

// ---------------------------------------------------------------------------
// Commands

void CServerOptionsDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdAddRule: GetAccessTable()->DoAdd(); break;
        case cmdRemoveRule: GetAccessTable()->DoRemove(); break;
        case cmdEditRule: GetAccessTable()->DoEdit(); break;
        // A double click on a rule goes through the Edit command's control instead of calling
        // DoEdit directly, so both ways of editing take the same path.
        case cmdRuleDoubleClick: SimulateClick(cmdEditRule); break;
        case cmdEventLogPopup: HandleEventLogPopup(); break;
        case cmdEditCSR: CCertificateRequestDialog::ChooseCertificateRequest(); break;
        case cmdSecureClick: HandleSecureClick(); break;
        default: CGenericDLOGDirector::DoCommand(theCommand); break;
    }
}

// The table reports selection changes because LoadServerOptions made the sheet depend on it.
// Notices from other providers, or for other reasons, go on to the base class.
void CServerOptionsDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kAccessListItem));
    if (reason == CTable::kTableSelectionChanged && scroll && provider == scroll->GetPanorama()) {
        UpdateButtons();
        return;
    }
    CDirector::ProviderChanged(provider, reason, info);
}

// ---------------------------------------------------------------------------
// Loading and saving

CStreamAccessTable* CServerOptionsDialog::GetAccessTable() {
    // The table exists only after LoadServerOptions has put it in the scroll pane; a call before
    // that fails the second assertion.
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kAccessListItem));
    XAssertText(scroll, "( scp) && INSTANCEOF( scp, CScrollPane)");
    auto* table = dynamic_cast<CStreamAccessTable*>(scroll->GetPanorama());
    XAssertText(table, "( table) && INSTANCEOF( table, CStreamAccessTable)");
    return table;
}

CPopUpControl* CServerOptionsDialog::GetEventLogPopup() {
    auto* popup = dynamic_cast<CPopUpControl*>(Item(kEventLogItem));
    XAssertText(popup, "(popup) && INSTANCEOF(popup, CPopUpControl)");
    return popup;
}

void CServerOptionsDialog::LoadServerOptions(CStreamServer* server) {
    XAssertText(server, "server");
    XAssertText(itsAccessListCopy == nullptr, "itsAccessListCopy == NULL");
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kAccessListItem));
    XAssertText(scroll, "( scp) && INSTANCEOF( scp, CScrollPane)");
    // The table edits this copy, so the server's live rules stay as they are until OK. A server
    // without a list starts with the newly made one.
    itsAccessListCopy = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    if (CStreamAccessList* live = server->GetServerAccessList()) itsAccessListCopy->CopyAccessList(live);
    CStreamAccessTable* table =
        New<CStreamAccessTable>(&CStreamAccessTable::IStreamAccessTable, scroll, static_cast<CBureaucrat*>(this),
                                itsAccessListCopy, Boolean(FALSE));
    table->SetDblClickCmd(cmdRuleDoubleClick);
    DependUpon(table);
    // Telnet has no secure mode here: the box is cleared as well as disabled, so SaveServerOptions
    // reads it as off.
    if (IsTelnet(server)) {
        SetItemCheckbox(kSecureItem, FALSE);
        SetItemEnable(kSecureItem, FALSE);
        SetItemEnable(kEditCSRItem, FALSE);
    } else {
        SetItemCheckbox(kSecureItem, server->IsSecureServer());
    }
    SetItemNumericText(kPortItem, server->GetPortNumber());
    BuildEventLogPopup(DetermineEventLogFlag(server));
}

// Passing on the current listening state means that saving changes the port, rules and security
// without itself asking a stopped server to start. The edited copy is handed over here, while
// Dispose still lets go of the sheet's own reference afterwards.
void CServerOptionsDialog::SaveServerOptions(CStreamServer* server) {
    XAssertText(server, "server");
    XAssertText(itsAccessListCopy != nullptr, "itsAccessListCopy != NULL");
    SaveEventLogPopup(DetermineEventLogFlag(server));
    const UInt16 port = UInt16(GetItemNumericText(kPortItem));
    const Boolean secure = GetItemCheckbox(kSecureItem);
    server->SetupListener(server->IsListening(), port, itsAccessListCopy, secure);
}

// The flag stands for a kind of server, not one server. The log whose flags contain it is the one
// chosen for that kind, which is how the pop-up finds and stores its choice.
UInt32 CServerOptionsDialog::DetermineEventLogFlag(CStreamServer* server) {
    if (dynamic_cast<CWebServer*>(server)) return CEventLogFile::kHttpKind;
    if (dynamic_cast<CTelnetServer*>(server)) return CEventLogFile::kTelnetKind;
    return CEventLogFile::kRemoteKind;
}

// ---------------------------------------------------------------------------
// The event log pop-up

void CServerOptionsDialog::BuildEventLogPopup(UInt32 flag) {
    CPopUpControl* popup = GetEventLogPopup();
    // Cutting the menu back to its fixed items first lets this run again after the preferences
    // dialog without listing logs twice. Without a log list just the fixed items remain.
    popup->RemoveItems(kFixedPopupItems);
    CEventLogFile* holder = nullptr;
    if (gEventLogList) {
        gEventLogList->DoForEventLogs1(addEventLogName, popup);
        holder = gEventLogList->FindEventLogFlags(flag);
    }
    popup->UpdateNumItems();
    Str255 none;
    popup->GetPopupItem(kNonePopupItem, none);
    // Falls back to the "none" item when no log holds the flag, or when the holder's name can't be
    // selected, as for a special log that was left out of the menu.
    if (!holder || !popup->SetSelectionStr(holder->GetNamePtr(), kFixedPopupItems))
        popup->SetSelectionStr(none, 1);
    popup->SetClickCmd(cmdEventLogPopup);
}

void CServerOptionsDialog::HandleEventLogPopup() {
    // Other choices need no action until OK, when SaveEventLogPopup reads the pop-up.
    if (GetItemPopup(kEventLogItem) != kNewLogFilePopupItem) return;
    CPreferencesDialog::ChoosePreferences(kLogFilesPage);
    // The logs may have changed in the preferences, so the menu is rebuilt. This also moves the
    // selection off the "new log" item, which names no log and could not be saved.
    BuildEventLogPopup(DetermineEventLogFlag(itsServer));
}

void CServerOptionsDialog::SaveEventLogPopup(UInt32 flag) {
    if (!gEventLogList) return;
    CEventLogFile* chosen = nullptr;
    // With "none" selected, chosen stays null, and the loop below then takes the flag from every
    // log. Otherwise the name must be found, since the menu was filled from this same list.
    if (GetItemPopup(kEventLogItem) != kNonePopupItem) {
        Str255 name;
        GetItemPopupStr(kEventLogItem, name);
        chosen = gEventLogList->FindEventLog(name, FALSE);
        XAssertText(chosen, "_IMPOSSIBLE_");
    }
    // Every other log that holds the flag loses it: a server's lines go
    // to one log at most.
    for (SInt32 i = 1; i <= gEventLogList->GetNumItems(); ++i) {
        CEventLogFile* log = gEventLogList->GetLog(i);
        // Only this server kind's flag is touched. If log A holds the web and telnet flags and the
        // user picks B for the web server, A loses the web flag but keeps telnet, and B gains web
        // below.
        if (log != chosen && (log->GetFlags() & flag) != 0) log->ClearOneFlag(flag);
    }
    if (chosen && (chosen->GetFlags() & flag) == 0) chosen->SetOneFlag(flag);
}

// ---------------------------------------------------------------------------
// The rest of the sheet

void CServerOptionsDialog::HandleSecureClick() {
    // Only a web server has a pair of usual ports to switch between; for other kinds the typed
    // port stays. For a web server each click replaces whatever port was typed.
    if (!dynamic_cast<CWebServer*>(itsServer)) return;
    SetItemNumericText(kPortItem, GetItemCheckbox(kSecureItem) ? kSecureWebPort : kPlainWebPort);
}

// The same text, such as "Web Server Details...", serves as window title and heading. The window
// may be absent, but the heading item is required.
void CServerOptionsDialog::UpdateWindowName() {
    Str255 title;
    UString::Printf(title, "%s Details...", ServerDisplayName(itsServer));
    if (itsWindow) itsWindow->SetTitle(title);
    auto* theText = dynamic_cast<CStaticText*>(Item(kHeadingItem));
    XAssertText(theText, "(theText) && INSTANCEOF(theText, CStaticText)");
    theText->SetTextString(title);
    theText->SetAlignCmd(CStaticText::kAlignCenter);
}

// Removing and editing act on a selected rule, so both are disabled without one. This runs once
// after loading and again at each selection change.
void CServerOptionsDialog::UpdateButtons() {
    const Boolean selected = GetAccessTable()->IsAnythingSelected();
    SetCmdEnable(cmdRemoveRule, selected);
    SetCmdEnable(cmdEditRule, selected);
}
