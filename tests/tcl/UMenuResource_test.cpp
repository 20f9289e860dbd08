/*
 * Checks menus and menu bars in their text form and as stored bytes. Menu text is compiled and
 * decoded again, so the expected values are those a reader of the stored form would get; malformed
 * text must be refused with an exact reason. Decoders of both forms want the length to fit the
 * content exactly, with neither a byte missing nor one left over.
 */
#include "UMenuResource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Compiles under the fixed id 130 and decodes the result, so a check on the returned menu covers
// both steps. If either fails, that is reported and the caller still gets a menu to look at.
UMenuResource::Menu Compiled(const std::string& text) {
    std::string bytes, why;
    EXPECT_TRUE(UMenuResource::CompileMenu(130, text, &bytes, &why)) << why;
    UMenuResource::Menu menu;
    EXPECT_TRUE(UMenuResource::DecodeMenu(bytes.data(), bytes.size(), &menu));
    return menu;
}

TEST(MenuResource, TheTextFormCompilesToTheStoredMenu) {
    // The first line is the title, and a tab parts a text from its words. Blank lines and those
    // starting with a semicolon make no item, which leaves five. A carriage return at a line's end
    // is dropped, even on the last line, which has no newline.
    UMenuResource::Menu menu = Compiled(
        "File\r\n; a comment\n\nNew#2\tkey=N\nSave As…#6\tkey=S shift option\n-\n"
        "Recent\tsubmenu=131\nHidden#7\tdisabled mark=18 icon=44 control nocommand\r");
    EXPECT_EQ(menu.id, 130);
    EXPECT_EQ(menu.title, "File");
    EXPECT_TRUE(menu.titleEnabled);
    ASSERT_EQ(menu.items.size(), 5u);
    EXPECT_EQ(menu.items[0].text, "New#2");
    EXPECT_EQ(menu.items[0].key, 'N');
    EXPECT_EQ(menu.items[1].text, "Save As…#6");  // bytes kept as given
    // Shift and option together set the two lowest bits; control and nocommand, further down, set
    // 4 and 8.
    EXPECT_EQ(menu.items[1].modifiers, 3);
    EXPECT_EQ(menu.items[2].text, "-");
    // A submenu has no field of its own: the key holds a special value and the mark holds the
    // submenu's id.
    EXPECT_EQ(menu.items[3].key, UMenuResource::kSubmenuKey);
    EXPECT_EQ(menu.items[3].mark, 131);
    const UMenuResource::Item& last = menu.items[4];
    EXPECT_FALSE(last.enabled);
    EXPECT_EQ(last.mark, 18);
    EXPECT_EQ(last.icon, 44);
    EXPECT_EQ(last.modifiers, 4 | 8);
    EXPECT_FALSE(Compiled("Tools\tdisabled\n").titleEnabled);
    // A title alone is a whole menu, even without a line end.
    EXPECT_TRUE(Compiled("Empty").items.empty());
}

