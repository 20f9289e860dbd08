// A map's user access rows over the real users-and-groups service in a
// temporary settings folder: their order and kinds, a map's lists read in
// and written out (the access lists' own first-match answers as the
// oracle), and the table in a window of its own, its pop-ups answered
// through the window system and its icons read back from the screen.
#include "CUsersAndGroupsAccessTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CGenericDLOGDirector.h"
#include "CScrollPane.h"
#include "CStreamAccessList.h"
#include "CUsersAndGroupsAccessList.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "support/DialogKit.h"
#include "support/FloatingAlerts.h"
#include "support/SettingsFolder.h"
#include "support/TableClicks.h"

namespace {

using tqtest::MakeP;
using tqtest::P;
using Rows = std::vector<std::string>;

// A window with one scroll pane holding the table; it keeps the commands
// the table sends.
class AccessHost : public CGenericDLOGDirector {
public:
    void IAccessHost(CDirectorOwner* owner, CUsersAndGroupsAccessList* list) {
        IDLOGDirector(9720, owner);
        auto* scroll = dynamic_cast<CScrollPane*>(Item(1));
        table = New<CUsersAndGroupsAccessTable>(&CUsersAndGroupsAccessTable::IUsersAndGroupsAccessTable, scroll,
                                                static_cast<CBureaucrat*>(this), list);
        BeginDialog(0);
    }
    void DoCommand(SInt32 command) override {
        if (command == CUsersAndGroupsAccessTable::cmdWebPermChanged ||
            command == CUsersAndGroupsAccessTable::cmdTarnPermChanged) {
            commands.push_back(command);
            return;
        }
        CGenericDLOGDirector::DoCommand(command);
    }
    CUsersAndGroupsAccessTable* table = nullptr;
    std::vector<SInt32> commands;

protected:
    ~AccessHost() override = default;
};

// Counts the rows' change broadcasts.
class ReplaceCounter : public CCollaborator {
public:
    void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
        if (reason == kArrayItemReplaced) ++replaced;
    }
    int replaced = 0;

protected:
    ~ReplaceCounter() override = default;
};

