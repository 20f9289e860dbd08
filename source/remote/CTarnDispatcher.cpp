/*
 * Carries out the remote-access commands and edits a connection hands on, and keeps the registry
 * of objects that clients have open. An event is checked against the command tables, sent by its
 * code to a handler, and answered on the connection it came from. Opening makes the connection a
 * dependent of a shared object; when the last dependent leaves, the object is taken out of the
 * registry and disposed. Objects that end by themselves only raise a flag, and are removed at the
 * next event or search. Host names are looked up in the background, so Poll must be called
 * regularly to answer them and to let held connections go on.
 */
#include "CTarnDispatcher.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CHandleStream.h"
#include "CIconDatabase.h"
#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CProbeTypeDatabase.h"
#include "CRouterDefaults.h"
#include "CSoundDatabase.h"
#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CTQDaemonApp.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnOpenFileList.h"
#include "CTarnOpenLog.h"
#include "CTarnOpenMap.h"
#include "CTarnOpenMapList.h"
#include "CTarnOpenMapStatus.h"
#include "CTarnOpenNotificationList.h"
#include "CTarnOpenPopup.h"
#include "CTarnOpenServerSettings.h"
#include "CTarnPopupList.h"
#include "CTarnServer.h"
#include "CUser.h"
#include "CUserMessage.h"
#include "RIconID.h"
#include "RNetidDiscFlags.h"
#include "SKForgetHandle.h"
#include "SKHandleLock.h"
#include "UBase64.h"
#include "UString.h"
#include "ULabelVariables.h"
#include "UTarnSettingsLists.h"
#include "UTarnTables.h"
#include "UTarnTestNotification.h"
#include "XGetAddrInfoIP.h"
#include "XFile.h"
#include "XMemory.h"
#include "XString.h"
#include "XWaitSet.h"

namespace {

// 16 << 20 is 16777216 bytes. A sound of exactly that size is still sent; one byte more is refused
// by DoTarnGetSound.
constexpr SInt32 kMaxInlineSound = 16 << 20;
// Name look-ups one connection may have waiting at once.
constexpr ptrdiff_t kMaxLookupsPerConnection = 16;
// Icon files up to this size go inline; larger ones as a queued file.
constexpr SInt32 kMaxInlineIcon = 65535;

std::string Escaped(const unsigned char* text) { return CTarnListener::EscapedText(text); }

// A setter that did not answer: 200 with its text, or the plain 200.
void AnswerSetter(CTarnConnection* c, CTarnEvent* e, const std::string& text) {
    if (text.empty()) {
        c->KROkay(e);
        return;
    }
    // The text is written as it stands, so a setter must return it with its markup already
    // escaped.
    c->KROpen(e, kTarnRespOkay);
    c->WriteTarn(text.data(), SInt32(text.size()));
    c->KRClose();
}

// One KR whose text quotes a name between two fixed pieces.
void Say(CTarnConnection* c, CTarnEvent* e, SInt32 code, const char* before, const unsigned char* name = nullptr,
         const char* after = "") {
    CTarnListener::Answer(c, e, code, before, name, after);
}

const char* const kEditorNames[] = {"webserver", "telnetserver", "remoteserver", "usersgroups",
                                    "mapcolors", "logfilelist",  "notificationlist", "modempagesettings",
                                    "csrinfo",   "responsibilities"};

// The name is a Pascal string with its length in byte 0, the known one a C string. Lengths are
// compared first, so a prefix never matches: "telneturl" needs a length byte of 9. The equal
// length also keeps the copy within the buffer, as a length byte is at most 255 and one place is
// left for the closing zero.
Boolean NameIs(const unsigned char* name, const char* known) {
    size_t len = strlen(known);
    if (name[0] != len) return FALSE;
    char text[256];
    memcpy(text, name + 1, len);
    text[len] = 0;
    return UString::EqualsCaseInsensC(text, known);
}

// Beside the fixed names, everything that begins with "pref." counts as the editor's, in upper or
// lower case. Callers that serve a "pref." name themselves must therefore test for it before they
// turn editor names away.
Boolean IsEditorName(const unsigned char* name) {
    for (const char* known : kEditorNames)
        if (NameIs(name, known)) return TRUE;
    return UString::HasPrefixCaseInsens(name, "pref."_p);
}

// String list 5555, curly quotes straight: "^1" the name, "^2" the number.
std::string ResolverText(SInt16 entry, const unsigned char* name, SInt32 number) {
    static const char* const kTexts[] = {
        "\"^1\" contains a syntax error.  It does not represent a valid domain name or IP address.",
        "A name server could not be found for \"^1\".",
        "The host \"^1\" could not be found.",
        "None of the known name servers are responding.",
        "The domain name server has returned an error. If you know the host's IP address you should enter it "
        "directly.",
        "The domain name resolver is returning a \"no data\" error.  You might want to check your TCP/IP "
        "configuration, or enter the host's IP address directly. (^2)",
        "The domain name resolver is out of memory.",
        "The domain name resolver is failing because TCP/IP is not enabled. Please check your TCP/IP settings.",
        "An inexplicable error has occurred.  I have no idea what it means. (^2)",
        "\"^1\" is not a legal AppleTalk address.",
        "\"^1\" is an invalid NBP name.  The object, type and zone fields must be less than 32 characters long.",
        "Unable to locate \"^1\".",
        "Can't resolve the domain name \"^1\" because MacTCP is not installed.",
        "\"^1\" is not a valid Campus NED address.",
        "\"^1\" is not a valid AppleTalk network number.  An AppleTalk network number must be in the range "
        "0...65535.",
        "\"^1\" is not a valid IP subnet in slash notation. The number after the slash must be between 0 and 32.",
        "\"^1\" is not a valid IP subnet or AppleTalk network number."};
    // Entries count from 1, so entry 3 is kTexts[2]. An entry outside the table, such as the 0 of
    // an error that was never set, gets the general text instead of a read past the array.
    if (entry < 1 || entry > SInt16(sizeof kTexts / sizeof kTexts[0]))
        return "Unknown error in resolving address for \"" + Escaped(name) + "\".";
    std::string text = kTexts[entry - 1], out;
    // Builds the answer in one pass over the template. The name is escaped as it goes in and is
    // not scanned again, so a name that itself contains "^2" stays as typed. The template's own
    // quotes become entities because the result is written to the wire without further escaping.
    // Entry 3 with the name "abc" gives: The host "abc" could not be found, with both quotes as
    // entities.
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '^' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[i + 1] == '1' ? Escaped(name) : std::to_string(number);
            // Skips the digit after the caret, which would otherwise be printed behind the text
            // put in.
            i++;
        } else if (text[i] == '"' || text[i] == '\'') {
            out += text[i] == '"' ? "&quot;" : "&apos;";
        } else {
            out += text[i];
        }
    }
    return out;
}

// The resolver's h_errno as an entry of string list 5555.
SInt16 ResolverEntry(SInt32 error) {
    switch (error) {
        case HOST_NOT_FOUND: return 3;
        case TRY_AGAIN: return 4;
        case NO_RECOVERY: return 5;
        case NO_DATA: return 6;
        // Entry 9 quotes the number, so an error without a text of its own still reaches the
        // client as a value.
        default: return 9;
    }
}

// Erases the object if this list holds it and does nothing otherwise. Forget relies on that: it
// offers one object to lists of several types without knowing which it belongs to.
template <class T>
void EraseItem(std::vector<T*>& list, CTarnListener* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it != list.end()) list.erase(it);
}

}  // namespace

// A host name being looked up for a client. It keeps the connection and the event's number instead
// of the event, from which AnswerLookup builds a reply event later. The connection is not owned:
// CloseAll must delete its look-ups before it goes away, or the answer would be written to a dead
// object.
struct CTarnDispatcher::Lookup {
    CTarnConnection* connection;
    UInt32 id;
    Str255 name;
    std::unique_ptr<XGetAddrInfoIP> lookup;
    // A test notification waiting for this name: its recipient, owned.
    CUser* recipient = nullptr;
    // Frees the recipient however the look-up ends: answered by Poll, or dropped with its
    // connection or the dispatcher.
    ~Lookup() {
        if (recipient != nullptr) recipient->Dispose();
    }
};

void CTarnDispatcher::ITarnDispatcher() { ICollaborator(); }

// The open objects must go while the dispatcher is still whole, since closing them works on its
// lists; the base class comes last.
void CTarnDispatcher::Dispose() {
    CloseAllTarnConnections();
    CCollaborator::Dispose();
}

// The fewest parameters an event must carry, or -1 for a code the tables don't know. The low 16
// bits are the row: 0x10023 is command row 0x23, that is 35. DoTarnEvent refuses events with
// fewer, which lets the handlers read their required parameters without asking whether they are
// there.
SInt32 CTarnDispatcher::MinParamCount(UInt32 code) {
    const TarnEventInfo* row = nullptr;
    UInt32 index = code & 0xFFFF;
    if ((code & 0xFFFF0000u) == kTarnEventTypeCommand && index < UInt32(UTarnTables::kCommandCount))
        row = &UTarnTables::Commands()[index];
    else if ((code & 0xFFFF0000u) == kTarnEventTypeEdit && index < UInt32(UTarnTables::kEditCount))
        row = &UTarnTables::Edits()[index];
    // The row must carry the very code it was found by; a row that holds another code counts as
    // unknown.
    if (row == nullptr || row->code != code) return -1;
    SInt32 count = UTarnTables::CountNames(row->attributes);
    // An edit needs just its attributes; its content is not counted. For a command, text or file
    // content is one parameter more and structured content one for each name listed. Two
    // attributes and a text make 3.
    if ((code & 0xFFFF0000u) == kTarnEventTypeEdit) return count;
    if (row->kind == kTarnContentText || row->kind == kTarnContentFile) count++;
    // The content "*" names no fixed parts, so it adds nothing to the least count.
    if (row->kind == kTarnContentStructured && strcmp(row->content, "*") != 0)
        count += UTarnTables::CountNames(row->content);
    return count;
}

