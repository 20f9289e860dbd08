// The server settings window (dialog 1200): a modeless paged dialog whose
// tabs (item 1, control 1200) choose one of three pages in the page pane
// (item 2). There is at most one (cSettingsDlog); command 7020 opens it, or
// brings the open one to the front with the tab it shows.
//   Servers (1201)  per server (web, remote access, telnet) a Start/Stop
//                   button, a status line, a description and "Details..."
//                   (the server's options sheet):
//                     web     101 (30022/30023) 102 103 105 (19210)
//                     remote  110 (30020/30021) 109 108 106 (19211)
//                     telnet  114 (30024/30025) 113 112 111 (19212)
//   Users (1202)    201 the users-and-groups table over the program's list;
//                   New User… 30028, New Group… 30029, Remove 30030 (with
//                   a row selected), Edit… 30031 (with a user or group row
//                   selected); a double click (30032) presses Edit…
//   Maps (1203)     301 the access table (CUsersAndGroupsAccessTable) over
//                   a list of its own: every user and group with its web
//                   and remote permission to the map chosen in 304, the
//                   map pop-up (30033): the open maps in the application's
//                   order of its documents, "None" without one. A
//                   permission changed in the table (19201 web, 19202
//                   remote) is written into that map's list at once, which
//                   is rebuilt from the entries, and the map is marked
//                   changed; with no map open it is stored nowhere. The
//                   map chosen is remembered by name while the window
//                   lives, and chosen again when the tab comes back; a map
//                   opened, closed or renamed rebuilds the pop-up, the map
//                   on show staying chosen while it is open
//
// The window acts on the live servers: Start and Stop set the server's
// listener up at once and store its preferences through it (only a start
// that listens is stored). It follows each server's changes (0x7701, made
// elsewhere too: the options sheet, remote administration, telnet) while
// the Servers tab shows, and the application's document list (3, 4, 5)
// while the Maps tab shows. A start is refused, before anything changes,
// when the server's access list denies everyone: the web and telnet
// servers say so (alert 7128) and open the options sheet; the remote-access
// server asks (7138): "Edit..." opens the sheet, "Continue" starts it anyway
// (127.0.0.1 still gets in). A web port of 1023 or lower needs the
// privileged helper's privileges: without them the authorisation window
// (CAuthRequiredDialog) comes up and the server stays off. A server that
// cannot listen gives the stop alert 7124 (web), 7125 (remote access) or
// 7123 (telnet) with the port as ^0 and the listener's reason as ^1, and
// stays off with its preferences as they were.
//
// Closing the window saves the page it shows (the Users tab writes the
// users and groups to the preferences); there is no OK or Cancel.
//
// Assertions (source/gui/CServerSettingsDialog): "(btn) && INSTANCEOF(btn,
// CButton)", "(text) && INSTANCEOF(text, CEditText)", "( text) &&
// INSTANCEOF( text, CGenericHelpText)", "( scp) && INSTANCEOF( scp,
// CScrollPane)", "( table) && INSTANCEOF( table, CUsersAndGroupsTable)",
// "( popup) && INSTANCEOF( popup, CPopUpControl)", "accessList" and, for
// an item list that is no page of the window, "_IMPOSSIBLE_".
#pragma once

#include <vector>

#include "CMultiOptionDialog.h"

class CPopUpControl;
class CStreamServer;
class CTQDoc;
class CUsersAndGroupsAccessList;
class CUsersAndGroupsAccessTable;
class CUsersAndGroupsTable;

class CServerSettingsDialog : public CMultiOptionDialog {
public:
    enum : SInt16 { kDialogID = 1200, kTabsItem = 1, kPageItem = 2 };
    enum : SInt16 { kServersPage = 1201, kUsersPage = 1202, kMapsPage = 1203 };
    enum : SInt16 {
        kWebButtonItem = 101,
        kWebStatusItem = 102,
        kWebTextItem = 103,
        kWebDetailsItem = 105,
        kTarnDetailsItem = 106,
        kTarnTextItem = 108,
        kTarnStatusItem = 109,
        kTarnButtonItem = 110,
        kTelnetDetailsItem = 111,
        kTelnetTextItem = 112,
        kTelnetStatusItem = 113,
        kTelnetButtonItem = 114
    };
    enum : SInt16 { kUsersTableItem = 201 };
    enum : SInt16 { kAccessTableItem = 301, kMapPopupItem = 304 };
    enum : SInt32 {
        cmdSaveWebAccess = 19201,
        cmdSaveTarnAccess = 19202,
        cmdWebDetails = 19210,
        cmdTarnDetails = 19211,
        cmdTelnetDetails = 19212,
        cmdStartTarn = 30020,
        cmdStopTarn = 30021,
        cmdStartWeb = 30022,
        cmdStopWeb = 30023,
        cmdStartTelnet = 30024,
        cmdStopTelnet = 30025,
        cmdNewUser = 30028,
        cmdNewGroup = 30029,
        cmdRemoveUser = 30030,
        cmdEditUser = 30031,
        cmdUsersDoubleClick = 30032,
        cmdMapChosen = 30033,
        cmdReloadWebFiles = 221010
    };
    enum : SInt16 {
        kTelnetListenFailedAlert = 7123,
        kWebListenFailedAlert = 7124,
        kTarnListenFailedAlert = 7125,
        kServerDenyAllAlert = 7128,
        kTarnServerDenyAllAlert = 7138
    };
    // The theme's brush behind the descriptions: a modeless dialog's
    // background.
    enum : SInt16 { kModelessDialogBrush = 5 };
    enum : UInt16 { kHighestPrivilegedPort = 1023 };