class UsersAndGroupsAccess : public ::testing::Test {
protected:
    void TearDown() override {
        CObject::ForgetCObject(&host);
        CObject::ForgetCObject(&list);
        for (CStreamAccessList*& l : maps) CObject::ForgetCObject(&l);
        CUsersAndGroupsFactory::Dispose();
    }
    CUsersAndGroupsDatabase* Db() { return CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase(); }
    void User(const std::string& name, const std::vector<std::string>& groups = {}) {
        ASSERT_NE(Db()->AddUser(MakeP(name).data(), "pw"_p), 0u) << name;
        for (const std::string& group : groups) {
            if (Db()->FindGroupID(MakeP(group).data()) == 0) {
                ASSERT_NE(Db()->AddGroup(MakeP(group).data()), 0u) << group;
            }
            ASSERT_TRUE(Db()->AddUserToGroup(MakeP(name).data(), MakeP(group).data())) << name << " " << group;
        }
    }
    void Group(const std::string& name) { ASSERT_NE(Db()->AddGroup(MakeP(name).data()), 0u) << name; }
    CUsersAndGroupsAccessList* MakeList() {
        CObject::ForgetCObject(&list);
        list = New<CUsersAndGroupsAccessList>(&CUsersAndGroupsAccessList::IUsersAndGroupsAccessList,
                                              static_cast<CUsersAndGroups*>(CUsersAndGroupsFactory::GetUsersAndGroups()));
        return list;
    }
    // A map's list with no rule.
    CStreamAccessList* MapList() {
        auto* l = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        l->DeleteItem(1);
        maps.push_back(l);
        return l;
    }
    // Each row as "name kind web/remote".
    Rows Shown() {
        Rows rows;
        for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
            Str255 name;
            UInt16 web = 9, remote = 9;
            const SInt8 kind = list->GetItem(n, name, &web, &remote);
            rows.push_back(P(name) + " " + std::to_string(kind) + " " + std::to_string(web) + "/" +
                           std::to_string(remote));
        }
        return rows;
    }
    // The list in a table of its own, in a window shown and drawn; the
    // table owns the list from here.
    CUsersAndGroupsAccessTable* OpenTable() {
        host = New<AccessHost>(&AccessHost::IAccessHost, static_cast<CDirectorOwner*>(gApplication), list);
        list = nullptr;
        EXPECT_TRUE(qttest::WaitExposed(Canvas()));
        host->GetWindow()->Update();
        return host->table;
    }
    XCanvasWindow* Canvas() { return static_cast<XCanvasWindow*>(host->GetWindow()->GetWindowPtr()); }
    // A row's cell (0-based) in window coordinates.
    Rect CellRect(SInt32 row) {
        const LongPt cell = {row, 0};
        LongRect frame;
        host->table->GetCellRect(&cell, &frame);
        Rect r;
        host->table->FrameToWindR(&frame, &r);
        return r;
    }
    // A row's web or remote zone in window coordinates.
    Rect ZoneRect(SInt32 row, bool web) {
        const Rect r = CellRect(row);
        Rect zone;
        if (web)
            CUsersAndGroupsAccessTable::GetWebPermRect(&r, &zone);
        else
            CUsersAndGroupsAccessTable::GetTarnPermRect(&r, &zone);
        return zone;
    }
    // The upper 14 rows of the 16 x 16 square shown with its top-left
    // corner there (clear of the line under the row), every other pixel,
    // as text ("." white, "#" black, "g" anything else).
    std::string Shown16(SInt16 top, SInt16 left) {
        std::string seen;
        for (SInt16 v = 0; v < 14; v += 2)
            for (SInt16 h = 0; h < 16; h += 2) {
                const RGBColor c = qttest::ShownPixel(Canvas(), SInt16(left + h), SInt16(top + v));
                const UInt32 sum = UInt32(c.red) + c.green + c.blue;
                seen += sum == 3u * 0xFFFF ? '.' : sum == 0 ? '#' : 'g';
            }
        return seen;
    }

    // Each rule as "name type rw|ro" (an allow rule for every address that
    // requires authentication, else marked "odd").
    static Rows Rules(const CStreamAccessList* l) {
        Rows rules;
        for (SInt32 n = 1; n <= l->GetNumItems(); ++n) {
            Str255 name, address;
            l->NthUserName(n, name);
            l->NthAddress(n, address);
            const bool plain = l->NthAccess(n) == kAllow && l->NthRequiresAuth(n) && P(address) == "*.*.*.*";
            rules.push_back(P(name) + (l->NthUserType(n) == kGroup ? " group" : " user") +
                            (l->NthReadWrite(n) ? " rw" : " ro") + (plain ? "" : " odd"));
        }
        return rules;
    }

    tqtest::SettingsFolder folder;
    guitest::NoticeApplication app;
    CUsersAndGroupsAccessList* list = nullptr;
    std::vector<CStreamAccessList*> maps;
    AccessHost* host = nullptr;
};

// Users before groups, each by name without regard to case; members of
// "Administrators" and the group itself are kinds 3 and 4; every row
// starts without access. A 40-character name is kept whole.
TEST_F(UsersAndGroupsAccess, UsersComeBeforeGroupsIgnoringCase) {
    const std::string longName = "n" + std::string(39, 'x');
    User("Carol");
    User("bob");
    User("Root", {"Administrators"});
    User(longName);
    Group("staff");
    Group("Audit");
    MakeList();
    EXPECT_EQ(Shown(), (Rows{"bob 1 0/0", "Carol 1 0/0", longName + " 1 0/0", "Root 3 0/0", "Administrators 4 0/0",
                             "Audit 2 0/0", "staff 2 0/0"}));
}