// ---------------------------------------------------------------------------
// The registry

// The objects that said they are done, last first; then the flag clears.
template <class T>
static void RemoveClosed(std::vector<T*>& list, Boolean* closed, const char* what) {
    // The flag spares the walk in the usual case that nothing has ended since the last call.
    if (!*closed) return;
    // Walking from the end keeps the indexes still to be visited right after an erase. Each object
    // leaves the list before it is disposed, so nothing called while it goes can find it there.
    for (SInt32 i = SInt32(list.size()) - 1; i >= 0; i--) {
        T* object = list[size_t(i)];
        if (!object->IsDone()) continue;
        gDebug->Printf("Removed closed %s -- \r", what);
        list.erase(list.begin() + i);
        object->Dispose();
    }
    *closed = FALSE;
}

void CTarnDispatcher::RemoveClosedLogs() { RemoveClosed(itsOpenLogs, &itsLogClosed, "log"); }

// Only notes that some log is done; which one is found later by asking each with IsDone. Nothing
// is disposed here, so a log can call this from within its own code and still exist when the call
// returns.
void CTarnDispatcher::CloseLog(CTarnOpenLog*) { itsLogClosed = TRUE; }

void CTarnDispatcher::RemoveClosedMapStatuses() { RemoveClosed(itsOpenMapStatuses, &itsMapStatusClosed, "map status"); }

void CTarnDispatcher::CloseMapStatus(CTarnOpenMapStatus*) { itsMapStatusClosed = TRUE; }

void CTarnDispatcher::RemoveClosedMaps() { RemoveClosed(itsOpenMaps, &itsMapClosed, "map"); }

// As with logs, the map stays in the list until the next RemoveClosedMaps. Code that walks
// itsOpenMaps without that call can still meet a map that is done.
void CTarnDispatcher::CloseMap(CTarnOpenMap*) { itsMapClosed = TRUE; }

CTarnOpenMap* CTarnDispatcher::FindTarnOpenMap(const unsigned char* name) {
    // Clears out finished maps first, so a map that is done is never returned. A search can thus
    // dispose objects: a pointer to a map from before it is good only if that map was not done.
    RemoveClosedMaps();
    for (CTarnOpenMap* map : itsOpenMaps)
        if (map->EqualName(name)) return map;
    return nullptr;
}

// Makes the shared object for a map and registers it, without a dependent. The caller has to make
// a connection depend on it, because an object leaves the registry only when it reports itself
// done, a dependent is closed, or everything is closed. Null when the name is empty or no document
// with a main graph answers to it.
CTarnOpenMap* CTarnDispatcher::NewTarnOpenMap(const unsigned char* name) {
    RTQDoc doc = name[0] > 0 ? RTQDoc(name) : RTQDoc();
    if (!doc.Exists() || doc.GetMainGraph() == nullptr) return nullptr;
    auto* map = New<CTarnOpenMap>(&CTarnOpenMap::ITarnOpenMap, doc);
    itsOpenMaps.push_back(map);
    return map;
}

CTarnOpenMapStatus* CTarnDispatcher::FindTarnOpenMapStatus(const unsigned char* name) {
    // The same cleaning as for maps, so a status that has ended is made anew at the next open
    // instead of being handed out again.
    RemoveClosedMapStatuses();
    for (CTarnOpenMapStatus* status : itsOpenMapStatuses)
        if (status->EqualName(name)) return status;
    return nullptr;
}

// "m" and the graph's id in lower-case hexadecimal exactly, else the map's
// name (or "g" id); an empty handle for no map with a graph.
static RTQDoc FindMapStatusDoc(const unsigned char* name) {
    if (name[0] == 0) return RTQDoc();
    UInt32 id = 0;
    // The id form is taken only when printing the number gives back the same name. "m1f" reads as
    // 0x1f and prints as "m1f", so it is an id. "m01F" reads as the same number but prints
    // differently, and is looked up as a map's name. A name in the exact form whose id does not
    // exist is tried as a name too.
    if (name[0] > 1 && name[1] == 'm' && UString::Scanf(name, "m%lx", &id) == 1 && id != 0) {
        Str255 exact;
        UString::Printf(exact, "m%lx", id);
        RTQDoc byID(id);
        if (byID.Exists() && UString::EqualsExactMatch(exact, name)) return byID;
    }
    RTQDoc doc(name);
    return doc.Exists() && doc.GetMainGraph() != nullptr ? doc : RTQDoc();
}

CTarnOpenMapStatus* CTarnDispatcher::NewTarnOpenMapStatus(const unsigned char* name) {
    RTQDoc doc = FindMapStatusDoc(name);
    if (!doc.Exists()) return nullptr;
    auto* status = New<CTarnOpenMapStatus>(&CTarnOpenMapStatus::ITarnOpenMapStatus, doc);
    itsOpenMapStatuses.push_back(status);
    return status;
}

CTarnOpenLog* CTarnDispatcher::FindTarnOpenLog(const unsigned char* name) {
    RemoveClosedLogs();
    for (CTarnOpenLog* log : itsOpenLogs)
        if (log->EqualName(name)) return log;
    return nullptr;
}

// Log lists are kept per address and user together: the same user at two addresses gets two lists,
// while two connections of one user from one address share one.
CTarnOpenLogList* CTarnDispatcher::FindTarnOpenLogList(UInt32 address, const unsigned char* user) {
    for (CTarnOpenLogList* list : itsOpenLogLists)
        if (list->GetUserAddress() == address && list->EqualUserName(user)) return list;
    return nullptr;
}

CTarnOpenMapList* CTarnDispatcher::FindTarnOpenMapList(const unsigned char* user) {
    for (CTarnOpenMapList* list : itsOpenMapLists)
        if (list->EqualUserName(user)) return list;
    return nullptr;
}

// The common way to open a shared object: join its dependents, then write the whole content
// between the opening and closing of a 200 reply. A connection that opens the same object again
// gets the content again but is registered once, so a single close is enough to let go.
void CTarnDispatcher::OpenWithReply(CTarnEvent* event, CTarnListener* object,
                                    const std::function<void(CTarnConnection*)>& body) {
    CTarnConnection* c = event->GetConnection();
    if (!c->IsProvider(object)) c->DependUpon(object);
    c->KROpen(event, kTarnRespOkay);
    body(c);
    c->KRClose();
}

void CTarnDispatcher::OpenWithBody(CTarnEvent* event, CTarnListener* object,
                                   const std::function<void(CStream*)>& write) {
    // The writer is captured by reference, which holds only because OpenWithReply calls the body
    // before it returns. A body kept for later would need its own copy.
    OpenWithReply(event, object, [&write](CTarnConnection* to) { CTarnListener::WriteBody(to, write); });
}

// Ends one connection's hold on the object and disposes it if that was the last. Callers must not
// touch the object afterwards. The dependency may already be cancelled, as after CloseWithReply;
// then only the count is looked at.
void CTarnDispatcher::CloseFor(CTarnConnection* connection, CTarnListener* object) {
    if (connection->IsProvider(object)) connection->CancelDependency(object);
    if (object->GetDependentCount() == 0) Forget(object);
}

void CTarnDispatcher::CloseWithReply(CTarnEvent* event, CTarnListener* object, SInt32 notOpenCode,
                                     const char* notOpenText, const unsigned char* name, const char* after) {
    CTarnConnection* c = event->GetConnection();
    // A null object and one that only other clients have open are answered alike, with the code
    // the caller chose. For several kinds that code is 200, so closing something twice is no error
    // there.
    if (object == nullptr || !c->IsProvider(object)) {
        Say(c, event, notOpenCode, notOpenText, name, after);
        return;
    }
    // The dependency ends before the reply is written, so no update of the object can follow the
    // okay. The disposal comes last because it may take the object away.
    c->CancelDependency(object);
    c->KROkay(event);
    CloseFor(c, object);
}

// Takes an object out of whatever list or member refers to it, then disposes it. The order
// matters: once disposed, no search may find it. A new kind of open object has to be added here
// and in OpenObjects, or a dead pointer would stay behind. The settings editor is not handled here
// but in DisposeServerSettings.
void CTarnDispatcher::Forget(CTarnListener* object) {
    EraseItem(itsOpenMapLists, object);
    EraseItem(itsOpenMapStatuses, object);
    EraseItem(itsOpenMaps, object);
    EraseItem(itsOpenLogLists, object);
    EraseItem(itsOpenLogs, object);
    if (object == itsSoundSetList) itsSoundSetList = nullptr;
    if (object == itsNotificationList) itsNotificationList = nullptr;
    object->Dispose();
}

// Returns a copy, so a caller can close objects while it walks the result. The kinds keep their
// fixed order either way; newestFirst turns round only the order within each list. The settings
// editor is left out, since it is closed under its own rules.
std::vector<CTarnListener*> CTarnDispatcher::OpenObjects(Boolean newestFirst) const {
    std::vector<CTarnListener*> all;
    auto add = [&all, newestFirst](const auto& list) {
        if (newestFirst)
            all.insert(all.end(), list.rbegin(), list.rend());
        else
            all.insert(all.end(), list.begin(), list.end());
    };
    add(itsOpenMapLists);
    add(itsOpenMaps);
    add(itsOpenMapStatuses);
    add(itsOpenLogLists);
    add(itsOpenLogs);
    if (itsSoundSetList != nullptr) all.push_back(itsSoundSetList);
    if (itsNotificationList != nullptr) all.push_back(itsNotificationList);
    return all;
}

