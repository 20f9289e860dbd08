// The notification list window over the real recipient list and a map
// whose devices subscribe to recipients: Add and Cancel, Duplicate (the
// copy's name and subscriptions, taken back on Cancel), Remove with its
// alert, the buttons by selection, the check box, the keys, the stored
// place and the application's command. The settings dialog is the real
// one, run by the dialog kit, and so is the responsibility window that
// Show Responsibilities opens.
#include "CUserListWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDeviceList.h"
#include "CDeviceUserList.h"
#include "CInternetDispatcher.h"
#include "CNotifySettingsDialog.h"
#include "CNotifyUserList.h"
#include "CResponsibilityWindow.h"
#include "CUser.h"
#include "CUserListTable.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "CDesktop.h"
#include "CWindow.h"
#include "support/DialogKit.h"
#include "support/RecipientMap.h"
#include "support/TableClicks.h"

namespace {

// The notification settings dialog in front (NULL while there is none).
CNotifySettingsDialog* FrontSettings() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CNotifySettingsDialog*>(window->GetSupervisor()) : nullptr;
}

// What the settings dialog shows as it opens: the name, and whether it
// offers Show Responsibilities (not for a recipient being added).
struct SettingsSeen {
    std::string name;
    bool responsibilities = false;
};

// The responsibility window in front, once it shows (NULL before).
CResponsibilityWindow* FrontResponsibilities() {
    CWindow* front = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return front ? dynamic_cast<CResponsibilityWindow*>(front->GetSupervisor()) : nullptr;
}

class NotificationList : public guitest::RecipientMap {
protected:
    void CloseWindows() override {
        CUserListWindow::DisposeUserListWindow();
        CObject::ForgetCObject(&window);
    }
    // The map's devices Rtr1 to Rtr3 and the recipients "Day shift" and
    // "Night shift": Rtr1 and Rtr3 send "Night shift" their events
    // (different filters), Rtr2 only "Day shift".
    void OpenWindowOverMap() {
        day = AddUser("Day shift");
        night = AddUser("Night shift");
        Open({"Rtr1", "Rtr2", "Rtr3"});
        ASSERT_EQ(gDeviceList->GetNumItems(), 3);
        Device(0)->GetUserList()->SetUserFilter(night->GetID(), RUserFilter{1 | 2, 60, 0, 3});
        Device(1)->GetUserList()->SetUserFilter(day->GetID(), RUserFilter{1, 0, 30, 0});
        Device(2)->GetUserList()->SetUserFilter(night->GetID(), RUserFilter{4, 0, 0, 0});
        MakeWindow();
    }
    void MakeWindow() {
        window = New<CUserListWindow>(&CUserListWindow::IUserListWindow, static_cast<CDirectorOwner*>(app));
        table = window->GetUserTable();
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (SInt32 row = 0; row < table->GetRowCount(); ++row) {
            Str255 name;
            table->GetRowUser(row)->GetName(name);
            rows.push_back(tqtest::P(name));
        }
        return rows;
    }
    void Select(CUser* user) { table->SetSelectedUser(user); }
    std::string Selected() {
        CUser* user = table->GetSelectedUser();
        if (!user) return "";
        Str255 name;
        user->GetName(name);
        return tqtest::P(name);
    }
    bool ButtonEnabled(SInt16 item) {
        CView* button = window->GetWindow()->FindViewByID(item);
        return button != nullptr && button->IsActive();
    }
    // The recipient's subscription on each device ("-" for none).
    std::vector<std::string> Subscriptions(UInt32 id) {
        std::vector<std::string> out;
        for (int n = 0; n < 3; ++n) {
            CDeviceUserList* list = Device(n)->FindUserList();
            RUserFilter filter;
            if (!list || !list->GetUserFilter(id, &filter)) {
                out.push_back("-");
                continue;
            }
            out.push_back(std::to_string(filter.itsEventFilter) + "/" + std::to_string(filter.itsRepeatInterval) +
                          "/" + std::to_string(filter.itsDelay) + "/" + std::to_string(filter.itsRepeatCount));
        }
        return out;
    }

    CUserListWindow* window = nullptr;
    CUserListTable* table = nullptr;
    CUser* day = nullptr;
    CUser* night = nullptr;

