// The users-and-groups table in a window of its own, over the real
// database in a temporary settings folder: a user dragged onto a group
// joins it, the triangle opens and closes a group, Remove by row kind with
// its alerts (the built-in groups refused), new names and the -50 alert,
// and renaming. The user and group dialogs are the real ones, stepped by
// the dialog kit.
#include "CUsersAndGroupsTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CDesktop.h"
#include "CEditText.h"
#include "CEditGroupDialog.h"
#include "CEditUserDialog.h"
#include "CGenericDLOGDirector.h"
#include "CScrollPane.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "CUsersAndGroupsList.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "UString.h"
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

// The server settings' place for the table: a window with one scroll pane.
class UsersHost : public CGenericDLOGDirector {
public:
    void IUsersHost(CDirectorOwner* owner, CUsersAndGroupsList* list) {
        IDLOGDirector(9720, owner);
        auto* scroll = dynamic_cast<CScrollPane*>(Item(1));
        table = New<CUsersAndGroupsTable>(&CUsersAndGroupsTable::IUsersAndGroupsTable, scroll,
                                          static_cast<CBureaucrat*>(this), list);
        BeginDialog(0);
    }
    CUsersAndGroupsTable* table = nullptr;

protected:
    ~UsersHost() override = default;
};

// The user or group dialog open (NULL while there is none), wherever its
// window is.
CGenericDLOGDirector* EditorInFront() {
    for (SInt32 n = 1; gDesktop; ++n) {
        CWindow* window = gDesktop->GetFirstWindow(n);
        if (!window) break;
        CBureaucrat* d = window->GetSupervisor();
        if (auto* user = dynamic_cast<CEditUserDialog*>(d)) return user;
        if (auto* group = dynamic_cast<CEditGroupDialog*>(d)) return group;
    }
    return nullptr;
}

class UsersAndGroupsTable : public ::testing::Test {
protected:
    void TearDown() override {
        CObject::ForgetCObject(&host);
        CUsersAndGroupsFactory::Dispose();
    }
    // Runs `open` (which opens the user and group dialogs) in the
    // application's loop, each dialog stepped by the actions in turn; the
    // table's window goes at the end, as the loop's quit would take it.
    // The loop runs once: one run a test, the last use of the table.
    void Dialogs(std::function<void()> open,
                 std::function<std::vector<guitest::DialogScript::Action>(guitest::DialogScript&)> actions) {
        guitest::DialogScript script([] { return static_cast<CDialogDirector*>(EditorInFront()); });
        script.Run(gApplication,
                   [&] {
                       open();
                       table = nullptr;
                       CObject::ForgetCObject(&host);
                   },
                   actions(script));
    }
    // Notes what the dialog in front shows: "user name/password/addresses"
    // or "group name".
    guitest::DialogScript::Action Seen() {
        return [this] {
            CGenericDLOGDirector* d = EditorInFront();
            auto text = [d](SInt16 item) {
                Str255 t;
                d->GetItemText(item, t);
                return P(t);
            };
            if (dynamic_cast<CEditUserDialog*>(d)) {
                const std::string password = text(CEditUserDialog::kPasswordItem);
                seen.push_back("user " + text(CEditUserDialog::kNameItem) + "/" + password + "/" +
                               text(CEditUserDialog::kAddressesItem));
                // The field shows one bullet a character, never the text.
                auto* field = dynamic_cast<CEditText*>(d->FindViewByID(CEditUserDialog::kPasswordItem));
                Handle shown = field ? field->GetTextHandle() : nullptr;
                const std::string drawn = shown ? std::string(*shown, size_t(XGetHandleSize(shown))) : "?";
                EXPECT_EQ(drawn, std::string(password.size(), '\xA5'));
            }
            else if (d)
                seen.push_back("group " + text(CEditGroupDialog::kNameItem));
        };
    }
    CUsersAndGroupsDatabase* Db() { return CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase(); }
    CUsersAndGroupsList* List() { return CUsersAndGroupsFactory::GetUsersAndGroupsList(); }
    void Open() {
        host = New<UsersHost>(&UsersHost::IUsersHost, static_cast<CDirectorOwner*>(gApplication), List());
        table = host->table;
        ASSERT_TRUE(qttest::WaitExposed(static_cast<XCanvasWindow*>(host->GetWindow()->GetWindowPtr())));
        host->GetWindow()->Update();
    }
    // Each row as the list test shows them: "user", "group" (+ open),
    // "  member".
    Rows Shown() {
        Rows rows;
        for (SInt32 n = 1; n <= List()->GetNumItems(); ++n) {
            Str255 name;
            Boolean open = FALSE;
            const auto kind = List()->GetNthName(n, name);
            const Boolean group = List()->GetNthDisclosed(n, &open);
            rows.push_back(kind == CUsersAndGroupsList::kDisclosedUserItem ? "  " + P(name)
                           : group                                           ? P(name) + (open ? "+" : "")
                                                                             : P(name));
        }
        return rows;
    }
    SInt32 RowOf(const std::string& shown) {
        const Rows rows = Shown();
        for (size_t n = 0; n < rows.size(); ++n)
            if (rows[n] == shown) return SInt32(n);
        ADD_FAILURE() << "no row " << shown;
        return -1;
    }
    Rect RowRect(SInt32 row) {
        const LongPt cell = {row, 0};
        LongRect frame;
        table->GetCellRect(&cell, &frame);
        Rect r;
        table->FrameToWindR(&frame, &r);
        return r;
    }
    // A press in the middle of one row's name, released on another's.
    void Drag(const std::string& from, const std::string& to) {
        const Rect a = RowRect(RowOf(from)), b = RowRect(RowOf(to));
        guitest::ClickPaneAt(table, host->GetWindow(), Point{SInt16((a.top + a.bottom) / 2), SInt16(a.left + 60)},
                             Point{SInt16((b.top + b.bottom) / 2), SInt16(b.left + 60)});
    }
    void Select(const std::string& shown) {
        const LongPt cell = {RowOf(shown), 0};
        table->SelectCell(&cell, FALSE, TRUE);
    }