    static CServerSettingsDialog* GetSettingsDialog() { return cSettingsDlog; }
    // The open window to the front, else a new one on the Servers tab.
    static void ShowSettingsDialog();

    void IServerSettingsDialog();
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCommand(SInt32 theCommand) override;
    // The page on show is saved first, whatever ends the window.
    Boolean EndDialog(SInt32 cmd, Boolean validate) override;
    void LoadSpecificDITL(SInt16 ditlID) override;
    void SaveSpecificDITL(SInt16 ditlID) override;

    // --- Servers
    void LoadServers();
    void SaveServers() {}
    void UpdateWebServer();
    void UpdateTarnServer();
    void UpdateTelnetServer();
    void DoStartWebServer();
    void DoStopWebServer();
    void DoStartTarnServer();
    void DoStopTarnServer();
    void DoStartTelnetServer();
    void DoStopTelnetServer();
    // TRUE when the server may start; see the class comment.
    Boolean ValidateServerAccessList(CStreamServer* server, SInt32 optionsCommand);
    void ReportServerFailure(CStreamServer* server, SInt16 alertList);

    // --- Users
    void LoadUsers();
    void SaveUsers();
    void UpdateUsersAndGroupsTableButtons();
    CUsersAndGroupsTable* GetUsersAndGroupsTable();

    // --- Maps
    void LoadMaps();
    void SaveMaps();
    void BuildMapListPopup();
    // The entries from the chosen map's web and remote lists (list NULL:
    // the page's own); with no map open nothing changes.
    void UpdateMapAccessList(CUsersAndGroupsAccessList* list);
    // The entries' permissions into the chosen map's web (remote) list,
    // the map marked changed; with no map open nothing is stored.
    void SaveWebAccessList();
    void SaveTarnAccessList();
    CUsersAndGroupsAccessTable* GetUsersAndGroupsAccessTable();
    CUsersAndGroupsAccessList* GetUsersAndGroupsAccessList();
    // The map the pop-up names; NULL when no map is open.
    CTQDoc* GetChosenMap();
    // The open maps, in the application's order of its documents: pop-up
    // item n stands for the n-th.
    static std::vector<CTQDoc*> GetOpenMaps();

protected:
    ~CServerSettingsDialog() override = default;

    void UpdateServer(CStreamServer* server, SInt16 buttonItem, SInt32 startCommand, SInt16 statusItem,
                      SInt16 textItem, const unsigned char* name, Boolean withURL);
    void UpdateServerButton(CStreamServer* server, SInt16 buttonItem, SInt32 startCommand);
    void UpdateServerStatus(CStreamServer* server, SInt16 statusItem, const unsigned char* name);
    // url NULL or empty: no URL line.
    void UpdateServerDescription(CStreamServer* server, SInt16 textItem, const unsigned char* name,
                                 const unsigned char* url);
    void SetItemBackground(SInt16 item, SInt16 brush);
    // What the three servers share of a start (after the listener was set
    // up) and of a stop.
    void Started(CStreamServer* server, void (CServerSettingsDialog::*update)(), SInt16 failureAlert);
    void StopServer(CStreamServer* server, void (CServerSettingsDialog::*update)());
    CPopUpControl* GetMapPopup();
    void SaveChosenMapList(Boolean web);

    // The map chosen on the Maps tab when it was last left; empty at first.
    Str255 itsMapName = {0};
    // The map whose entries the Maps tab shows (only compared, never used:
    // it may have closed): a rebuild of the pop-up keeps it chosen.
    CTQDoc* itsShownMap = nullptr;

    static inline CServerSettingsDialog* cSettingsDlog = nullptr;
};
