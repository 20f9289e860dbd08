// The users-and-groups editor's rows over the real database in a temporary
// settings folder: their order, unique names, opened groups and their
// member rows through every change, and the built-in groups that cannot
// be removed or renamed.
#include "CUsersAndGroupsList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "TestSupport.h"
#include "UString.h"
#include "support/SettingsFolder.h"

namespace {

using tqtest::MakeP;
using tqtest::P;
using Rows = std::vector<std::string>;

class UsersAndGroupsList : public ::testing::Test {
protected:
    void TearDown() override { CUsersAndGroupsFactory::Dispose(); }
    CUsersAndGroupsDatabase* Db() { return CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase(); }
    CUsersAndGroupsList* List() { return CUsersAndGroupsFactory::GetUsersAndGroupsList(); }
    UInt32 User(const char* name) { return List()->AddUser(MakeP(name).data(), ""_p); }
    UInt32 Group(const char* name) { return List()->AddGroup(MakeP(name).data()); }
    SInt32 RowOf(const char* shown) {
        const Rows rows = Shown();
        for (size_t n = 0; n < rows.size(); ++n)
            if (rows[n] == shown) return SInt32(n + 1);
        ADD_FAILURE() << "no row " << shown;
        return 0;
    }
    // Each row as "user", "group" (+ when open) or "  member".
    Rows Shown() {
        Rows rows;
        for (SInt32 n = 1; n <= List()->GetNumItems(); ++n) {
            Str255 name;
            Boolean open = FALSE;
            const auto kind = List()->GetNthName(n, name);
            const Boolean group = List()->GetNthDisclosed(n, &open);
            EXPECT_EQ(group, kind == CUsersAndGroupsList::kGroupItem);
            rows.push_back(kind == CUsersAndGroupsList::kDisclosedUserItem ? "  " + P(name)
                           : group                                           ? P(name) + (open ? "+" : "")
                                                                             : P(name));
        }
        return rows;
    }