    tqtest::SettingsFolder folder;
    guitest::NoticeApplication app;
    UsersHost* host = nullptr;
    CUsersAndGroupsTable* table = nullptr;
    std::vector<std::string> seen;
};

// A user dragged onto a group joins it (a member row below the open
// group); dropped on another user, on a member row or on the user's own
// row, nothing changes.
TEST_F(UsersAndGroupsTable, AUserDraggedOntoAGroupJoinsIt) {
    for (const char* user : {"ann", "bob", "cid"}) ASSERT_NE(List()->AddUser(MakeP(user).data(), ""_p), 0u);
    ASSERT_NE(List()->AddGroup("Staff"_p), 0u);
    ASSERT_TRUE(Db()->AddUserToGroup("ann"_p, "Staff"_p));
    List()->DiscloseGroup(RowOf("Staff") + 1, TRUE);
    Open();
    ASSERT_EQ(Shown(), (Rows{"ann", "bob", "cid", "Administrators", "Staff+", "  ann"}));

    Drag("cid", "Staff+");
    EXPECT_TRUE(Db()->IsGroupMember("cid"_p, "Staff"_p));
    EXPECT_EQ(Shown(), (Rows{"ann", "bob", "cid", "Administrators", "Staff+", "  cid", "  ann"}));

    const Rows before = Shown();
    Drag("bob", "ann");
    Drag("bob", "  cid");
    Drag("bob", "bob");
    EXPECT_FALSE(Db()->IsGroupMember("bob"_p, "Staff"_p));
    EXPECT_EQ(Shown(), before);

    // Onto a closed group: a member, no row.
    Drag("bob", "Administrators");
    EXPECT_TRUE(List()->IsAdministrator("bob"_p));
    EXPECT_EQ(Shown(), before);
}

