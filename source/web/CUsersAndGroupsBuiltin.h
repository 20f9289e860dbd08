// The users-and-groups service of this system: the answers of
// CUsersAndGroups from a CUsersAndGroupsDatabase it owns. Made and
// installed by CUsersAndGroupsFactory.
#pragma once

#include "CUsersAndGroups.h"

class CUsersAndGroupsDatabase;

class CUsersAndGroupsBuiltin : public CUsersAndGroups {
public:
    // Makes its database, which reads the preferences.
    void IUsersAndGroups();
    void Dispose() override;

    Boolean IsGroupMember(const unsigned char* user, const unsigned char* group) override;
    Boolean IdentifyGuest(UInt32 address, unsigned char* user) override;
    // False for an empty password, even against an empty stored one; the
    // stored and given passwords are compared in constant time over their
    // whole 256-byte buffers, so the time says nothing of either.
    Boolean AuthenticateUser(const unsigned char* user, const unsigned char* password) override;
    Boolean GetPassword(const unsigned char* user, unsigned char* password) override;
    Handle BuildGroupList() override;
    Handle BuildUserList() override;

    CUsersAndGroupsDatabase* GetDatabase() const { return itsDatabase; }

protected:
    ~CUsersAndGroupsBuiltin() override = default;

private:
    CUsersAndGroupsDatabase* itsDatabase = nullptr;
};
