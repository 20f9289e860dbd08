#include "UCarbon.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "TestSupport.h"
#include "XMemory.h"

namespace {

TEST(Carbon, DeleteAllMenuItemsKeepsTheLeadingItemsAndCountsWhatItFound) {
    MenuHandle menu = NewMenu(130, "Map");
    UCarbon::AppendMenuItemText(menu, tqtest::MakeP("One").data());
    UCarbon::AppendMenuItemText(menu, tqtest::MakeP("Two;(<B").data());
    EXPECT_EQ(UCarbon::DeleteAllMenuItems(menu, 3), 2);
    EXPECT_EQ(UCarbon::CountMenuItems(menu), 2);
    EXPECT_EQ(menu->items[1].text, "Two;(<B");  // taken literally
    EXPECT_EQ(UCarbon::DeleteAllMenuItems(menu, 1), 2);
    EXPECT_EQ(UCarbon::CountMenuItems(menu), 1);
    EXPECT_EQ(UCarbon::DeleteAllMenuItems(menu, 0), 1);
    EXPECT_EQ(UCarbon::CountMenuItems(menu), 0);
    DisposeMenu(menu);
}

TEST(Carbon, AnUncoercibleDescriptorGivesNoHandleAndStaysAsItWas) {
    AEDesc text = XAEMakeText("not a number");
    EXPECT_EQ(UCarbon::AEGetDescDataHandle(&text, typeSInt32), nullptr);
    EXPECT_EQ(text.descriptorType, typeChar);
    EXPECT_EQ(UCarbon::AEGetDescDataSize(&text), 12);
    AEDesc number = XAEMakeText("42");
    Handle h = UCarbon::AEGetDescDataHandle(&number, typeSInt32);
    ASSERT_NE(h, nullptr);
    SInt32 value = 0;
    ASSERT_EQ(XGetHandleSize(h), SInt32(sizeof value));
    memcpy(&value, *h, sizeof value);
    EXPECT_EQ(value, 42);
    XDisposeHandle(h);
    char buffer[4] = {};
    EXPECT_EQ(UCarbon::AEGetDescDataCoerced(&text, typeSInt32, buffer, sizeof buffer), errAECoercionFail);
}

TEST(Carbon, ARejectedWindowHasEmptyContentBounds) {
    // Not a window of the window system: only compared, never touched.
    int notAWindow = 0;
    Rect bounds = {1, 2, 3, 4};
    EXPECT_EQ(UCarbon::GetWindowContentBounds(reinterpret_cast<WindowRef>(&notAWindow), &bounds),
              errInvalidWindowRef);
    EXPECT_EQ(bounds.top | bounds.left | bounds.bottom | bounds.right, 0);
}

TEST(Carbon, AKeyEquivalentSkipsDisabledItemsAndMenus) {
    MenuHandle file = NewMenu(129, "File");
    MenuHandle edit = NewMenu(130, "Edit");
    for (MenuHandle m : {file, edit}) {
        UCarbon::AppendMenuItemText(m, tqtest::MakeP("A").data());
        UCarbon::AppendMenuItemText(m, tqtest::MakeP("B").data());
        UCarbon::SetItemCmd(m, 2, 'K');
        InsertMenu(m, 0);
    }
    EventRecord key = {keyDown, 'k' | (0x28 << 8), 0, {0, 0}, cmdKey};
    EXPECT_EQ(UCarbon::MenuEvent(&key), (129 << 16) | 2);
    UCarbon::DisableMenuItem(file, 2);
    EXPECT_EQ(UCarbon::MenuEvent(&key), (130 << 16) | 2);
    UCarbon::DisableMenuItem(edit, 0);
    EXPECT_EQ(UCarbon::MenuEvent(&key), 0);
    key.modifiers = 0;
    UCarbon::EnableMenuItem(edit, 0);
    EXPECT_EQ(UCarbon::MenuEvent(&key), 0);
    DisposeMenu(file);
    DisposeMenu(edit);
    EXPECT_TRUE(GetMenuBarMenus().empty());
}

TEST(Carbon, TheMachineNameIsTheHostName) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    Str255 name;
    UCarbon::CSCopyMachineName(name);
    // Host names are ASCII, the same in Mac Roman.
    EXPECT_EQ(tqtest::P(name), host[0] ? std::string(host) : std::string("Unnamed Machine"));
}

}  // namespace
