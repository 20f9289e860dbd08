// The device notification window over a real device list and recipient
// list, clicked through the window system as a user would: each check-box
// column writes its event bit into the device's live list, Alt (or
// Ctrl+Shift) sets a whole column and Ctrl a row's status boxes, the
// pop-ups' value tables and the repeat rule, the texts a value shows,
// rows without events dropped when the window closes, the updating flag
// after a write that throws, and the window following its device (renamed,
// gone) and the map's defaults window.
#include "CDeviceUserWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDesktop.h"
#include "CDeviceUserTable.h"
#include "CInterPaneUtil.h"
#include "CMenuBartender.h"
#include "CPopUpMenu.h"
#include "UCollabDestroyer.h"
#include "UResource.h"
#include "XCanvasWindow.h"
#include "support/DialogKit.h"
#include "support/RecipientMap.h"

namespace {

using Table = CCheckboxTable;

class DeviceNotifications : public guitest::RecipientMap {
protected:
    // Rtr1 and Rtr2; the recipients "Day shift", "Night shift" and
    // "Pager" (rows 0 to 2); the map unchanged.
    void OpenMap() {
        day = AddUser("Day shift");
        night = AddUser("Night shift");
        pager = AddUser("Pager");
        Open({"Rtr1", "Rtr2"});
        doc->SetChanged(FALSE);
    }
    CDeviceUserWindow* OpenWindow(CRouter* device) {
        if (device)
            doc->DoEditUsers(device);
        else
            doc->DoEditDefaultUsers();
        CDeviceUserWindow* window = doc->FindDeviceUserWindow(device);
        if (!window) {
            ADD_FAILURE() << "no window";
            return nullptr;
        }
        EXPECT_TRUE(qttest::WaitExposed(Canvas(window)));
        window->GetWindow()->Update();
        return window;
    }
    static XCanvasWindow* Canvas(CDeviceUserWindow* window) {
        return static_cast<XCanvasWindow*>(window->GetWindow()->GetWindowPtr());
    }
    // The row's cell in window coordinates.
    static Rect RowRect(CDeviceUserTable* table, SInt32 row) {
        const LongPt cell = {row, 0};
        LongRect frame;
        table->GetCellRect(&cell, &frame);
        Rect r;
        table->FrameToWindR(&frame, &r);
        return r;
    }
    static Point Middle(const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; }
    static Point BoxPoint(CDeviceUserTable* table, SInt32 row, SInt16 column) {
        const Rect r = RowRect(table, row);
        Rect box;
        Table::GetCheckboxRect(&r, column, &box);
        return Middle(box);
    }
    static Point PopupPoint(CDeviceUserTable* table, SInt32 row, SInt16 popup) {
        const Rect r = RowRect(table, row);
        Rect rect;
        Table::GetPopupRect(&r, popup, &rect);
        return Middle(rect);
    }
    // A click through the window system, then the program's turns until
    // the condition holds.
    bool ClickUntil(CDeviceUserWindow* window, Point at, UInt32 modifiers, const std::function<bool()>& done) {
        qttest::Click(Canvas(window), qttest::kLeft, modifiers, at.h, at.v);
        return WaitFor(done);
    }
    UInt16 Filter(CRouter* device, CUser* user) {
        RUserFilter filter;
        device->GetUserList()->GetUserFilter(user->GetID(), &filter);
        return filter.itsEventFilter;
    }
    std::vector<UInt16> Filters(CRouter* device) {
        return {Filter(device, day), Filter(device, night), Filter(device, pager)};
    }