// Takes away everything a connection holds here: waiting look-ups, map locks, open objects and the
// settings editor. It must run while the connection still exists, because the objects are asked
// for and released through it. Other clients' holds on the same objects remain.
void CTarnDispatcher::CloseAll(CTarnConnection* connection) {
    if (connection == nullptr) return;
    // The test compares before it decrements, so the unsigned index stops at 0 without wrapping,
    // and erasing from the end leaves the lower indexes valid. Deleting the look-up keeps Poll
    // from answering a connection that is gone.
    for (size_t i = itsLookups.size(); i-- > 0;) {
        if (itsLookups[i]->connection != connection) continue;
        delete itsLookups[i];
        itsLookups.erase(itsLookups.begin() + SInt32(i));
    }
    // The copy is needed because CloseFor can erase from the very lists it was made from.
    const std::vector<CTarnListener*> all = OpenObjects(TRUE);
    // Locks are given back first, while the maps still exist; the loop below may dispose those
    // this connection was the last to use.
    for (CTarnOpenMap* map : itsOpenMaps) map->ReleaseLock(connection);
    for (CTarnListener* object : all)
        if (connection->IsProvider(object)) CloseFor(connection, object);
    // The editor's lock dies with its owner's session.
    if (itsServerSettings != nullptr && itsServerSettings->IsLockOwner(connection)) DisposeServerSettings();
}

// To be called when the users of a session change. The settings editor stays open only while its
// lock owner still has an administrator's name and it is the name the editor was opened under. If
// the right is lost, or another administrator logs in on the same connection, the editor is
// closed.
void CTarnDispatcher::LogInChanged(CTarnConnection* connection) {
    if (itsServerSettings == nullptr || !itsServerSettings->IsLockOwner(connection)) return;
    Str255 admin, granted, owner;
    itsServerSettings->GetLockOwnerName(owner);
    // Compared as the editor keeps it: cut to its length.
    granted[0] = 0;
    // The owner's name was kept cut to kMaxOwnerName, so the name held now is cut in the same way;
    // comparing it whole would make a long name look like a different user. Without an
    // administrator's name, granted stays empty and the editor goes.
    if (connection->GetAdminName(admin))
        UString::CopyPString(admin, granted, CTarnOpenServerSettings::kMaxOwnerName);
    if (granted[0] == 0 || !UString::EqualsCaseInsens(granted, owner)) DisposeServerSettings();
}

void CTarnDispatcher::DisposeServerSettings() {
    CTarnOpenServerSettings* editor = itsServerSettings;
    if (editor == nullptr) return;
    // The member is cleared before anything is called on the editor, so code reached while it is
    // taken down sees no open editor instead of one half gone.
    itsServerSettings = nullptr;
    editor->SetLockOwner(nullptr, nullptr);
    editor->CancelAllDependents();
    editor->Dispose();
}

// Closes no connection, whatever its name says: it drops the waiting look-ups unanswered and
// disposes all open objects, however many clients still depend on them.
void CTarnDispatcher::CloseAllTarnConnections() {
    for (Lookup* lookup : itsLookups) delete lookup;
    itsLookups.clear();
    for (CTarnListener* object : OpenObjects(FALSE)) Forget(object);
    DisposeServerSettings();
    // The lists are empty now, so a flag raised by an object that has just been disposed has
    // nothing left to point at.
    itsLogClosed = FALSE;
    itsMapStatusClosed = FALSE;
    itsMapClosed = FALSE;
}

void CTarnDispatcher::DoCmdList(CStream* out) {
    // Objects that have ended are removed first, so the listing shows only those really open.
    RemoveClosedMaps();
    RemoveClosedMapStatuses();
    RemoveClosedLogs();
    for (CTarnOpenMapList* o : itsOpenMapLists) o->DoCmdList(out);
    for (CTarnOpenMap* o : itsOpenMaps) o->DoCmdList(out);
    for (CTarnOpenMapStatus* o : itsOpenMapStatuses) o->DoCmdList(out);
    for (CTarnOpenLogList* o : itsOpenLogLists) o->DoCmdList(out);
    for (CTarnOpenLog* o : itsOpenLogs) o->DoCmdList(out);
    if (itsSoundSetList != nullptr) itsSoundSetList->DoCmdList(out);
    if (itsNotificationList != nullptr) itsNotificationList->DoCmdList(out);
    if (itsServerSettings != nullptr) itsServerSettings->DoCmdList(out);
}

void CTarnDispatcher::TarnMapChanged(RTQDoc doc, MapChange kind) {
    // Runs over a copy of the list, so lists opened or closed during a call cannot upset the loop.
    // A kind other than the three named is passed over silently.
    for (CTarnOpenMapList* list : std::vector<CTarnOpenMapList*>(itsOpenMapLists)) {
        if (kind == kMapAdded)
            list->DoTarnMapAdd(doc);
        else if (kind == kMapRemoved)
            list->DoTarnMapRemove(doc);
        else if (kind == kMapRenamed)
            list->DoTarnMapRename(doc);
    }
}

// Passes a changed access list on in two steps: first connections that have the map open lose what
// the new list denies them, then each open map list is told. Without a document or a new list
// nothing happens.
void CTarnDispatcher::TarnAccessListChanged(RTQDoc doc, CStreamAccessList* newList) {
    if (!doc.Exists() || newList == nullptr) return;
    DoTarnAccessChange(doc, newList);
    for (CTarnOpenMapList* list : std::vector<CTarnOpenMapList*>(itsOpenMapLists)) list->DoTarnAccessChange(doc, newList);
}

void CTarnDispatcher::DoTarnAccessChange(RTQDoc doc, CStreamAccessList* newList) {
    // A document without a map view is never open remotely.
    if (doc.GetMainGraph() == nullptr) return;
    Str255 id;
    // Open maps are searched by name, and "g" with the graph's id in hexadecimal is such a name:
    // id 255 becomes "gff". Most changes end here, as only a map that is open needs its clients
    // checked.
    UString::Printf(id, "g%lx", doc.GetUniqueGraphID());
    CTarnOpenMap* map = FindTarnOpenMap(id);
    if (map == nullptr || gTarnServer == nullptr) return;
    struct Found {
        CTarnOpenMap* map;
        std::vector<CTarnConnection*> connections;
    } found = {map, {}};
    // The connections are collected first and dealt with afterwards, so closing one does not
    // change dependencies while the server is walking its connections.
    gTarnServer->DoForConnections1(
        [](CObject* object, void* data) {
            auto* f = static_cast<Found*>(data);
            auto* connection = dynamic_cast<CTarnConnection*>(object);
            // Administrators are passed over, so a changed list takes nothing from them. A
            // connection that is not logged in or does not have this map open is not affected
            // either.
            if (connection != nullptr && connection->GetAuthLevel() >= kTarnAuthLevelBase &&
                !connection->IsAdminConnection() && connection->IsProvider(f->map))
                f->connections.push_back(connection);
        },
        &found);
    for (CTarnConnection* connection : found.connections) {
        // The map goes with its last connection.
        if (std::find(itsOpenMaps.begin(), itsOpenMaps.end(), map) == itsOpenMaps.end()) break;
        Boolean readWrite = FALSE;
        // Three outcomes: access denied closes the map for the connection; read only keeps it open
        // but takes the lock away; read and write changes nothing.
        Str255 user;
        if (!connection->IsAccessPermitted(newList, &readWrite, user))
            CloseAccess(connection, map);
        else if (!readWrite)
            map->RevokeLock(connection);
    }
}

// Takes a map from a connection that did not ask to close it. The connection must be one of the
// map's dependents. Its lock, its pop-ups and the map's own part are settled while the map surely
// exists; CloseFor comes last because it may dispose the map.
void CTarnDispatcher::CloseAccess(CTarnConnection* connection, CTarnOpenMap* map) {
    XAssertText(connection && map, "conn && map");
    XAssertText(map->IsDependent(connection), "map->IsDependent( conn)");
    map->ReleaseLock(connection);
    map->GetPopups()->LetGo(connection);
    map->CloseAccess(connection);
    CloseFor(connection, map);
}

// Tells whether at least one open document admits the user, with reading enough. The document is
// built from a test: it refers to one the test accepts, or to none, and the existence of the
// result is the answer. A document without an access list admits nobody here.
Boolean CTarnDispatcher::IsPermittedUser(const unsigned char* user) {
    if (gDaemon == nullptr) return FALSE;
    RTQDoc doc(
        [](RTQDoc candidate, void* data) -> Boolean {
            CStreamAccessList* list = candidate.GetTarnAccessList();
            Boolean readWrite = FALSE;
            return list != nullptr && list->IsPermitted(static_cast<const unsigned char*>(data), &readWrite);
        },
        const_cast<unsigned char*>(user));
    // The user's name lost its const only to pass through the untyped pointer; the test puts it
    // back and does not write to it.
    return doc.Exists();
}

// ---------------------------------------------------------------------------
// Dispatch

