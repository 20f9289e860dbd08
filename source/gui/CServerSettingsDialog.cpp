// The server settings window (see CServerSettingsDialog.h).
#include "CServerSettingsDialog.h"

#include "CApplication.h"
#include "CAuthRequiredDialog.h"
#include "CButton.h"
#include "CEditText.h"
#include "CGenericApp.h"
#include "CGenericHelpText.h"
#include "CPopUpControl.h"
#include "CScrollPane.h"
#include "CServerOptionsDialog.h"
#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CTQDoc.h"
#include "CTable.h"
#include "CTarnServer.h"
#include "CTelnetServer.h"
#include "CUsersAndGroupsAccessList.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsAccessTable.h"
#include "CUsersAndGroupsFactory.h"
#include "CUsersAndGroupsTable.h"
#include "CWebServer.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XPlatform.h"
#include "XSocketUtils.h"

namespace {

// First argument of MessageAlert: the stop kind goes with a listener that could not be set up, the
// caution kind with an access list that denies everyone.
enum : SInt16 { kStopAlert = 0, kCautionAlert = 2 };
// The remote-access question's buttons: "Edit..." (the default), "Continue".
enum : SInt16 { kEditAnswer = 1 };

// Pascal strings, with the length in the first byte. This is why the formats below print them with
// %#s, while plain C strings such as " [Secure]" take %s.
const unsigned char* const kWebServerName = "Web Server"_p;
const unsigned char* const kTarnServerName = "Remote Server"_p;
const unsigned char* const kTelnetServerName = "Telnet Server"_p;

// A server that does not exist counts as not listening, so the button, status and description code
// can pass a null server and show it as off.
Boolean Listening(CStreamServer* server) { return server != nullptr && server->IsListening(); }

}  // namespace

// ---------------------------------------------------------------------------
// Opening and closing

void CServerSettingsDialog::ShowSettingsDialog() {
    if (cSettingsDlog) {
        cSettingsDlog->ShowWindow();
        return;
    }
    // The pointer to the new window is not kept here, because the initializer stores it in
    // cSettingsDlog itself.
    New<CServerSettingsDialog>(&CServerSettingsDialog::IServerSettingsDialog);
}

void CServerSettingsDialog::IServerSettingsDialog() {
    // Set first: a failure further on disposes the window, which clears it.
    cSettingsDlog = this;
    IMultiOptionDialog(kDialogID, static_cast<CDirectorOwner*>(gApplication), kTabsItem, kPageItem);
    // A zero length byte means that no map name is remembered yet. BuildMapListPopup tests this
    // byte before it looks for a name.
    itsMapName[0] = 0;
    UpdateDITL();
    BeginDialog(0);
    ShowWindow();
    // The document list (maps opened, closed, renamed) and each server's
    // listener changes.
    DependUpon(gApplication);
    // The casts give the three globals one common type, which the braced list needs.
    // ProviderChanged later compares the provider with these same globals to tell which server
    // changed.
    for (CStreamServer* server : {static_cast<CStreamServer*>(gWebServer), static_cast<CStreamServer*>(gTelnetServer),
                                  static_cast<CStreamServer*>(gTarnServer)})
        if (server) DependUpon(server);
}

void CServerSettingsDialog::Dispose() {
    // The pointer is cleared only if it names this window, and before the base class disposes it,
    // so ShowSettingsDialog builds a new window instead of showing one that is going away.
    if (cSettingsDlog == this) cSettingsDlog = nullptr;
    CMultiOptionDialog::Dispose();
}

Boolean CServerSettingsDialog::EndDialog(SInt32 cmd, Boolean validate) {
    // The save comes before the base class ends the dialog because SaveMaps reads the pop-up,
    // which must still exist. An id of 0 means no page is loaded, and passing it on would run into
    // the assertion in SaveSpecificDITL. The save does not depend on cmd, validate or the result
    // of the base call.
    if (GetDITLid() > 0) SaveSpecificDITL(GetDITLid());
    return CMultiOptionDialog::EndDialog(cmd, validate);
}

