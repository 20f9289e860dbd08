// The users-and-groups service as the servers see it: who a client is by
// name and password or by address, and what groups a user belongs to.
//
// The service itself (its tables in the preferences) belongs to the web
// layer, which installs its one instance here at start-up (Install); until
// then, and in programs without it, Get answers NULL and every question
// asked through CStreamAccessList's shortcuts answers "no". The installed
// object belongs to its installer. Main thread only.
//
// Names compare without regard to case; passwords exactly. No answer ever
// carries a password except GetPassword, whose callers need the plain text
// (the remote-access log-in computes its challenge reply from it).
//
// The local administrator is the user "Admin" (any case) while it has no
// password: the one the daemon's LocalAdmin setting makes for a new
// settings folder. It is let in only from 127.0.0.1, as a guest or by the
// remote-access log-in, whatever guest lists and access lists say; every
// other client's guest look-up passes it by.
#pragma once

#include "CObject.h"
#include "MacRomanLiteral.h"
#include "UString.h"

class CUsersAndGroups : public CObject {
public:
    // True when the names are equal (any case) or the user is a member of
    // the group.
    virtual Boolean IsGroupMember(const unsigned char* user, const unsigned char* group) = 0;
    // The user whose guest list matches the address most narrowly.
    virtual Boolean IdentifyGuest(UInt32 address, unsigned char* user) = 0;
    // False for an empty password; compared in constant time.
    virtual Boolean AuthenticateUser(const unsigned char* user, const unsigned char* password) = 0;
    virtual Boolean GetPassword(const unsigned char* user, unsigned char* password) = 0;
    // A new handle with every group (user) name, each followed by a CR.
    virtual Handle BuildGroupList() = 0;
    virtual Handle BuildUserList() = 0;

    static constexpr UInt32 kLocalAdminAddress = 0x7F000001;
    // The user and its stored password make the local administrator.
    static Boolean IsLocalAdmin(const unsigned char* user, const unsigned char* password) {
        return password[0] == 0 && UString::EqualsCaseInsens(user, "Admin"_p);
    }

    static void Install(CUsersAndGroups* service) { cInstalled = service; }
    static CUsersAndGroups* Get() { return cInstalled; }

protected:
    ~CUsersAndGroups() override = default;

private:
    static inline CUsersAndGroups* cInstalled = nullptr;
};