void CTarnDispatcher::DoTarnEvent(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    if (c == nullptr) return;
    // Finished objects go before any handler runs, so none is opened again or counted as open by
    // this event.
    RemoveClosedMaps();
    RemoveClosedMapStatuses();
    RemoveClosedLogs();
    UInt32 code = event->GetEventCode();
    SInt32 least = MinParamCount(code);
    if (event->GetEventType() == kTarnEventTypeEdit) {
        // An edit is not answered when its code is unknown, parameters are missing or one is
        // malformed; it is dropped. A command with the same trouble gets a reply, so the two kinds
        // are parted before these checks.
        if (least >= 0 && event->GetParamCount() >= least && event->GetMalformed().empty()) DoTarnEditEvent(event);
        return;
    }
    if (event->GetEventType() != kTarnEventTypeCommand || least < 0) {
        c->KRUnknown(event);
        return;
    }
    // The count is checked before the content. A command that needs 2 parameters and brings 1,
    // itself malformed, hears of the wrong number and not of the malformed one.
    if (event->GetParamCount() < least) {
        c->KRMessageC(event, kTarnRespBadParameter, "Wrong number of parameters.");
        return;
    }
    if (!event->GetMalformed().empty()) {
        c->KRMessageC(event, kTarnRespBadParameter, event->GetMalformed().c_str());
        return;
    }
    switch (code) {
        case 0x10005: DoTarnGetProperty(event); break;
        case 0x10006: DoTarnSetProperty(event); break;
        case 0x10007: DoTarnOpenServerSettings(event); break;
        case 0x10008: DoTarnCloseServerSettings(event); break;
        case 0x10009: DoTarnOpenMapList(event); break;
        case 0x1000A: DoTarnCloseMapList(event); break;
        case 0x1000B: DoTarnOpenMap(event); break;
        case 0x1000C: DoTarnCloseMap(event); break;
        case 0x1001D: DoTarnOpenPopup(event); break;
        case 0x1001E: DoTarnClosePopup(event); break;
        case 0x1000D: DoTarnOpenMapStatus(event); break;
        case 0x1000E: DoTarnCloseMapStatus(event); break;
        case 0x10011: DoTarnOpenLogList(event); break;
        case 0x10012: DoTarnCloseLogList(event); break;
        case 0x10013: DoTarnOpenLog(event); break;
        case 0x10014: DoTarnCloseLog(event); break;
        case 0x10015: DoTarnOpenSoundSetList(event); break;
        case 0x10016: DoTarnCloseSoundSetList(event); break;
        case 0x10017: DoTarnOpenNotificationList(event); break;
        case 0x10018: DoTarnCloseNotificationList(event); break;
        case 0x10019: DoTarnTestNotification(event); break;
        case 0x1001A: DoTarnGetSound(event); break;
        case 0x1001B: DoTarnGetIconSet(event); break;
        case 0x1001C: DoTarnGetIcon(event); break;
        case 0x10021: DoTarnGetAttribute(event); break;
        case 0x10022: DoTarnSetAttribute(event); break;
        case 0x10023: DoTarnNameToAddr(event); break;
        case 0x1000F:
        case 0x10010:
        case 0x10025:
        case 0x10028:
        case 0x10029: DoTarnFileListCommand(event); break;
        case 0x1002A: DoTarnImportMap(event); break;
        case 0x1001F:
        case 0x10020: DoTarnLockCommand(event); break;
        // Known codes not listed above go to the map commands. One that is not handled there
        // either is answered "Map not found.", not as an unknown command: KRUnknown is kept for
        // codes the tables lack.
        default: DoTarnMapCommand(event); break;
    }
}

void CTarnDispatcher::DoTarnEditEvent(CTarnEvent* event) {
    // True means that a map of that name is open and the edit was dealt with, be it carried out or
    // refused. Only an edit for a map that nobody has open goes on to the lines below.
    if (DoTarnMapEdit(event)) return;
    // No map is open: an old client hears nothing, as for a map it does
    // not have open.
    if (event->IsProtocolVersion5())
        event->GetConnection()->KRMessageC(event, kTarnRespNotFound, "Map not found.");
}

void CTarnDispatcher::DoTarnMapCommand(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    // KC_createmap has no parameter at all.
    Str255 name = {0};
    if (event->GetParamCount() >= 1) event->GetNthParam(1, name);
    switch (event->GetEventCode()) {
        case 0x10024:
            // The first letter decides which kind of thing is meant. "g1a" is an open map to be
            // killed, while any other name, the empty one too, belongs to the editor's file list.
            if (name[0] == 0 || name[1] != 'g') {
                DoTarnFileListCommand(event);
                break;
            }
            DoTarnKillMap(event, name);
            break;
        case 0x10026: DoTarnCreateMap(event); break;
        case 0x10027:
        case 0x1002B:
            // A map file of the editor's file list.
            if (name[0] > 0 && name[1] == 'f' && itsServerSettings != nullptr) {
                DoTarnFileListCommand(event);
                break;
            }
            if (event->GetEventCode() == 0x10027) {
                DoTarnSaveMap(event);
                break;
            }
            c->KRMessageC(event, kTarnRespNotFound, "Map not found.");
            break;
        default: c->KRMessageC(event, kTarnRespNotFound, "Map not found."); break;
    }
}

// ---------------------------------------------------------------------------
// The settings editor

void CTarnDispatcher::DoTarnOpenServerSettings(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 admin;
    // Both are needed: the right, and a name under which the lock can be held and shown to others.
    if (!c->IsAdminConnection() || !c->GetAdminName(admin)) {
        c->KRMessageC(event, kTarnRespPermissionDenied, "Permission denied.");
        return;
    }
    // The server has one editor at a time. Its owner is answered like everyone else: a second open
    // on the same connection is refused with the owner's own name.
    if (itsServerSettings != nullptr) {
        Str255 owner;
        itsServerSettings->GetLockOwnerName(owner);
        Say(c, event, kTarnRespAlreadyLocked, "Server settings is already locked by ", owner, ".");
        return;
    }
    itsServerSettings = New<CTarnOpenServerSettings>(&CTarnOpenServerSettings::ITarnOpenServerSettings);
    itsServerSettings->SetLockOwner(c, admin);
    // The editor is held through its lock, which CloseAll and LogInChanged test; the dependency is
    // what brings its updates to the connection.
    c->DependUpon(itsServerSettings);
    c->KROkay(event);
}

void CTarnDispatcher::DoTarnCloseServerSettings(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    if (itsServerSettings == nullptr || !itsServerSettings->IsLockOwner(c)) {
        c->KRMessageC(event, kTarnRespPermissionDenied, "Permission denied.");
        return;
    }
    DisposeServerSettings();
    c->KROkay(event);
}

// The upload stays with the event, which removes it, unless it was moved
// into the disabled folder: a refused import leaves no file behind.
void CTarnDispatcher::DoTarnImportMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    if (!c->IsAdminConnection()) {
        c->KRMessageC(event, kTarnRespPermissionDenied,
                      "You are not allowed to import map files because you are not logged in as an Administrator.");
        return;
    }
    // While another connection has the settings open, an import is refused; with no editor open it
    // is allowed. An administrator can therefore import without opening the settings.
    if (itsServerSettings != nullptr && !itsServerSettings->IsLockOwner(c)) {
        c->KRMessageC(event, kTarnRespPermissionDenied, "Denied access to import; server settings open by someone else.");
        return;
    }
    XFile disabled;
    if (!CTarnOpenFileList::GetDisabledMapsFolder(&disabled)) {
        c->KRMessageC(event, kTarnRespFailed, "Can't find disabled maps folder.");
        return;
    }
    if (!c->IsOutputOpen()) return;
    Str255 name;
    event->GetNthParam(1, name);
    // The length is taken from the event because the Pascal string holds 255 bytes at most: of a
    // name of 300 bytes, only the part that fits could be judged.
    if (event->GetNthParamSize(1) > 255 || !XFile::IsLegalFileName(name)) {
        Say(c, event, kTarnRespBadParameter, "\"", name, "\" is not a legal file name.");
        return;
    }
    SInt32 error = CTarnOpenFileList::ImportMapFile(event->GetUpload(), name);
    if (error != 0) {
        c->KRMessageC(event, kTarnRespFailed, ("An error occurred. (" + std::to_string(error) + ")").c_str());
        return;
    }
    // Moved: the event no longer owns it.
    event->TakeUpload();
    Str255 id;
    // "f0" is what the client gets when no editor is open; an open editor is handed this id
    // together with the name, so its file list takes in the new file.
    UString::CopyPString("f0"_p, id);
    if (itsServerSettings != nullptr) itsServerSettings->UpdateTarnImportMap(name, id);
    c->KRMessage(event, kTarnRespOkay, id);
}

void CTarnDispatcher::DoTarnFileListCommand(CTarnEvent* event) {
    if (itsServerSettings == nullptr) {
        event->GetConnection()->KRMessageC(event, kTarnRespSettingsNotOpen, "Server settings not open.");
        return;
    }
    itsServerSettings->DoTarnFileListCommand(event);
}

// ---------------------------------------------------------------------------
// Lists and logs

Boolean CTarnDispatcher::CheckUser(CTarnEvent* event, unsigned char* user, Boolean* emptyUser) {
    CTarnConnection* c = event->GetConnection();
    event->GetNthParam(1, user);
    *emptyUser = FALSE;
    if (user[0] == 0 && !event->IsProtocolVersion5()) {
        c->GetBaseUserName(user);
        *emptyUser = TRUE;
    }
    return c->IsBaseUserName(user) || c->IsSuperUserName(user);
}

void CTarnDispatcher::DoTarnOpenMapList(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 user;
    Boolean emptyUser;
    if (!CheckUser(event, user, &emptyUser)) {
        Say(c, event, kTarnRespOtherUser, "Not logged in as \"", user, "\".");
        return;
    }
    // One list serves all connections of a user. It is made by the first open and found again by
    // the later ones.
    CTarnOpenMapList* list = FindTarnOpenMapList(user);
    if (list == nullptr) {
        list = New<CTarnOpenMapList>(&CTarnOpenMapList::ITarnOpenMapList, static_cast<const unsigned char*>(user));
        itsOpenMapLists.push_back(list);
    }
    OpenWithReply(event, list, [list, emptyUser](CTarnConnection* to) { list->WriteMapList(to, emptyUser); });
}

void CTarnDispatcher::DoTarnCloseMapList(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 user;
    Boolean emptyUser;
    if (!CheckUser(event, user, &emptyUser)) {
        Say(c, event, kTarnRespFailed, "Not logged in as \"", user, "\".");
        return;
    }
    CTarnOpenMapList* list = FindTarnOpenMapList(user);
    CloseWithReply(event, list, kTarnRespFailed, "Map list not open.");
}

