// The users, groups and guest lists of every server, kept in three tables
// that live in the preferences (1693 users, 1694 groups, 1696 guest lists).
//
// Stored form of each table: a signed 32-bit record count, then the
// records, all integers high byte first:
//   users        id (never 0), n, n group ids, name, password
//   groups       id (never 0), n, n member ids, name, one zero byte
//   guest lists  user id, guest list
// where every text is a length byte in the clear and that many scrambled
// bytes: names and guest lists through the name scramble (Encode/Decode),
// passwords through the password scramble (Encrypt/Decrypt). Both are our
// own reversible byte scrambles, fixed by a test vector: passwords must
// stay recoverable (the remote-access log-in computes its reply from
// them), so the protection of a password is the preferences file's, which
// only the daemon's user and group may read; the scramble only keeps
// passwords from showing in a casual look at the bytes.
//
// A user lists its groups and each group its members; the two always
// mirror each other. A guest list is a comma-separated list of address
// patterns (CStreamAccessList) without white space; a user has at most one
// and none when it is empty.
//
// Tables read from the preferences are checked before use: a record that
// runs past the table's end, an id of 0, a count that does not match, a
// name that a record read before it has (any case; users are read before
// groups, and no user may be named "Administrators" in any case), a
// reference to a missing user or group, or a guest list of a missing user
// or with a pattern that does not parse is logged to the debug output and
// dropped (the records before it are kept); the group "Administrators" is
// added when it is missing. Nothing read from the preferences reaches an
// assertion.
//
// Names compare without regard to case, except FindGroupID, which matches
// exactly. A name that an existing user or group already has (any case) is
// refused by AddUser, AddGroup, ChangeUser and ChangeGroup with a debug
// line, as is an empty one. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "CObject.h"

class CStream;

class CUsersAndGroupsDatabase : public CObject {
public:
    enum : SInt16 { kPrefUsers = 1693, kPrefGroups = 1694, kPrefGuestLists = 1696 };

    // Reads the three tables from gPrefsReader (none: empty tables).
    void IUsersAndGroupsDatabase();
    // Stores the three tables as their preferences; writing the file is
    // the caller's business.
    void SavePrefSettings();

    // The new user's id, or 0 when the name is refused.
    UInt32 AddUser(const unsigned char* name, const unsigned char* password);
    // The removed user's id (it leaves its groups and its guest list
    // goes), or 0.
    UInt32 RemoveUser(const unsigned char* name);
    // False for a missing id or a refused name.
    Boolean ChangeUser(UInt32 id, const unsigned char* name, const unsigned char* password);
    UInt32 AddGroup(const unsigned char* name);
    UInt32 RemoveGroup(const unsigned char* name);
    Boolean ChangeGroup(UInt32 id, const unsigned char* name);
    // False when either is missing or the user is already a member; the
    // new membership goes first in both lists.
    Boolean AddUserToGroup(const unsigned char* user, const unsigned char* group);
    void RemoveUserFromGroup(const unsigned char* user, const unsigned char* group);

    // Member lists as editors send them: one user name per line (a carriage
    // return or a line feed ends a line; empty lines are skipped, a line
    // is cut to 255 characters). A line that names no user, as a list of
    // names on one line ("ann,bob") does, is kUnknownMember with the line
    // in *bad; a list that would leave the group "Administrators" without
    // a member is kNoAdministrator: nobody could administer the server any
    // more. Checked in that order.
    enum MembersCheck : SInt32 { kMembersOkay = 0, kUnknownMember, kNoAdministrator };
    MembersCheck CheckGroupMembers(const unsigned char* group, const std::string& members, std::string* bad) const;
    // The members of the group become exactly the users listed, added in
    // the list's order (AddUserToGroup); nothing changes unless the list
    // passes CheckGroupMembers, whose answer it returns.
    MembersCheck SetGroupMembers(const unsigned char* group, const std::string& members, std::string* bad);
    // The user is the only member of "Administrators": removing it would
    // leave the server without an administrator.
    Boolean IsLastAdministrator(const unsigned char* user) const;

