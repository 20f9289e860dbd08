// The responsibility window over two open maps and a real recipient list,
// run modally by the dialog kit: the rows are the devices of every map (or
// of the one chosen) by name, a recipient without an item on a device
// shows an empty row, a box ticked makes the item and cleared removes it,
// Alt sets a whole column, the recipient pop-up changes the title and the
// values, and "Done" keeps the window's place, through preference 1401
// across a restart of the preference store.
#include "CResponsibilityWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDesktop.h"
#include "CPopUpControl.h"
#include "CResponsibilityTable.h"
#include "XCanvasWindow.h"
#include "support/DialogKit.h"
#include "support/RecipientMap.h"
#include "support/SettingsFolder.h"

namespace {

using Table = CCheckboxTable;

CResponsibilityWindow* Front() {
    CWindow* window = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return window ? dynamic_cast<CResponsibilityWindow*>(window->GetSupervisor()) : nullptr;
}

std::string Text(const unsigned char* p) { return tqtest::P(p); }

class Responsibilities : public guitest::RecipientMap {
protected:
    void SetUp() override {
        RecipientMap::SetUp();
        CResponsibilityWindow::cPreferredPos = Rect{0, 0, 0, 0};
    }
    void TearDown() override {
        CResponsibilityWindow::cPreferredPos = Rect{0, 0, 0, 0};
        RecipientMap::TearDown();
    }
    // Two maps: "Rtr1" and "Rtr2" in the first, "Zed" and "Alpha" in the
    // second (each device named so); recipients "Day shift" and "Night
    // shift". Night shift hears of Rtr1's down and alarm events after 2
    // minutes, every 5 minutes, 3 times; Day shift of Rtr2's trap.
    void OpenMaps() {
        day = AddUser("Day shift");
        night = AddUser("Night shift");
        Open({"Rtr1", "Rtr2"});
        first = doc;
        Open({"Zed", "Alpha"});
        second = doc;
        const char* names[] = {"Rtr1", "Rtr2", "Zed", "Alpha"};
        for (int n = 0; n < 4; ++n) Device(n)->SetUserDefinedName(tqtest::MakeP(names[n]).data());
        Device(0)->GetUserList()->SetUserFilter(night->GetID(), RUserFilter{1 | 4, 300, 120, 3});
        Device(1)->GetUserList()->SetUserFilter(day->GetID(), RUserFilter{256, 0, 0, 0});
        first->SetChanged(FALSE);
        second->SetChanged(FALSE);
    }
    // The window for Night shift until it ends; the maps it changed are
    // then marked unchanged, so the program's quit asks nothing.
    void ShowForNight() {
        CResponsibilityWindow::ShowResponsibilityWindow(night);
        first->SetChanged(FALSE);
        second->SetChanged(FALSE);
    }
    static CResponsibilityTable* ShownTable() { return Front() ? Front()->GetTable() : nullptr; }
    // "name: boxes delay repeat count" for each row, the boxes as 0 and 1.
    static std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        CResponsibilityTable* table = ShownTable();
        for (SInt32 row = 0; table && row < table->GetRowCount(); ++row) {
            Str255 name, delay, repeat, count;
            table->GetRowDevice(row)->GetNickName(name);
            std::string line = Text(name) + ": ";
            for (SInt16 column = 0; column < Table::kColumns; ++column)
                line += table->GetCheckbox(SInt16(row), column) ? "1" : "0";
            Table::GetDelayText(table->GetDelaySeconds(SInt16(row)), delay);
            Table::GetRetryText(table->GetRetrySeconds(SInt16(row)), repeat);
            Table::GetCountText(table->GetRetryCount(SInt16(row)), count);
            rows.push_back(line + " " + Text(delay) + " " + Text(repeat) + " " + Text(count));
        }
        return rows;
    }
    // Clicks the box of the row showing that device.
    static void ClickBox(guitest::DialogScript& script, CRouter* device, SInt16 column, UInt32 modifiers) {
        CResponsibilityTable* table = ShownTable();
        SInt32 row = 0;
        while (row < table->GetRowCount() && table->GetRowDevice(row) != device) ++row;
        const LongPt cell = {row, 0};
        LongRect frame;
        table->GetCellRect(&cell, &frame);
        Rect r, box;
        table->FrameToWindR(&frame, &r);
        Table::GetCheckboxRect(&r, column, &box);
        qttest::Click(script.scenario.Canvas(), qttest::kLeft, modifiers, SInt16((box.left + box.right) / 2),
                      SInt16((box.top + box.bottom) / 2));
    }
    static void Choose(SInt16 item, SInt16 choice, SInt32 command) {
        static_cast<CPopUpControl*>(Front()->FindViewByID(item))->SetSelection(choice);
        Front()->DoCommand(command);
    }

    CUser* day = nullptr;
    CUser* night = nullptr;
    CTQDoc* first = nullptr;
    CTQDoc* second = nullptr;
};