void CServerSettingsDialog::LoadSpecificDITL(SInt16 ditlID) {
    switch (ditlID) {
        case kServersPage: LoadServers(); break;
        case kUsersPage: LoadUsers(); break;
        case kMapsPage: LoadMaps(); break;
        default: XAssertText(FALSE, "_IMPOSSIBLE_"); break;
    }
}

void CServerSettingsDialog::SaveSpecificDITL(SInt16 ditlID) {
    switch (ditlID) {
        // Nothing is left to store for this page, since starting and stopping write the
        // preferences as they happen. The case still has to be here to keep the page out of the
        // assertion below.
        case kServersPage: SaveServers(); break;
        case kUsersPage: SaveUsers(); break;
        case kMapsPage: SaveMaps(); break;
        default: XAssertText(FALSE, "_IMPOSSIBLE_"); break;
    }
}

// ---------------------------------------------------------------------------
// Commands and changes

void CServerSettingsDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdStartTarn: DoStartTarnServer(); break;
        case cmdStopTarn: DoStopTarnServer(); break;
        case cmdStartWeb: DoStartWebServer(); break;
        case cmdStopWeb: DoStopWebServer(); break;
        case cmdStartTelnet: DoStartTelnetServer(); break;
        case cmdStopTelnet: DoStopTelnetServer(); break;
        case cmdNewUser:
            // The table does the work and may leave another row, or none, selected. The buttons
            // are therefore set again after each of these four actions.
            GetUsersAndGroupsTable()->DoNewUser();
            UpdateUsersAndGroupsTableButtons();
            break;
        case cmdNewGroup:
            GetUsersAndGroupsTable()->DoNewGroup();
            UpdateUsersAndGroupsTableButtons();
            break;
        case cmdRemoveUser:
            GetUsersAndGroupsTable()->DoRemove();
            UpdateUsersAndGroupsTableButtons();
            break;
        case cmdEditUser:
            GetUsersAndGroupsTable()->DoEdit();
            UpdateUsersAndGroupsTableButtons();
            break;
        // The double click is turned into a press of the Edit… button, so editing has one path,
        // through the cmdEditUser case above.
        case cmdUsersDoubleClick: SimulateClick(cmdEditUser); break;
        case cmdWebDetails:
            // The call returns once the sheet has ended, so the update below shows the port and
            // secure flag as the sheet left them. The page test is needed because the update
            // asserts on items that belong to the Servers page. The other two details commands
            // work the same way.
            if (gWebServer) CServerOptionsDialog::EditServerOptions(gWebServer);
            if (GetDITLid() == kServersPage) UpdateWebServer();
            break;
        case cmdTarnDetails:
            if (gTarnServer) CServerOptionsDialog::EditServerOptions(gTarnServer);
            if (GetDITLid() == kServersPage) UpdateTarnServer();
            break;
        case cmdTelnetDetails:
            if (gTelnetServer) CServerOptionsDialog::EditServerOptions(gTelnetServer);
            if (GetDITLid() == kServersPage) UpdateTelnetServer();
            break;
        case cmdSaveWebAccess: SaveWebAccessList(); break;
        case cmdSaveTarnAccess: SaveTarnAccessList(); break;
        case cmdMapChosen:
            // Recording the choice first lets a later rebuild of the pop-up find this map again by
            // its pointer. The entries are then refilled from its lists.
            itsShownMap = GetChosenMap();
            UpdateMapAccessList(nullptr);
            break;
        default: CMultiOptionDialog::DoCommand(theCommand); break;
    }
}

void CServerSettingsDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // Without the null test, a null provider would match a null gApplication.
    if (provider == gApplication && provider != nullptr) {
        if (reason == CGenericApp::kDocumentAdded || reason == CGenericApp::kDocumentRemoved ||
            reason == CGenericApp::kDocumentRenamed) {
            // The entries always belong to the map the pop-up names.
            if (GetDITLid() == kMapsPage) {
                BuildMapListPopup();
                UpdateMapAccessList(nullptr);
            }
            // Document changes end here even while another tab shows. Nothing is lost, because
            // LoadMaps builds the pop-up afresh when the Maps tab is loaded.
            return;
        }
        CMultiOptionDialog::ProviderChanged(provider, reason, info);
        return;
    }
    // The null test matters because a server that does not exist leaves its global null, and a
    // null provider would then match it.
    if (reason == CStreamServer::kServerSettingsChanged && provider != nullptr &&
        (provider == gWebServer || provider == gTelnetServer || provider == gTarnServer)) {
        // Off the Servers page there are no items to update, and LoadServers reads all three
        // servers again when the page is next loaded.
        if (GetDITLid() != kServersPage) return;
        if (provider == gWebServer)
            UpdateWebServer();
        else if (provider == gTelnetServer)
            UpdateTelnetServer();
        else
            UpdateTarnServer();
        return;
    }
    // The page is tested first because GetUsersAndGroupsTable asserts when the users table is not
    // there.
    if (reason == CTable::kTableSelectionChanged && GetDITLid() == kUsersPage) {
        UpdateUsersAndGroupsTableButtons();
        return;
    }
    CMultiOptionDialog::ProviderChanged(provider, reason, info);
}

// ---------------------------------------------------------------------------
// Servers: showing them

void CServerSettingsDialog::LoadServers() {
    // The background is set once per page load. Later updates replace the text of these items and
    // leave the brush alone.
    for (SInt16 item : {kWebTextItem, kTelnetTextItem, kTarnTextItem}) SetItemBackground(item, kModelessDialogBrush);
    UpdateWebServer();
    UpdateTarnServer();
    UpdateTelnetServer();
}

void CServerSettingsDialog::SetItemBackground(SInt16 item, SInt16 brush) {
    // UpdateServerDescription casts these same items to CGenericHelpText, so an item's class has
    // to satisfy both casts.
    auto* text = dynamic_cast<CEditText*>(Item(item));
    XAssertText(text, "(text) && INSTANCEOF(text, CEditText)");
    text->SetThemeBackground(brush);
    text->Refresh();
}

void CServerSettingsDialog::UpdateWebServer() {
    UpdateServer(gWebServer, kWebButtonItem, cmdStartWeb, kWebStatusItem, kWebTextItem, kWebServerName, TRUE);
}

void CServerSettingsDialog::UpdateTarnServer() {
    // FALSE leaves the URL out: GetURL is not called for this server, and the description gets a
    // null url.
    UpdateServer(gTarnServer, kTarnButtonItem, cmdStartTarn, kTarnStatusItem, kTarnTextItem, kTarnServerName, FALSE);
}

void CServerSettingsDialog::UpdateTelnetServer() {
    UpdateServer(gTelnetServer, kTelnetButtonItem, cmdStartTelnet, kTelnetStatusItem, kTelnetTextItem,
                 kTelnetServerName, TRUE);
}

void CServerSettingsDialog::UpdateServer(CStreamServer* server, SInt16 buttonItem, SInt32 startCommand,
                                         SInt16 statusItem, SInt16 textItem, const unsigned char* name,
                                         Boolean withURL) {
    UpdateServerButton(server, buttonItem, startCommand);
    UpdateServerStatus(server, statusItem, name);
    Str255 url;
    // The string starts out empty so that a missing server, for which GetURL is skipped, yields a
    // url that the description leaves out.
    url[0] = 0;
    if (withURL && server) server->GetURL(url);
    UpdateServerDescription(server, textItem, name, withURL ? url : nullptr);
}

void CServerSettingsDialog::UpdateServerButton(CStreamServer* server, SInt16 buttonItem, SInt32 startCommand) {
    auto* btn = dynamic_cast<CButton*>(Item(buttonItem));
    XAssertText(btn, "(btn) && INSTANCEOF(btn, CButton)");
    if (Listening(server)) {
        btn->SetTitle("Stop"_p);
        // The stop command is derived as the start command plus one, for example 30022 to start
        // the web server and 30023 to stop it. Each pair of command numbers must therefore stay
        // adjacent in the enum. Title and command change together, so the button does what it
        // says.
        btn->SetClickCmd(startCommand + 1);
    } else {
        btn->SetTitle("Start"_p);
        btn->SetClickCmd(startCommand);
    }
}