void CTarnDispatcher::DoTarnOpenMapStatus(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    CTarnOpenMapStatus* status = FindTarnOpenMapStatus(name);
    // The access check comes before any object is made for the client.
    RTQDoc doc = status != nullptr ? status->GetDocument() : FindMapStatusDoc(name);
    if (!doc.Exists()) {
        Say(c, event, kTarnRespNotFound, "Map status '", name, "' not found.");
        return;
    }
    Boolean readWrite = FALSE;
    Str255 user;
    if (!c->IsAccessPermitted(doc.GetTarnAccessList(), &readWrite, user)) {
        Say(c, event, kTarnRespPermissionDenied, "Denied access to map status '", name, "'.");
        return;
    }
    // The name is looked up once more when the object is made, so a null result is still possible
    // and gets the same answer as above.
    if (status == nullptr) status = NewTarnOpenMapStatus(name);
    if (status == nullptr) {
        Say(c, event, kTarnRespNotFound, "Map status '", name, "' not found.");
        return;
    }
    OpenWithBody(event, status, [status](CStream* out) { status->KRWriteMapStatus(out); });
}

void CTarnDispatcher::DoTarnCloseMapStatus(CTarnEvent* event) {
    Str255 name;
    event->GetNthParam(1, name);
    CloseWithReply(event, FindTarnOpenMapStatus(name), kTarnRespOkay, "Map status '", name, "' not open.");
}

// Finds a map by name and checks the client's right to it, for opening as well as saving. On FALSE
// the reply has been sent and the caller just returns. On TRUE the document is good but the map
// may be null: the client may have it, yet nobody has it open. The access list is asked even for
// an open map, because another client's right to it says nothing about this one's.
Boolean CTarnDispatcher::FindMapWithAccess(CTarnEvent* event, const unsigned char* name, CTarnOpenMap** map,
                                           RTQDoc* doc, Boolean* readWrite) {
    CTarnConnection* c = event->GetConnection();
    *map = FindTarnOpenMap(name);
    *doc = *map != nullptr ? (*map)->GetDocument() : name[0] > 0 ? RTQDoc(name) : RTQDoc();
    if (!doc->Exists() || doc->GetMainGraph() == nullptr) {
        Say(c, event, kTarnRespNotFound, "Map '", name, "' not found.");
        return FALSE;
    }
    Str255 user;
    if (!c->IsAccessPermitted(doc->GetTarnAccessList(), readWrite, user)) {
        Say(c, event, kTarnRespPermissionDenied, "Denied access to map '", name, "'.");
        return FALSE;
    }
    return TRUE;
}

void CTarnDispatcher::DoTarnOpenMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name, compressText;
    event->GetNthParam(1, name);
    event->GetNthParam(2, compressText);
    CTarnOpenMap* map = nullptr;
    RTQDoc doc;
    Boolean readWrite = FALSE;
    if (!FindMapWithAccess(event, name, &map, &doc, &readWrite)) return;
    if (map == nullptr) map = NewTarnOpenMap(name);
    if (map == nullptr) {
        Say(c, event, kTarnRespNotFound, "Map '", name, "' not found.");
        return;
    }
    if (!c->IsOutputOpen()) return;
    // Compression needs both sides: it must be on for the connection, and the client must ask with
    // "true" in its second parameter. Any other value, or none, means plain output.
    const Boolean compress = c->IsCompressionEnabled() && UString::EqualsCaseInsens(compressText, "true"_p);
    // Older clients are told the map is read only, even when the access list lets them write.
    const Boolean writable = readWrite && event->IsProtocolVersion5();
    // What the map says of this server (a map-status device's address)
    // reads as this client reaches it.
    SetCurrentConnection(c);
    try {
        OpenWithReply(event, map, [map, compress, writable](CTarnConnection* to) {
            CTarnListener::WriteBody(to, [map, compress, writable](CStream* out) { map->KRWriteMap(out, compress, writable); });
        });
        // A compressed map comes in two parts: the reply is complete after the first, and the rest
        // follows behind it as output of its own. It still has to be written while the current
        // connection is set.
        if (compress)
            CTarnListener::WriteBody(c, [map](CStream* out) { map->KRWriteRestOfCompressedMap(out); });
    } catch (...) {
        // Cleared on this path too; otherwise a later map written for someone else could take its
        // addresses from this client's connection.
        SetCurrentConnection(nullptr);
        throw;
    }
    SetCurrentConnection(nullptr);
}

void CTarnDispatcher::DoTarnCloseMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    CTarnOpenMap* map = FindTarnOpenMap(name);
    if (map == nullptr || !c->IsProvider(map)) {
        Say(c, event, kTarnRespOkay, "Map '", name, "' not open.");
        return;
    }
    // A map that cannot be closed yet stays open for the client, with its lock and dependency
    // untouched; the client has to decide about the changes and ask again.
    if (!map->CanCloseMap()) {
        Str255 mapName;
        map->GetName(mapName);
        Say(c, event, kTarnRespDecisionMissing, "Save changes to '", mapName, "' before closing?");
        return;
    }
    // The connection leaves the map's dependents before the lock is released, so news of the
    // release does not come back to it as an update. CloseFor is last, as the map may not outlive
    // it.
    c->CancelDependency(map);
    c->KROkay(event);
    map->ReleaseLock(c);
    CloseFor(c, map);
}

void CTarnDispatcher::DoTarnSaveMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    CTarnOpenMap* map = nullptr;
    RTQDoc doc;
    Boolean readWrite = FALSE;
    if (!FindMapWithAccess(event, name, &map, &doc, &readWrite)) return;
    // Reading is enough to get through FindMapWithAccess, so the right to write is checked
    // separately, whether or not the map is open.
    if (!readWrite) {
        Say(c, event, kTarnRespPermissionDenied, "Denied access to map '", name, "'.");
        return;
    }
    if (map != nullptr) {
        map->DoTarnSaveMap(event);
        return;
    }
    // A map no client has open saves through an open map of its own.
    auto* temporary = New<CTarnOpenMap>(&CTarnOpenMap::ITarnOpenMap, doc);
    try {
        temporary->DoTarnSaveMap(event);
    } catch (...) {
        temporary->Dispose();
        throw;
    }
    temporary->Dispose();
}

void CTarnDispatcher::DoTarnCreateMap(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    if (!c->IsOutputOpen()) return;
    if (!c->IsAdminConnection()) {
        c->KRMessageC(event, kTarnRespPermissionDenied, "You must be an administrator to create a new map.");
        return;
    }
    RTQDoc doc;
    OSErr error = RTQDoc::NewFile(&doc);
    // A new document without a graph could not be shown as a map, so it is treated as a failure
    // although the call itself reported none.
    if (error == 0 && (!doc.Exists() || doc.GetMainGraph() == nullptr)) error = kErrParam;
    if (error != 0) {
        c->KRMessageC(event, kTarnRespFailed,
                      ("Could not create new map because an error occurred. " + std::to_string(error)).c_str());
        return;
    }
    auto* map = New<CTarnOpenMap>(&CTarnOpenMap::ITarnOpenMap, doc);
    itsOpenMaps.push_back(map);
    c->DependUpon(map);
    // The map stays open for the connection either way; it may kill it.
    Boolean readWrite = FALSE;
    Str255 user;
    // An empty name is refused as well: the lock taken below is held under a user's name.
    if (!c->IsAccessPermitted(doc.GetTarnAccessList(), &readWrite, user) || user[0] == 0) {
        c->KRMessageC(event, kTarnRespPermissionDenied,
                      "Could not create the map because your connection does not have the required privileges.");
        return;
    }
    map->SetLockOwner(c, user);
    c->KROpen(event, kTarnRespOkay);
    // Written plain and writable, whatever the connection's compression setting, as the creator
    // holds the lock already. OpenWithReply is not used because the dependency was made above.
    CTarnListener::WriteBody(c, [map](CStream* out) { map->KRWriteMap(out, FALSE, TRUE); });
    c->KRClose();
    // The new document has told the map lists of itself.
}

void CTarnDispatcher::DoTarnKillMap(CTarnEvent* event, const unsigned char* name) {
    CTarnConnection* c = event->GetConnection();
    CTarnOpenMap* map = FindTarnOpenMap(name);
    if (map == nullptr) {
        Say(c, event, kTarnRespNotFound, "Map '", name, "' not found.");
        return;
    }
    // Exactly one dependent, and it must be this connection. A count of 1 alone could mean that
    // only some other client has the map open.
    if (map->GetDependentCount() != 1 || !c->IsProvider(map)) {
        Say(c, event, kTarnRespBadParameter, "Map '", name, "' cannot be killed because other users have the map open.");
        return;
    }
    // A map with a file is refused before anything changes: the client
    // keeps it open.
    RTQDoc doc = map->GetDocument();
    if (!doc.Exists() || doc.HasFile()) {
        Say(c, event, kTarnRespBadParameter, "Map '", name, "' cannot be killed because it owns a file.");
        return;
    }
    c->CancelDependency(map);
    // The caller was the only dependent, so this removes the open map. It must be gone before its
    // document is closed, or the registry would keep a map whose document no longer exists.
    CloseFor(c, map);
    OSErr error = doc.CloseFile();
    if (error != 0) {
        Say(c, event, kTarnRespFailed, "Map '", name, ("' could not be closed. (" + std::to_string(error) + ")").c_str());
        return;
    }
    c->KROkay(event);
}

