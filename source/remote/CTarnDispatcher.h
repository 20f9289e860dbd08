// The command dispatcher of the remote-access server (one instance,
// gTarnDispatcher, owned by gTarnServer): every command and edit of a
// logged-in client that the connection does not answer itself comes here.
//
// It keeps the registry of what clients can open (map lists by user, log
// lists by client address and user, logs, the sound-set list and the
// notification list), shares one object among the connections that open
// the same thing (a connection depends on it once, however often it opens
// it) and disposes an object when its last connection closes it or leaves.
// An object that ends inside a broadcast (a log that goes away) only marks
// itself done; it is removed before the next command, listing or look-up.
//
// Every command gets exactly one KR. A command with fewer parameters than
// its row of the command table gets 406 "Wrong number of parameters.", an
// edit with fewer gets nothing, before any handler reads a parameter.
// Names quoted in reply texts are escaped.
//
// Icons come from the icon store (gIconDatabase, through RIconID): an
// icon set's XML, or 404 for a set it does not have; an image icon's file
// inline when it holds at most 65535 bytes, else queued on the connection
// as a file sent block by block; any other icon (an unknown name draws the
// fallback icon) as PNG.
//
// The settings editor (CTarnOpenServerSettings): one at most, opened by an
// administrator connection, which holds its lock; a second open gets 402
// "Server settings is already locked by NAME.", anyone else 401. It goes
// with its owner's KC_closeserversettings, log-out or disconnect. Settings
// names, the map access-list keys and the file-list commands go to it;
// without it they answer 407 "Server settings not open.", except
// "pref.info." names (this case), read without the editor, and
// "pref.snmp.rocommunity" (this case), the default community, which is a
// secret: read by administrator connections only, 401 "Permission
// denied." for anyone else.
//
// Map statuses (CTarnOpenMapStatus): one per map, named by its "m" id or
// the map's name; 404 "Map status 'NAME' not found." for no such map, 401
// "Denied access to map status 'NAME'." when the map's remote-access list
// refuses the connection. A status whose map closed is removed before the
// next command, listing or look-up.
//
// Open maps (CTarnOpenMap): one per map document, named by its "g" id
// (exactly) or the document's name (any case); 404 "Map 'NAME' not
// found." for no such map, 401 "Denied access to map 'NAME'." when the
// map's remote-access list refuses the connection. While the map is
// written for a connection, that connection is the current one. Closing
// a map that has no file from its only connection is answered 307 "Save
// changes to 'NAME' before closing?" and the map stays open. An open map
// whose map closed is removed before the next command, listing or
// look-up.
//
// Pop-ups (CTarnOpenPopup) belong to their open map's list; the
// connection must have the map open (404 "Map 'NAME' not found.", and for
// KC_closepopup 200 "Map 'NAME' not open."). An empty target, one that
// names nothing pop-up-able and one past the map's pop-ups get 404 "Popup
// 'TARGET' not found."; a pop-up goes with the last connection that
// closes it.
//
// The edit lock of an open map (see CTarnOpenMap): KC_acquirelock and
// KC_releaselock need the map open on this connection, else 404 "Map 'NAME'
// not found/open."; every edit but acknowledging, unacknowledging and
// refreshing passes the lock's gate first (401 for anyone but the holder).
// A connection that closes the map, logs out, quits or goes away lets go
// of every lock it holds. The console (the local user's map view) takes
// and gives back the lock of a map by its "g" id; a map that no client has
// open needs no lock. An edit of a map that is not open gets 404 "Map not
// found." from a 0.5 client, nothing for 0.4.
//
// Every other attribute key of KC_getattribute and KC_setattribute is the
// open map's (see CTarnOpenMap): the connection must have the map open,
// else 404 "Map 'NAME' not found/open.".
//
// KC_createmap (administrators only, else 401) makes a new map, opens it
// on the connection and gives that connection its edit lock; the reply is
// the map. KC_killmap of a map's "g" id closes a map without a file that
// only this connection has open (404 "Map 'ID' not found." when no open
// map has that id; 406 when another connection has it open, or when it has
// a file, and then the map stays open).
//
// KC_savemap of a map (an "f" id goes to the editor's file list while it is
// open): 404 for no such map, 401 "Denied access to map 'NAME'." without
// read-write access, else the open map saves it (a map no client has open
// through an open map made for that save alone).
//
// Not yet here, answered under their owners' names: the telnet URL is
// the telnet server's while it listens and admits the client, else empty.
//
// KC_nametoaddr answers literal addresses at once; a host name is looked
// up on a worker (XGetAddrInfoIP) and the command answered when the
// look-up ends, so a slow name never holds up the loop (Poll, AddWaits).
// A connection has at most 16 look-ups waiting; one more is answered at
// once with 404 "None of the known name servers are responding.".
//
// KC_testnotification is for administrator connections only (401
// "Permission denied." for anyone else, and nothing is sent). A test that
// depends on a host name (the mail server, a trap target) is answered
// once that name's look-up ends, as KC_nametoaddr is, and counts among
// the connection's look-ups (see UTarnTestNotification).
//
// IsPermittedUser: a user is permitted when the remote-access list of at
// least one open map lets him in. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "CCollaborator.h"
#include "RTQDoc.h"