    // Runs the commands under the dialog kit, each settings dialog they
    // open answered by the actions (the application's loop runs once a
    // test).
    void WithSettingsDialogs(std::function<void()> commands, std::vector<guitest::DialogScript::Action> actions) {
        guitest::DialogScript script([]() -> CDialogDirector* { return FrontSettings(); });
        script.Run(app, [&] {
            commands();
            doc->SetChanged(FALSE);
        }, std::move(actions));
    }
    // As WithSettingsDialogs, the responsibility window the commands open
    // answered too (its title recorded, then Done).
    void WithSettingsAndResponsibilities(std::function<void()> commands,
                                         std::vector<guitest::DialogScript::Action> actions) {
        guitest::DialogScript script([]() -> CDialogDirector* {
            if (CDialogDirector* d = FrontSettings()) return d;
            return FrontResponsibilities();
        });
        script.Run(app, [&] {
            commands();
            doc->SetChanged(FALSE);
        }, std::move(actions));
    }
    guitest::DialogScript::Action Responsibilities(std::vector<std::string>* titles) {
        return [titles] {
            CResponsibilityWindow* front = FrontResponsibilities();
            if (!front) {
                ADD_FAILURE() << "the settings dialog opened instead of the responsibilities";
                FrontSettings()->DoCommand(CDialogDirector::cmdCancel);
                return;
            }
            Str255 title;
            front->GetWindow()->GetTitle(title);
            titles->push_back(tqtest::P(title));
            front->SimulateClick(CResponsibilityWindow::cmdDone);
        };
    }
    guitest::DialogScript::Action Seen(std::vector<SettingsSeen>* seen) {
        return [seen] {
            CNotifySettingsDialog* d = FrontSettings();
            Str255 name;
            d->GetItemText(CNotifySettingsDialog::kNameItem, name);
            seen->push_back({tqtest::P(name), d->FindViewByID(CNotifySettingsDialog::kResponsibilitiesItem)->IsVisible() != 0});
        };
    }
    // OK or Cancel, by its command.
    static guitest::DialogScript::Action Press(SInt32 command) {
        return [command] { FrontSettings()->SimulateClick(command); };
    }
    static guitest::DialogScript::Action Rename(const char* name) {
        return [name] { FrontSettings()->SetItemText(CNotifySettingsDialog::kNameItem, tqtest::MakeP(name).data()); };
    }
};

// Add: the dialog sees a new recipient "New User"; cancelled, the list is
// as it was; confirmed (renamed in the dialog), the recipient is added in
// its place by name and selected.
TEST_F(NotificationList, AddThenCancelChangesNothingAndConfirmedAddsAndSelects) {
    OpenWindowOverMap();
    Select(night);
    std::vector<SettingsSeen> seen;
    std::vector<std::string> rowsAfterCancel;
    std::string selectedAfterCancel;
    WithSettingsDialogs(
        [&] {
            window->DoCommand(CUserListWindow::cmdAddUser);
            rowsAfterCancel = Rows();
            selectedAfterCancel = Selected();
            window->DoCommand(CUserListWindow::cmdAddUser);
        },
        {Seen(&seen), Press(CDialogDirector::cmdCancel), Seen(&seen), Rename("Evening"),
         Press(CDialogDirector::cmdOK)});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "New User");
    EXPECT_FALSE(seen[0].responsibilities) << "a recipient being added";
    EXPECT_EQ(rowsAfterCancel, (std::vector<std::string>{"Day shift", "Night shift"}));
    EXPECT_EQ(users->GetNumItems(), 3);
    EXPECT_EQ(selectedAfterCancel, "Night shift");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Day shift", "Evening", "Night shift"}));
    EXPECT_EQ(Selected(), "Evening");
}

