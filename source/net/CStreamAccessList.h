// The ordered rules that decide which client addresses and which users may
// use a TCP server (remote access, web, telnet) or a map's pages. Owned by
// its server (or map), which disposes it.
//
// A rule holds, for each of the four address octets, the lowest and
// highest value it matches, whether it allows or denies, whether it needs a
// logged-in user, whether that user may change things, and a user or group
// name. The first rule whose ranges hold an address decides
// (IsPermitted(address)); an address that no rule matches is refused. A new
// list holds one rule that denies every address ("*.*.*.*"), so a server
// refuses everyone until its owner loads rules. IsPermitted(user) looks
// only at the allow rules that need authentication and name a user or a
// group, and asks the users-and-groups service (CUsersAndGroups) about the
// name; addresses and deny rules play no part there.
//
// Address patterns: four parts joined by "."; each part a number 0 to 255,
// "*" (0 to 255) or a range "low-high" (swapped when given high first).
// Other characters are ignored, anything after the fourth part too, an
// empty part reads as 0; fewer than four parts, a number over 255, a digit
// after "*" or a second "-" is refused.
//
// Stored forms: the binary form (preferences and map files; see Save), the
// old 10-byte form of the preferences (SetAccessListDataOLD) and the XML
// forms of the settings clients (SaveXML, SaveShortXML, LoadXML). Every
// reader of stored bytes refuses values outside a field's range with 2052:
// a damaged file never reaches the assertions that guard the fields.
#pragma once

#include "CArray.h"

class CStream;

enum StreamAccess : UInt8 { kAllow = 1, kDeny = 2 };
enum StreamUserType : UInt8 { kUserNone = 0, kUser = 1, kGroup = 2 };

struct StreamAccessItem {
    UInt8 low[4];
    UInt8 high[4];
    UInt8 ipAccess;
    UInt8 requiresAuth;
    UInt8 readWrite;
    UInt8 userType;
    unsigned char name[64];
    UInt8 reserved;
};

class CStreamAccessList : public CArray {
public:
    static constexpr SInt32 kMaxNameLength = 63;
    static constexpr SInt16 kErrBadAccessList = 2052;

    // One rule: deny "*.*.*.*".
    void IStreamAccessList();
    // Append deny "*.*.*.*" and allow "*.*.*.*".
    void AddDefaultPermission();
    void AddEveryonePermission();

    // Appends a rule (name cut to 63 characters); an unparsable pattern adds
    // nothing, writes a debug line and answers false.
    Boolean AddPermission(StreamAccess access, const unsigned char* pattern);
    // Puts a rule without user or authentication in front of every other,
    // removing any equal rule further down; false (nothing changed) when
    // the pattern does not parse.
    Boolean PutPermissionFirst(StreamAccess access, const unsigned char* pattern);
    Boolean AddPermission(StreamAccess access, const unsigned char* pattern, Boolean requiresAuth,
                          StreamUserType userType, const unsigned char* name, Boolean readWrite, UInt8 reserved = 0);
    // Replaces the fields of the rule at the 1-based index; an unparsable
    // pattern changes nothing, writes a debug line and answers false.
    Boolean SetPermission(SInt32 index, StreamAccess access, const unsigned char* pattern);
    Boolean SetPermission(SInt32 index, StreamAccess access, const unsigned char* pattern, Boolean requiresAuth,
                          StreamUserType userType, const unsigned char* name, Boolean readWrite, UInt8 reserved = 0);
    static Boolean CheckAddress(const unsigned char* pattern);
    // This list's rules become a copy of the other's.
    void CopyAccessList(CStreamAccessList* other);

    // The fields of the rule at the 1-based index.
    void NthAddress(SInt32 index, unsigned char* text) const;
    StreamAccess NthAccess(SInt32 index) const;
    Boolean NthRequiresAuth(SInt32 index) const;
    Boolean NthReadWrite(SInt32 index) const;
    StreamUserType NthUserType(SInt32 index) const;
    void NthUserName(SInt32 index, unsigned char* name) const;