class CStream;
class CStreamAccessList;
class CTarnConnection;
class CTarnEvent;
class CTarnListener;
class CTarnOpenLog;
class CTarnOpenLogList;
class CTarnOpenMap;
class CTarnOpenMapList;
class CTarnOpenMapStatus;
class CTarnOpenNotificationList;
class CTarnOpenServerSettings;
class CTarnOpenSoundSetList;
class CUser;
class XGetAddrInfoIP;
class XWaitSet;

class CTarnDispatcher : public CCollaborator {
public:
    enum MapChange : SInt32 { kMapAdded = 0, kMapRemoved = 1, kMapRenamed = 2 };

    void ITarnDispatcher();
    void Dispose() override;
    virtual void DoTarnEvent(CTarnEvent* event);
    virtual Boolean IsPermittedUser(const unsigned char* user);
    // Closes every object the connection has open and forgets its waiting
    // look-ups.
    virtual void CloseAll(CTarnConnection* connection);
    // Disposes every open object (the server stops listening).
    virtual void CloseAllTarnConnections();
    // The connection's log-in changed without ending (a super-user's
    // log-out): the settings editor it holds goes unless it still carries
    // the administrator name the editor was granted under.
    void LogInChanged(CTarnConnection* connection);
    // A log that went away marks its open object done.
    void CloseLog(CTarnOpenLog* log);
    // A map status whose map closed (inside the map's broadcast).
    void CloseMapStatus(CTarnOpenMapStatus* status);
    // An open map whose map closed (inside the map's broadcast).
    void CloseMap(CTarnOpenMap* map);

    // The console's edit lock of the map with this "g" id: TRUE when the
    // console holds it now (always, with an empty holder text, when no
    // client has the map open); see CTarnOpenMap::ConsoleAcquireLock.
    Boolean ConsoleAcquireLock(const unsigned char* mapID, unsigned char* holder, Boolean force);
    void ConsoleReleaseLock(const unsigned char* mapID);

    // Maps added, removed or renamed in the server, and a map's remote
    // access list about to be replaced, told to every open map list.
    void TarnMapChanged(RTQDoc doc, MapChange kind);
    // Also takes the map from every connection of a user the new list no
    // longer lets read it, and the edit lock from one it no longer lets
    // write it (administrators keep both).
    void TarnAccessListChanged(RTQDoc doc, CStreamAccessList* newList);
    // The connection, which has the map open, loses it: it alone hears
    // KU_closemap, and it lets go of the map's lock and its pop-ups.
    void CloseAccess(CTarnConnection* connection, CTarnOpenMap* map);

    // Look-ups that ended are answered; open maps add the devices whose
    // host names' look-ups ended (CTarnOpenMap::Poll), and the connections
    // those edits held go on.
    void Poll();
    // The held connection of that serial goes on at the next Poll (never
    // inside the call of the object that held it).
    void ReleaseLater(UInt32 serial);
    void AddWaits(XWaitSet& wait);

