/*
 * Checks the menu bookkeeping without a running application: command numbers parsed out of item
 * texts, items found and changed by command, states updated and the bar redrawn. The fixture loads
 * bar 1 into a fresh bartender and puts it and a recording command target in the globals
 * gBartender and gGopher, restoring the old ones afterwards. Urgent chores go to a list instead of
 * being run, and EndOfEvent performs them, so a test can look at the state before and after that
 * moment.
 */
#include "CMenuBartender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CBureaucrat.h"
#include "TestSupport.h"
#include "UCarbon.h"

namespace {

// The test program's bar: 1 "Topowatcher" (About#256, -, Preferences#257),
// 2 "File" (New#2 ... Save#5, -, Quit#1), 3 "Edit" (Undo#16, -, Cut#18 ...
// Clear#21) and the framework's Window menu 129; the Debug menu 128 is known
// to the resources only.
enum : SInt16 { kAppMenu = 1, kFileMenu = 2, kEditMenu = 3, kDebugMenu = 128, kWindowMenu = 129 };

// The command target: records what reaches it and enables what it is told.
class Gopher : public CBureaucrat {
public:
    std::vector<SInt32> commands;
    std::vector<SInt32> enable;
    SInt32 updates = 0;
    void DoCommand(SInt32 command) override { commands.push_back(command); }
    void UpdateMenus() override {
        ++updates;
        for (SInt32 c : enable) gBartender->EnableCmd(c);
    }

protected:
    ~Gopher() override = default;
};

// Outside the fixture because KeepChore is a plain function with no fixture object to reach. The
// chores stay here until EndOfEvent performs and disposes of them.
std::vector<CChore*> sChores;
void KeepChore(CChore* chore) { sChores.push_back(chore); }

// A bartender of the test program's bar as gBartender, with urgent chores
// kept until the test runs them (the end of an event).
class MenuBar : public testing::Test {
protected:
    CMenuBartender* bar = nullptr;
    Gopher* gopher = nullptr;
    CBartender* savedBartender = gBartender;
    CBureaucrat* savedGopher = gGopher;
    UrgentChoreSink savedSink = nullptr;

