// The rows of a map's user access table: one row per user and per group
// of the users-and-groups service, each with the access it has to one map
// through the web server and through the remote-access server. The rows
// are the table's model between the map's two access lists
// (CStreamAccessList), which name users and groups in allow rules that
// require authentication: UpdateWebPerms and UpdateTarnPerms read a list
// into the rows, SaveWebPerms and SaveTarnPerms write the rows into one.
//
// Row kinds: 1 a user, 2 a group, 3 a member of "Administrators" (any
// case), 4 the group "Administrators" itself. Users come before groups,
// each ordered by name without regard to case. Permissions: 0 no access,
// 1 read-only, 2 read-write; every row starts at 0.
//
// Names are kept up to 63 characters, as long as an access rule's name: a
// name cut shorter could make a rule name another user.
//
// A permission set to the value it has already is not written, so nothing
// is broadcast; a change is broadcast as the item replaced (CArray).
//
// The remote list is written in four passes, read-write users, read-write
// groups, read-only users, read-only groups, so that the first rule that
// names a user or one of his groups grants the highest access any of them
// has. Administrator rows never go into the remote list (administrators
// always have full access there); into the web list they go like any
// other row.
//
// Errors: no user or group text from the service throws -108.
// Assertions (source/gui/CUsersAndGroupsAccessList): "usersAndGroups",
// "accessList", "index > 0 && index <= numItems".
#pragma once

#include "CArray.h"

class CStreamAccessList;
class CUsersAndGroups;

struct UserAndGroupAccessItem {
    unsigned char name[64];
    SInt8 kind;
    UInt16 webPerm;
    UInt16 tarnPerm;
};

class CUsersAndGroupsAccessList : public CArray {
public:
    enum : SInt8 { kUserKind = 1, kGroupKind = 2, kAdminUserKind = 3, kAdminGroupKind = 4 };
    enum : UInt16 { kNoAccess = 0, kReadOnly = 1, kReadWrite = 2 };
    static constexpr SInt32 kMaxNameLength = 63;

    // The users, then the groups of the service, sorted.
    void IUsersAndGroupsAccessList(CUsersAndGroups* usersAndGroups);

    // The row's kind; its name and permissions into the arguments (each
    // may be NULL). Rows are 1-based.
    SInt8 GetItem(SInt32 index, unsigned char* name, UInt16* webPerm, UInt16* tarnPerm) const;
    void SetWebPerm(SInt32 index, UInt16 perm);
    void SetTarnPerm(SInt32 index, UInt16 perm);
    // The row of that name (any case); nothing when there is none.
    void SetWebPerm(const unsigned char* name, UInt16 perm);
    void SetTarnPerm(const unsigned char* name, UInt16 perm);
    // Both permissions of every row become 0.
    void DenyAllPerms();

    // The allow rules of the list that require authentication give the
    // row they name 2 when read-write, else 1; other rules are passed by.
    // The caller clears the rows first (DenyAllPerms).
    void UpdateWebPerms(const CStreamAccessList* list);
    void UpdateTarnPerms(const CStreamAccessList* list);
    // The list is emptied, then holds one allow rule for "*.*.*.*" that
    // requires authentication per row with a permission, in table order
    // (the remote list: in the four passes above).
    void SaveWebPerms(CStreamAccessList* list) const;
    void SaveTarnPerms(CStreamAccessList* list) const;

    // Rows for every user (group) of the service, unsorted; members of
    // "Administrators" are left out unless includeAdministrators.
    void AddUsers(CUsersAndGroups* usersAndGroups, Boolean includeAdministrators);
    void AddGroups(CUsersAndGroups* usersAndGroups, Boolean includeAdministrators);
    // The first row whose name equals the name in any case; 0 when none.
    SInt32 FindUser(const unsigned char* name) const;
    // Appends the rules of the rows with that remote permission and kind
    // (kUserKind or kGroupKind; administrator rows are never appended), in
    // table order.
    void AppendTarnPerms(CStreamAccessList* list, UInt16 perm, SInt8 kind) const;

    static Boolean IsAdministratorKind(SInt8 kind) { return kind == kAdminUserKind || kind == kAdminGroupKind; }
    static Boolean IsUserKind(SInt8 kind) { return kind == kUserKind || kind == kAdminUserKind; }

protected:
    ~CUsersAndGroupsAccessList() override = default;

private:
    UserAndGroupAccessItem Nth(SInt32 index) const;
    void ReadPerms(const CStreamAccessList* list, Boolean web);
    // Appends one row per carriage-return-separated name of the text.
    void AddNames(Handle names, SInt8 kind, SInt8 adminKind, CUsersAndGroups* usersAndGroups,
                  Boolean includeAdministrators);
};