    SInt32 GetUserCount() const { return SInt32(itsUsers.size()); }
    SInt32 GetGroupCount() const { return SInt32(itsGroups.size()); }
    // Id and name of the n-th record (1-based; outside 1 to the count: 0
    // and an empty name).
    UInt32 GetNthUser(SInt32 n, unsigned char* name) const;
    UInt32 GetNthGroup(SInt32 n, unsigned char* name) const;
    UInt32 FindUserID(const unsigned char* name) const;
    // Exact case.
    UInt32 FindGroupID(const unsigned char* name) const;
    Boolean FindUserName(UInt32 id, unsigned char* name) const;
    Boolean FindGroupName(UInt32 id, unsigned char* name) const;
    void GetUserName(UInt32 id, unsigned char* name) const;
    void GetGroupName(UInt32 id, unsigned char* name) const;
    Boolean NameExists(const unsigned char* name) const;
    Boolean IsGroupMember(const unsigned char* user, const unsigned char* group) const;
    SInt32 GetUserCountInGroup(const unsigned char* group) const;
    UInt32 GetNthUserInGroup(SInt32 n, const unsigned char* group, unsigned char* name) const;

    Boolean GetUserPassword(const unsigned char* user, unsigned char* password) const;
    void GetUserGuestList(const unsigned char* user, unsigned char* list) const;
    // White space is removed; an empty list removes the user's record.
    Boolean SetUserGuestList(const unsigned char* user, const unsigned char* list);
    // The user whose guest list matches the address with the smallest
    // pattern; a tie keeps the earlier record. The local administrator
    // (CUsersAndGroups::IsLocalAdmin) is found only for 127.0.0.1.
    Boolean CheckGuestLists(UInt32 address, unsigned char* user) const;

    // "<usersgroups>", per user <user id="u%x" name= password="length"
    // guest=/>, per group <group id="h%x" name=> and its members' names
    // each with a line feed, "</group>"; "</usersgroups>". Names and guest
    // lists are XML-escaped; passwords appear only as their length.
    void SaveUsersAndGroupsXML(CStream* stream) const;

    // The tables in their stored form (new handles, the caller's).
    Handle MakeUserData() const;
    Handle MakeGroupData() const;
    Handle MakeGuestListData() const;

    // The scrambles: length byte kept, each byte replaced by one that
    // depends on it and its position.
    static void Encode(const unsigned char* plain, unsigned char* out);
    static void Decode(const unsigned char* scrambled, unsigned char* out);
    static void Encrypt(const unsigned char* plain, unsigned char* out);
    static void Decrypt(const unsigned char* scrambled, unsigned char* out);

    // The size of a guest pattern: 0xFFFFFFFF for "*.*.*.*", else the
    // product of the octet ranges' widths.
    static UInt32 GuestPatternSize(const UInt8* low, const UInt8* high);

protected:
    ~CUsersAndGroupsDatabase() override = default;

private:
    struct Record {
        UInt32 id;
        std::vector<UInt32> links;  // a user's groups, a group's members
        Str255 name;
        Str255 password;
    };
    struct Guest {
        UInt32 userID;
        Str255 list;
    };

    void ReadTables();
    // A name read from the preferences that a record read before it has
    // (any case), or that would clash with "Administrators" added later.
    Boolean NameTakenOnReading(const unsigned char* name, Boolean isUser) const;
    // Drops links to missing records and restores the mirror.
    void Repair();
    void CheckGuestListRecords();
    UInt32 AddRecord(std::vector<Record>* table, const unsigned char* name, const unsigned char* password,
                     const char* what);
    static UInt32 RemoveRecord(std::vector<Record>* table, std::vector<Record>* other, const Record* r);
    static Handle MakeTable(const std::vector<Record>& table, Boolean passwords);
    Boolean NameRefused(const unsigned char* name, const Record* except, const char* what) const;
    UInt32 NewID(const std::vector<Record>& table) const;
    const Record* FindUser(const unsigned char* name) const;
    const Record* FindGroup(const unsigned char* name) const;
    Record* FindUser(const unsigned char* name);
    Record* FindGroup(const unsigned char* name);
    static Record* FindByID(std::vector<Record>& table, UInt32 id);
    static const Record* FindByID(const std::vector<Record>& table, UInt32 id);

    std::vector<Record> itsUsers;
    std::vector<Record> itsGroups;
    std::vector<Guest> itsGuests;
};
