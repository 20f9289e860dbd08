// The rows of the users-and-groups editor (see CUsersAndGroupsList.h).
#include "CUsersAndGroupsList.h"

#include "CUsersAndGroupsDatabase.h"
#include "UString.h"

namespace {

// The database the sort's comparison reads names from: a sort compares
// bare records.
const CUsersAndGroupsDatabase* gSortingDB = nullptr;

// The number suffixes MakeUniqueName tries.
constexpr SInt32 kMaxUniqueSuffix = 998;

}  // namespace

// The list keeps the pointer to the database and reads names through it on later calls, so the
// database must outlive the list.
void CUsersAndGroupsList::IUsersAndGroupsList(CUsersAndGroupsDatabase* db) {
    IArray(sizeof(UserAndGroupItem));
    XAssertText(db, "db");
    itsDB = db;
    LoadUsersAndGroups();
}

// Rebuilds all rows from the database, which closes every group. A row holds only id, kind and
// disclosed flag; the name fetched along with the id is not used here.
void CUsersAndGroupsList::LoadUsersAndGroups() {
    EmptyContents();
    Str255 name;
    for (SInt32 n = 1; n <= itsDB->GetUserCount(); ++n) {
        const UserAndGroupItem item = {itsDB->GetNthUser(n, name), kUserItem, 0};
        InsertAtEnd(&item);
    }
    for (SInt32 n = 1; n <= itsDB->GetGroupCount(); ++n) {
        const UserAndGroupItem item = {itsDB->GetNthGroup(n, name), kGroupItem, 0};
        InsertAtEnd(&item);
    }
    gSortingDB = itsDB;
    SortArray(&CUsersAndGroupsList::CompareRows);
    gSortingDB = nullptr;
}

// Orders rows by kind first, then by name without regard to case. Member rows must not be present:
// their place is below their group, not by name, so the sort runs only on a freshly loaded list.
SInt32 CUsersAndGroupsList::CompareRows(const void* a, const void* b) {
    const auto* first = static_cast<const UserAndGroupItem*>(a);
    const auto* second = static_cast<const UserAndGroupItem*>(b);
    XAssertText(first->kind != kDisclosedUserItem && second->kind != kDisclosedUserItem,
                "kind != kDisclosedUserItem");
    if (first->kind != second->kind) return first->kind < second->kind ? -1 : 1;
    Str255 one, two;
    if (first->kind == kGroupItem) {
        gSortingDB->GetGroupName(first->id, one);
        gSortingDB->GetGroupName(second->id, two);
    } else {
        gSortingDB->GetUserName(first->id, one);
        gSortingDB->GetUserName(second->id, two);
    }
    return UString::CompareCaseInsens(one, two);
}

// ---------------------------------------------------------------------------
// Rows

CUsersAndGroupsList::UserAndGroupItem CUsersAndGroupsList::Nth(SInt32 n) const {
    // A copy: a change to it reaches the list only through SetArrayItem.
    UserAndGroupItem item;
    GetArrayItem(&item, n);
    return item;
}

void CUsersAndGroupsList::NameOf(const UserAndGroupItem& item, unsigned char* name) const {
    if (item.kind == kGroupItem)
        itsDB->GetGroupName(item.id, name);
    else
        itsDB->GetUserName(item.id, name);
}

CUsersAndGroupsList::ItemKind CUsersAndGroupsList::GetNthName(SInt32 n, unsigned char* name) const {
    const UserAndGroupItem item = Nth(n);
    NameOf(item, name);
    return ItemKind(item.kind);
}

// For a member row this is the user's id, so the same id can come from several rows. User and
// group ids belong to separate tables, so an id identifies a record only together with the row's
// kind.
UInt32 CUsersAndGroupsList::GetNthID(SInt32 n) const { return Nth(n).id; }

// The result tells whether the row is a group at all; the open state goes to *disclosed, which may
// be null. Other rows are stored with the flag 0 and report closed.
Boolean CUsersAndGroupsList::GetNthDisclosed(SInt32 n, Boolean* disclosed) const {
    const UserAndGroupItem item = Nth(n);
    if (disclosed) *disclosed = item.disclosed != 0;
    return item.kind == kGroupItem;
}

void CUsersAndGroupsList::GetNthDisclosedGroup(SInt32 n, unsigned char* name) const {
    XAssertText(Nth(n).kind == kDisclosedUserItem, "item.kind == kDisclosedUserItem");
    // Member rows stand directly below their group, so the nearest group row above is the one they
    // belong to.
    for (SInt32 row = n - 1; row >= 1; --row) {
        const UserAndGroupItem item = Nth(row);
        if (item.kind == kGroupItem) {
            itsDB->GetGroupName(item.id, name);
            return;
        }
    }
    XImpossible();
}

SInt32 CUsersAndGroupsList::FindUserIndex(UInt32 id) const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n) {
        const UserAndGroupItem item = Nth(n);
        // The kind test passes over member rows, which carry the same user id.
        if (item.kind == kUserItem && item.id == id) return n;
    }
    return 0;
}

