// The text fields' rules without a pane: integer conversion and range
// checks, the network-number forms of address fields, a password's real
// text, what a path field shows, a dropped path, and the messages of the
// string lists 133 and 5555 with their parameters.
#include "UTextFieldRules.h"

#include <string>

#include "TestSupport.h"
#include "UResource.h"
#include "UString.h"
#include "XMemory.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

typedef UTextFieldRules Rules;

std::string RulesMessage(SInt16 list, SInt16 item, const char* p1 = nullptr, const char* p2 = nullptr) {
    Str255 message;
    Rules::GetMessage(list, item, p1 ? MakeP(p1).data() : nullptr, p2 ? MakeP(p2).data() : nullptr, message);
    return P(message);
}

Rules::IntegerRule IntegerRange(SInt32 min, SInt32 max, Boolean hasRange = TRUE) {
    Rules::IntegerRule rule;
    rule.minimum = min;
    rule.maximum = max;
    rule.hasRange = hasRange;
    return rule;
}

TEST(UTextFieldRules, IntegerConversion) {
    struct Case {
        const char* text;
        Boolean ok;
        SInt32 value;
    } cases[] = {
        {"0", TRUE, 0},
        {"42", TRUE, 42},
        {"-17", TRUE, -17},
        {"2147483647", TRUE, 2147483647},
        {"2147483648", TRUE, -2147483647 - 1},  // unsigned 32-bit, read back signed
        {"4294967295", TRUE, -1},
        {"-4294967295", TRUE, 1},
        {"0004294967295", TRUE, -1},
        {"4294967296", FALSE, 429496729},  // what was read before the overflow
        {"99999999999999999999", FALSE, 999999999},
        {"-", FALSE, 0},
        {"--1", FALSE, 0},
        {"1-", FALSE, 1},
        {"12a", FALSE, 12},
        {" 1", FALSE, 0},
        {"+1", FALSE, 0},
    };
    Rules::IntegerRule rule;
    for (const Case& c : cases) {
        SInt32 value = 12345;
        Boolean ok = !c.ok;
        Rules::ConvertToInteger(MakeP(c.text).data(), rule, &value, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // Empty: the default value, valid only when not required.
    rule.defaultValue = 7;
    SInt32 value = 0;
    Boolean ok = TRUE;
    Rules::ConvertToInteger(MakeP("").data(), rule, &value, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(value, 7);
    rule.required = FALSE;
    Rules::ConvertToInteger(MakeP("").data(), rule, &value, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(value, 7);

    Str255 text;
    Rules::ConvertToString(-1, IntegerRange(0, -1), text);
    EXPECT_EQ(P(text), "4294967295");
    Rules::ConvertToString(-1, IntegerRange(-5, 5), text);
    EXPECT_EQ(P(text), "-1");
    Rules::ConvertToString(-2147483647 - 1, Rules::IntegerRule(), text);
    EXPECT_EQ(P(text), "-2147483648");
}

TEST(UTextFieldRules, IntegerValidationItemsAndParameters) {
    struct Case {
        const char* text;
        Rules::IntegerRule rule;
        SInt16 item;
        const char* p1;
        const char* p2;
        SInt32 maxLength = 2147483647;
    } cases[] = {
        {"1", IntegerRange(1, 10), 0, "", ""},
        {"10", IntegerRange(1, 10), 0, "", ""},
        {"0", IntegerRange(1, 10), 4, "1", "10"},
        {"11", IntegerRange(1, 10), 4, "1", "10"},
        {"-", IntegerRange(1, 10), 3, "", ""},  // no number at all
        {"1x", IntegerRange(1, 10), 3, "", ""},
        {"-", Rules::IntegerRule(), 3, "", ""},
        {"x", Rules::IntegerRule(), 3, "", ""},
        {"-2147483648", Rules::IntegerRule(), 0, "", ""},
        // Unsigned input: no range check, shown unsigned.
        {"4294967295", IntegerRange(0, -1, FALSE), 0, "", ""},
        {"4294967296", IntegerRange(0, -1, FALSE), 3, "", ""},
        {"4294967296", IntegerRange(0, -1), 3, "", ""},
        {"5", IntegerRange(6, 7, FALSE), 3, "", ""},  // a range from a template without its flag
        {"", Rules::IntegerRule(), 1, "", ""},
        {"12345", Rules::IntegerRule(), 2, "", "", 4},  // longer than the field's maximum
    };
    for (const Case& c : cases) {
        Str255 p1, p2;
        EXPECT_EQ(Rules::CheckInteger(MakeP(c.text).data(), c.rule, c.maxLength, p1, p2), c.item) << c.text;
        EXPECT_EQ(P(p1), c.p1) << c.text;
        EXPECT_EQ(P(p2), c.p2) << c.text;
    }
    // A default value makes the empty field valid.
    Rules::IntegerRule withDefault = IntegerRange(1, 10);
    withDefault.required = FALSE;
    withDefault.defaultValue = 5;
    Str255 p1, p2;
    EXPECT_EQ(Rules::CheckInteger(MakeP("").data(), withDefault, 4, p1, p2), 0);
}

TEST(UTextFieldRules, KeysOfDialogsIntegerAndPasswordFields) {
    EXPECT_TRUE(Rules::IsDialogKey(3, 0x4C));
    EXPECT_TRUE(Rules::IsDialogKey(9, 0x30));
    EXPECT_TRUE(Rules::IsDialogKey(13, 0x24));
    EXPECT_TRUE(Rules::IsDialogKey(27, 0x35));   // Escape
    EXPECT_FALSE(Rules::IsDialogKey(27, 0x47));  // keypad Clear
    EXPECT_FALSE(Rules::IsDialogKey('a', 0x00));
    for (UInt8 ch : {UInt8('0'), UInt8('9'), UInt8('-'), UInt8(3), UInt8(8), UInt8(9), UInt8(13), UInt8(27)})
        EXPECT_TRUE(Rules::IsIntegerKey(ch)) << int(ch);
    for (UInt8 ch : {UInt8('a'), UInt8('+'), UInt8(' '), UInt8('.'), UInt8(0x1C), UInt8(0x1F), UInt8(127)})
        EXPECT_FALSE(Rules::IsIntegerKey(ch)) << int(ch);
    EXPECT_EQ(Rules::CheckConstraints(0, FALSE, 2147483647), 0);
    EXPECT_EQ(Rules::CheckConstraints(0, TRUE, 2147483647), 1);
    EXPECT_EQ(Rules::CheckConstraints(5, TRUE, 4), 2);
}

TEST(UTextFieldRules, NetworkNumberForms) {
    typedef Rules::NetworkText N;
    struct Case {
        const char* text;
        N::Form form;
        UInt32 low, high;
        const char* bad;  // or the host of a subnet
        SInt32 bits;
    } cases[] = {
        {"5", N::kAppleTalk, 5, 5, "", 0},
        {"0", N::kAppleTalk, 0, 0, "", 0},
        {"65535", N::kAppleTalk, 65535, 65535, "", 0},
        {"65536", N::kBadATNumber, 0, 0, "65536", 0},
        {"99999999999999999999", N::kBadATNumber, 0, 0, "99999999999999999999", 0},
        {"1-5", N::kAppleTalk, 1, 5, "", 0},
        {" 7 - 9 ", N::kAppleTalk, 7, 9, "", 0},
        {"7-0", N::kAppleTalk, 7, 0, "", 0},  // 0: the low network alone
        {"4-4", N::kAppleTalk, 4, 4, "", 0},
        {"9-3", N::kReversedRange, 0, 0, "9", 0},
        {"70000-3", N::kBadATNumber, 0, 0, "70000", 0},
        {"3-70000", N::kBadATNumber, 0, 0, "70000", 0},
        {"10.0.0.0/8", N::kIPSubnet, 0, 0, "10.0.0.0", 8},
        {"gw.example/24", N::kIPSubnet, 0, 0, "gw.example", 24},
        {"10.0.0.0/32", N::kIPSubnet, 0, 0, "10.0.0.0", 32},
        {"10.0.0.0/33", N::kBadSubnetBits, 0, 0, "33", 0},
        {"12/34", N::kNotNetwork, 0, 0, "", 0},  // an AppleTalk device address
        {"alpha.test", N::kNotNetwork, 0, 0, "", 0},
        {"10.1.2.3", N::kNotNetwork, 0, 0, "", 0},
        {"a b/8", N::kNotNetwork, 0, 0, "", 0},
        {"1 2", N::kNotNetwork, 0, 0, "", 0},
        {"", N::kNotNetwork, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        N n = Rules::ReadNetworkText(MakeP(c.text).data());
        EXPECT_EQ(n.form, c.form) << c.text;
        EXPECT_EQ(n.low, c.low) << c.text;
        EXPECT_EQ(n.high, c.high) << c.text;
        EXPECT_EQ(P(n.form == N::kIPSubnet ? n.host : n.bad), c.bad) << c.text;
        EXPECT_EQ(n.bits, c.bits) << c.text;
    }
    EXPECT_EQ(P(Rules::ReadNetworkText(MakeP("9-3").data()).bad2), "3");
}

TEST(UTextFieldRules, PasswordRealTextFollowsTheKeys) {
    typedef Rules::PasswordAction A;
    struct Step {
        SInt32 start, end;
        UInt8 ch;
        Boolean command;
        A action;
        const char* real;  // after the key
    } steps[] = {
        {0, 0, 'a', FALSE, Rules::kPasswordTypeMask, "a"},
        {1, 1, 'b', FALSE, Rules::kPasswordTypeMask, "ab"},
        {2, 2, 'c', FALSE, Rules::kPasswordTypeMask, "abc"},
        {1, 1, 'X', FALSE, Rules::kPasswordTypeMask, "aXbc"},      // inside
        {9, 9, 'd', FALSE, Rules::kPasswordTypeMask, "aXbcd"},     // past the end: appended
        {1, 3, 'Y', FALSE, Rules::kPasswordTypeMask, "aYcd"},      // replaces the selection
        {4, 4, 8, FALSE, Rules::kPasswordToField, "aYc"},          // backspace at the end
        {1, 2, 8, FALSE, Rules::kPasswordToField, "ac"},           // backspace over a selection
        {0, 0, 8, FALSE, Rules::kPasswordToField, "ac"},           // backspace at the start
        {1, 1, 9, FALSE, Rules::kPasswordToField, "ac"},           // dialog keys pass unchanged
        {1, 1, 'v', TRUE, Rules::kPasswordToField, "ac"},          // so does a command
        {1, 1, 0x1C, FALSE, Rules::kPasswordIgnore, "ac"},         // an arrow
        {1, 1, 127, FALSE, Rules::kPasswordIgnore, "ac"},          // forward delete
        {1, 1, 0xA5, FALSE, Rules::kPasswordTypeMask, "a\xA5" "c"},  // Mac Roman letters are printable
    };
    Str255 real = {0};
    for (const Step& s : steps) {
        EXPECT_EQ(Rules::EditPassword(real, s.start, s.end, s.ch, s.command), s.action) << int(s.ch);
        EXPECT_EQ(P(real), s.real) << int(s.ch);
    }

    // Full at 255: no further character is kept, nor typed; replacing a
    // selection still works.
    std::string full(255, 'p');
    UString::CopyPString(MakeP(full).data(), real);
    EXPECT_EQ(Rules::EditPassword(real, 255, 255, 'q', FALSE), Rules::kPasswordIgnore);
    EXPECT_EQ(P(real), full);
    EXPECT_EQ(Rules::EditPassword(real, 0, 1, 'q', FALSE), Rules::kPasswordTypeMask);
    EXPECT_EQ(P(real), tqtest::Cat("q", full.substr(1)));
    Rules::InsertChar(real, 3, 'z');
    EXPECT_EQ(real[0], 255);

    // Deleting beyond the end is cut to the text.
    UString::CopyPString(MakeP("abcd").data(), real);
    Rules::DeleteChar(real, 2, 9);
    EXPECT_EQ(P(real), "ab");
    Rules::DeleteChar(real, 1, 1);
    EXPECT_EQ(P(real), "ab");

    // Paste: printable characters only, as far as there is room.
    UString::CopyPString(MakeP("abcd").data(), real);
    const std::string pasted = "x\ry\tz";
    EXPECT_EQ(Rules::PastePassword(real, 1, 3, reinterpret_cast<const unsigned char*>(pasted.data()),
                               SInt32(pasted.size())),
              3);
    EXPECT_EQ(P(real), "axyzd");
    UString::CopyPString(MakeP(std::string(253, 'p')).data(), real);
    EXPECT_EQ(Rules::PastePassword(real, 0, 0, reinterpret_cast<const unsigned char*>("12345"), 5), 2);
    EXPECT_EQ(P(real), "12" + std::string(253, 'p'));
}

TEST(UTextFieldRules, PathDisplay) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("map.tqm"), "x");
    std::string text;
    Rules::GetPathDisplay(nullptr, &text);
    EXPECT_EQ(text, "(none selected)");
    XFile none;
    Rules::GetPathDisplay(&none, &text);
    EXPECT_EQ(text, "(none selected)");

    tqtest::CapturingDebug debug;
    XFile existing(dir.File("map.tqm").c_str());
    Rules::GetPathDisplay(&existing, &text);
    EXPECT_EQ(text, dir.File("map.tqm"));
    // A file to be made (-43) still shows its path.
    XFile missing(dir.File("new.tqm").c_str());
    EXPECT_EQ(Rules::GetFullPathText(missing, &text), kErrFileNotFound);
    Rules::GetPathDisplay(&missing, &text);
    EXPECT_EQ(text, dir.File("new.tqm"));
    // Mac Roman letters come over; a path Mac Roman cannot write shows
    // "??" and its name.
    XFile accented((dir.Path() + "/caf\xC3\xA9").c_str());
    Rules::GetPathDisplay(&accented, &text);
    EXPECT_EQ(text, dir.Path() + "/caf\x8E");
    EXPECT_EQ(debug.itsText, "");
    XFile foreign((dir.Path() + "/\xE4\xB8\xAD/map").c_str());
    EXPECT_EQ(Rules::GetFullPathText(foreign, &text), Rules::kPathNotShownErr);
    Rules::GetPathDisplay(&foreign, &text);
    EXPECT_EQ(text, "??map");
    EXPECT_EQ(debug.itsText, "FSpGetFullPath() returned err = -37\r");

    // A long path crosses the converter's pieces without splitting a
    // character.
    std::string longPath = "/";
    for (int i = 0; i < 150; ++i) longPath += "\xC3\xA9";
    XFile longFile(longPath.c_str());
    EXPECT_EQ(Rules::GetFullPathText(longFile, &text), kErrFileNotFound);
    EXPECT_EQ(text, tqtest::Cat("/", std::string(150, '\x8E')));
}

TEST(UTextFieldRules, DroppedPathsAreCheckedBeforeUse) {
    XFile file("/kept");
    struct Case {
        std::string bytes;
        Boolean ok;
    } cases[] = {
        {"/tmp/a map.tqm", TRUE},
        {"/", TRUE},
        {std::string(1, '/') + std::string(4095, 'a'), TRUE},
        {std::string(1, '/') + std::string(4096, 'a'), FALSE},  // over the limit
        {"", FALSE},
        {"tmp/relative", FALSE},
        {std::string("/tmp/a\0b", 8), FALSE},
        {"file:///tmp/a", FALSE},
    };
    for (const Case& c : cases) {
        XFile got("/kept");
        EXPECT_EQ(Rules::ReadDroppedPath(c.bytes.data(), SInt32(c.bytes.size()), &got), c.ok) << c.bytes.size();
        XString path(256);
        got.GetFullPath(&path);
        EXPECT_EQ(std::string(path.GetCStr()), c.ok ? c.bytes : "/kept") << c.bytes.size();
    }
    EXPECT_FALSE(Rules::ReadDroppedPath(nullptr, 5, &file));
    EXPECT_FALSE(Rules::ReadDroppedPath("/x", -1, &file));
    EXPECT_TRUE(Rules::AcceptsDroppedType(FourCC("****")));
    EXPECT_TRUE(Rules::AcceptsDroppedType(0));
    EXPECT_FALSE(Rules::AcceptsDroppedType(FourCC("TEXT")));
}

TEST(UTextFieldRules, MessagesOfTheStringListsTakeTheirParameters) {
    // Every item the fields name exists.
    EXPECT_EQ(UResource::GetIndStringCount(Rules::kFieldStrings), 4);
    EXPECT_EQ(UResource::GetIndStringCount(Rules::kAddressStrings), 18);
    const std::string range = RulesMessage(Rules::kFieldStrings, Rules::kOutOfRangeItem, "1", "10");
    EXPECT_TRUE(tqtest::Has(range, " 1 ") && tqtest::Has(range, " 10")) << range;
    EXPECT_FALSE(tqtest::Has(range, "^")) << range;
    const std::string reversed = RulesMessage(Rules::kAddressStrings, Rules::kReversedRangeItem, "9", "3");
    EXPECT_TRUE(tqtest::Has(reversed, "\xD2" "9 - 3\xD3")) << reversed;  // curly quotes in Mac Roman
    // Parameters not given leave nothing; an item the list lacks is empty.
    EXPECT_FALSE(tqtest::Has(RulesMessage(Rules::kFieldStrings, Rules::kTooLongItem), "^"));
    EXPECT_EQ(RulesMessage(Rules::kFieldStrings, 99, "x"), "");
    // A long parameter is cut at 255 bytes with the message.
    const std::string cut = RulesMessage(Rules::kAddressStrings, Rules::kNetworkRequiredItem, std::string(255, 'h').c_str());
    EXPECT_EQ(cut.size(), 255u);
}

}  // namespace
