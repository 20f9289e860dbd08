/*
 * Checks how dialog, control, alert, tab-list and item-list text compiles to stored bytes, and how
 * those bytes decode back into records. Good text goes through CompiledOrFail and is compared with
 * bytes spelled out by hand through Bytes, or is decoded and encoded again to show that nothing
 * was lost. Bad text and damaged bytes go straight to the compilers and decoders, which must
 * return false and leave the caller's output as it was. Multi-byte numbers are stored high byte
 * first.
 */
#include "UDialogResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes ints so that a list can mix 0xFF, 0 and character literals without narrowing errors; each
// is cut to one byte. Zero bytes are kept, since the string grows by push_back and not from a C
// string.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(char(v));
    return s;
}

// A refusal is reported with the compiler's own reason, but the caller goes on with whatever is in
// bytes, which is empty if the compiler wrote nothing. One good compile must therefore not be read
// as proof that later checks had real input.
std::string CompiledOrFail(Boolean (*compile)(const std::string&, std::string*, std::string*), const std::string& text) {
    std::string bytes, why;
    EXPECT_TRUE(compile(text, &bytes, &why)) << why;
    return bytes;
}

// The fields of the text may come in another order than the stored ones. For the dialog, 0x100
// becomes 1, 0 and -2 becomes 0xFF, 0xFE, while items 999 lands as 0x03, 0xE7 after the refcon
// although a line end with a carriage return stands before it. The title loses its leading blanks
// but keeps the two trailing ones, hence length 6.
TEST(DialogResource, TemplatesCompileToTheirStoredLayout) {
    // Each layout written out byte for byte: the oracle is the layout, not
    // the encoder.
    EXPECT_EQ(CompiledOrFail(UDialogResource::CompileDialog,
                             "# a comment\nbounds 40 20 0x100 -2\nproc 5\nvisible 1\nclosebox 0\n"
                             "refcon 0xFFFFFFFF\r\nitems 999\ntitle  Caf\x8E  \n"),
              Bytes({0, 40, 0, 20, 1, 0, 0xFF, 0xFE, 0, 5, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0xE7, 6, 'C',
                     'a', 'f', 0x8E, ' ', ' '}));
    // The visible flag is followed by a zero byte, and max is stored ahead of min, so 0, 7 comes
    // before 0xFF, 0xFF for -1.
    EXPECT_EQ(CompiledOrFail(UDialogResource::CompileControl,
                             "bounds 1 2 3 4\nvalue 1\nvisible 1\nmax 7\nmin -1\nproc 128\nrefcon 9\ntitle On\n"),
              Bytes({0, 1, 0, 2, 0, 3, 0, 4, 0, 1, 1, 0, 0, 7, 0xFF, 0xFF, 0, 128, 0, 0, 0, 9, 2, 'O', 'n'}));
    // The stages word is unsigned: 0xFFFF is accepted here, while a signed field would stop at
    // 32767.
    EXPECT_EQ(CompiledOrFail(UDialogResource::CompileAlert, "bounds 0 0 100 200\nitems 10\nstages 0xFFFF\n"),
              Bytes({0, 0, 0, 0, 0, 100, 0, 200, 0, 10, 0xFF, 0xFF}));
    // Each tab is its title's length + 9 bytes.
    EXPECT_EQ(CompiledOrFail(UDialogResource::CompileTabList, "version 1\ntab 0 Web\ntab -1 \n"),
              Bytes({0, 1, 0, 2, 0, 0, 3, 'W', 'e', 'b', 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0}));

    // Fields left out take defaults: without visible and title lines the dialog decodes as
    // invisible with an empty title. Encoding the record again must give the same bytes, so the
    // decoder may drop nothing.
    UDialogResource::Dialog dialog;
    const std::string stored = CompiledOrFail(UDialogResource::CompileDialog, "bounds 1 2 3 4\nitems 5\n");
    ASSERT_TRUE(UDialogResource::DecodeDialog(stored.data(), stored.size(), &dialog));
    EXPECT_EQ(dialog.itemListID, 5);
    EXPECT_FALSE(dialog.visible);
    EXPECT_EQ(dialog.title, "");
    EXPECT_EQ(UDialogResource::EncodeDialog(dialog), stored);
}