// A service without a user or group text: -108.
TEST_F(UsersAndGroupsAccess, NoTextFromTheServiceIsOutOfMemory) {
    struct Silent : CUsersAndGroups {
        Boolean IsGroupMember(const unsigned char*, const unsigned char*) override { return FALSE; }
        Boolean IdentifyGuest(UInt32, unsigned char*) override { return FALSE; }
        Boolean AuthenticateUser(const unsigned char*, const unsigned char*) override { return FALSE; }
        Boolean GetPassword(const unsigned char*, unsigned char*) override { return FALSE; }
        Handle BuildGroupList() override { return nullptr; }
        Handle BuildUserList() override { return groupsOnly ? XNewHandle(0) : nullptr; }
        bool groupsOnly = false;

    protected:
        ~Silent() override = default;
    };
    auto* silent = New<Silent>([](Silent*) {});
    for (bool groupsOnly : {false, true}) {
        silent->groupsOnly = groupsOnly;
        SInt32 code = 0;
        try {
            New<CUsersAndGroupsAccessList>(&CUsersAndGroupsAccessList::IUsersAndGroupsAccessList,
                                           static_cast<CUsersAndGroups*>(silent))
                ->Dispose();
        } catch (const XPlatform_Exception& e) {
            code = e.code;
        }
        EXPECT_EQ(code, -108) << groupsOnly;
    }
    silent->Dispose();
}

// Reading a map's lists: allow rules that require authentication give
// their user or group (named in any case) read-only or read-write access;
// deny rules and rules without authentication leave the rows alone.
// Writing the web list empties it and gives one rule per row with
// access, in table order; a row set back to no access loses its rule. A
// permission set to what it is already is not broadcast.
TEST_F(UsersAndGroupsAccess, AMapsWebListIsReadAndWrittenInTableOrder) {
    User("ann");
    User("bob");
    User("cid");
    Group("Staff");
    MakeList();
    CStreamAccessList* web = MapList();
    web->AddPermission(kDeny, "*.*.*.*"_p, TRUE, kUser, "ann"_p, TRUE);
    web->AddPermission(kAllow, "*.*.*.*"_p, FALSE, kUser, "cid"_p, TRUE);
    web->AddPermission(kAllow, "10.0.0.*"_p, TRUE, kUser, "BOB"_p, FALSE);
    web->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kGroup, "staff"_p, TRUE);
    web->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "nobody"_p, TRUE);
    list->UpdateWebPerms(web);
    EXPECT_EQ(Shown(), (Rows{"ann 1 0/0", "bob 1 1/0", "cid 1 0/0", "Administrators 4 0/0", "Staff 2 2/0"}));

    auto* counter = New<ReplaceCounter>([](ReplaceCounter*) {});
    counter->DependUpon(list);
    list->SetWebPerm("ANN"_p, CUsersAndGroupsAccessList::kReadWrite);
    list->SetWebPerm(2, CUsersAndGroupsAccessList::kReadOnly);
    list->SetTarnPerm("nobody"_p, CUsersAndGroupsAccessList::kReadWrite);
    EXPECT_EQ(counter->replaced, 1);
    counter->Dispose();

    list->SaveWebPerms(web);
    EXPECT_EQ(Rules(web), (Rows{"ann user rw", "bob user ro", "Staff group rw"}));
    list->SetWebPerm(1, CUsersAndGroupsAccessList::kNoAccess);
    list->SaveWebPerms(web);
    EXPECT_EQ(Rules(web), (Rows{"bob user ro", "Staff group rw"}));

    list->DenyAllPerms();
    list->UpdateWebPerms(web);
    EXPECT_EQ(Shown(), (Rows{"ann 1 0/0", "bob 1 1/0", "cid 1 0/0", "Administrators 4 0/0", "Staff 2 2/0"}));
}

