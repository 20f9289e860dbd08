/*
 * Answers the remote commands that read and change the server's settings, for the connection that
 * holds the settings lock. GetProperty and SetProperty route a property name to its handler; the
 * handlers check the lock with CheckOwner, validate the parameters, and then reply or apply. In
 * the setters *answered tells the caller whether a reply has already gone out, and replyText
 * carries what its own reply should contain. The object also owns the open file list, whose
 * commands pass through DoTarnFileListCommand. New access lists are built and checked apart before
 * they replace the ones in use.
 */
#include "CTarnOpenServerSettings.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "CArray.h"
#include "CCSRUtils.h"
#include "CDeviceList.h"
#include "CDeviceUserList.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CNotifyUserList.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CStream.h"
#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CTCPStringMap.h"
#include "CTQPrefs.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "CTarnOpenFileList.h"
#include "CTarnServer.h"
#include "CTarnServerSetupChore.h"
#include "CTQDaemonApp.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "CWebServer.h"
#include "RTQDoc.h"
#include "RTarnParamReaders.h"
#include "SKForgetHandle.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "UTarnEscape.h"
#include "UTarnPreferences.h"
#include "UTarnSettingsLists.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSocketSSL_Utils.h"
#include "XSocketSerial.h"

namespace {

// Takes the length from the first byte, so zero bytes inside the text are kept and no terminator
// is needed.
std::string P(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

using UTarnEscape::Escaped;

Boolean Is(const unsigned char* text, const char* word) { return UString::EqualsCaseInsensC(P(text).c_str(), word); }

// The values of a string map parameter, in order; false when the
// parameter is no string map (a client sent other content in its place).
Boolean MapValues(Handle map, std::vector<std::string>* values) {
    values->clear();
    if (map == nullptr || !CTCPStringMap::IsValidHandle(map)) return FALSE;
    SInt32 count = CTCPStringMap::GetNumItemsInHandle(map);
    // Items are numbered from 1. Their names are dropped, so the readers below go by position
    // alone and depend on the client's order of attributes.
    for (SInt32 n = 1; n <= count; n++) {
        Str255 name, value;
        CTCPStringMap::FindNthItemInHandle(map, n, name, value);
        values->push_back(P(value));
    }
    return TRUE;
}

// The text as a length-prefixed string, cut at 255 bytes.
void ToP(const std::string& text, unsigned char* out) {
    UString::CtoPcopy(text.data(), SInt32(std::min<size_t>(text.size(), 255)), out);
}

CUsersAndGroupsDatabase* Users() { return CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase(); }

// Sends one complete reply. The text goes out as it stands, so whatever came from a client or a
// setting has to be escaped by the caller first.
void Reply(CTarnConnection* c, CTarnEvent* event, SInt32 code, const std::string& text) {
    c->KROpen(event, code);
    c->WriteTarn(text.data(), SInt32(text.size()));
    c->KRClose();
}

// The selected preference elements as one reply; FALSE when nothing was
// selected. A text the program lacks (the credits) is an error reply, so
// the command still gets its one answer.
Boolean AnswerPreferences(CTarnEvent* event, const unsigned char* name) {
    CTarnConnection* c = event->GetConnection();
    std::string elements;
    try {
        // The elements are collected before the reply is opened. A failure half way can therefore
        // still be answered with an error code, and no partial list has been sent.
        if (!UTarnPreferences::Collect(name, &elements)) return FALSE;
    } catch (...) {
        SInt32 code = XCaughtException();
        Reply(c, event, kTarnRespFailed, "An error occurred. (" + std::to_string(code) + ")");
        return TRUE;
    }
    Reply(c, event, kTarnRespOkay, "<preflist>" + elements + "</preflist>");
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life and lock

void CTarnOpenServerSettings::ITarnOpenServerSettings() {
    ITarnListener();
    itsOwner = nullptr;
    itsOwnerName[0] = 0;
}

void CTarnOpenServerSettings::Dispose() {
    // The file list goes first, while this object is still whole, because its dependents have to
    // be cancelled before it is forgotten.
    DisposeFileList();
    itsOwner = nullptr;
    CTarnListener::Dispose();
}

void CTarnOpenServerSettings::DoCmdList(CStream* out) {
    out->Printf("+ CTarnOpenServerSettings [%lx]\r\n", itsSerial);
    DoCmdListDependents(out, itsOwner);
    if (itsFileList != nullptr) itsFileList->DoCmdList(out);
}

void CTarnOpenServerSettings::SetLockOwner(CTarnConnection* connection, const unsigned char* user) {
    itsOwner = connection;
    itsOwnerName[0] = 0;
    // A null connection frees the lock and leaves the name empty, so a stale name does not outlive
    // its owner. A longer name is held to kMaxOwnerName.
    if (connection != nullptr && user != nullptr) UString::CopyPString(user, itsOwnerName, kMaxOwnerName);
}

void CTarnOpenServerSettings::GetLockOwnerName(unsigned char* name) const { UString::CopyPString(itsOwnerName, name); }

// Sends the refusal itself. A caller that gets FALSE must return without replying again, and a
// setter must also report the command as answered.
Boolean CTarnOpenServerSettings::CheckOwner(CTarnEvent* event) {
    if (IsLockOwner(event->GetConnection())) return TRUE;
    event->GetConnection()->KRMessageC(event, kTarnRespPermissionDenied, "Permission denied.");
    return FALSE;
}

// ---------------------------------------------------------------------------
// Routing

namespace {

// The server a property name names; *known false for other names.
CStreamServer* ServerNamed(const unsigned char* name, Boolean* known) {
    *known = TRUE;
    // The pointer may be null although the name is known. *known keeps the two cases apart, so a
    // server that does not exist is answered with "Server not found." and is not taken for an
    // unknown property.
    if (Is(name, "webserver")) return gWebServer;
    if (Is(name, "telnetserver")) return gTelnetStreamServer;
    if (Is(name, "remoteserver")) return gTarnServer;
    *known = FALSE;
    return nullptr;
}

// The lists of colours, logs, recipients and modem paging, by property name.
struct SettingsList {
    const char* name;
    void (*get)(CTarnEvent*);
    Boolean (*set)(CTarnEvent*, Boolean*, std::string*);
};

// Null means that the name is none of these lists. As the routers ask last, that result ends in
// their FALSE.
const SettingsList* SettingsListNamed(const unsigned char* name) {
    static const SettingsList kLists[] = {
        {"mapcolors", UTarnSettingsLists::GetMapColors, UTarnSettingsLists::SetMapColors},
        {"logfilelist", UTarnSettingsLists::GetLogFileList, UTarnSettingsLists::SetLogFileList},
        {"notificationlist", UTarnSettingsLists::GetNotificationList, UTarnSettingsLists::SetNotificationList},
        {"modempagesettings", UTarnSettingsLists::GetModemPageSettings, UTarnSettingsLists::SetModemPageSettings}};
    for (const SettingsList& list : kLists)
        if (Is(name, list.name)) return &list;
    return nullptr;
}

}  // namespace

// FALSE means that the name is unknown and nothing was sent. For a known name the result is TRUE
// even when the handler refused the request, since the refusal is then the reply.
Boolean CTarnOpenServerSettings::GetProperty(CTarnEvent* event, const unsigned char* name) {
    Boolean server = FALSE;
    CStreamServer* which = ServerNamed(name, &server);
    if (server)
        GetServerProperties(which, event);
    else if (UString::HasPrefixCaseInsens(name, "pref."_p))
        GetPreferences(event, name);
    else if (Is(name, "usersgroups"))
        GetUsersAndGroupsProperties(event);
    else if (Is(name, "csrinfo"))
        GetCSRInfo(event);
    else if (Is(name, "responsibilities"))
        GetResponsibilities(event);
    else if (const SettingsList* list = SettingsListNamed(name)) {
        // The functions in the table are called after the lock has been tested here, whereas the
        // other branches leave that test to their handlers.
        if (CheckOwner(event)) list->get(event);
    } else {
        return FALSE;
    }
    return TRUE;
}

// The result says whether the name is known, not whether the setting was applied: the handlers'
// own results are dropped. The caller learns from *answered whether it still owes the client a
// reply.
Boolean CTarnOpenServerSettings::SetProperty(CTarnEvent* event, const unsigned char* name, Boolean* answered,
                                             std::string* replyText) {
    *answered = FALSE;
    Boolean server = FALSE;
    CStreamServer* which = ServerNamed(name, &server);
    if (server)
        SetServerProperties(which, event, answered, replyText);
    else if (UString::HasPrefixCaseInsens(name, "pref."_p))
        SetPreferences(event, name, answered, replyText);
    else if (Is(name, "usersgroups"))
        SetUsersGroupsProperties(event, answered, replyText);
    else if (Is(name, "csrinfo"))
        SetCSRInfo(event, answered, replyText);
    else if (const SettingsList* list = SettingsListNamed(name)) {
        // CheckOwner has replied when it gives FALSE, so the command must be marked as answered or
        // the client would get two replies.
        if (CheckOwner(event))
            list->set(event, answered, replyText);
        else
            *answered = TRUE;
    } else {
        return FALSE;
    }
    return TRUE;
}


// Works as a small state machine on itsFileList: opening needs it null, the map commands need it
// set, and closing is accepted in both states. There is one list for the whole object, so a second
// opening is refused whichever connection asks.
void CTarnOpenServerSettings::DoTarnFileListCommand(CTarnEvent* event) {
    if (!CheckOwner(event)) return;
    CTarnConnection* c = event->GetConnection();
    UInt32 code = event->GetEventCode();
    if (code == 0x1000F) {
        if (itsFileList != nullptr) {
            c->KRMessageC(event, kTarnRespAlreadyLocked, "File list is already open.");
            return;
        }
        if (!c->IsOutputOpen()) return;
        itsFileList = New<CTarnOpenFileList>(&CTarnOpenFileList::ITarnOpenFileList);
        // The connection becomes a dependent before the list is written, so it is already in place
        // for changes that follow. DisposeFileList cuts this tie again.
        c->DependUpon(itsFileList);
        c->KROpen(event, kTarnRespOkay);
        itsFileList->WriteFileList(c);
        c->KRClose();
        return;
    }
    if (code == 0x10010) {
        // Closing a list that is not open counts as success, so a client may repeat the command.
        // The map commands below answer the same state with a failure.
        if (itsFileList == nullptr) {
            c->KRMessageC(event, kTarnRespOkay, "File list is not open.");
            return;
        }
        DisposeFileList();
        c->KROkay(event);
        return;
    }
    if (itsFileList == nullptr) {
        c->KRMessageC(event, kTarnRespFailed, "File list is not open.");
        return;
    }
    switch (code) {
        case 0x10024: itsFileList->DoTarnKillMap(event); break;
        case 0x10025: itsFileList->DoTarnLoadMap(event); break;
        case 0x10027: itsFileList->DoTarnSaveMap(event); break;
        case 0x10028: itsFileList->DoTarnDeleteMap(event); break;
        case 0x10029: itsFileList->DoTarnRenameMap(event); break;
        case 0x1002B: itsFileList->DoTarnExportMap(event); break;
        default: c->KRUnknown(event); break;
    }
}

// FALSE tells the caller that no list is open and that fileID was not touched.
Boolean CTarnOpenServerSettings::UpdateTarnImportMap(const unsigned char* name, unsigned char* fileID) {
    if (itsFileList == nullptr) return FALSE;
    itsFileList->UpdateTarnImportMap(name, fileID);
    return TRUE;
}

void CTarnOpenServerSettings::DisposeFileList() {
    if (itsFileList == nullptr) return;
    // The connections must let go before the object is released, or they would keep a dependence
    // on a list that is gone. ForgetCObject gets the address of the field, so that the field can
    // be cleared along with the object.
    itsFileList->CancelAllDependents();
    CObject::ForgetCObject(&itsFileList);
}

// ---------------------------------------------------------------------------
// Preference elements

void CTarnOpenServerSettings::GetPreferences(CTarnEvent* event, const unsigned char* name) {
    if (!CheckOwner(event)) return;
    if (!event->GetConnection()->IsOutputOpen()) return;
    // FALSE from AnswerPreferences means that nothing has been sent yet, so this message is the
    // one reply to the command.
    if (!AnswerPreferences(event, name))
        event->GetConnection()->KRMessageC(event, kTarnRespNoSuchProperty, "Preference not defined.");
}

// Differs from GetPreferences in two ways: it asks for no lock, and it reports a closed output
// with a message where the other returns silently.
void CTarnOpenServerSettings::GetAboutBoxPreferences(CTarnEvent* event, const unsigned char* name) {
    CTarnConnection* c = event->GetConnection();
    if (!c->IsOutputOpen()) {
        c->KRMessageC(event, kTarnRespFailed, "Connection stream not open.");
        return;
    }
    if (!AnswerPreferences(event, name)) c->KRMessageC(event, kTarnRespNoSuchProperty, "Preference not defined.");
}

Boolean CTarnOpenServerSettings::SetPreferences(CTarnEvent* event, const unsigned char*, Boolean* answered,
                                                std::string*) {
    *answered = FALSE;
    if (!CheckOwner(event)) {
        *answered = TRUE;
        return FALSE;
    }
    // The third parameter holds the pairs, so its presence has to be established before it is
    // fetched.
    if (event->GetParamCount() < 3) {
        event->GetConnection()->KRMessageC(event, kTarnRespBadParameter,
                                           "Badly formed preference XML. Did you forget the preflist tags?");
        *answered = TRUE;
        return FALSE;
    }
    Handle list = event->GetNthParam(3);
    // The reader works on a copy taken by size, so it depends neither on a terminator nor on the
    // handle staying where it is.
    std::string bytes(*list, size_t(event->GetNthParamSize(3)));
    RTarnTokenReader reader(bytes);
    Boolean ok = TRUE;
    try {
        Str255 key;
        std::string text;
        Boolean present = FALSE;
        // Tokens and texts alternate as key and value. A key without a text is set to the empty
        // string, and the loop ends at the first pair that SetOne refuses.
        while (ok && reader.NextToken(key)) {
            if (!reader.NextText(&text, &present)) text.clear();
            Str255 value;
            UString::CtoPcopy(text.data(), SInt32(std::min<size_t>(text.size(), 255)), value);
            ok = UTarnPreferences::SetOne(event, key, value);
        }
    } catch (...) {
        // The pairs before the failure stay applied and are saved below.
        SInt32 code = XCaughtException();
        Reply(event->GetConnection(), event, kTarnRespFailed, "An error occurred. (" + std::to_string(code) + ")");
        ok = FALSE;
    }
    // Reached on the failing paths as well, because the pairs already applied are in force and
    // would otherwise be lost at the next start. After a refusal by SetOne the command counts as
    // answered, so SetOne has to send the reply for what it refuses.
    UTarnPreferences::SaveAll();
    *answered = !ok;
    return ok;
}

// ---------------------------------------------------------------------------
// Access lists

UInt32 CTarnOpenServerSettings::StrID2Long(const unsigned char* text) {
    // Drops the first byte, whatever letter it is, and reads the rest as hexadecimal: "u1a" gives
    // 26. A text shorter than two bytes, or one without hexadecimal digits after the letter, gives
    // 0, which the callers take as "no id".
    if (text[0] < 2) return 0;
    std::string rest = P(text).substr(1);
    return UInt32(strtoul(rest.c_str(), nullptr, 16));
}

namespace {

// A rule's user: "u" and a user id, "g" and a group id (either naming no
// one is refused), else the text itself as a name.
Boolean RuleUser(const std::string& text, StreamUserType* type, unsigned char* name, std::string* errorText) {
    Str255 id;
    ToP(text, id);
    *type = kUserNone;
    name[0] = 0;
    if (!text.empty() && (text[0] == 'u' || text[0] == 'g')) {
        // The number 0 is refused even if the database should find a name for it, since it is also
        // what StrID2Long gives for an unreadable id.
        UInt32 number = CTarnOpenServerSettings::StrID2Long(id);
        Boolean found = text[0] == 'u' ? Users()->FindUserName(number, name) : Users()->FindGroupName(number, name);
        if (number == 0 || !found) {
            *errorText = "Unknown user or group \"" + Escaped(text) + "\" in &lt;access&gt; clause.";
            return FALSE;
        }
        *type = text[0] == 'u' ? kUser : kGroup;
        return TRUE;
    }
    // A plain name keeps the type kUserNone and is not looked up. An empty text passes this way
    // too and gives an empty name.
    UString::CopyPString(id, name);
    return TRUE;
}

}  // namespace

Boolean CTarnOpenServerSettings::FillServerAccessList(Handle map, CStreamAccessList* list, std::string* errorText) {
    std::vector<std::string> v;
    if (!MapValues(map, &v)) {
        *errorText = "Badly formed server XML. Did you forget the accesslist tags?";
        return FALSE;
    }
    // A rule is four values in a row: access, address, user and the read-write flag. An incomplete
    // group at the end is ignored, so ten values make two rules and the last two are not read.
    for (size_t i = 0; i + 4 <= v.size(); i += 4) {
        if (v[i + 1].empty()) {
            // The text as it has always read, "&lt;" twice.
            *errorText = "Missing address attribute in &lt;access&lt; clause.";
            return FALSE;
        }
        StreamUserType type;
        Str255 name, address;
        if (!RuleUser(v[i + 2], &type, name, errorText)) return FALSE;
        ToP(v[i + 1], address);
        // The two flags default in opposite directions. Anything but "false" allows, an empty
        // value included, while writing is granted for "true" alone.
        StreamAccess access = UString::EqualsCaseInsensC(v[i].c_str(), "false") ? kDeny : kAllow;
        Boolean readWrite = UString::EqualsCaseInsensC(v[i + 3].c_str(), "true");
        // Rules accepted before a bad one stay in the list, so the caller has to pass a list it
        // can throw away and must not use it after FALSE.
        if (!list->AddPermission(access, address, TRUE, type, name, readWrite, 0)) {
            *errorText = "Illegal address in &lt;access&gt; clause.";
            return FALSE;
        }
    }
    return TRUE;
}

Boolean CTarnOpenServerSettings::FillMapAccessList(Handle map, CStreamAccessList* list, std::string* errorText) {
    std::vector<std::string> v;
    if (!MapValues(map, &v)) {
        *errorText = "Badly formed access XML. Did you forget the accesslist tags?";
        return FALSE;
    }
    // A map's lists name users only: every rule allows every address.
    for (size_t i = 0; i + 4 <= v.size(); i += 4) {
        StreamUserType type;
        Str255 name;
        // An empty user makes a rule under the name "<None>" and skips RuleUser, which would have
        // given an empty name instead.
        if (v[i + 2].empty())
            UString::Print(name, "<None>"), type = kUserNone;
        else if (!RuleUser(v[i + 2], &type, name, errorText))
            return FALSE;
        Boolean readWrite = UString::EqualsCaseInsensC(v[i + 3].c_str(), "true");
        if (!list->AddPermission(kAllow, "*.*.*.*"_p, TRUE, type, name, readWrite, 0)) {
            *errorText = "Illegal address in &lt;access&gt; clause.";
            return FALSE;
        }
    }
    return TRUE;
}

namespace {

CStreamAccessList* NewEmptyList() {
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    // Emptied after the initialiser, so the list holds nothing but the rules the client sends,
    // even if the initialiser puts some in.
    list->EmptyContents();
    return list;
}

// A map's web or remote-access list; NULL for another key.
CStreamAccessList* MapList(RTQDoc doc, const unsigned char* key) {
    // The list returned stays with the map. Callers read it or copy into it, and they must not
    // dispose it.
    if (Is(key, "webaccess")) return doc.GetWebAccessList();
    if (Is(key, "remoteaccess")) return doc.GetTarnAccessList();
    return nullptr;
}

}  // namespace

void CTarnOpenServerSettings::GetAccessAttributes(CTarnEvent* event, const unsigned char* key) {
    if (!CheckOwner(event)) return;
    CTarnConnection* c = event->GetConnection();
    if (!c->IsOutputOpen()) return;
    Str255 name;
    event->GetNthParam(1, name);
    RTQDoc doc(static_cast<const unsigned char*>(name));
    // The lookup by name finds open maps, hence the wording of the reply. The name is escaped
    // because it comes straight from the client.
    if (!doc.Exists()) {
        Reply(c, event, kTarnRespNotFound, "Map '" + Escaped(P(name)) + "' not found/open.");
        return;
    }
    CStreamAccessList* list = MapList(doc, key);
    if (list == nullptr) {
        c->KRMessageC(event, kTarnRespNoSuchProperty, "Attribute not defined.");
        return;
    }
    c->KROpen(event, kTarnRespOkay);
    CTarnListener::WriteBody(c, [list](CStream* s) { list->SaveShortXML(s); });
    c->KRClose();
}

// Starts from *answered TRUE, since each early exit has sent its reply; it turns FALSE at the very
// end, where the caller is left to confirm the change.
Boolean CTarnOpenServerSettings::SetAccessAttributes(CTarnEvent* event, const unsigned char* key, Boolean* answered,
                                                     std::string*) {
    *answered = TRUE;
    if (!CheckOwner(event)) return FALSE;
    CTarnConnection* c = event->GetConnection();
    Str255 name;
    event->GetNthParam(1, name);
    RTQDoc doc(static_cast<const unsigned char*>(name));
    if (!doc.Exists()) {
        Reply(c, event, kTarnRespNotFound, "Map '" + Escaped(P(name)) + "' not found/open.");
        return FALSE;
    }
    CStreamAccessList* target = MapList(doc, key);
    if (target == nullptr) {
        c->KRMessageC(event, kTarnRespNoSuchProperty, "Attribute not defined.");
        return FALSE;
    }
    if (event->GetParamCount() < 4) {
        c->KRMessageC(event, kTarnRespBadParameter, "Badly formed access XML. Did you forget the accesslist tags?");
        return FALSE;
    }
    // The rules are parsed into a separate list, so a malformed request leaves the map's present
    // access list as it was.
    CStreamAccessList* list = NewEmptyList();
    std::string error;
    Boolean ok = FillMapAccessList(event->GetNthParam(4), list, &error);
    if (ok) {
        // The dispatcher is told before the copy, while the map still holds its old rules and the
        // new ones are at hand in the list. Swapping the two steps would leave it nothing to
        // compare against. A change of web access does not concern it.
        if (Is(key, "remoteaccess") && gTarnDispatcher != nullptr) gTarnDispatcher->TarnAccessListChanged(doc, list);
        target->CopyAccessList(list);
        doc.SetDirtyBit();
    }
    list->Dispose();
    if (!ok) {
        c->KRMessageC(event, kTarnRespBadParameter, error.c_str());
        return FALSE;
    }
    *answered = FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Servers

void CTarnOpenServerSettings::GetServerProperties(CStreamServer* server, CTarnEvent* event) {
    if (!CheckOwner(event)) return;
    CTarnConnection* c = event->GetConnection();
    if (!c->IsOutputOpen()) return;
    // The missing server is reported before the reply is opened, because KROpen below already
    // commits the answer to success.
    if (server == nullptr) {
        c->KRMessageC(event, kTarnRespNotFound, "Server not found.");
        return;
    }
    c->KROpen(event, kTarnRespOkay);
    CTarnListener::WriteBody(c, [server](CStream* s) { server->SaveSettingsXML(s); });
    c->KRClose();
}

namespace {

// The flag of the log that receives a server's lines: by the exact
// lower-case kind only.
UInt32 LogFlag(const unsigned char* kind) {
    // Each kind has one bit of its own, and MoveLogFlag passes that bit between the logs. The 0
    // for other spellings makes MoveLogFlag do nothing.
    if (UString::EqualsExactMatch(kind, "web"_p)) return 0x800;
    if (UString::EqualsExactMatch(kind, "telnet"_p)) return 0x1000;
    if (UString::EqualsExactMatch(kind, "remote"_p)) return 0x2000;
    return 0;
}

// A named log takes the flag from the one that holds it; an empty name
// takes it from its holder; a name of no log, or of the Outages or Debug
// log (which take no server lines), changes nothing, so the lines never
// lose their log.
void MoveLogFlag(UInt32 flag, const unsigned char* log) {
    if (flag == 0 || gEventLogList == nullptr) return;
    CEventLogFile* holder = gEventLogList->FindEventLogFlags(flag);
    CEventLogFile* named = log[0] > 0 ? gEventLogList->FindEventLog(log, TRUE) : nullptr;
    // Reached with a name that finds no log, the log that holds the flag already, or a special
    // log. Going on would clear the flag from its holder without giving it to a proper successor.
    if (log[0] > 0 && (named == nullptr || named == holder || named->IsSpecialLogFile())) return;
    // Cleared before it is set, so the flag passes over and is not held by two logs. With an empty
    // name the second step falls away and the flag is held by none.
    if (holder != nullptr) holder->ClearOneFlag(flag);
    if (named != nullptr) named->SetOneFlag(flag);
    gEventLogList->SavePrefSettings();
}

}  // namespace

Boolean CTarnOpenServerSettings::SetServerProperties(CStreamServer* server, CTarnEvent* event, Boolean* answered,
                                                     std::string*) {
    *answered = TRUE;
    CTarnConnection* c = event->GetConnection();
    const char* kBadlyFormed = "Badly formed server XML. Did you forget the accesslist tags?";
    // Parameters 3 to 7 are read below, so seven must be there. The access list is the eighth and
    // is tested later, which lets a wrong kind, active or port attribute be named before a missing
    // list.
    if (event->GetParamCount() < 7) {
        c->KRMessageC(event, kTarnRespBadParameter, kBadlyFormed);
        return FALSE;
    }
    if (!CheckOwner(event)) return FALSE;
    Str255 kind, active, secure, log;
    event->GetNthParam(3, kind);
    event->GetNthParam(4, active);
    event->GetNthParam(6, secure);
    event->GetNthParam(7, log);
    SInt32 port = 0;
    if (!Is(kind, "web") && !Is(kind, "telnet") && !Is(kind, "remote")) {
        c->KRMessageC(event, kTarnRespBadParameter, "Invalid or missing kind attribute in &lt;server&gt; clause.");
        return FALSE;
    }
    if (!Is(active, "true") && !Is(active, "false")) {
        c->KRMessageC(event, kTarnRespBadParameter, "Invalid or missing active attribute in &lt;server&gt; clause.");
        return FALSE;
    }
    // The bounds make the later cast to UInt16 exact: 65535 is the highest port that passes, while
    // 0 and 65536 are refused here.
    if (!event->GetNthParamNumber(5, &port) || port <= 0 || port > 65535) {
        c->KRMessageC(event, kTarnRespBadParameter, "Invalid or missing port attribute in &lt;server&gt; clause.");
        return FALSE;
    }
    if (event->GetParamCount() < 8) {
        c->KRMessageC(event, kTarnRespBadParameter, kBadlyFormed);
        return FALSE;
    }
    if (server == nullptr) {
        c->KRMessageC(event, kTarnRespNotFound, "Server not found.");
        return FALSE;
    }
    CStreamAccessList* list = NewEmptyList();
    std::string error;
    // The last test before something changes. Up to this point a refused request has left the log
    // flags and the listener alone.
    if (!FillServerAccessList(event->GetNthParam(8), list, &error)) {
        list->Dispose();
        c->KRMessageC(event, kTarnRespBadParameter, error.c_str());
        return FALSE;
    }
    Boolean on = Is(active, "true"), tls = Is(secure, "true");
    try {
        MoveLogFlag(LogFlag(kind), log);
        // Setting up the listener at once would disturb the connection that is waiting for this
        // reply, so the remote server gets the work as a chore. The other servers are changed and
        // saved directly, and their result can be checked right away.
        if (server == gTarnServer) {
            // The reply goes out on the listener the client came in by.
            CTarnServerSetupChore* chore = New<CTarnServerSetupChore>(&CTarnServerSetupChore::ITarnServerSetupChore, on,
                                                                      UInt16(port), list, tls);
            server->AssignUrgentChore(chore);
        } else {
            server->SetupListener(on, UInt16(port), list, tls);
            server->SavePrefSettings();
            if (gPrefs != nullptr) gPrefs->WritePrefsToDisk();
            // The settings are already saved here, so this is a warning and not a failure.
            // *answered stays TRUE because the reply goes out now.
            if (on && !server->IsListening()) {
                std::string word = P(kind);
                // Capitalises the kind for the message: "web" on port 80 gives "Web server failed
                // to start on port 80." The kind was checked above, so the word is not empty.
                word[0] = char(toupper(static_cast<unsigned char>(word[0])));
                Reply(c, event, kTarnRespOkayWithWarning,
                      Escaped(word) + " server failed to start on port " + std::to_string(port) + ".");
                list->Dispose();
                return TRUE;
            }
        }
    } catch (...) {
        // The list belongs to this method, so it is let go before the exception travels on to the
        // caller.
        list->Dispose();
        throw;
    }
    list->Dispose();
    *answered = FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Users and groups

void CTarnOpenServerSettings::GetUsersAndGroupsProperties(CTarnEvent* event) {
    if (!CheckOwner(event)) return;
    CTarnConnection* c = event->GetConnection();
    if (!c->IsOutputOpen()) return;
    c->KROpen(event, kTarnRespOkay);
    CTarnListener::WriteBody(c, [](CStream* s) { Users()->SaveUsersAndGroupsXML(s); });
    c->KRClose();
}

namespace {

// Values per entry of the two maps. A user is id, delete flag, name, password and guest list; a
// group is id, delete flag, name and members, one per line. The loops step by these sizes and skip
// an incomplete entry at the end.
constexpr size_t kUserValues = 5, kGroupValues = 4;

// Every id must name a user (a group) and every guest list parse, before
// anything changes.
Boolean CheckUsersGroups(const std::vector<std::string>& users, const std::vector<std::string>& groups,
                         std::string* error) {
    Str255 text, name;
    for (size_t i = 0; i + kUserValues <= users.size(); i += kUserValues) {
        ToP(users[i], text);
        // An empty id stands for a user to be added and is accepted. One that is given must lead
        // to an existing user, also when the entry asks for a deletion.
        if (!users[i].empty() && !Users()->FindUserName(CTarnOpenServerSettings::StrID2Long(text), name)) {
            *error = "Unknown user \"" + Escaped(users[i]) + "\".";
            return FALSE;
        }
        std::string guests = users[i + 4];
        size_t start = 0;
        // Takes the guest list apart at the commas. "a, b," gives "a", "b" with its blank removed,
        // and an empty piece after the last comma, which is skipped by the test on one. The bound
        // includes the size itself so that this last piece is still visited.
        while (!guests.empty() && start <= guests.size()) {
            size_t comma = guests.find(',', start);
            std::string one = guests.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            one.erase(std::remove_if(one.begin(), one.end(), [](char ch) { return isspace(static_cast<unsigned char>(ch)); }),
                      one.end());
            ToP(one, text);
            if (!one.empty() && !CStreamAccessList::CheckAddress(text)) {
                *error = "Illegal address \"" + Escaped(one) + "\" in the guest list of \"" + Escaped(users[i + 2]) + "\".";
                return FALSE;
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    // Names and members are not examined here. They can depend on entries applied earlier in the
    // same request, so they are tested while the groups are applied.
    for (size_t i = 0; i + kGroupValues <= groups.size(); i += kGroupValues) {
        ToP(groups[i], text);
        if (!groups[i].empty() && !Users()->FindGroupName(CTarnOpenServerSettings::StrID2Long(text), name)) {
            *error = "Unknown group \"" + Escaped(groups[i]) + "\".";
            return FALSE;
        }
    }
    return TRUE;
}

// The error that stops the users and groups, with the ids made before it.
std::string Stopped(const std::string& text, const std::string& made) {
    // Entries before the error stay in force, so the message names the ids they received, for
    // instance "... Made before it: u1a,". Without new ids the text is left as it is.
    return made.empty() ? text : text + " Made before it: " + made;
}

std::string InUse(const unsigned char* name, const std::string& made) {
    return Stopped("The name \"" + Escaped(P(name)) + "\" is already in use.", made);
}

const char* const kKeepAnAdministrator = "The group \"Administrators\" must keep at least one member.";

// Applies the users in order; false with the error at a refused name.
Boolean ApplyUsers(CUsersAndGroupsDatabase* db, const std::vector<std::string>& users, std::string* made,
                   std::string* error) {
    // Entries take effect one by one, so a later one sees the names freed or taken by those before
    // it. An error ends the loop and leaves the earlier ones applied.
    for (size_t i = 0; i + kUserValues <= users.size(); i += kUserValues) {
        Str255 id, name, password, guests;
        ToP(users[i], id);
        ToP(users[i + 2], name);
        ToP(users[i + 3], password);
        ToP(users[i + 4], guests);
        UInt32 number = CTarnOpenServerSettings::StrID2Long(id);
        if (UString::EqualsCaseInsensC(users[i + 1].c_str(), "true")) {
            // The database removes by name, so a deletion that carries just an id has its name
            // looked up first. The test for the last administrator needs that name too.
            if (name[0] == 0) db->FindUserName(number, name);
            if (db->IsLastAdministrator(name)) {
                *error = Stopped(kKeepAnAdministrator, *made);
                return FALSE;
            }
            db->RemoveUser(name);
            continue;
        }
        if (number != 0) {
            // An empty password keeps the one the user has.
            if (password[0] == 0) {
                // The stored password is found under the name the user has now. The name in the
                // request may be a new one, under which the database would not find it yet.
                Str255 old;
                db->GetUserName(number, old);
                db->GetUserPassword(old, password);
            }
            if (!db->ChangeUser(number, name, password)) {
                *error = InUse(name, *made);
                return FALSE;
            }
        } else {
            UInt32 added = db->AddUser(name, password);
            // The id 0 means that the name was refused, so it must not be reported as a new user.
            if (added == 0) {
                *error = InUse(name, *made);
                return FALSE;
            }
            char text[16];
            // Written as StrID2Long reads it, with a comma after each: id 26 becomes "u1a,". The
            // collected ids become the reply text, from which the client learns what its new users
            // are called.
            snprintf(text, sizeof text, "u%x,", unsigned(added));
            *made += text;
        }
        // Comes after the change or the addition, because the guest list is stored by name and the
        // user bears the new name only from then on.
        db->SetUserGuestList(name, guests);
    }
    return TRUE;
}

Boolean ApplyGroups(CUsersAndGroupsDatabase* db, const std::vector<std::string>& groups, std::string* made,
                    std::string* error) {
    for (size_t i = 0; i + kGroupValues <= groups.size(); i += kGroupValues) {
        Str255 id, name;
        ToP(groups[i], id);
        ToP(groups[i + 2], name);
        UInt32 number = CTarnOpenServerSettings::StrID2Long(id);
        const UInt32 admins = db->FindGroupID("Administrators"_p);
        if (UString::EqualsCaseInsensC(groups[i + 1].c_str(), "true")) {
            // A deletion by id alone gets its name from the database, so the test for
            // "Administrators" below works however the group was named.
            if (name[0] == 0) db->FindGroupName(number, name);
            // Names are unique in any case: this is the group itself.
            if (UString::EqualsCaseInsens(name, "Administrators"_p)) {
                *error = Stopped(kKeepAnAdministrator, *made);
                return FALSE;
            }
            db->RemoveGroup(name);
            continue;
        }
        // The members are read before the group changes: a list the
        // database cannot read (names on one line, "ann,bob") would
        // otherwise empty the group without a word.
        const std::string& members = groups[i + 3];
        Str255 current;
        // During a rename the database still knows the group by its present name, so the members
        // are checked under that one. A new group has just the name from the request.
        if (number == 0 || !db->FindGroupName(number, current)) UString::CopyPString(name, current);
        std::string bad;
        // Both refusals come before ChangeGroup or AddGroup, so an entry with a bad member list
        // changes nothing of its group.
        switch (db->CheckGroupMembers(current, members, &bad)) {
            case CUsersAndGroupsDatabase::kUnknownMember:
                *error = Stopped("Unknown user \"" + Escaped(bad) + "\" among the members of \"" + Escaped(P(name)) +
                                     "\"; members are given one per line.",
                                 *made);
                return FALSE;
            case CUsersAndGroupsDatabase::kNoAdministrator:
                *error = Stopped(kKeepAnAdministrator, *made);
                return FALSE;
            default:
                break;
        }
        if (number != 0) {
            // Renamed, "Administrators" would be a group like any other.
            if (number == admins && !UString::EqualsExactMatch(name, "Administrators"_p)) {
                *error = Stopped("The group \"Administrators\" cannot be renamed.", *made);
                return FALSE;
            }
            if (!db->ChangeGroup(number, name)) {
                *error = InUse(name, *made);
                return FALSE;
            }
        } else {
            UInt32 added = db->AddGroup(name);
            // As with users, the id 0 reports a name that is taken.
            if (added == 0) {
                *error = InUse(name, *made);
                return FALSE;
            }
            char text[16];
            // The letter tells groups from users in the shared reply text: "u1a,h5," is one new
            // user and one new group. StrID2Long drops the first letter, so it reads this form as
            // well.
            snprintf(text, sizeof text, "h%x,", unsigned(added));
            *made += text;
        }
        // The members become exactly the lines given.
        db->SetGroupMembers(name, members, nullptr);
    }
    return TRUE;
}

}  // namespace

Boolean CTarnOpenServerSettings::SetUsersGroupsProperties(CTarnEvent* event, Boolean* answered,
                                                          std::string* replyText) {
    *answered = TRUE;
    CTarnConnection* c = event->GetConnection();
    if (!CheckOwner(event)) return FALSE;
    const char* kBadlyFormed = "Badly formed users/groups XML. Did you forget the usersgroups tags?";
    std::vector<std::string> users, groups;
    // The count is tested first, so the two parameters are not fetched unless they exist. Either
    // map being malformed rejects the whole request.
    if (event->GetParamCount() < 4 || !MapValues(event->GetNthParam(3), &users) ||
        !MapValues(event->GetNthParam(4), &groups)) {
        c->KRMessageC(event, kTarnRespBadParameter, kBadlyFormed);
        return FALSE;
    }
    std::string error, made;
    // Ids and guest addresses are checked for the whole request before the first change, so these
    // errors leave the database untouched.
    if (!CheckUsersGroups(users, groups, &error)) {
        c->KRMessageC(event, kTarnRespBadParameter, error.c_str());
        return FALSE;
    }
    CUsersAndGroupsDatabase* db = Users();
    // Users come first so that a group in the same request can list a user it has just added. If a
    // user is refused, the groups are not applied at all.
    Boolean ok = ApplyUsers(db, users, &made, &error) && ApplyGroups(db, groups, &made, &error);
    // What was applied is kept, also before a refused name.
    CUsersAndGroupsFactory::SavePrefSettings();
    if (gPrefs != nullptr) gPrefs->WritePrefsToDisk();
    if (!ok) {
        c->KRMessageC(event, kTarnRespBadParameter, error.c_str());
        return FALSE;
    }
    *replyText = made;
    *answered = FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Certificate request

namespace {

// The size in bits of the stored key; 0 when it cannot be read.
SInt32 KeyBits() {
    SKForgetKey key(CCSRUtils::GetPrivateKey());
    if (key.Get() == nullptr) return 0;
    SKHandleLock lock(key.Get());
    // The BIO reads the handle's bytes in place and makes no copy, so the handle must stay locked
    // until the key has been parsed. The key is parsed into an object of its own, and the BIO can
    // then be freed at once.
    BIO* bio = BIO_new_mem_buf(*key.Get(), int(XGetHandleSize(key.Get())));
    if (bio == nullptr) return 0;
    EVP_PKEY* pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (pkey == nullptr) return 0;
    SInt32 bits = EVP_PKEY_get_bits(pkey);
    EVP_PKEY_free(pkey);
    return bits;
}

std::string KeyAttributes() {
    Str255 date;
    CCSRUtils::GetCertItemLMDate(CCSRUtils::kPrivateKeyName, date);
    SInt32 bits = KeyBits();
    // A key that cannot be read, or is not there, is reported with kNewKeyBits, the size a new key
    // would have, so the attribute holds a usable number in both cases.
    return "keytype='rsa' keysize='" + std::to_string(bits > 0 ? bits : CCSRUtils::kNewKeyBits) + "' keydate='" +
           Escaped(P(date)) + "'";
}

// The alternative name for a plain host name or dotted address; empty for
// anything else, so no client text reaches the extension's syntax.
std::string AltName(const unsigned char* name) {
    std::string text = P(name);
    // A host name in DNS has at most 253 characters. An empty result makes the caller leave out
    // the extension.
    if (text.empty() || text.size() > 253) return std::string();
    Boolean dotted = TRUE;
    for (char ch : text) {
        // Letters, digits, hyphens and dots pass. A comma or colon ends the check, since either
        // could start another entry in the extension's text. Wildcard names are refused by the
        // same rule because of their asterisk.
        if (!isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '.') return std::string();
        if (!isdigit(static_cast<unsigned char>(ch)) && ch != '.') dotted = FALSE;
    }
    if (text.front() == '.' || text.front() == '-' || text.find("..") != std::string::npos) return std::string();
    // A text of digits and dots alone is treated as an address. If CheckAddress refuses it, there
    // is no second try as a host name, while one letter or hyphen is enough to make it "DNS:".
    if (dotted) return CStreamAccessList::CheckAddress(name) ? "IP:" + text : std::string();
    return "DNS:" + text;
}

}  // namespace

void CTarnOpenServerSettings::GetCSRInfo(CTarnEvent* event) {
    if (!CheckOwner(event)) return;
    CTarnConnection* c = event->GetConnection();
    if (!c->IsOutputOpen()) return;
    SKForgetHandle request(CCSRUtils::GetCertificateRequest());
    Str255 fields[SSLSubjectName::kFieldCount];
    SSLSubjectName subject;
    for (SInt32 i = 0; i < SSLSubjectName::kFieldCount; i++) {
        // The subject holds pointers to these buffers, and they are emptied first, so an item
        // absent from the request comes out as an empty attribute.
        fields[i][0] = 0;
        subject.fields[i] = fields[i];
    }
    // Having no request yet, or one that cannot be read, is a normal state and is answered with an
    // empty element under the success code.
    if (request.Get() == nullptr || !XSocketSSL_Utils::GetSubjectNameFromCSR(request.Get(), &subject)) {
        Reply(c, event, kTarnRespOkay, "<csrinfo/>");
        return;
    }
    auto field = [&](SInt32 which) { return Escaped(P(fields[which])); };
    std::string text = "<csrinfo name='" + field(SSLSubjectName::kCommonName) + "' organization='" +
                       field(SSLSubjectName::kOrganization) + "' unit='" + field(SSLSubjectName::kOrganizationalUnit) +
                       "' country='" + field(SSLSubjectName::kCountry) + "' state='" + field(SSLSubjectName::kState) +
                       "' city='" + field(SSLSubjectName::kLocality) + "' " + KeyAttributes() + " />";
    Reply(c, event, kTarnRespOkay, text);
}

Boolean CTarnOpenServerSettings::SetCSRInfo(CTarnEvent* event, Boolean* answered, std::string*) {
    *answered = TRUE;
    CTarnConnection* c = event->GetConnection();
    if (!CheckOwner(event)) return FALSE;
    if (event->GetParamCount() < 3) {
        c->KRMessageC(event, kTarnRespBadParameter, "Badly formed csrinfo XML. Did you forget the csrinfo tags?");
        return FALSE;
    }
    if (!c->IsOutputOpen()) return TRUE;
    // name, organization, unit, country, state, city, newkey, keytype,
    // keysize; the last two are not choices: keys are RSA of 2048 bits.
    Handle stream = event->GetNthParam(3);
    std::string bytes(*stream, size_t(event->GetNthParamSize(3)));
    RTarnTokenReader reader(bytes);
    Str255 values[9];
    // The nine values go by position. A text that ends early leaves the rest empty, so the code
    // below can read each of them without a further test.
    for (auto& v : values)
        if (!reader.NextToken(v)) v[0] = 0;
    // The stored key is used again unless newkey is exactly "true" in lower case. If there is no
    // stored key the next line makes one, so the first request needs no special flag.
    Handle keyData = UString::EqualsExactMatch(values[6], "true"_p) ? nullptr : CCSRUtils::GetPrivateKey();
    if (keyData == nullptr) keyData = CCSRUtils::GeneratePrivateKey();
    // From here the key is released on each way out, whether it was fetched or generated.
    SKForgetKey key(keyData);
    Handle request = nullptr;
    if (key.Get() != nullptr) {
        SSLSubjectName subject;
        // The order of the values differs from that of the fields: values[0] is the common name, 1
        // and 2 the organization and unit, 3 to 5 the country, state and city.
        subject.fields[SSLSubjectName::kCountry] = values[3];
        subject.fields[SSLSubjectName::kState] = values[4];
        subject.fields[SSLSubjectName::kLocality] = values[5];
        subject.fields[SSLSubjectName::kOrganization] = values[1];
        subject.fields[SSLSubjectName::kOrganizationalUnit] = values[2];
        subject.fields[SSLSubjectName::kCommonName] = values[0];
        std::string alt = AltName(values[0]);
        Str255 altText;
        ToP(alt, altText);
        SSLSubjectAltName altName{altText};
        // Without a usable alternative name the request is still made, just without that
        // extension. The key stays locked inside the holder's care and is not given away by this
        // call.
        request = XSocketSSL_Utils::GenerateCSR(key.Get(), &subject, alt.empty() ? nullptr : &altName, nullptr);
    }
    SKForgetHandle owned(request);
    if (request == nullptr || XGetHandleSize(request) == 0) {
        c->KRMessageC(event, kTarnRespFailed, "Error generating key or certificate.");
        return FALSE;
    }
    // Saved after the test for an empty result, so a failed attempt does not replace a pending
    // request from before.
    CCSRUtils::SaveCertItem(request, CCSRUtils::kPendingRequestName);
    std::string text;
    {
        // The bytes are copied while the handle is locked, and the lock ends with the block,
        // before the reply is built and sent.
        SKHandleLock lock(request);
        text.assign(*request, size_t(XGetHandleSize(request)));
    }
    Reply(c, event, kTarnRespOkay, "<csr " + KeyAttributes() + ">" + Escaped(text) + "</csr>");
    return TRUE;
}

// ---------------------------------------------------------------------------
// Serial devices

void CTarnOpenServerSettings::GetSerialModemDevices(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    if (!c->IsOutputOpen()) return;
    std::string text = "<serialmodemdevices>";
    // The array is handed over to this method, which disposes it after reading. A null array, like
    // an empty one, gives the element without entries under the success code.
    CArray* devices = XSocketSerial::EnumDevices();
    if (devices != nullptr) {
        // Array items are numbered from 1, so the bound is inclusive.
        for (SInt32 i = 1; i <= devices->GetNumItems(); i++) {
            unsigned char name[256];
            devices->GetArrayItem(name, i);
            text += "<serialmodem name='" + Escaped(P(name)) + "'/>";
        }
        devices->Dispose();
    }
    text += "</serialmodemdevices>";
    Reply(c, event, kTarnRespOkay, text);
}

// ---------------------------------------------------------------------------
// Responsibilities

namespace {

// A device a client can name: the first icon showing it and its map.
struct ShownDevice {
    // Gathered once per request and then written out again for every recipient, so the search for
    // icons and maps is not repeated.
    CRouter* device;
    UInt32 vertex;
    UInt32 graph;
};

void AddShownDevice(CRouter* device, void* data) {
    auto* shown = static_cast<std::vector<ShownDevice>*>(data);
    CInternet* map = device->GetInternet();
    // Looks for the open document whose network is this device's and which has a main graph, as
    // the graph's id is part of the answer. A device without such a document, or without an icon,
    // is left out, because the client could not refer to it.
    RTQDoc doc([](RTQDoc d, void* m) { return Boolean(d.GetInternet() == m && d.GetMainGraph() != nullptr); }, map);
    if (!doc.Exists()) return;
    CRouterPane* vertex = device->FirstRouterPane();
    if (vertex != nullptr) shown->push_back({device, vertex->GetObjectID(), doc.GetUniqueGraphID()});
}

}  // namespace

void CTarnOpenServerSettings::GetResponsibilities(CTarnEvent* event) {
    CTarnConnection* c = event->GetConnection();
    if (!c->IsOutputOpen()) return;
    std::vector<ShownDevice> shown;
    // The vector is filled through the untyped data pointer, so what is passed here must match the
    // cast in AddShownDevice.
    if (gDeviceList != nullptr && gDaemon != nullptr) gDeviceList->DoForDevice1(AddShownDevice, &shown);
    CNotifyUserList* recipients = GetNotifyUserList();
    std::string ids;
    if (event->GetParamCount() >= 2) ids.assign(*event->GetNthParam(2), size_t(event->GetNthParamSize(2)));
    std::string text;
    // Goes through the comma-separated ids. For "5, 7" the first round takes "5" and sets start to
    // 2, the second takes "7" and sets it to 5, which is past the size of 4 and ends the loop. An
    // empty text makes one round with an empty token.
    for (size_t start = 0; start <= ids.size();) {
        size_t comma = std::min(ids.find(',', start), ids.size());
        std::string token;
        for (char ch : ids.substr(start, comma - start))
            if (!isspace(UInt8(ch))) token += ch;
        start = comma + 1;
        UInt32 id = 0;
        // A token that is no id, or that names no recipient, is passed over without an error, so
        // the reply may hold fewer lists than the client asked for.
        if (!UTarnSettingsLists::ReadRecipientID(token, &id) || recipients == nullptr ||
            recipients->FindUserByID(id) == nullptr)
            continue;
        text += "<notifylist target='" + Escaped(token) + "'>";
        for (const ShownDevice& d : shown) {
            RUserFilter filter;
            // A device without a setting for this recipient is written with the defaults of
            // RUserFilter. Each list therefore covers the same devices in the same order.
            if (d.device->FindUserList() == nullptr || !d.device->FindUserList()->GetUserFilter(id, &filter))
                filter = RUserFilter();
            // Translates one bit of the event filter: a filter of 0x5 gives "true" for down and
            // alarm and "false" for the other four.
            auto flag = [&](UInt16 bit) { return (filter.itsEventFilter & bit) != 0 ? "true" : "false"; };
            // At its widest, with eight hexadecimal digits for an id, five letters for a flag and
            // ten digits for a number, the element takes about 180 characters. An attribute added
            // to the format has to fit in what remains, since snprintf would cut the element
            // short.
            char element[320];
            snprintf(element, sizeof element,
                     "<notify id='v%x' graphid='g%x' down='%s' up='%s' alarm='%s' warn='%s' okay='%s' trap='%s' "
                     "delay='%u' repeat='%u' count='%u'/>",
                     unsigned(d.vertex), unsigned(d.graph), flag(0x1), flag(0x2), flag(0x4), flag(0x8), flag(0x10),
                     flag(0x100), unsigned(filter.itsDelay), unsigned(filter.itsRepeatInterval),
                     unsigned(filter.itsRepeatCount));
            text += element;
        }
        text += "</notifylist>";
    }
    Reply(c, event, kTarnRespOkay, text);
}