// An item line is a kind, four numbers for top, left, bottom and right, an optional disabled, then
// a colon and the data. Only the first colon splits the line, so the check item keeps "a: b"
// whole. Nine items give a stored count of 8.
TEST(DialogResource, AnItemListKeepsEveryKindAndPadsOddData) {
    const std::string text =
        "button 100 200 120 280 : OK#100\n"
        "static 10 10 30 200 disabled : Name&_\n"
        "  # a comment between items\n"
        "edit 40 10 56 200 : @#1#10\n"
        "user 5 5 100 300\n"
        "icon 10 20 42 52 : 1\n"
        "picture 0 0 10 10 : -2\n"
        "control 0 0 20 100 : 0x80\n"
        "check 0 0 1 1 : a: b\n"
        "radio 0 0 1 1 :\n";
    const std::string bytes = CompiledOrFail(UDialogResource::CompileItemList, text);
    // Count less one, then the first item: reserved, rectangle, type,
    // length 6, "OK#100" (even, no pad); the second's 6-byte text too.
    EXPECT_EQ(bytes.substr(0, 22), Bytes({0, 8, 0, 0, 0, 0, 0, 100, 0, 200, 0, 120, 1, 24, 4, 6, 'O', 'K', '#', '1',
                                          '0', '0'}));
    // The first item fills bytes 2 to 21: 14 bytes of header and 6 of text. The second starts at
    // 22 with its type byte 12 further on; 0x80 marks it disabled and 8 is the static kind.
    EXPECT_EQ(UInt8(bytes[22 + 12]), 0x88);  // static text, disabled
    std::vector<UDialogResource::Item> items;
    ASSERT_TRUE(UDialogResource::DecodeItemList(bytes.data(), bytes.size(), &items));
    ASSERT_EQ(items.size(), 9u);
    // The decoded form splits the type byte: kind holds it without the disabled bit, and enabled
    // is the reverse of that bit. For icon, picture and control items data is the two-byte id, not
    // the digits of the text.
    struct Want {
        UInt8 kind;
        Boolean enabled;
        std::string data;
    } want[] = {{4, TRUE, "OK#100"}, {8, FALSE, "Name&_"}, {16, TRUE, "@#1#10"}, {0, TRUE, ""},
                {32, TRUE, Bytes({0, 1})}, {64, TRUE, Bytes({0xFF, 0xFE})}, {7, TRUE, Bytes({0, 0x80})},
                {5, TRUE, "a: b"}, {6, TRUE, ""}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].kind, want[i].kind) << i;
        EXPECT_EQ(items[i].enabled, want[i].enabled) << i;
        EXPECT_EQ(items[i].data, want[i].data) << i;
    }
    // ResourceID reads the two data bytes as a signed number, high byte first: 0, 0x80 gives 128
    // and 0xFF, 0xFE gives -2.
    EXPECT_EQ(items[6].ResourceID(), 128);
    EXPECT_EQ(items[5].ResourceID(), -2);
    EXPECT_EQ(items[0].bounds.right, 280);
    EXPECT_EQ(UDialogResource::EncodeItemList(items), bytes);

    // "@#1#10" is 6 bytes; "@!!20" is 5 and takes a pad byte, so the next
    // item starts on an even offset.
    const std::string odd = CompiledOrFail(UDialogResource::CompileItemList, "edit 0 0 1 1 : @!!20\nuser 0 0 2 2\n");
    // Two bytes of count, 14 of header, 5 of text with 1 of padding, and 14 for the user item make
    // 36.
    EXPECT_EQ(odd.size(), 2u + 14 + 6 + 14);
    EXPECT_EQ(odd[2 + 14 + 5], '\0');
    ASSERT_TRUE(UDialogResource::DecodeItemList(odd.data(), odd.size(), &items));
    ASSERT_EQ(items.size(), 2u);
    // The second rectangle comes out right only if the decoder steps over the pad byte as the
    // encoder put it in.
    EXPECT_EQ(items[1].bounds.bottom, 2);

    // No item lines: the count word says "none" as count less one.
    const std::string empty = CompiledOrFail(UDialogResource::CompileItemList, "# nothing\n");
    // 0xFFFF is -1, and one more than that is zero items, so an empty list still takes two bytes.
    EXPECT_EQ(empty, Bytes({0xFF, 0xFF}));
    ASSERT_TRUE(UDialogResource::DecodeItemList(empty.data(), empty.size(), &items));
    EXPECT_TRUE(items.empty());
}