void CServerSettingsDialog::UpdateServerStatus(CStreamServer* server, SInt16 statusItem, const unsigned char* name) {
    Str255 text;
    // A secure web server on port 443 reads "Web Server Listening On Port 443 [Secure]"; a stopped
    // or missing one reads "Web Server Off". The port is widened to match %u.
    if (Listening(server))
        UString::Printf(text, "%#s Listening On Port %u%s", name, UInt32(server->GetPortNumber()),
                        server->IsSecureServer() ? " [Secure]" : "");
    else
        UString::Printf(text, "%#s Off", name);
    SetItemText(statusItem, text);
}

void CServerSettingsDialog::UpdateServerDescription(CStreamServer* server, SInt16 textItem,
                                                    const unsigned char* name, const unsigned char* url) {
    auto* text = dynamic_cast<CGenericHelpText*>(Item(textItem));
    XAssertText(text, "( text) && INSTANCEOF( text, CGenericHelpText)");
    // Help text markup (Mac Roman): 0xB2 "G" 0xB3 grey small text; the URL
    // underlined in blue ("u2") and back to plain black ("p0"). The literals
    // are split where a hexadecimal escape would swallow the next letter.
    Str255 description;
    if (Listening(server)) {
        UString::Printf(description, "\xB2G\xB3" "Click Stop to turn off the %#s.", name);
        // The URL is added only while the server listens, on a line of its own after the \r. Both
        // a null pointer and a zero length byte leave it out.
        if (url != nullptr && url[0] > 0) UString::Concatf(description, "\rURL: \xB2u2\xB3%#s\xB2p0\xB3", url);
    } else {
        // A missing server shows port 0. For a stopped web server set to port 80 the text ends
        // "listen for connections on port 80."
        const UInt32 port = server ? server->GetPortNumber() : 0;
        UString::Printf(description,
                        "\xB2G\xB3" "Click Start to turn on the %#s and listen for connections on port %u.", name,
                        port);
    }
    text->ClearText();
    text->LoadTextFromStr255(description, TRUE);
}

// ---------------------------------------------------------------------------
// Servers: starting and stopping

void CServerSettingsDialog::DoStartWebServer() {
    CStreamServer* server = gWebServer;
    // FALSE from the validation means that the operator has already been told and the options
    // sheet has been run, so the start ends here without another message. The access list is
    // looked at before the port, so a list that denies everyone is reported first.
    if (!server || !ValidateServerAccessList(server, cmdWebDetails)) return;
    // Ports up to 1023 come from the privileged helper; without its
    // privileges the window that explains how to give them comes up.
    if (server->GetPortNumber() <= kHighestPrivilegedPort && !XSocketUtils::IsAuthDaemonBlessed()) {
        CAuthRequiredDialog::ShowAuthRequired();
        return;
    }
    // Port and secure flag are the server's current ones, so this call turns the listener on
    // without altering those settings.
    server->SetupListener(TRUE, server->GetPortNumber(), nullptr, server->IsSecureServer());
    // Up the chain of command to the application: the web files again.
    DoCommand(cmdReloadWebFiles);
    Started(server, &CServerSettingsDialog::UpdateWebServer, kWebListenFailedAlert);
}

void CServerSettingsDialog::DoStartTarnServer() {
    CStreamServer* server = gTarnServer;
    if (!server || !ValidateServerAccessList(server, cmdTarnDetails)) return;
    server->SetupListener(TRUE, server->GetPortNumber(), nullptr, server->IsSecureServer());
    Started(server, &CServerSettingsDialog::UpdateTarnServer, kTarnListenFailedAlert);
}

