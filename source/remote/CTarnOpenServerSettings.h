// The remote settings editor: the one object through which one
// administrator at a time reads and changes the server's settings. The
// dispatcher (gTarnDispatcher) makes it for KC_openserversettings, holds at
// most one, and disposes it for KC_closeserversettings, when the
// connection that opened it closes or logs out, and when that connection no
// longer carries the administrator name it was granted under (a
// super-user's log-out that leaves no administrator). Its only dependent is
// that connection, the lock owner; every request of any other connection is
// refused with 401 "Permission denied." (the info preferences, read
// without an editor, and the serial device list excepted).
//
// Requests reach it through GetProperty, SetProperty, GetAttribute,
// SetAttribute and the file-list commands. Every request gets exactly one
// reply. Readers answer themselves. Setters follow one convention: a
// setter that writes a reply itself (every failure does) sets *answered;
// otherwise the caller answers 200 with the reply text, or the plain 200
// when the text is empty.
//
// Servers: a <server> element with fewer than its seven parameters, or
// with parameters of another element, is 406 "Badly formed server XML. Did
// you forget the accesslist tags?". The web and telnet servers change at
// once; the remote-access server through a CTarnServerSetupChore after the
// reply. Ports outside 1 to 65535 are refused with the port message.
//
// Ids from clients ("u5", "h3", "g3") that name no user or group are 406
// before anything changes. A name another user or group has (any case; a
// user "administrators" among them) stops the users and groups with 406
// "The name "N" is already in use." followed by the ids made before it;
// what came before stays and is saved. Guest lists are checked as address
// patterns first. A group's members are one user name per line: a line
// that names no user (names on one line, "ann,bob") stops them the same
// way with 406 "Unknown user "L" among the members of "G"; members are
// given one per line.", the group untouched. The group "Administrators"
// always keeps a member: removing it, renaming it, emptying it or
// removing its last member stops them with 406 (the group stays as it
// was), so no editor can leave the server without an administrator.
//
// Certificate requests: 2048-bit RSA keys (the key file mode 0600) and
// SHA-256; the subject's common name becomes the alternative name only
// when it is a plain host name or dotted address, so no client text
// reaches the extension's syntax. keysize is the key's real size.
//
// Values from clients are written back escaped; passwords and community
// strings are never logged. Main thread only.
#pragma once

#include <string>

#include "CTarnListener.h"

class CStream;
class CStreamAccessList;
class CStreamServer;
class CTarnConnection;
class CTarnEvent;
class CTarnOpenFileList;

class CTarnOpenServerSettings : public CTarnListener {
public:
    static constexpr SInt32 kMaxOwnerName = 31;

    void ITarnOpenServerSettings();
    void Dispose() override;
    // "+ CTarnOpenServerSettings [serial]", then the owner.
    void DoCmdList(CStream* out) override;

    // The owner and its administrator name (cut to 31 characters); NULL
    // clears both.
    void SetLockOwner(CTarnConnection* connection, const unsigned char* user);
    Boolean IsLockOwner(CTarnConnection* connection) const { return connection != nullptr && connection == itsOwner; }
    void GetLockOwnerName(unsigned char* name) const;

    // KC_getproperty of an editor name: false when the editor does not know
    // the name (nothing was answered).
    Boolean GetProperty(CTarnEvent* event, const unsigned char* name);
    // KC_setproperty: false when the name is not known; see the convention.
    Boolean SetProperty(CTarnEvent* event, const unsigned char* name, Boolean* answered, std::string* replyText);
    // KC_getattribute and KC_setattribute of "webaccess" and "remoteaccess".
    void GetAccessAttributes(CTarnEvent* event, const unsigned char* key);
    Boolean SetAccessAttributes(CTarnEvent* event, const unsigned char* key, Boolean* answered, std::string* replyText);

    // KC_openfilelist, KC_closefilelist and the map-file commands: the
    // file list (one at most, owned) answers them once the owner opened it.
    void DoTarnFileListCommand(CTarnEvent* event);
    // A map KC_importmap brought joins the open file list; its id goes
    // into fileID. False when no file list is open.
    Boolean UpdateTarnImportMap(const unsigned char* name, unsigned char* fileID);

    // Preference elements ("pref." names).
    void GetPreferences(CTarnEvent* event, const unsigned char* name);
    Boolean SetPreferences(CTarnEvent* event, const unsigned char* name, Boolean* answered, std::string* replyText);
    // The info group, answered without an editor and without the lock:
    // name begins "pref.info.".
    static void GetAboutBoxPreferences(CTarnEvent* event, const unsigned char* name);

    // Servers: the server the property names (NULL when it does not exist).
    void GetServerProperties(CStreamServer* server, CTarnEvent* event);
    Boolean SetServerProperties(CStreamServer* server, CTarnEvent* event, Boolean* answered, std::string* replyText);
    void GetUsersAndGroupsProperties(CTarnEvent* event);
    Boolean SetUsersGroupsProperties(CTarnEvent* event, Boolean* answered, std::string* replyText);
    void GetCSRInfo(CTarnEvent* event);
    Boolean SetCSRInfo(CTarnEvent* event, Boolean* answered, std::string* replyText);
    // Needs no editor and no lock.
    static void GetSerialModemDevices(CTarnEvent* event);
    // The subscriptions of the recipients whose ids parameter 2 lists
    // (separated by commas; ids of nobody skipped): for each, one
    // <notifylist target='ID'> with a <notify> element per device of the
    // open maps, named by its first icon and its map ("v..", "g.."), with
    // the recipient's event flags, delay, repeat interval and count (all
    // false and zero where it has no subscription). A device no icon
    // shows cannot be named and is left out. Needs the editor, not its
    // lock.
    static void GetResponsibilities(CTarnEvent* event);

    // A new, empty list filled from an access string map; false with the
    // message (already escaped) when a rule is refused.
    static Boolean FillServerAccessList(Handle map, CStreamAccessList* list, std::string* errorText);
    static Boolean FillMapAccessList(Handle map, CStreamAccessList* list, std::string* errorText);
    // "u1a" is 0x1a: the first character dropped, the rest hexadecimal; 0
    // for fewer than two characters or no hexadecimal digit.
    static UInt32 StrID2Long(const unsigned char* text);

protected:
    ~CTarnOpenServerSettings() override = default;

    // 401 "Permission denied." to anyone but the owner; true for the owner.
    Boolean CheckOwner(CTarnEvent* event);

    void DisposeFileList();

    CTarnConnection* itsOwner = nullptr;
    CTarnOpenFileList* itsFileList = nullptr;
    Str255 itsOwnerName = {0};
};