// The reason is compared in full, not by its beginning. Limits shown here: a key is exactly one
// character, a submenu id runs from 1 to 255, an icon can't be negative, and disabled takes no
// value.
TEST(MenuResource, AMalformedTextFormIsRefusedWithItsReason) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "no title line"},
        {"; only a comment\n", "no title line"},
        {"\tdisabled\n", "the title is empty"},
        {"T\tkey=K\n", "a title takes only \"disabled\": key=K"},
        {"T\n\tkey=K\n", "an item without text"},
        {"T\nA\tkey=\n", "not an item word: key="},
        {"T\nA\tkey=AB\n", "not an item word: key=AB"},
        {"T\nA\tsubmenu=0\n", "not an item word: submenu=0"},
        {"T\nA\tsubmenu=256\n", "not an item word: submenu=256"},
        {"T\nA\tmark=x\n", "not an item word: mark=x"},
        {"T\nA\ticon=-1\n", "not an item word: icon=-1"},
        {"T\nA\tbold\n", "not an item word: bold"},
        {"T\nA\tdisabled=1\n", "not an item word: disabled=1"},
    };
    for (const Case& c : cases) {
        std::string bytes = "untouched", why;
        EXPECT_FALSE(UMenuResource::CompileMenu(1, c.text, &bytes, &why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
        EXPECT_EQ(bytes, "untouched");
    }
    std::string bytes, why;
    EXPECT_FALSE(UMenuResource::CompileMenu(1, "T\n" + std::string(256, 'x') + "\n", &bytes, &why));
    // Compares the first 26 characters only, so the rest of the message is left open.
    EXPECT_EQ(why.substr(0, 26), "a text longer than 255 byt");
}

TEST(MenuResource, StoredBytesAreCheckedAgainstTheirLength) {
    UMenuResource::Menu menu;
    menu.id = -3;
    menu.title = "Edit";
    // The last value of each item is its enabled flag; the second item is disabled so that both
    // states go through the bytes.
    menu.items = {{"Undo#16", 'Z', 0, 0, 0, TRUE}, {"Cut#18", 'X', 0, 1, 0, FALSE}};
    const std::string good = UMenuResource::EncodeMenu(menu);
    UMenuResource::Menu back;
    ASSERT_TRUE(UMenuResource::DecodeMenu(good.data(), good.size(), &back));
    EXPECT_EQ(back.id, -3);
    EXPECT_EQ(back.items[1].text, "Cut#18");
    EXPECT_FALSE(back.items[1].enabled);
    // Every cut short, a byte too many, an item count beyond the bytes, a
    // title length beyond them.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(UMenuResource::DecodeMenu(good.data(), n, &back)) << n;
    // A trailing byte is refused here, unlike in the dialog forms, where extra bytes are left
    // unread.
    std::string longer = good + '\0';
    EXPECT_FALSE(UMenuResource::DecodeMenu(longer.data(), longer.size(), &back));
    std::string manyItems = good;
    // After the id come a byte, the title length at 3 and the four letters of Edit at 4 to 7, so
    // the item count is at 8 and 9.
    manyItems[8] = char(0xFF);
    manyItems[9] = char(0xFF);
    EXPECT_FALSE(UMenuResource::DecodeMenu(manyItems.data(), manyItems.size(), &back));
    std::string longTitle = good;
    // A title of 200 bytes would run far past the end of the data.
    longTitle[3] = char(200);
    EXPECT_FALSE(UMenuResource::DecodeMenu(longTitle.data(), longTitle.size(), &back));
    EXPECT_FALSE(UMenuResource::DecodeMenu(nullptr, 10, &back));
    EXPECT_EQ(back.id, -3);  // a refused decode leaves the record alone
}

TEST(MenuResource, AMenuBarIsItsCountAndIds) {
    std::string bytes, why;
    // Blanks, tabs and line ends all separate ids, and negative ids are allowed.
    ASSERT_TRUE(UMenuResource::CompileMenuBar("1 2\n3\t129 -4\n", &bytes, &why)) << why;
    std::vector<SInt16> ids;
    ASSERT_TRUE(UMenuResource::DecodeMenuBar(bytes.data(), bytes.size(), &ids));
    EXPECT_EQ(ids, (std::vector<SInt16>{1, 2, 3, 129, -4}));
    // A word that is no number, one beyond each end of the signed 16-bit range, and a fraction.
    for (const char* bad : {"1 x", "40000", "1.5", "-32769"}) {
        EXPECT_FALSE(UMenuResource::CompileMenuBar(bad, &bytes, &why)) << bad;
        EXPECT_NE(why.find("not a 16-bit menu id"), std::string::npos);
    }
    // Promises three ids but holds two; the next array promises one and holds two. Both fail
    // because the length must match the count.
    const unsigned char shortBar[] = {0, 3, 0, 1, 0, 2};
    const unsigned char longBar[] = {0, 1, 0, 1, 0, 2};
    EXPECT_FALSE(UMenuResource::DecodeMenuBar(shortBar, sizeof shortBar, &ids));
    EXPECT_FALSE(UMenuResource::DecodeMenuBar(longBar, sizeof longBar, &ids));
    EXPECT_FALSE(UMenuResource::DecodeMenuBar(shortBar, 1, &ids));
}

}  // namespace