void CServerSettingsDialog::DoStartTelnetServer() {
    CStreamServer* server = gTelnetServer;
    if (!server || !ValidateServerAccessList(server, cmdTelnetDetails)) return;
    server->SetupListener(TRUE, server->GetPortNumber(), nullptr, server->IsSecureServer());
    Started(server, &CServerSettingsDialog::UpdateTelnetServer, kTelnetListenFailedAlert);
}

// Only a server that listens has its state stored; one that does not
// stays off with its preferences as they were.
void CServerSettingsDialog::Started(CStreamServer* server, void (CServerSettingsDialog::*update)(),
                                    SInt16 failureAlert) {
    // The result of the setup is read back from the server here, since the callers take none from
    // SetupListener. The member pointer lets this shared ending refresh the items of the right
    // server.
    if (!server->IsListening()) {
        ReportServerFailure(server, failureAlert);
        return;
    }
    (this->*update)();
    server->SavePrefSettings();
}

void CServerSettingsDialog::DoStopWebServer() { StopServer(gWebServer, &CServerSettingsDialog::UpdateWebServer); }

void CServerSettingsDialog::DoStopTarnServer() { StopServer(gTarnServer, &CServerSettingsDialog::UpdateTarnServer); }

void CServerSettingsDialog::DoStopTelnetServer() {
    StopServer(gTelnetServer, &CServerSettingsDialog::UpdateTelnetServer);
}

void CServerSettingsDialog::StopServer(CStreamServer* server, void (CServerSettingsDialog::*update)()) {
    if (!server) return;
    // Passing the current port and secure flag keeps them for the next start. The preferences are
    // then stored without a test, unlike after a start.
    server->SetupListener(FALSE, server->GetPortNumber(), nullptr, server->IsSecureServer());
    (this->*update)();
    server->SavePrefSettings();
}

Boolean CServerSettingsDialog::ValidateServerAccessList(CStreamServer* server, SInt32 optionsCommand) {
    CStreamAccessList* accessList = server->GetServerAccessList();
    XAssertText(accessList, "accessList");
    if (!accessList->IsDenyAll()) return TRUE;
    if (server == gTarnServer) {
        // The local machine still gets in: starting is the operator's call.
        if (UStandardAlert::MessageAlert(kCautionAlert, kTarnServerDenyAllAlert) != kEditAnswer) return TRUE;
        DoCommand(optionsCommand);
        return FALSE;
    }
    UStandardAlert::MessageAlert(kCautionAlert, kServerDenyAllAlert);
    // The command comes back through DoCommand to the matching details case, for example 19210 for
    // the web server, which runs the options sheet. FALSE is returned even if the rules were
    // corrected there, so the operator has to press Start again.
    DoCommand(optionsCommand);
    return FALSE;
}

void CServerSettingsDialog::ReportServerFailure(CStreamServer* server, SInt16 alertList) {
    Str255 port, reason;
    UString::Printf(port, "%u", UInt32(server->GetPortNumber()));
    server->GetListenErrorMessage(reason);
    // The strings must be set before the alert is shown, because its text takes them in this
    // order: the port, then the reason.
    UStandardAlert::SetAlertStrings(port, reason);
    UStandardAlert::MessageAlert(kStopAlert, alertList);
}

// ---------------------------------------------------------------------------
// Users

void CServerSettingsDialog::LoadUsers() {
    auto* scp = dynamic_cast<CScrollPane*>(Item(kUsersTableItem));
    XAssertText(scp, "( scp) && INSTANCEOF( scp, CScrollPane)");
    // The table is built in the scroll pane, and GetUsersAndGroupsTable finds it again there as
    // the pane's panorama, so no pointer to it is kept. It is given the program's own list rather
    // than one made for this page.
    auto* table = New<CUsersAndGroupsTable>(&CUsersAndGroupsTable::IUsersAndGroupsTable, scp,
                                            static_cast<CBureaucrat*>(this),
                                            CUsersAndGroupsFactory::GetUsersAndGroupsList());
    table->SetDblClickCmd(cmdUsersDoubleClick);
    // Its selection (code 3) sets Remove and Edit…; the dependency ends
    // when the page goes and the table with it.
    DependUpon(table);
    // The first state of the buttons is set by hand. Later selection changes arrive through
    // ProviderChanged.
    UpdateUsersAndGroupsTableButtons();
}