    void SetUp() override {
        // Installed before the bar is loaded, so a chore posted by the loading is kept as well.
        savedSink = SetUrgentChoreSink(KeepChore);
        bar = new CMenuBartender;
        bar->IBartender(1);
        gBartender = bar;
        gopher = New<Gopher>(&Gopher::IBureaucrat, static_cast<CBureaucrat*>(nullptr));
        gGopher = gopher;
    }
    void TearDown() override {
        // Pending chores run while the bartender and the globals are still in place.
        EndOfEvent();
        gGopher = savedGopher;
        gBartender = savedBartender;
        delete bar;
        CObject::ForgetCObject(&gopher);
        SetUrgentChoreSink(savedSink);
    }
    void EndOfEvent() {
        for (CChore* chore : sChores) PerformAndDisposeChore(chore);
        sChores.clear();
    }
    // Items are numbered from 1, the vector from 0; at() throws for a number past the end.
    XMenuItem& Item(SInt16 menuID, SInt16 item) { return bar->FindMacMenu(menuID)->items.at(size_t(item) - 1); }
    std::vector<SInt16> BarIDs() {
        std::vector<SInt16> ids;
        for (MenuHandle m : GetMenuBarMenus())
            if (!m->submenu) ids.push_back(m->id);
        return ids;
    }
};

TEST(MenuItemText, TheCommandFollowsTheFirstNumberSignAndIsCutOff) {
    struct Case {
        const char* text;
        const char* shown;
        SInt32 command;
    } cases[] = {
        {"Save#5", "Save", 5},          {"A#1#2", "A", 1},  {"Plain", "Plain", 0},  {"#7", "", 7},
        {"Back#-3", "Back", -3},        {"Odd#", "Odd", 0}, {"Big#12x", "Big", 12}, {"", "", 0},
        {"Huge#4294967297", "Huge", 1},
    };
    CBartender plain;
    for (const Case& c : cases) {
        std::vector<unsigned char> text = tqtest::MakeP(c.text);
        // A value no case expects, so a parse that leaves the command unset is caught even where 0
        // is the right answer.
        SInt32 command = -99;
        // The Pascal string is shortened in place: Save#5 becomes Save with command 5. Reading
        // stops at the first character that does not belong to the number, hence 12 for 12x and 1
        // for 1#2, and 4294967297 wraps around 32 bits to 1.
        plain.ParseItemString(text.data(), &command);
        EXPECT_EQ(tqtest::P(text.data()), c.shown) << c.text;
        EXPECT_EQ(command, c.command) << c.text;
    }
}

TEST_F(MenuBar, TheBarIsLoadedWithTheCommandsStrippedOutOfTheTexts) {
    EXPECT_EQ(BarIDs(), (std::vector<SInt16>{kAppMenu, kFileMenu, kEditMenu, kWindowMenu}));
    EXPECT_EQ(Item(kFileMenu, 1).text, "New");
    EXPECT_EQ(Item(kFileMenu, 1).commandKey, 'N');
    EXPECT_EQ(bar->FindCmdNumber(kFileMenu, 4), 5);
    SInt16 menuID = 0, item = 0;
    OpaqueMenuRef* menu = nullptr;
    // Command 20 is Paste, the fifth item of the Edit menu because the separator counts as an
    // item.
    bar->FindMenuItem(20, &menuID, &menu, &item);
    EXPECT_EQ(menuID, kEditMenu);
    EXPECT_EQ(item, 5);
    EXPECT_EQ(bar->FindItemText(kEditMenu, tqtest::MakeP("Paste").data()), 5);
    EXPECT_EQ(bar->FindItemText(kEditMenu, tqtest::MakeP("paste").data()), 0);
    // A separator has no number; an item past the loaded ones, or an item
    // of no menu, has none of its own.
    EXPECT_EQ(bar->FindCmdNumber(kFileMenu, 5), 0);
    EXPECT_EQ(bar->FindCmdNumber(77, 1), 0);
    EXPECT_EQ(bar->FindCmdNumber(kFileMenu, 0), 0);
    bar->AppendMenuItem(kAppMenu, tqtest::MakeP("Extra").data(), TRUE);
    EXPECT_EQ(bar->CountMenuItems(kAppMenu), 4);
    // An item added at run time is numbered by its place, negated: menu 1, item 4 gives -(65536 +
    // 4) = -65540.
    EXPECT_EQ(bar->FindCmdNumber(kAppMenu, 4), -(kAppMenu * 65536 + 4));
    // The negative command finds its item again.
    bar->FindMenuItem(-(kAppMenu * 65536 + 4), &menuID, &menu, &item);
    EXPECT_EQ(menuID, kAppMenu);
    EXPECT_EQ(item, 4);
    bar->FindMenuItem(9999, &menuID, &menu, &item);
    EXPECT_EQ(menu, nullptr);
    EXPECT_EQ(item, 0);
}

TEST_F(MenuBar, ItemsInsertedAndRemovedKeepTheOtherCommands) {
    // The position is the item to insert after. The menu starts as 2, 3, 4, 5, 0, 1, so 40 lands
    // behind Save; -1 puts 41 first, 99 is past the end and puts 42 last, and the unknown menu 77
    // is ignored.
    bar->InsertMenuCmd(40, tqtest::MakeP("Revert").data(), kFileMenu, 4);
    bar->InsertMenuCmd(41, tqtest::MakeP("Top").data(), kFileMenu, -1);
    bar->InsertMenuCmd(42, tqtest::MakeP("Last").data(), kFileMenu, 99);
    bar->InsertMenuCmd(43, tqtest::MakeP("Nowhere").data(), 77, 1);
    std::vector<SInt32> commands;
    for (SInt16 i = 1; i <= bar->CountMenuItems(kFileMenu); ++i) commands.push_back(bar->FindCmdNumber(kFileMenu, i));
    EXPECT_EQ(commands, (std::vector<SInt32>{41, 2, 3, 4, 5, 40, 0, 1, 42}));
    // The items behind a removed one move up and must keep their commands, which leaves 2, 3, 4,
    // 5, 0, 1, 42.
    bar->RemoveMenuCmd(40);
    bar->RemoveMenuCmd(41);
    bar->RemoveMenuCmd(9999);
    EXPECT_EQ(Item(kFileMenu, 5).text, "-");
    EXPECT_EQ(bar->FindCmdNumber(kFileMenu, 6), 1);
    EXPECT_EQ(bar->FindCmdNumber(kFileMenu, 7), 42);
}

TEST_F(MenuBar, ItemStateFollowsItsCommandAndUnknownCommandsAreIgnored) {
    bar->DisableCmd(3);
    EXPECT_FALSE(Item(kFileMenu, 2).enabled);
    bar->EnableCmd(3);
    EXPECT_TRUE(Item(kFileMenu, 2).enabled);
    bar->SetCmdText(16, tqtest::MakeP("Undo Typing").data());
    Str255 text;
    bar->GetCmdText(16, text);
    EXPECT_EQ(tqtest::P(text), "Undo Typing");
    bar->CheckMarkCmd(2, TRUE);
    EXPECT_EQ(Item(kFileMenu, 1).mark, kMenuCheckMark);
    bar->OtherMarkCmd(2, kMenuDiamondMark);
    EXPECT_EQ(Item(kFileMenu, 1).mark, kMenuDiamondMark);
    bar->SetCmdKey(3, 'P', kMenuShiftModifier);
    EXPECT_EQ(Item(kFileMenu, 2).commandKey, 'P');
    EXPECT_EQ(Item(kFileMenu, 2).modifiers, kMenuShiftModifier);
    bar->SetCmdIcon(2, 300);
    // The item holds the icon number less 256: 300 - 256 = 44. Both 256 and 512 are refused below,
    // so 257 to 511 are accepted, and 0 takes the icon off.
    EXPECT_EQ(Item(kFileMenu, 1).icon, 44);
    bar->SetCmdIcon(2, 0);
    EXPECT_EQ(Item(kFileMenu, 1).icon, 0);
    EXPECT_ASSERTION(bar->SetCmdIcon(2, 256), "iconID == 0 || (iconID > 256 && iconID < 512)");
    EXPECT_ASSERTION(bar->SetCmdIcon(2, 512), "iconID == 0 || (iconID > 256 && iconID < 512)");
    // Commands in no menu, and items of menus no longer known.
    bar->EnableCmd(9999);
    bar->SetCmdText(-(77 * 65536 + 1), tqtest::MakeP("x").data());
    bar->GetCmdText(9999, text);
    EXPECT_EQ(text[0], 0);
    tqtest::CapturingDebug debug;
    // Splits back into menu 2 (2 * 65536 = 131072) and item 40. The menu is known but has no such
    // item, which is reported in the debug text.
    bar->CheckMarkCmd(-(kFileMenu * 65536 + 40), TRUE);
    EXPECT_NE(debug.itsText.find("Unregonized cmd in CBartender::CheckMarkCmd: -131112, itemNo = 40"),
              std::string::npos)
        << debug.itsText;
}

TEST_F(MenuBar, TheUpdateResetsByDimOptionAndTheGopherEnables) {
    // 0 leaves the items as they are, 1 dims just those loaded from the resources; the File menu
    // keeps its default, which dims them all.
    bar->SetDimOption(kAppMenu, 0);
    bar->SetDimOption(kEditMenu, 1);
    bar->SetUnchecking(kFileMenu, TRUE);
    bar->CheckMarkCmd(2, TRUE);
    bar->AppendMenuItem(kEditMenu, tqtest::MakeP("Run-time").data(), TRUE);
    gopher->enable = {5, 19};
    bar->UpdateAllMenus();
    EXPECT_EQ(gopher->updates, 1);
    EXPECT_TRUE(Item(kAppMenu, 1).enabled);    // never dimmed
    EXPECT_FALSE(Item(kEditMenu, 1).enabled);  // loaded items dimmed one by one
    EXPECT_TRUE(Item(kEditMenu, 4).enabled);   // Copy, enabled by the gopher
    EXPECT_TRUE(Item(kEditMenu, 7).enabled);   // added at run time: left alone
    EXPECT_FALSE(Item(kFileMenu, 1).enabled);  // every item dimmed
    EXPECT_TRUE(Item(kFileMenu, 4).enabled);   // Save
    EXPECT_EQ(Item(kFileMenu, 1).mark, 0);     // unchecked
}

TEST_F(MenuBar, ABarChangedTwiceInOneEventIsRedrawnOnceAfterIt) {
    // Clears any chore left from the loading, so the one counted below comes from the two
    // deletions.
    EndOfEvent();
    UInt32 draws = CountMenuBarDraws();
    bar->DeleteFromBar(kEditMenu);
    bar->DeleteFromBar(kWindowMenu);
    // The second change finds a redraw already pending and posts no chore of its own.
    EXPECT_EQ(sChores.size(), 1u);
    EXPECT_TRUE(bar->IsRedrawPending());
    EXPECT_EQ(CountMenuBarDraws(), draws);
    EndOfEvent();
    EXPECT_EQ(CountMenuBarDraws(), draws + 1);
    EXPECT_FALSE(bar->IsRedrawPending());
    EXPECT_EQ(BarIDs(), (std::vector<SInt16>{kAppMenu, kFileMenu}));
    // Known still, and put back before the File menu.
    bar->InsertInBar(kEditMenu, kFileMenu);
    EndOfEvent();
    EXPECT_EQ(BarIDs(), (std::vector<SInt16>{kAppMenu, kEditMenu, kFileMenu}));
    EXPECT_EQ(CountMenuBarDraws(), draws + 2);
}

TEST_F(MenuBar, AMenuAddedTwiceAndRemovedOnceStaysInTheBar) {
    bar->AddMenu(kDebugMenu, TRUE, 0);
    bar->AddMenu(kDebugMenu, TRUE, 0);
    // The use count shares the flags with other bits, hence the mask. The first removal takes it
    // from 2 to 1; the second takes it to 0, and only then is the menu dropped.
    EXPECT_EQ(bar->GetMenuFlags(kDebugMenu) & CMenuBartender::kUseCountMask, 2u);
    bar->RemoveMenu(kDebugMenu);
    EXPECT_EQ(BarIDs().back(), kDebugMenu);
    bar->RemoveMenu(kDebugMenu);
    EXPECT_EQ(bar->FindMenuIndex(kDebugMenu), -1);
    EXPECT_EQ(BarIDs().back(), kWindowMenu);
    // A menu the resources lack: -192, and nothing changes.
    try {
        bar->AddMenu(77, TRUE, 0);
        ADD_FAILURE() << "no error";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, kErrResNotFound);
    }
    EXPECT_EQ(bar->GetMenuCount(), 4);
}