    CUser* day = nullptr;
    CUser* night = nullptr;
    CUser* pager = nullptr;
};

std::string Text(const unsigned char* p) { return tqtest::P(p); }

// One row per recipient, in name order; each column's box, clicked in
// Night shift's row, adds its bit to that recipient's filter in the
// device's own list (down 1, up 2, alarm 4, warning 8, OK 16, trap 256),
// touches no other row, and marks the map changed. A second click clears
// the bit again.
TEST_F(DeviceNotifications, EachColumnWritesItsBitIntoTheDevicesList) {
    OpenMap();
    CDeviceUserWindow* window = OpenWindow(Device(0));
    ASSERT_NE(window, nullptr);
    CDeviceUserTable* table = window->GetTable();
    ASSERT_EQ(table->GetRowCount(), 3);
    ASSERT_EQ(table->GetUserList(), Device(0)->FindUserList());
    EXPECT_EQ(table->GetUserList()->NthUserID(2), night->GetID());

    const UInt16 bits[] = {1, 2, 4, 8, 16, 256};
    UInt16 expected = 0;
    for (SInt16 column = 0; column < Table::kColumns; ++column) {
        expected = UInt16(expected | bits[column]);
        EXPECT_TRUE(ClickUntil(window, BoxPoint(table, 1, column), 0, [&] { return Filter(Device(0), night) == expected; }))
            << "column " << column << ": " << Filter(Device(0), night);
        EXPECT_TRUE(table->GetCheckbox(1, column));
    }
    EXPECT_EQ(Filters(Device(0)), (std::vector<UInt16>{0, 0x11F, 0}));
    EXPECT_EQ(Subscription(Device(1), night->GetID()), "-");
    EXPECT_TRUE(doc->GetChanged());
    EXPECT_TRUE(ClickUntil(window, BoxPoint(table, 1, 0), 0, [&] { return Filter(Device(0), night) == 0x11E; }));
}

// Alt (Option) on a box gives the whole column the inverse of that row's
// box, and so does Ctrl+Shift; Ctrl alone gives the row's five status
// boxes the inverse of the clicked one and leaves Trap as it was.
TEST_F(DeviceNotifications, AltOrCtrlShiftSetsTheColumnAndCtrlTheRowsStatusBoxes) {
    OpenMap();
    CDeviceUserWindow* window = OpenWindow(Device(0));
    ASSERT_NE(window, nullptr);
    CDeviceUserTable* table = window->GetTable();
    table->SetCheckbox(2, 5, TRUE);
    table->SetCheckbox(1, 0, TRUE);
    struct Case {
        const char* gesture;
        UInt32 modifiers;
        SInt32 row;
        SInt16 column;
        std::vector<UInt16> filters;
    };
    const Case cases[] = {
        {"Alt on an empty Down box", qttest::kAlt, 0, 0, {1, 1, 256 | 1}},
        {"Ctrl+Shift on a set Down box", qttest::kCtrl | qttest::kShift, 2, 0, {0, 0, 256}},
        {"Ctrl on an empty Alarm box", qttest::kCtrl, 2, 2, {0, 0, 256 | 31}},
        {"Ctrl on a set Up box", qttest::kCtrl, 2, 1, {0, 0, 256}},
        {"Alt on an empty Trap box", qttest::kAlt, 0, 5, {256, 256, 256}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ClickUntil(window, BoxPoint(table, c.row, c.column), c.modifiers,
                               [&] { return Filters(Device(0)) == c.filters; }))
            << c.gesture;
}

// The Repeat pop-up of a row without repeats offers menu 513 with "Never"
// current; the first interval chosen makes the row repeat for ever ("∞"),
// "Never" afterwards gives count 0 ("-"), and the Count pop-up then takes
// no click. Alt on the Delay pop-up sets every row's delay.
TEST_F(DeviceNotifications, RepeatsSetTheCountAndAltSetsEveryRowsDelay) {
    OpenMap();
    CDeviceUserWindow* window = OpenWindow(Device(0));
    ASSERT_NE(window, nullptr);
    CDeviceUserTable* table = window->GetTable();
    CDeviceUserList* list = Device(0)->GetUserList();

    qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyReturn});
    EXPECT_TRUE(ClickUntil(window, PopupPoint(table, 0, Table::kRetryPopup), 0, [&] { return list->NthUserRetry(1) == 5; }));
    EXPECT_EQ(qttest::AnsweredMenuCurrent(), "Never");
    const std::vector<std::string> offered = qttest::AnsweredMenuItems();
    ASSERT_EQ(offered.size(), 18u);
    EXPECT_EQ(offered[1], "5 Seconds");
    EXPECT_EQ(offered.back(), "12 Hours");
    EXPECT_EQ(list->NthUserCount(1), Table::kCountForever);
    Str255 text;
    Table::GetCountText(table->GetRetryCount(0), text);
    EXPECT_EQ(Text(text), "\xB0");

    qttest::AnswerNextMenuByKeys({qttest::kKeyUp, qttest::kKeyReturn});
    EXPECT_TRUE(ClickUntil(window, PopupPoint(table, 0, Table::kRetryPopup), 0, [&] { return list->NthUserRetry(1) == 0; }));
    EXPECT_EQ(qttest::AnsweredMenuCurrent(), "5 Seconds");
    EXPECT_EQ(list->NthUserCount(1), 0);
    Table::GetCountText(table->GetRetryCount(0), text);
    EXPECT_EQ(Text(text), "-");
    // A press on the Count pop-up, in the table's drawing coordinates as
    // its DoClick hands it on, is not the pop-up's.
    const LongPt cell = {0, 0};
    LongRect frame;
    table->GetCellRect(&cell, &frame);
    Rect cellRect, countQD;
    table->FrameToQDR(&frame, &cellRect);
    Table::GetPopupRect(&cellRect, Table::kCountPopup, &countQD);
    EXPECT_FALSE(table->TrackClickInCell(Middle(countQD), &cell, &cellRect, 0));