// Nothing is copied out of the table first, because it was given the factory's own list in
// LoadUsers.
void CServerSettingsDialog::SaveUsers() { CUsersAndGroupsFactory::SavePrefSettings(); }

CUsersAndGroupsTable* CServerSettingsDialog::GetUsersAndGroupsTable() {
    auto* scp = dynamic_cast<CScrollPane*>(Item(kUsersTableItem));
    // A missing pane also gives a null table, so the one assertion below covers both a missing
    // pane and a panorama of the wrong class.
    auto* table = scp ? dynamic_cast<CUsersAndGroupsTable*>(scp->GetPanorama()) : nullptr;
    XAssertText(table, "( table) && INSTANCEOF( table, CUsersAndGroupsTable)");
    return table;
}

void CServerSettingsDialog::UpdateUsersAndGroupsTableButtons() {
    CUsersAndGroupsTable* table = GetUsersAndGroupsTable();
    const Boolean selected = table->IsAnythingSelected();
    SetCmdEnable(cmdRemoveUser, selected);
    // Edit needs more than Remove: a row must be selected and the table must also call it
    // editable.
    SetCmdEnable(cmdEditUser, selected && table->IsEditableSelection());
}

// ---------------------------------------------------------------------------
// Maps

std::vector<CTQDoc*> CServerSettingsDialog::GetOpenMaps() {
    std::vector<CTQDoc*> maps;
    auto* app = dynamic_cast<CGenericApp*>(gApplication);
    // Documents are numbered from 1, and those that are not a CTQDoc are skipped. With a map,
    // another document and a second map open, the result holds documents 1 and 3, which become
    // pop-up items 1 and 2. A pop-up item number is therefore not a document number.
    for (SInt32 n = 1; app && n <= app->GetNumDocuments(); ++n)
        if (auto* doc = dynamic_cast<CTQDoc*>(app->NthDocument(n))) maps.push_back(doc);
    return maps;
}

CPopUpControl* CServerSettingsDialog::GetMapPopup() {
    auto* popup = dynamic_cast<CPopUpControl*>(Item(kMapPopupItem));
    XAssertText(popup, "( popup) && INSTANCEOF( popup, CPopUpControl)");
    return popup;
}

void CServerSettingsDialog::LoadMaps() {
    auto* scp = dynamic_cast<CScrollPane*>(Item(kAccessTableItem));
    XAssertText(scp, "( scp) && INSTANCEOF( scp, CScrollPane)");
    CUsersAndGroups* usersAndGroups = CUsersAndGroupsFactory::GetUsersAndGroups();
    auto* list = New<CUsersAndGroupsAccessList>(&CUsersAndGroupsAccessList::IUsersAndGroupsAccessList, usersAndGroups);
    // The table owns the list from here.
    New<CUsersAndGroupsAccessTable>(&CUsersAndGroupsAccessTable::IUsersAndGroupsAccessTable, scp,
                                    static_cast<CBureaucrat*>(this), list);
    // The pointer from an earlier visit is dropped, since that map may have closed in the
    // meantime. The pop-up built next then goes by the remembered name.
    itsShownMap = nullptr;
    BuildMapListPopup();
    UpdateMapAccessList(list);
}

CUsersAndGroupsAccessTable* CServerSettingsDialog::GetUsersAndGroupsAccessTable() {
    auto* scp = dynamic_cast<CScrollPane*>(Item(kAccessTableItem));
    auto* table = scp ? dynamic_cast<CUsersAndGroupsAccessTable*>(scp->GetPanorama()) : nullptr;
    XAssertText(table, "( table) && INSTANCEOF( table, CUsersAndGroupsAccessTable)");
    return table;
}

CUsersAndGroupsAccessList* CServerSettingsDialog::GetUsersAndGroupsAccessList() {
    return GetUsersAndGroupsAccessTable()->GetAccessList();
}