TEST_F(MenuBar, ATitleDimsAfterTheEventWhenNothingInItIsEnabledAndComesBack) {
    EndOfEvent();
    // Only Undo is enabled, so the Edit title stays while the File menu has nothing to choose.
    gopher->enable = {16};
    bar->CheckMenuBarTitles();
    EndOfEvent();
    EXPECT_FALSE(bar->FindMacMenu(kFileMenu)->enabled);
    EXPECT_FALSE(bar->GetMenuFlags(kFileMenu) & CMenuBartender::kTitleEnabled);
    EXPECT_TRUE(bar->FindMacMenu(kEditMenu)->enabled);
    gopher->enable = {2};
    bar->CheckMenuBarTitles();
    // The menu itself is enabled at once, whereas kTitleEnabled follows with the chore at the end
    // of the event.
    EXPECT_TRUE(bar->FindMacMenu(kFileMenu)->enabled);
    // Until the event ends, the bar still shows the title dimmed.
    EXPECT_FALSE(bar->GetMenuFlags(kFileMenu) & CMenuBartender::kTitleEnabled);
    EndOfEvent();
    EXPECT_TRUE(bar->GetMenuFlags(kFileMenu) & CMenuBartender::kTitleEnabled);
}

TEST_F(MenuBar, ASimulatedCommandRunsOnlyWhenItsItemAndMenuAreEnabled) {
    gopher->enable = {3};
    bar->SimulateMenuCmd(2);  // disabled by the update
    bar->SimulateMenuCmd(9999);
    bar->SimulateMenuCmd(3);
    // An enabled item is not enough: with its menu disabled, command 3 is not sent a second time.
    bar->DisableMenu(kFileMenu);
    bar->SimulateMenuCmd(3);
    EXPECT_EQ(gopher->commands, (std::vector<SInt32>{3}));
}