// The triangle opens and closes a group when released inside it, and only
// then; a press elsewhere on the row selects it.
TEST_F(UsersAndGroupsTable, TheTriangleOpensAndClosesAGroup) {
    ASSERT_NE(List()->AddUser("ann"_p, ""_p), 0u);
    ASSERT_NE(List()->AddGroup("Staff"_p), 0u);
    ASSERT_TRUE(Db()->AddUserToGroup("ann"_p, "Staff"_p));
    Open();
    auto press = [&](const std::string& row, SInt16 dh, SInt16 releaseDv) {
        const Rect cell = RowRect(RowOf(row));
        Rect box;
        CUsersAndGroupsTable::GetTriangleRect(&cell, &box);
        const Point at = {SInt16((box.top + box.bottom) / 2 + 1), SInt16((box.left + box.right) / 2 + dh)};
        guitest::ClickPaneAt(table, host->GetWindow(), at, Point{SInt16(at.v + releaseDv), at.h});
    };
    press("Staff", 0, 60);
    EXPECT_EQ(Shown(), (Rows{"ann", "Administrators", "Staff"})) << "released outside";
    press("Staff", 0, 0);
    EXPECT_EQ(Shown(), (Rows{"ann", "Administrators", "Staff+", "  ann"}));
    EXPECT_FALSE(table->IsAnythingSelected());
    press("Staff+", 0, 0);
    EXPECT_EQ(Shown(), (Rows{"ann", "Administrators", "Staff"}));
    press("Staff", 40, 0);
    EXPECT_EQ(Shown(), (Rows{"ann", "Administrators", "Staff"}));
    EXPECT_TRUE(table->IsEditableSelection());
}

// Remove by the selected row's kind, each after its caution alert: a user
// goes with its member rows, a member row only leaves its group, a group
// goes; Cancel keeps everything. A built-in group is refused with the stop
// alert alone, and so is renaming one.
TEST_F(UsersAndGroupsTable, RemoveAsksByRowKindAndRefusesTheBuiltInGroups) {
    for (const char* user : {"ann", "bob"}) ASSERT_NE(List()->AddUser(MakeP(user).data(), ""_p), 0u);
    ASSERT_NE(List()->AddGroup("Staff"_p), 0u);
    ASSERT_NE(List()->AddGroup("FullTelnetAccess"_p), 0u);
    for (const char* user : {"ann", "bob"}) ASSERT_TRUE(Db()->AddUserToGroup(MakeP(user).data(), "Staff"_p));
    List()->DiscloseGroup(RowOf("Staff") + 1, TRUE);
    Open();
    const Rows all = {"ann", "bob", "Administrators", "FullTelnetAccess", "Staff+", "  bob", "  ann"};
    ASSERT_EQ(Shown(), all);

    guitest::AlertHook alerts({2});
    Select("ann");
    table->DoRemove();
    EXPECT_EQ(Shown(), all) << "cancelled";
    table->DoRemove();
    Select("  bob");
    EXPECT_FALSE(table->IsEditableSelection());
    table->DoRemove();
    EXPECT_EQ(Shown(), (Rows{"bob", "Administrators", "FullTelnetAccess", "Staff+"}));
    EXPECT_NE(Db()->FindUserID("bob"_p), 0u);
    for (const char* group : {"Administrators", "FullTelnetAccess"}) {
        Select(group);
        table->DoRemove();
    }
    Select("Administrators");
    Rows afterRemove;
    Dialogs(
        [&] {
            table->DoEdit();
            Select("Staff+");
            table->DoRemove();
            afterRemove = Shown();
        },
        [&](guitest::DialogScript& d) -> std::vector<guitest::DialogScript::Action> {
            return {Seen(), d.Type(CEditGroupDialog::kNameItem, "Admins"), d.Click(CEditGroupDialog::kOKItem)};
        });
    EXPECT_EQ(afterRemove, (Rows{"bob", "Administrators", "FullTelnetAccess"}));

    struct Expected {
        SInt16 list;
        SInt16 kind;
        std::string message;
    };
    const std::vector<Expected> expected = {
        {7130, 2, "Do you really want to remove the user \xD2" "ann\xD3?"},
        {7130, 2, "Do you really want to remove the user \xD2" "ann\xD3?"},
        {7132, 2, "Do you really want to remove user \xD2" "bob\xD3 from the group \xD2Staff\xD3?"},
        {7140, 0, "The group \xD2" "Administrators\xD3 is built in: it cannot be removed or renamed."},
        {7140, 0, "The group \xD2" "FullTelnetAccess\xD3 is built in: it cannot be removed or renamed."},
        {7140, 0, "The group \xD2" "Administrators\xD3 is built in: it cannot be removed or renamed."},
        {7131, 2, "Do you really want to remove the group \xD2Staff\xD3?"},
    };
    ASSERT_EQ(alerts.alerts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(alerts.alerts[i].list, expected[i].list) << i;
        EXPECT_EQ(alerts.alerts[i].kind, expected[i].kind) << i;
        EXPECT_EQ(alerts.alerts[i].message, expected[i].message) << i;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"group Administrators"}));
}