// Duplicating "Night shift" twice gives "Night shift copy" and "Night
// shift copy1", each with Night shift's subscriptions on the devices that
// have them (already there while the dialog runs). A third duplicate
// cancelled goes again with its subscriptions, also from a device whose
// list an editor keeps with one row per recipient.
TEST_F(NotificationList, DuplicateCopiesSubscriptionsAndCancelTakesTheCopyAndThemBack) {
    OpenWindowOverMap();
    const std::vector<std::string> nightSubs = {"3/60/0/3", "-", "4/0/0/0"};
    ASSERT_EQ(Subscriptions(night->GetID()), nightSubs);
    std::vector<SettingsSeen> dialogs;
    std::vector<std::vector<std::string>> seen;
    UInt32 gone = 0;
    // The copy's subscriptions while its dialog runs (found by the name
    // the dialog shows).
    auto copySubscriptions = [&] {
        Str255 name;
        FrontSettings()->GetItemText(CNotifySettingsDialog::kNameItem, name);
        CUser* copy = users->FindUserByName(name);
        gone = copy ? copy->GetID() : 0;
        seen.push_back(copy ? Subscriptions(copy->GetID()) : std::vector<std::string>{});
    };
    // The map goes with the application's loop: what it holds is read
    // while the loop runs.
    WithSettingsDialogs(
        [&] {
            for (int i = 0; i < 2; ++i) {
                Select(night);
                window->DoCommand(CUserListWindow::cmdDuplicateUser);
            }
            EXPECT_EQ(Rows(),
                      (std::vector<std::string>{"Day shift", "Night shift", "Night shift copy", "Night shift copy1"}));
            EXPECT_EQ(Selected(), "Night shift copy1");
            for (const char* name : {"Night shift copy", "Night shift copy1"})
                EXPECT_EQ(Subscriptions(users->FindUserByName(tqtest::MakeP(name).data())->GetID()), nightSubs)
                    << name;
            EXPECT_EQ(Subscriptions(day->GetID()), (std::vector<std::string>{"-", "1/0/30/0", "-"}));
            EXPECT_TRUE(doc->GetChanged());

            // Rtr3's list is shown by an editor: one row per recipient.
            Device(2)->GetUserList()->SynchronizeUserList();
            Select(night);
            window->DoCommand(CUserListWindow::cmdDuplicateUser);
            ASSERT_NE(gone, 0u);
            EXPECT_EQ(users->FindUserByID(gone), nullptr);
            EXPECT_EQ(Rows(),
                      (std::vector<std::string>{"Day shift", "Night shift", "Night shift copy", "Night shift copy1"}));
            for (int n = 0; n < 3; ++n) {
                CDeviceUserList* list = Device(n)->FindUserList();
                EXPECT_EQ(list ? list->FindUser(gone) : 0, 0) << "Rtr" << n + 1 << " keeps the cancelled copy's id";
            }
            EXPECT_EQ(Subscriptions(night->GetID()), nightSubs);
            Device(2)->GetUserList()->RemoveUnnecessaryUsers();
        },
        {Seen(&dialogs), copySubscriptions, Press(CDialogDirector::cmdOK), Seen(&dialogs), copySubscriptions,
         Press(CDialogDirector::cmdOK), Seen(&dialogs), copySubscriptions,
         Press(CDialogDirector::cmdCancel)});
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_TRUE(dialogs[0].responsibilities) << "a copy is not being added";
    EXPECT_EQ(dialogs[2].name, "Night shift copy2");
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{nightSubs, nightSubs, nightSubs}));
}

// With nothing selected Edit, Duplicate, Remove and Show Responsibilities
// are disabled and their commands (and keys) do nothing; a selection
// enables them, and Show Responsibilities opens the selected recipient's
// window. Without a list of the maps' devices, its button stays disabled.
TEST_F(NotificationList, TheButtonsFollowTheSelectionAndTheDialogsThereAre) {
    OpenWindowOverMap();
    window->ShowUserListWindow();
    using W = CUserListWindow;
    const SInt16 items[] = {W::kAddItem, W::kEditItem, W::kDuplicateItem, W::kRemoveItem, W::kResponsibilitiesItem};
    auto states = [&] {
        std::vector<bool> on;
        for (SInt16 item : items) on.push_back(ButtonEnabled(item));
        return on;
    };
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false, false}));
    guitest::AlertHook alerts;
    for (SInt32 command : {W::cmdEditUser, W::cmdDuplicateUser, W::cmdRemoveUser, W::cmdShowResponsibilities,
                           W::cmdUserDoubleClick})
        window->DoCommand(command);
    table->DoKeyDown(8, 0x33, nullptr);
    table->DoKeyDown(13, 0x24, nullptr);
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(FrontSettings(), nullptr);
    EXPECT_EQ(FrontResponsibilities(), nullptr);
    EXPECT_EQ(users->GetNumItems(), 2);

    Select(day);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true}));
    std::vector<std::string> shown;
    WithSettingsAndResponsibilities([&] { window->DoCommand(W::cmdShowResponsibilities); },
                                    {Responsibilities(&shown)});
    EXPECT_EQ(shown, (std::vector<std::string>{"Day shift"}));

    CDeviceList* devices = std::exchange(gDeviceList, nullptr);
    window->UpdateButtons();
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, false}));
    gDeviceList = devices;
    table->DeselectAll(TRUE);
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false, false}));
}