void CServerSettingsDialog::UpdateMapAccessList(CUsersAndGroupsAccessList* list) {
    if (!list) list = GetUsersAndGroupsAccessList();
    CTQDoc* doc = GetChosenMap();
    // Without a map the entries keep the permissions they had, because the reset below is not
    // reached.
    if (!doc) return;
    // The reset has to come first: otherwise permissions of the map shown before could remain. If
    // the map lacks one of the two lists, that kind of permission stays denied for all entries.
    list->DenyAllPerms();
    if (CStreamAccessList* web = doc->GetWebAccessList()) list->UpdateWebPerms(web);
    if (CStreamAccessList* tarn = doc->GetTarnAccessList()) list->UpdateTarnPerms(tarn);
}

void CServerSettingsDialog::SaveWebAccessList() { SaveChosenMapList(TRUE); }

void CServerSettingsDialog::SaveTarnAccessList() { SaveChosenMapList(FALSE); }

void CServerSettingsDialog::SaveChosenMapList(Boolean web) {
    // The page is tested before GetChosenMap because the pop-up it reads belongs to the Maps page.
    // On another page the map is null, so the list is null too and nothing is stored.
    CTQDoc* doc = GetDITLid() == kMapsPage ? GetChosenMap() : nullptr;
    CStreamAccessList* list = !doc ? nullptr : web ? doc->GetWebAccessList() : doc->GetTarnAccessList();
    if (!list) return;
    if (web)
        GetUsersAndGroupsAccessList()->SaveWebPerms(list);
    else
        GetUsersAndGroupsAccessList()->SaveTarnPerms(list);
    doc->SetChanged(TRUE);
}

void CServerSettingsDialog::SaveMaps() {
    const std::vector<CTQDoc*> maps = GetOpenMaps();
    if (maps.empty()) {
        // With no map open the pop-up holds "None", which must not be remembered as the name of a
        // map.
        itsMapName[0] = 0;
        return;
    }
    CPopUpControl* popup = GetMapPopup();
    popup->GetPopupItem(popup->GetSelection(), itsMapName);
}

void CServerSettingsDialog::BuildMapListPopup() {
    CPopUpControl* popup = GetMapPopup();
    // The old items must go first, or the new ones would not be numbered from 1 as GetChosenMap
    // expects.
    popup->RemoveItems(0);
    // The pop-up and GetChosenMap read the same list: item n is the n-th
    // map whatever order the maps were opened in.
    const std::vector<CTQDoc*> maps = GetOpenMaps();
    // Items count from 1, so 0 stands for "not found".
    SInt16 shown = 0;
    for (CTQDoc* doc : maps) {
        Str255 name;
        doc->GetName(name);
        popup->AddItem(name, 0);
        // Right after AddItem the number of items is the index of the item just added: if the
        // shown map is the second of three, shown becomes 2. Comparing pointers rather than names
        // keeps a renamed map chosen.
        if (doc == itsShownMap && shown == 0) shown = popup->GetNumItems();
    }
    if (maps.empty()) popup->AddItem("None"_p, 0);
    popup->SetSelection(shown > 0 ? shown : 1);
    // The name is consulted only if the pointer search found nothing, and after item 1 has been
    // set as the starting choice.
    if (shown == 0 && itsMapName[0] > 0) popup->SetSelectionStr(itsMapName, 1);
    // Read back from the pop-up, so the pointer matches the item that ended up selected, and
    // becomes null if no map is open.
    itsShownMap = GetChosenMap();
    popup->Refresh();
}

CTQDoc* CServerSettingsDialog::GetChosenMap() {
    const std::vector<CTQDoc*> maps = GetOpenMaps();
    if (maps.empty()) return nullptr;
    const SInt16 chosen = GetMapPopup()->GetSelection();
    // Values below 1 are ruled out before the cast, which would turn a negative number into a huge
    // one. A selection of 3 with two maps open gives null instead of reading past the end.
    if (chosen < 1 || size_t(chosen) > maps.size()) return nullptr;
    return maps[size_t(chosen - 1)];
}