// New users and groups start as "Unnamed" made unique over both; what the
// dialog confirms is what is added (with the user's password and
// automatic-login addresses), a cancelled dialog adds nothing, and with
// every name up to "Unnamed 998" taken the error -50 is an alert and no
// dialog opens. Editing a user shows the dialog its name, password and
// addresses, and what it confirms replaces them.
TEST_F(UsersAndGroupsTable, NewNamesAreUniqueAndRunningOutIsAnAlert) {
    Open();
    guitest::AlertHook alerts;
    Rows afterNew, afterEdit;
    Dialogs(
        [&] {
            table->DoNewUser();
            table->DoNewGroup();
            table->DoNewUser();
            table->DoNewGroup();
            afterNew = Shown();
            Select("Unnamed 2");
            table->DoEdit();
            Select("eve");
            table->DoEdit();
            afterEdit = Shown();
            for (int n = 1; n <= 998; ++n) {
                const auto name = MakeP("Unnamed " + std::to_string(n));
                if (!List()->NameExists(name.data())) Db()->AddUser(name.data(), ""_p);
            }
            table->DoNewGroup();
        },
        [&](guitest::DialogScript& d) -> std::vector<guitest::DialogScript::Action> {
            using User = CEditUserDialog;
            using Group = CEditGroupDialog;
            return {Seen(), d.Type(User::kPasswordItem, "pw"), d.Click(User::kOKItem),
                    Seen(), d.Click(Group::kOKItem),
                    Seen(), d.Type(User::kAddressesItem, "10.0.0.*"), d.Click(User::kOKItem),
                    Seen(), d.Type(Group::kNameItem, "Ops"), d.Click(Group::kCancelItem),
                    Seen(), d.Type(User::kNameItem, "eve"), d.Type(User::kPasswordItem, "secret"),
                    d.Type(User::kAddressesItem, "192.168.1.*"), d.Click(User::kOKItem),
                    Seen(), d.Click(User::kCancelItem)};
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"user Unnamed//", "group Unnamed 1", "user Unnamed 2//",
                                              "group Unnamed 3", "user Unnamed 2//10.0.0.*",
                                              "user eve/secret/192.168.1.*"}));
    EXPECT_EQ(afterNew, (Rows{"Unnamed", "Unnamed 2", "Administrators", "Unnamed 1"}));
    EXPECT_EQ(afterEdit, (Rows{"eve", "Unnamed", "Administrators", "Unnamed 1"}));
    Str255 text;
    ASSERT_TRUE(List()->GetUserPassword("Unnamed"_p, text));
    EXPECT_EQ(P(text), "pw");
    ASSERT_TRUE(List()->GetUserPassword("eve"_p, text));
    EXPECT_EQ(P(text), "secret");
    ASSERT_TRUE(List()->GetUserGuestList("eve"_p, text));
    EXPECT_EQ(P(text), "192.168.1.*");
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{5000}));
    EXPECT_EQ(alerts.alerts[0].texts[1], "-50");
    EXPECT_EQ(EditorInFront(), nullptr);
}

}  // namespace