// The remote list in four passes: read-write users, read-write groups,
// read-only users, read-only groups, each in table order, and never an
// administrator's row. So user ann, read-only herself but a member of a
// read-write group, is let in read-write by the list's first match.
TEST_F(UsersAndGroupsAccess, TheRemoteListGrantsTheHighestAccessFirst) {
    User("ann", {"Staff"});
    User("bob");
    User("Root", {"Administrators"});
    Group("Audit");
    Group("Ops");
    MakeList();
    const struct {
        const char* name;
        UInt16 perm;
    } grants[] = {{"ann", 1}, {"bob", 2}, {"Root", 2}, {"Administrators", 1}, {"Audit", 1}, {"Ops", 2}, {"Staff", 2}};
    for (const auto& g : grants) list->SetTarnPerm(MakeP(g.name).data(), g.perm);
    CStreamAccessList* remote = MapList();
    list->SaveTarnPerms(remote);
    EXPECT_EQ(Rules(remote), (Rows{"bob user rw", "Ops group rw", "Staff group rw", "ann user ro", "Audit group ro"}));

    Boolean readWrite = FALSE;
    ASSERT_TRUE(remote->IsPermitted("ann"_p, &readWrite));
    EXPECT_TRUE(readWrite);

    // Read back: the same grants, the administrators' rows without any.
    list->DenyAllPerms();
    list->UpdateTarnPerms(remote);
    EXPECT_EQ(Shown(), (Rows{"ann 1 0/1", "bob 1 0/2", "Root 3 0/0", "Administrators 4 0/0", "Audit 2 0/1",
                             "Ops 2 0/2", "Staff 2 0/2"}));
}

// A 40-character name keeps its rule: written and read back it names that
// user alone, not another whose name is its first 31 characters.
TEST_F(UsersAndGroupsAccess, AFortyCharacterNameKeepsItsRule) {
    const std::string longName = std::string(31, 'a') + "-reporting", shortName(31, 'a');
    User(longName);
    User(shortName);
    MakeList();
    list->SetWebPerm(MakeP(longName).data(), CUsersAndGroupsAccessList::kReadWrite);
    CStreamAccessList* web = MapList();
    list->SaveWebPerms(web);
    EXPECT_EQ(Rules(web), (Rows{longName + " user rw"}));
    Boolean readWrite = FALSE;
    EXPECT_TRUE(web->IsPermitted(MakeP(longName).data(), &readWrite));
    EXPECT_FALSE(web->IsPermitted(MakeP(shortName).data(), &readWrite));

    list->DenyAllPerms();
    list->UpdateWebPerms(web);
    EXPECT_EQ(Shown(), (Rows{shortName + " 1 0/0", longName + " 1 2/0", "Administrators 4 0/0"}));
}

