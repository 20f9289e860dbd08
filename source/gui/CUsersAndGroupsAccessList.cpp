// The rows of a map's user access table.
#include "CUsersAndGroupsAccessList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CStreamAccessList.h"
#include "CUsersAndGroups.h"
#include "MacRomanLiteral.h"
#include "SKForgetHandle.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Builds one row per user and group from the names the service supplies, and carries permissions
// between the rows and a map's access lists. AddUsers and AddGroups hand their text to AddNames,
// which appends rows; the initializer then sorts them. To read a list, ReadPerms matches rules to
// rows by name; to save, the target list is emptied and rebuilt from the rows alone. Rows are read
// as copies, so a change has to be written back with SetArrayItem.
const unsigned char* const kAccessAdministrators = "Administrators"_p;
const unsigned char* const kAccessEveryAddress = "*.*.*.*"_p;

// Users (kinds 1 and 3) before groups (2 and 4), then by name without
// regard to case.
SInt32 myAccessSortFunc(const void* a, const void* b) {
    const auto* x = static_cast<const UserAndGroupAccessItem*>(a);
    const auto* y = static_cast<const UserAndGroupAccessItem*>(b);
    const Boolean xUser = CUsersAndGroupsAccessList::IsUserKind(x->kind);
    const Boolean yUser = CUsersAndGroupsAccessList::IsUserKind(y->kind);
    // Administrators are not set apart among the users: a member "amy" (kind 3) sorts before a
    // plain user "Bob" (kind 1), and both before the group "Administrators" (kind 4).
    if (xUser != yUser) return xUser ? -1 : 1;
    return UString::CompareCaseInsens(x->name, y->name);
}

Boolean findUserAccessName(void* item, void* name) {
    return UString::EqualsCaseInsens(static_cast<UserAndGroupAccessItem*>(item)->name,
                                     static_cast<const unsigned char*>(name));
}

void CopyAccessName(const unsigned char* from, unsigned char* to) {
    // Byte 0 of a Pascal string is its length. A name of 70 characters is cut to 63, so the target
    // needs 64 bytes, the size of the row's name field.
    to[0] = UInt8(std::min<SInt32>(from[0], CUsersAndGroupsAccessList::kMaxNameLength));
    memcpy(to + 1, from + 1, to[0]);
}

void EmptyAccessList(CStreamAccessList* list) {
    // Deletes from the last item down, so the items still to go keep their numbers: three items go
    // as 3, 2, 1.
    for (SInt32 n = list->GetNumItems(); n > 0; --n) list->DeleteItem(n);
}

}  // namespace

void CUsersAndGroupsAccessList::IUsersAndGroupsAccessList(CUsersAndGroups* usersAndGroups) {
    IArray(sizeof(UserAndGroupAccessItem));
    AddUsers(usersAndGroups, TRUE);
    AddGroups(usersAndGroups, TRUE);
    // Sorting waits until both kinds are in, since AddUsers and AddGroups only append.
    SortArray(myAccessSortFunc);
}

// ---------------------------------------------------------------------------
// Building the rows

void CUsersAndGroupsAccessList::AddUsers(CUsersAndGroups* usersAndGroups, Boolean includeAdministrators) {
    XAssertText(usersAndGroups, "usersAndGroups");
    Handle names = usersAndGroups->BuildUserList();
    if (!names) XThrow(kErrMemFull);
    // AddNames takes over the handle, so it must not be disposed here.
    AddNames(names, kUserKind, kAdminUserKind, usersAndGroups, includeAdministrators);
}

void CUsersAndGroupsAccessList::AddGroups(CUsersAndGroups* usersAndGroups, Boolean includeAdministrators) {
    XAssertText(usersAndGroups, "usersAndGroups");
    Handle names = usersAndGroups->BuildGroupList();
    if (!names) XThrow(kErrMemFull);
    AddNames(names, kGroupKind, kAdminGroupKind, usersAndGroups, includeAdministrators);
}

void CUsersAndGroupsAccessList::AddNames(Handle names, SInt8 kind, SInt8 adminKind, CUsersAndGroups* usersAndGroups,
                                         Boolean includeAdministrators) {
    SKForgetHandle owned(names);
    // The text is copied out first: the service is asked about each name
    // while the rows grow, and neither may move the text under us.
    std::string text;
    {
        SKHandleLock lock(names);
        text.assign(*names, size_t(XGetHandleSize(names)));
    }
    size_t start = 0;
    // With "Amy", two returns and "Bob" (8 characters), the first name ends at 3, the empty one at
    // 4 is skipped, and the last starts at 5, finds no further return and ends at 8; start becomes
    // 9 and the loop stops.
    while (start < text.size()) {
        size_t end = text.find('\r', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            Str255 full;
            full[0] = UInt8(std::min<size_t>(end - start, 255));
            memcpy(full + 1, text.data() + start, full[0]);
            // The empty initializer is what gives a new row no access.
            UserAndGroupAccessItem item = {};
            CopyAccessName(full, item.name);
            item.kind = kind;
            // Asked with the whole name: a cut one may be another user's.
            const Boolean admin = kind == kGroupKind ? UString::EqualsCaseInsens(full, kAccessAdministrators)
                                                     : usersAndGroups->IsGroupMember(full, kAccessAdministrators);
            if (admin) item.kind = adminKind;
            if (!admin || includeAdministrators) InsertAtEnd(&item);
        }
        start = end + 1;
    }
}

// ---------------------------------------------------------------------------
// Rows

