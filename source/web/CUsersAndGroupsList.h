// The rows of the users-and-groups editor: an ordered view of the
// users-and-groups database (not owned) that also knows which groups are
// opened. Each row is a 12-byte record of ids and kinds only; names,
// passwords and guest lists stay in the database.
//
// Order: the users first, by name ignoring case, then the groups, likewise;
// an opened group is followed directly by one member row per member, in
// the database's member order. Every change goes to the database first
// and then to the rows, which the array broadcasts (inserted, deleted,
// moved, replaced), so a table over the list follows it. A change the
// database refuses (a taken or empty name, a missing user or group, a user
// already a member) leaves the rows as they were and answers false or 0.
//
// The built-in groups "Administrators" and "FullTelnetAccess" grant the
// servers' administration and full telnet access: removing or renaming one
// would take that from every member, so both are refused here.
//
// A member row is never sorted: sorting the list with one in it, and
// asking a member row's group of any other row, are assertions. Main
// thread only.
#pragma once

#include "CArray.h"

class CUsersAndGroupsDatabase;

class CUsersAndGroupsList : public CArray {
public:
    enum ItemKind : SInt32 { kUserItem = 0, kDisclosedUserItem = 1, kGroupItem = 2 };
    struct UserAndGroupItem {
        UInt32 id;
        SInt32 kind;       // ItemKind
        SInt32 disclosed;  // a group's members shown below it; 0 otherwise
    };

    void IUsersAndGroupsList(CUsersAndGroupsDatabase* db);
    // The rows again from the database: its users and its groups, closed,
    // sorted.
    void LoadUsersAndGroups();

    // ---- Rows
    // The kind of row n; its user's or group's name into name.
    ItemKind GetNthName(SInt32 n, unsigned char* name) const;
    UInt32 GetNthID(SInt32 n) const;
    // True for a group row, with whether it is open.
    Boolean GetNthDisclosed(SInt32 n, Boolean* disclosed) const;
    // The name of the group whose member row n is.
    void GetNthDisclosedGroup(SInt32 n, unsigned char* name) const;
    // The row of the user (kUserItem) or group of that id; 0 when none.
    SInt32 FindUserIndex(UInt32 id) const;
    SInt32 FindGroupIndex(UInt32 id) const;
    // Where a user (group) of that name goes: the first row that is not a
    // user or whose user's name compares greater (the first group whose
    // name compares greater); one past the end when there is none.
    SInt32 LocateUserPos(const unsigned char* name) const;
    SInt32 LocateGroupPos(const unsigned char* name) const;

    // ---- Questions for the database
    // A user or a group has the name (any case).
    Boolean NameExists(const unsigned char* name) const;
    // The user is a member of "Administrators".
    Boolean IsAdministrator(const unsigned char* user) const;
    Boolean GetUserPassword(const unsigned char* user, unsigned char* password) const;
    // False, and empty, when the user has none.
    Boolean GetUserGuestList(const unsigned char* user, unsigned char* list) const;
    Boolean SetUserGuestList(const unsigned char* user, const unsigned char* list);
    static Boolean IsBuiltInGroup(const unsigned char* name);

    // ---- Changes
    // The new user's (group's) id, its row in place; 0 when refused.
    UInt32 AddUser(const unsigned char* name, const unsigned char* password);
    UInt32 AddGroup(const unsigned char* name);
    // The user goes with its row and its member rows under opened groups.
    Boolean RemoveUser(const unsigned char* name);
    // The group goes with its row and, when open, its member rows. A
    // built-in group is refused.
    Boolean RemoveGroup(const unsigned char* name);
    // Member row n: its user leaves the group it is shown under; the user
    // stays. Nothing for another kind of row.
    Boolean RemoveDisclosedUser(SInt32 n);
    // The user's row moves to its place for the new name; every row of
    // the user is rewritten, so that it is drawn again.
    Boolean ChangeUser(UInt32 id, const unsigned char* name, const unsigned char* password);
    // The group is closed, moved to its place among the groups and
    // rewritten. A built-in group keeps its name (refused).
    Boolean ChangeGroup(UInt32 id, const unsigned char* name);
    // The user joins the group of row groupRow; when that group is open, a
    // member row goes directly below it.
    Boolean AddUserToGroup(SInt32 groupRow, UInt32 user);
    // Opens (one member row per member below it) or closes group row n;
    // nothing when it is so already.
    void DiscloseGroup(SInt32 n, Boolean open);

    // The name stays when it is free; otherwise the first free "<name> 1"
    // to "<name> 998" replaces it. None free: error -50.
    void MakeUniqueName(unsigned char* name) const;

protected:
    ~CUsersAndGroupsList() override = default;

private:
    UserAndGroupItem Nth(SInt32 n) const;
    void NameOf(const UserAndGroupItem& item, unsigned char* name) const;
    // Deletes the member rows directly below row n.
    void DeleteMemberRowsBelow(SInt32 n);
    // Moves row `from` to where LocateUserPos or LocateGroupPos puts it.
    void MoveToPlace(SInt32 from, SInt32 place);
    static SInt32 CompareRows(const void* a, const void* b);

    CUsersAndGroupsDatabase* itsDB = nullptr;
};