SInt32 CUsersAndGroupsList::FindGroupIndex(UInt32 id) const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n) {
        const UserAndGroupItem item = Nth(n);
        if (item.kind == kGroupItem && item.id == id) return n;
    }
    return 0;
}

// The row at which a user of this name belongs: before the first greater name, else at the first
// row that is not a user, else past the end. With users "ann" and "carl" followed by groups, "bob"
// gives 2 and "dave" gives 3. This relies on the users standing above the groups.
SInt32 CUsersAndGroupsList::LocateUserPos(const unsigned char* name) const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n) {
        const UserAndGroupItem item = Nth(n);
        if (item.kind != kUserItem) return n;
        Str255 other;
        itsDB->GetUserName(item.id, other);
        if (UString::CompareCaseInsens(other, name) > 0) return n;
    }
    return GetNumItems() + 1;
}

SInt32 CUsersAndGroupsList::LocateGroupPos(const unsigned char* name) const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n) {
        const UserAndGroupItem item = Nth(n);
        // User and member rows are passed over, so the place found is a group's own row or the end
        // of the list, never between an open group and its members.
        if (item.kind != kGroupItem) continue;
        Str255 other;
        itsDB->GetGroupName(item.id, other);
        if (UString::CompareCaseInsens(other, name) > 0) return n;
    }
    return GetNumItems() + 1;
}

// ---------------------------------------------------------------------------
// Questions for the database

Boolean CUsersAndGroupsList::NameExists(const unsigned char* name) const { return itsDB->NameExists(name); }

Boolean CUsersAndGroupsList::IsAdministrator(const unsigned char* user) const {
    return itsDB->IsGroupMember(user, "Administrators"_p);
}

Boolean CUsersAndGroupsList::GetUserPassword(const unsigned char* user, unsigned char* password) const {
    return itsDB->GetUserPassword(user, password);
}

Boolean CUsersAndGroupsList::GetUserGuestList(const unsigned char* user, unsigned char* list) const {
    itsDB->GetUserGuestList(user, list);
    // The length byte decides: an empty list gives false.
    return list[0] != 0;
}

Boolean CUsersAndGroupsList::SetUserGuestList(const unsigned char* user, const unsigned char* list) {
    return itsDB->SetUserGuestList(user, list);
}

// Compares in any case. RemoveGroup and ChangeGroup refuse these groups before they touch the
// database.
Boolean CUsersAndGroupsList::IsBuiltInGroup(const unsigned char* name) {
    return UString::CompareCaseInsens(name, "Administrators"_p) == 0 ||
           UString::CompareCaseInsens(name, "FullTelnetAccess"_p) == 0;
}

// ---------------------------------------------------------------------------
// Changes

UInt32 CUsersAndGroupsList::AddUser(const unsigned char* name, const unsigned char* password) {
    const UInt32 id = itsDB->AddUser(name, password);
    if (id == 0) return 0;
    const UserAndGroupItem item = {id, kUserItem, 0};
    InsertAtIndex(&item, LocateUserPos(name));
    return id;
}

UInt32 CUsersAndGroupsList::AddGroup(const unsigned char* name) {
    const UInt32 id = itsDB->AddGroup(name);
    if (id == 0) return 0;
    const UserAndGroupItem item = {id, kGroupItem, 0};
    InsertAtIndex(&item, LocateGroupPos(name));
    return id;
}

Boolean CUsersAndGroupsList::RemoveUser(const unsigned char* name) {
    const UInt32 id = itsDB->RemoveUser(name);
    if (id == 0) return FALSE;
    // From the bottom up, so that a deletion does not shift rows still to be visited. The user's
    // own row and its member rows under open groups all go; a group that happens to have the same
    // id stays.
    for (SInt32 n = GetNumItems(); n >= 1; --n) {
        const UserAndGroupItem item = Nth(n);
        if (item.id == id && item.kind != kGroupItem) DeleteItem(n);
    }
    return TRUE;
}

Boolean CUsersAndGroupsList::RemoveGroup(const unsigned char* name) {
    if (IsBuiltInGroup(name)) return FALSE;
    const UInt32 id = itsDB->RemoveGroup(name);
    if (id == 0) return FALSE;
    // The row can still be found after the record is gone because the search compares ids, not
    // names.
    const SInt32 row = FindGroupIndex(id);
    if (row == 0) return TRUE;
    DeleteMemberRowsBelow(row);
    DeleteItem(row);
    return TRUE;
}

Boolean CUsersAndGroupsList::RemoveDisclosedUser(SInt32 n) {
    const UserAndGroupItem item = Nth(n);
    if (item.kind != kDisclosedUserItem) return FALSE;
    Str255 user, group;
    itsDB->GetUserName(item.id, user);
    // The group is looked up from the rows above, so this must come before the row is deleted.
    GetNthDisclosedGroup(n, group);
    itsDB->RemoveUserFromGroup(user, group);
    DeleteItem(n);
    return TRUE;
}

