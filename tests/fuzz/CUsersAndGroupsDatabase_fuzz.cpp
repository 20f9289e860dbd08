// libFuzzer entry point for the users-and-groups tables read from the
// preferences: any bytes as the user, group and guest-list tables. No
// input may reach an assertion, and the database read must be consistent:
// ids not 0, no name twice among users and groups (any case), every
// membership listed on both sides, "Administrators" present, every guest
// list of an existing user that parses; stored again
// and read back it is the same.
//
// Input: two bytes giving the lengths of the user and group tables (the
// rest is the guest lists).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CStreamAccessList.h"
#include "CUsersAndGroupsDatabase.h"
#include "FuzzSupport.h"
#include "XMemory.h"
#include "UString.h"
#include "XPrefsReader.h"

namespace {

class Prefs : public XPrefsReader {
public:
    Boolean GetPrefBoolean(SInt16) override { return FALSE; }
    void GetPrefString(SInt16, unsigned char* text) override { text[0] = 0; }
    Handle GetPrefHandle(SInt16 number) override {
        auto v = itsBlocks.find(number);
        if (v == itsBlocks.end() || v->second.empty()) return nullptr;
        return XNewHandle(v->second.data(), SInt32(v->second.size()));
    }
    void SetPrefHandle(SInt16 number, Handle block) override {
        itsBlocks[number] = block ? std::string(*block, size_t(XGetHandleSize(block))) : std::string();
    }
    std::map<SInt16, std::string> itsBlocks;
};

std::string Table(Handle h) {
    std::string s(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CUsersAndGroupsDatabase_fuzz", true);
    if (size < 2) return 0;
    size_t users = std::min<size_t>(data[0] * 4, size - 2);
    size_t groups = std::min<size_t>(data[1] * 4, size - 2 - users);
    Prefs prefs;
    const char* p = reinterpret_cast<const char*>(data + 2);
    prefs.itsBlocks[CUsersAndGroupsDatabase::kPrefUsers] = std::string(p, users);
    prefs.itsBlocks[CUsersAndGroupsDatabase::kPrefGroups] = std::string(p + users, groups);
    prefs.itsBlocks[CUsersAndGroupsDatabase::kPrefGuestLists] = std::string(p + users + groups, size - 2 - users - groups);
    XPrefsReader* previous = gPrefsReader;
    gPrefsReader = &prefs;

    CUsersAndGroupsDatabase* db = New<CUsersAndGroupsDatabase>(&CUsersAndGroupsDatabase::IUsersAndGroupsDatabase);
    if (db->FindGroupID("Administrators"_p) == 0) tqfuzz::Finding("no Administrators group");
    // Users and groups share one name space.
    std::vector<std::vector<unsigned char>> names;
    for (SInt32 n = 1; n <= db->GetUserCount() + db->GetGroupCount(); n++) {
        Str255 name;
        if (n <= db->GetUserCount())
            db->GetNthUser(n, name);
        else
            db->GetNthGroup(n - db->GetUserCount(), name);
        for (const auto& earlier : names)
            if (UString::EqualsCaseInsens(earlier.data(), name)) tqfuzz::Finding("a name held twice");
        names.emplace_back(name, name + name[0] + 1);
    }
    for (SInt32 u = 1; u <= db->GetUserCount(); u++) {
        Str255 user, group, list;
        if (db->GetNthUser(u, user) == 0) tqfuzz::Finding("a user id of 0");
        for (SInt32 g = 1; g <= db->GetGroupCount(); g++) {
            db->GetNthGroup(g, group);
            bool listed = false;
            for (SInt32 m = 1; m <= db->GetUserCountInGroup(group); m++) {
                Str255 member;
                db->GetNthUserInGroup(m, group, member);
                if (UString::EqualsCaseInsens(member, user)) listed = true;
            }
            if (bool(db->IsGroupMember(user, group)) != listed) tqfuzz::Finding("a membership listed on one side");
        }
        db->GetUserGuestList(user, list);
        SInt32 index = 1;
        Str255 part;
        while (UString::GetToken(list, ',', part, &index))
            if (!CStreamAccessList::CheckAddress(part)) tqfuzz::Finding("a guest list that does not parse");
    }
    Str255 guest;
    db->CheckGuestLists(0x7F000001, guest);
    std::string u1 = Table(db->MakeUserData()), g1 = Table(db->MakeGroupData()), l1 = Table(db->MakeGuestListData());
    db->SavePrefSettings();
    db->Dispose();
    CUsersAndGroupsDatabase* again = New<CUsersAndGroupsDatabase>(&CUsersAndGroupsDatabase::IUsersAndGroupsDatabase);
    if (Table(again->MakeUserData()) != u1 || Table(again->MakeGroupData()) != g1 ||
        Table(again->MakeGuestListData()) != l1)
        tqfuzz::Finding("the tables read back differ");
    again->Dispose();
    gPrefsReader = previous;
    return 0;
}