void CTarnDispatcher::DoTarnLockCommand(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    CTarnOpenMap* map = FindTarnOpenMap(name);
    // Only a client that has the map open may ask for its lock or give it back; for others the map
    // is reported as not open even if it exists.
    if (map == nullptr || !c->IsProvider(map)) {
        Say(c, event, kTarnRespNotFound, "Map '", name, "' not found/open.");
        return;
    }
    if (event->GetEventCode() == 0x1001F)
        map->DoTarnAcquireLock(event);
    else
        map->DoTarnReleaseLock(event);
}

Boolean CTarnDispatcher::ConsoleAcquireLock(const unsigned char* mapID, unsigned char* holder, Boolean force) {
    CTarnOpenMap* map = FindTarnOpenMap(mapID);
    // A map no client has open has no remote lock to compete with, so the console gets its way at
    // once and the holder is reported empty. The holder pointer may be null when the caller does
    // not want the name.
    if (map == nullptr) {
        if (holder != nullptr) holder[0] = 0;
        return TRUE;
    }
    return map->ConsoleAcquireLock(holder, force);
}

void CTarnDispatcher::ConsoleReleaseLock(const unsigned char* mapID) {
    if (CTarnOpenMap* map = FindTarnOpenMap(mapID)) map->ConsoleReleaseLock();
}

