// The options sheet of one of the three servers (template 137): it drops
// from the server settings window for the web, telnet or remote-access
// server and edits the server's TCP port (item 1, 1 to 65535), its secure
// (TLS) flag (check box 11), the event log that takes the server's lines
// (pop-up 3, menu 149: "New Log File...", "-", "None", "-", then the
// logs) and its access list (table in scroll pane 4, with Add 30010,
// Remove 30011 and Edit 30012). Its title and heading (item 16) read
// "Web Server Details...", "Telnet Server Details..." or "Remote Server
// Details...".
//
// EditServerOptions runs it as a sheet; sheets are modal dialogs here, so
// it returns once the sheet has ended. The access list is edited on a
// private copy that the sheet owns; nothing reaches the server before OK.
// On OK the log pop-up moves the server's log flag (web 0x800 "http",
// telnet 0x1000 "tlnt", remote access 0x2000 "tqrm"; at most one log
// holds it; "None" takes it from every log), then the server is set up
// with the port, the secure flag and the copy's rules through
// SetupListener (a running server keeps running, restarted on a new port
// or flag; a stopped one stays stopped; it broadcasts 0x7701) and stores
// its preferences. Cancel changes nothing. A running server that cannot
// listen on its new port stays off with its listen error; the sheet shows
// no alert.
//
// The telnet server has no secure form: its box is off and disabled, and
// so is "Edit CSR..." (30015). For the web server the box moves the port:
// on 443, off 80. Remove and Edit are enabled while a rule is selected.
// "New Log File..." opens the preferences on their log files page and
// the pop-up is rebuilt afterwards.
//
// Assertions (source/gui/CServerOptionsDialog): "server",
// "itsAccessListCopy == NULL", "itsAccessListCopy != NULL", "( scp) &&
// INSTANCEOF( scp, CScrollPane)", "( table) && INSTANCEOF( table,
// CStreamAccessTable)", "(popup) && INSTANCEOF(popup, CPopUpControl)",
// "(theText) && INSTANCEOF(theText, CStaticText)", "_IMPOSSIBLE_" (a log
// chosen that the list no longer has).
#pragma once

#include "CGenericDLOGDirector.h"

class CPopUpControl;
class CStreamAccessList;
class CStreamAccessTable;
class CStreamServer;

class CServerOptionsDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 137,
        kPortItem = 1,
        kEventLogItem = 3,
        kAccessListItem = 4,
        kAddItem = 5,
        kRemoveItem = 6,
        kEditItem = 7,
        kOKItem = 8,
        kCancelItem = 10,
        kSecureItem = 11,
        kEditCSRItem = 12,
        kHeadingItem = 16
    };
    enum : SInt32 {
        cmdAddRule = 30010,
        cmdRemoveRule = 30011,
        cmdEditRule = 30012,
        cmdRuleDoubleClick = 30013,
        cmdEventLogPopup = 30014,
        cmdEditCSR = 30015,
        cmdSecureClick = 30016
    };
    // The event log pop-up's fixed items; the logs follow from the fifth.
    enum : SInt16 { kNewLogFilePopupItem = 1, kNonePopupItem = 3, kFixedPopupItems = 4 };
    enum : UInt16 { kSecureWebPort = 443, kPlainWebPort = 80 };

    static void EditServerOptions(CStreamServer* server);
    virtual void TalkToUser(CStreamServer* server);

    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCommand(SInt32 theCommand) override;
    void SheetDialogCompleted(SInt32 cmd) override;
    void InitTextParams() override;

    CStreamAccessTable* GetAccessTable();
    CStreamAccessList* GetAccessListCopy() const { return itsAccessListCopy; }
    // The log line kind of the server's lines.
    static UInt32 DetermineEventLogFlag(CStreamServer* server);

protected:
    ~CServerOptionsDialog() override = default;

    void LoadServerOptions(CStreamServer* server);
    void SaveServerOptions(CStreamServer* server);
    void BuildEventLogPopup(UInt32 flag);
    void SaveEventLogPopup(UInt32 flag);
    void HandleEventLogPopup();
    void HandleSecureClick();
    void UpdateWindowName();
    void UpdateButtons();
    CPopUpControl* GetEventLogPopup();

    CStreamServer* itsServer = nullptr;
    CStreamAccessList* itsAccessListCopy = nullptr;
};
