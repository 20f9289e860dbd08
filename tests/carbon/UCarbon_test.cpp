/*
 * Checks the menu, control, descriptor and window calls of UCarbon, plus the machine name, against
 * values written out in the tests. Menus are built by appending Pascal strings and are then read
 * through the calls or directly from their items; for key equivalents they must first be inserted
 * in the menu bar, which MenuEvent searches. Bad arguments fall into two groups: some give an
 * error or a fallback value, others raise an assertion whose text is matched. Menu bar contents
 * outlive a test, so the tests dispose of the menus they insert.
 */
#include "UCarbon.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "TestSupport.h"
#include "XMemory.h"
#include "XRegion.h"

namespace {

TEST(Carbon, DeleteAllMenuItemsKeepsTheLeadingItemsAndCountsWhatItFound) {
    MenuHandle menu = NewMenu(130, "Map");
    UCarbon::AppendMenuItemText(menu, tqtest::MakeP("One").data());
    UCarbon::AppendMenuItemText(menu, tqtest::MakeP("Two;(<B").data());
    // The second argument is the number of the first item to go, and the result is the count
    // before deletion. Starting at 3 in a menu of 2 removes nothing and answers 2; starting at 1
    // or 0 empties the menu from there.
    EXPECT_EQ(UCarbon::DeleteAllMenuItems(menu, 3), 2);
    EXPECT_EQ(UCarbon::CountMenuItems(menu), 2);
    EXPECT_EQ(menu->items[1].text, "Two;(<B");  // taken literally
    // Here the first argument past the menu keeps one item: the count drops from 2 to 1, yet the
    // answer is still the 2 that were found.
    EXPECT_EQ(UCarbon::DeleteAllMenuItems(menu, 1), 2);
    EXPECT_EQ(UCarbon::CountMenuItems(menu), 1);
    EXPECT_EQ(UCarbon::DeleteAllMenuItems(menu, 0), 1);
    EXPECT_EQ(UCarbon::CountMenuItems(menu), 0);
    DisposeMenu(menu);
}

TEST(Carbon, InsertedItemsLandAfterTheirItemAndDisablingAllLeavesTheMenu) {
    // afterItem -> the new item's number in a menu of "A", "B".
    const struct {
        // Item numbers start at 1, so 0 or a negative number puts the new item first, and a number
        // past the end, such as 99, puts it last.
        SInt16 afterItem;
        SInt16 lands;
    } cases[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {99, 3}};
    for (const auto& c : cases) {
        MenuHandle menu = NewMenu(131, "Edit");
        UCarbon::AppendMenuItemText(menu, tqtest::MakeP("A").data());
        UCarbon::AppendMenuItemText(menu, tqtest::MakeP("B").data());
        UCarbon::InsertMenuItemText(menu, tqtest::MakeP("-(New").data(), c.afterItem);
        ASSERT_EQ(UCarbon::CountMenuItems(menu), 3) << c.afterItem;
        // The items vector counts from 0, hence the subtraction. The text keeps its "-(" because
        // menu metacharacters are not interpreted.
        EXPECT_EQ(menu->items[size_t(c.lands) - 1].text, "-(New") << c.afterItem;
        DisposeMenu(menu);
    }

    MenuHandle menu = NewMenu(132, "View");
    EXPECT_FALSE(UCarbon::MenuHasEnabledItems(menu));  // no items
    UCarbon::AppendMenuItemText(menu, tqtest::MakeP("A").data());
    UCarbon::AppendMenuItemText(menu, tqtest::MakeP("B").data());
    UCarbon::DisableAllMenuItems(menu);
    EXPECT_FALSE(UCarbon::MenuHasEnabledItems(menu));
    EXPECT_TRUE(UCarbon::IsMenuItemEnabled(menu, 0));  // the menu itself stays
    // One enabled item is enough even while item 0, the menu itself, is disabled: the question is
    // about the items alone.
    UCarbon::EnableMenuItem(menu, 2);
    UCarbon::DisableMenuItem(menu, 0);
    EXPECT_TRUE(UCarbon::MenuHasEnabledItems(menu));

    UCarbon::SetMenuWidth(menu, 120);
    UCarbon::SetMenuHeight(menu, 0);
    EXPECT_EQ(UCarbon::GetMenuWidth(menu), 120);
    EXPECT_EQ(UCarbon::GetMenuHeight(menu), 0);
    // Zero is a valid width or height, as the calls above show; the assertion starts at -1.
    EXPECT_ASSERTION(UCarbon::SetMenuWidth(menu, -1), "width >= 0");
    EXPECT_ASSERTION(UCarbon::SetMenuHeight(menu, -1), "height >= 0");
    EXPECT_ASSERTION(UCarbon::InsertMenuItemText(menu, nullptr, 0), "inString");
    EXPECT_ASSERTION(UCarbon::GetMenuWidth(nullptr), "menu");
    DisposeMenu(menu);
}

TEST(Carbon, AKeyEquivalentAnswersTheItemWhoseModifiersAreHeld) {
    MenuHandle file = NewMenu(129, "File");
    for (const char* text : {"Save", "Save As", "Save Copy", "Next"}) {
        UCarbon::AppendMenuItemText(file, tqtest::MakeP(text).data());
        // The item just appended is the last, so the count is its number. The three Save items
        // share the key S and differ in modifiers alone.
        UCarbon::SetItemCmd(file, UCarbon::CountMenuItems(file), text[0] == 'N' ? 'N' : 'S');
    }
    UCarbon::SetMenuItemModifiers(file, 2, kMenuShiftModifier);
    UCarbon::SetMenuItemModifiers(file, 3, kMenuOptionModifier);
    UCarbon::SetMenuItemModifiers(file, 4, kMenuNoCommandModifier);
    UCarbon::SetMenuItemKeyGlyph(file, 2, 0x18);
    UCarbon::SetMenuItemModifiers(file, 9, kMenuShiftModifier);  // no such item: left alone
    EXPECT_EQ(file->items[1].keyGlyph, 0x18);
    // MenuEvent is given just the event, so the menu has to be in the menu bar to be found.
    InsertMenu(file, 0);
    const struct {
        char key;
        UInt16 modifiers;
        SInt16 item;  // 0: no choice
    } cases[] = {
        {'s', cmdKey, 1},
        {'S', cmdKey | shiftKey, 2},
        {'s', cmdKey | optionKey, 3},
        {'s', cmdKey | optionKey | shiftKey, 3},  // no Shift-Option item: Shift is dropped
        {'s', cmdKey | controlKey, 0},
        {'s', shiftKey, 0},
        {'n', cmdKey, 0},  // reached without Command only
    };
    for (const auto& c : cases) {
        // The key goes through UInt8 so that a character with its high bit set would not spread
        // sign bits over the message.
        EventRecord key = {keyDown, UInt32(UInt8(c.key)), 0, {0, 0}, c.modifiers};
        // The answer packs the menu ID in the high 16 bits and the item in the low ones: item 2 of
        // menu 129 is 8454144 + 2 = 8454146. No match gives 0.
        EXPECT_EQ(UCarbon::MenuEvent(&key), c.item ? (129 << 16) | c.item : 0) << c.key << " " << c.modifiers;
    }
    // With the Shift item disabled, Command-Shift-S falls back to the plain item.
    UCarbon::DisableMenuItem(file, 2);
    EventRecord shifted = {keyDown, 'S', 0, {0, 0}, UInt16(cmdKey | shiftKey)};
    EXPECT_EQ(UCarbon::MenuEvent(&shifted), (129 << 16) | 1);
    DisposeMenu(file);
}

TEST(Carbon, AControlAnswersItsBoundsVisibilityAndPopUpMenu) {
    ControlRef control = NewControl(nullptr, Rect{10, 20, 30, 120}, FALSE);
    Rect bounds;
    UCarbon::GetControlBounds(control, &bounds);
    EXPECT_TRUE(bounds.top == 10 && bounds.left == 20 && bounds.bottom == 30 && bounds.right == 120);
    EXPECT_FALSE(UCarbon::IsControlVisible(control));
    // A null control counts as hidden here, whereas asking for its pop-up menu ID below asserts.
    EXPECT_FALSE(UCarbon::IsControlVisible(nullptr));
    EXPECT_EQ(UCarbon::GetControlPopupMenuHandle(control), nullptr);
    EXPECT_EQ(UCarbon::GetControlPopupMenuID(control), 0);
    MenuHandle menu = NewMenu(300, "Speed");
    SetControlPopupMenuHandle(control, menu);
    EXPECT_EQ(UCarbon::GetControlPopupMenuHandle(control), menu);
    EXPECT_EQ(UCarbon::GetControlPopupMenuID(control), 300);
    EXPECT_ASSERTION(UCarbon::GetControlBounds(control, nullptr), "bounds");
    EXPECT_ASSERTION(UCarbon::GetControlPopupMenuID(nullptr), "control");
    DisposeControl(control);
    DisposeMenu(menu);
}

TEST(Carbon, AnUncoercibleDescriptorGivesNoHandleAndStaysAsItWas) {
    AEDesc text = XAEMakeText("not a number");
    // The failed coercion works on the side: the descriptor keeps its text type and its 12
    // characters.
    EXPECT_EQ(UCarbon::AEGetDescDataHandle(&text, typeSInt32), nullptr);
    EXPECT_EQ(text.descriptorType, typeChar);
    EXPECT_EQ(UCarbon::AEGetDescDataSize(&text), 12);
    AEDesc number = XAEMakeText("42");
    Handle h = UCarbon::AEGetDescDataHandle(&number, typeSInt32);
    ASSERT_NE(h, nullptr);
    SInt32 value = 0;
    // Checked before the copy, so that memcpy reads exactly the four bytes the handle holds.
    ASSERT_EQ(XGetHandleSize(h), SInt32(sizeof value));
    memcpy(&value, *h, sizeof value);
    EXPECT_EQ(value, 42);
    // The handle is a separate copy that belongs to the caller.
    XDisposeHandle(h);
    char buffer[4] = {};
    EXPECT_EQ(UCarbon::AEGetDescDataCoerced(&text, typeSInt32, buffer, sizeof buffer), errAECoercionFail);
}

// Replacing the data makes a plain value of the new type, even of a list;
// a bad size changes nothing.
TEST(Carbon, ReplacedDescriptorDataIsAPlainValueOfTheNewType) {
    AEDesc desc = XAEMakeList({XAEMakeText("a"), XAEMakeSInt32(7)});
    SInt32 value = 42;
    ASSERT_EQ(UCarbon::AEReplaceDescData(typeSInt32, &value, sizeof value, &desc), 0);
    EXPECT_EQ(desc.descriptorType, typeSInt32);
    EXPECT_TRUE(desc.items.empty());
    char text[8] = {};
    // One byte is held back from the size, so the zeroed buffer still ends in a zero when compared
    // as a C string.
    ASSERT_EQ(UCarbon::AEGetDescDataCoerced(&desc, typeChar, text, sizeof text - 1), 0);
    EXPECT_STREQ(text, "42");

    EXPECT_EQ(UCarbon::AEReplaceDescData(typeChar, "x", -1, &desc), kErrParam);
    EXPECT_EQ(desc.descriptorType, typeSInt32);
    EXPECT_EQ(UCarbon::AEGetDescDataSize(&desc), 4);
    EXPECT_ASSERTION(UCarbon::AEReplaceDescData(typeChar, "x", 1, nullptr), "theAEDesc");
    // A null pointer asserts even with a size of 0, while the negative size above is an ordinary
    // error.
    EXPECT_ASSERTION(UCarbon::AEReplaceDescData(typeChar, nullptr, 0, &desc), "dataPtr != NULL");
    EXPECT_ASSERTION(UCarbon::AEReplaceDescData(typeNull, "x", 1, &desc), "typeCode != typeNull");
}

TEST(Carbon, ARejectedWindowGetsTheFallbacksAndIsNeverTouched) {
    // Not a window of the window system: only compared, never touched.
    int notAWindow = 0;
    WindowRef window = reinterpret_cast<WindowRef>(&notAWindow);
    // The four calls share a signature, so one loop can check that each gives the same error and
    // the same zeroed rectangle.
    OSStatus (*const rects[])(WindowRef, Rect*) = {UCarbon::GetWindowContentBounds,
                                                   UCarbon::GetWindowStructureBounds,
                                                   UCarbon::GetWindowStandardState, UCarbon::GetWindowUserState};
    for (auto get : rects) {
        // Starts with non-zero fields, so an untouched rectangle is noticed. Joined by OR, they
        // come to 0 only if all four are 0.
        Rect bounds = {1, 2, 3, 4};
        EXPECT_EQ(get(window, &bounds), errInvalidWindowRef);
        EXPECT_EQ(bounds.top | bounds.left | bounds.bottom | bounds.right, 0);
    }
    OSStatus (*const regions[])(WindowRef, RgnHandle) = {UCarbon::GetWindowUpdateRgn, UCarbon::GetWindowStructureRgn,
                                                         UCarbon::GetWindowContentRgn};
    RgnHandle rgn = NewRgn();
    Rect full = {0, 0, 10, 10};
    for (auto get : regions) {
        // Filled again before each call; otherwise a region emptied by the previous one would pass
        // by itself.
        RectRgn(rgn, &full);
        EXPECT_EQ(get(window, rgn), errInvalidWindowRef);
        EXPECT_TRUE(EmptyRgn(rgn));
    }
    UCarbon::InvalWindowRect(window, &full);
    UCarbon::ValidWindowRect(window, &full);
    UCarbon::InvalWindowRgn(window, rgn);
    DisposeRgn(rgn);
    EXPECT_FALSE(UCarbon::GetWindowSpareFlag(window));
    EXPECT_FALSE(UCarbon::IsWindowVisible(window));
    EXPECT_FALSE(UCarbon::IsWindowUpdatePending(window));
    EXPECT_FALSE(UCarbon::IsWindowCollapsed(window));
    EXPECT_EQ(UCarbon::CollapseWindow(window, TRUE), errInvalidWindowRef);
    EXPECT_EQ(UCarbon::SetWindowUserState(window, &full), errInvalidWindowRef);
    EXPECT_EQ(UCarbon::GetNextWindow(window), nullptr);
    // A null output argument asserts even though the window is rejected, so the error code does
    // not hide the caller's mistake.
    EXPECT_ASSERTION(UCarbon::GetWindowContentBounds(window, nullptr), "bounds");
    EXPECT_ASSERTION(UCarbon::InvalWindowRgn(window, nullptr), "region");
    EXPECT_ASSERTION(UCarbon::IsWindowVisible(nullptr), "window");
}

TEST(Carbon, AKeyEquivalentSkipsDisabledItemsAndMenus) {
    MenuHandle file = NewMenu(129, "File");
    MenuHandle edit = NewMenu(130, "Edit");
    // Both menus carry Command-K on item 2, so which one answers depends on their order in the bar
    // and on what is enabled.
    for (MenuHandle m : {file, edit}) {
        UCarbon::AppendMenuItemText(m, tqtest::MakeP("A").data());
        UCarbon::AppendMenuItemText(m, tqtest::MakeP("B").data());
        UCarbon::SetItemCmd(m, 2, 'K');
        InsertMenu(m, 0);
    }
    // The message holds the character in its low byte and a key code in the next, 0x286B here; the
    // match must use the character alone.
    EventRecord key = {keyDown, 'k' | (0x28 << 8), 0, {0, 0}, cmdKey};
    EXPECT_EQ(UCarbon::MenuEvent(&key), (129 << 16) | 2);
    UCarbon::DisableMenuItem(file, 2);
    EXPECT_EQ(UCarbon::MenuEvent(&key), (130 << 16) | 2);
    // Disabling item 0 turns off the whole menu, although its item 2 is still enabled.
    UCarbon::DisableMenuItem(edit, 0);
    EXPECT_EQ(UCarbon::MenuEvent(&key), 0);
    key.modifiers = 0;
    UCarbon::EnableMenuItem(edit, 0);
    EXPECT_EQ(UCarbon::MenuEvent(&key), 0);
    DisposeMenu(file);
    DisposeMenu(edit);
    // Disposing of a menu also takes it out of the menu bar.
    EXPECT_TRUE(GetMenuBarMenus().empty());
}

TEST(Carbon, TheMachineNameIsTheHostName) {
    char host[256] = {};
    // A name that is cut short may come back without an ending zero; the spare byte of the zeroed
    // buffer supplies one.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    Str255 name;
    UCarbon::CSCopyMachineName(name);
    // Host names are ASCII, the same in Mac Roman.
    EXPECT_EQ(tqtest::P(name), host[0] ? std::string(host) : std::string("Unnamed Machine"));
}

}  // namespace