// Returns FALSE only when no map of that name is open. A refusal also returns TRUE, so that the
// caller does not add a second reply.
Boolean CTarnDispatcher::DoTarnMapEdit(CTarnEvent* event) {
    Str255 name;
    event->GetNthParam(1, name);
    CTarnOpenMap* map = FindTarnOpenMap(name);
    if (map == nullptr) return FALSE;
    switch (event->GetEventCode()) {
        // Acknowledging, unacknowledging and refreshing need no lock, but
        // only a client that has the map open (and so passed its access
        // list) may do them.
        case 0x80000:
        case 0x80001:
        case 0x80008:
            if (!event->GetConnection()->IsProvider(map)) {
                // Clients before version 5 get no answer to a refused edit; newer ones are told
                // the same as for a map that does not exist.
                if (event->IsProtocolVersion5())
                    Say(event->GetConnection(), event, kTarnRespNotFound, "Map '", name, "' not found.");
                return TRUE;
            }
            break;
        default: break;
    }
    // The open map checks the lock of every other edit.
    map->DoTarnEditEvent(event);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Pop-ups of an open map

CTarnOpenMap* CTarnDispatcher::FindMapOpenOn(CTarnConnection* connection, const unsigned char* name) {
    CTarnOpenMap* map = FindTarnOpenMap(name);
    return map != nullptr && connection->IsProvider(map) ? map : nullptr;
}

void CTarnDispatcher::DoTarnOpenPopup(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name, target;
    event->GetNthParam(1, name);
    event->GetNthParam(2, target);
    CTarnOpenMap* map = FindMapOpenOn(c, name);
    if (map == nullptr) {
        Say(c, event, kTarnRespNotFound, "Map '", name, "' not found.");
        return;
    }
    // An empty target names nothing.
    CTarnOpenPopup* popup = nullptr;
    if (target[0] > 0) {
        // Pop-ups are shared like maps: one that is open for the target is used again, and a new
        // one is made only when none is found. They live in the map's own list, not in the
        // dispatcher's.
        popup = map->GetPopups()->FindTarnOpenPopup(target);
        if (popup == nullptr) popup = map->GetPopups()->NewTarnOpenPopup(target);
    }
    if (popup == nullptr) {
        Say(c, event, kTarnRespNotFound, "Popup '", target, "' not found.");
        return;
    }
    OpenWithBody(event, popup, [popup](CStream* out) { popup->WritePopup(out); });
}

void CTarnDispatcher::DoTarnClosePopup(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name, target;
    event->GetNthParam(1, name);
    event->GetNthParam(2, target);
    CTarnOpenMap* map = FindMapOpenOn(c, name);
    if (map == nullptr) {
        Say(c, event, kTarnRespOkay, "Map '", name, "' not open.");
        return;
    }
    CTarnOpenPopup* popup = map->GetPopups()->FindTarnOpenPopup(target);
    if (popup == nullptr || !c->IsProvider(popup)) {
        Say(c, event, kTarnRespNotFound, "Popup '", target, "' not found.");
        return;
    }
    c->CancelDependency(popup);
    c->KROkay(event);
    // Pop-ups are not in the dispatcher's lists, so the map's list disposes them and not Forget.
    // As elsewhere, the last client to leave takes the object with it.
    if (popup->GetDependentCount() == 0) map->GetPopups()->DisposeTarnOpenPopup(popup);
}

void CTarnDispatcher::DoTarnOpenLogList(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 user;
    Boolean emptyUser;
    if (!CheckUser(event, user, &emptyUser)) {
        Say(c, event, kTarnRespOtherUser, "Not logged in as \"", user, "\".");
        return;
    }
    UInt32 address = c->GetRemoteAddress();
    CTarnOpenLogList* list = FindTarnOpenLogList(address, user);
    if (list == nullptr) {
        list = New<CTarnOpenLogList>(&CTarnOpenLogList::ITarnOpenLogList, address,
                                     static_cast<const unsigned char*>(user));
        itsOpenLogLists.push_back(list);
    }
    // Judged by the user the list is for, not by the connection's administrator flag: with two
    // users logged in, the one named in the command decides.
    Boolean administrator = CStreamAccessList::IsAdministrator(user), version5 = event->IsProtocolVersion5();
    OpenWithReply(event, list,
                  [=](CTarnConnection* to) { list->WriteLogList(to, administrator, version5); });
}

void CTarnDispatcher::DoTarnCloseLogList(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 user;
    Boolean emptyUser;
    if (!CheckUser(event, user, &emptyUser)) {
        Say(c, event, kTarnRespFailed, "Not logged in as \"", user, "\".");
        return;
    }
    CTarnOpenLogList* list = FindTarnOpenLogList(c->GetRemoteAddress(), user);
    CloseWithReply(event, list, kTarnRespFailed, "Log list not open.");
}

void CTarnDispatcher::DoTarnOpenLog(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    if (!c->IsAdminConnection()) {
        Say(c, event, kTarnRespPermissionDenied, "Denied access to log '", name, "'.");
        return;
    }
    CTarnOpenLog* open = FindTarnOpenLog(name);
    if (open == nullptr) {
        CEventLogFile* log = gEventLogList != nullptr && name[0] > 0 ? gEventLogList->FindEventLog(name, TRUE) : nullptr;
        if (log == nullptr) {
            Say(c, event, kTarnRespNotFound, "Log '", name, "' not found.");
            return;
        }
        // Another spelling of a log that is open already.
        for (CTarnOpenLog* o : itsOpenLogs)
            if (o->GetLog() == log) open = o;
        if (open == nullptr) {
            open = New<CTarnOpenLog>(&CTarnOpenLog::ITarnOpenLog, log);
            itsOpenLogs.push_back(open);
        }
    }
    SInt32 lines = 0;
    // A missing second parameter, or one that is no number, counts as 0 lines.
    if (!event->GetNthParamNumber(2, &lines)) lines = 0;
    OpenWithReply(event, open, [open, lines](CTarnConnection* to) { open->KRWriteLog(to, lines); });
}

void CTarnDispatcher::DoTarnCloseLog(CTarnEvent* event) {
    Str255 name;
    event->GetNthParam(1, name);
    CloseWithReply(event, FindTarnOpenLog(name), kTarnRespOkay, "Log '", name, "' not open.");
}

void CTarnDispatcher::DoTarnOpenSoundSetList(CTarnEvent* event) {
    // The server keeps one such list for all clients. The first open makes it, and Forget clears
    // the member when the last client leaves, so the next open starts with a new one.
    if (itsSoundSetList == nullptr) itsSoundSetList = New<CTarnOpenSoundSetList>(&CTarnOpenSoundSetList::ITarnOpenSoundSetList);
    CTarnOpenSoundSetList* list = itsSoundSetList;
    OpenWithReply(event, list, [list](CTarnConnection* to) { list->WriteSoundSetList(to); });
}

void CTarnDispatcher::DoTarnCloseSoundSetList(CTarnEvent* event) {
    CloseWithReply(event, itsSoundSetList, kTarnRespOkay, "Sound set list not open.");
}

void CTarnDispatcher::DoTarnOpenNotificationList(CTarnEvent* event) {
    if (itsNotificationList == nullptr)
        itsNotificationList = New<CTarnOpenNotificationList>(&CTarnOpenNotificationList::ITarnOpenNotificationList);
    CTarnOpenNotificationList* list = itsNotificationList;
    OpenWithReply(event, list, [list](CTarnConnection* to) { list->WriteNotificationList(to); });
}

void CTarnDispatcher::DoTarnCloseNotificationList(CTarnEvent* event) {
    CloseWithReply(event, itsNotificationList, kTarnRespOkay, "Notification list not open.");
}

// ---------------------------------------------------------------------------
// Properties and attributes

void CTarnDispatcher::DoTarnGetProperty(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name, value = {0};
    // The branches work in two ways. Those that fill value go on to the common reply at the end,
    // which escapes it; it holds 255 characters at most. Those whose answer is longer or has
    // markup of its own write their reply themselves and return. A branch that did both would
    // answer twice.
    event->GetNthParam(1, name);
    if (NameIs(name, "telneturl")) {
        // Empty unless the telnet server listens and admits this client.
        if (gTelnetStreamServer != nullptr) gTelnetStreamServer->GetURLForClient(c->GetRemoteAddress(), value);
    } else if (NameIs(name, "devicelabels")) {
        ULabelVariables::GetDeviceLabelVariables(value);
    } else if (NameIs(name, "networklabels")) {
        ULabelVariables::GetNetworkLabelVariables(value);
    } else if (NameIs(name, "messagelabels")) {
        CUserMessage::GetMessageFormatVariables(value);
    } else if (NameIs(name, "networkdiscoveryflags")) {
        RNetidDiscFlags::GetNetworkDiscoveryFlagList(value);
    } else if (NameIs(name, "defaultrouter")) {
        UInt32 address = 0, mask = 0;
        // Tries the router, then the machine's own address, then gives "localhost". The two calls
        // report success in opposite ways: the first with a true value, the second with 0. An
        // address of 0 counts as not found in both.
        if ((CNetworkServices::GetIPRouterAddress(&address) && address != 0) ||
            (CNetworkServices::GetIPAddress(&address, &mask) == 0 && address != 0))
            CNodeAddr::IP2String(address, value);
        else
            UString::Print(value, "localhost");
    } else if (NameIs(name, "soundlist")) {
        Handle list = gSoundDatabase != nullptr ? gSoundDatabase->BuildSoundList() : nullptr;
        c->KROpen(event, kTarnRespOkay);
        if (list != nullptr) {
            // The list can be longer than a Pascal string, so it is copied whole, the handle freed
            // at once, and the escaping done here character by character. Line ends become line
            // feeds. Without a sound database the reply is a 200 with nothing in it.
            std::string text(*list, size_t(XGetHandleSize(list)));
            XDisposeHandle(list);
            std::replace(text.begin(), text.end(), '\r', '\n');
            std::string escaped;
            for (char ch : text) {
                if (ch == '&') escaped += "&amp;";
                else if (ch == '<') escaped += "&lt;";
                else if (ch == '>') escaped += "&gt;";
                else escaped += ch;
            }
            c->WriteTarn(escaped.data(), SInt32(escaped.size()));
        }
        c->KRClose();
        return;
    } else if (NameIs(name, "supportednotifications")) {
        c->KRMessageC(event, kTarnRespOkay, "smtpmail,applescript,macpager,audible,snmptrap,snpppager,modempager,");
        return;
    } else if (NameIs(name, "probelist")) {
        c->KROpen(event, kTarnRespOkay);
        if (gProbeTypeDatabase != nullptr)
            CTarnListener::WriteBody(c, [](CStream* s) { gProbeTypeDatabase->SaveProbeListXML(s); });
        c->KRClose();
        return;
    } else if (NameIs(name, "iconsets")) {
        c->KROpen(event, kTarnRespOkay);
        if (gIconDatabase != nullptr) CTarnListener::WriteBody(c, [](CStream* s) { RIconID::SaveIconSetList(s); });
        c->KRClose();
        return;
    } else if (itsServerSettings != nullptr && IsEditorName(name)) {
        if (!itsServerSettings->GetProperty(event, name))
            c->KRMessageC(event, kTarnRespNoSuchProperty, "Property not defined.");
        return;
    } else if (UString::HasPrefixExactMatch(name, "pref.info."_p)) {
        CTarnOpenServerSettings::GetAboutBoxPreferences(event, name);
        return;
    } else if (UString::EqualsExactMatch(name, "pref.snmp.rocommunity"_p)) {
        // The community reads every device that keeps the default: a
        // secret, like the passwords, for administrators only.
        if (!c->IsAdminConnection()) {
            c->KRMessageC(event, kTarnRespPermissionDenied, "Permission denied.");
            return;
        }
        Str255 community;
        CRouterDefaults::GetDefaultCommunity(community);
        std::string text = "<preflist><pref key=\"pref.snmp.rocommunity\">" + Escaped(community) + "</pref></preflist>";
        c->KROpen(event, kTarnRespOkay);
        c->WriteTarn(text.data(), SInt32(text.size()));
        c->KRClose();
        return;
    } else if (NameIs(name, "serialmodemdevices")) {
        CTarnOpenServerSettings::GetSerialModemDevices(event);
        return;
    } else if (IsEditorName(name)) {
        c->KRMessageC(event, kTarnRespSettingsNotOpen, "Server settings not open.");
        return;
    } else {
        c->KRMessageC(event, kTarnRespNoSuchProperty, "Property not defined.");
        return;
    }
    std::string text = Escaped(value);
    c->KROpen(event, kTarnRespOkay);
    c->WriteTarn(text.data(), SInt32(text.size()));
    c->KRClose();
}

void CTarnDispatcher::DoTarnSetProperty(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    // Every property that may be set belongs to the settings editor.
    if (!IsEditorName(name)) {
        c->KRMessageC(event, kTarnRespNoSuchProperty, "Property not defined.");
        return;
    }
    if (itsServerSettings == nullptr) {
        c->KRMessageC(event, kTarnRespSettingsNotOpen, "Server settings not open.");
        return;
    }
    Boolean answered = FALSE;
    std::string text;
    // Three outcomes: FALSE means the editor does not know the name; TRUE with answered set means
    // it has replied itself; TRUE without it leaves the reply to AnswerSetter. Keeping them apart
    // is what ensures one reply per command.
    if (!itsServerSettings->SetProperty(event, name, &answered, &text))
        c->KRMessageC(event, kTarnRespNoSuchProperty, "Property not defined.");
    else if (!answered)
        AnswerSetter(c, event, text);
}

void CTarnDispatcher::DoTarnGetAttribute(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 map, key;
    event->GetNthParam(1, map);
    event->GetNthParam(2, key);
    // The two access lists are edited in the settings, so they need the editor and not an open
    // map. Each other key belongs to the map, which this client must have open.
    if (!NameIs(key, "webaccess") && !NameIs(key, "remoteaccess")) {
        if (CTarnOpenMap* open = FindMapOpenOn(c, map))
            open->DoTarnGetAttribute(event);
        else
            Say(c, event, kTarnRespNotFound, "Map '", map, "' not found/open.");
    } else if (itsServerSettings == nullptr)
        c->KRMessageC(event, kTarnRespSettingsNotOpen, "Server settings not open.");
    else
        itsServerSettings->GetAccessAttributes(event, key);
}

void CTarnDispatcher::DoTarnSetAttribute(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 map, key;
    event->GetNthParam(1, map);
    event->GetNthParam(2, key);
    if (!NameIs(key, "webaccess") && !NameIs(key, "remoteaccess")) {
        if (CTarnOpenMap* open = FindMapOpenOn(c, map))
            open->DoTarnSetAttribute(event);
        else
            Say(c, event, kTarnRespNotFound, "Map '", map, "' not found/open.");
    } else if (itsServerSettings == nullptr) {
        c->KRMessageC(event, kTarnRespSettingsNotOpen, "Server settings not open.");
    } else {
        Boolean answered = FALSE;
        std::string text;
        // The editor may reply itself, for instance to refuse; only when it has not is its text,
        // or the plain okay, sent here.
        itsServerSettings->SetAccessAttributes(event, key, &answered, &text);
        if (!answered) AnswerSetter(c, event, text);
    }
}

// ---------------------------------------------------------------------------
// Resources, names and tests

void CTarnDispatcher::DoTarnGetSound(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    Handle data = gSoundDatabase != nullptr && name[0] > 0 ? gSoundDatabase->SaveSound(name) : nullptr;
    if (data == nullptr) {
        Say(c, event, kTarnRespNotFound, "Sound \"", name, "\" not found.");
        return;
    }
    SInt32 size = XGetHandleSize(data);
    // Checked before the guards below exist, so this way out has to dispose the handle itself.
    if (size > kMaxInlineSound) {
        XDisposeHandle(data);
        Say(c, event, kTarnRespNotFound, "Sound \"", name, "\" is too large.");
        return;
    }
    // The lock keeps the data in place while its address is in use, and the other guard frees the
    // handle. They end in reverse order, the lock first, so the handle is no longer locked when it
    // is disposed.
    SKForgetHandle owned(data);
    SKHandleLock lock(data);
    WriteDataReply(c, event, name, *data, size);
}

void CTarnDispatcher::DoTarnGetIconSet(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    // A set whose first icon was dropped into the folder since the last
    // look counts.
    if (gIconDatabase != nullptr) gIconDatabase->CheckForNewIcons();
    if (gIconDatabase == nullptr || !RIconID::HasIconSetName(name)) {
        Say(c, event, kTarnRespNotFound, "Icon set \"", name, "\" not found.");
        return;
    }
    c->KROpen(event, kTarnRespOkay);
    CTarnListener::WriteBody(c, [&name](CStream* s) { RIconID::SaveIconSetXML(s, name); });
    c->KRClose();
}

void CTarnDispatcher::DoTarnGetIcon(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    // An icon with a file is sent as that file: up to 65535 bytes within the reply, from 65536 on
    // as a queued file. An icon without one is drawn as a PNG. If that gives nothing either, the
    // client gets a data reply with no content instead of an error.
    RIconID icon(static_cast<const unsigned char*>(name));
    XFile file;
    if (icon.IsValid() && icon.GetImageFile(&file)) {
        XString path(256);
        file.GetFullPath(&path);
        // Read through the descriptor that was measured, never a link.
        int fd = open(path.GetCStr(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxInlineIcon) {
            std::vector<char> bytes(size_t(st.st_size));
            size_t got = 0;
            // A read may return less than was asked for, so it is repeated until the measured size
            // is reached. An interrupted read is tried again; an end of file or an error stops the
            // loop, and the short count then sends the icon by way of the queue.
            while (got < bytes.size()) {
                ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += size_t(n);
            }
            close(fd);
            if (got == bytes.size()) {
                WriteDataReply(c, event, name, bytes.data(), SInt32(got));
                return;
            }
            gDebug->Printf("DoTarnGetIcon: reading %#s failed; sent as a file.\r", static_cast<const unsigned char*>(name));
        } else if (fd >= 0) {
            close(fd);
        }
        // Larger files go out block by block behind what is queued.
        c->QueueDataSource(event->GetEventID(), name, path.GetCStr());
        return;
    }
    Handle png = icon.SaveIconAsPNG();
    if (png == nullptr) {
        WriteDataReply(c, event, name, nullptr, 0);
        return;
    }
    SKForgetHandle owned(png);
    SKHandleLock lock(png);
    WriteDataReply(c, event, name, *png, XGetHandleSize(png));
}

// Sends bytes as one Base64 element in a 200 reply. With a size of 0 the loop does not run and the
// element stays empty; data may then be null.
void CTarnDispatcher::WriteDataReply(CTarnConnection* c, CTarnEvent* event, const unsigned char* name,
                                     const char* data, SInt32 size) {
    std::string head = "<base64 name='" + Escaped(name) + "'>";
    c->KROpen(event, kTarnRespOkay);
    c->WriteTarn(head.data(), SInt32(head.size()));
    char text[4096 + 16];
    // 3072 is a multiple of 3, so each full piece becomes exactly 4096 characters without padding
    // and the pieces join into one valid Base64 text. 7000 bytes go as 3072, 3072 and 856, giving
    // 4096, 4096 and 1144 characters, and only the last has padding. Another step size would put
    // padding in the middle.
    for (SInt32 at = 0; at < size; at += 3072) {
        SInt32 n = std::min<SInt32>(3072, size - at);
        SInt32 len = UBase64::EncodeBase64(data + at, n, text, SInt32(sizeof text));
        c->WriteTarn(text, len);
    }
    c->WriteTarnC("</base64>");
    c->KRClose();
}

void CTarnDispatcher::DoTarnNameToAddr(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    if (name[0] == 0) {
        c->KRMessageC(event, kTarnRespBadParameter, "Empty name parameter.");
        return;
    }
    Boolean hostName = FALSE;
    for (SInt32 i = 1; i <= name[0]; i++)
        if ((name[i] >= 'a' && name[i] <= 'z') || (name[i] >= 'A' && name[i] <= 'Z') || name[i] == '-') hostName = TRUE;
    if (!hostName) {
        // Literal addresses and networks: answered at once.
        CNodeAddr* address = New<CNodeAddr>(static_cast<void (CNodeAddr::*)()>(&CNodeAddr::INodeAddr));
        SInt16 error = 0;
        Str255 text;
        Boolean ok = address->SpecifyAddress(name, &error);
        // The text is copied out before the address object is disposed. After a failure it is not
        // used, as the reply is then made from the error.
        address->GetString(text);
        address->Dispose();
        if (ok) {
            std::string reply = Escaped(name) + "=" + Escaped(text);
            c->KROpen(event, kTarnRespOkay);
            c->WriteTarn(reply.data(), SInt32(reply.size()));
            c->KRClose();
        } else {
            // The error serves twice: as the entry that picks the text and as the number some
            // texts quote.
            std::string reply = ResolverText(error, name, error);
            c->KROpen(event, kTarnRespNotFound);
            c->WriteTarn(reply.data(), SInt32(reply.size()));
            c->KRClose();
        }
        return;
    }
    if (!MayLookUp(c)) {
        // Entry 4 says that no name server is responding, the same text a real time-out gives. The
        // client can simply ask again later, when some of its look-ups have ended.
        std::string reply = ResolverText(4, name, 0);
        c->KROpen(event, kTarnRespNotFound);
        c->WriteTarn(reply.data(), SInt32(reply.size()));
        c->KRClose();
        return;
    }
    StartLookup(event, name, nullptr);
}

Boolean CTarnDispatcher::MayLookUp(CTarnConnection* c) const {
    // Each waiting look-up holds a thread: a client gets only so many at
    // once, and beyond them the answer of a resolver that is not keeping up.
    return std::count_if(itsLookups.begin(), itsLookups.end(),
                         [c](const Lookup* l) { return l->connection == c; }) < kMaxLookupsPerConnection;
}

// Starts a look-up in the background and returns without a reply; Poll sends it when the worker is
// done. The new look-up takes over the recipient, which is null when the client only asked for an
// address.
void CTarnDispatcher::StartLookup(CTarnEvent* event, const unsigned char* name, CUser* recipient) {
    auto lookup = std::make_unique<Lookup>();
    lookup->recipient = recipient;
    lookup->connection = event->GetConnection();
    lookup->id = event->GetEventID();
    UString::CopyPString(name, lookup->name);
    lookup->lookup = std::make_unique<XGetAddrInfoIP>(name);
    itsLookups.push_back(lookup.release());
}

void CTarnDispatcher::AnswerLookup(Lookup& lookup) {
    CTarnConnection* c = lookup.connection;
    // The command's own event is not kept, so a new one is made with its number and code. The
    // number is what lets the client match the reply to its command; the code follows from whether
    // a test notification was waiting.
    CTarnEvent* reply = New<CTarnEvent>(&CTarnEvent::ITarnEvent, c);
    reply->SetEventID(lookup.id);
    reply->SetEventCode(lookup.recipient != nullptr ? 0x10019 : 0x10023);
    UInt32 address = lookup.lookup->GetAddress();
    // The recipient is only lent to the call. It stays with the look-up, which frees it when Poll
    // lets go of it.
    if (lookup.recipient != nullptr) {
        try {
            UTarnTestNotification::Answer(reply, lookup.recipient, TRUE, address);
        } catch (...) {
            reply->Dispose();
            throw;
        }
        reply->Dispose();
        return;
    }
    std::string text;
    SInt32 code = kTarnRespOkay;
    // An address of 0 means the look-up failed; the resolver's error then picks the text and is
    // also passed on as the number to quote.
    if (address != 0) {
        Str255 dotted;
        CNodeAddr::IP2String(address, dotted);
        text = Escaped(lookup.name) + "=" + Escaped(dotted);
    } else {
        SInt32 error = lookup.lookup->GetError();
        text = ResolverText(ResolverEntry(error), lookup.name, error);
        code = kTarnRespNotFound;
    }
    try {
        c->KROpen(reply, code);
        c->WriteTarn(text.data(), SInt32(text.size()));
        c->KRClose();
    } catch (...) {
        reply->Dispose();
        throw;
    }
    reply->Dispose();
}

// The regular turn for work that ends outside a command, in this order: finished look-ups are
// answered, open maps go on with their waiting devices, and connections noted for release carry
// out the commands held behind them.
void CTarnDispatcher::Poll() {
    for (size_t i = 0; i < itsLookups.size();) {
        if (!itsLookups[i]->lookup->IsDone()) {
            i++;
            continue;
        }
        // Taken out of the list before it is answered, so it is freed even if the answer throws
        // and can't be answered a second time. The index stays where it is, because the next
        // look-up has moved into this place.
        std::unique_ptr<Lookup> done(itsLookups[i]);
        itsLookups.erase(itsLookups.begin() + SInt32(i));
        AnswerLookup(*done);
    }
    // Devices added by host name, once their look-ups ended; then the
    // senders' waiting commands, outside the maps' own calls.
    for (CTarnOpenMap* map : std::vector<CTarnOpenMap*>(itsOpenMaps)) {
        // The loop runs over a copy, and an earlier map's turn may have removed this one. The
        // pointer is therefore looked up in the real list before it is used.
        if (std::find(itsOpenMaps.begin(), itsOpenMaps.end(), map) == itsOpenMaps.end()) continue;
        try {
            map->Poll();
        } catch (...) {
            // An error in one map is logged and goes no further, so the other maps and the
            // releases below still get their turn.
            XCatchLog();
        }
    }
    std::vector<UInt32> releases;
    // The swap empties the member before the loop. A released command may hold its connection
    // again and ask for a later release; that entry then waits for the next Poll and does not
    // change the list being walked.
    releases.swap(itsReleases);
    for (UInt32 serial : releases) {
        // Serials are kept instead of pointers, since a connection may have closed in the
        // meantime. It is then simply not found and its entry is dropped.
        if (CTarnConnection* connection = gTarnServer ? gTarnServer->FindConnectionBySerial(serial) : nullptr)
            connection->Release();
    }
}

// Only makes a note; the commands that waited are run by Poll. A map can call this in the middle
// of its own work without such a command reaching it before it is finished.
void CTarnDispatcher::ReleaseLater(UInt32 serial) { itsReleases.push_back(serial); }

void CTarnDispatcher::AddWaits(XWaitSet& wait) {
    // A worker's answer has no descriptor.
    if (!itsLookups.empty() || !itsReleases.empty()) wait.WakeSoon();
    for (const CTarnOpenMap* map : itsOpenMaps)
        if (map->IsWaiting()) wait.WakeSoon();
}

void CTarnDispatcher::DoTarnTestNotification(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    // Mail, traps and pages to targets the client names: administrators
    // only, or any guest could use the server as a relay.
    if (!c->IsAdminConnection()) {
        c->KRMessageC(event, kTarnRespPermissionDenied, "Permission denied.");
        return;
    }
    CUser* recipient = UTarnSettingsLists::ReadTestRecipient(event);
    if (recipient == nullptr) return;
    Str255 host;
    try {
        UTarnTestNotification::LookUpName(recipient, host);
        // Two cases are answered at once: an empty host, where there is nothing to look up, and a
        // client that already has 16 look-ups waiting. The flag passed on tells them apart: true
        // with an address of 0 reads as a name that was not resolved.
        if (host[0] == 0 || !MayLookUp(c)) {
            // A client past its look-ups hears what a resolver that is not
            // keeping up would give.
            UTarnTestNotification::Answer(event, recipient, host[0] > 0, 0);
            recipient->Dispose();
            return;
        }
        // From here the recipient belongs to the look-up, and the reply comes from AnswerLookup
        // once the address is known or the look-up has failed.
        StartLookup(event, host, recipient);
    } catch (...) {
        recipient->Dispose();
        throw;
    }
}