    // The console listing of the open objects.
    void DoCmdList(CStream* out);

    CTarnOpenLog* FindTarnOpenLog(const unsigned char* name);
    CTarnOpenLogList* FindTarnOpenLogList(UInt32 address, const unsigned char* user);
    CTarnOpenMapList* FindTarnOpenMapList(const unsigned char* user);
    CTarnOpenMapStatus* FindTarnOpenMapStatus(const unsigned char* name);
    CTarnOpenMap* FindTarnOpenMap(const unsigned char* name);
    // NULL when no map has that name or "g" id.
    CTarnOpenMap* NewTarnOpenMap(const unsigned char* name);
    // NULL when no open map has that name or "m" id.
    CTarnOpenMapStatus* NewTarnOpenMapStatus(const unsigned char* name);
    CTarnOpenSoundSetList* FindTarnOpenSoundSetList() const { return itsSoundSetList; }
    CTarnOpenNotificationList* FindTarnOpenNotificationList() const { return itsNotificationList; }
    // The settings editor, NULL while nobody holds it.
    CTarnOpenServerSettings* GetServerSettings() const { return itsServerSettings; }

    // The connection whose reply is being written, for what names this
    // server as that client reaches it; NULL at any other time.
    CTarnConnection* GetCurrentConnection() const { return itsCurrentConnection; }
    void SetCurrentConnection(CTarnConnection* connection) { itsCurrentConnection = connection; }

    // The fewest parameters an event of this code must carry (its row's
    // attributes and content); -1 for a code of no row.
    static SInt32 MinParamCount(UInt32 code);

protected:
    ~CTarnDispatcher() override = default;

private:
    struct Lookup;

    void RemoveClosedLogs();
    void RemoveClosedMapStatuses();
    void RemoveClosedMaps();
    // Step 3 and 4 of every open and close: one dependency however often
    // a connection opens; disposed with its last connection.
    void OpenWithReply(CTarnEvent* event, CTarnListener* object, const std::function<void(CTarnConnection*)>& body);
    // The same with the writer's output as the body.
    void OpenWithBody(CTarnEvent* event, CTarnListener* object, const std::function<void(CStream*)>& write);
    void CloseFor(CTarnConnection* connection, CTarnListener* object);
    void DoTarnAccessChange(RTQDoc doc, CStreamAccessList* newList);
    void Forget(CTarnListener* object);
    // A close with its reply: the text (with the object's name escaped in
    // it, when given) when the connection does not have the object open,
    // else 200 and step 4.
    void CloseWithReply(CTarnEvent* event, CTarnListener* object, SInt32 notOpenCode, const char* notOpenText,
                        const unsigned char* name = nullptr, const char* after = "");