    qttest::AnswerNextMenuByKeys({qttest::kKeyDown, qttest::kKeyReturn});
    EXPECT_TRUE(ClickUntil(window, PopupPoint(table, 1, Table::kDelayPopup), qttest::kAlt, [&] {
        return list->NthUserDelay(1) == 60 && list->NthUserDelay(2) == 60 && list->NthUserDelay(3) == 60;
    }));
    EXPECT_EQ(qttest::AnsweredMenuCurrent(), "None");
}

// The value tables of menus 511, 513 and 512, item by item, and what a
// value shows: a Delay or Repeat no item has is "<Error>".
TEST_F(DeviceNotifications, ThePopupsValuesAndTheirTexts) {
    auto values = [](SInt16 menu) {
        std::vector<UInt32> out;
        SInt32 value = 0;
        MenuHandle m = CPopUpMenu::LoadPopUpMenu(menu);
        for (SInt16 item = 1; item <= SInt16(m->items.size()); ++item)
            if (m->items[size_t(item - 1)].text != "-" && UResource::TCLMenuItemToValue(menu, item, &value))
                out.push_back(UInt32(value));
        DisposeMenu(m);
        return out;
    };
    std::vector<UInt32> delays = {0};
    for (UInt32 m = 1; m <= 9; ++m) delays.push_back(m * 60);
    for (UInt32 m = 10; m <= 55; m += 5) delays.push_back(m * 60);
    for (UInt32 h : {1, 2, 3, 4, 5, 6, 12, 18, 24}) delays.push_back(h * 3600);
    EXPECT_EQ(values(Table::kDelayMenuID), delays);
    EXPECT_EQ(values(Table::kRetryMenuID), (std::vector<UInt32>{0, 5, 10, 20, 30, 60, 120, 180, 240, 300, 600, 1800,
                                                                3600, 7200, 10800, 14400, 18000, 43200}));
    EXPECT_EQ(values(Table::kCountMenuID), (std::vector<UInt32>{65535, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));

    struct Case {
        char kind;
        UInt32 value;
        const char* shown;
    };
    const Case cases[] = {{'d', 0, "None"},        {'d', 60, "1 Minute"},     {'d', 3300, "55 Minutes"},
                          {'d', 86400, "24 Hours"}, {'d', 61, "<Error>"},      {'r', 0, "Never"},
                          {'r', 43200, "12 Hours"}, {'r', 7, "<Error>"},       {'c', 65535, "\xB0"},
                          {'c', 0, "-"},            {'c', 7, "7"}};
    for (const Case& c : cases) {
        Str255 text;
        if (c.kind == 'd') Table::GetDelayText(c.value, text);
        if (c.kind == 'r') Table::GetRetryText(UInt16(c.value), text);
        if (c.kind == 'c') Table::GetCountText(UInt16(c.value), text);
        EXPECT_EQ(Text(text), c.shown) << c.kind << " " << c.value;
    }
}

// Closing the window drops the rows of recipients who were given no
// events; reopening shows every recipient again, the events kept.
TEST_F(DeviceNotifications, ClosingDropsEmptyRowsAndReopeningShowsEveryone) {
    OpenMap();
    CDeviceUserWindow* window = OpenWindow(Device(0));
    ASSERT_NE(window, nullptr);
    CDeviceUserList* list = Device(0)->GetUserList();
    EXPECT_EQ(list->GetNumUsers(), 3);
    EXPECT_TRUE(ClickUntil(window, BoxPoint(window->GetTable(), 1, 3), 0, [&] { return Filter(Device(0), night) == 8; }));
    window->CloseWind(window->GetWindow());
    ASSERT_EQ(doc->FindDeviceUserWindow(Device(0)), nullptr);
    ASSERT_EQ(list->GetNumUsers(), 1);
    EXPECT_EQ(list->NthUserID(1), night->GetID());
    EXPECT_FALSE(list->IsSynchronized());

    window = OpenWindow(Device(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTable()->GetRowCount(), 3);
    EXPECT_TRUE(window->GetTable()->GetCheckbox(1, 3));
    // A recipient added while the window is open gets a row.
    AddUser("Evening");
    EXPECT_EQ(window->GetTable()->GetRowCount(), 4);
}

// A dependent of the list that throws on the replace broadcast: the write
// fails, and the table's updating flag is clear again afterwards.
TEST_F(DeviceNotifications, TheUpdatingFlagIsClearedWhenAWriteThrows) {
    struct Thrower : CCollaborator {
        void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
            if (reason == kArrayItemReplaced) XThrow(kErrParam);
        }

    protected:
        ~Thrower() override = default;
    };
    OpenMap();
    CDeviceUserWindow* window = OpenWindow(Device(0));
    ASSERT_NE(window, nullptr);
    CDeviceUserTable* table = window->GetTable();
    auto* thrower = New<Thrower>(&Thrower::ICollaborator);
    thrower->DependUpon(table->GetUserList());
    EXPECT_XTHROW(table->SetCheckbox(0, 0, TRUE), kErrParam);
    EXPECT_FALSE(table->IsUpdating());
    thrower->Dispose();
    table->SetCheckbox(0, 1, TRUE);
    EXPECT_FALSE(table->IsUpdating());
    EXPECT_EQ(Filter(Device(0), day), 3);
}

// Renamed, the device retitles its window, the line naming it and its
// Windows menu entry; removed from the map, it leaves the window without
// a device at once, and the window goes at the next server-core poll.
TEST_F(DeviceNotifications, TheWindowFollowsItsDeviceAndEndsAfterIt) {
    OpenMap();
    CDeviceUserWindow* window = OpenWindow(Device(1));
    ASSERT_NE(window, nullptr);
    Str255 text;
    window->GetWindow()->GetTitle(text);
    EXPECT_EQ(Text(text), "Rtr2 Settings");
    CRouter* device = Device(1);
    device->SetUserDefinedName("Core"_p);
    window->GetWindow()->GetTitle(text);
    EXPECT_EQ(Text(text), "Core Settings");
    window->GetItemText(CDeviceUserWindow::kForItem, text);
    EXPECT_EQ(Text(text), "Notification settings for \xD2" "Core\xD3");

    guitest::AlertHook alerts;
    pane->RemoveDevices({device});
    EXPECT_TRUE(CObject::IsCObject(window));
    EXPECT_EQ(window->GetRouter(), nullptr);
    EXPECT_EQ(window->GetTable()->GetRowCount(), 0);
    EXPECT_TRUE(UCollabDestroyer::HasPending());
    UCollabDestroyer::Poll();
    EXPECT_EQ(doc->FindDeviceUserWindow(device), nullptr);
    EXPECT_EQ(doc->FindDeviceUserWindow(nullptr), nullptr);
}

// Attach Notification (7025) is enabled with a device selected and opens
// the window of each selected device. One window per device: asked
// again, the open one comes to the front. Default Notification (7026)
// opens the map's defaults window, whose boxes a device added afterwards
// takes over.
TEST_F(DeviceNotifications, OneWindowPerDeviceAndTheMapsDefaults) {
    OpenMap();
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdEditUsers));
    pane->SelectVertex(devices[0], FALSE);
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdEditUsers));
    pane->DoCommand(CInterPaneUtil::cmdEditUsers);
    CDeviceUserWindow* first = doc->FindDeviceUserWindow(Device(0));
    ASSERT_NE(first, nullptr);
    doc->DoEditUsers(Device(1));
    doc->DoEditUsers(Device(0));
    EXPECT_EQ(doc->FindDeviceUserWindow(Device(0)), first);
    EXPECT_EQ(gDesktop->GetTopWindow(), first->GetWindow());

    EXPECT_TRUE(Enabled(CTQDoc::cmdDefaultNotification));
    doc->DoCommand(CTQDoc::cmdDefaultNotification);
    CDeviceUserWindow* defaults = doc->FindDeviceUserWindow(nullptr);
    ASSERT_NE(defaults, nullptr);
    EXPECT_NE(defaults, first);
    EXPECT_EQ(defaults->GetUserList(), doc->GetInternet()->GetDefaultUserList());
    Str255 text;
    defaults->GetWindow()->GetTitle(text);
    EXPECT_EQ(Text(text), "Default Notification");
    defaults->GetItemText(CDeviceUserWindow::kForItem, text);
    EXPECT_EQ(Text(text), "Notification settings for new devices.");
    EXPECT_TRUE(qttest::WaitExposed(Canvas(defaults)));
    defaults->GetWindow()->Update();
    EXPECT_TRUE(ClickUntil(defaults, BoxPoint(defaults->GetTable(), 1, 0), 0, [&] {
        RUserFilter f;
        return defaults->GetUserList()->GetUserFilter(night->GetID(), &f) && f.itsEventFilter == 1;
    }));
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress("10.2.0.9"_p, &error));
    CRouter* added = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
    EXPECT_EQ(Subscription(added, night->GetID()), "1/0/0/0");
}

}  // namespace
