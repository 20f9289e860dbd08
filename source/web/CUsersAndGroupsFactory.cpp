/*
 * Makes the users-and-groups service and the editor's row list on first request and keeps each in
 * a static pointer until disposal. Making the service also installs it for CUsersAndGroups and
 * gives the access lists four lookups between names and ids, which go through the service to its
 * database. Disposal takes these apart in the order list, installed hooks, service.
 */
#include "CUsersAndGroupsFactory.h"

#include "CStreamAccessList.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsList.h"

namespace {

CUsersAndGroupsDatabase* Database() { return CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase(); }

}  // namespace

CUsersAndGroupsBuiltin* CUsersAndGroupsFactory::GetUsersAndGroups() {
    if (cBuiltin != nullptr) return cBuiltin;
    cBuiltin = New<CUsersAndGroupsBuiltin>(&CUsersAndGroupsBuiltin::IUsersAndGroups);
    CUsersAndGroups::Install(cBuiltin);
    CStreamAccessList::IDLookup lookup;
    lookup.findUserID = [](const unsigned char* name) { return Database()->FindUserID(name); };
    lookup.findGroupID = [](const unsigned char* name) { return Database()->FindGroupID(name); };
    lookup.findUserName = [](UInt32 id, unsigned char* name) { return Database()->FindUserName(id, name); };
    lookup.findGroupName = [](UInt32 id, unsigned char* name) { return Database()->FindGroupName(id, name); };
    CStreamAccessList::InstallIDLookup(lookup);
    return cBuiltin;
}

CUsersAndGroupsList* CUsersAndGroupsFactory::GetUsersAndGroupsList() {
    if (cList == nullptr)
        cList = New<CUsersAndGroupsList>(&CUsersAndGroupsList::IUsersAndGroupsList, GetUsersAndGroups()->GetDatabase());
    return cList;
}

void CUsersAndGroupsFactory::SavePrefSettings() { GetUsersAndGroups()->GetDatabase()->SavePrefSettings(); }

void CUsersAndGroupsFactory::Dispose() {
    // The rows first: they read the database.
    CObject::ForgetCObject(&cList);
    if (cBuiltin == nullptr) return;
    CUsersAndGroups::Install(nullptr);
    // The lambdas go before the service does: each calls GetUsersAndGroups, which would make a new
    // service once cBuiltin is null.
    CStreamAccessList::InstallIDLookup(CStreamAccessList::IDLookup());
    CObject::ForgetCObject(&cBuiltin);
}