// Covers missing, repeated and unknown fields, numbers out of range and texts over the 255 a
// length byte can hold. A rectangle is refused not only when bottom is below top in value, as with
// 10 and 5, but also when its width overflows: from -20000 to 20000 is 40000, more than a signed
// 16-bit number holds. A line of only a vertical tab doesn't count as blank.
TEST(DialogResource, AMalformedTextFormIsRefusedWithItsReason) {
    // The compilers tested here share one signature, so a single table can drive them.
    typedef Boolean (*Compiler)(const std::string&, std::string*, std::string*);
    struct Case {
        Compiler compile;
        std::string text;
        // Only the start of the reason, so a case may leave out the part that quotes the text.
        const char* why;
    } cases[] = {
        {UDialogResource::CompileDialog, "items 1\n", "the field bounds is missing"},
        {UDialogResource::CompileDialog, "bounds 0 0 1 1\n", "the field items is missing"},
        {UDialogResource::CompileDialog, "bounds 0 0 1\nitems 1\n", "the field bounds takes 4 number(s)"},
        {UDialogResource::CompileDialog, "bounds 0 0 1 32768\nitems 1\n", "not a 16-bit number: \"32768\""},
        {UDialogResource::CompileDialog, "bounds 0 0 1 1\nitems 1\nitems 2\n", "the field items twice"},
        {UDialogResource::CompileDialog, "bounds 0 0 1 1\nitems 1\nsize 3\n", "an unknown field size"},
        {UDialogResource::CompileDialog, "bounds 0 0 1 1\nitems 1\nvisible 2\n", "not a flag (0 or 1): \"2\""},
        {UDialogResource::CompileDialog, "bounds 0 0 1 1\nitems 1\nrefcon 0x100000000\n", "not a 32-bit number"},
        {UDialogResource::CompileDialog, "bounds 0 0 1 1\nitems 1\ntitle " + std::string(256, 'x'),
         "a text longer than 255 bytes"},
        {UDialogResource::CompileDialog, "bounds 0 0 1 1x\nitems 1\n", "not a 16-bit number: \"1x\""},
        {UDialogResource::CompileDialog, "bounds 0 0 1 --1\nitems 1\n", "not a 16-bit number"},
        {UDialogResource::CompileItemList, "knob 0 0 1 1\n", "not an item kind: knob"},
        {UDialogResource::CompileItemList, ": text\n", "not an item kind"},
        {UDialogResource::CompileItemList, "button 0 0 1 : OK\n", "an item takes its kind, four numbers"},
        {UDialogResource::CompileItemList, "button 0 0 1 1 hidden : OK\n", "an item takes its kind, four numbers"},
        {UDialogResource::CompileItemList, "button 0 0 1 40000 : OK\n", "not a 16-bit number: \"40000\""},
        {UDialogResource::CompileItemList, "user 10 0 5 1\n", "an item rectangle upside down"},
        {UDialogResource::CompileItemList, "user 0 -20000 1 20000\n", "an item rectangle upside down"},
        {UDialogResource::CompileItemList, "icon 0 0 1 1\n", "a icon item needs one resource id"},
        {UDialogResource::CompileItemList, "picture 0 0 1 1 : 1 2\n", "a picture item needs one resource id"},
        {UDialogResource::CompileItemList, "control 0 0 1 1 : x\n", "not a 16-bit number: \"x\""},
        {UDialogResource::CompileItemList, "user 0 0 1 1 : text\n", "a user item takes no data"},
        {UDialogResource::CompileItemList, "static 0 0 1 1 : " + std::string(256, 'x'), "a text longer than 255"},
        {UDialogResource::CompileControl, "bounds 0 0 1 1\n", "the field proc is missing"},
        {UDialogResource::CompileControl, "bounds 0 0 1 1\nproc 1\nmax -40000\n", "not a 16-bit number"},
        {UDialogResource::CompileAlert, "bounds 0 0 1 1\nitems 1\nstages 65536\n", "not a 16-bit word"},
        {UDialogResource::CompileTabList, "tab x Web\n", "not a 16-bit number: \"x\""},
        {UDialogResource::CompileTabList, "tab\n", "a tab line is"},
        {UDialogResource::CompileTabList, "panel 1 Web\n", "a tab line is"},
        {UDialogResource::CompileTabList, "\v\f\n", "a tab line is"},
        {UDialogResource::CompileItemList, "\v\n", "not an item kind"},
        {UDialogResource::CompileTabList, "version 1\nversion 2\n", "the field version twice"},
        {UDialogResource::CompileTabList, "tab 1 " + std::string(256, 'x'), "a text longer than 255"},
    };
    for (const Case& c : cases) {
        // The marker shows whether a compiler wrote to its output before it found the error.
        std::string bytes = "untouched", why;
        EXPECT_FALSE(c.compile(c.text, &bytes, &why)) << c.text;
        EXPECT_EQ(why.substr(0, strlen(c.why)), c.why) << c.text;
        EXPECT_EQ(bytes, "untouched") << c.text;
    }
}