    tqtest::SettingsFolder folder;
};

// Users before groups, each by name ignoring case; the database adds
// "Administrators" itself.
TEST_F(UsersAndGroupsList, UsersComeFirstThenGroupsEachByNameIgnoringCase) {
    Db()->AddUser("night"_p, ""_p);
    Db()->AddGroup("Staff"_p);
    Db()->AddUser("Day"_p, ""_p);
    EXPECT_EQ(Shown(), (Rows{"Day", "night", "Administrators", "Staff"}));
    // Added through the list, each lands in its place.
    User("eve");
    Group("backup");
    User("Zed");
    EXPECT_EQ(Shown(), (Rows{"Day", "eve", "night", "Zed", "Administrators", "backup", "Staff"}));
    EXPECT_EQ(List()->LocateUserPos("Ann"_p), 1);
    EXPECT_EQ(List()->LocateUserPos("zz"_p), 5);
    EXPECT_EQ(List()->LocateGroupPos("Zulu"_p), 8);
    // A taken name (any case) changes nothing.
    EXPECT_EQ(User("DAY"), 0u);
    EXPECT_EQ(Group("staff"), 0u);
    EXPECT_EQ(List()->GetNumItems(), 7);
}

TEST_F(UsersAndGroupsList, UniqueNamesShareOneNameSpaceAndRunOutAfter998) {
    Str255 name;
    for (const char* expected : {"Unnamed", "Unnamed 1", "Unnamed 2"}) {
        UString::CopyPString("Unnamed"_p, name);
        List()->MakeUniqueName(name);
        EXPECT_EQ(P(name), expected);
        ASSERT_NE(List()->AddUser(name, ""_p), 0u);
    }
    // A group's name is taken from the same names.
    UString::CopyPString("Unnamed"_p, name);
    List()->MakeUniqueName(name);
    EXPECT_EQ(P(name), "Unnamed 3");
    ASSERT_NE(List()->AddGroup(name), 0u);
    for (int n = 4; n <= 998; ++n) ASSERT_NE(User(("Unnamed " + std::to_string(n)).c_str()), 0u) << n;
    UString::CopyPString("Unnamed"_p, name);
    EXPECT_XTHROW(List()->MakeUniqueName(name), -50);
}

TEST_F(UsersAndGroupsList, AnOpenGroupShowsItsMembersThroughEveryChange) {
    User("ann");
    User("bob");
    const UInt32 cid = User("cid");
    Group("Staff");
    ASSERT_TRUE(Db()->AddUserToGroup("ann"_p, "Staff"_p));
    ASSERT_TRUE(Db()->AddUserToGroup("bob"_p, "Staff"_p));

    List()->DiscloseGroup(RowOf("Staff"), TRUE);
    EXPECT_EQ(Shown(), (Rows{"ann", "bob", "cid", "Administrators", "Staff+", "  bob", "  ann"}));
    Str255 group;
    List()->GetNthDisclosedGroup(6, group);
    EXPECT_EQ(P(group), "Staff");
    // A user dropped on the group: a member row directly below it; a
    // second drop changes nothing.
    EXPECT_TRUE(List()->AddUserToGroup(RowOf("Staff+"), cid));
    EXPECT_FALSE(List()->AddUserToGroup(RowOf("Staff+"), cid));
    EXPECT_EQ(Shown(), (Rows{"ann", "bob", "cid", "Administrators", "Staff+", "  cid", "  bob", "  ann"}));
    // A member row removed: the user leaves the group and stays.
    EXPECT_TRUE(List()->RemoveDisclosedUser(RowOf("  bob")));
    EXPECT_FALSE(Db()->IsGroupMember("bob"_p, "Staff"_p));
    EXPECT_FALSE(List()->RemoveDisclosedUser(RowOf("bob")));
    // A user removed takes its member rows along.
    EXPECT_TRUE(List()->RemoveUser("ann"_p));
    EXPECT_EQ(Shown(), (Rows{"bob", "cid", "Administrators", "Staff+", "  cid"}));
    // Renamed, the open group closes and moves to its place.
    EXPECT_TRUE(List()->ChangeGroup(Db()->FindGroupID("Staff"_p), "Aides"_p));
    EXPECT_EQ(Shown(), (Rows{"bob", "cid", "Administrators", "Aides"}));
    // Renamed, a user moves to its place; its member rows keep its id.
    List()->DiscloseGroup(RowOf("Aides"), TRUE);
    EXPECT_TRUE(List()->ChangeUser(cid, "al"_p, "pw"_p));
    EXPECT_EQ(Shown(), (Rows{"al", "bob", "Administrators", "Aides+", "  al"}));
    // Removed while open, the group goes with its member rows.
    EXPECT_TRUE(List()->RemoveGroup("Aides"_p));
    EXPECT_EQ(Shown(), (Rows{"al", "bob", "Administrators"}));
}

// Members changed in the database behind an open group (as a web page's
// member list does): closing it takes its member rows alone.
TEST_F(UsersAndGroupsList, ClosingAGroupWhoseMembersChangedMeanwhileKeepsTheOtherRows) {
    User("ann");
    User("bob");
    Group("Staff");
    Group("Tech");
    ASSERT_TRUE(Db()->AddUserToGroup("ann"_p, "Staff"_p));
    List()->DiscloseGroup(RowOf("Staff"), TRUE);
    std::string bad;
    ASSERT_EQ(Db()->SetGroupMembers("Staff"_p, "ann\rbob\r", &bad), CUsersAndGroupsDatabase::kMembersOkay);
    List()->DiscloseGroup(RowOf("Staff+"), FALSE);
    EXPECT_EQ(Shown(), (Rows{"ann", "bob", "Administrators", "Staff", "Tech"}));
    ASSERT_TRUE(Db()->AddUserToGroup("ann"_p, "Tech"_p));
    List()->DiscloseGroup(RowOf("Tech"), TRUE);
    Db()->RemoveUserFromGroup("ann"_p, "Tech"_p);
    EXPECT_TRUE(List()->RemoveGroup("Tech"_p));
    EXPECT_EQ(Shown(), (Rows{"ann", "bob", "Administrators", "Staff"}));
}

TEST_F(UsersAndGroupsList, TheBuiltInGroupsCannotBeRemovedOrRenamed) {
    Group("FullTelnetAccess");
    User("ann");
    const Rows before = Shown();
    for (const char* name : {"Administrators", "FullTelnetAccess", "fulltelnetaccess"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(CUsersAndGroupsList::IsBuiltInGroup(MakeP(name).data()));
        EXPECT_FALSE(List()->RemoveGroup(MakeP(name).data()));
    }
    for (const char* name : {"Administrators", "FullTelnetAccess"}) {
        const UInt32 id = Db()->FindGroupID(MakeP(name).data());
        ASSERT_NE(id, 0u) << name;
        EXPECT_FALSE(List()->ChangeGroup(id, "Others"_p)) << name;
    }
    EXPECT_EQ(Shown(), before);
    EXPECT_NE(Db()->FindGroupID("Administrators"_p), 0u);
    EXPECT_NE(Db()->FindGroupID("FullTelnetAccess"_p), 0u);
    EXPECT_FALSE(CUsersAndGroupsList::IsBuiltInGroup("Staff"_p));
    // Administrators' membership is what IsAdministrator answers.
    EXPECT_FALSE(List()->IsAdministrator("ann"_p));
    ASSERT_TRUE(List()->AddUserToGroup(RowOf("Administrators"), Db()->FindUserID("ann"_p)));
    EXPECT_TRUE(List()->IsAdministrator("ann"_p));
}

}  // namespace