UserAndGroupAccessItem CUsersAndGroupsAccessList::Nth(SInt32 index) const {
    // Row 0, FindUser's answer for no match, fails here, so the setters by name test for it first.
    XAssertText(index > 0 && index <= numItems, "index > 0 && index <= numItems");
    UserAndGroupAccessItem item;
    GetArrayItem(&item, index);
    return item;
}

SInt8 CUsersAndGroupsAccessList::GetItem(SInt32 index, unsigned char* name, UInt16* webPerm,
                                         UInt16* tarnPerm) const {
    const UserAndGroupAccessItem item = Nth(index);
    if (name) UString::CopyPString(item.name, name);
    if (webPerm) *webPerm = item.webPerm;
    if (tarnPerm) *tarnPerm = item.tarnPerm;
    return item.kind;
}

void CUsersAndGroupsAccessList::SetWebPerm(SInt32 index, UInt16 perm) {
    // The whole row is read, changed in one field and written back, so its name, kind and remote
    // permission survive.
    UserAndGroupAccessItem item = Nth(index);
    if (item.webPerm == perm) return;
    item.webPerm = perm;
    SetArrayItem(&item, index);
}

void CUsersAndGroupsAccessList::SetTarnPerm(SInt32 index, UInt16 perm) {
    UserAndGroupAccessItem item = Nth(index);
    if (item.tarnPerm == perm) return;
    item.tarnPerm = perm;
    SetArrayItem(&item, index);
}

void CUsersAndGroupsAccessList::SetWebPerm(const unsigned char* name, UInt16 perm) {
    const SInt32 index = FindUser(name);
    if (index > 0) SetWebPerm(index, perm);
}

void CUsersAndGroupsAccessList::SetTarnPerm(const unsigned char* name, UInt16 perm) {
    const SInt32 index = FindUser(name);
    if (index > 0) SetTarnPerm(index, perm);
}

void CUsersAndGroupsAccessList::DenyAllPerms() {
    for (SInt32 n = 1; n <= numItems; ++n) {
        SetWebPerm(n, kNoAccess);
        SetTarnPerm(n, kNoAccess);
    }
}

SInt32 CUsersAndGroupsAccessList::FindUser(const unsigned char* name) const {
    // Cut in the same way as the stored names; otherwise a name of 70 characters would not match
    // its own row, which holds 63.
    Str255 key;
    CopyAccessName(name, key);
    for (SInt32 n = 1; n <= numItems; ++n) {
        UserAndGroupAccessItem item = Nth(n);
        if (findUserAccessName(&item, key)) return n;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// A map's lists

void CUsersAndGroupsAccessList::ReadPerms(const CStreamAccessList* list, Boolean web) {
    XAssertText(list, "accessList");
    for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
        if (list->NthAccess(n) != kAllow || !list->NthRequiresAuth(n)) continue;
        Str255 name;
        list->NthUserName(n, name);
        // A rule whose name has no row changes nothing, since the setters by name ignore it.
        const UInt16 perm = list->NthReadWrite(n) ? kReadWrite : kReadOnly;
        if (web)
            SetWebPerm(name, perm);
        else
            SetTarnPerm(name, perm);
    }
}

void CUsersAndGroupsAccessList::UpdateWebPerms(const CStreamAccessList* list) { ReadPerms(list, TRUE); }

void CUsersAndGroupsAccessList::UpdateTarnPerms(const CStreamAccessList* list) { ReadPerms(list, FALSE); }

void CUsersAndGroupsAccessList::SaveWebPerms(CStreamAccessList* list) const {
    XAssertText(list, "accessList");
    EmptyAccessList(list);
    for (SInt32 n = 1; n <= numItems; ++n) {
        const UserAndGroupAccessItem item = Nth(n);
        if (item.webPerm == kNoAccess) continue;
        // Kinds 1 and 3 are written as users, 2 and 4 as groups. Permission 2 gives a read-write
        // rule and 1 a read-only one.
        list->AddPermission(kAllow, kAccessEveryAddress, TRUE, IsUserKind(item.kind) ? kUser : kGroup, item.name,
                            item.webPerm == kReadWrite, 0);
    }
}

void CUsersAndGroupsAccessList::SaveTarnPerms(CStreamAccessList* list) const {
    XAssertText(list, "accessList");
    EmptyAccessList(list);
    // Say Ann may only read, but her group Staff may read and write: the second pass writes Staff
    // before the third writes Ann, so the first rule that fits her grants read-write. In plain
    // table order her own rule would come first and hold her to reading.
    AppendTarnPerms(list, kReadWrite, kUserKind);
    AppendTarnPerms(list, kReadWrite, kGroupKind);
    AppendTarnPerms(list, kReadOnly, kUserKind);
    AppendTarnPerms(list, kReadOnly, kGroupKind);
}

void CUsersAndGroupsAccessList::AppendTarnPerms(CStreamAccessList* list, UInt16 perm, SInt8 kind) const {
    XAssertText(list, "accessList");
    for (SInt32 n = 1; n <= numItems; ++n) {
        const UserAndGroupAccessItem item = Nth(n);
        // The exact match on kind keeps out kinds 3 and 4. The permission asked for must be
        // kReadOnly or kReadWrite: kNoAccess would match the rows without access and write allow
        // rules for them.
        if (item.kind != kind || item.tarnPerm != perm) continue;
        list->AddPermission(kAllow, kAccessEveryAddress, TRUE, kind == kUserKind ? kUser : kGroup, item.name,
                            perm == kReadWrite, 0);
    }
}