    Boolean CheckUser(CTarnEvent* event, unsigned char* user, Boolean* emptyUser);
    void DoTarnEditEvent(CTarnEvent* event);
    void DoTarnOpenMapList(CTarnEvent* event);
    void DoTarnCloseMapList(CTarnEvent* event);
    void DoTarnOpenMapStatus(CTarnEvent* event);
    void DoTarnCloseMapStatus(CTarnEvent* event);
    void DoTarnOpenMap(CTarnEvent* event);
    void DoTarnCloseMap(CTarnEvent* event);
    // The open map (NULL when none) or the document a command names, and
    // the connection's access to it; FALSE when answered: 404 "Map 'NAME'
    // not found.", 401 "Denied access to map 'NAME'.".
    Boolean FindMapWithAccess(CTarnEvent* event, const unsigned char* name, CTarnOpenMap** map, RTQDoc* doc,
                              Boolean* readWrite);
    // KC_savemap of a map (not of the editor's file list).
    void DoTarnSaveMap(CTarnEvent* event);
    // KC_createmap: an administrator's new map, open on the connection,
    // which holds its edit lock.
    void DoTarnCreateMap(CTarnEvent* event);
    // KC_killmap of a map's "g" id: an unsaved map that only this
    // connection has open is closed.
    void DoTarnKillMap(CTarnEvent* event, const unsigned char* name);
    // KC_acquirelock, KC_releaselock.
    void DoTarnLockCommand(CTarnEvent* event);
    // An edit of an open map; FALSE when no open map has its name.
    Boolean DoTarnMapEdit(CTarnEvent* event);
    // The open map of that name when the connection has it open, else NULL.
    CTarnOpenMap* FindMapOpenOn(CTarnConnection* connection, const unsigned char* name);
    void DoTarnOpenPopup(CTarnEvent* event);
    void DoTarnClosePopup(CTarnEvent* event);
    void DoTarnOpenLogList(CTarnEvent* event);
    void DoTarnCloseLogList(CTarnEvent* event);
    void DoTarnOpenLog(CTarnEvent* event);
    void DoTarnCloseLog(CTarnEvent* event);
    void DoTarnOpenSoundSetList(CTarnEvent* event);
    void DoTarnCloseSoundSetList(CTarnEvent* event);
    void DoTarnOpenNotificationList(CTarnEvent* event);
    void DoTarnCloseNotificationList(CTarnEvent* event);
    void DoTarnOpenServerSettings(CTarnEvent* event);
    void DoTarnCloseServerSettings(CTarnEvent* event);
    void DisposeServerSettings();
    // The open objects of every connection: map lists, maps, map statuses,
    // log lists and logs (each kind in the order opened, or newest first),
    // then the sound-set and notification lists; not the settings editor.
    std::vector<CTarnListener*> OpenObjects(Boolean newestFirst) const;
    // A file-list command: to the editor, else 407.
    void DoTarnFileListCommand(CTarnEvent* event);
    void DoTarnImportMap(CTarnEvent* event);
    void DoTarnMapCommand(CTarnEvent* event);
    void DoTarnGetProperty(CTarnEvent* event);
    void DoTarnSetProperty(CTarnEvent* event);
    void DoTarnGetAttribute(CTarnEvent* event);
    void DoTarnSetAttribute(CTarnEvent* event);
    void DoTarnGetSound(CTarnEvent* event);
    void DoTarnGetIconSet(CTarnEvent* event);
    void DoTarnGetIcon(CTarnEvent* event);
    // "<base64 name='NAME'>", the bytes in Base64, "</base64>" as one 200.
    void WriteDataReply(CTarnConnection* c, CTarnEvent* event, const unsigned char* name, const char* data,
                        SInt32 size);
    void DoTarnNameToAddr(CTarnEvent* event);
    void DoTarnTestNotification(CTarnEvent* event);
    // Fewer than the most look-ups of one connection are waiting.
    Boolean MayLookUp(CTarnConnection* c) const;
    // The event is answered when the name's look-up ends: with the address
    // (KC_nametoaddr) or by the test of the recipient, which it takes.
    void StartLookup(CTarnEvent* event, const unsigned char* name, CUser* recipient);
    void AnswerLookup(Lookup& lookup);

    std::vector<CTarnOpenMapList*> itsOpenMapLists;
    std::vector<CTarnOpenMapStatus*> itsOpenMapStatuses;
    std::vector<CTarnOpenMap*> itsOpenMaps;
    std::vector<CTarnOpenLogList*> itsOpenLogLists;
    std::vector<CTarnOpenLog*> itsOpenLogs;
    CTarnOpenSoundSetList* itsSoundSetList = nullptr;
    CTarnOpenNotificationList* itsNotificationList = nullptr;
    CTarnOpenServerSettings* itsServerSettings = nullptr;
    Boolean itsLogClosed = FALSE;
    Boolean itsMapStatusClosed = FALSE;
    Boolean itsMapClosed = FALSE;
    CTarnConnection* itsCurrentConnection = nullptr;
    // Owned; deleted when answered or when their connection goes.
    std::vector<Lookup*> itsLookups;
    // Serials of held connections to let go at the next Poll.
    std::vector<UInt32> itsReleases;
};

inline CTarnDispatcher* gTarnDispatcher = nullptr;