// Each decoder must check every read against the length it is given. The cuts start at zero bytes
// and stop one short of the full size, so they fall inside headers, texts and padding alike.
TEST(DialogResource, StoredBytesAreCheckedAgainstTheirLength) {
    const std::string dialog = CompiledOrFail(UDialogResource::CompileDialog, "bounds 0 0 1 1\nitems 1\ntitle Ab\n");
    // An odd text comes first so that some of the cuts fall at its pad byte.
    const std::string list = CompiledOrFail(UDialogResource::CompileItemList, "static 0 0 1 1 : odd\nicon 0 0 1 1 : 3\n");
    const std::string control = CompiledOrFail(UDialogResource::CompileControl, "bounds 0 0 1 1\nproc 0\ntitle T\n");
    const std::string alert = CompiledOrFail(UDialogResource::CompileAlert, "bounds 0 0 1 1\nitems 1\n");
    const std::string tabs = CompiledOrFail(UDialogResource::CompileTabList, "tab 0 A\ntab 0 B\n");
    // Every form cut anywhere short is refused and leaves its output alone;
    // a byte more is not read.
    UDialogResource::Dialog d;
    // The value 77 differs from the stored id 1, so a decoder that fills the record before it has
    // checked everything would be caught.
    d.itemListID = 77;
    // One item to begin with: a refused decode that cleared or filled the list would change the
    // size.
    std::vector<UDialogResource::Item> items(1);
    UDialogResource::Control c;
    c.procID = 77;
    UDialogResource::Alert a;
    a.itemListID = 77;
    UDialogResource::TabList t;
    t.version = 77;
    for (size_t n = 0; n < dialog.size(); ++n) EXPECT_FALSE(UDialogResource::DecodeDialog(dialog.data(), n, &d)) << n;
    for (size_t n = 0; n < list.size(); ++n) EXPECT_FALSE(UDialogResource::DecodeItemList(list.data(), n, &items)) << n;
    for (size_t n = 0; n < control.size(); ++n)
        EXPECT_FALSE(UDialogResource::DecodeControl(control.data(), n, &c)) << n;
    for (size_t n = 0; n < alert.size(); ++n) EXPECT_FALSE(UDialogResource::DecodeAlert(alert.data(), n, &a)) << n;
    for (size_t n = 0; n < tabs.size(); ++n) EXPECT_FALSE(UDialogResource::DecodeTabList(tabs.data(), n, &t)) << n;
    EXPECT_EQ(d.itemListID, 77);
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(c.procID, 77);
    EXPECT_EQ(a.itemListID, 77);
    EXPECT_EQ(t.version, 77);
    // The two added bytes lie beyond the last counted item, so the decode succeeds with the usual
    // two items.
    EXPECT_TRUE(UDialogResource::DecodeItemList((list + "xy").data(), list.size() + 2, &items));
    EXPECT_EQ(items.size(), 2u);
    EXPECT_FALSE(UDialogResource::DecodeDialog(nullptr, 30, &d));

    // A count beyond the items held, a count below "none", an icon whose
    // data is not one id, a tab count below zero.
    struct Case {
        // Offsets are into the list, whose static item takes 14 + 3 + 1 = 18 bytes after the
        // count. A count word of 2 promises three items where two are held; 0xFFFE is -2 and would
        // mean -1 items. The icon starts at 20 and has its length at 33, where 0 takes away the id
        // it needs.
        size_t at;
        std::string bytes;
    } damaged[] = {{1, Bytes({0x02})}, {0, Bytes({0xFF, 0xFE})}, {2 + 18 + 13, Bytes({0})}};
    for (const Case& k : damaged) {
        std::string bad = list;
        bad.replace(k.at, k.bytes.size(), k.bytes);
        EXPECT_FALSE(UDialogResource::DecodeItemList(bad.data(), bad.size(), &items)) << k.at;
    }
    std::string badTabs = tabs;
    // The tab count is the second word and is not stored less one. Its high byte 0x80 makes the
    // signed count negative.
    badTabs[2] = char(0x80);
    EXPECT_FALSE(UDialogResource::DecodeTabList(badTabs.data(), badTabs.size(), &t));
}

}  // namespace