// Backspace clicks Remove: the caution alert 7110 names the recipient;
// Cancel keeps it, Remove takes it from the list. Return (the double
// click) edits the selected recipient; confirmed it is re-sorted after a
// rename and stays selected. With Option held it shows the
// responsibilities instead.
TEST_F(NotificationList, KeysRemoveAfterTheAlertAndEditTheSelection) {
    OpenWindowOverMap();
    Select(day);
    guitest::AlertHook alerts({2, 1});
    table->DoKeyDown(8, 0x33, nullptr);
    ASSERT_EQ(alerts.Lists(), (std::vector<SInt16>{CUserListWindow::kRemoveUserAlert}));
    EXPECT_EQ(alerts.alerts[0].message, "Do you really want to remove \xD2" "Day shift\xD3 from the Notification List?");
    EXPECT_EQ(alerts.alerts[0].kind, 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Day shift", "Night shift"}));
    table->DoKeyDown(8, 0x33, nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Night shift"}));
    EXPECT_EQ(users->FindUserByName("Day shift"_p), nullptr);

    AddUser("Alpha");
    Select(night);
    window->ShowUserListWindow();
    auto* canvas = static_cast<XCanvasWindow*>(window->GetWindow()->GetWindowPtr());
    ASSERT_TRUE(qttest::WaitExposed(canvas));
    std::vector<SettingsSeen> seen;
    std::vector<std::string> rows, shown;
    std::string selected;
    // Return edits; then, with Option (Alt) held, the double click shows
    // the responsibilities instead (the application's loop runs once a
    // test: one script answers both).
    WithSettingsAndResponsibilities(
        [&] {
            table->DoKeyDown(13, 0x24, nullptr);
            rows = Rows();
            selected = Selected();
            constexpr SInt32 kQtAltKey = 0x01000023;
            qttest::KeyPress(canvas, kQtAltKey, qttest::kAlt);
            window->DoCommand(CUserListWindow::cmdUserDoubleClick);
            qttest::KeyRelease(canvas, kQtAltKey, 0);
        },
        {Seen(&seen), Rename("Able"), Press(CDialogDirector::cmdOK), Responsibilities(&shown)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "Night shift");
    EXPECT_TRUE(seen[0].responsibilities);
    EXPECT_EQ(rows, (std::vector<std::string>{"Able", "Alpha"}));
    EXPECT_EQ(selected, "Able");
    EXPECT_EQ(shown, (std::vector<std::string>{"Able"}));
}

// A click in a row's check box toggles that recipient's enabled state
// only when released inside, and leaves the selection alone.
TEST_F(NotificationList, TheCheckBoxTogglesOnlyItsRecipient) {
    OpenWindowOverMap();
    window->ShowUserListWindow();
    auto* canvas = static_cast<XCanvasWindow*>(window->GetWindow()->GetWindowPtr());
    ASSERT_TRUE(qttest::WaitExposed(canvas));
    window->GetWindow()->Update();
    Select(day);
    auto boxOf = [&](SInt32 row) {
        LongPt cell = {row, 0};
        LongRect frame;
        table->GetCellRect(&cell, &frame);
        Rect r, box;
        table->FrameToWindR(&frame, &r);
        CUserListTable::GetCheckboxRect(&r, &box);
        return box;
    };
    auto click = [&](Point press, Point release) { guitest::ClickPaneAt(table, window->GetWindow(), press, release); };
    auto middle = [](const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; };
    ASSERT_TRUE(day->GetScheduleAlive());
    ASSERT_TRUE(night->GetScheduleAlive());
    const Rect box = boxOf(1);
    click(middle(box), Point{SInt16(box.top + 40), SInt16(box.left - 200)});
    EXPECT_TRUE(night->GetScheduleAlive()) << "released outside";
    click(middle(box), middle(box));
    EXPECT_FALSE(night->GetScheduleAlive());
    EXPECT_TRUE(day->GetScheduleAlive());
    EXPECT_EQ(Selected(), "Day shift");
    EXPECT_TRUE(users->IsDirty());
    click(middle(box), middle(box));
    EXPECT_TRUE(night->GetScheduleAlive());
}

// Open at quit, the window comes back at its place; closed during the
// run, it stays closed next time. The rectangle is stored as four 16-bit
// numbers, high byte first. The application's Notification List command
// shows the window made at start-up.
TEST_F(NotificationList, TheWindowReopensAtItsPlaceOnlyWhenOpenAtQuit) {
    tqtest::MemoryPrefs store;
    OpenWindowOverMap();
    window->ShowUserListWindow();
    const Rect place = {120, 90, 420, 530};
    window->GetWindow()->SetContentRect(&place);
    EXPECT_TRUE(window->Close(TRUE));
    EXPECT_FALSE(window->IsVisible());
    window->SavePrefSettings();
    unsigned char bytes[8];
    for (int i = 0; i < 4; ++i) PutBE16(bytes + 2 * i, UInt16((&place.top)[i]));
    EXPECT_EQ(store.itsBlocks[CUserListWindow::kPrefWindowRect], std::string(reinterpret_cast<char*>(bytes), 8));
    EXPECT_TRUE(store.GetPrefBoolean(CUserListWindow::kPrefWasOpen));
    CObject::ForgetCObject(&window);

    MakeWindow();
    EXPECT_TRUE(window->IsVisible());
    Rect again;
    window->GetWindow()->GetContentRect(&again);
    EXPECT_EQ(std::vector<SInt16>({again.top, again.left, again.bottom, again.right}),
              std::vector<SInt16>({place.top, place.left, place.bottom, place.right}));
    window->CloseWind(window->GetWindow());
    EXPECT_FALSE(window->IsVisible());
    window->Close(TRUE);
    window->SavePrefSettings();
    EXPECT_FALSE(store.GetPrefBoolean(CUserListWindow::kPrefWasOpen));
    CObject::ForgetCObject(&window);

    CUserListWindow::InitUserListWindow(app);
    ASSERT_NE(gUserListWindow, nullptr);
    EXPECT_FALSE(gUserListWindow->IsVisible());
    EXPECT_TRUE(Enabled(CUserListWindow::kCmdNotificationList));
    app->DoCommand(CUserListWindow::kCmdNotificationList);
    EXPECT_TRUE(gUserListWindow->IsVisible());
}

}  // namespace

namespace {

// Every delivery method, enabled and not, has its icon among the
// program's resources: each row draws it (a missing one would throw out
// of the drawing) in its square, and the enabled ones show their check.
TEST_F(NotificationList, EveryMethodsIconIsDrawnInItsRow) {
    MakeWindow();
    for (SInt16 method = CUser::kMethodEmail; method <= CUser::kLastNotifyMethod; ++method)
        for (bool alive : {true, false}) {
            CUser* user = users->NewUser(tqtest::MakeP(tqtest::Cat("R", std::to_string(method), alive ? "a" : "b")).data());
            user->SetNotifyMethod(method);
            user->SetScheduleAlive(alive);
            users->AddUser(user);
        }
    const Rect place = {60, 60, 60 + 420, 60 + 440};
    window->GetWindow()->SetContentRect(&place);
    window->ShowUserListWindow();
    auto* canvas = static_cast<XCanvasWindow*>(window->GetWindow()->GetWindowPtr());
    ASSERT_TRUE(qttest::WaitExposed(canvas));
    window->GetWindow()->Update();
    auto dark = [&](const Rect& r) {
        int count = 0;
        for (SInt16 v = r.top; v < r.bottom; ++v)
            for (SInt16 h = r.left; h < r.right; ++h) {
                const RGBColor c = qttest::ShownPixel(canvas, h, v);
                if (c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000) ++count;
            }
        return count;
    };
    ASSERT_EQ(table->GetRowCount(), 16);
    for (SInt32 row = 0; row < 16; ++row) {
        LongPt cell = {row, 0};
        LongRect frame;
        table->GetCellRect(&cell, &frame);
        Rect r, icon, box;
        table->FrameToWindR(&frame, &r);
        CUserListTable::GetIconRect(&r, &icon);
        CUserListTable::GetCheckboxRect(&r, &box);
        const Rect inside = {SInt16(box.top + 2), SInt16(box.left + 2), SInt16(box.bottom - 2), SInt16(box.right - 2)};
        EXPECT_GT(dark(icon), 8) << "row " << row;
        if (table->GetRowUser(row)->GetScheduleAlive())
            EXPECT_GT(dark(inside), 2) << "row " << row << " shows no check";
        else
            EXPECT_EQ(dark(inside), 0) << "row " << row << " shows a check";
    }
}

}  // namespace
