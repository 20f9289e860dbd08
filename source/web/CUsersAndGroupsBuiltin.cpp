/*
 * Answers questions about users, groups and guests by passing them on to a database object that
 * this service makes and owns. IUsersAndGroups must run before the other methods, which go
 * straight to that database. Passwords come back in clear, so AuthenticateUser wipes both of its
 * copies before it returns.
 */
#include "CUsersAndGroupsBuiltin.h"

#include <openssl/crypto.h>

#include <cstring>
#include <string>

#include "CUsersAndGroupsDatabase.h"
#include "UString.h"
#include "XMemory.h"

void CUsersAndGroupsBuiltin::IUsersAndGroups() {
    itsDatabase = New<CUsersAndGroupsDatabase>(&CUsersAndGroupsDatabase::IUsersAndGroupsDatabase);
}

void CUsersAndGroupsBuiltin::Dispose() {
    CObject::ForgetCObject(&itsDatabase);
    CUsersAndGroups::Dispose();
}

// A user's own name counts as a group holding that user, so the database is asked just about
// differing names.
Boolean CUsersAndGroupsBuiltin::IsGroupMember(const unsigned char* user, const unsigned char* group) {
    if (UString::EqualsCaseInsens(user, group)) return TRUE;
    return itsDatabase->IsGroupMember(user, group);
}

Boolean CUsersAndGroupsBuiltin::IdentifyGuest(UInt32 address, unsigned char* user) {
    return itsDatabase->CheckGuestLists(address, user);
}

Boolean CUsersAndGroupsBuiltin::AuthenticateUser(const unsigned char* user, const unsigned char* password) {
    XAssert(password);
    if (password[0] == 0) return FALSE;
    Str255 stored;
    // Both buffers are compared in full, so the bytes past each text must be zero, or equal
    // passwords would differ.
    memset(stored, 0, sizeof stored);
    Boolean found = itsDatabase->GetUserPassword(user, stored);
    unsigned char given[256];
    memset(given, 0, sizeof given);
    memcpy(given, password, size_t(password[0]) + 1);
    // The length bytes are compared with the rest.
    Boolean same = CRYPTO_memcmp(stored, given, sizeof given) == 0;
    OPENSSL_cleanse(stored, sizeof stored);
    OPENSSL_cleanse(given, sizeof given);
    return found && same;
}

Boolean CUsersAndGroupsBuiltin::GetPassword(const unsigned char* user, unsigned char* password) {
    return itsDatabase->GetUserPassword(user, password);
}

namespace {

// Each name is followed by a CR, the last one too: "ann" and "bob" give 8 bytes. The caller owns
// the handle.
Handle BuildList(CUsersAndGroupsDatabase* db, Boolean groups) {
    std::string text;
    SInt32 count = groups ? db->GetGroupCount() : db->GetUserCount();
    for (SInt32 n = 1; n <= count; n++) {
        Str255 name;
        if (groups)
            db->GetNthGroup(n, name);
        else
            db->GetNthUser(n, name);
        text.append(reinterpret_cast<const char*>(name + 1), name[0]);
        text.push_back('\r');
    }
    Handle h = XNewHandle(text.data(), SInt32(text.size()));
    if (h == nullptr) XThrow(kErrMemFull);
    return h;
}

}  // namespace

Handle CUsersAndGroupsBuiltin::BuildGroupList() { return BuildList(itsDatabase, TRUE); }

Handle CUsersAndGroupsBuiltin::BuildUserList() { return BuildList(itsDatabase, FALSE); }