TEST_F(MenuBar, BarStateEnablesTheBarsMenusByBitAndAnswersTheOldStates) {
    bar->AddMenu(kDebugMenu, TRUE, -1);  // a submenu: not counted
    bar->DisableMenu(kEditMenu);
    // Bit 0 is the first menu of the bar. 0b0100 leaves only the third, Edit, enabled; the answer
    // 0b1011 says that the other three were enabled and Edit, disabled just above, was not.
    EXPECT_EQ(bar->SetMenuBarState(0b0100), 0b1011u);
    std::vector<Boolean> enabled;
    for (SInt16 id : {kAppMenu, kFileMenu, kEditMenu, kWindowMenu}) enabled.push_back(bar->FindMacMenu(id)->enabled);
    EXPECT_EQ(enabled, (std::vector<Boolean>{FALSE, FALSE, TRUE, FALSE}));
    EXPECT_TRUE(bar->FindMacMenu(kDebugMenu)->enabled);
}

TEST(MenuBarLoading, AMissingBarOrMenuIsError192) {
    for (SInt16 id : {SInt16(2), SInt16(-5)}) {
        // A fresh bartender for each id, so a failed load cannot affect the next one.
        CMenuBartender bar;
        try {
            bar.IBartender(id);
            ADD_FAILURE() << "no error for " << id;
        } catch (const XPlatform_Exception& e) {
            EXPECT_EQ(e.code, kErrResNotFound);
        }
    }
}

}  // namespace