// Every open map's devices by name; an empty row where the recipient has
// no item. Ticking Zed's Up box makes Night shift's item there and marks
// the second map changed; clearing it removes the item again. Alt on
// Alpha's Down box gives every device Night shift's Down. One map's view
// lists its devices only; "All Maps" lists them all again. Day shift from
// the recipient pop-up retitles the window and shows Day shift's items.
TEST_F(Responsibilities, TheDevicesOfEveryMapForOneRecipient) {
    OpenMaps();
    std::vector<std::string> all, ticked, cleared, columnWide, secondMap, allAgain, dayRows, mapItems;
    std::string title;
    bool secondChanged = false;
    guitest::DialogScript script([] { return static_cast<CDialogDirector*>(Front()); });
    script.Run(app, [&] { ShowForNight(); },
               {[&] {
                    all = Rows();
                    auto* maps = static_cast<CPopUpControl*>(Front()->FindViewByID(CResponsibilityWindow::kMapPopupItem));
                    for (SInt16 item = 1; item <= maps->GetNumItems(); ++item) {
                        Str255 text;
                        maps->GetPopupItem(item, text);
                        mapItems.push_back(Text(text));
                    }
                    ClickBox(script, Device(2), 1, 0);
                },
                [&] {
                    ticked = {Subscription(Device(2), night->GetID())};
                    secondChanged = second->GetChanged();
                    ClickBox(script, Device(2), 1, 0);
                },
                [&] {
                    cleared = {Subscription(Device(2), night->GetID())};
                    ClickBox(script, Device(3), 0, qttest::kAlt);
                },
                [&] {
                    for (int n = 0; n < 4; ++n) columnWide.push_back(Subscription(Device(n), night->GetID()));
                    // The maps follow the pop-up's separator in the
                    // application's order of its documents.
                    SInt16 item = 2;
                    for (SInt32 n = 1; n <= app->GetNumDocuments(); ++n)
                        if (auto* map = dynamic_cast<CTQDoc*>(app->NthDocument(n))) {
                            ++item;
                            if (map == second) break;
                        }
                    Choose(CResponsibilityWindow::kMapPopupItem, item, CResponsibilityWindow::cmdViewMap);
                    secondMap = Rows();
                    Choose(CResponsibilityWindow::kMapPopupItem, 1, CResponsibilityWindow::cmdViewMap);
                    allAgain = Rows();
                    Choose(CResponsibilityWindow::kUserPopupItem, 1, CResponsibilityWindow::cmdChangeUser);
                    Str255 text;
                    Front()->GetWindow()->GetTitle(text);
                    title = Text(text);
                    dayRows = Rows();
                },
                script.Click(CResponsibilityWindow::kDoneItem)});

    ASSERT_EQ(mapItems.size(), 4u);
    EXPECT_EQ(mapItems[0], "All Maps");
    const std::vector<std::string> expected = {"Alpha: 000000 None Never -", "Rtr1: 101000 2 Minutes 5 Minutes 3",
                                               "Rtr2: 000000 None Never -", "Zed: 000000 None Never -"};
    EXPECT_EQ(all, expected);
    EXPECT_EQ(ticked, (std::vector<std::string>{"2/0/0/0"}));
    EXPECT_TRUE(secondChanged);
    EXPECT_EQ(cleared, (std::vector<std::string>{"-"}));
    EXPECT_EQ(columnWide, (std::vector<std::string>{"5/300/120/3", "1/0/0/0", "1/0/0/0", "1/0/0/0"}));
    EXPECT_EQ(secondMap, (std::vector<std::string>{"Alpha: 100000 None Never -", "Zed: 100000 None Never -"}));
    EXPECT_EQ(allAgain.size(), 4u);
    EXPECT_EQ(title, "Day shift");
    EXPECT_EQ(dayRows, (std::vector<std::string>{"Alpha: 000000 None Never -", "Rtr1: 000000 None Never -",
                                                 "Rtr2: 000001 None Never -", "Zed: 000000 None Never -"}));
}

// "Done" keeps the window's content rectangle; the next window opens
// there. Stored as preference 1401 at the exit, it is read back by a new
// preference store over the same settings folder at the next start.
TEST_F(Responsibilities, DoneKeepsThePlaceAlsoAcrossARestart) {
    OpenMaps();
    const Rect place = {90, 110, 90 + 380, 110 + 600};
    guitest::DialogScript script([] { return static_cast<CDialogDirector*>(Front()); });
    script.Run(app, [&] { ShowForNight(); },
               {[&] { Front()->GetWindow()->SetContentRect(&place); }, script.Click(CResponsibilityWindow::kDoneItem)});
    auto corners = [](const Rect& r) { return std::vector<SInt16>{r.top, r.left, r.bottom, r.right}; };
    EXPECT_EQ(corners(CResponsibilityWindow::cPreferredPos), corners(place));

    XPrefsReader* memory = gPrefsReader;
    Rect stored = {0, 0, 0, 0};
    {
        tqtest::SettingsFolder settings;
        CResponsibilityWindow::SavePrefSettings();
        settings.Reopen();
        CResponsibilityWindow::cPreferredPos = Rect{0, 0, 0, 0};
        CResponsibilityWindow::LoadPrefSettings();
        settings.Prefs()->GetPrefRect(CResponsibilityWindow::kPrefWindowRect, &stored);
    }
    gPrefsReader = memory;
    EXPECT_EQ(corners(stored), corners(place));
    EXPECT_EQ(corners(CResponsibilityWindow::cPreferredPos), corners(place));

    auto* window = New<CResponsibilityWindow>(&CResponsibilityWindow::IResponsibilityWindow,
                                              static_cast<CDirectorOwner*>(app), day);
    Rect opened;
    window->GetWindow()->GetContentRect(&opened);
    window->Dispose();
    EXPECT_EQ(corners(opened), corners(place));
}

}  // namespace
