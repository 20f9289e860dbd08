// Hands out the one users-and-groups service. GetUsersAndGroups makes it on
// first use (its database reads the preferences then) and installs it as
// CUsersAndGroups::Get, together with the id lookups of the access lists'
// XML forms. Dispose takes it away again (the server core's shut-down, so a
// daemon that wakes reads the preferences afresh). The editor's rows over
// that database (GetUsersAndGroupsList) are made on first use too and go
// with it. Main thread only.
#pragma once

#include "XTypes.h"

class CUsersAndGroupsBuiltin;
class CUsersAndGroupsList;

class CUsersAndGroupsFactory {
public:
    static CUsersAndGroupsBuiltin* GetUsersAndGroups();
    static CUsersAndGroupsBuiltin* GetUsersAndGroupsBuiltin() { return GetUsersAndGroups(); }
    static CUsersAndGroupsList* GetUsersAndGroupsList();
    // Nothing: the database reads the preferences when it is made.
    static void LoadPrefSettings() {}
    // The database's tables into the preferences.
    static void SavePrefSettings();
    static void Dispose();

private:
    static inline CUsersAndGroupsBuiltin* cBuiltin = nullptr;
    static inline CUsersAndGroupsList* cList = nullptr;
};