// The table: a press in a row's web or remote zone pops up the menu with
// the current permission's item, and a choice sets the permission and
// sends 19201 or 19202; dismissing the menu changes nothing and sends
// nothing. The administrators' rows take no pop-up (a press there only
// selects), and a press elsewhere on a row selects it.
TEST_F(UsersAndGroupsAccess, ThePopupsSetTheRowsPermissions) {
    User("ann");
    User("Root", {"Administrators"});
    MakeList();
    CUsersAndGroupsAccessList* rows = list;
    CUsersAndGroupsAccessTable* table = OpenTable();
    ASSERT_EQ(table->GetRowCount(), 3);

    // Window points of a zone's middle in a row (0-based).
    auto zonePoint = [&](SInt32 row, bool web) {
        const Rect zone = ZoneRect(row, web);
        return Point{SInt16((zone.top + zone.bottom) / 2), SInt16((zone.left + zone.right) / 2)};
    };
    auto press = [&](Point at) { guitest::ClickPaneAt(table, host->GetWindow(), at, at); };
    auto perms = [&](SInt32 index) {
        UInt16 web = 9, remote = 9;
        rows->GetItem(index, nullptr, &web, &remote);
        return std::to_string(web) + "/" + std::to_string(remote);
    };

    qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyDown, qttest::kKeyReturn});
    press(zonePoint(0, true));
    EXPECT_EQ(qttest::AnsweredMenuCurrent(), "No Access");
    EXPECT_EQ(perms(1), "2/0");
    qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyReturn});
    press(zonePoint(0, false));
    EXPECT_EQ(perms(1), "2/1");
    EXPECT_EQ(qttest::AnsweredMenuItems(),
              (std::vector<std::string>{"No Access", "Read-Only Access", "Read-Write Access"}));
    qttest::AnswerNextMenuByKeys({qttest::kKeyUp, qttest::kKeyReturn});
    press(zonePoint(0, false));
    EXPECT_EQ(qttest::AnsweredMenuCurrent(), "Read-Only Access");
    EXPECT_EQ(perms(1), "2/0");
    qttest::AnswerNextMenuByKeys({qttest::kKeyEscape});
    press(zonePoint(0, true));
    EXPECT_EQ(qttest::AnsweredMenuCurrent(), "Read-Write Access");
    EXPECT_EQ(perms(1), "2/0");
    EXPECT_EQ(host->commands, (std::vector<SInt32>{19201, 19202, 19202}));
    EXPECT_FALSE(table->IsAnythingSelected());

    // Root's row shows no menu: the Escape waiting for one is still unused
    // after both presses, and is taken by ann's row at the end.
    rows->SetWebPerm(2, CUsersAndGroupsAccessList::kReadWrite);
    qttest::AnswerNextMenuByKeys({qttest::kKeyEscape});
    press(zonePoint(1, true));
    ASSERT_TRUE(qttest::AnsweredMenuItems().empty());
    press(zonePoint(1, false));
    ASSERT_TRUE(qttest::AnsweredMenuItems().empty());
    EXPECT_EQ(perms(2), "2/0");
    LongPt selected = {0, 0};
    ASSERT_TRUE(table->GetSelect(TRUE, &selected));
    EXPECT_EQ(selected.v, 1);
    press(zonePoint(0, true));
    EXPECT_FALSE(qttest::AnsweredMenuItems().empty());
    EXPECT_EQ(perms(1), "2/0");
    EXPECT_EQ(host->commands.size(), 3u);

    // A press on a row's name selects it.
    const Rect r = CellRect(0);
    press(Point{SInt16((r.top + r.bottom) / 2), SInt16(r.left + 30)});
    selected = {0, 0};
    ASSERT_TRUE(table->GetSelect(TRUE, &selected));
    EXPECT_EQ(selected.v, 0);
}

// An administrator's row shows read-write in both columns, dimmed and
// without pop-up arrows, whatever its permissions are; any other row
// shows its permission's icon beside an arrow.
TEST_F(UsersAndGroupsAccess, AnAdministratorsRowShowsReadWriteDimmed) {
    User("ann");
    User("Root", {"Administrators"});
    MakeList();
    list->SetWebPerm(1, CUsersAndGroupsAccessList::kReadWrite);
    list->SetWebPerm(2, CUsersAndGroupsAccessList::kReadOnly);
    OpenTable();
    // The icon's square (and the arrow's beside it) in a column of a row.
    auto icon = [&](SInt32 row, bool web, SInt16 dh = 0) {
        const Rect zone = ZoneRect(row, web);
        return Shown16(SInt16(zone.top + 1), SInt16(zone.left + dh));
    };
    const std::string annWeb = icon(0, true), annRemote = icon(0, false), rootWeb = icon(1, true),
                      rootRemote = icon(1, false);
    const std::string blank(56, '.');
    EXPECT_NE(annWeb, annRemote) << "read-write and no access";
    EXPECT_EQ(rootWeb, rootRemote) << "the same icon whatever the permission";
    EXPECT_NE(rootWeb, annWeb) << "dimmed";
    EXPECT_NE(rootWeb, blank);
    EXPECT_NE(icon(0, true, 16), blank) << "ann's arrow";
    EXPECT_EQ(icon(1, true, 16), blank) << "no arrow for Root";
    EXPECT_EQ(icon(1, false, 16), blank);
}

}  // namespace