    Boolean IsPermitted(UInt32 address) const;
    // The first rule for exactly this one address decides: true when it
    // denies.
    Boolean IsDeniedExplicitly(UInt32 address) const;
    // The first allow rule that needs authentication and names the user or
    // one of the user's groups decides; *readWrite is its flag.
    Boolean IsPermitted(const unsigned char* user, Boolean* readWrite) const;
    // An earlier rule overshadows a later one when its ranges hold the
    // later one's, unless it allows with authentication.
    Boolean Overshadows(SInt32 earlier, SInt32 later) const;
    Boolean IsRuleOvershadowed(SInt32 index) const;
    // True unless an allow rule comes before a deny rule over "*.*.*.*".
    Boolean IsDenyAll() const;

    // "<accesslist>", per rule <access allow= address= user= readwrite=/>,
    // "</accesslist>"; a user rule's user is "u%x" of the user's id and a
    // group rule's "g%x" of the group's when an id lookup is installed.
    void SaveXML(CStream* stream) const;
    // "<accesslist>", per allow rule <access user="u%x" readwrite=/>.
    void SaveShortXML(CStream* stream) const;
    // Empties the list and reads "access" elements (see the reader in the
    // .cpp); a parse error is written to the debug output. FALSE when the
    // text is no whole document (a parse error, or it ends inside a tag):
    // the rules read before the fault stay.
    Boolean LoadXML(Handle xml);
    // The binary form: the bytes 'AcLs', version 2, the rule count
    // (16-bit), and per rule the four low and four high octets, the access,
    // requires-authentication, read-write and user-type bytes (version 3
    // adds the reserved byte) and the name as a tagged string. Load takes
    // versions 2 and 3, empties the list first and keeps at most 63 name
    // characters; another code or version, a count the stream cannot hold,
    // or a field outside its range fails with 2052 (the rules read before a
    // bad one stay).
    void Save(CStream* stream) const;
    void Load(CStream* stream);
    // The binary form into (from) a handle. SetAccessListDataNEW catches
    // every failure, logs it and keeps the rules read so far.
    void GetAccessListDataNEW(Handle h) const;
    void SetAccessListDataNEW(Handle h);
    // The old form: 10-byte rules (low octets, high octets, access, one
    // ignored byte), as many as the handle holds whole; an access byte
    // other than 1 or 2 fails with 2052.
    void SetAccessListDataOLD(Handle h);

    // False when the pattern does not parse.
    static Boolean ParseAddress(const unsigned char* pattern, UInt8* low, UInt8* high);

    // Shortcuts to the installed users-and-groups service; each answers
    // "no" (false, empty) when none is installed.
    static Boolean IsValidPassword(const unsigned char* user, const unsigned char* password);
    static Boolean IsAdministrator(const unsigned char* user);
    static Boolean IsWebAdmin(const unsigned char* user);
    static Boolean IsTelnetAdmin(const unsigned char* user);
    static Boolean IsGuest(UInt32 address, unsigned char* user);
    static Boolean GetPassword(const unsigned char* user, unsigned char* password);

    // The ids of users and groups in the XML forms come from the users and
    // groups database above this layer; it installs these lookups (0 or
    // false: none of that name or id).
    struct IDLookup {
        UInt32 (*findUserID)(const unsigned char* name) = nullptr;
        UInt32 (*findGroupID)(const unsigned char* name) = nullptr;
        Boolean (*findUserName)(UInt32 id, unsigned char* name) = nullptr;
        Boolean (*findGroupName)(UInt32 id, unsigned char* name) = nullptr;
    };
    static void InstallIDLookup(const IDLookup& lookup);

protected:
    ~CStreamAccessList() override = default;

private:
    friend class RStreamAccessContentHandler;

    StreamAccessItem GetItem(SInt32 index) const;
    static Boolean MakeItem(StreamAccessItem* item, StreamAccess access, const unsigned char* pattern,
                            Boolean requiresAuth, StreamUserType userType, const unsigned char* name,
                            Boolean readWrite, UInt8 reserved);

    static IDLookup cIDLookup;
};