void CUsersAndGroupsList::MoveToPlace(SInt32 from, SInt32 place) {
    // The place counts the row itself when it lies below it.
    const SInt32 to = place > from ? place - 1 : place;
    if (to != from) MoveItemToIndex(from, to);
}

Boolean CUsersAndGroupsList::ChangeUser(UInt32 id, const unsigned char* name, const unsigned char* password) {
    if (!itsDB->ChangeUser(id, name, password)) return FALSE;
    // The database already has the new name, so the row compares equal to it and is passed over in
    // the search; the other users decide the place.
    if (const SInt32 row = FindUserIndex(id)) MoveToPlace(row, LocateUserPos(name));
    for (SInt32 n = 1; n <= GetNumItems(); ++n) {
        const UserAndGroupItem item = Nth(n);
        // The row is written back with the same contents, since names are not stored in it. This
        // covers the user's own row and its member rows under open groups.
        if (item.id == id && item.kind != kGroupItem) SetArrayItem(&item, n);
    }
    return TRUE;
}

Boolean CUsersAndGroupsList::ChangeGroup(UInt32 id, const unsigned char* name) {
    Str255 old;
    itsDB->GetGroupName(id, old);
    // The old name is tested, so a built-in group cannot be renamed.
    if (IsBuiltInGroup(old)) return FALSE;
    if (!itsDB->ChangeGroup(id, name)) return FALSE;
    SInt32 row = FindGroupIndex(id);
    if (row == 0) return TRUE;
    // The group is closed first because MoveToPlace moves a single row and would leave the members
    // behind. Closing deletes only rows below, so the row number stays valid. The group remains
    // closed afterwards.
    DiscloseGroup(row, FALSE);
    MoveToPlace(row, LocateGroupPos(name));
    // The move may have changed the row number, so it is looked up again.
    row = FindGroupIndex(id);
    const UserAndGroupItem item = Nth(row);
    SetArrayItem(&item, row);
    return TRUE;
}

Boolean CUsersAndGroupsList::AddUserToGroup(SInt32 groupRow, UInt32 user) {
    const UserAndGroupItem group = Nth(groupRow);
    XAssertText(group.kind == kGroupItem, "item.kind == kGroupItem");
    Str255 userName, groupName;
    itsDB->GetUserName(user, userName);
    itsDB->GetGroupName(group.id, groupName);
    if (!itsDB->AddUserToGroup(userName, groupName)) return FALSE;
    // The database puts the new member first.
    if (group.disclosed) {
        // The row goes directly below the group to match the database's order. A closed group
        // needs no row: DiscloseGroup reads the members when it opens.
        const UserAndGroupItem member = {user, kDisclosedUserItem, 0};
        InsertAtIndex(&member, groupRow + 1);
    }
    return TRUE;
}

void CUsersAndGroupsList::DiscloseGroup(SInt32 n, Boolean open) {
    UserAndGroupItem group = Nth(n);
    XAssertText(group.kind == kGroupItem, "item.kind == kGroupItem");
    // Opening an open group again would insert its members twice, so a request for the present
    // state does nothing.
    if ((group.disclosed != 0) == (open != FALSE)) return;
    if (open) {
        Str255 name, member;
        itsDB->GetGroupName(group.id, name);
        const SInt32 count = itsDB->GetUserCountInGroup(name);
        for (SInt32 m = 1; m <= count; ++m) {
            const UserAndGroupItem item = {itsDB->GetNthUserInGroup(m, name, member), kDisclosedUserItem, 0};
            // Members keep the database's order: for a group in row 5, three members land in rows
            // 6, 7 and 8.
            InsertAtIndex(&item, n + m);
        }
    } else {
        DeleteMemberRowsBelow(n);
    }
    group.disclosed = open ? 1 : 0;
    // Rows were inserted or deleted only below the group, so n is still its row.
    SetArrayItem(&group, n);
}

// The rows shown, not the database's count: the members may have changed
// in the database since the group was opened (a web page's member list),
// and a count would then take a user's or group's own row with them.
void CUsersAndGroupsList::DeleteMemberRowsBelow(SInt32 n) {
    while (n < GetNumItems() && Nth(n + 1).kind == kDisclosedUserItem) DeleteItem(n + 1);
}

// Leaves a free name as it is; otherwise tries numbered forms until one is unused by the database,
// so "ann" becomes "ann 1", or "ann 2" if that exists too. The name is overwritten only once a
// free one is found.
void CUsersAndGroupsList::MakeUniqueName(unsigned char* name) const {
    if (!NameExists(name)) return;
    Str255 base, candidate;
    UString::CopyPString(name, base);
    for (SInt32 n = 1; n <= kMaxUniqueSuffix; ++n) {
        UString::Printf(candidate, "%#s %ld", base, n);
        if (!NameExists(candidate)) {
            UString::CopyPString(candidate, name);
            return;
        }
    }
    // Reached when the name and all its numbered forms up to 998 are in use; the caller's name is
    // then unchanged.
    XThrow(kErrParam);
}
